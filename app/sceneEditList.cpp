// The history screen "sceneEditList": the saved sessions, newest first; a tap
// on a session that has not reached the gateway uploads it again.
#include "app/sceneEditList.h"
#include "app/drawHelpers.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sessionUpload.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/codec/date.h"
#include "engine/codec/json.h"
#include "engine/native/scroll_view.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/app-audio.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace brevola {

namespace display = engine::display;
namespace storage = engine::storage;

namespace {

// fill spaces the rows by this height and adds up the scroll height from it. Across a screen 320
// wide, the name column covers 38 to 164, the start ends at 254 and the length at 308.
constexpr double kRowHeight = 46;
constexpr double kLengthRight = 12;  // the length column's right edge, from the screen's right edge
constexpr double kStartRight = 66;   // the start column's right edge
constexpr double kNameLeft = 38;     // the name's left edge (the tick lies before it)
constexpr double kNameWidth = 126;   // a longer name is cut with an ellipsis
constexpr const char* kMonoFont = "UbuntuMono-Regular.ttf";
const display::Color kWhite{1, 1, 1, 1};
const display::Color kBlack{0, 0, 0, 1};

// The comparison respects case. The length is checked first because the subtraction of the two
// unsigned sizes would otherwise wrap for a short name.
bool endsWithSessionExtension(std::string_view name) {
    const std::string_view ext = kSessionFileExtension;
    return name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext;
}

// Cuts by length without looking at the text, so the name must already have passed
// endsWithSessionExtension, as those from readSessionList have.
std::string_view withoutExtension(std::string_view name) {
    return name.substr(0, name.size() - std::string_view(kSessionFileExtension).size());
}

// The parts of a saved session's file name "rq<idx>-<YYYYMMDDHHMM>-<name>.kstv".
struct NameParts {
    std::optional<std::int64_t> idx;
    std::optional<double> time;
    std::string name;
};

// Gives nothing unless the whole pattern fits. For "rq12-", twelve digits and "-Take", i stops at
// 4, the stamp is taken from 5 to 16, the second dash is at 17 and the name starts at 18.
std::optional<NameParts> parseFileName(std::string_view fileName) {
    std::string_view base = withoutExtension(fileName);
    if (base.substr(0, 2) != "rq") return std::nullopt;
    std::size_t i = 2;
    while (i < base.size() && std::isdigit(static_cast<unsigned char>(base[i]))) ++i;
    // At least one digit must follow "rq", and the length is tested before base[i + 13] is read. A
    // base of exactly i + 14 characters passes and has an empty name, for which readRow then uses
    // the whole file name.
    if (i == 2 || i + 14 > base.size() || base[i] != '-' || base[i + 13] != '-') return std::nullopt;
    auto stamp = engine::codec::parseLocalTime(base.substr(i + 1, 12), "%Y%m%d%H%M");
    if (!stamp) return std::nullopt;
    NameParts parts;
    if (auto n = engine::codec::parseNumber(base.substr(2, i - 2))) parts.idx = qd::values::toInteger(*n);
    parts.time = static_cast<double>(*stamp);
    parts.name = std::string(base.substr(i + 14));
    return parts;
}

// Reads the fields a row shows from a session file's text without building
// the whole document: the record's name, time, idx and sync, and the last
// entry's `t`. Anything but one JSON object leaves `object` false. A key that
// appears twice counts as its last value, as when the file is decoded whole.
class RowFieldReader : public nlohmann::json_sax<Value> {
public:
    bool object = false;
    std::optional<std::string> name;
    std::optional<double> time, idx, sync, lastT;

