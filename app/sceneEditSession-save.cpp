// The end of a session: the save (closing entries, usage event, options of
// the setup screen, the saved file, the hand-over to the upload), the upload
// screen, the summary after a successful upload, and the cancel.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/cameraModule.h"
#include "app/drawHelpers.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "app/sessionUpload.h"
#include "engine/codec/json.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"
#include "qd/app-audio.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;

namespace {

constexpr const char* kNoEditsText = "Swipe Up/Down to make edits to you video.";
// Longer than the controls need to leave: the last icons in sendControlsOut start at 600 ms and
// take 250 ms, so the screen is clear at 850 ms, before finishSave builds the upload screen.
constexpr double kFinishSaveDelayMs = 1000;
constexpr const char* kNotSavedText =
    "This edit session could not be saved on the phone.  Free some space and try again, or upload it "
    "without a copy on the phone.";

// Stays silent when the app has no audio object.
void playClick() {
    if (qd::app().audio) qd::app().audio->playSound("click");
}

// A property's text, "" when unset; a number reads as its digits.
std::string propText(const std::string& key) {
    // A scene number stored as the number 12 gives "12". A boolean, list or object gives "", which
    // callers treat as unset.
    const Value v = qd::app().getProp(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return engine::codec::asString(v);
    return "";
}

void showOkAlert(const std::string& title, const std::string& text) {
    qd::AlertOption ok;
    ok.t = "OK";
    std::vector<qd::AlertOption> buttons{ok};
    qd::app().showAlert(title, text, buttons, qd::AlertOptions{});
}

using ttime::animate;

// Moves to `there` and back to `back` in `time` ms each way, without end
// (until the object goes).
void pingPong(const std::weak_ptr<display::DisplayObject>& weak, std::vector<ttime::PropertyTarget> there,
              std::vector<ttime::PropertyTarget> back, double time) {
    // Holding the object only weakly lets an endless animation end: once the object is gone or
    // removed from the display, the next half-swing returns here and starts nothing.
    auto object = weak.lock();
    if (!object || object->removed()) return;
    ttime::TransitionSpec t;
    // Copied, not moved, because the completion callback below needs the same targets again. It
    // calls pingPong with the two lists swapped, so each finished half-swing starts the opposite
    // one.
    t.values = there;
    t.time = time;
    t.easing = ttime::easing::inOutSine;
    t.onComplete = [weak, there, back, time] { pingPong(weak, back, there, time); };
    ttime::transitionTo(object, std::move(t));
}

using draw::addText;  // white, centred unless told otherwise

}  // namespace

// ---- figures ------------------------------------------------------------------------------

std::string formatDuration(double ms) {
    // Zero, negative and NaN input all fail the test and give "0s", as does a value that does not
    // fit. There is no hour part and no padding: 125000 ms gives "2m 5s", 3600000 ms gives "60m
    // 0s".
    const long long total = ms > 0 ? qd::values::toInteger<long long>(ms / 1000).value_or(0) : 0;
    const long long minutes = total / 60, seconds = total % 60;
    return (minutes > 0 ? std::to_string(minutes) + "m " : std::string()) + std::to_string(seconds) + "s";
}

// Each "x" entry removes the stretch between the entry before it and itself. With entries at 2000,
// 5000 ("x") and 9000 ms, total is 9000, removed 3000 and remaining 6000. An "x" that comes first
// removes everything from 0.
EditScreen::SaveSummary EditScreen::summarize(const EditSession& record) {
    SaveSummary s;
    if (record.cuts.empty()) return s;
    // The length is the time of the last entry in the list, not the largest time found. An entry
    // without a time counts as 0.
    s.total = std::max(0.0, record.cuts.back().t.value_or(0));
    double previous = 0;
    for (const auto& entry : record.cuts) {
        const double t = entry.t.value_or(0);
        if (entry.e == "x") {
            ++s.cuts;
            // An entry just before a cut may lie in the past (a highlight) or,
            // in a continued session, after it: no cut counts below zero.
            s.removed += std::max(0.0, t - previous);
        }
        // Moves on every entry, even back in time. For "x" at 5000, a highlight at 3000 and "x" at
        // 6000, the sum is 5000 + 3000 = 8000, which the cap below brings down to the total of
        // 6000.
        previous = t;
    }
    // Highlights counted as section starts can make the sum exceed the
    // session; the remaining time never shows below zero.
    s.removed = std::min(s.removed, s.total);
    s.remaining = s.total - s.removed;
    return s;
}

// ---- save -----------------------------------------------------------------------------------

bool EditScreen::confirmSave() {
    // Tested before the dialog opens, so that a session without edits gets the hint instead of an
    // offer to save nothing.
    if (!currentSession || currentSession->cuts.empty()) {
        showOkAlert(shell().name, kNoEditsText);
        return true;
    }
    // The dialog may still be open when the screen is destroyed. Its callbacks hold a bare this,
    // so each one checks this token before touching the screen.
    std::weak_ptr<int> alive = alive_;
    qd::AlertOption save;
    save.t = "Save Session";
    save.main = true;
    save.func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) saveSession();
    };
    qd::AlertOption stay;
    stay.t = "Continue Editing";
    std::vector<qd::AlertOption> buttons{save, stay};
    qd::AlertOptions options;
    // Both lookups may find nothing; the dialog then keeps the default style.
    if (const Value* a2 = engine::codec::findMember(qd::app().style, "alerts")) {
        if (const Value* style = engine::codec::findMember(*a2, "a2")) options.style = *style;
    }
    options.stack = true;
    qd::app().showAlert("Save Edit Session", "Save this edit session", buttons, options);
    return true;
}

