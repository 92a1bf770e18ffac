// The history screen against the stand-in gateway on loopback: the order and
// columns of the rows, ticks, what a broken file shows, a tap that uploads the
// row's record and writes it back to the very file it came from, and "Clear".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/sceneEditList.h"
#include "engine/codec/date.h"
#include "engine/codec/json.h"
#include "engine/native/scroll_view.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "gateway_test_support.h"

namespace {

using nlohmann::json;
namespace display = engine::display;
namespace storage = engine::storage;

constexpr const char* kUploadedText =
    "Edit session uploaded.  Open Brevola Sequencer (PC/Mac) to generate your import files.";
constexpr double kStart = 1798000000;  // 2026-12-22 UTC

class PlainScene : public engine::scene::Scene {};

// A start as the list shows it: the local date in the short form, hours and minutes.
std::string shown(double unixSeconds) {
    return engine::codec::formatLocalTime("%x %H:%M", static_cast<std::int64_t>(unixSeconds));
}

// One row as drawn: its texts and whether it has a tick.
struct RowSeen {
    std::string name, start, length;
    bool tick = false;
    bool tappable = false;
    display::Point at;
};

class HistoryList : public gwtest::GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        brevola::config::applyEngineConfig();
        qd::app().setStyles(brevola::buildStyle());
        brevola::registerSceneEditList();
        engine::scene::registerScene("main-intro", [] { return std::make_unique<PlainScene>(); });
        folder = brevola::sessionListFolder();
    }

    std::string folder;

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(storage::writeFileAtomic(path, bytes));
        return path;
    }
    // A record as the edit session saves it, under the name it would get here.
    static json record(const std::string& name, std::optional<double> time, double lastMs, int idx,
                       bool synced = false) {
        json r = {{"ver", 1},
                  {"name", name},
                  {"idx", idx},
                  {"cuts", {{{"t", 1000}, {"e", "*"}}, {{"t", lastMs}, {"e", "x"}, {"extra", "kept"}}}},
                  {"companionNote", {{"a", 1}}}};
        if (time) r["time"] = *time;
        if (synced) r["sync"] = 1;
        return r;
    }
    std::string save(const json& r) {
        std::string name = brevola::getSessionFileName(*brevola::sessionFromJson(r));
        if (name.empty()) name = "rq" + r["idx"].dump() + "-untimed.kstv";  // no start: no name of its own
        return write(name, engine::codec::dumpJson(r));
    }
    std::map<std::string, std::string> folderBytes() {
        std::map<std::string, std::string> out;
        for (const auto& n : storage::listDirectory(folder).value_or(std::vector<std::string>{})) {
            out[n] = storage::readFile(folder + "/" + n).value_or("");
        }
        return out;
    }

    void enter() {
        qd::app().gotoScene("main-intro");
        qd::app().gotoScene(brevola::kSceneEditList);
        host.advance(600);
    }
    const display::DisplayObject* view() { return engine::scene::currentScene()->viewHandle().get(); }

    // The rows top to bottom.
    std::vector<RowSeen> rows() {
        std::vector<const display::DisplayObject*> found = apptest::named("row", view());
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->y < b->y; });
        std::vector<RowSeen> out;
        for (const auto* r : found) {
            RowSeen seen;
            auto textOf = [&](const char* what) {
                auto t = apptest::named(what, r);
                return t.empty() ? std::string("?") : static_cast<const display::Text*>(t[0])->text();
            };
            seen.name = textOf("rowName");
            seen.start = textOf("rowStart");
            seen.length = textOf("rowLength");
            seen.tick = !apptest::named("tick", r).empty();
            auto area = apptest::named("rowArea", r);
            seen.tappable = !area.empty() && area[0]->hasTapListeners();
            if (!area.empty()) seen.at = apptest::centreOf(*area[0]);
            out.push_back(seen);
        }
        return out;
    }
    void tapOn(const std::string& name) {
        auto found = apptest::named(name, view());
        ASSERT_EQ(found.size(), 1u) << name;
        auto p = apptest::centreOf(*found[0]);
        host.tap(p.x, p.y);
    }
};

