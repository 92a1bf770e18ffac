// The live edit screen "sceneEditSession": its layout (touch surface, header
// with SAVE, the edit controls around the target, the strip, the bottom bar),
// the sync overlay that covers it until the session starts (a five-second
// countdown or Tap to Sync), the HELP/MORE menu, the Options / Help legend and
// the Undo Last Cut dialog; and the scene's steps with the listeners they add
// and remove.
//
// Every timer and transition of the screen is owned by `alive_` or by an
// object of its view, so that nothing of one entry runs once it is left.
#include "app/sceneEditSession.h"
#include "app/drawHelpers.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/cameraModule.h"
#include "app/links.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneNames.h"
#include "engine/input/dispatch.h"
#include "engine/native/system.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "qd/app-audio.h"
#include "qd/app-utils.h"
#include "qd/game-ui.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::time::Property;

namespace {

// Non-owning pointer that EditScreen::current() hands out. The constructor and create() set it,
// the destructor and the Did phase of hide() clear it, so callers must expect null whenever no
// edit screen is up.
EditScreen* gCurrent = nullptr;

constexpr const char* kMonoFont = "UbuntuMono-Regular.ttf";
constexpr double kStartDelayMs = 250;  // from the request (or the 0) to the start
// Longest gap between two presses of "btn3" that remoteStart() still takes as a pair. The
// comparison is strict, so a gap of exactly 400 ms is too long.
constexpr double kRemoteStartWindowMs = 400;

using ttime::animate;

using draw::hex;

using draw::addText;

using draw::addImage;

// A listener that stops taps or touches.
bool swallow() { return true; }

// Falls back to "session" when the variable is missing, is not a string or is empty, so the header
// and the sync overlay have a text to draw in each case.
std::string sessionNameOrDefault() {
    const Value v = qd::app().getVariable("sessionName");
    if (v.is_string() && !v.get<std::string>().empty()) return v.get<std::string>();
    return "session";
}

// Strict test: only a real boolean true counts. A missing variable, the string "true" or the
// number 1 reads as false.
bool variableIsTrue(const char* name) {
    const Value v = qd::app().getVariable(name);
    return v.is_boolean() && v.get<bool>();
}

double insetOf(const ScreenMeasures& m) { return std::abs(std::abs(m.top) - std::abs(m.safeTop)); }

// One row of the HELP/MORE menu: its rectangle (the caption and icon lie above it).
struct MenuButtonOptions {
    // x and y are the centre of the row, not its corner: addMenuButton() finds the left and right
    // ends by going w / 2 to either side.
    double w = 0, x = 0, y = 0;
    display::TapListener onTap;  // none: the tap falls through
    std::string img;
};
// Adds the rectangle, the caption and the icon as siblings in the group, so fillAlpha dims the
// rectangle alone and the caption keeps its full strength. Without an image the caption is
// centred; with one it starts 15 inside the left end and the icon is centred 15 inside the right
// end. An empty fillHex gives black.
std::shared_ptr<display::RoundedRect> addMenuButton(display::Group& group, const std::string& caption,
                                                    const std::string& fillHex, double fillAlpha,
                                                    const MenuButtonOptions& o) {
    auto rr = group.addRoundedRect(o.x, o.y, o.w, 40, 3);
    rr->setFillColor(fillHex.empty() ? display::Color{0, 0, 0} : hex(fillHex));
    rr->alpha = fillAlpha;
    rr->name = "menu:" + caption;
    if (o.onTap) rr->addTapListener(o.onTap);
    const Shell& s = shell();
    if (o.img.empty()) {
        addText(group, caption, s.font1, 11, o.x, o.y);
    } else {
        addText(group, caption, s.font1, 11, o.x - o.w / 2 + 15, o.y, 1, display::TextAlign::Left);
        addImage(group, o.img, o.x + o.w / 2 - 15, o.y, 16, 16, 0.7);
    }
    return rr;
}

}  // namespace

EditScreen::EditScreen() { gCurrent = this; }

EditScreen::~EditScreen() {
    // Clears the pointer only if it still names this object. A newer screen may have been
    // constructed before the old one is destroyed, and an unconditional reset would lose the newer
    // one.
    if (gCurrent == this) gCurrent = nullptr;
}

EditScreen* EditScreen::current() { return gCurrent; }

// Records where the object belongs and how opaque it should be, then hides it and moves it 60
// units along (dx, dy), ready to be brought in. The marker button, at home at cx + 110 with dx =
// 1, waits at cx + 170 with goalpha 0.8. Position and alpha must be final before the call, and a
// second call would record the displaced place and alpha 0 as the goal. The scale is not recorded.
void EditScreen::prepareEntrance(display::DisplayObject& object, double dx, double dy, std::optional<double> scale) {
    object.fields["xx"] = object.x;
    object.fields["yy"] = object.y;
    object.fields["goalpha"] = object.alpha;
    object.fields["dx"] = dx;
    object.fields["dy"] = dy;
    object.alpha = 0;
    object.x += 60 * dx;
    object.y += 60 * dy;
    if (scale) object.xScale = object.yScale = *scale;
}

// ---- scene steps --------------------------------------------------------------------