void EditScreen::saveSession() {
    closePanels();
    // A second confirmed save must not run: it would append the closing entries again and use up
    // another session index. Retrying a failed write therefore goes through storeSavedSession, not
    // through here.
    if (sessionSaved) return;
    // Checked again at the point of use, since the code below dereferences the session and reads
    // cuts.back(), which needs at least one entry.
    if (!currentSession || currentSession->cuts.empty()) {
        showOkAlert(shell().name, kNoEditsText);
        return;
    }
    EditSession& record = *currentSession;

    // Must come before the label, whose entry count and last time are meant to cover the finished
    // record, and before recordingActive is cleared.
    appendClosingEntries();

    // The half second added before the conversion rounds the length to the nearest second: a last
    // entry at 83600 ms becomes 84.1 and is reported as 84.
    const std::string label = "s:" + shell().syncCode() + ";c:" + std::to_string(record.cuts.size()) + ";tm:" +
                              std::to_string(
                                  qd::values::toInteger(record.cuts.back().t.value_or(0) / 1000 + 0.5).value_or(0));
    qd::app().logEvent("session", "save", label);

    // From here on nothing changes the record: edit actions, keys, sticks,
    // plug-ins, wall-clock answers and the in-progress save all stop, so the
    // file written below is the document the upload sends.
    recordingActive = false;
    // Has to stop before storeSavedSession clears the in-progress file, or a later periodic write
    // could bring that file back.
    stopKeepingProgress();
    stopTimeline();
    if (rollingIcon) rollingIcon->alpha = 0;
    if (standbyIcon) standbyIcon->alpha = 0;
    // Set before anything is written, so it means that the session has ended, not that its file
    // exists; sessionFileWritten tells the latter.
    sessionSaved = true;
    sendControlsOut();
    clockRunning = false;
    if (clockTimer) ttime::cancelTimer(clockTimer);
    clockTimer = 0;
    playClick();

    // The property holds the last index used: unset gives this session 1, and 41 gives 42. The
    // upper limit of one below the maximum keeps the addition from overflowing.
    const Value stored = qd::app().getProp("sessionIdx");
    // A stored index that is no number, or too large to count on from, counts as 0.
    const std::int64_t idx = (stored.is_number()
                                  ? qd::values::toInteger<std::int64_t>(stored,
                                                                        std::numeric_limits<std::int64_t>::min(),
                                                                        std::numeric_limits<std::int64_t>::max() - 1)
                                        .value_or(0)
                                  : 0) +
                             1;
    record.idx = idx;
    // An option reaches the record only when its switch is on and its text is not empty; otherwise
    // the record keeps whatever it had.
    if (qd::values::isTrue(qd::app().getProp("optSeq"))) {
        if (auto seq = propText("seqName"); !seq.empty()) record.sname = seq;
        if (auto scene = propText("sceneNum"); !scene.empty()) record.snum = scene;
    }
    if (qd::values::isTrue(qd::app().getProp("optTag"))) {
        if (auto tags = propText("clipTags"); !tags.empty()) record.ctags = tags;
    }
    if (qd::values::isTrue(qd::app().getProp("optRenameClip"))) record.rename = true;
    // Stored before the file is written, so a failed write still uses up the index. "Try Again"
    // writes the same record with the same index.
    qd::app().setProp("sessionIdx", idx);

    storeSavedSession();
    // The session has ended whether or not its file could be written.
    if (cameraDriver) cameraDriver->stopRecording();
}

