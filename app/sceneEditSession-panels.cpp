// The edit screen's panels: Marker Settings, Stream Segment, New Highlight,
// Tag Clips (the bottom panels, one per slot), Clip Settings with its cut and
// undo alerts, the AUTO CLOSE switch, the rule that closes the panels, the
// quick toolbar's selection, and the colour picks of the radial picker.
//
// Every change here edits an entry already in the record, found through the
// mark or section it is bound to; once the session is saved nothing here
// changes the record any more (editsOpen). The platform draws native text
// fields above everything, so they are moved out of sight while an alert or
// Clip Settings covers them.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/drawHelpers.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/native/text_field.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::time::Property;

namespace {

using ttime::animate;

using draw::hex;

const display::Color kWhite{1, 1, 1};
const display::Color kSegmentBlue = hex("02a5e9");
const display::Color kHighlightYellow = hex("f09d00");
const display::Color kSequenceBlue{0, 0.5, 1};
const display::Color kAutoCloseOn{0, 0.7, 0};

// A resting panel ends this far above the bottom of the view, so the strip below it stays
// uncovered.
constexpr double kBottomBarHeight = 40;
// Used for both directions, so a panel leaves in the same time it took to arrive.
constexpr double kSlideMs = 150;

using draw::addText;

using draw::addImage;

// A rounded button: a group at (x, y) with its rectangle and caption; the
// listener goes on the group, which also carries the button's fields.
struct PanelButton {
    std::shared_ptr<display::Group> group;
    std::shared_ptr<display::RoundedRect> rect;
    std::shared_ptr<display::Text> caption;
};
// x and y are the button's centre: rectangle and caption sit at the group's origin, so moving the
// group moves both. The parts are returned so that callers can shift the caption, add icons, or
// put data in the group's fields for the tap listener to read.
PanelButton addButton(display::Group& parent, const std::string& caption, double x, double y, double w, double h,
                      display::Color fill, double fillAlpha, double fontSize, display::TapListener onTap) {
    PanelButton b;
    b.group = parent.addGroup();
    b.group->name = "button:" + caption;
    b.group->x = x;
    b.group->y = y;
    b.rect = b.group->addRoundedRect(0, 0, w, h, 4);
    b.rect->setFillColor(fill);
    b.rect->alpha = fillAlpha;
    b.caption = addText(*b.group, caption, shell().btnfont1, fontSize, 0, 0);
    b.group->addTapListener(std::move(onTap));
    return b;
}

// A native one-line field (or box) on a light rounded field of its own.
std::shared_ptr<engine::native::TextField> addField(display::Group& parent, bool multiline, double x, double y,
                                                    double w, double h, const std::string& placeholder, double size,
                                                    const std::optional<std::string>& text) {
    // The rectangle and the native field share one centre; the field is 8 narrower and 4 lower,
    // which leaves a margin of 4 at the sides and 2 above and below.
    auto back = parent.addRoundedRect(x, y, w, h, 4);
    back->setFillColor(1, 1, 1);
    back->alpha = 0.15;
    auto field = multiline ? engine::native::createTextBox(&parent, x, y, w - 8, h - 4)
                           : engine::native::createTextField(&parent, x, y, w - 8, h - 4);
    field->setPlaceholder(placeholder);
    field->setFont(shell().font1, size);
    field->setTextColor(kWhite);
    // The rectangle drawn above serves as the background, so the native one is switched off.
    field->setBackground(false);
    field->setEditable(true);
    // A missing text and an empty one are treated alike: nothing is set, and the field starts with
    // its placeholder.
    if (text && !text->empty()) field->setText(*text);
    return field;
}

// Reads a number that was put on a display object when it was built. A null target, a missing key
// and a value that is not a number all give nullopt. The swatch numbers read this way start at 1,
// so callers subtract 1 before indexing a colour list.
std::optional<int> fieldIndex(const display::DisplayObject* target, const char* key) {
    if (!target) return std::nullopt;
    const auto it = target->fields.find(key);
    if (it == target->fields.end() || !it->is_number()) return std::nullopt;
    return it->get<int>();
}

// Hides the field without removing it, so closeClipPanel can show it again. Null and removed
// fields are ignored, which lets callers pass nameField and descField unchecked.
void hideField(const std::shared_ptr<engine::native::TextField>& field) {
    if (field && !field->removed()) field->visible = false;
}

}  // namespace

// ---- common form ------------------------------------------------------------------

std::shared_ptr<Group> EditScreen::newBottomPanel(const std::string& title, double height,
                                                  std::function<void()> closeTap, std::optional<display::Color> body) {
    // Builds the part shared by the bottom panels and slides it up from below the view. With top
    // 0, Hv 600 and height 220 the panel starts at y 600 and rests at 340, so its lower edge is at
    // 560, just above the bottom bar.
    const ScreenMeasures m = ScreenMeasures::current();
    // Listeners can outlive the screen, so they hold a weak copy of alive_ and test it before
    // touching any member.
    const std::weak_ptr<int> alive = alive_;
    // The panel's x is content x; its y runs from its top edge.
    auto panel = view().addGroup();
    panel->name = "panel:" + title;
    const double restY = m.top + m.Hv - kBottomBarHeight - height;
    panel->y = m.top + m.Hv;
    panel->alpha = 0;
    animate(panel, {{Property::Y, restY}, {Property::Alpha, 1}}, kSlideMs, 0, ttime::easing::outSine);

    auto back = panel->addRect(m.left + m.Wv / 2, height / 2, m.Wv, height);
    back->name = "panelBody";
    // Stream Segment passes its own body colour; panels that pass none get the shell's cc1.
    back->setFillColor(body.value_or(shell().cc1));
    // The body answers taps and touches with true, so that input on an empty part of the panel
    // counts as handled and does not act on the timeline behind it.
    back->addTapListener([](const engine::input::TapEvent&) { return true; });
    back->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    auto line = panel->addRect(m.left + m.Wv / 2, 0.5, m.Wv, 1);
    line->setFillColor(kWhite);
    line->alpha = 0.2;
    addText(*panel, title, shell().btnfont1, 15, m.left + 15, 18, 1, display::TextAlign::Left);
    auto close = addImage(*panel, "qd/img/ui/close.png", m.left + m.Wv - 20, 18, 20, 20, 0.8);
    close->name = "panelClose";
    // closeTap is called after the alive test, which is why callers may pass a lambda that
    // captures a bare this. An empty function is allowed and makes the cross do nothing.
    close->addTapListener([alive, fn = std::move(closeTap)](const engine::input::TapEvent&) {
        if (!alive.expired() && fn) fn();
        return true;
    });
    return panel;
}