void EditScreen::create(const engine::scene::SceneEvent&) {
    // Set here as well as in the constructor, because hide() clears it while the object may live
    // on.
    gCurrent = this;
    display::Group& v = view();
    Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const double inset = insetOf(m);
    // The listeners below capture a raw `this`, so each tests this weak pointer before it touches
    // the screen. A new listener or timer callback needs the same test.
    const std::weak_ptr<int> alive = alive_;
    const std::string name = sessionNameOrDefault();

    // 1. The touch surface under everything: every touch nothing above takes.
    touchSurface = v.addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    // Objects added later lie above earlier ones, so the order of the steps in create() is also
    // the stacking order. Anything that should take touches before this surface must be added
    // after it.
    touchSurface->name = "touchSurface";
    touchSurface->setFillColor(0.2, 0.2, 0.2);
    touchSurface->addTouchListener([this, alive](const engine::input::TouchEvent& e) {
        if (alive.expired()) return true;
        return onSwipeTouch(e);
    });

    // 2. Background and header; a tap on the band asks whether to leave.
    auto made = s.setupScene(v, true, "Edit Session", name, [this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) confirmCancel();
        return true;
    });
    // setupScene() may return nothing. An empty SceneHeader then stands in, so that `header`
    // itself is not null and the code below has only its single parts to test.
    header = std::make_shared<SceneHeader>(made ? *made : SceneHeader{});

    // 3. The flash of the edit actions.
    flashRect = v.addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    flashRect->name = "flashRect";
    flashRect->setFillColor(0, 1, 0);
    flashRect->alpha = 0;

    // 4. SAVE, at the band's right end.
    const double bandH = header->band ? header->band->height() : 50;
    const double midY = m.safeTop + 25;
    saveButton = v.addGroup();
    saveButton->name = "saveButton";
    // The group's origin is the centre of a button 75 wide whose right edge stays 4 from the
    // screen edge. With left = 0 and Wv = 320 the centre is at 278.5 and the button runs from 241
    // to 316.
    saveButton->x = m.left + m.Wv - 4 - 75.0 / 2;
    saveButton->y = midY;
    auto saveRect = saveButton->addRoundedRect(0, 0, 75, bandH - 8, 3);
    saveRect->setFillColor(hex(s.btnclr));
    auto saveCaption = addText(*saveButton, "SAVE", s.font1, 16, 0, 0);
    saveButton->addTapListener([this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) confirmSave();
        return true;
    });

    // 5. Header icons of the edit state, and the cut count after the subtitle.
    const double captionLeft = saveButton->x - saveCaption->width() / 2;
    // Centre of a 26-wide icon: 13 is half its width, which leaves 27 between its right edge and
    // the start of the SAVE caption. The measure is taken from the caption, so it moves with the
    // font.
    const double iconX = captionLeft - 27 - 13;
    auto standbyToggle = [this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) setEdit("pause");
        return true;
    };
    // The rolling and the standby icon share one place and one listener, and their alpha decides
    // which is seen. The screen opens with standby visible and rolling at 0.
    rollingIcon = addImage(v, "img/recording.png", iconX, midY, 26, 26, 0);
    rollingIcon->name = "rollingIcon";
    rollingIcon->addTapListener(standbyToggle);
    standbyIcon = addImage(v, "img/paused.png", iconX, midY, 26, 26, 1);
    standbyIcon->name = "standbyIcon";
    standbyIcon->addTapListener(standbyToggle);
    if (header->cc) {
        // The name and the cut count after it end before the header icons: a
        // long name is cut with an ellipsis.
        const double nameLeft = header->cc->x + header->cc->width() / 2 + header->gox.value_or(0);
        // Width left for the name: from its left end to 4 short of the icon's left edge, less a
        // gap of 3 and the width of the cut count for 999, which is reserved before any cut
        // exists. With iconX = 200, nameLeft = 60 and a label 30 wide it is 200 - 13 - 4 - 60 - 3
        // - 30 = 90.
        headerNameRoom = iconX - 13 - 4 - nameLeft - 3 - display::textWidth(cutCountLabel(999), s.font1, 8);
        if (header->t2) header->t2->setText(display::fitText(name, s.font1, 9, headerNameRoom));
        // The count shares the subtitle's line. Without a subtitle it goes 16 below the title, and
        // without a title to 16 in the header group. The width is read after fitText() has
        // shortened the name, so the count follows the text that is really shown.
        const double subY = header->t2 ? header->t2->y : header->t1 ? header->t1->y + 16 : 16;
        const double subW = header->t2 ? header->t2->width() : 0;
        cutCountText = addText(*header->cc, "", s.font1, 8, header->gox.value_or(0) + subW + 3, subY, 0.5,
                               display::TextAlign::Left);
        cutCountText->name = "cutCountText";
    }

    // 6. The edit controls around the target's home.
    buildControls();

    // 7. The strip.
    buildTimeline(*header);

    // 8. The sync mode.
    const Value startSync = qd::app().getProp("startSync");
    // Tap mode needs the stored choice "start" or a continued session; any other value, a missing
    // one included, gives the countdown. A continued session must not get the countdown, because
    // the last step of create() starts it through tapToSync(). The mode has to be settled before
    // buildSyncOverlay() reads it.
    const bool tapMode = (startSync.is_string() && startSync.get<std::string>() == "start") ||
                         variableIsTrue("sessionContinue");
    countdownMode = !tapMode;

    // 9. The sync overlay; 10. the bottom bar; 11. the overlay on top with its top bar.
    buildSyncOverlay(name, inset);
    buildBottomBar();
    // The bottom bar was added after the overlay and would lie over it. Raising the overlay covers
    // the bar until the session starts.
    syncOverlay->toFront();
    buildSyncTopBar(inset);

    // 12. The standby layer, the strip's checkpoint arrow above it.
    buildStandbyOverlay(inset);
    if (timeline.checkpoint && !timeline.checkpoint->removed()) timeline.checkpoint->toFront();

    // 13. A continued session starts without a tap.
    if (variableIsTrue("sessionContinue")) tapToSync();
}

void EditScreen::show(const engine::scene::SceneEvent& e) {
    // Show is delivered for more than one phase. Acting on Did alone keeps the listeners from
    // being added twice.
    if (e.phase != engine::scene::Phase::Did) return;
    engine::native::setKeyboardFocus(nullptr);
    const std::weak_ptr<int> alive = alive_;
    const Shell& s = shell();
    // remoteEnabled and shake are read once per showing. A setting changed while the screen is up
    // takes effect when it is shown again.
    if (s.remoteEnabled) {
        // Input listeners belong to the engine, not to the view, so removing the view does not end
        // them. Their ids are collected here and hide() removes them one by one; an id left out of
        // the list would leave its listener registered.
        listenerIds_.push_back(engine::input::addKeyListener(
            [this, alive](const engine::input::KeyEvent& k) { return !alive.expired() && onKey(k); }));
        listenerIds_.push_back(engine::input::addAxisListener([this, alive](const engine::input::AxisEvent& a) {
            if (!alive.expired()) onAxisEvent(a);
        }));
    }
    if (s.shake) {
        listenerIds_.push_back(engine::input::addMotionListener([this, alive](const engine::input::MotionEvent& mo) {
            if (!alive.expired()) onShake(mo);
        }));
    }
    // The app may be ended or killed while it is in the background: what the
    // in-progress file lacks is written before.
    listenerIds_.push_back(engine::input::addSystemListener([this, alive](const engine::input::SystemEvent& se) {
        using engine::input::SystemEventType;
        if (!alive.expired() && (se.type == SystemEventType::Suspend || se.type == SystemEventType::Exit))
            keepProgress();
    }));
}

