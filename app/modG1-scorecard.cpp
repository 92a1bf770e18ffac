// The golf scoring plug-in's scorecard rules on the session's "g1" record:
// players, holes, par, distances, strokes and scores (the panel is app/modG1.cpp).
#include "app/modG1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qd/util/values.h"

namespace brevola::modG1 {

// ---- the record ------------------------------------------------------------------------

namespace {

// Stored numbers may be integers or floating point: 4 and 4.0 both count as whole, 4.5 does not,
// and neither does a string such as "?".
bool isWholeNumber(const Value& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return true;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    // Infinity equals its own floor, so without the finite test it would pass as a whole number.
    return std::isfinite(d) && std::floor(d) == d;
}

// Reads through double whatever the storage form, so 4 and 4.0 give the same int. A missing, null
// or "?" value gives nullopt, which callers treat as unknown.
std::optional<int> wholeNumber(const Value& v) {
    if (!isWholeNumber(v)) return std::nullopt;
    return qd::values::toInteger<int>(v.get<double>());
}

// Both bounds are included; anything that is not a whole number is out of range.
bool inRange(const Value& v, int lo, int hi) {
    auto n = wholeNumber(v);
    return n && *n >= lo && *n <= hi;
}

// Players count from 1, the array from 0. The result points into g1, so it must not be kept across
// a change of the record; nullptr stands for a seat that is out of range, absent or not an object.
const Value* playerOf(const Value& g1, int player) {
    if (!g1.is_object() || player < 1 || player > kPlayers) return nullptr;
    auto it = g1.find("players");
    if (it == g1.end() || !it->is_array() || it->size() < static_cast<std::size_t>(player)) return nullptr;
    const Value& p = (*it)[player - 1];
    return p.is_object() ? &p : nullptr;
}

const Value* holeOf(const Value& g1, int hole) {
    if (!g1.is_object() || hole < 1 || hole > kHoles) return nullptr;
    auto it = g1.find("holes");
    if (it == g1.end() || !it->is_array() || it->size() < static_cast<std::size_t>(hole)) return nullptr;
    const Value& h = (*it)[hole - 1];
    return h.is_object() ? &h : nullptr;
}

// A par or distance value: "?" or a number in range.
bool validHoleValue(const Value& v, int lo, int hi) { return (v.is_string() && v == "?") || inRange(v, lo, hi); }

// An unknown value is stored as the string "?", so it comes back as nullopt just like a missing
// key.
std::optional<int> holeNumber(const Value& g1, int hole, const char* key) {
    const Value* h = holeOf(g1, hole);
    if (!h) return std::nullopt;
    auto it = h->find(key);
    if (it == h->end()) return std::nullopt;
    return wholeNumber(*it);
}

}  // namespace

const std::vector<std::string>& clubCodes() {
    // The club picker lays the codes out in this order, three to a row, so these 20 fill six rows
    // and leave two in the seventh.
    static const std::vector<std::string> codes = {"Driver", "3w", "5w",  "2i",  "3i",  "4i",  "5i",  "6i",  "7i", "8i",
                                                   "9i",     "PW", "50w", "52w", "54w", "56w", "58w", "60w", "P",  "C"};
    return codes;
}

// Seat 1 starts with a name and the others with an empty one. An empty name marks an unused seat:
// it can open neither the SHOT page nor the score picker.
Value initPlayer(int index) {
    Value p = Value::object();
    p["n"] = index == 1 ? "player " + std::to_string(index) : std::string();
    p["score"] = Value::array();
    for (int h = 0; h < kHoles; ++h) p["score"].push_back(0);
    p["idx"] = index;
    return p;
}

// The shape that ensureRecord restores and the panel relies on: a score of 0 per hole means no
// strokes yet, and "?" means par or distance not known.
Value newRecord() {
    Value g1 = Value::object();
    g1["players"] = Value::array();
    for (int i = 1; i <= kPlayers; ++i) g1["players"].push_back(initPlayer(i));
    g1["holes"] = Value::array();
    for (int h = 1; h <= kHoles; ++h) g1["holes"].push_back({{"idx", h}, {"par", "?"}, {"dist", "?"}});
    g1["shots"] = Value::array();
    g1["stats"] = Value::array();
    g1["chole"] = 1;
    g1["cplayer"] = 1;
    return g1;
}

// Must run before the panel touches the record, because the panel's writers index players, scores
// and holes without checking. Extra members and surplus array entries are left alone.
void ensureRecord(Value& g1) {
    if (!g1.is_object()) {
        g1 = newRecord();
        return;
    }
    // A record written by another version (or damaged) must still be usable:
    // fill in what is missing or of the wrong form, keep everything else.
    Value& players = g1["players"];
    // Indexing a missing key inserts null, so this one test covers both an absent and a malformed
    // member; the same pattern recurs below.
    if (!players.is_array()) players = Value::array();
    for (int i = 1; i <= kPlayers; ++i) {
        if (players.size() < static_cast<std::size_t>(i)) {
            players.push_back(initPlayer(i));
            continue;
        }
        Value& p = players[i - 1];
        if (!p.is_object()) {
            p = initPlayer(i);
            continue;
        }
        // A damaged name becomes empty, which turns the seat into an unused one rather than giving
        // it an invented name.
        if (!p.contains("n") || !p["n"].is_string()) p["n"] = "";
        Value& score = p["score"];
        if (!score.is_array()) score = Value::array();
        while (score.size() < static_cast<std::size_t>(kHoles)) score.push_back(0);
        for (int h = 0; h < kHoles; ++h) {
            // Fractional, negative and non-numeric scores all become 0; there is no upper limit.
            if (!wholeNumber(score[h]) || *wholeNumber(score[h]) < 0) score[h] = 0;
        }
        if (!inRange(p.value("idx", Value()), 1, kPlayers)) p["idx"] = i;
    }
    Value& holes = g1["holes"];
    if (!holes.is_array()) holes = Value::array();
    for (int h = 1; h <= kHoles; ++h) {
        // The array grows by one entry per pass, so its size never falls behind h and the index
        // below stays valid.
        if (holes.size() < static_cast<std::size_t>(h)) {
            holes.push_back({{"idx", h}, {"par", "?"}, {"dist", "?"}});
            continue;
        }
        Value& hole = holes[h - 1];
        if (!hole.is_object()) hole = Value::object();
        if (!inRange(hole.value("idx", Value()), 1, kHoles)) hole["idx"] = h;
        // The limits match what the pickers can enter: par 3 to 5, and a distance of up to three
        // digits.
        if (!hole.contains("par") || !validHoleValue(hole["par"], 3, 5)) hole["par"] = "?";
        if (!hole.contains("dist") || !validHoleValue(hole["dist"], 0, 999)) hole["dist"] = "?";
    }
    // The entries inside these arrays are not checked here, so code that walks them has to skip
    // odd ones, as lastStrokeDescription does.
    if (!g1["shots"].is_array()) g1["shots"] = Value::array();
    if (!g1["stats"].is_array()) g1["stats"] = Value::array();
    if (!inRange(g1["chole"], 1, kHoles)) g1["chole"] = 1;
    if (!inRange(g1["cplayer"], 1, kPlayers)) g1["cplayer"] = 1;
}

// Falls back to hole 1 without altering the record. The range test also proves that the key
// exists, which indexing a const JSON object requires.
int currentHole(const Value& g1) {
    if (!g1.is_object() || !inRange(g1.value("chole", Value()), 1, kHoles)) return 1;
    return *wholeNumber(g1["chole"]);
}

int currentPlayer(const Value& g1) {
    if (!g1.is_object() || !inRange(g1.value("cplayer", Value()), 1, kPlayers)) return 1;
    return *wholeNumber(g1["cplayer"]);
}

std::string playerName(const Value& g1, int player) {
    const Value* p = playerOf(g1, player);
    if (!p) return "";
    auto it = p->find("n");
    return it != p->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns 0 for anything unreadable as well as for a hole without strokes, so callers cannot tell
// the two apart.
int holeScore(const Value& g1, int player, int hole) {
    const Value* p = playerOf(g1, player);
    if (!p || hole < 1 || hole > kHoles) return 0;
    auto it = p->find("score");
    if (it == p->end() || !it->is_array() || it->size() < static_cast<std::size_t>(hole)) return 0;
    return wholeNumber((*it)[hole - 1]).value_or(0);
}

int playerTotal(const Value& g1, int player) {
    int total = 0;
    for (int h = 1; h <= kHoles; ++h) total += holeScore(g1, player, h);
    return total;
}

std::optional<int> holePar(const Value& g1, int hole) { return holeNumber(g1, hole, "par"); }
std::optional<int> holeDist(const Value& g1, int hole) { return holeNumber(g1, hole, "dist"); }

// Seat 2's name alone decides between the solo flow and the flow for several players.
bool severalPlayers(const Value& g1) { return !playerName(g1, 2).empty(); }

// With par 4, a value of 3 gives "-1", 4 gives "E" and 6 gives "+2"; without a par the plain
// number is returned.
std::string scoreAgainstPar(int value, std::optional<int> par) {
    if (!par) return std::to_string(value);
    if (value == *par) return "E";
    return (value < *par ? "-" : "+") + std::to_string(std::abs(value - *par));
}

std::string clubText(const std::string& code) {
    if (code == "C") return "Chip";
    if (code == "P") return "Putt";
    return code;
}

// Finds the shot whose stroke number equals the current score and words it like "7i / 150y". A
// score that was picked by hand may have no such shot, and then the text is "SET SHOT".
std::string lastStrokeDescription(const Value& g1) {
    const int player = currentPlayer(g1), hole = currentHole(g1);
    const int k = holeScore(g1, player, hole);
    if (k == 0 || !g1.contains("shots") || !g1["shots"].is_array()) return "SET SHOT";
    const Value* match = nullptr;
    for (const Value& s : g1["shots"]) {
        if (!s.is_object()) continue;
        // An absent or fractional member reads as nullopt, which never equals a number, so
        // incomplete shots do not match.
        if (wholeNumber(s.value("p", Value())) == player && wholeNumber(s.value("h", Value())) == hole &&
            wholeNumber(s.value("s", Value())) == k) {
            match = &s;  // the one recorded last wins
        }
    }
    if (!match) return "SET SHOT";
    std::string text;
    if (auto c = match->find("c"); c != match->end() && c->is_string()) text = clubText(c->get<std::string>());
    if (auto d = match->find("d"); d != match->end() && d->is_number()) {
        auto yards = wholeNumber(*d);
        char buf[32];
        if (yards) {
            std::snprintf(buf, sizeof buf, "%d", *yards);
        } else {
            // Distances that are not whole keep their fraction, so 150.5 prints as "150.5y".
            std::snprintf(buf, sizeof buf, "%g", d->get<double>());
        }
        if (!text.empty()) text += " / ";
        text += std::string(buf) + "y";
    }
    return text.empty() ? "SET SHOT" : text;
}

// The hole's distance is offered for the first stroke only, since later strokes start from
// somewhere else.
PendingStroke suggestStroke(const Value& g1) {
    PendingStroke next;
    const int hole = currentHole(g1);
    const int k = holeScore(g1, currentPlayer(g1), hole);
    if (k == 0) next.dist = holeDist(g1, hole);
    if (auto par = holePar(g1, hole)) {
        // Suggests a putt once two strokes or fewer remain to par: on a par 4 that starts at k =
        // 2, on a par 3 at k = 1. With k = 0 it cannot apply to pars 3 to 5.
        if (*par <= k + 2) next.club = "P";
        // A first stroke on a par 4 or 5 suggests the driver; a par 3 gets no suggestion.
        if (k == 0 && *par > 3) next.club = "Driver";
    }
    return next;
}

// Stroke 7 gives "g1:7;", and a hole end with the same number gives "g1:7;stat:done;".
std::string markerDesc(int n, bool holeEnd) { return "g1:" + std::to_string(n) + (holeEnd ? ";stat:done;" : ";"); }

}  // namespace brevola::modG1