// Takes a panel out of use and lets it remove itself when the slide ends. Callers reset their own
// pointer straight away, so a new panel can be built while the old one is still moving.
void EditScreen::slideAway(const std::shared_ptr<Group>& panel) {
    if (!panel || panel->removed()) return;
    const ScreenMeasures m = ScreenMeasures::current();
    // A panel closed during its slide in still has a transition on the same y and alpha. Without
    // this cancel the two would pull against each other.
    ttime::cancelTransitions(panel.get());
    // Nothing in it takes input any more while it leaves.
    panel->touchEnabled = false;
    // The end callback holds the panel weakly, so it neither keeps it alive nor fails if the panel
    // was removed before the slide finished.
    std::weak_ptr<Group> weak = panel;
    animate(panel, {{Property::Y, m.top + m.Hv}, {Property::Alpha, 0}}, kSlideMs, 0, ttime::easing::linear, [weak] {
        if (auto p = weak.lock()) p->removeSelf();
    });
}

// Collects the fields of the open bottom panel for an alert's hide option. A panel with one field
// leaves descField null, and with no panel open the list is empty.
std::vector<display::WeakHandle<display::DisplayObject>> EditScreen::nativeFields() const {
    std::vector<display::WeakHandle<display::DisplayObject>> out;
    for (const auto& f : {nameField, descField}) {
        if (f && !f->removed()) out.emplace_back(f);
    }
    return out;
}

// ---- closing ------------------------------------------------------------------------

void EditScreen::closePanels() {
    // The closers for the three bottom panels and the picker do nothing visible when theirs is not
    // open, so all can be called without asking which one is. Clip Settings is not closed here; it
    // has closeClipPanel.
    closeMoreMenu();
    closeMarkerPanel();
    closeSegmentPanel();
    closeToolPanel();
    closeColorPicker();
    // Falls back to the swipe button once the toolbar has been used. The show methods therefore
    // call setQuickBtn after closePanels; the other way round their own button would lose its
    // selection at once.
    if (quickBtns.on) setQuickBtn(quickBtns.swipeIcon);
}

// Closing is also the save step for the label and description: they are written to the entry here
// and not while typing. Since editMarker is cleared at the end, a caller that still needs the
// marker must copy it first.
void EditScreen::closeMarkerPanel() {
    if (markerPanel && !markerPanel->removed()) {
        // Typed texts go into the entry; an emptied field keeps the stored text.
        if (editMarker && editMarker->edit && editsOpen() && *editMarker->edit < currentSession->cuts.size()) {
            CutEntry& entry = currentSession->cuts[*editMarker->edit];
            if (nameField && !nameField->removed() && !nameField->text().empty()) entry.label = nameField->text();
            if (descField && !descField->removed() && !descField->text().empty()) entry.desc = descField->text();
        }
        // The native fields are hidden at once instead of riding along with the sliding panel, and
        // the handles are dropped so that closeClipPanel cannot bring them back.
        hideField(nameField);
        hideField(descField);
        slideAway(markerPanel);
        nameField.reset();
        descField.reset();
        engine::native::setKeyboardFocus(nullptr);
    }
    // These are cleared even when the panel was already gone. A late tap on a swatch or on CHAPTER
    // then finds no editMarker and changes nothing.
    markerPanel.reset();
    markerSwatches.clear();
    fxIcon.reset();
    fxCaption.reset();
    editMarker.reset();
}

// nameField is shared by the bottom panels, so it is touched only if this panel is the open one. A
// name still in the field is dropped here, not stored.
void EditScreen::closeSegmentPanel() {
    if (segmentPanel && !segmentPanel->removed()) {
        hideField(nameField);
        slideAway(segmentPanel);
        nameField.reset();
        engine::native::setKeyboardFocus(nullptr);
    }
    segmentPanel.reset();
}

// toolPanel serves both New Highlight and Tag Clips. Tag Clips has no text field, so nameField is
// null then and hideField passes over it.
void EditScreen::closeToolPanel() {
    if (toolPanel && !toolPanel->removed()) {
        hideField(nameField);
        slideAway(toolPanel);
        nameField.reset();
        engine::native::setKeyboardFocus(nullptr);
    }
    toolPanel.reset();
}

// ---- quick toolbar ------------------------------------------------------------------