void EditScreen::hide(const engine::scene::SceneEvent& e) {
    // Leaving the screen ends the session in memory; the file keeps it whole.
    keepProgress();
    // Progress is written in each phase, so the file is up to date before the transition begins.
    // The teardown waits for Did, because the strip and the texts are still on screen until then.
    if (e.phase != engine::scene::Phase::Did) return;
    stopKeepingProgress();
    // Without the strip and the number, the clock tick, the countdown and a
    // pending start find nothing to do.
    if (clockTimer) ttime::cancelTimer(clockTimer);
    clockTimer = 0;
    // beginSession() tests timeline.bar, so emptying the strip is what stops a start that was
    // requested less than 250 ms before leaving. Resetting countdownText does the same for
    // countdownTick().
    timeline = Timeline{};
    countdownText.reset();
    // Gives the device back its normal sleep timeout once the screen is left.
    engine::native::setIdleTimerEnabled(true);
    for (int id : listenerIds_) engine::input::removeListener(id);
    listenerIds_.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

void EditScreen::destroy(const engine::scene::SceneEvent&) {}

// ---- edit controls ------------------------------------------------------------------

void EditScreen::buildControls() {
    display::Group& v = view();
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const double cx = m.cx;
    // Centre line of the controls: 20 below the middle when the drawable area reaches left of
    // zero, otherwise 10 above it. buildStandbyOverlay() repeats the expression because its resume
    // control and check mark lie exactly over controls built here, so change both together.
    const double y0 = m.left < 0 ? m.cy + 20 : m.cy - 10;
    const std::weak_ptr<int> alive = alive_;

    // One tap handler and one touch handler serve the controls below. Once the screen is gone they
    // return false and let the event pass on, unlike the touch surface, which still takes it.
    auto tapHandler = [this, alive](const engine::input::TapEvent& e) {
        if (alive.expired()) return false;
        return onButtonTap(e);
    };
    auto touchHandler = [this, alive](const engine::input::TouchEvent& e) {
        if (alive.expired()) return false;
        return onButtonTouch(e);
    };
    // Places an image relative to the target's home (cx, y0) and stores its edit type as fields on
    // the image. The shared handlers get nothing but the event, so the fields are what tells one
    // control from another. A null type or extra leaves the field unset.
    auto control = [&](const std::string& path, double w, double dx, double dy, double alpha, const char* type,
                       const char* extra, const char* name) {
        auto image = addImage(v, path, cx + dx, y0 + dy, w, w, alpha);
        image->name = name;
        if (type) image->fields["editType"] = type;
        if (extra) image->fields["editTypeExtra"] = extra;
        return image;
    };
    // The alpha given here is the final one: prepareEntrance() records it as the goal and then
    // hides the text. Hints wait in place at a hundredth of their size instead of being moved
    // aside.
    auto hint = [&](const std::string& text, double size, double dx, double dy, double alpha) {
        auto t = addText(v, text, s.font1, size, cx + dx, y0 + dy, alpha);
        t->name = "hint:" + text;
        prepareEntrance(*t, 0, 0, 0.01);
        return t;
    };

    swipeTarget = v.addGroup();
    swipeTarget->name = "swipeTarget";
    swipeTarget->x = cx;
    swipeTarget->y = y0;
    // The home position is stored apart from x and y, which change when the target is moved, so it
    // can be found again.
    swipeTarget->fields["startx"] = cx;
    swipeTarget->fields["starty"] = y0;
    auto targetArea = swipeTarget->addRect(0, 0, 60, 60);
    targetArea->alpha = 0;
    swipeTargetImage = addImage(*swipeTarget, "img/targetx.png", 0, 0, 55, 55);
    prepareEntrance(*swipeTarget, 0, 0, 0.01);

    markerButton = control("img/marker.png", 45, 110, 0, 0.8, "mark", nullptr, "markerButton");
    // The marker and keep buttons listen for touches, so their handler sees a press from its first
    // phase. The other controls wait for a completed tap.
    markerButton->addTouchListener(touchHandler);
    prepareEntrance(*markerButton, 1, 0);
    auto addMarker = hint("ADD MARKER", 10, 110, 35, 0.8);

    standbyButton = v.addGroup();
    standbyButton->name = "standbyButton";
    standbyButton->x = cx - 110;
    standbyButton->y = y0;
    // Has to come before prepareEntrance(), which takes the current alpha as the goal. Set
    // afterwards, it would show the button at once and leave 1 as the recorded goal.
    standbyButton->alpha = 0.8;
    auto standbyArea = standbyButton->addRect(0, 0, 55, 55);
    standbyArea->alpha = 0;
    addImage(*standbyButton, "img/mediaInOut2.png", 0, 0, 52, 52, 0.9);
    standbyButton->fields["editType"] = "pause";
    standbyButton->addTapListener(tapHandler);
    // The four side controls wait further out in their own direction: standby to the left, marker
    // to the right, keep above, cut below. With dx = -1 this one goes from cx - 110 to cx - 170.
    prepareEntrance(*standbyButton, -1, 0);

    // Lies over standbyButton at the same place and carries the same type "pause", so a tap means
    // the same whichever of the two takes it.
    standbyPlay = control("img/play.png", 35, -110, 0, 1, "pause", nullptr, "standbyPlay");
    standbyPlay->addTapListener(tapHandler);
    prepareEntrance(*standbyPlay, -1, 0);
    auto standbyHint = hint("STANDBY", 10, -110, 35, 0.8);

    keepButton = control("qd/img/ui/check.png", 45, 0, -120, 0.8, "check", nullptr, "keepButton");
    keepButton->addTouchListener(touchHandler);
    prepareEntrance(*keepButton, 0, -1);
    auto swipeUp = hint("SWIPE UP", 12, 0, -88, 0.8);
    auto goodKeep = hint("Good/Keep", 10, 0, -74, 0.4);

    struct Corner {
        // Points at the member that is to hold the finished image, so one loop can both build the
        // icons and fill the members.
        std::shared_ptr<Image>* slot;
        const char* path;
        double dx, dy;
        const char* type;
        const char* extra;
        const char* name;
    };
    // Each corner lies between two side controls, 110 across and 120 up or down. The upper right
    // one, between keep and marker, carries "check" with the extra "mark"; the lower left one,
    // between standby and cut, carries "cut-pause".
    const Corner corners[] = {
        {&goodTakeIcon, "img/checkMark.png", 110, -120, "check", "mark", "goodTakeIcon"},
        {&keepStandbyIcon, "img/mediaInOut-keep.png", -110, -120, "pause", nullptr, "keepStandbyIcon"},
        {&blooperIcon, "img/imgGag.png", 110, 120, "gag", nullptr, "blooperIcon"},
        {&cutStandbyIcon, "img/mediaInOut-cut.png", -110, 120, "cut-pause", nullptr, "cutStandbyIcon"},
    };
    for (const Corner& c : corners) {
        *c.slot = control(c.path, 40, c.dx, c.dy, 0.1, c.type, c.extra, c.name);
        (*c.slot)->addTapListener(tapHandler);
        // The goal recorded here is the alpha 0.1 given to control(), so these icons come in only
        // faintly, where the side controls reach 0.8 or more.
        prepareEntrance(**c.slot, 0, 0, 0.01);
    }

    cutButton = control("qd/img/ui/close.png", 50, 0, 120, 0.8, "cancel", nullptr, "cutButton");
    cutButton->addTapListener(tapHandler);
    prepareEntrance(*cutButton, 0, 1);
    auto swipeDown = hint("SWIPE DOWN", 12, 0, 154, 0.8);
    auto badCut = hint("Bad/Cut", 10, 0, 168, 0.4);

    // The hints have no members of their own; this list is how the rest of the class can reach
    // them together.
    hintTexts = {swipeUp, goodKeep, swipeDown, badCut, addMarker, standbyHint};
}

// ---- sync overlay ---------------------------------------------------------------------

void EditScreen::buildSyncOverlay(const std::string& name, double inset) {
    display::Group& v = view();
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const double cx = m.cx;
    // Centre line of the camera and phone pictures; the title, the texts and the start button are
    // placed from it. With m.top = -44 and an inset of 44 it is 200, so the layout does not shift
    // with the height of the notch area.
    const double P = m.top + 200 + inset;
    const std::weak_ptr<int> alive = alive_;

    syncOverlay = v.addGroup();
    syncOverlay->name = "syncOverlay";
    auto bg = syncOverlay->addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    bg->fill = display::Paint::gradient(s.cc1, s.cc2, display::Paint::Direction::Down);
    // Taps and touches need separate listeners. With only one of them, the other kind would reach
    // the edit controls or the touch surface beneath before the session has begun.
    bg->addTapListener([](const engine::input::TapEvent&) { return swallow(); });
    bg->addTouchListener([](const engine::input::TouchEvent&) { return swallow(); });
    display::Group& o = *syncOverlay;

    addText(o, "Video Sync", s.btnfont1, 20, cx, P - 65);
    auto hand = [&](double x) {
        auto h = addImage(o, "img/hand.png", x, P - 30, 35, 35, 0.6);
        h->rotation = 140;
        animate(h, {{Property::Rotation, 155}}, 1000, 0, ttime::easing::continuousLoop, 0);
    };
    if (countdownMode) {
        addImage(o, "img/baseline_camera_alt_white_48dp.png", cx - 95, P, 45, 45, 0.7);
        addImage(o, "img/recording.png", cx - 81, P - 10, 11, 11);
        hand(cx - 120);
        addImage(o, "img/baseline_phone_iphone_white_48dp.png", cx + 95, P, 55, 55, 0.7);
        addImage(o, "img/baseline_sync_white_48dp.png", cx + 94, P - 2, 17, 17);
        countdownText = addText(o, "-", kMonoFont, 90, cx, P);
        countdownText->name = "countdownText";
        addText(o, name, s.font1, 20, cx, P + 75, 0.7);
        addText(o, "Press RECORD when count goes does to ZERO!", s.font1, 10, cx, P + 95, 0.5);
    } else {
        // Fetched in tap mode only; in the countdown mode the member is not set here. tapToSync()
        // and backToSetup() both test it.
        cameraDriver = getCamera("gopro");
        auto sync = addImage(o, "img/baseline_sync_white_48dp.png", cx, P, 40, 40, 0.5);
        animate(sync, {{Property::Rotation, -360}}, 6000, 0, ttime::easing::linear, 0);
        addImage(o, "img/baseline_camera_alt_white_48dp.png", cx - 80, P, 45, 45, 0.7);
        addImage(o, "img/recording.png", cx - 66, P - 10, 11, 11);
        hand(cx - 106);
        addImage(o, "img/baseline_phone_iphone_white_48dp.png", cx + 80, P, 55, 55, 0.6);
        addImage(o, "img/baseline_sync_white_48dp.png", cx + 79, P - 2, 17, 17);

        const double bw = m.Wv - 30, by = P + 85;
        auto start = o.addGroup();
        start->name = "startButton";
        auto rr = start->addRoundedRect(cx, by, bw, 80, 6);
        rr->setFillColor(hex(s.btnclr));
        addText(*start, "START RECORDING & SYNC", s.btnfont1, 18, cx, by - 10);
        addText(*start, name, s.font1, 16, cx, by + 10, 0.7);
        // Centre of the small icon, 15 in from the right and the top edge of the button. The
        // button is 80 high, hence by - 40 for its top.
        const double cornerX = cx + bw / 2 - 15, cornerY = by - 40 + 15;
        // Drawn before the recording icon, so that it spreads out from behind it: over 3.5 seconds
        // it grows to 1.6 times its size while it fades to nothing.
        auto pulse = addImage(*start, "img/paused.png", cornerX, cornerY, 15, 15);
        animate(pulse, {{Property::XScale, 1.6}, {Property::YScale, 1.6}, {Property::Alpha, 0}}, 3500, 0,
                ttime::easing::linear, 0);
        addImage(*start, "img/recording.png", cornerX, cornerY, 15, 15);
        start->addTapListener([this, alive](const engine::input::TapEvent&) {
            if (!alive.expired()) tapToSync();
            return true;
        });
        addText(o, "Press Start Recording & Sync and RECORD on your camera!", s.font1, 10, cx, P + 147, 0.7);
    }

    // The mode tabs.
    const double tabY = m.top + 70 + inset, tabW = m.Wv / 2 - 20;
    struct Tab {
        const char* caption;
        const char* sync;
        double x;
        bool inUse;
    };
    const Tab tabs[] = {{"Countdown Sync", "count", cx - m.Wv / 4 + 5, countdownMode},
                        {"Tap to Sync", "start", cx + m.Wv / 4 - 5, !countdownMode}};
    for (const Tab& t : tabs) {
        auto rr = o.addRoundedRect(t.x, tabY, tabW, 40, 6);
        rr->name = std::string("tab:") + t.sync;
        rr->setFillColor(hex(s.btnclr));
        // The value travels on the rectangle, where switchSyncMode() reads it from the event's
        // target. It must be a string that create() understands: "start" gives tap mode, anything
        // else the countdown.
        rr->fields["sync"] = t.sync;
        rr->addTapListener([this, alive](const engine::input::TapEvent& e) {
            if (!alive.expired()) switchSyncMode(e);
            return true;
        });
        auto caption = addText(o, t.caption, s.btnfont1, 14, t.x, tabY);
        if (!t.inUse) {
            rr->alpha = 0.3;
            caption->alpha = 0.8;
        } else {
            // A square turned by 45 degrees and centred on the tab's lower edge. Its upper half
            // merges with the tab in the same colour and the lower half shows as a pointer below
            // it.
            auto mark = o.addRoundedRect(t.x, tabY + 20, 14, 14, 1);
            mark->rotation = 45;
            mark->setFillColor(hex(s.btnclr));
        }
    }

    if (countdownMode) {
        // One above the first number shown, because countdownTick() lowers the value before it
        // draws. The first tick runs at once and shows 5; 0 follows five seconds later, and the
        // session begins 250 ms after that.
        countdownValue = 6;
        countdownTick();
    } else {
        countdownValue = 6;
    }
}

void EditScreen::buildSyncTopBar(double inset) {
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;
    display::Group& o = *syncOverlay;
    const double y = m.top + 25 + inset;
    // Shared by the band, the icon and the title. The latter two lie over the band and get it
    // themselves, so the whole bar answers alike.
    auto back = [this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) backToSetup();
        return true;
    };
    auto band = o.addRect(m.left + m.Wv / 2, y, m.Wv, 50);
    band->name = "syncTopBar";
    band->setFillColor(0, 0, 0);
    // Almost invisible: the band is there for its tap listener, not for its look.
    band->alpha = 0.01;
    band->addTapListener(back);
    addImage(o, "img/circle-back.png", m.left + 20, y, 28, 28, 0.7)->addTapListener(back);
    addText(o, "Start Sync", s.btnfont1, 20, m.left + 42, y, 0.9, display::TextAlign::Left)->addTapListener(back);
    auto logo = addImage(o, "img/logox2b.png", m.left + m.Wv - 30, y, 33, 33, 0);
    logo->xScale = logo->yScale = 0.01;
    animate(logo, {{Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, 1}}, 200);
}

