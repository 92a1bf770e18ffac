// The setup screen's GET READY row with its clock, the camera time check
// ("CHECK TIMES", which shows this device's clock ticking so that the user can
// set the camera's clock close to it) and the welcome dialog for a phone whose
// desktop companion has not yet used its sync code.
#include <cstdint>
#include <string>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneStartEdit.h"
#include "engine/codec/date.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/app-utils.h"
#include "qd/app.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::time::Property;
using startedit::addLabel;
using startedit::buttonColor;
using startedit::tween;

namespace {

// Fixed-width, so the clock text keeps its width while the digits change from tick to tick.
constexpr const char* kMonoFont = "UbuntuMono-Regular.ttf";
// The clock text is rebuilt from the wall clock on each tick, so small timer delays do not add up.
constexpr double kTickMs = 1000;
// Counted from the tap on "READY TO RECORD VIDEO", which also closes the welcome alert; the pause
// keeps the two alerts from overlapping in the same moment.
constexpr double kTimeCheckAfterWelcomeMs = 800;

// The local date and time in the platform's default representation.
std::string clockText() {
    // The cast hands over whole seconds, so any fraction of the current second is dropped.
    return engine::codec::formatLocalTime("%c", static_cast<std::int64_t>(ttime::wallSeconds()));
}

// A tap listener that opens the camera time check.
display::TapListener opensTimeCheck(StartEditScreen* screen, std::weak_ptr<int> life) {
    // The raw pointer may be used only after the check of `life`, since the listener does not keep
    // the screen alive. The tap is taken even when the screen is gone.
    return [screen, life](const engine::input::TapEvent&) {
        if (!life.expired()) screen->showTimeCheck();
        return true;
    };
}

}  // namespace

// ---- GET READY row and the screen clock ------------------------------------------------------

void StartEditScreen::buildGetReady(double y) {
    // Builds the row around the centre line `y` and leaves the clock showing "...". updateTimeTx
    // fills it in and keeps it going, so this must run first: without a clock the tick stops at
    // once.
    Shell& s = shell();
    const auto m = ScreenMeasures::current();
    auto& v = view();
    const std::weak_ptr<int> life = alive;
    // Everything in the row hangs off this x. With cx = 160 the camera is centred at 90, the hand
    // at 60, the dot at 103, and both texts start at 116.
    const double iconX = m.cx - 70;

    auto row = v.addGroup();
    row->name = "getReady";
    auto camera = row->addImage("img/baseline_camera_alt_white_48dp.png", 34, 34);
    camera->x = iconX;
    camera->y = y;
    camera->alpha = 0.7;
    camera->name = "getReadyCamera";
    camera->addTapListener(opensTimeCheck(this, life));
    // The dot covers the camera's upper right corner: its right edge is at iconX + 13 + 4, the
    // camera's at iconX + 17. It carries the same listener, so a tap there opens the time check
    // too.
    auto dot = row->addImage("img/recordDot.png", 8, 8);
    dot->x = iconX + 13;
    dot->y = y - 12;
    dot->setFillColor(0.85, 0, 0);
    dot->addTapListener(opensTimeCheck(this, life));

    // The hand points at the camera from its upper left and bobs without end.
    auto hand = row->addImage("img/hand.png", 24, 24);
    hand->x = iconX - 30;
    hand->y = y - 14;
    hand->rotation = 140;
    hand->alpha = 0.4;
    // At the end of its bob the hand reaches over the camera's edge; with touch off it cannot take
    // a tap meant for the camera.
    hand->touchEnabled = false;
    {
        ttime::TransitionSpec bob;
        // The targets are absolute and are read from the resting position, so x and y have to be
        // set before this.
        bob.values = {{Property::X, hand->x + 4}, {Property::Y, hand->y + 4}};
        bob.time = 1000;
        bob.easing = ttime::easing::continuousLoop;
        bob.iterations = 0;
        ttime::transitionTo(hand, std::move(bob));
    }

    auto ready = addLabel(*row, "GET READY", iconX + 26, y - 7, s.btnfont1, 14, 1, 0);
    ready->addTapListener(opensTimeCheck(this, life));
    const display::TextOptions o{.text = "...", .x = iconX + 26, .y = y + 10, .font = kMonoFont, .fontSize = 10};
    screenClock = row->addText(o);
    // Pins the left edge, so the clock starts right below "GET READY" and grows to the right when
    // "..." becomes a full date.
    screenClock->anchorX = 0;
    screenClock->setFillColor(1, 1, 1);
    screenClock->alpha = 0.5;
    screenClock->name = "screenClock";
    screenClock->addTapListener(opensTimeCheck(this, life));
}