void EditScreen::setQuickBtn(const std::shared_ptr<Image>& icon) {
    // Shows which tool is chosen through the rectangle behind each icon, not through the icon
    // itself. A null icon selects none, and every rectangle fades to its faint state.
    QuickButtons& q = quickBtns;
    q.on = true;
    // The icons get one fixed brightness whichever is chosen; the custom icon is set apart at full
    // alpha.
    for (const auto& i : {q.tagIcon, q.highlightIcon, q.segmentIcon, q.swipeIcon}) {
        if (i) i->alpha = 0.7;
    }
    if (q.customIcon) q.customIcon->alpha = 1;
    const std::pair<std::shared_ptr<Image>, std::shared_ptr<display::RoundedRect>> buttons[] = {
        {q.swipeIcon, q.swipeRr},
        {q.segmentIcon, q.segmentRr},
        {q.highlightIcon, q.highlightRr},
        {q.tagIcon, q.tagRr},
        {q.customIcon, q.customIcon ? pluginHitArea : nullptr},
    };
    for (const auto& [i, rr] : buttons) {
        if (!rr || rr->removed()) continue;
        // Quick changes of tool can leave an earlier fade running on the same rectangle, so it is
        // cancelled before the new one starts.
        ttime::cancelTransitions(rr.get());
        // The test for a null icon comes first because a missing custom icon is null too, and two
        // nulls must not count as a match.
        const bool chosen = icon && i == icon;
        animate(rr, {{Property::Alpha, chosen ? 0.2 : 0.02}}, chosen ? 200 : 100);
    }
}

// ---- Marker Settings ----------------------------------------------------------------

bool EditScreen::showMarkerPanel(const TimelineMarker* marker) {
    // closePanels clears editMarker by way of closeMarkerPanel, so the current one is copied
    // first. Passing null then reopens the panel for the marker that was being edited.
    std::optional<TimelineMarker> remembered = editMarker;
    // This runs before the entry is read below. When the same marker is reopened, text typed in
    // the old panel is already stored and shows up in the new fields.
    closePanels();
    editMarker = marker ? std::optional<TimelineMarker>(*marker) : remembered;
    // An unbound marker, a saved session or an index past the end leaves all panels closed and
    // builds nothing. The result is true in either case, so it does not tell the caller whether a
    // panel opened.
    if (!editMarker || !editMarker->edit || !editsOpen() || *editMarker->edit >= currentSession->cuts.size()) {
        editMarker.reset();
        return true;
    }
    // This reference is used only while the panel is built. The listeners look the entry up again
    // by index, because growth of the cuts vector would leave a kept reference dangling.
    const CutEntry& entry = currentSession->cuts[*editMarker->edit];
    const ScreenMeasures m = ScreenMeasures::current();
    const Shell& s = shell();
    const std::weak_ptr<int> alive = alive_;
    const double height = 220;
    markerPanel = newBottomPanel("Marker Settings", height, [this] { closeMarkerPanel(); });
    Group& p = *markerPanel;

    // The swatches.
    const auto& colors = markerColors();
    // Spreads the swatches from 25 inside the left edge to 25 inside the right. With Wv 350 and,
    // say, seven colours the step is 300 / 6 = 50, giving x 25, 75 and so on up to 325. The lower
    // bound of 1 avoids dividing by zero for a single colour.
    const double step = (m.Wv - 50) / std::max<double>(1, static_cast<double>(colors.size()) - 1);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto sw = p.addGroup();
        sw->name = "markerSwatch:" + colors[i].name;
        sw->x = m.left + 25 + step * static_cast<double>(i);
        sw->y = 55;
        auto circle = sw->addCircle(0, 0, 14);
        circle->setFillColor(hex(colors[i].clr));
        addImage(*sw, "img/marker.png", 0, 0, 14, 14, 0.9);
        // The swatch of the stored colour is opaque and the rest are dim; an entry with no colour
        // starts with all of them dim.
        sw->alpha = entry.color && *entry.color == colors[i].name ? 1 : 0.2;
        sw->fields["idx"] = static_cast<int>(i) + 1;
        sw->addTapListener([this, alive](const engine::input::TapEvent& e) {
            if (alive.expired() || !e.target) return true;
            const auto idx = fieldIndex(e.target, "idx");
            // The panel may have been closed since this swatch was built; both members are reset
            // then, and the tap is dropped.
            if (!idx || !markerPanel || !editMarker) return true;
            // onMarkerSwatch
            for (const auto& other : markerSwatches) other->alpha = 0.2;
            e.target->alpha = 1;
            // The session can be saved while the panel is open, so the check made at opening is
            // repeated before the record is written.
            if (!editsOpen() || !editMarker->edit || *editMarker->edit >= currentSession->cuts.size()) return true;
            const NamedColor& c = markerColors()[static_cast<std::size_t>(*idx - 1)];
            currentSession->cuts[*editMarker->edit].color = c.name;
            // The record takes the colour in any case; the drawn marker is repainted only while it
            // is on the strip.
            if (editMarker->onStrip() && editMarker->markerImage) {
                editMarker->markerImage->setFillColor(hex(c.clr));
                editMarker->markerImage->alpha = 1;
                editMarker->group->alpha = 1;
            }
            return true;
        });
        markerSwatches.push_back(sw);
    }

    // The label field and, beside it, CHAPTER.
    const double fieldW = m.Wv - 120;
    // The field and CHAPTER share one row without overlapping. With Wv 360 the field runs from 15
    // to 255 from the left, and the tap area of CHAPTER from 260 to 350.
    nameField = addField(p, false, m.left + 15 + fieldW / 2, 100, fieldW, 30, "Label", 10, entry.label);
    auto chapter = p.addGroup();
    chapter->name = "chapterToggle";
    chapter->x = m.left + m.Wv - 55;
    chapter->y = 100;
    // This almost invisible area makes the whole 90 by 30 space tappable, not just the small icon
    // and caption.
    auto chapterArea = chapter->addRect(0, 0, 90, 30);
    chapterArea->setFillColor(0, 0, 0);
    chapterArea->alpha = 0.01;
    fxIcon = addImage(*chapter, "qd/img/ui/level-menu.png", -28, 0, 14, 18);
    fxCaption = addText(*chapter, "CHAPTER", s.btnfont1, 10, -16, 0, 1, display::TextAlign::Left);
    // Draws the toggle from the entry itself and keeps no state of its own, so the picture cannot
    // drift from the record. It is called once now and again after each change.
    auto drawFx = [this] {
        const bool on = editMarker && editMarker->edit && currentSession &&
                        *editMarker->edit < currentSession->cuts.size() &&
                        currentSession->cuts[*editMarker->edit].fx == std::optional<std::string>("chapter");
        for (const auto& o : {std::static_pointer_cast<display::DisplayObject>(fxIcon),
                              std::static_pointer_cast<display::DisplayObject>(fxCaption)}) {
            if (!o) continue;
            o->setFillColor(on ? hex(shell().btnclr) : kWhite);
            o->alpha = on ? 1 : 0.3;
        }
    };
    drawFx();
    chapter->addTapListener([this, alive, drawFx](const engine::input::TapEvent&) {
        if (alive.expired()) return true;
        // onToggleFX
        if (!editMarker || !editMarker->edit || !editsOpen() || *editMarker->edit >= currentSession->cuts.size()) {
            return true;
        }
        // Any fx other than "chapter", including none, becomes "chapter". The next tap clears fx
        // altogether and does not bring back an earlier value.
        CutEntry& e = currentSession->cuts[*editMarker->edit];
        if (e.fx == std::optional<std::string>("chapter")) {
            e.fx.reset();
        } else {
            e.fx = "chapter";
        }
        drawFx();
        return true;
    });

    descField = addField(p, true, m.cx, 148, m.Wv - 30, 50, "Description", 10, entry.desc);

    // Same effect as the cross at the top: the typed texts are stored and the panel slides away.
    // There is no button that discards them.
    addButton(p, "CLOSE", m.cx, 195, 120, 30, {0, 0, 0}, 0.4, 12, [this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) closeMarkerPanel();
        return true;
    });
    return true;
}

