// The table of bench/run-all: reads what the benchmark programs wrote
// (DIR/<program>.json, Google Benchmark's JSON) and the figures the scripts
// printed (lines "<key> <number>" in DIR/*.txt), and prints one row per
// figure: benchmark, figure, target, met or not. The targets are those the
// benchmarks' own descriptions name; "-" where they name none.
//
//   bench_report DIR
//
// Exits 0 when every figure was measured (targets missed or not), 1 when
// one is missing.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Row {
    std::string benchmark, figure, target, met;
};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : v >= 1 ? "%.2f" : "%.3g", v);
    return text;
}

// Milliseconds per unit of Google Benchmark's time_unit.
double msPer(const std::string& unit) {
    if (unit == "ns") return 1e-6;
    if (unit == "us") return 1e-3;
    if (unit == "s") return 1e3;
    return 1;
}

// The runs of one program by name, without the decorations Google Benchmark
// appends (iterations:, min_time:, manual_time, real_time).
class Program {
public:
    Program(std::string name, const fs::path& dir) : name_(std::move(name)) {
        std::ifstream file(dir / (name_ + ".json"));
        if (!file) return;
        json doc = json::parse(file, nullptr, false);
        if (!doc.is_object() || !doc.contains("benchmarks") || !doc["benchmarks"].is_array()) return;
        for (const json& b : doc["benchmarks"]) {
            if (!b.is_object() || b.value("run_type", "") != "iteration") continue;
            if (b.value("error_occurred", false)) continue;
            runs_[plainName(b.value("name", ""))] = b;
        }
    }

    const std::string& name() const { return name_; }
    const std::map<std::string, json>& runs() const { return runs_; }

    // Real time of one iteration in ms.
    std::optional<double> ms(const std::string& run) const {
        auto it = runs_.find(run);
        if (it == runs_.end() || !it->second.contains("real_time")) return std::nullopt;
        return it->second["real_time"].get<double>() * msPer(it->second.value("time_unit", "ns"));
    }
    // Real time of one iteration in the program's own unit, and the unit.
    std::optional<std::pair<double, std::string>> time(const std::string& run) const {
        auto it = runs_.find(run);
        if (it == runs_.end() || !it->second.contains("real_time")) return std::nullopt;
        return std::pair{it->second["real_time"].get<double>(), it->second.value("time_unit", "ns")};
    }
    std::optional<double> counter(const std::string& run, const std::string& key) const {
        auto it = runs_.find(run);
        if (it == runs_.end() || !it->second.contains(key) || !it->second[key].is_number()) return std::nullopt;
        return it->second[key].get<double>();
    }

private:
    static std::string plainName(const std::string& name) {
        std::string out;
        std::istringstream parts(name);
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (part.rfind("iterations:", 0) == 0 || part.rfind("min_time:", 0) == 0 || part == "manual_time" ||
                part == "real_time")
                continue;
            out += (out.empty() ? "" : "/") + part;
        }
        return out;
    }

    std::string name_;
    std::map<std::string, json> runs_;
};

class Table {
public:
    // A figure against an upper limit (none: "-").
    void add(const std::string& benchmark, std::optional<double> value, const std::string& unit,
             std::optional<double> limit, const std::string& note = "") {
        if (!value) {
            missing_ = true;
            rows_.push_back({benchmark, "not measured", limit ? "<= " + number(*limit) + " " + unit : "-", "no"});
            return;
        }
        std::string figure = number(*value) + (unit.empty() ? "" : " " + unit) + (note.empty() ? "" : " " + note);
        if (!limit) {
            rows_.push_back({benchmark, figure, "-", "-"});
        } else {
            rows_.push_back({benchmark, figure, "<= " + number(*limit) + (unit.empty() ? "" : " " + unit),
                             *value <= *limit ? "yes" : "NO"});
        }
    }
    void addText(const std::string& benchmark, const std::string& figure) {
        rows_.push_back({benchmark, figure, "-", "-"});
    }

    bool missing() const { return missing_; }

    void print() const {
        std::size_t w[3] = {9, 6, 6};
        for (const Row& r : rows_) {
            w[0] = std::max(w[0], r.benchmark.size());
            w[1] = std::max(w[1], r.figure.size());
            w[2] = std::max(w[2], r.target.size());
        }
        auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
            std::printf("%-*s  %-*s  %-*s  %s\n", int(w[0]), a.c_str(), int(w[1]), b.c_str(), int(w[2]), c.c_str(),
                        d.c_str());
        };
        line("benchmark", "figure", "target", "met");
        line(std::string(w[0], '-'), std::string(w[1], '-'), std::string(w[2], '-'), "---");
        for (const Row& r : rows_) line(r.benchmark, r.figure, r.target, r.met);
    }