    // Null, booleans and binary values count as a value without a number or text. They must still
    // be reported, because they replace an earlier value under the same key.
    bool null() override { return scalar(std::nullopt, nullptr); }
    bool boolean(bool) override { return scalar(std::nullopt, nullptr); }
    // Numbers of every kind are held as double, so whole numbers beyond 2^53 lose their last
    // digits.
    bool number_integer(number_integer_t v) override { return scalar(static_cast<double>(v), nullptr); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(static_cast<double>(v), nullptr); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(v, nullptr); }
    bool string(string_t& v) override { return scalar(std::nullopt, &v); }
    bool binary(binary_t&) override { return scalar(std::nullopt, nullptr); }
    bool start_object(std::size_t) override {
        // Returning false ends the parse, and readRow then treats the file as unreadable.
        if (depth_ >= engine::codec::kMaxJsonDepth) return false;  // as deep as no decoder takes
        // Set only for an object at the root; a root array or a single value leaves it false.
        if (depth_ == 0) object = true;
        // depth_ still holds the level outside the new object. In {"cuts":[{"t":5}]} it is 0 at
        // the outer brace, 1 at the key "cuts", 2 at the entry's brace and 3 at "t".
        if (inCuts() && depth_ == 2) {
            // Cleared for each entry, so a last entry without "t" leaves no length instead of
            // keeping that of the entry before it.
            lastT.reset();  // a new last entry
            entryKey_.clear();
        } else if (depth_ == 1) {
            // An object in the place of a plain field counts as a value of the wrong type and
            // clears what an earlier equal key had set.
            topValue(std::nullopt, nullptr);
        }
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ >= engine::codec::kMaxJsonDepth) return false;
        if (depth_ == 1) {
            topValue(std::nullopt, nullptr);
            // Remembers that "cuts" really is an array. Without this, the members of an object
            // under that key, also at depth 2, would be taken for entries.
            cutsArray_ = topKey_ == "cuts";
        } else if (inCuts() && depth_ == 2) {
            lastT.reset();  // an entry that is no record
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& k) override {
        if (depth_ == 1) {
            topKey_ = k;
            // The next key of the record ends the array's mode until start_array sets it again.
            cutsArray_ = false;
        } else if (inCuts() && depth_ == 3) {
            // Only keys directly in an entry are noted; a "t" nested deeper is at depth 4 or more
            // and has no effect.
            entryKey_ = k;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool inCuts() const { return cutsArray_ && topKey_ == "cuts"; }
    // All plain values pass through here, sorted by depth: a field of the record, a bare value
    // standing as an entry, or a member of an entry. A "t" that is not a number clears lastT.
    bool scalar(std::optional<double> number, string_t* text) {
        if (depth_ == 1) {
            topValue(number, text);
        } else if (inCuts() && depth_ == 2) {
            lastT.reset();
        } else if (inCuts() && depth_ == 3 && entryKey_ == "t") {
            lastT = number;
        }
        return true;
    }
    void topValue(std::optional<double> number, string_t* text) {
        // Text fits only the name and numbers only the other fields, so a name of 5 or a sync of
        // "1" counts as absent.
        if (topKey_ == "name") name = text ? std::optional<std::string>(*text) : std::nullopt;
        if (topKey_ == "time") time = number;
        if (topKey_ == "idx") idx = number;
        if (topKey_ == "sync") sync = number;
        if (topKey_ == "cuts") lastT.reset();
    }

    int depth_ = 0;
    std::string topKey_, entryKey_;
    bool cutsArray_ = false;
};

// One file as a row: whatever the file holds that can be shown.
SessionListRow readRow(const std::string& folder, const std::string& fileName) {
    SessionListRow row;
    row.fileName = fileName;
    row.path = folder + "/" + fileName;
    const auto parts = parseFileName(fileName);
    // The name within the file name comes first; if the pattern does not fit or that part is
    // empty, the whole file name without its extension serves.
    const std::string fallbackName = parts && !parts->name.empty() ? parts->name
                                                                   : std::string(withoutExtension(fileName));

    RowFieldReader fields;
    if (auto text = storage::readFile(row.path, kMaxSessionFileBytes)) {
        if (text->empty()) {
            fields.object = true;  // an empty file reads as an empty record
        } else if (!Value::sax_parse(*text, &fields)) {
            // The flag was set at the first brace, so a file that breaks off later must have it
            // taken back here.
            fields.object = false;
        }
    }
    row.readable = fields.object;
    // An unreadable row carries only its file name and path; readSessionList drops it.
    if (!row.readable) return row;
    row.name = fields.name && !fields.name->empty() ? *fields.name : fallbackName;
    row.time = fields.time;
    if (fields.idx) row.idx = qd::values::toInteger(*fields.idx);
    // Only the number 1 counts as sent; a missing field compares as unequal.
    row.synced = fields.sync == 1.0;
    row.lastT = fields.lastT;
    return row;
}

// Newest first; without a start last; then the higher session index, then the file name.
bool newerFirst(const SessionListRow& a, const SessionListRow& b) {
    // Each step decides only if the two rows differ in it, and otherwise hands on to the next.
    // Starts of 200 and 100 put 200 first; two rows without a start go by their index. A row
    // compared with itself gives false, as sorting requires.
    if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
    if (a.time && *a.time != *b.time) return *a.time > *b.time;
    if (a.idx.has_value() != b.idx.has_value()) return a.idx.has_value();
    if (a.idx && *a.idx != *b.idx) return *a.idx > *b.idx;
    return a.fileName < b.fileName;
}

std::shared_ptr<display::Text> addText(display::Group& group, const std::string& text, double x, double y,
                                       const std::string& font, double size, double anchorX) {
    // The anchor says which part of the text lies at x: 0 the left edge, 0.5 the centre, 1 the
    // right edge.
    return draw::addText(group, text, font, size, x, y, 1, draw::alignForAnchor(anchorX));
}

// create builds the fixed parts, and the rows are read from the files only when the scene is
// shown. The scroll view list_ is what links the two steps, so build has to run before fill.
class HistoryScreen : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override { build(); }
    void show(const engine::scene::SceneEvent& event) override {
        // The files are read only after the scene has come fully on screen; the other phases are
        // ignored.
        if (event.phase != engine::scene::Phase::Did) return;
        engine::native::setKeyboardFocus(nullptr);
        fill();
    }

private:
    void build();
    void fill();
    void addRow(const std::shared_ptr<SessionListRow>& row, double top);
    void upload(const std::shared_ptr<SessionListRow>& row);
    static bool askClear();

    std::shared_ptr<engine::native::ScrollView> list_;
    double width_ = 320;
};

void HistoryScreen::build() {
    Shell& s = shell();
    auto& v = view();
    const auto m = ScreenMeasures::current();
    width_ = m.Wv;

    // 1. Dark grey under everything, then the gradient and the header.
    auto under = v.addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
    under->setFillColor(0.2, 0.2, 0.2);
    // No subtitle and no handler are passed, so the header has just the title and its default way
    // home.
    s.setupScene(v, true, "History");

    // 2. "Clear", left of the header's logo; it takes its taps before the header band.
    auto clear = addText(v, "Clear", m.left + m.Wv - 56, m.safeTop + 25, s.font1, 16, 1);
    clear->alpha = 0.5;
    // The text is placed by its right edge, so the centre of the area is half a width to the left.
    // With x = 264 and a width of 40 the area covers 214 to 274, 10 more than the text on each
    // side.
    auto clearArea = v.addRect(clear->x - clear->width() / 2, clear->y, clear->width() + 20, 44);
    clearArea->setFillColor(kBlack);
    clearArea->alpha = 0.01;
    clearArea->name = "clear";
    clearArea->addTapListener([](const engine::input::TapEvent&) { return askClear(); });

    // 3. The list under the header, scrolling up and down only.
    engine::native::ScrollViewOptions o;
    o.left = m.left;
    o.top = m.safeTop + 50;
    o.width = m.Wv;
    // Uses o.top, so that has to be set first. With top = 0, Hv = 480 and safeTop = 20 the list
    // starts at 70 and is 410 high, which ends it at the screen's lower edge.
    o.height = m.top + m.Hv - o.top;
    o.horizontalScrollDisabled = true;
    o.background = std::nullopt;
    list_ = engine::native::createScrollView(&v, o);
    list_->name = "sessionList";
}

void HistoryScreen::fill() {
    if (!list_ || list_->removed()) return;
    auto rows = readSessionList();
    double top = 0;
    for (auto& r : rows) {
        // The row moves into shared ownership because its tap listener needs it long after this
        // loop has ended.
        addRow(std::make_shared<SessionListRow>(std::move(r)), top);
        top += kRowHeight;
    }
    // The sum of all row heights, 460 for ten rows and 0 for an empty list.
    list_->setContentSize(width_, top);
}

void HistoryScreen::addRow(const std::shared_ptr<SessionListRow>& row, double top) {
    const Shell& s = shell();
    auto g = std::make_shared<display::Group>();
    // The group carries the row's offset, so everything inside it is placed from 0 to 46.
    g->y = top;
    g->name = "row";
    list_->add(g);
    const double mid = kRowHeight / 2;

    // The row's area: it takes the row's taps.
    auto area = g->addRect(width_ / 2, mid, width_, kRowHeight);
    area->setFillColor(kBlack);
    area->alpha = 0.01;
    area->name = "rowArea";
    auto line = g->addRect(width_ / 2, kRowHeight - 0.5, width_ - 20, 1);
    line->setFillColor(kWhite);
    line->alpha = 0.08;

    // Three cases: a synced row shows the tick and does not react to taps, an uploadable one gets
    // the listener, and any other has neither.
    if (row->synced) {
        auto tick = g->addImage("qd/img/button-check.png", 20, 20);
        tick->x = 18;
        tick->y = mid;
        tick->name = "tick";
    } else if (row->uploadable()) {
        // The listener shares the row but holds the scene as a plain pointer, so the scene must
        // outlive this area.
        area->addTapListener([this, row](const engine::input::TapEvent&) {
            upload(row);
            return true;
        });
    }

    auto nameBox = g->addContainer(kNameWidth, kRowHeight);
    nameBox->anchorX = 0;
    nameBox->x = kNameLeft;
    nameBox->y = mid;
    // Inside the box x counts from its centre, so -63 is its left edge, which lies at 38 on the
    // screen. fitText shortens the name first; the box would merely cut it off.
    auto name = addText(*nameBox, display::fitText(row->name, s.font1, 14, kNameWidth), -kNameWidth / 2, 0, s.font1, 14,
                        0);
    name->name = "rowName";

    // Both time columns are set by their right edge in a font of equal character widths, so their
    // digits line up from row to row.
    auto start = addText(*g, formatSessionStart(row->time), width_ - kStartRight, mid, kMonoFont, 11, 1);
    start->alpha = 0.7;
    start->name = "rowStart";
    auto length = addText(*g, formatSessionLength(row->lastT), width_ - kLengthRight, mid, kMonoFont, 11, 1);
    length->name = "rowLength";
}

void HistoryScreen::upload(const std::shared_ptr<SessionListRow>& row) {
    Shell& s = shell();
    // The row's record is what its file holds.
    auto text = storage::readFile(row->path, kMaxSessionFileBytes);
    // The row holds only what it displays, so the complete record is read again now. An empty file
    // counts as an empty object, in line with readRow.
    auto decoded = text ? (text->empty() ? std::optional<Value>(Value::object()) : engine::codec::parseJson(*text))
                        : std::nullopt;
    auto record = decoded ? sessionFromJson(*decoded) : std::nullopt;
    // A file that has gone or no longer holds a record ends the tap here, before the overlay
    // exists, so no overlay is left covering the screen.
    if (!record) return;
    const auto m = ScreenMeasures::current();

    // 1. The overlay: the whole screen, swallowing taps and touches, with a black panel in its middle.
    auto overlay = view().addGroup();
    overlay->name = "uploadingOverlay";
    auto shade = overlay->addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
    shade->setFillColor(kBlack);
    shade->alpha = 0.6;
    // Returning true marks the event as handled, so neither the rows nor the header beneath react
    // while the overlay is up.
    shade->addTapListener([](const engine::input::TapEvent&) { return true; });
    shade->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    auto panel = overlay->addRoundedRect(m.cx, m.cy, m.Wv - 60, 90, 6);
    panel->setFillColor(kBlack);
    auto label = addText(*overlay, "UPLOADING...", m.cx, m.cy, s.btnfont1, 18, 0.5);
    label->align = display::TextAlign::Center;

    // 2-3. The record and the overlay for the upload, which writes its result back to this row's file.
    s.sessionToUpload = std::make_shared<EditSession>(std::move(*record));
    s.uploadingOverlay = Shell::UploadOverlay(overlay);
    s.uploadSession("hist", row->path);
}

bool HistoryScreen::askClear() {
    qd::AlertOption clear;
    clear.t = "Clear History";
    clear.main = true;
    // Runs only when this button is tapped; askClear itself has returned by then. The files go
    // first and the screen is left afterwards, so rows of deleted files do not stay in view.
    clear.func = [](const engine::input::TapEvent*, const qd::AlertOption&) {
        clearSessionList();
        qd::app().goHome();
    };
    // Has no func, so choosing it deletes nothing.
    qd::AlertOption cancel;
    cancel.t = "Cancel";
    std::vector<qd::AlertOption> buttons{clear, cancel};
    qd::app().showAlert(shell().name, "Clear edit session history?", buttons, qd::AlertOptions{});
    return true;
}

}  // namespace

// Reading and clearing both ask here, which keeps them on the same folder.
std::string sessionListFolder() {
    const std::string& folder = qd::app().userDataDirectory;
    return folder.empty() ? storage::folderPath(storage::Folder::Documents) : folder;
}

std::vector<SessionListRow> readSessionList() {
    const std::string folder = sessionListFolder();
    std::vector<SessionListRow> rows;
    auto names = storage::listDirectory(folder);
    // A folder that cannot be listed gives an empty list, just like one without sessions.
    if (!names) return rows;
    for (const auto& n : *names) {
        if (!endsWithSessionExtension(n)) continue;
        // A folder may carry the extension too, and is not a session.
        if (storage::isDirectory(folder + "/" + n)) continue;
        // A file that holds no record is left out; "Clear History" still deletes it.
        SessionListRow row = readRow(folder, n);
        if (row.readable) rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), newerFirst);
    return rows;
}