// ---- AUTO CLOSE ---------------------------------------------------------------------

void EditScreen::drawAutoClose() {
    // Refreshes the autoClose member from the app property before looking at the toggle, so the
    // member is up to date even when no toggle is on screen. A missing or non-boolean property
    // counts as off.
    const Value v = qd::app().getProp("optAutoClose");
    autoClose = v.is_boolean() && v.get<bool>();
    AutoCloseToggle& t = autoCloseToggle;
    if (!t.group || t.group->removed()) return;
    const display::Color c = autoClose ? kAutoCloseOn : kWhite;
    if (t.check) {
        t.check->setFillColor(c);
        t.check->alpha = autoClose ? 1 : 0.3;
    }
    if (t.caption) {
        t.caption->setFillColor(c);
        t.caption->alpha = autoClose ? 1 : 0.5;
    }
}

// Flips the stored property, not the cached member, then redraws from the property, which also
// brings autoClose into line.
void EditScreen::toggleAutoClose() {
    const Value v = qd::app().getProp("optAutoClose");
    const bool on = v.is_boolean() && v.get<bool>();
    qd::app().setProp("optAutoClose", !on);
    drawAutoClose();
}

namespace {
// The toggle under the right end of a panel's CLOSE button.
EditScreen::AutoCloseToggle addAutoCloseToggle(Group& panel, const display::Group& closeButton,
                                               std::function<void()> onTap) {
    EditScreen::AutoCloseToggle t;
    // With a CLOSE button 120 wide at cx, the right end is cx + 60. The toggle's centre is then cx
    // + 25 and its 80 wide area runs from cx - 15 to cx + 65.
    const double right = closeButton.x + closeButton.width() / 2;
    t.group = panel.addGroup();
    t.group->name = "autoCloseToggle";
    t.group->x = right - 35;
    t.group->y = closeButton.y + 28;
    auto area = t.group->addRect(0, 0, 80, 20);
    area->setFillColor(0, 0, 0);
    area->alpha = 0.01;
    t.check = addImage(*t.group, "qd/img/ui/check.png", -30, 0, 12, 12);
    t.caption = addText(*t.group, "AUTO CLOSE", shell().btnfont1, 9, -20, 0, 1, display::TextAlign::Left);
    // onTap is called without a test for emptiness, so callers must pass a real function.
    t.group->addTapListener([fn = std::move(onTap)](const engine::input::TapEvent&) {
        fn();
        return true;
    });
    return t;
}
}  // namespace

// ---- Stream Segment -----------------------------------------------------------------