// Shows one number and arranges the next tick itself, so there is no repeating timer to stop. The
// chain ends at 0, or when hide() has reset the text and the next tick returns at the first line.
void EditScreen::countdownTick() {
    if (!countdownText || countdownText->removed()) return;
    // The first tick, still at 6, is silent, so the screen does not open with a click. The later
    // ones, 5 down to 1 on entry, each sound once.
    if (countdownValue < 6) qd::app().audio->playSound("click1");
    --countdownValue;
    // The fade of the previous number starts after 400 ms and lasts 800, so it is still running
    // when the next tick comes at 1000. Without the cancel it would go on pulling alpha and scale
    // while the new number appears.
    ttime::cancelTransitions(countdownText.get());
    const std::weak_ptr<int> alive = alive_;
    countdownText->setText(std::to_string(std::max(countdownValue, 0)));
    if (countdownValue <= 0) {
        // Closes the 250 ms gap before the start: a tapToSync() arriving in it finds the request
        // made and does nothing.
        beginRequested = true;
        ttime::after(
            kStartDelayMs,
            [this, alive] {
                if (!alive.expired()) beginSession();
            },
            alive_);
        countdownText->alpha = 0;
        countdownText->xScale = countdownText->yScale = 1.2;
        animate(countdownText, {{Property::Alpha, 1}, {Property::XScale, 1}, {Property::YScale, 1}}, 200);
        return;
    }
    countdownText->alpha = 0;
    countdownText->xScale = countdownText->yScale = 0.3;
    animate(countdownText, {{Property::Alpha, 1}, {Property::XScale, 1}, {Property::YScale, 1}}, 200);
    animate(countdownText, {{Property::Alpha, 0.6}, {Property::XScale, 0.95}, {Property::YScale, 0.95}}, 800, 400);
    ttime::after(
        1000,
        [this, alive] {
            if (!alive.expired()) countdownTick();
        },
        alive_);
}

