// The session start: the record, the clock, the strip, the plug-in panel, the
// tag list, the usage event, the edit controls coming in, and the
// continuation of an unsaved session from the in-progress file.
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/native/system.h"
#include "engine/time/transitions.h"
#include "qd/app-sync.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace brevola {

namespace {

namespace display = engine::display;
namespace ttime = engine::time;
using ttime::Property;

// A field prepareEntrance stored, or the fallback.
double field(const display::DisplayObject& o, const char* key, double fallback) {
    const auto it = o.fields.find(key);
    return it != o.fields.end() && it->is_number() ? it->get<double>() : fallback;
}

void moveIn(const std::shared_ptr<display::DisplayObject>& o, std::vector<ttime::PropertyTarget> values, double time,
            double delay, ttime::Easing easing = ttime::easing::linear) {
    if (!o) return;
    ttime::TransitionSpec t;
    t.values = std::move(values);
    t.time = time;
    t.delay = delay;
    t.easing = easing;
    ttime::transitionTo(o, std::move(t));
}

std::string nonEmptyText(const Value& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

void EditScreen::holdContentSync() {
    if (!qd::app().sync) return;
    qd::app().sync->setDeferred(true);
    contentSyncHold = std::shared_ptr<void>(nullptr, [](void*) {
        if (qd::App* a = qd::loadedApp(); a && a->sync) a->sync->setDeferred(false);
    });
}

void EditScreen::startSession() {
    // A start pending when the screen was left finds no strip.
    if (!timeline.bar || timeline.bar->removed()) return;
    // One start per entry: a second tap on START, a third remote key press or
    // a remote start after the save would otherwise replace the record and
    // restart the clock in the middle of (or after) the session.
    if (sessionStarted) return;
    sessionStarted = true;

    engine::native::setIdleTimerEnabled(false);
    qd::app().logEvent("session", "start", "1");
    holdContentSync();

    sessionSaved = false;
    recordingActive = true;
    clockRunning = true;
    clockOffset = 0;

    auto record = std::make_shared<EditSession>();
    record->ver = 1;
    const Value name = qd::app().getVariable("sessionName");
    record->name = name.is_string() ? name.get<std::string>() : std::string(kDefaultSessionName);
    currentSession = record;

    // Suspend and resume reach the screen that holds the session; a screen
    // left since finds no current screen and nothing happens.
    shell().sysTimeUpdate = [](const std::string& kind) {
        if (auto* screen = EditScreen::current()) screen->sysTimeUpdate(kind);
    };
    shell().finishSaveInfo = [] {
        if (auto* screen = EditScreen::current()) screen->finishSaveInfo();
    };

    const std::string plugin = nonEmptyText(qd::app().getProp("plugin"));
    if (!plugin.empty()) {
        record->plugins = std::vector<std::string>{plugin};
        quickBtns.customIcon = quickBtns.customIconSet;
        openPluginPanel();
    }

    startClock();
    startTimeline();
    bringControlsIn();

    tagList = tagsInUse(qd::app().getProp("clipTags"));

    if (qd::values::isTrue(qd::app().getVariable("sessionContinue"))) {
        qd::app().setVariable("sessionContinue", false);
        if (auto loaded = readProgressFile()) {
            currentSession = std::make_shared<EditSession>(std::move(*loaded));
            if (currentSession->plugins && !currentSession->plugins->empty()) {
                // The panel opened above holds the new record; the plug-in
                // now works on the loaded one.
                closePanels();
                openPluginPanel();
            }
            continueClock();
            tickClock();
            showContinuedName();
        }
    }
    // From here the in-progress file holds the session (the file just read
    // has been taken in; an unusable one is replaced).
    startKeepingProgress();
}

// A continued session keeps the name it was started with, whatever the setup
// screen's field held: the header and the summary show that one.
void EditScreen::showContinuedName() {
    if (!currentSession || !currentSession->name || currentSession->name->empty()) return;
    const std::string name = *currentSession->name;
    qd::app().setVariable("sessionName", name);
    if (!header || !header->t2 || header->t2->removed()) return;
    header->t2->setText(display::fitText(name, header->t2->font(), header->t2->fontSize(), headerNameRoom));
    if (cutCountText && !cutCountText->removed()) cutCountText->x = header->gox.value_or(0) + header->t2->width() + 3;
}

void EditScreen::bringControlsIn() {
    const std::shared_ptr<display::DisplayObject> buttons[] = {markerButton, cutButton, keepButton, standbyButton};
    for (const auto& b : buttons) {
        if (!b) continue;
        moveIn(b,
               {{Property::X, field(*b, "xx", b->x)},
                {Property::Y, field(*b, "yy", b->y)},
                {Property::Alpha, field(*b, "goalpha", 1)}},
               200, 200, ttime::easing::outSine);
    }
    if (standbyPlay) {
        moveIn(standbyPlay,
               {{Property::X, field(*standbyPlay, "xx", standbyPlay->x)},
                {Property::Y, field(*standbyPlay, "yy", standbyPlay->y)},
                {Property::Alpha, 0}},
               200, 200, ttime::easing::outSine);
    }
    for (const auto& hint : hintTexts) {
        if (!hint) continue;
        moveIn(hint, {{Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, field(*hint, "goalpha", 1)}}, 200,
               300);
    }
    if (swipeTarget) {
        moveIn(swipeTarget,
               {{Property::Rotation, 180}, {Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, 0.6}}, 200,
               400);
    }
    const double cornerAlpha = goodTakeIcon ? field(*goodTakeIcon, "goalpha", 0.1) : 0.1;
    for (const auto& icon : {goodTakeIcon, keepStandbyIcon}) {
        if (icon)
            moveIn(icon, {{Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, cornerAlpha}}, 200, 800);
    }
    for (const auto& icon : {blooperIcon, cutStandbyIcon}) {
        if (icon) {
            moveIn(icon,
                   {{Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, field(*icon, "goalpha", 0.1)}}, 100,
                   800);
        }
    }
    showEditStateIcons(true);
}

}  // namespace brevola