// Writes the time, then arms a single timer that calls it again, so one call keeps the clock
// running. Each call from outside arms a chain of its own.
void StartEditScreen::updateTimeTx() {
    // 1. The tick ends with the screen's clock.
    if (!screenClock || screenClock->removed()) return;
    // 2-3.
    const std::string now = clockText();
    // Both clocks get the same string, so the row and the dialog never show different seconds
    // after a tick.
    screenClock->setText(now);
    // The dialog is held weakly: once its clock text is gone the lock fails and only the row is
    // updated.
    if (auto d = dialogClock.lock()) d->setText(now);
    // 4.
    const std::weak_ptr<int> life = alive;
    // Passing `alive` ties the timer to the screen, and the callback checks `life` again before it
    // touches `this`.
    ttime::after(
        kTickMs,
        [this, life] {
            if (!life.expired()) updateTimeTx();
        },
        alive);
}

// ---- camera time check --------------------------------------------------------------------------

void StartEditScreen::showTimeCheck() {
    // Opens an alert without buttons and lays out its own content inside it, from the top edge
    // down. It starts no timer: its clock is driven by the tick of updateTimeTx.
    Shell& s = shell();
    const auto m = ScreenMeasures::current();
    std::vector<qd::AlertOption> none;
    qd::AlertOptions o;
    o.minHeight = 290;
    o.minWidth = m.Wv - 20;
    o.hide = nativeFields();
    auto box = startedit::contentBox(qd::app().showAlert("CHECK TIMES", "", none, o));
    // Without a box or its background there is nothing to measure, so no content is added and
    // timeCheckDialog keeps its former value.
    if (!box || !box->rr) return;
    timeCheckDialog = box;
    box->name = "timeCheck";
    // The options set only minimum sizes, so the real size is measured. rr->y is the middle: with
    // H = 290 and rr->y = 0, top is -145 and the OK button lies at 110.
    const double W = box->rr->width(), H = box->rr->height();
    const double top = box->rr->y - H / 2;

    // 2.
    double y = top + 46;
    for (const char* line :
         {"The time on your camera needs to be close to the", "time on this device.  This helps Brevola",
          "match your edit sessions with recorded media."}) {
        addLabel(*box, line, 0, y, s.font1, 10, 0.7);
        y += 13;
    }
    // 3.
    addLabel(*box, "THIS DEVICE", 0, top + 104, s.btnfont1, 16);
    display::TextOptions c;
    // Stays until the next tick of updateTimeTx, about a second at most while the tick runs.
    c.text = "...";
    c.y = top + 126;
    c.font = kMonoFont;
    c.fontSize = 14;
    c.align = display::TextAlign::Center;
    auto clock = box->addText(c);
    clock->setFillColor(1, 1, 1);
    clock->alpha = 0.7;
    clock->name = "dialogClock";
    // This hand-over is what lets updateTimeTx find the text.
    dialogClock = clock;
    // 4.
    addLabel(*box, "YOUR CAMERA", 0, top + 160, s.btnfont1, 16);
    auto camera = box->addImage("img/baseline_camera_alt_white_48dp.png", 30, 30);
    camera->y = top + 186;
    camera->alpha = 0.6;
    addLabel(*box, "CHECK CAMERA TIME / DST SETTINGS", 0, top + 208, s.btnfont1, 10, 0.7);
    // 5. No handler of its own: a tap anywhere closes the dialog.
    auto ok = box->addRoundedRect(0, top + H - 35, W - 20, 50, 5);
    ok->setFillColor(buttonColor());
    ok->name = "timeCheckOk";
    addLabel(*box, "OK, LET'S GO", 0, ok->y + 1, s.btnfont1, 20);
}

// ---- welcome dialog ----------------------------------------------------------------------------------