void EditScreen::beginSession() {
    // A start pending when the screen was left finds no strip; a second
    // request finds the session begun.
    if (sessionBegun_ || !timeline.bar || timeline.bar->removed()) return;
    // Set before startSession(), so that a call arriving from inside it, or from a second pending
    // timer, turns back at the guard above.
    sessionBegun_ = true;
    if (syncOverlay && !syncOverlay->removed()) {
        ttime::cancelTransitions(syncOverlay.get());
        animate(syncOverlay, {{Property::Alpha, 0}}, 250);
    }
    startSession();
}

// Requests the start for the tap mode. The start button, a continued session and a double press on
// the remote all come through here, and beginRequested lets only the first of them set a timer.
// When create() calls it, the delay also means that beginSession() runs after create() has
// returned.
void EditScreen::tapToSync() {
    if (cameraDriver || beginRequested) return;
    beginRequested = true;
    const std::weak_ptr<int> alive = alive_;
    ttime::after(
        kStartDelayMs,
        [this, alive] {
            if (!alive.expired()) beginSession();
        },
        alive_);
}

// Starts on two presses of "btn3" in quick succession. Presses at 1000 and 1300 ms start the
// session; at 1000 and 1400 they do not, and the second then counts as the first of a new pair. It
// does nothing in the countdown mode or once a session has begun.
void EditScreen::remoteStart(const engine::input::KeyEvent& event, double nowMillis) {
    if (recordingActive || countdownMode || sessionBegun_) return;
    const std::string name = shell().getKeyName(event.keyName);
    // A key without a name is dropped before it is recorded, so it does not break up a pair. A
    // different named key does, because it replaces remoteStartKey.
    if (name.empty()) return;
    if (remoteStartMillis && remoteStartKey == "btn3" && name == "btn3" &&
        nowMillis - *remoteStartMillis < kRemoteStartWindowMs) {
        tapToSync();
    }
    remoteStartMillis = nowMillis;
    remoteStartKey = name;
}