// Runs for the first attempt and again for each "Try Again". It leaves the record itself
// unchanged, so repeating it is harmless to the data.
void EditScreen::storeSavedSession() {
    // The in-progress file is cleared only after the final file has been written. In the opposite
    // order, a failed write would leave no copy on the phone.
    if (writeSessionFile(*currentSession)) {
        sessionFileWritten = true;
        shell().clearCurrentEditSession();
        handOverToUpload();
        return;
    }
    // The in-progress file stays, now with the whole record: it may be the
    // only copy of the session on the phone.
    qd::app().dlog("save: the session file could not be written:", getSessionFileName(*currentSession));
    // The background write gets its own copy of the record, so it does not depend on the live
    // session object. The wall-clock start is passed along only when the record has no timems of
    // its own.
    writeProgressFileInBackground(std::make_shared<const EditSession>(*currentSession),
                                  currentSession->timems ? std::nullopt : startWallMillis);
    std::weak_ptr<int> alive = alive_;
    qd::AlertOption again;
    again.t = "Try Again";
    again.main = true;
    again.func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) storeSavedSession();
    };
    qd::AlertOption uploadOnly;
    // Goes on without setting sessionFileWritten, which finishSave then reports to the upload as a
    // missing session file.
    uploadOnly.t = "Upload Only";
    uploadOnly.func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) handOverToUpload();
    };
    std::vector<qd::AlertOption> buttons{again, uploadOnly};
    qd::app().showAlert(shell().name + " Error", kNotSavedText, buttons, qd::AlertOptions{});
}

// The upload shares the session object with this screen instead of getting a copy, so the record
// must stay unchanged from here on. The old overlay is dropped now, and finishSave supplies the
// new one once its objects exist.
void EditScreen::handOverToUpload() {
    shell().sessionToUpload = currentSession;
    shell().uploadingOverlay = nullptr;
    ttime::after(
        kFinishSaveDelayMs, [this] { finishSave(); }, alive_);
}

// The controls leave in three waves: the buttons from 100 to 350 ms, the swipe target from 350 to
// 600 ms, and the four icons from 600 to 850 ms. A change to these times must stay within
// kFinishSaveDelayMs.
void EditScreen::sendControlsOut() {
    using ttime::Property;
    // Reads a number kept on the display object; a missing or non-numeric entry gives the
    // fallback.
    auto field = [](const display::DisplayObject& o, const char* key, double fallback) {
        const auto it = o.fields.find(key);
        return it != o.fields.end() && it->is_number() ? it->get<double>() : fallback;
    };
    const std::shared_ptr<display::DisplayObject> buttons[] = {markerButton, cutButton, keepButton, standbyButton,
                                                               standbyPlay};
    for (const auto& b : buttons) {
        if (!b) continue;
        // Starts from the stored place xx, not the current x, so a button caught in mid-movement
        // still ends at the same spot. With xx 100 and dx -1 it goes to 50; without dx it fades
        // where it is.
        const double x = field(*b, "xx", b->x) + 50 * field(*b, "dx", 0);
        const double y = field(*b, "yy", b->y) + 50 * field(*b, "dy", 0);
        animate(b, {{Property::X, x}, {Property::Y, y}, {Property::Alpha, 0}}, 250, 100, ttime::easing::outSine);
    }
    if (swipeTarget) animate(swipeTarget, {{Property::Rotation, 0}, {Property::Alpha, 0}}, 250, 350);
    for (const auto& icon : {goodTakeIcon, keepStandbyIcon, blooperIcon, cutStandbyIcon}) {
        if (icon) animate(icon, {{Property::XScale, 0.01}, {Property::YScale, 0.01}, {Property::Alpha, 0}}, 250, 600);
    }
}

