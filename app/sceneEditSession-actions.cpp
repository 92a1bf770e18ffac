// The edit action: every keep, cut, marker, standby, blooper and good take
// goes through setEdit, which appends the entries, moves the session between
// rolling and standby, closes the section just filmed on the strip and gives
// the feedback (flash, haptic, standby layer, cut count). Undo Last Cut turns
// the last cut made while rolling back into a keep.
//
// Nothing here walks the record: an action appends at the end of `cuts` and
// refers to entries by index, so its cost does not grow with the session.
#include <functional>
#include <string>

#include "app/main-ui.h"
#include "app/sceneEditSession.h"
#include "engine/native/system.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::native::Haptic;

namespace {

using ttime::animate;

const display::Color kGreen{0, 1, 0};
const display::Color kRed{1, 0, 0};
const display::Color kBlue{0, 0, 1};

enum class Kind { Keep, Cut, Marker, Standby, StandbyCut };

bool isEditAction(const std::string& action) {
    static const char* const known[] = {"check", "cancel", "gag", "mark", "pause", "color", "track"};
    for (const char* k : known) {
        if (action == k) return true;
    }
    return false;
}

// A blooper, a purple keep and a second-track keep are a cut or a keep whose
// entry carries a mark of its own; the action they stand for.
std::string markVariant(const std::string& action, CutEntry& entry) {
    if (action == "gag") {
        entry.gag = true;
        return "cancel";
    }
    if (action == "color") {
        entry.color = "purple";
        return "check";
    }
    if (action == "track") {
        entry.track = 2;
        return "check";
    }
    return action;
}

// What an action does in the state it meets.
struct EditPlan {
    bool append = true;        // the entry is appended at the end with `t` now
    bool resumes = false;      // standby ends: the screen appends the entry as the standby period's cut
    bool closes = false;       // a section closes
    std::string closeKind;     // "check" (keep) or "cancel" (cut)
    bool rememberCut = false;  // Undo Last Cut can take it back
    bool plainMarker = false;
    display::Color flash = kGreen;
    EditState next = EditState::Rolling;
};

// While rolling: a keep or a cut closes the section; a marker marks the now-point;
// "pause" goes to standby, keeping or (extra "cancel") cutting what was filmed.
EditPlan rollingPlan(const std::string& action, const std::string& extra, CutEntry& entry) {
    EditPlan plan;
    if (action == "check") {
        entry.e = "*";
        plan.closes = true;
        plan.closeKind = "check";
    } else if (action == "cancel") {
        entry.e = "x";
        plan.closes = true;
        plan.closeKind = "cancel";
        plan.rememberCut = true;
        plan.flash = kRed;
    } else if (action == "mark") {
        entry.e = "m";
        plan.plainMarker = true;
        plan.flash = kBlue;
    } else {  // "pause"
        const bool cut = extra == "cancel";
        entry.e = cut ? "x" : "*";
        plan.closes = true;
        plan.closeKind = cut ? "cancel" : "check";
        plan.flash = kRed;
        plan.next = EditState::Standby;
    }
    return plan;
}

// In standby: a keep or "pause" resumes (the standby period closes as a cut, and
// the section after it as a keep); a cut or a marker stays in standby.
EditPlan standbyPlan(const std::string& action, CutEntry& entry) {
    EditPlan plan;
    plan.flash = kRed;
    plan.next = EditState::Standby;
    if (action == "pause" || action == "check") {
        entry.e = "x";
        plan.append = false;
        plan.resumes = true;
        plan.closes = true;
        plan.closeKind = "check";
        plan.next = EditState::Rolling;
    } else if (action == "cancel") {
        entry.e = "x";
    } else {  // "mark"
        entry.e = "m";
        plan.plainMarker = true;
    }
    return plan;
}

}  // namespace

bool EditScreen::editsOpen() const {
    if (!currentSession) return false;
    if (closingEntries) return true;
    return recordingActive && !sessionSaved;
}

std::string EditScreen::cutCountLabel(int count) {
    if (count <= 0) return "";
    return "[" + std::to_string(count) + " cut" + (count > 1 ? "s" : "") + "]";
}

void EditScreen::appendClosingEntries() {
    closingEntries = true;
    setEdit("check");
    setEdit("cancel");
    closingEntries = false;
}

void EditScreen::setEdit(const std::string& requested, const std::string& extra) {
    if (!isEditAction(requested) || !editsOpen()) return;

    closeColorPicker();
    const bool firstEdit = currentSession->cuts.empty();
    if (shell().vibrate) engine::native::haptic(requested == "cancel" ? Haptic::Success : Haptic::Warning);
    const bool wasStandby = editState == EditState::Standby;
    const bool goodTake = extra == "mark";
    if (goodTake) appendGoodTakeMark();

    CutEntry entry;
    // In standby a keep resumes, as "pause" does.
    const std::string action = markVariant(wasStandby && requested == "check" ? "pause" : requested, entry);
    if (firstEdit) fadeHints();
    if (flashRect) {
        ttime::cancelTransitions(flashRect.get());
        flashRect->alpha = 0;
    }

    const EditPlan plan = wasStandby ? standbyPlan(action, entry) : rollingPlan(action, extra, entry);
    std::optional<std::size_t> resumeEntry;
    if (plan.resumes) resumeEntry = resumeFromStandby(action, std::move(entry));
    editState = plan.next;
    flashFor(plan.flash, editState == EditState::Standby);
    if (editState == EditState::Standby) showStandbyLook();

    const std::size_t index = plan.append ? appendEntry(std::move(entry)) : *resumeEntry;
    std::optional<TimelineSection> closed;
    if (plan.closes) closed = closeSection(plan.closeKind, index, plan.rememberCut);
    if (plan.plainMarker) {
        if (timeline.track) lastMarker = drawEditMarker(index, timeline.nowX, false);
    } else if (goodTake && plan.closes) {
        markGoodTake(index, closed);
    }
    sessionChanged();
}