std::string formatSessionStart(std::optional<double> unixSeconds) {
    // Two cases end in "...": a start that is absent or does not convert to an integer, and one
    // for which the formatting yields no text.
    const auto seconds = unixSeconds ? qd::values::toInteger(*unixSeconds) : std::nullopt;
    const std::string shown = seconds ? engine::codec::formatLocalTime("%x %H:%M", *seconds) : std::string();
    return shown.empty() ? "..." : shown;
}

std::string formatSessionLength(std::optional<double> lastMs) {
    // Without a usable last entry there is no length to show; an infinite value or one that is not
    // a number is treated the same way.
    if (!lastMs || !std::isfinite(*lastMs)) return "--";
    // Milliseconds become seconds, and a negative value counts as 0. For 125000 this is 125, which
    // gives 2 minutes and a rest of 5, shown as "2m 05s". Minutes are not carried into hours, so
    // three hours read "180m 00s".
    const double seconds = std::max(0.0, *lastMs / 1000);
    const double minutes = std::floor(seconds / 60);
    const int rest = qd::values::toInteger<int>(seconds - 60 * minutes, 0, 59).value_or(0);
    std::string out = engine::codec::formatNumber(minutes) + "m ";
    if (rest < 10) out += "0";
    return out + std::to_string(rest) + "s";
}

void clearSessionList() {
    const std::string folder = sessionListFolder();
    auto names = storage::listDirectory(folder);
    if (!names) return;
    for (const auto& n : *names) {
        // Goes by the extension alone without opening a file, so it also reaches files that the
        // list leaves out. The result of each removal is ignored, and one that fails does not stop
        // the rest.
        if (endsWithSessionExtension(n)) storage::removeFile(folder + "/" + n);
    }
}

void registerSceneEditList() {
    // Only a factory is registered; a HistoryScreen is made each time it is called.
    engine::scene::registerScene(kSceneEditList, [] { return std::make_unique<HistoryScreen>(); });
}

}  // namespace brevola
