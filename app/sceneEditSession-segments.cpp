// Segments, highlights and clip tags: named stretches of the recording begun
// and ended explicitly, highlights of the last 15 s to 2 min, and tags from the
// session's tag list placed at a moment. Each appends its entry and draws its
// mark on the strip; a segment start or end also keeps the section just
// filmed (setEdit "check"). Nothing here changes a saved session.
#include <algorithm>
#include <functional>
#include <string>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/native/system.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;

namespace {

using ttime::animate;

// A missing key and a value that is not a string both come back as "", so callers treat an absent
// field and an empty one alike.
std::string fieldText(const display::DisplayObject& target, const char* key) {
    auto it = target.fields.find(key);
    if (it == target.fields.end()) return "";
    return it->is_string() ? it->get<std::string>() : "";
}

// Missing and non-numeric values give nullopt, which lets the caller choose its own default: 15
// for a highlight's length, 0 for a tag index.
std::optional<double> fieldNumber(const display::DisplayObject& target, const char* key) {
    auto it = target.fields.find(key);
    if (it == target.fields.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The panel's name field: its text, and the field emptied for the next use.
std::string takeName(const std::shared_ptr<engine::native::TextField>& field) {
    // With no field on screen the result is "", which the callers replace by a numbered default
    // label.
    if (!field || field->removed()) return "";
    std::string text = field->text();
    field->setText("");
    return text;
}

void successHaptic() {
    if (shell().vibrate) engine::native::haptic(engine::native::Haptic::Success);
}

}  // namespace

// ---- colour lists -------------------------------------------------------------------

const std::vector<NamedColor>& markerColors() {
    // Entries refer to a color by its name here ("Blue" for segments, "Yellow" for highlights), so
    // renaming an item breaks the lookup for entries that carry the old name.
    static const std::vector<NamedColor> list{
        {"Blue", "007fe3"}, {"Cyan", "00ced0"}, {"Green", "00ad00"},  {"Yellow", "f09d00"},
        {"Red", "e02401"},  {"Pink", "ff44c8"}, {"Purple", "8e13fa"}, {"Fuchsia", "c02e6f"},
    };
    return list;
}

// Some names also occur in markerColors with other values: "Blue" is 4376a0 here and 007fe3 there.
// A name has to be looked up in the list it was chosen from.
const std::vector<NamedColor>& clipColors() {
    static const std::vector<NamedColor> list{
        {"Orange", "d76603"}, {"Yellow", "c29f1e"}, {"Lime", "92b515"}, {"Green", "448f64"}, {"Teal", "019798"},
        {"Blue", "4376a0"},   {"Purple", "98719f"}, {"Pink", "e78bb4"}, {"Brown", "986501"}, {"Tan", "aca38d"},
    };
    return list;
}

// The match is exact and case-sensitive, so "blue" finds nothing; an unknown name gives nullopt
// rather than a default color.
std::optional<std::string> colorOfName(const std::vector<NamedColor>& list, const std::string& name) {
    for (const auto& c : list) {
        if (c.name == name) return c.clr;
    }
    return std::nullopt;
}

// ---- segments -----------------------------------------------------------------------

void EditScreen::addSegment(const engine::input::TapEvent* event, const std::string& requestedKind) {
    if (!editsOpen()) return;
    std::string kind = requestedKind;
    std::string label;
    // On a tap the target's segmentType field replaces requestedKind, and the typed name is taken.
    // Without an event the label stays empty and gets its default below.
    if (event && event->target) {
        label = takeName(nameField);
        kind = fieldText(*event->target, "segmentType");
    }
    if (kind != "new" && kind != "end") return;

    CutEntry entry;
    entry.e = "m";
    entry.color = "Blue";
    const double now = sessionTimeNow();
    // A segment still open gets its line closed first, also when a new one starts; no "segx" entry
    // is added for it then. This must precede the reset or replacement of openSegment, from which
    // endSegmentLine takes the line and its start time.
    if (openSegment) endSegmentLine();

    entry.f = kind == "end" ? "segx" : "seg";
    entry.t = now;
    // Called before the entry is appended, so anything it adds to the cuts stands ahead of the
    // mark and size() - 1 below is still the mark's own index.
    setEdit("check");
    if (kind == "end") {
        openSegment.reset();
        hideSegmentBadge();
        // The count is not raised at an end, so the default names pair up: "Segment 3" is closed
        // by "End Segment 3".
        if (label.empty()) label = "End Segment " + std::to_string(segmentCount);
    } else {
        openSegment = OpenSegment{};  // its line comes with the mark
        ++segmentCount;
        if (label.empty()) label = "Segment " + std::to_string(segmentCount);
        showSegmentBadge(label);
    }
    entry.label = label;
    // The entry has to be in the list before the mark is drawn, because addMarkerUI reads it back
    // by index.
    currentSession->cuts.push_back(std::move(entry));
    addMarkerUI(currentSession->cuts.size() - 1);
    successHaptic();
    if (autoClose) closePanels();
    sessionChanged();
}

void EditScreen::showSegmentBadge(const std::string& label) {
    // The badge is built at the first use and again if it was removed; otherwise the faded one is
    // reused with a new text.
    if (!segmentBadge || segmentBadge->removed()) {
        // On the screen's view, where the strip lies.
        Group* parent = timeline.group ? timeline.group->parent() : viewHandle().get();
        if (!parent) return;
        const ScreenMeasures m = ScreenMeasures::current();
        // The strip's band is 40 high, so centerY + 20 is its lower edge and the badge's centre
        // lies 13 below that. Without a band, safeTop + 90 is the same edge for a header 50 high
        // (50 + 40).
        const double y = timeline.band ? timeline.centerY + 20 + 13 : m.safeTop + 90 + 13;
        segmentBadge = parent->addGroup();
        segmentBadge->name = "segmentBadge";
        segmentBadge->x = m.left + 8;
        segmentBadge->y = y;
        segmentBadgeBack = segmentBadge->addRoundedRect(0, 0, 30, 20, 3);
        // Anchored at the left, so resizing it to the label below only moves its right edge.
        segmentBadgeBack->anchorX = 0;
        segmentBadgeBack->setFillColor(qd::AppUtils::hexToRGB("02a5e9"));
        segmentBadge->addImage("img/segmentIcon.png", 12, 12)->x = 11;
        const display::TextOptions o{.x = 21, .font = shell().font1, .fontSize = 10};
        segmentBadgeText = segmentBadge->addText(o);
        segmentBadgeText->anchorX = 0;
        segmentBadge->addTapListener([this, alive = std::weak_ptr<int>(alive_)](const auto&) {
            if (!alive.expired()) showSegmentPanel();
            return true;
        });
    }
    // A fade-out from hideSegmentBadge may still be running and would go on pulling alpha to 0
    // against the new fade-in.
    ttime::cancelTransitions(segmentBadge.get());
    segmentBadge->alpha = 0;
    animate(segmentBadge, {{ttime::Property::Alpha, 1}}, 250);
    segmentBadgeText->setText(label);
    // The width is read after setText. The text starts at 21, so 30 leaves 9 at its right: a label
    // 60 wide gives a back 90 wide.
    segmentBadgeBack->setSize(segmentBadgeText->width() + 30, segmentBadgeBack->height());
}

void EditScreen::hideSegmentBadge() {
    if (!segmentBadge || segmentBadge->removed()) return;
    ttime::cancelTransitions(segmentBadge.get());
    animate(segmentBadge, {{ttime::Property::Alpha, 0}}, 250);
    if (segmentBadgeText) segmentBadgeText->setText("");
}

// ---- highlights ---------------------------------------------------------------------

void EditScreen::addHighlight(const engine::input::TapEvent* event) {
    if (!editsOpen()) return;
    std::string label;
    // In seconds, while session times are in milliseconds, hence the factor 1000 below.
    double len = 15;
    std::string caption;
    if (event && event->target) {
        label = takeName(nameField);
        len = fieldNumber(*event->target, "highlightTime").value_or(15);
        caption = fieldText(*event->target, "highlightLabel");
    }
    CutEntry entry;
    entry.e = "m";
    entry.f = "h";
    // Named highlights count too: after one with a typed name, the next unnamed one is "Highlight
    // 2".
    ++highlightCount;
    if (label.empty()) label = "Highlight " + std::to_string(highlightCount);
    entry.label = label;
    entry.desc = "Highlight: " + caption;
    entry.len = static_cast<std::int64_t>(len);
    entry.color = "Yellow";
    // The entry's time is the highlight's start, not the tap. At 10 s with a length of 15 s, 10000
    // - 15000 is negative and becomes 0, while len stays 15. As it is appended last with an
    // earlier time, the cuts are not strictly in order of t.
    entry.t = std::max(0.0, sessionTimeNow() - len * 1000);
    currentSession->cuts.push_back(std::move(entry));
    addMarkerUI(currentSession->cuts.size() - 1, len);
    if (autoClose) closePanels();
    successHaptic();
    sessionChanged();
}

// ---- tags ---------------------------------------------------------------------------

void EditScreen::addTag(const engine::input::TapEvent& event) {
    display::DisplayObject* tile = event.target;
    if (!tile || tile->removed() || !editsOpen()) return;
    // Indexes count from 1, so the fallback 0 matches no tag: the entry is still recorded, and its
    // mark is drawn without a label.
    const std::int64_t idx = static_cast<std::int64_t>(fieldNumber(*tile, "tagIdx").value_or(0));
    CutEntry entry;
    entry.e = "t";
    entry.tg = idx;
    entry.t = sessionTimeNow();
    currentSession->cuts.push_back(std::move(entry));
    // The first tag entry fixes the list that `tg` points into.
    if (!currentSession->tags) currentSession->tags = tagList;

    auto handle = tile->handle();
    // A quick second tap would otherwise run its scaling against the one still under way.
    ttime::cancelTransitions(tile);
    animate(handle, {{ttime::Property::XScale, 0.9}, {ttime::Property::YScale, 0.9}}, 75);
    // Starts after 80 ms, when the 75 ms shrink has ended, so the two do not overlap on the same
    // properties.
    animate(handle, {{ttime::Property::XScale, 1}, {ttime::Property::YScale, 1}}, 75, 80);
    addTagMarkUI(idx);
    successHaptic();
    sessionChanged();
}

}  // namespace brevola