// The good take's orange marker, before the action's own entry.
void EditScreen::appendGoodTakeMark() {
    CutEntry m;
    m.e = "m";
    m.color = "Orange";
    m.take = "*";
    m.t = sessionTimeNow();
    currentSession->cuts.push_back(std::move(m));
}

std::size_t EditScreen::appendEntry(CutEntry entry) {
    auto& cuts = currentSession->cuts;
    entry.t = sessionTimeNow();
    cuts.push_back(std::move(entry));
    return cuts.size() - 1;
}

// The standby period closes as a cut at this point and its look goes; the entry's index.
std::size_t EditScreen::resumeFromStandby(const std::string& action, CutEntry entry) {
    lastEditTime = clockReading();
    const std::size_t index = appendEntry(std::move(entry));
    addSection(action, EditState::Standby, index);
    hideStandbyLook();
    return index;
}

// The section filmed up to the entry closes as kind; the cut count goes up.
std::optional<TimelineSection> EditScreen::closeSection(const std::string& kind, std::size_t entry, bool rememberCut) {
    lastEditTime = clockReading();
    std::optional<TimelineSection> closed = addSection(kind, editState, entry);
    if (rememberCut) {
        lastCutEntry = entry;
        lastCutSection = closed;
    }
    ++cutCount;
    writeCutCount();
    return closed;
}

// The entry and the section it closed become the good take (orange).
void EditScreen::markGoodTake(std::size_t entry, const std::optional<TimelineSection>& closed) {
    // After a resume the section just closed is the empty one at the now-point.
    if (closed) {
        lastMarker = drawEditMarker(entry, closed->group->x, true);
        closed->rr->setFillColor(qd::AppUtils::hexToRGB("d76603"));
        closed->rr->alpha = 0.7;
    }
    auto& cuts = currentSession->cuts;
    cuts[entry].color = "Orange";
    cuts[entry].take = "*";
}

bool EditScreen::undoLastCut() {
    if (editsOpen() && lastCutEntry && currentSession && *lastCutEntry < currentSession->cuts.size()) {
        currentSession->cuts[*lastCutEntry].e = "*";
        if (lastCutSection && lastCutSection->onStrip() && lastCutSection->rr) {
            lastCutSection->rr->setFillColor(0, 0.7, 0);
        }
    }
    lastCutEntry.reset();
    lastCutSection.reset();
    closeOptionsPanel();
    return true;
}

// ---- feedback -------------------------------------------------------------------

void EditScreen::flashFor(display::Color color, bool standby) {
    if (!flashRect || flashRect->removed()) return;
    flashRect->setFillColor(color);
    if (standby) {
        animate(flashRect, {{ttime::Property::Alpha, 0.2}}, 100);
        return;
    }
    animate(flashRect, {{ttime::Property::Alpha, 0.5}}, 100);
    animate(flashRect, {{ttime::Property::Alpha, 0}}, 750, 100);
}

void EditScreen::fadeHints() {
    const double to = shell().connected ? 0 : 0.3;
    for (const auto& t : hintTexts) {
        if (t && !t->removed()) animate(t, {{ttime::Property::Alpha, to}}, 100);
    }
}

void EditScreen::writeCutCount() {
    if (cutCountText && !cutCountText->removed()) cutCountText->setText(cutCountLabel(cutCount));
}

void EditScreen::showStandbyLook() {
    StandbyOverlay& o = standbyOverlay;
    if (!o.group || o.group->removed()) return;
    ttime::cancelTransitions(o.group.get());
    for (const auto& part : {o.circle, o.play, o.check}) {
        if (part) ttime::cancelTransitions(part.get());
    }
    if (o.ccpp) {
        ttime::cancelTransitions(o.ccpp.get());
        o.ccpp->alpha = 1;
    }
    for (const auto& pop : {o.play, o.circle}) {
        if (!pop) continue;
        pop->xScale = pop->yScale = 0.1;
        animate(pop, {{ttime::Property::XScale, 1}, {ttime::Property::YScale, 1}}, 150, 100);
    }
    if (o.tx) o.tx->alpha = 1;
    if (o.tx2) o.tx2->alpha = 1;
    animate(o.group, {{ttime::Property::Alpha, 1}}, 100);
    if (o.check) animate(o.check, {{ttime::Property::Alpha, 0.5}}, 100);
}

void EditScreen::hideStandbyLook() {
    StandbyOverlay& o = standbyOverlay;
    const std::shared_ptr<display::DisplayObject> parts[] = {o.group, o.ccpp, o.check};
    for (const auto& part : parts) {
        if (!part || part->removed()) continue;
        ttime::cancelTransitions(part.get());
        animate(part, {{ttime::Property::Alpha, 0}}, 100);
    }
}

void EditScreen::showEditStateIcons(bool rolling) {
    if (rollingIcon) rollingIcon->alpha = rolling ? 1 : 0;
    if (standbyIcon) standbyIcon->alpha = rolling ? 0 : 0.5;
}

void EditScreen::lightQuickButtons() {
    QuickButtons& q = quickBtns;
    if (!q.segmentIcon || q.segmentIcon->alpha >= 0.5) return;
    for (const auto& icon : {q.swipeIcon, q.segmentIcon, q.highlightIcon, q.tagIcon}) {
        if (icon) icon->alpha = 0.8;
    }
}

}  // namespace brevola