bool EditScreen::showSegmentPanel() {
    closePanels();
    // Once the session is saved the button still closes whatever was open, but no new panel
    // appears.
    if (!editsOpen()) return true;
    // Has to follow closePanels, which hands the selection back to swipe.
    setQuickBtn(quickBtns.segmentIcon);
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;
    const double height = 230;
    // The cross calls closePanels and not closeSegmentPanel, so that the toolbar selection returns
    // to swipe as well.
    segmentPanel = newBottomPanel(
        "Stream Segment", height, [this] { closePanels(); }, hex("002339"));
    Group& p = *segmentPanel;

    auto mark = addImage(p, "img/marker.png", m.left + 25, 62, 22, 22);
    mark->setFillColor(kSegmentBlue);
    nameField = addField(p, false, m.cx + 15, 62, m.Wv - 80, 30, "Segment name (optional)", 9, std::nullopt);

    // Two equal buttons with 15 at each side and 15 between. For Wv 345 each is 150 wide, spanning
    // 15 to 165 and 180 to 330.
    const double bw = (m.Wv - 45) / 2;
    // Both buttons share this listener and pass the same "new". They differ in the segmentType
    // field on the tapped group, so the event has to be handed on.
    auto segmentTap = [this, alive](const engine::input::TapEvent& e) {
        if (!alive.expired()) addSegment(&e, "new");
        return true;
    };
    auto start = addButton(p, "New Segment", m.left + 15 + bw / 2, 110, bw, 40, kSegmentBlue, 1, 12, segmentTap);
    start.group->fields["segmentType"] = "new";
    // Moves the caption right to make room for the icon at the left end; the End Segment button
    // does the same for its square.
    start.caption->x = 10;
    addImage(*start.group, "img/segmentIcon.png", -bw / 2 + 16, 0, 16, 16);
    auto end = addButton(p, "End Segment", m.left + m.Wv - 15 - bw / 2, 110, bw, 40, kSegmentBlue, 0.7, 12, segmentTap);
    end.group->fields["segmentType"] = "end";
    end.caption->x = 10;
    auto square = end.group->addRect(-bw / 2 + 16, 0, 10, 10);
    square->setFillColor(kWhite);

    addPanelFooter(p, "USE SEGMENTS TO ORGANIZE/FIND SECTIONS OF YOUR VIDEOS");
    return true;
}

// ---- New Highlight ------------------------------------------------------------------

bool EditScreen::showHighlightPanel() {
    closePanels();
    if (!editsOpen()) return true;
    setQuickBtn(quickBtns.highlightIcon);
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;
    const double height = 230;
    // Stored in toolPanel, the slot shared with Tag Clips. The closePanels call above has already
    // released any earlier holder.
    toolPanel = newBottomPanel("New Highlight", height, [this] { closePanels(); });
    Group& p = *toolPanel;

    auto mark = addImage(p, "img/marker.png", m.left + 25, 62, 22, 22);
    mark->setFillColor(kHighlightYellow);
    nameField = addField(p, false, m.cx + 15, 62, m.Wv - 80, 30, "highlight name (optional)", 9, std::nullopt);

    struct Length {
        const char* caption;
        int seconds;
    };
    const Length lengths[] = {{"15 sec", 15}, {"30 sec", 30}, {"1 min", 60}, {"2 min", 120}};
    // Four buttons with 15 at each side and three gaps of 8. For Wv 374 the width is 320 / 4 = 80,
    // and the left edges fall at 15, 103, 191 and 279.
    const double gap = 8, bw = (m.Wv - 30 - 3 * gap) / 4;
    for (int i = 0; i < 4; ++i) {
        auto b = addButton(p, lengths[i].caption, m.left + 15 + bw / 2 + i * (bw + gap), 110, bw, 40, kHighlightYellow,
                           1, 12, [this, alive](const engine::input::TapEvent& e) {
                               if (!alive.expired()) addHighlight(&e);
                               return true;
                           });
        // The four buttons have the same listener; length and label travel as fields on the group,
        // which the passed event leads to.
        b.group->fields["highlightTime"] = lengths[i].seconds;
        b.group->fields["highlightLabel"] = lengths[i].caption;
    }
    addPanelFooter(p, "ADD TO HIGHLIGHT REEL");
    return true;
}

// The foot of the Stream Segment and New Highlight panels: the hint, CLOSE and
// the AUTO CLOSE toggle beside it.
void EditScreen::addPanelFooter(Group& p, const std::string& hint) {
    // The heights used here are fixed: hint at 145, CLOSE at 180, and the toggle 28 below that at
    // 208. They fit the 230 high panels that call this, so a change of panel height needs a change
    // here too.
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;
    addText(p, hint, shell().font1, 8, m.cx, 145, 0.6);
    auto close = addButton(p, "CLOSE", m.cx, 180, 120, 30, {0, 0, 0}, 0.4, 12,
                           [this, alive](const engine::input::TapEvent&) {
                               if (!alive.expired()) closePanels();
                               return true;
                           });
    // The new toggle replaces the one from the previous panel, and this must come before
    // drawAutoClose, which paints whatever autoCloseToggle holds.
    autoCloseToggle = addAutoCloseToggle(p, *close.group, [this, alive] {
        if (!alive.expired()) toggleAutoClose();
    });
    drawAutoClose();
}

// ---- Tag Clips ----------------------------------------------------------------------