private:
    std::vector<Row> rows_;
    bool missing_ = false;
};

std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0) return std::nullopt;
    return *a / *b;
}

// The "<key> <number>" lines of the scripts' output files.
std::map<std::string, double> scriptFigures(const fs::path& dir) {
    std::map<std::string, double> figures;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream file(entry.path());
        std::string key;
        double value = 0;
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream in(line);
            if (in >> key >> value && in.eof()) figures[key] = value;
        }
    }
    return figures;
}

// Every run of a program that names no target, as its time per iteration.
void addUntargeted(Table& t, const Program& p) {
    if (p.runs().empty()) t.add(p.name(), std::nullopt, "", std::nullopt);
    for (const auto& [run, b] : p.runs()) {
        const auto time = p.time(run);
        t.add(p.name() + " " + run, time ? std::optional(time->first) : std::nullopt, time ? time->second : "",
              std::nullopt);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_report DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    Table t;
    auto lookup = [](const std::map<std::string, double>& m, const std::string& k) -> std::optional<double> {
        auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };

    const Program appStart("app_start", dir);
    t.add("app_start BM_LoadAndInitUntilConfigRequest", appStart.ms("BM_LoadAndInitUntilConfigRequest"), "ms", 50);

    const Program edit("edit_actions", dir);
    const auto set100 = edit.ms("BM_SetEdit/100"), set10000 = edit.ms("BM_SetEdit/10000");
    t.add("edit_actions BM_SetEdit/100", set100, "ms", 1);
    t.add("edit_actions BM_SetEdit/10000", set10000, "ms", 1);
    t.add("edit_actions BM_SetEdit 10000 / 100", ratio(set10000, set100), "x", 1.5);
    t.add("edit_actions BM_EditScreenFrame", edit.ms("BM_EditScreenFrame"), "ms", 8);
    {
        const auto o5 = edit.counter("BM_TwoHourSession", "objects_5min"),
                   o2 = edit.counter("BM_TwoHourSession", "objects_2h");
        const auto r5 = edit.counter("BM_TwoHourSession", "rss_5min_kb"),
                   r2 = edit.counter("BM_TwoHourSession", "rss_2h_kb");
        if (o5 && o2 && r5 && r2) {
            t.addText("edit_actions BM_TwoHourSession", "objects " + number(*o5) + " -> " + number(*o2) + ", RSS " +
                                                            number(*r5 / 1024) + " -> " + number(*r2 / 1024) +
                                                            " MB (5 min -> 2 h)");
        } else {
            t.add("edit_actions BM_TwoHourSession", std::nullopt, "", std::nullopt);
        }
    }

    addUntargeted(t, Program("edit_save", dir));

    const Program frame("frame", dir);
    for (const char* run : {"BM_TreeFrame", "BM_BareFrame", "BM_BlurGrowingFrame"}) {
        const auto p99 = frame.counter(run, "p99_ms");
        t.add(std::string("frame ") + run + " median", frame.counter(run, "median_ms"), "ms", std::nullopt,
              p99 ? "(p99 " + number(*p99) + ")" : "");
    }
    {
        const auto tree = frame.counter("BM_SideBySide", "tree_median_ms"),
                   bare = frame.counter("BM_SideBySide", "bare_median_ms");
        t.add("frame BM_SideBySide tree / bare", frame.counter("BM_SideBySide", "ratio"), "x", std::nullopt,
              tree && bare ? "(" + number(*tree) + " / " + number(*bare) + " ms)" : "");
    }

    const Program history("history", dir);
    const auto h1000 = history.ms("BM_HistoryScreenBuild/1000"), h2000 = history.ms("BM_HistoryScreenBuild/2000");
    t.add("history BM_HistoryScreenBuild/100", history.ms("BM_HistoryScreenBuild/100"), "ms", std::nullopt);
    t.add("history BM_HistoryScreenBuild/1000", h1000, "ms", 300);
    t.add("history BM_HistoryScreenBuild/2000", h2000, "ms", std::nullopt);
    // No faster than the count: twice the sessions, at most twice the time.
    t.add("history BM_HistoryScreenBuild 2000 / 1000", ratio(h2000, h1000), "x", 2);
    for (const char* n : {"100", "1000", "2000"})
        t.add(std::string("history BM_HistoryRead/") + n, history.ms(std::string("BM_HistoryRead/") + n), "ms",
              std::nullopt);

    addUntargeted(t, Program("qd_store", dir));
    addUntargeted(t, Program("time", dir));

    // At most 100 us per touch (or tap) through the tree.
    const Program touch("touch", dir);
    if (touch.runs().empty()) t.add("touch", std::nullopt, "us", 100);
    for (const auto& [run, b] : touch.runs()) {
        const auto ms = touch.ms(run);
        t.add("touch " + run, ms ? std::optional(*ms * 1e3) : std::nullopt, "us", 100);
    }

    // Friends of 1,000: loaded and stored, and listed, each at most 50 ms; one
    // status push at most 1 ms; a command answered within one channel step,
    // and 100 commands in a row leave nothing behind.
    const Program accounts("accounts", dir);
    t.add("accounts BM_FriendsLoad1000FromTheStandIn", accounts.ms("BM_FriendsLoad1000FromTheStandIn"), "ms", 50);
    t.add("accounts BM_FriendsGetList1000", accounts.ms("BM_FriendsGetList1000"), "ms", 50);
    t.add("accounts BM_FriendsOnlineStatusPush", accounts.ms("BM_FriendsOnlineStatusPush"), "ms", 1);
    {
        // Steps per round trip on average, to four places: one late reply in
        // thousands is what tells "1.00" from one step each.
        const auto roundTrip = accounts.ms("BM_AccountCommandRoundTrip");
        const auto steps = accounts.counter("BM_AccountCommandRoundTrip", "steps");
        char average[32] = "";
        if (steps) std::snprintf(average, sizeof average, "%.4f", *steps);
        t.add("accounts BM_AccountCommandRoundTrip", steps, "channel steps", 1,
              std::string(steps ? "(on average " + std::string(average) + ")" : "") +
                  (roundTrip ? " " + number(*roundTrip) + " ms" : ""));
    }
    {
        const auto growth = accounts.counter("BM_HundredCommandsMemory", "growthKB"),
                   waiting = accounts.counter("BM_HundredCommandsMemory", "waiting");
        if (growth && waiting) {
            t.addText("accounts BM_HundredCommandsMemory",
                      "RSS growth " + number(*growth) + " KB, " + number(*waiting) + " commands left waiting");
        } else {
            t.add("accounts BM_HundredCommandsMemory", std::nullopt, "", std::nullopt);
        }
    }

    // A conversation of a 100,000-message store opened in at most 20 ms, one
    // received message stored in at most 2 ms, and the file growing linearly:
    // the bytes per message at 100,000 within a tenth of those at 10,000.
    const Program chat("chat_store", dir);
    t.add("chat_store BM_OpenConversationOf100000", chat.ms("BM_OpenConversationOf100000"), "ms", 20);
    t.add("chat_store BM_StoreReceivedMessageWith100000", chat.ms("BM_StoreReceivedMessageWith100000"), "ms", 2);
    {
        const auto small = chat.counter("BM_FileBytesPerMessage/10000", "bytes_per_message"),
                   large = chat.counter("BM_FileBytesPerMessage/100000", "bytes_per_message");
        t.add("chat_store bytes per message 100000 / 10000", ratio(large, small), "x", 1.1,
              small && large ? "(" + number(*small) + " / " + number(*large) + " B)" : "");
    }

    // A game list of 1,000 games of 5 players: one pushed property update
    // applied and heard in at most 0.2 ms, a whole-game "updatedata" merge in at most 1 ms.
    const Program games("game_list", dir);
    t.add("game_list BM_PushedPropertyUpdate", games.ms("BM_PushedPropertyUpdate"), "ms", 0.2);
    t.add("game_list BM_UpdateDataMergeOfAWholeGame", games.ms("BM_UpdateDataMergeOfAWholeGame"), "ms", 1);

    // The match lobby with 5 players and 200 friends: one frame of each panel in at most 8 ms.
    const Program lobby("lobby", dir);
    for (const char* run : {"BM_LobbyGroupFrame", "BM_LobbyAddFrame", "BM_LobbyListFrame"})
        t.add(std::string("lobby ") + run, lobby.ms(run), "ms", 8);

    // Programs the table does not know yet: their runs, without targets.
    const std::vector<std::string> known = {"accounts",  "app_start", "chat_store", "edit_actions",
                                            "edit_save", "frame",     "game_list",  "history",
                                            "lobby",     "qd_store",  "time",       "touch"};
    std::vector<std::string> others;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".json" && std::find(known.begin(), known.end(), stem) == known.end())
            others.push_back(stem);
    }
    std::sort(others.begin(), others.end());
    for (const std::string& name : others) addUntargeted(t, Program(name, dir));

    const auto scripts = scriptFigures(dir);
    t.add("first_frame.sh app, max of the runs", lookup(scripts, "first-frame-app-max-ms"), "ms", 600);
    t.add("first_frame.sh app / bare window (medians)", lookup(scripts, "first-frame-ratio"), "x", 2);
    t.add("input_precision.sh max |press interval error|", lookup(scripts, "input-precision-max-ms"), "ms", 2);

    t.print();
    return t.missing() ? 1 : 0;
}