// ---- upload screen --------------------------------------------------------------------------

void EditScreen::finishSave() {
    // There may be no upload object, hence the test. The flag is passed on here because only this
    // screen knows whether the file was written.
    if (auto upload = shell().uploadSession("edit")) upload->sessionFileMissing = !sessionFileWritten;

    const auto m = ScreenMeasures::current();
    auto& v = view();
    uploadScreen = v.addGroup();
    auto& g = *uploadScreen;

    auto shade = g.addRect(m.cx, m.cy, m.Wv, m.Hv);
    shade->setFillColor(0, 0, 0);
    shade->alpha = 0.4;
    shade->addTapListener([](const engine::input::TapEvent&) { return qd::app().goHome(); });
    auto background = g.addGroup();
    shell().setupScene(*background, false);

    auto logo = g.addImage("img/logotext.png", 150, 150);
    logo->x = m.cx;
    // Starts 20 units too high and slides down while fading in, ending at safeTop + 45, level with
    // the small mark beside it.
    logo->y = m.safeTop + 45 - 20;
    logo->alpha = 0;
    animate(logo, {{ttime::Property::Y, logo->y + 20}, {ttime::Property::Alpha, 1}}, 500, 100);

    auto closeBox = g.addRoundedRect(m.left + m.Wv - 25, m.safeTop + 25, 30, 30, 4);
    closeBox->setFillColor(0, 0, 0);
    closeBox->alpha = 0;
    closeBox->addTapListener([](const engine::input::TapEvent&) { return qd::app().goHome(); });
    animate(closeBox, {{ttime::Property::Alpha, 0.2}}, 500, 500);
    auto closeIcon = g.addImage("qd/img/ui/close.png", 18, 18);
    closeIcon->x = closeBox->x;
    closeIcon->y = closeBox->y;
    closeIcon->alpha = 0;
    animate(closeIcon, {{ttime::Property::Alpha, 0.8}}, 500, 500);

    auto mark = g.addImage("img/logox2b.png", 36, 36);
    mark->x = m.cx - 75 - 10;
    mark->y = m.safeTop + 45;
    mark->xScale = mark->yScale = 0.01;
    animate(mark, {{ttime::Property::XScale, 1}, {ttime::Property::YScale, 1}}, 250, 500, ttime::easing::outBack);

    // The uploading group: removed by the upload's success.
    auto uploading = g.addGroup();
    auto ring = uploading->addImage("img/circle1.png", 140, 140);
    ring->x = m.cx;
    ring->y = m.cy;
    ring->alpha = 0.2;
    auto spinner = uploading->addImage("img/segmentIcon.png", 100, 100);
    spinner->x = m.cx;
    spinner->y = m.cy;
    spinner->alpha = 0;
    animate(spinner, {{ttime::Property::Alpha, 0.1}}, 500);
    // Separate from the fade because it runs on its own time. Linear easing keeps the turning
    // speed even, one round every 2 seconds.
    animate(spinner, {{ttime::Property::Rotation, 360}}, 2000, 0, ttime::easing::linear, 0);
    auto uploadingText = addText(*uploading, "UPLOADING", shell().btnfont1, 14, m.cx, m.cy);
    uploadingText->align = display::TextAlign::Center;

    // The sync-code bar along the design area's bottom edge.
    const double barY = m.cy + 240 - 29;
    auto bar = g.addRect(m.cx, barY, m.Wv, 58);
    bar->setFillColor(0, 0, 0);
    bar->alpha = 0.3;
    bar->addTapListener([](const engine::input::TapEvent&) { return shell().syncCodeTap(); });
    addText(g, "SYNC CODE", shell().font1, 10, m.cx, barY - 16)->align = display::TextAlign::Center;
    const std::string code = shell().syncCode();
    auto codeText = addText(g, code.empty() ? "..." : code, shell().btnfont1, 22, m.cx, barY + 6);
    codeText->align = display::TextAlign::Center;
    // Without a code the bar shows "...". The text object is given to the shell before the account
    // is requested, so it is already in place when the answer arrives.
    if (code.empty()) {
        shell().syncCodeText = codeText;
        shell().getAccount();
    }

    // "CLOSE" and its band just below the bar (where a taller screen shows
    // more than the design area); the upload's success fades them in.
    auto closeBand = g.addRect(m.cx, barY + 29 + 20, 200, 40);
    closeBand->setFillColor(0, 0, 0);
    closeBand->alpha = 0;
    auto closeText = addText(g, "CLOSE", shell().btnfont1, 14, m.cx, closeBand->y);
    closeText->align = display::TextAlign::Center;
    closeText->alpha = 0;

    // Assigned last, when all three objects exist, so the upload's success never finds a
    // half-built overlay.
    shell().uploadingOverlay = Shell::UploadOverlay(uploading, closeText, closeBand);
}

