// The session clock: the engine clock plus an offset. The engine clock stands
// still while the app is suspended, but the camera films on, so at a resume
// (and when a session of an earlier run is continued) the offset is taken
// from the wall clock: first to the second, then to the millisecond once the
// hidden web view's time page has answered.
#include <cmath>
#include <cstdio>

#include "app/main-ui.h"
#include "app/sceneEditSession.h"
#include "engine/native/text_field.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"

namespace brevola {

namespace ttime = engine::time;

double EditScreen::clockReading() const { return ttime::now() + clockOffset; }

double EditScreen::sessionTimeNow() const { return clockReading() - sessionStartMillis; }

std::string EditScreen::formatClock(double ms) {
    const double rounded = std::floor(ms / 1000.0 + 0.5);
    const long long s = rounded > 0 ? static_cast<long long>(rounded) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
    return text;
}

void EditScreen::startClock() {
    clockOffset = 0;
    sessionStartMillis = ttime::now();
    lastEditTime = sessionStartMillis;
    suspendMillis.reset();
    resumeTime.reset();
    std::shared_ptr<EditSession> record = currentSession;
    const double wallMs = ttime::wallMillis();
    startWallMillis = std::floor(wallMs);
    if (record) {
        record->start = sessionStartMillis;
        record->time = std::floor(wallMs / 1000);
    }
    tickClock();
    // The answer fills `timems` of the record this start made, and of no
    // other: a continued record replacing it keeps its own.
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<EditSession> made = record;
    shell().getJavascriptTime([this, alive, made](double wallMs) {
        if (alive.expired()) return;
        auto r = made.lock();
        if (r && r == currentSession && !sessionSaved && !r->timems) r->timems = wallMs;
        engine::native::setKeyboardFocus(nullptr);
    });
}

void EditScreen::continueClock() {
    if (!currentSession || !currentSession->timems) return;
    const double wallMs = std::floor(ttime::wallMillis());
    clockOffset = wallMs - *currentSession->timems;
}

void EditScreen::tickClock() {
    if (clockTimer) ttime::cancelTimer(clockTimer);
    clockTimer = 0;
    if (!clockRunning || !timeline.barTx || !timeline.cuttime) return;
    timeline.barTx->setText(formatClock(sessionTimeNow()));
    timeline.cuttime->setText(formatClock(clockReading() - lastEditTime.value_or(sessionStartMillis)));
    clockTimer = ttime::after(
        1000,
        [this] {
            clockTimer = 0;
            tickClock();
        },
        alive_);
}

void EditScreen::sysTimeUpdate(const std::string& kind) {
    // Only a running session is re-based; after the save nothing of the
    // record or its clock changes any more.
    if (!currentSession || sessionSaved) return;
    if (kind == "suspend") {
        suspendMillis = ttime::now();
        return;
    }
    if (kind != "resume") return;
    resumeTime = std::floor(ttime::wallSeconds());
    if (suspendMillis && currentSession->time) {
        clockOffset = (*resumeTime - *currentSession->time) * 1000 - (*suspendMillis - sessionStartMillis);
    }
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<EditSession> asked = currentSession;
    shell().getJavascriptTime([this, alive, asked](double wallMs) {
        if (alive.expired()) return;
        auto r = asked.lock();
        if (r && r == currentSession && !sessionSaved) {
            if (!r->timems) {
                // This request replaced the start's, whose answer never comes:
                // the start's wall-clock time is this answer less the session
                // time elapsed, which the coarse offset gives to the second.
                r->timems = wallMs - sessionTimeNow();
            }
            clockOffset = wallMs - *r->timems - (ttime::now() - sessionStartMillis);
        }
        engine::native::setKeyboardFocus(nullptr);
    });
}

}  // namespace brevola