TEST_F(HistoryList, RowsNewestFirstWithStartLengthAndTicks) {
    save(record("older", kStart, 69999, 1, true));
    save(record("newest", kStart + 7200, 600000, 4));
    save(record("sameMinuteA", kStart + 3600, 7000, 2));
    save(record("sameMinuteB", kStart + 3610, 760000, 3));  // same minute as A: a different file by its index
    save(record("noTime", std::nullopt, 70000, 5));
    write(brevola::kProgressFileName, engine::codec::dumpJson(record("inProgress", kStart + 9000, 1, 9)));
    write("notes.txt", "not a session");

    enter();
    auto seen = rows();
    ASSERT_EQ(seen.size(), 5u);
    struct Expect {
        const char* name;
        std::string start;
        const char* length;
        bool tick;
    };
    const std::vector<Expect> expected = {
        {"newest", shown(kStart + 7200), "10m 00s", false},
        {"sameMinuteB", shown(kStart + 3610), "12m 40s", false},
        {"sameMinuteA", shown(kStart + 3600), "0m 07s", false},
        {"older", shown(kStart), "1m 09s", true},
        {"noTime", "...", "1m 10s", false},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].start, expected[i].start);
        EXPECT_EQ(seen[i].length, expected[i].length);
        EXPECT_EQ(seen[i].tick, expected[i].tick);
        EXPECT_EQ(seen[i].tappable, !expected[i].tick);
    }

    // A row with the tick takes no tap: nothing is asked of the gateway.
    host.tap(seen[3].at.x, seen[3].at.y);
    host.advance(100);
    EXPECT_TRUE(apptest::named("uploadingOverlay", view()).empty());
    EXPECT_TRUE(gateway.requestsTo("uploads").empty());

    host.screenshot("history");
}

TEST_F(HistoryList, ALongNameIsCutWithAnEllipsisInItsColumn) {
    std::string name;
    while (name.size() < 100) name += "Wedding-Ceremony-";
    name.resize(100);
    save(record(name, kStart, 5000, 1));
    save(record("short", kStart + 60, 5000, 2));
    enter();
    auto seen = rows();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "short");
    const std::string& cut = seen[1].name;
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    EXPECT_EQ(name.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    for (const auto* t : apptest::named("rowName", view())) EXPECT_LE(t->width(), 126);
    host.screenshot("history_longName");
}

TEST_F(HistoryList, TheWheelScrollsALongHistory) {
    for (int i = 1; i <= 50; ++i) save(record("session" + std::to_string(i), kStart + 60.0 * i, 5000, i, i % 3 == 0));
    enter();
    auto list = apptest::named("sessionList", view());
    ASSERT_EQ(list.size(), 1u);
    const auto* scroll = static_cast<const engine::native::ScrollView*>(list[0]);
    ASSERT_EQ(rows().size(), 50u);
    EXPECT_TRUE(host.wheel(160, 300, -3));  // three notches towards the user
    EXPECT_DOUBLE_EQ(scroll->scrollPosition().y, -3 * engine::input::kWheelNotchUnits);
    for (int i = 0; i < 100; ++i) host.wheel(160, 300, -1);
    const double end = scroll->scrollPosition().y;
    EXPECT_DOUBLE_EQ(end, scroll->height() - scroll->contentHeight());  // the last row in sight, no further
    EXPECT_FALSE(host.wheel(160, 300, -1));
    host.screenshot("history_wheel_end");
    EXPECT_TRUE(host.wheel(160, 300, 2));
    EXPECT_DOUBLE_EQ(scroll->scrollPosition().y, end + 2 * engine::input::kWheelNotchUnits);
}