// ---- summary --------------------------------------------------------------------------------

void EditScreen::finishSaveInfo() {
    if (!currentSession) return;
    const SaveSummary s = summarize(*currentSession);
    const auto m = ScreenMeasures::current();
    summaryPanel = view().addGroup();
    auto& g = *summaryPanel;

    const double bandY = m.safeTop + 205;
    auto band = g.addGroup();
    // The children use screen coordinates, so the group's own offset moves them together: the band
    // rises 20 units to its place as it fades in.
    band->y = 20;
    band->alpha = 0;
    animate(band, {{ttime::Property::Y, 0}, {ttime::Property::Alpha, 1}}, 250);
    auto back = band->addRect(m.cx, bandY, m.Wv, 300);
    back->setFillColor(0, 0, 0);
    back->alpha = 0.3;

    auto& b = *band;
    const double top = bandY - 150;
    addText(b, "Edit Session Saved", shell().btnfont1, 20, m.cx, top + 30)->align = display::TextAlign::Center;
    const Value name = qd::app().getVariable("sessionName");
    const std::string shown = name.is_string() ? name.get<std::string>() : std::string(kDefaultSessionName);
    // A long name is cut with an ellipsis: the line keeps 10 units from the screen's edges.
    const std::string length = " | " + formatDuration(s.total);
    // The width of the duration is taken off first, so only the name is shortened and the duration
    // stays whole. On a 320-wide screen with a 60-wide duration, the name gets 240.
    const double nameRoom = m.Wv - 20 - display::textWidth(length, shell().font1, 14);
    auto nameText = addText(b, display::fitText(shown, shell().font1, 14, nameRoom) + length, shell().font1, 14, m.cx,
                            top + 56);
    nameText->align = display::TextAlign::Center;
    nameText->alpha = 0.7;

    struct Box {
        double dx;
        display::Color color;
        std::string figure, caption;
    };
    // The caption shows one less than the counted "x" entries, and never below zero: four entries
    // read "3 Cuts Removed". The removed time still includes all four. Centres 136 apart leave 11
    // units between the 125-wide boxes.
    const Box boxes[] = {
        {-68, {1, 0, 0}, formatDuration(s.removed), std::to_string(std::max(0, s.cuts - 1)) + " Cuts Removed"},
        {68, {0, 0.6, 1}, formatDuration(s.remaining), "Remaining"},
    };
    for (const auto& box : boxes) {
        auto rr = b.addRoundedRect(m.cx + box.dx, top + 100, 125, 45, 6);
        rr->setFillColor(box.color);
        rr->alpha = 0.3;
        addText(b, box.figure, shell().font1, 14, rr->x, rr->y - 8)->align = display::TextAlign::Center;
        addText(b, box.caption, shell().btnfont1, 10, rr->x, rr->y + 12)->align = display::TextAlign::Center;
    }

    const double nextY = top + 150;
    addText(b, "Next : Generate Sequence", shell().btnfont1, 20, m.cx, nextY)->align = display::TextAlign::Center;
    auto arrow = b.addImage("img/arrdn.png", 30, 30);
    arrow->x = m.cx;
    arrow->y = nextY + 30;
    arrow->alpha = 0;
    std::weak_ptr<display::DisplayObject> weakArrow = arrow;
    const double arrowY = arrow->y;
    // The arrow appears only after 1.8 s, then bobs by 8 units. The swing starts in the completion
    // callback, so it does not begin while the arrow is still invisible.
    ttime::TransitionSpec showArrow;
    showArrow.values = {{ttime::Property::Alpha, 0.4}};
    showArrow.time = 150;
    showArrow.delay = 1800;
    showArrow.onComplete = [weakArrow, arrowY] {
        pingPong(weakArrow, {{ttime::Property::Y, arrowY + 8}}, {{ttime::Property::Y, arrowY}}, 1000);
    };
    ttime::transitionTo(arrow, showArrow);

    // Needs summaryPanel to be set already, as it returns at once without it.
    animateSummaryChunks();

    // The desktop button.
    auto desk = g.addGroup();
    const double deskY = nextY + 140;
    auto deskRect = desk->addRoundedRect(m.cx, deskY, 270, 75, 8);
    deskRect->setFillColor(qd::AppUtils::getClr(shell().btnclr));
    deskRect->addTapListener([](const engine::input::TapEvent&) { return shell().syncCodeTap(); });
    auto open = addText(*desk, "Open Brevola (PC/MAC)", shell().btnfont1, 17, m.cx, deskY - 10);
    open->align = display::TextAlign::Center;
    pingPong(open, {{ttime::Property::XScale, 1.03}}, {{ttime::Property::XScale, 1}}, 750);
    auto process = addText(*desk, "PROCESS MEDIA & EDIT VIDEO", shell().font1, 11, m.cx, deskY + 14);
    process->align = display::TextAlign::Center;
    process->alpha = 0.7;
    auto logo = desk->addImage("img/logox2b.png", 34, 34);
    logo->x = m.cx + 135;
    logo->y = deskY - 37;
    const double importY = deskY + 55;
    addText(*desk, "IMPORT", shell().btnfont1, 10, m.cx + 20, importY)->align = display::TextAlign::Center;
    auto pointer = desk->addImage("img/arrdn.png", 10, 10);
    pointer->x = m.cx + 45;
    pointer->y = importY;
    pointer->rotation = -90;
    const char* editors[] = {"img/premiereLogoX-bak.png", "img/DaVinci_Resolve_Logo_SQR.png", "img/finalCutLogoX.png"};
    for (int i = 0; i < 3; ++i) {
        auto e = desk->addImage(editors[i], 22, 22);
        e->x = m.cx + 65 + 26 * i;
        e->y = importY;
    }

    // With no connection yet, this opens at once what a tap on the button or on the sync-code bar
    // would open.
    if (!shell().connected) shell().syncCodeTap();
}