bool EditScreen::showTagPanel() {
    closePanels();
    if (!editsOpen()) return true;
    setQuickBtn(quickBtns.tagIcon);
    const ScreenMeasures m = ScreenMeasures::current();
    const Shell& s = shell();
    const std::weak_ptr<int> alive = alive_;
    // Rounds up to whole rows of three: 7 tags give 9 / 3 = 3 rows, and an empty list gives none.
    const std::size_t rows = (tagList.size() + 2) / 3;
    const double tileH = 36, gap = 8;
    // 40 for the title, one tile and gap per row, and 45 for the legend. Three rows make 40 + 132
    // + 45 = 217; with no tags the panel is 85 high and shows just title and legend.
    const double height = 40 + static_cast<double>(rows) * (tileH + gap) + 45;
    toolPanel = newBottomPanel("Tag Clips", height, [this] { closePanels(); });
    Group& p = *toolPanel;

    const double tileW = (m.Wv - 30 - 2 * gap) / 3;
    for (std::size_t i = 0; i < tagList.size(); ++i) {
        const SessionTag& tag = tagList[i];
        // The tiles fill row by row. Index 4 has remainder 1 and quotient 1, so it lands in the
        // second column of the second row, with its centre at y 40 + 18 + 44 = 102.
        const double x = m.left + 15 + tileW / 2 + static_cast<double>(i % 3) * (tileW + gap);
        const double y = 40 + tileH / 2 + static_cast<double>(i / 3) * (tileH + gap);
        // Only the exact value "s" makes a sequence tag; a tag with no e, or another value, gets
        // the clip colour.
        const bool sequence = tag.e == std::optional<std::string>("s");
        auto tile = addButton(p, tag.t.value_or(""), x, y, tileW, tileH, sequence ? kSequenceBlue : hex(s.btnclr), 1,
                              11, [this, alive](const engine::input::TapEvent& e) {
                                  if (!alive.expired()) addTag(e);
                                  return true;
                              });
        // addButton sets the caption in the button font, so the plain font is applied afterwards.
        tile.caption->setFont(s.font1, 11);
        // Counted from 1, like the swatch numbers; whoever reads it must subtract 1 to index
        // tagList.
        tile.group->fields["tagIdx"] = static_cast<int>(i) + 1;
    }
    // Measured from the bottom edge, so the legend stays under the last row however many rows
    // there are.
    const double legendY = height - 22;
    auto clip = addImage(p, "img/baseline_bookmark_white_48dp.png", m.cx - 100, legendY, 16, 16);
    clip->setFillColor(hex(s.btnclr));
    addText(p, "Clip Tag", s.font1, 10, m.cx - 88, legendY, 0.8, display::TextAlign::Left);
    auto seq = addImage(p, "img/baseline_bookmark_white_48dp.png", m.cx + 20, legendY, 16, 16);
    seq->setFillColor(kSequenceBlue);
    seq->rotation = 180;
    addText(p, "Sequence Tag", s.font1, 10, m.cx + 32, legendY, 0.8, display::TextAlign::Left);
    return true;
}

// ---- Clip Settings ------------------------------------------------------------------

bool EditScreen::showClipPanel(const TimelineSection& section) {
    if (!editsOpen() || section.edit >= currentSession->cuts.size()) return true;
    // A copy is kept because the listeners and the cut alert run later, when the parameter may no
    // longer exist.
    editSection = section;
    // A section that is already cut has no settings to show; it gets the undo alert instead of the
    // panel.
    if (currentSession->cuts[section.edit].e == std::optional<std::string>("x")) {
        confirmUndoCut(section);
        return true;
    }
    // Removes an earlier Clip Settings and empties clipSwatches before new ones are added. It also
    // makes the native fields visible again, so it has to come before they are hidden below.
    closeClipPanel();
    const ScreenMeasures m = ScreenMeasures::current();
    const Shell& s = shell();
    const std::weak_ptr<int> alive = alive_;
    const CutEntry& entry = currentSession->cuts[section.edit];
    auto close = [this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) closeClipPanel();
        return true;
    };

    // The panel covers the bottom panels' native fields.
    for (const auto& f : {nameField, descField}) hideField(f);

    clipPanel = view().addGroup();
    clipPanel->name = "clipPanel";
    // Covers the whole view: a tap outside the box closes the panel, and touches are held back
    // from the timeline. It starts almost clear and darkens while the box comes in.
    auto dim = clipPanel->addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    dim->name = "clipPanelDim";
    dim->setFillColor(0, 0, 0);
    dim->alpha = 0.01;
    animate(dim, {{Property::Alpha, 0.5}}, 250, 150);
    dim->addTapListener(close);
    dim->addTouchListener([](const engine::input::TouchEvent&) { return true; });

    // The box and its contents have their own layer so that they can drop in from above while the
    // dimming stays in place. The layer ends at y 0, so its children use plain content
    // coordinates.
    auto layer = clipPanel->addGroup();
    layer->y = -m.Hv;
    animate(layer, {{Property::Y, 0}}, 250, 0, ttime::easing::outSine);
    const double pw = m.Wv - 30, ph = 200, top = m.top + 110;
    auto box = layer->addRoundedRect(m.cx, top + ph / 2, pw, ph, 6);
    box->setFillColor(s.cc2);
    // Without this, a tap on an empty part of the box would reach the dimmed area behind it and
    // close the panel.
    box->addTapListener([](const engine::input::TapEvent&) { return true; });
    box->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    addText(*layer, "Clip Settings", s.btnfont1, 15, m.cx - pw / 2 + 15, top + 20, 1, display::TextAlign::Left);
    addImage(*layer, "qd/img/ui/close.png", m.cx + pw / 2 - 20, top + 20, 20, 20, 0.8)->addTapListener(close);

    const auto& colors = clipColors();
    // Five swatches to a row, the outer ones 30 inside the box. With pw 330 the step is 270 / 4 =
    // 67.5, so index 6 sits in the second row at 97.5 from the left edge and 107 below top.
    const double step = (pw - 60) / 4;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto sw = layer->addGroup();
        sw->name = "clipSwatch:" + colors[i].name;
        sw->x = m.cx - pw / 2 + 30 + step * static_cast<double>(i % 5);
        sw->y = top + 62 + 45 * static_cast<double>(i / 5);
        auto circle = sw->addCircle(0, 0, 17);
        circle->setFillColor(hex(colors[i].clr));
        addImage(*sw, "qd/img/ui/check.png", 0, 0, 14, 14, 0.9);
        sw->alpha = entry.color && *entry.color == colors[i].name ? 1 : 0.2;
        sw->fields["idx"] = static_cast<int>(i) + 1;
        sw->addTapListener([this, alive](const engine::input::TapEvent& e) {
            if (alive.expired()) return true;
            // onClipSwatch
            const auto idx = fieldIndex(e.target, "idx");
            if (!idx) return true;
            for (const auto& other : clipSwatches) other->alpha = 0.2;
            if (e.target) e.target->alpha = 1;
            // If the session was saved meanwhile, the record and the strip are left alone and the
            // tap just closes the panel.
            if (editSection && editsOpen() && editSection->edit < currentSession->cuts.size()) {
                const NamedColor& c = clipColors()[static_cast<std::size_t>(*idx - 1)];
                currentSession->cuts[editSection->edit].color = c.name;
                if (editSection->onStrip() && editSection->rr) {
                    editSection->rr->setFillColor(hex(c.clr));
                    editSection->group->alpha = 1;
                }
            }
            // One pick finishes the job here, unlike Marker Settings, which stays open after a
            // swatch is tapped.
            closeClipPanel();
            return true;
        });
        clipSwatches.push_back(sw);
    }
    // For pw 330 each button is 142.5 wide; the offset of 7.5 on either side of the centre leaves
    // 15 between them and 15 to the box edges.
    const double bw = (pw - 45) / 2, by = top + ph - 30;
    addButton(*layer, "CLOSE", m.cx - bw / 2 - 7.5, by, bw, 36, {0, 0, 0}, 0.6, 12, close);
    // The panel stays open under the alert: Cancel returns to it, and cutSection closes it.
    addButton(*layer, "CUT CLIP", m.cx + bw / 2 + 7.5, by, bw, 36, {0.85, 0, 0}, 1, 12,
              [this, alive](const engine::input::TapEvent&) {
                  if (!alive.expired()) confirmCutSection();
                  return true;
              });
    return true;
}