TEST_F(HistoryList, FilesThatAreNoRecordAreLeftOutAndOddRecordsNeverStopTheList) {
    struct Case {
        std::string file;
        std::string bytes;
        const char* name;  // shown name
        std::string start;
        const char* length;
        bool tappable;
    };
    const std::string stamp = engine::codec::formatLocalTime("%Y%m%d%H%M", static_cast<std::int64_t>(kStart));
    // Not a JSON object within the reader's bounds: left out without a word, and left on disk.
    const std::vector<std::pair<std::string, std::string>> notRecords = {
        {"rq7-" + stamp + "-cut off.kstv", "{\"name\":\"cut off\",\"cuts\":[{\"t\":"},
        {"garbage.kstv", "\x01\x02 not json"},
        {"list.kstv", "[1,2,3]"},
        {"deep.kstv", R"({"name":"too deep","x":)" + std::string(600, '[') + std::string(600, ']') + "}"},
        {"huge.kstv", R"({"name":"too large"})"},  // made sparse below
    };
    for (const auto& [file, bytes] : notRecords) write(file, bytes);
    const std::vector<Case> cases = {
        {"empty.kstv", "", "empty", "...", "--", true},
        {"noEntries.kstv", R"({"name":"no entries","time":1797990000,"cuts":[]})", "no entries", shown(1797990000),
         "--", true},
        {"oddTypes.kstv", R"({"name":42,"time":"soon","cuts":"many","sync":"1"})", "oddTypes", "...", "--", true},
        {"lastNotObject.kstv", R"({"name":"last odd","time":1797980000,"cuts":[{"t":5000},7]})", "last odd",
         shown(1797980000), "--", true},
        {"rq99999999999999999999-" + stamp + "-big.kstv", R"({"name":"big","idx":1e300,"time":-1e300,"cuts":[]})",
         "big", "...", "--", true},
    };
    for (const auto& c : cases) write(c.file, c.bytes);
    std::filesystem::resize_file(folder + "/huge.kstv", 200ull << 30);
    save(record("good", kStart + 60, 65000, 8));

    enter();
    auto seen = rows();
    ASSERT_EQ(seen.size(), cases.size() + 1);
    EXPECT_EQ(seen[0].name, "good");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto it = std::find_if(seen.begin(), seen.end(), [&](const RowSeen& r) { return r.name == c.name; });
        ASSERT_NE(it, seen.end());
        EXPECT_EQ(it->start, c.start);
        EXPECT_EQ(it->length, c.length);
        EXPECT_EQ(it->tappable, c.tappable);
        EXPECT_FALSE(it->tick);
    }
    EXPECT_FALSE(openAlert());
    for (const auto& [file, bytes] : notRecords) EXPECT_TRUE(storage::exists(folder + "/" + file)) << file;
}