// Does not rebuild the overlay in place. It stores the choice and leaves for the reset scene;
// create() reads "startSync" when it next builds the screen, so the property must be set before
// the scene change. Tapping the tab already in use takes the same path.
bool EditScreen::switchSyncMode(const engine::input::TapEvent& event) {
    if (!event.target) return true;
    const auto it = event.target->fields.find("sync");
    if (it == event.target->fields.end() || !it->is_string()) return true;
    qd::app().setProp("startSync", *it);
    qd::app().gotoScene(kSceneResetEdit);
    return true;
}

// The driver may be null, as it is fetched only in tap mode. Its recording is stopped before the
// scene change, while the screen still holds it.
bool EditScreen::backToSetup() {
    if (cameraDriver) cameraDriver->stopRecording();
    qd::app().audio->playSound("click");
    qd::app().gotoScene(kSceneStartEdit);
    return true;
}

// ---- bottom bar -----------------------------------------------------------------------

void EditScreen::buildBottomBar() {
    display::Group& v = view();
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;

    bottomBar = v.addGroup();
    bottomBar->name = "bottomBar";
    // The group's origin is the left end of the bar at half its height of 40. Children therefore
    // count x from the screen's left edge and use y = 0 for the middle line.
    bottomBar->x = m.left;
    bottomBar->y = m.top + m.Hv - 20;
    display::Group& bar = *bottomBar;
    auto back = bar.addRect(m.Wv / 2, 0, m.Wv, 40);
    back->name = "bottomBarBack";
    back->setFillColor(0, 0, 0);
    back->alpha = 0.4;
    // Covers the full width beneath the quick buttons, so a tap that none of them takes opens the
    // menu, not only one on the HELP/MORE caption.
    back->addTapListener([this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) showMoreMenu();
        return true;
    });
    auto dots = addImage(bar, "img/3dots.png", m.Wv - 20, 0, 21, 21, 0.7);
    addText(bar, "HELP/MORE", s.btnfont1, 10, dots->x - 10.5 - 3, 0, 0.7, display::TextAlign::Right);
    keyEchoText = addText(bar, "", s.btnfont1, 10, m.Wv / 2, 0, 0.5);
    keyEchoText->name = "keyEchoText";

    struct Quick {
        double x;
        const char* path;
        double size;
        std::shared_ptr<Image>* icon;
        std::shared_ptr<engine::display::RoundedRect>* rr;
        // These functions capture `this` without a test of their own. The listener made in the
        // loop checks `alive` before it calls them, so they must not be handed on without such a
        // check.
        std::function<void()> onTap;
        const char* name;
    };
    QuickButtons& q = quickBtns;
    const Quick quick[] = {
        {20, "img/checkBold.png", 24, &q.swipeIcon, &q.swipeRr, [this] { closePanels(); }, "quick:swipe"},
        {55, "img/segmentIcon.png", 27, &q.segmentIcon, &q.segmentRr, [this] { showSegmentPanel(); }, "quick:segment"},
        {90, "qd/img/ui/star-rounded@4x.png", 21, &q.highlightIcon, &q.highlightRr, [this] { showHighlightPanel(); },
         "quick:highlight"},
        {125, "img/baseline_bookmark_white_48dp.png", 21, &q.tagIcon, &q.tagRr, [this] { showTagPanel(); },
         "quick:tag"},
    };
    for (const Quick& b : quick) {
        auto rr = bar.addRoundedRect(b.x, 0, 30, 30, 2);
        rr->name = b.name;
        rr->setFillColor(1, 1, 1);
        // Rectangle and icon both start at alpha 0. The pointers in the table put them into
        // quickBtns, through which they can be reached once the loop is over.
        rr->alpha = 0;
        rr->addTapListener([alive, fn = b.onTap](const engine::input::TapEvent&) {
            if (!alive.expired()) fn();
            return true;
        });
        *b.rr = rr;
        *b.icon = addImage(bar, b.path, b.x, 0, b.size, b.size, 0);
    }
    // Must follow the loop: q.tagRr is dereferenced here and is filled only by the last entry of
    // the table.
    addPluginQuickButton(bar, *q.tagRr);
}

// ---- HELP/MORE menu -------------------------------------------------------------------

