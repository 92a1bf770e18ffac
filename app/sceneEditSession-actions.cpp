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
    static const char* const known[] = {"check", "cancel", "gag", "mark", "pause", "color", "track"};
    bool isKnown = false;
    for (const char* k : known) isKnown = isKnown || requested == k;
    if (!isKnown || !editsOpen()) return;

    closeColorPicker();
    auto& cuts = currentSession->cuts;
    const std::size_t before = cuts.size();
    if (shell().vibrate) engine::native::haptic(requested == "cancel" ? Haptic::Success : Haptic::Warning);

    const bool wasStandby = editState == EditState::Standby;
    std::string action = requested;
    if (wasStandby && action == "check") action = "pause";

    const bool goodTake = extra == "mark";
    if (goodTake) {
        CutEntry m;
        m.e = "m";
        m.color = "Orange";
        m.take = "*";
        m.t = sessionTimeNow();
        cuts.push_back(std::move(m));
    }

    CutEntry entry;
    if (action == "gag") {
        action = "cancel";
        entry.gag = true;
    } else if (action == "color") {
        action = "check";
        entry.color = "purple";
    } else if (action == "track") {
        action = "check";
        entry.track = 2;
    }

    if (before == 0) fadeHints();
    if (flashRect) {
        ttime::cancelTransitions(flashRect.get());
        flashRect->alpha = 0;
    }

    // The state table: what the action does in the current state.
    bool append = true;     // appended at the end with `t` now
    bool closes = false;    // a section closes
    std::string closeKind;  // "check" (keep) or "cancel" (cut)
    bool rememberCut = false;
    bool plainMarker = false;
    display::Color flash = kGreen;
    EditState next = editState;
    std::optional<std::size_t> resumeEntry;

    if (!wasStandby) {
        if (action == "check") {
            entry.e = "*";
            closes = true;
            closeKind = "check";
        } else if (action == "cancel") {
            entry.e = "x";
            closes = true;
            closeKind = "cancel";
            rememberCut = true;
            flash = kRed;
        } else if (action == "mark") {
            entry.e = "m";
            plainMarker = true;
            flash = kBlue;
        } else {  // "pause": standby, keeping or (extra "cancel") cutting what was filmed
            const bool cut = extra == "cancel";
            entry.e = cut ? "x" : "*";
            closes = true;
            closeKind = cut ? "cancel" : "check";
            flash = kRed;
            next = EditState::Standby;
        }
    } else {
        flash = kRed;
        if (action == "pause" || action == "check") {
            // Resume: the standby period closes as a cut at this point.
            lastEditTime = clockReading();
            entry.e = "x";
            entry.t = sessionTimeNow();
            cuts.push_back(std::move(entry));
            resumeEntry = cuts.size() - 1;
            addSection(action, EditState::Standby, *resumeEntry);
            hideStandbyLook();
            next = EditState::Rolling;
            append = false;
            closes = true;
            closeKind = "check";
        } else if (action == "cancel") {
            entry.e = "x";
        } else {  // "mark"
            entry.e = "m";
            plainMarker = true;
        }
    }
    editState = next;

    flashFor(flash, editState == EditState::Standby);
    if (editState == EditState::Standby) showStandbyLook();

    std::size_t index = 0;
    if (append) {
        entry.t = sessionTimeNow();
        cuts.push_back(std::move(entry));
        index = cuts.size() - 1;
    } else {
        index = *resumeEntry;
    }

    std::optional<TimelineSection> closed;
    if (closes) {
        lastEditTime = clockReading();
        closed = addSection(closeKind, editState, index);
        if (rememberCut) {
            lastCutEntry = index;
            lastCutSection = closed;
        }
        ++cutCount;
        writeCutCount();
    }

    if (plainMarker) {
        if (timeline.track) lastMarker = drawEditMarker(index, timeline.nowX, false);
    } else if (goodTake && closes) {
        // After a resume the section just closed is the empty one at the now-point.
        if (closed) {
            lastMarker = drawEditMarker(index, closed->group->x, true);
            closed->rr->setFillColor(qd::AppUtils::hexToRGB("d76603"));
            closed->rr->alpha = 0.7;
        }
        cuts[index].color = "Orange";
        cuts[index].take = "*";
    }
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