void EditScreen::animateSummaryChunks() {
    static const char* const files[] = {"img/clip-chunk1.png",     "img/clip-chunk3-cut.png", "img/clip-chunk2.png",
                                        "img/clip-chunk1.png",     "img/clip-chunk3-cut.png", "img/clip-chunk2.png",
                                        "img/clip-chunk3-cut.png", "img/clip-chunk2.png"};
    if (!summaryPanel || summaryPanel->removed()) return;
    // Clears the previous cycle's images; without this, eight more would pile up in the panel
    // every 16 seconds.
    for (auto& c : summaryChunks) {
        if (c) c->removeSelf();
    }
    summaryChunks.clear();
    // The row's height repeats the layout sums of finishSaveInfo: it comes to safeTop + 280,
    // between the arrow at 235 and the button's top edge at 307.5. If the band or the button moves
    // there, this must follow.
    const auto m = ScreenMeasures::current();
    // Between "Next : Generate Sequence" and the desktop button.
    const double rowY = m.safeTop + 205 - 150 + 150 + 75;
    const double step = 34;  // 45-wide images overlapping
    // Centres eight images: 3.5 steps of 34 are 119, so they sit from cx - 119 to cx + 119.
    const double firstX = m.cx - step * 3.5;
    int cutK = 0, keepK = 0;
    // One shift per kept image, closing the gaps the cuts leave. Measured from firstX, the kept
    // images at 0, 68, 102, 170 and 238 move to 44, 78, 112, 146 and 180, again 34 apart.
    static const double gapMoves[] = {44, 10, 10, -24, -58};
    for (int i = 0; i < 8; ++i) {
        const int position = i + 1;
        auto holder = summaryPanel->addGroup();
        auto image = holder->addImage(files[i], 45, 45);
        const double homeX = firstX + step * i;
        holder->x = homeX + 340;
        holder->y = rowY;
        animate(holder, {{ttime::Property::X, homeX}}, 425, 240 + 50 * position, ttime::easing::outSine);
        // These positions must match the "-cut" images in files, and the number of remaining ones
        // must match gapMoves: a sixth kept image would read past its end.
        const bool cut = position == 2 || position == 5 || position == 7;
        if (cut) {
            ++cutK;
            // The last image has arrived by 1065 ms and the first cut drops at 1130 ms. The third
            // has shrunk away by 1840 ms, before the kept images close up at 2000 ms.
            animate(holder, {{ttime::Property::Y, rowY + 35}}, 125, 1050 + 80 * cutK);
            animate(holder, {{ttime::Property::XScale, 0.01}, {ttime::Property::YScale, 0.01}}, 150, 1450 + 80 * cutK);
        } else {
            animate(holder, {{ttime::Property::X, homeX + gapMoves[keepK]}}, 200, 2000);
            ++keepK;
            // keepK has already been advanced, so the index steps back to this image's own shift.
            // The last one leaves at 14250 ms and is gone by 15050 ms, before the next cycle
            // starts at 16000 ms.
            animate(holder, {{ttime::Property::X, homeX + gapMoves[keepK - 1] - 340}}, 800, 14000 + 50 * keepK);
        }
        summaryChunks.push_back(holder);
    }
    // A new cycle every 16 s, for as long as the summary exists.
    std::weak_ptr<display::Group> panel = summaryPanel;
    ttime::after(
        16000,
        [this, panel] {
            // Comparing with summaryPanel stops a timer left from an earlier panel from starting a
            // second cycle in a newer one. The weak pointer keeps the timer from holding a removed
            // panel in memory.
            if (auto p = panel.lock(); p && !p->removed() && p == summaryPanel) animateSummaryChunks();
        },
        alive_);
}