bool EditScreen::showMoreMenu() {
    closePanels();
    // An open menu is removed first, so a repeated call replaces it and does not stack a second
    // one over it.
    closeMoreMenu();
    display::Group& v = view();
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;

    moreMenu = v.addGroup();
    moreMenu->name = "moreMenu";
    // Keeps touches from the touch surface, so no swipe edits while the menu is open. The Options
    // / Help panel does the opposite and lets them through.
    moreMenu->addTouchListener([](const engine::input::TouchEvent&) { return swallow(); });
    moreMenu->alpha = 0;
    animate(moreMenu, {{Property::Alpha, 1}}, 50);
    auto layer = moreMenu->addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    layer->name = "moreMenuLayer";
    layer->setFillColor(0, 0, 0);
    layer->alpha = 0.5;
    layer->addTapListener([this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) closeMoreMenu();
        return true;
    });

    const double w = m.Wv - 140, h = 320;
    auto menu = moreMenu->addGroup();
    menu->name = "moreMenuBox";
    // The box's children count from its top left corner, so this puts the right edge on the screen
    // edge. It slides from the middle to rest with its lower edge 40 above the bottom, directly on
    // the bottom bar.
    menu->x = m.left + m.Wv - w;
    menu->y = m.cy;
    auto box = menu->addRoundedRect(w / 2, h / 2, w, h, 2);
    box->setFillColor(s.cc2);
    animate(menu, {{Property::Y, m.top + m.Hv - 40 - h}}, 150, 50, ttime::easing::outSine);

    // Turns a plain function into a tap listener that tests `alive` first and takes the tap in
    // either case, so the entries of the table need no test.
    auto row = [alive](std::function<void()> fn) {
        return [alive, fn = std::move(fn)](const engine::input::TapEvent&) {
            if (!alive.expired()) fn();
            return true;
        };
    };
    struct Row {
        const char* caption;
        const char* img;
        std::function<void()> fn;
    };
    const Row rows[] = {
        {"Swipe to Edit", "img/checkBold.png", [this] { closePanels(); }},
        {"Tag Clips", "img/baseline_bookmark_white_48dp.png", [this] { showTagPanel(); }},
        {"New Highlight", "qd/img/ui/star-rounded@4x.png", [this] { showHighlightPanel(); }},
        {"Stream Segment", "img/segmentIcon.png", [this] { showSegmentPanel(); }},
        {"Undo Last Cut", "img/undo.png", [this] { showUndoLastCut(); }},
        {"Help / Info", "img/helpicon.png", [this] { showOptionsPanel(); }},
    };
    // Rows are 40 high and 42 apart. The six lie at 30 to 240, which leaves y at 282; the Close
    // row goes to 282 - 42 + 51 = 291 and ends at 311, inside the box of 320. Another row needs a
    // larger h.
    double y = 30;
    for (const Row& r : rows) {
        MenuButtonOptions o;
        o.w = w - 20;
        o.x = w / 2;
        o.y = y;
        o.img = r.img;
        o.onTap = row(r.fn);
        addMenuButton(*menu, r.caption, s.btnclr, 1, o);
        y += 42;
    }
    // Close gets no listener. The tap falls through to the dark layer behind the box, whose
    // listener closes the menu.
    MenuButtonOptions close;
    close.w = w - 20;
    close.x = w / 2;
    close.y = y - 42 + 51;
    addMenuButton(*menu, "Close", "", 0.3, close);
    return true;
}

// May be called with no menu open or with one already removed along with its parent, so callers
// need no test of their own.
void EditScreen::closeMoreMenu() {
    if (moreMenu && !moreMenu->removed()) moreMenu->removeSelf();
    moreMenu.reset();
}

// ---- Options / Help -------------------------------------------------------------------

bool EditScreen::showOptionsPanel() {
    closePanels();
    closeOptionsPanel();
    display::Group& v = view();
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const std::weak_ptr<int> alive = alive_;
    auto close = [this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) closeOptionsPanel();
        return true;
    };

    optionsPanel = v.addGroup();
    optionsPanel->name = "optionsPanel";
    display::Group& p = *optionsPanel;
    // Taps stop here; touches go on to the touch surface, so swipes still edit.
    auto layer = p.addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    layer->setFillColor(0, 0, 0);
    layer->alpha = 0.5;
    layer->addTapListener([](const engine::input::TapEvent&) { return swallow(); });
    const double pw = m.Wv - 40, ph = m.Hv - 60;
    auto panel = p.addRoundedRect(m.cx, m.top + m.Hv / 2, pw, ph, 5);
    panel->name = "optionsPanelBox";
    panel->fill = display::Paint::gradient(s.cc1, s.cc2, display::Paint::Direction::Down);
    // A tap on the panel closes it, except where a button takes the tap first. A tap on the margin
    // outside the panel is swallowed by the layer and leaves it open.
    panel->addTapListener(close);
    // The panel is 60 shorter than the screen and centred, so its top is at m.top + 30 and the
    // title comes to m.top + 70. The columns and both buttons are placed from this value.
    const double titleY = m.top + m.Hv / 2 - ph / 2 + 40;
    addText(p, "Options / Help", s.btnfont1, 18, m.cx, titleY);

    struct Legend {
        const char* img;
        const char* caption;
        double rotation = 0;
        double size = 25;
    };
    const std::vector<Legend> leftColumn = {{"img/checkBold.png", "Keep/Good"},
                                            {"qd/img/ui/close.png", "Cut/Bad"},
                                            {"img/mediaInOut2.png", "Standby", 180},
                                            {"img/marker.png", "Add Marker"}};
    const std::vector<Legend> rightColumn = {{"img/mediaInOut-cut.png", "Standby & Cut"},
                                             {"img/checkMark.png", "Mark Good Take"},
                                             {"img/imgGag.png", "Blooper Reel"},
                                             {"img/segmentIcon.png", "Stream Segment"},
                                             {"qd/img/ui/star-rounded@4x.png", "New Highlight", 0, 20}};
    auto column = [&](const std::vector<Legend>& items, double x) {
        double y = titleY + 60;
        for (const Legend& l : items) {
            auto image = addImage(p, l.img, x, y, l.size, l.size, 0.6);
            image->rotation = l.rotation;
            // 12.5 is half the standard icon size, used for each row, so the captions line up even
            // beside the star, which is only 20 wide.
            addText(p, l.caption, s.font1, 11, x + 12.5 + 6, y, 1, display::TextAlign::Left);
            y += 40;
        }
    };
    column(leftColumn, m.left + 45);
    column(rightColumn, m.cx + 20);
    // The factor 4 is the last index of the longer column, which has five rows. Adding a sixth
    // means raising it, or the guide button would cover the new row.
    const double lastRowY = titleY + 60 + 40 * 4;

    qd::ButtonStyle style;
    const Value& appStyle = qd::app().style;
    // Each level is tested before it is indexed. If the app's style has no "b1" button, the
    // default ButtonStyle is used.
    if (appStyle.is_object() && appStyle.contains("button") && appStyle["button"].is_object() &&
        appStyle["button"].contains("b1")) {
        style = qd::ButtonStyle::fromJson(appStyle["button"]["b1"]);
    }
    qd::ButtonOptions guide;
    guide.w = pw - 30;
    guide.x = m.cx;
    guide.y = lastRowY + 50;
    guide.color = s.btnclr;
    // Needs no `alive` test, because it captures nothing of the screen.
    guide.onTap = [](const engine::input::TapEvent&) {
        shell().onGoLink(productPageUrl(kPageUserGuide));
        return true;
    };
    auto guideButton = qd::app().ui->newButton(p, "Online User Guide", style, guide);
    if (guideButton.object) guideButton.object->fields["link"] = kPageUserGuide;
    if (guideButton.rect) guideButton.rect->alpha = 1;
    qd::ButtonOptions closeOptions;
    closeOptions.w = pw - 30;
    closeOptions.x = m.cx;
    closeOptions.y = lastRowY + 100;
    closeOptions.color = "000000";
    closeOptions.onTap = close;
    auto closeButton = qd::app().ui->newButton(p, "CLOSE", style, closeOptions);
    if (closeButton.rect) closeButton.rect->alpha = 0.3;
    return true;
}