void StartEditScreen::showWelcome() {
    // Same frame as showTimeCheck: an alert without buttons, measured first and then filled. Its
    // lower button chains to the time check.
    Shell& s = shell();
    const auto m = ScreenMeasures::current();
    std::vector<qd::AlertOption> none;
    qd::AlertOptions o;
    o.minHeight = 280;
    o.minWidth = m.Wv - 20;
    o.hide = nativeFields();
    auto box = startedit::contentBox(qd::app().showAlert("Brevola Edit Session", "", none, o));
    if (!box || !box->rr) return;
    welcomeDialog = box;
    box->name = "welcome";
    const double W = box->rr->width(), H = box->rr->height();
    const double top = box->rr->y - H / 2;
    const std::weak_ptr<int> life = alive;

    // 2.
    addLabel(*box, "EDIT YOUR NEXT VIDEO FASTER", 0, top + 44, s.font1, 12, 0.7);

    // 5. The emblem: a turning ring with four icons around it.
    const double emblemY = top + 112;
    auto ring = box->addImage("img/circle1.png", 74, 74);
    ring->y = emblemY;
    // The ring turns from the start but is invisible for the first 600 ms; it fades in as the last
    // icon, due at 500 + 150 ms, settles.
    ring->alpha = 0;
    ring->touchEnabled = false;
    tween(ring, {{Property::Alpha, 0.2}}, 500, 600);
    {
        ttime::TransitionSpec turn;
        // A full turn ends where it began, so the endless repeat shows no jump.
        turn.values = {{Property::Rotation, 360}};
        turn.time = 3000;
        turn.iterations = 0;
        ttime::transitionTo(ring, std::move(turn));
    }
    struct Around {
        const char* image;
        double dx, dy, delay;
    };
    // Offsets are from the emblem's centre, with negative dy upwards. The delays bring in left,
    // right, top and bottom, 100 ms apart.
    const Around icons[] = {{"img/marker.png", -48, 0, 200},
                            {"img/mediaInOut2.png", 0, -42, 400},
                            {"img/checkBold.png", 48, 0, 300},
                            {"img/targetx.png", 0, 42, 500}};
    for (const auto& a : icons) {
        auto icon = box->addImage(a.image, 20, 20);
        icon->x = a.dx;
        icon->y = emblemY + a.dy;
        // Each icon starts as a transparent speck; outBack carries the scale slightly past 1
        // before it settles.
        icon->xScale = icon->yScale = 0.01;
        icon->alpha = 0;
        icon->touchEnabled = false;
        tween(icon, {{Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, 0.7}}, 150, a.delay,
              ttime::easing::outBack);
    }

    // 3-4. Two boxes near the bottom; only the lower one does something (besides closing).
    const double boxW = W - 15;
    // Both boxes are 50 high, so a step of 58 leaves a gap of 8 between them, and the lower one
    // ends 11 above the alert's edge.
    const double readyY = top + H - 36, demoY = readyY - 58;
    auto demo = box->addRoundedRect(0, demoY, boxW, 50, 5);
    demo->setFillColor(buttonColor());
    demo->alpha = 0.4;
    demo->name = "welcomeDemo";
    addLabel(*box, "Try Brevola Demo", 0, demoY + 1, s.btnfont1, 15);
    auto ready = box->addRoundedRect(0, readyY, boxW, 50, 5);
    ready->setFillColor(buttonColor());
    ready->name = "welcomeReady";
    auto readyText = addLabel(*box, "READY TO RECORD VIDEO", 0, readyY + 1, s.btnfont1, 15);
    // The caption lies on top of the box; with touch off, a tap on it reaches the box, which holds
    // the listener.
    readyText->touchEnabled = false;
    // Returns false: the tap goes on to the alert, which closes.
    ready->addTapListener([this, life](const engine::input::TapEvent&) {
        // The timer is given the weak `life`, so waiting for it does not keep the screen alive.
        ttime::after(
            kTimeCheckAfterWelcomeMs,
            [this, life] {
                if (!life.expired()) showTimeCheck();
            },
            life);
        return false;
    });
}

// ---- global operation --------------------------------------------------------------------------

bool updateTimeTx() {
    // True means that a setup screen was there to be called, not that its clock was running.
    if (auto* s = StartEditScreen::current()) {
        s->updateTimeTx();
        return true;
    }
    return false;
}

}  // namespace brevola