// ---- the back key -----------------------------------------------------------------------------

bool editSessionBackKey(const engine::input::KeyEvent&) {
    // A session being filmed is never left by the key: it asks what SAVE asks.
    if (EditScreen* screen = EditScreen::current(); screen && screen->sessionRunning()) return screen->confirmSave();
    // Reached when there is no edit screen or its session is not running, so after a save the key
    // behaves as elsewhere in the app.
    return qd::app().backKeyDefault();
}

// ---- cancel ---------------------------------------------------------------------------------

bool EditScreen::confirmCancel() {
    closePanels();
    playClick();
    std::weak_ptr<int> alive = alive_;
    qd::AlertOption cancel;
    cancel.t = "Cancel Session";
    cancel.main = true;
    cancel.func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) cancelSession();
    };
    qd::AlertOption save;
    save.t = "Save Session";
    // Leads to the save question instead of saving directly, so a session without edits still gets
    // the hint there.
    save.func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) confirmSave();
    };
    qd::AlertOption stay;
    stay.t = "Continue";
    std::vector<qd::AlertOption> buttons{cancel, save, stay};
    qd::app().showAlert("Cancel Edit Session", "Are you sure you want to cancel this recording session?\r\n\r\n",
                        buttons, qd::AlertOptions{});
    return true;
}

void EditScreen::cancelSession() {
    // The record is dropped with the screen.
    if (cameraDriver) cameraDriver->stopRecording();
    // Recording and progress keeping stop before the file is cleared, so that no late write can
    // restore a cancelled session. Going home comes last because the lines before it still use
    // this screen's members.
    recordingActive = false;
    stopKeepingProgress();
    shell().clearCurrentEditSession();
    qd::app().goHome();
}

}  // namespace brevola