void EditScreen::closeOptionsPanel() {
    if (optionsPanel && !optionsPanel->removed()) optionsPanel->removeSelf();
    optionsPanel.reset();
}

bool EditScreen::showUndoLastCut() {
    closeMoreMenu();
    const std::weak_ptr<int> alive = alive_;
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "Undo Last Cut";
    // The dialog is shown by the app, not inside this view, so it may outlast the screen. Both
    // buttons therefore test `alive` before they use it.
    buttons[0].func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (alive.expired()) return;
        undoLastCut();
        closeOptionsPanel();
    };
    buttons[1].t = "Cancel";
    buttons[1].func = [this, alive](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!alive.expired()) closeOptionsPanel();
    };
    qd::AlertOptions options;
    // Native text fields are drawn by the system over everything the engine paints, so the dialog
    // is told which ones to hide while it is open.
    options.hide = nativeFields();
    qd::app().showAlert("Brevola", "Undo Last Cut", buttons, options);
    return true;
}

// ---- standby layer -------------------------------------------------------------------

void EditScreen::buildStandbyOverlay(double inset) {
    display::Group& v = view();
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();
    const double y0 = m.left < 0 ? m.cy + 20 : m.cy - 10;
    const std::weak_ptr<int> alive = alive_;
    auto tapHandler = [this, alive](const engine::input::TapEvent& e) {
        if (alive.expired()) return false;
        return onButtonTap(e);
    };

    StandbyOverlay& o = standbyOverlay;
    o.group = v.addGroup();
    o.group->name = "standbyOverlay";
    // Built once and left invisible. The resume control and the check mark have an alpha of 0 of
    // their own besides, so raising the group's alone shows just the red cover.
    o.group->alpha = 0;
    // The header and the strip above it stay free; taps on the red stop here,
    // touches go on to the touch surface.
    const double coverTop = m.top + 95 + inset;
    auto red = o.group->addRect(m.left + m.Wv / 2, coverTop, m.Wv, m.Hv);
    // With the anchor at the top, y is the upper edge, so the cover starts below the header and
    // strip whatever its height. It is as tall as the screen and runs past the bottom, which
    // leaves no gap there.
    red->anchorY = 0;
    red->alpha = 0.7;
    red->fill = display::Paint::gradient({0.7, 0, 0}, {0.5, 0, 0}, display::Paint::Direction::Down);
    red->addTapListener([](const engine::input::TapEvent&) { return swallow(); });

    o.ccpp = o.group->addGroup();
    o.ccpp->name = "standbyResume";
    // Exactly where standbyButton stands, so in standby the resume control takes its place under
    // the finger.
    o.ccpp->x = m.cx - 110;
    o.ccpp->y = y0;
    o.ccpp->alpha = 0;
    // Invisible, and taller than the icon: 130 reaches 65 below the centre, past the two captions
    // at 36 and 47.
    auto area = o.ccpp->addRect(0, 0, 67, 130);
    area->alpha = 0;
    o.circle = addImage(*o.ccpp, "img/circle-full.png", 0, 0, 47, 47, 0.9);
    o.circle->setFillColor(1, 0, 0);
    // The same type as standbyButton, so entering and leaving standby go through the same handler.
    o.circle->fields["editType"] = "pause";
    o.circle->addTapListener(tapHandler);
    o.play = addImage(*o.ccpp, "img/mediaInOut2.png", 0, 0, 52, 52);
    o.tx = addText(*o.ccpp, "TAP/SWIPE", s.font1, 10, 0, 36);
    o.tx2 = addText(*o.ccpp, "RESUME", s.font1, 10, 0, 47);

    // Lies over keepButton, 120 above the centre line, and carries the same type "check".
    o.check = addImage(*o.group, "qd/img/ui/check.png", m.cx, y0 - 120, 45, 45, 0);
    o.check->name = "standbyCheck";
    o.check->fields["editType"] = "check";
    o.check->addTapListener(tapHandler);
}

// ---- registration ---------------------------------------------------------------------

void registerEditSessionScenes() {
    // The factory makes a new EditScreen whenever the engine asks for the scene, so the session
    // flags start afresh with each object. The reset scene is registered along with it because
    // switchSyncMode() goes there.
    engine::scene::registerScene(kSceneEditSession, [] { return std::make_unique<EditScreen>(); });
    registerResetEditScene();
}

}  // namespace brevola