// Removes the panel at once, with no slide. It may be called when none is open.
void EditScreen::closeClipPanel() {
    if (clipPanel && !clipPanel->removed()) clipPanel->removeSelf();
    clipPanel.reset();
    clipSwatches.clear();
    // Brings back the fields of a bottom panel that was open underneath. Closed bottom panels have
    // reset these pointers, so their hidden fields do not reappear.
    for (const auto& f : {nameField, descField}) {
        if (f && !f->removed()) f->visible = true;
    }
}

void EditScreen::confirmCutSection() {
    const std::weak_ptr<int> alive = alive_;
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "Cut Clip";
    buttons[0].main = true;
    buttons[0].func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) cutSection();
    };
    // Cancel has no func, so choosing it changes nothing in the record.
    buttons[1].t = "Cancel";
    qd::AlertOptions options;
    options.hide = nativeFields();
    qd::app().showAlert("Brevola", "Cut this clip section?", buttons, options);
}

void EditScreen::cutSection() {
    // Time passes while the alert is up, so the section and the session are tested again before
    // the write.
    if (editSection && editsOpen() && editSection->edit < currentSession->cuts.size()) {
        // The value "x" marks the entry as cut, and showClipPanel uses it to offer the undo alert
        // on the next tap. The previous value of e is overwritten and not kept.
        currentSession->cuts[editSection->edit].e = "x";
        if (editSection->onStrip() && editSection->rr) editSection->rr->setFillColor(1, 0, 0);
        lastCutSection.reset();
    }
    closeClipPanel();
}

// Relies on the caller having checked editsOpen and the index, since the entry is read directly
// below. The section is kept in undoSection, apart from editSection, for the alert's two actions.
void EditScreen::confirmUndoCut(const TimelineSection& section) {
    undoSection = section;
    const CutEntry& entry = currentSession->cuts[section.edit];
    const std::weak_ptr<int> alive = alive_;
    std::vector<qd::AlertOption> buttons(3);
    buttons[0].t = "Undo Cut";
    buttons[0].main = true;
    buttons[0].func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) undoSectionCut();
    };
    // An unset gag flag and a false one are the same here: both offer Set Blooper.
    buttons[1].t = entry.gag.value_or(false) ? "Remove Blooper" : "Set Blooper";
    buttons[1].main = true;
    buttons[1].func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) toggleSectionBlooper();
    };
    buttons[2].t = "Cancel";
    qd::AlertOptions options;
    options.stack = true;
    options.hide = nativeFields();
    qd::app().showAlert("Brevola", "Undo this cut?\r\n\r\n", buttons, options);
}

void EditScreen::undoSectionCut() {
    if (!undoSection || !editsOpen() || undoSection->edit >= currentSession->cuts.size()) return;
    CutEntry& entry = currentSession->cuts[undoSection->edit];
    // The entry must still be cut when the button is pressed; otherwise its state changed while
    // the alert was open and there is nothing to undo.
    if (entry.e != std::optional<std::string>("x")) return;
    if (undoSection->onStrip() && undoSection->rr) undoSection->rr->setFillColor(0, 0.9, 0);
    // Undo writes "*" whatever e held before the cut, because cutSection did not save that value.
    entry.e = "*";
    // The blooper flag belongs to a cut section, so it goes off with the cut. An unset flag stays
    // unset and does not turn into a stored false.
    if (entry.gag) entry.gag = false;
    undoSection->showBlooperIcon(false);
    lastCutSection.reset();
}