TEST_F(HistoryList, TapUploadsTheRowsRecordAndMarksTheVeryFileItCameFrom) {
    storeCode("SC-HIST");
    // Saved while the phone was in another time zone (an hour east of this one): the record's name for it here differs.
    const json tapped = record("brv7", kStart, 42000, 3);
    const std::string stampThere = engine::codec::formatLocalTime("%Y%m%d%H%M",
                                                                  static_cast<std::int64_t>(kStart) + 3600);
    const std::string bytes = engine::codec::dumpJson(tapped);
    const std::string tappedPath = write("rq3-" + stampThere + "-brv7.kstv", bytes);
    // A file under the name the record would get here, holding another session: it must stay as it is.
    json other = record("brv7", kStart, 99000, 3);
    other["note"] = "another session";
    save(other);
    save(record("newer", kStart + 600, 1000, 4, true));
    const auto before = folderBytes();

    enter();
    auto seen = rows();
    ASSERT_EQ(seen.size(), 3u);
    auto it = std::find_if(seen.begin(), seen.end(), [](const RowSeen& r) { return r.length == "0m 42s"; });
    ASSERT_NE(it, seen.end());
    ASSERT_TRUE(it->tappable);

    host.tap(it->at.x, it->at.y);
    ASSERT_NE(shell->sessionToUpload, nullptr);
    EXPECT_EQ(shell->uploadSessionType, "hist");
    ASSERT_EQ(apptest::named("uploadingOverlay", view()).size(), 1u);
    EXPECT_NE(apptest::textObject("UPLOADING...", view()), nullptr);
    // The overlay keeps the list from a second upload while the first runs.
    for (const auto& r : seen) host.tap(r.at.x, r.at.y);

    ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));
    ASSERT_TRUE(settle());
    auto alert = openAlert();
    EXPECT_EQ(alert->title, "Brevola");
    EXPECT_EQ(alert->text, kUploadedText);
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(apptest::named("uploadingOverlay", view()).empty());
    EXPECT_EQ(shell->sessionToUpload, nullptr);

    // The stand-in holds the file's bytes exactly, once.
    auto stored = gateway.uploads();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].body, bytes);
    EXPECT_EQ(stored[0].account, "SC-HIST");

    // That file now says sync 1, and nothing else in the folder changed.
    json marked = tapped;
    marked["sync"] = 1;
    auto after = folderBytes();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, content] : before) {
        SCOPED_TRACE(name);
        if (folder + "/" + name == tappedPath) {
            EXPECT_EQ(json::parse(after[name]), marked);
        } else {
            EXPECT_EQ(after[name], content);
        }
    }

    // Entered again, the row carries its tick.
    tapAlertButton("OK");
    enter();
    seen = rows();
    it = std::find_if(seen.begin(), seen.end(), [](const RowSeen& r) { return r.length == "0m 42s"; });
    ASSERT_NE(it, seen.end());
    EXPECT_TRUE(it->tick);
    EXPECT_FALSE(it->tappable);
}

TEST_F(HistoryList, ClearHistoryDeletesEverySessionFileAndGoesHome) {
    for (bool withFiles : {true, false}) {
        SCOPED_TRACE(withFiles ? "with sessions" : "no sessions");
        homeCount = 0;
        if (withFiles) {
            save(record("a", kStart, 1000, 1));
            save(record("b", kStart + 60, 1000, 2, true));
            write("broken.kstv", "{");
        }
        write(brevola::kProgressFileName, "{}");
        write("other.json", "{}");
        enter();
        EXPECT_EQ(rows().size(), withFiles ? 2u : 0u);  // the broken file is not listed

        // Cancel keeps everything.
        tapOn("clear");
        auto alert = openAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Brevola");
        EXPECT_EQ(alert->text, "Clear edit session history?");
        tapAlertButton("Cancel");
        EXPECT_EQ(brevola::readSessionList().size(), withFiles ? 2u : 0u);
        EXPECT_EQ(storage::exists(folder + "/broken.kstv"), withFiles);
        EXPECT_EQ(homeCount, 0);

        tapOn("clear");
        tapAlertButton("Clear History");
        EXPECT_TRUE(brevola::readSessionList().empty());
        EXPECT_FALSE(storage::exists(folder + "/broken.kstv"));
        EXPECT_TRUE(storage::exists(folder + "/" + brevola::kProgressFileName));
        EXPECT_TRUE(storage::exists(folder + "/other.json"));
        EXPECT_EQ(homeCount, 1);
    }
}

TEST(HistoryListText, LengthAndStartColumns) {
    const std::vector<std::pair<std::optional<double>, std::string>> lengths = {
        {69999, "1m 09s"},   {600000, "10m 00s"}, {7000, "0m 07s"}, {70000, "1m 10s"},
        {760000, "12m 40s"}, {0, "0m 00s"},       {-500, "0m 00s"}, {std::nullopt, "--"},
    };
    for (const auto& [ms, text] : lengths) EXPECT_EQ(brevola::formatSessionLength(ms), text);
    EXPECT_EQ(brevola::formatSessionStart(std::nullopt), "...");
    for (double unshowable : {1e300, -1e300, 1e17}) EXPECT_EQ(brevola::formatSessionStart(unshowable), "...");
}

}  // namespace