void EditScreen::toggleSectionBlooper() {
    if (!undoSection || !editsOpen() || undoSection->edit >= currentSession->cuts.size()) return;
    CutEntry& entry = currentSession->cuts[undoSection->edit];
    if (entry.e != std::optional<std::string>("x")) return;
    // Unset or false becomes true, and true becomes unset. The section stays cut either way; only
    // the flag and its icon change.
    if (!entry.gag.value_or(false)) {
        entry.gag = true;
    } else {
        entry.gag.reset();
    }
    undoSection->showBlooperIcon(entry.gag.value_or(false));
    lastCutSection.reset();
}

// ---- colour picks -------------------------------------------------------------------

void EditScreen::onPickClipColor(const engine::input::TapEvent& event) {
    // Works on lastSection, the section the radial picker was opened for, and not on editSection,
    // which belongs to Clip Settings.
    if (!lastSection) return;
    const auto idx = fieldIndex(event.target, "idx");
    const auto& colors = clipColors();
    // A target without a usable number is rejected before the picker closes, so such a tap leaves
    // it open.
    if (!idx || *idx < 1 || static_cast<std::size_t>(*idx) > colors.size()) return;
    // Comes before the editsOpen test so that the picker goes away even when the session is
    // already saved. The number is passed so the leaving items can take the chosen colour.
    closeColorPicker(*idx);
    if (!editsOpen() || lastSection->edit >= currentSession->cuts.size()) return;
    const NamedColor& c = colors[static_cast<std::size_t>(*idx - 1)];
    currentSession->cuts[lastSection->edit].color = c.name;
    if (lastSection->onStrip() && lastSection->rr) {
        lastSection->rr->setFillColor(hex(c.clr));
        lastSection->group->alpha = 1;
    }
}

void EditScreen::onPickMarkerColor(const engine::input::TapEvent& event) {
    if (!lastMarker) return;
    const auto idx = fieldIndex(event.target, "idx");
    const auto& colors = markerColors();
    if (!idx || *idx < 1 || static_cast<std::size_t>(*idx) > colors.size()) return;
    closeColorPicker(*idx);
    // Unlike a section, a marker may have no entry bound to it; the picker has then closed and
    // nothing else happens.
    if (!editsOpen() || !lastMarker->edit || *lastMarker->edit >= currentSession->cuts.size()) return;
    const NamedColor& c = colors[static_cast<std::size_t>(*idx - 1)];
    CutEntry& entry = currentSession->cuts[*lastMarker->edit];
    entry.color = c.name;
    if (lastMarker->onStrip() && lastMarker->markerImage) {
        lastMarker->markerImage->setFillColor(hex(c.clr));
        lastMarker->markerImage->alpha = 1;
        lastMarker->group->alpha = 1;
    }
    // Picker items tagged "chapter" do more than set a colour. The target can still be read
    // because closeColorPicker removes its items when their 200 ms animation ends, not
    // immediately.
    if (event.target && event.target->fields.value("extype", Value()) == "chapter") {
        entry.fx = "chapter";
        // showMarkerPanel with null falls back on editMarker, so it is set first. fx is set before
        // that as well, so the panel opens with CHAPTER lit.
        editMarker = lastMarker;
        showMarkerPanel(nullptr);
    }
}

// Sends the items back to the button they came from and removes them there. Without an index they
// keep their own colours, as when closePanels calls this. With no picker open it returns at once.
void EditScreen::closeColorPicker(std::optional<int> index) {
    if (!pickerItems) return;
    // The same picker serves clips and markers. Being anchored to keepButton means clip colours,
    // any other anchor marker colours, and the index is looked up in that list.
    const bool clip = pickerAnchor && keepButton && pickerAnchor.get() == keepButton.get();
    const auto& colors = clip ? clipColors() : markerColors();
    std::optional<display::Color> picked;
    if (index && *index >= 1 && static_cast<std::size_t>(*index) <= colors.size()) {
        picked = hex(colors[static_cast<std::size_t>(*index - 1)].clr);
    }
    // If the anchor has been removed, the items fly to 0, 0 and there is no pulse.
    double ax = 0, ay = 0;
    if (pickerAnchor && !pickerAnchor->removed()) {
        ax = pickerAnchor->x;
        ay = pickerAnchor->y;
        ttime::TransitionSpec pulse;
        pulse.values = {{Property::XScale, 0.6}, {Property::YScale, 0.6}};
        pulse.time = 300;
        // The items take 200 ms to reach the anchor, so the pulse begins just as they arrive.
        pulse.delay = 200;
        pulse.easing = ttime::easing::continuousLoop;
        ttime::transitionTo(pickerAnchor, std::move(pulse));
    }
    for (const PickerItem& item : *pickerItems) {
        if (!item.group || item.group->removed()) continue;
        if (picked && item.cir && !item.cir->removed()) item.cir->setFillColor(*picked);
        // The picker may be closed while its items are still moving out; that movement has to stop
        // before they are sent back.
        ttime::cancelTransitions(item.group.get());
        std::weak_ptr<Group> weak = item.group;
        animate(item.group, {{Property::X, ax}, {Property::Y, ay}, {Property::Alpha, 0}}, 200, 0, ttime::easing::linear,
                [weak] {
                    if (auto g = weak.lock()) g->removeSelf();
                });
    }
    // Cleared now, while the items are still on their way, so a second call does nothing and a new
    // picker can be opened. The items remove themselves through their weak pointers.
    pickerItems.reset();
    pickerAnchor.reset();
}

}  // namespace brevola
