/*
 * Answers tracking status queries and authorization requests through one replaceable backend. The
 * desktop backend takes its starting status and its answer from the settings and calls back from a
 * timer; the fake collects callbacks until answer() releases them. Both call listeners through
 * guard and skip empty callbacks.
 */
#include "engine/platform/tracking.h"
#include "engine/platform/detail/desktop_settings.h"

#include "engine/core/errors.h"
#include "engine/time/timers.h"

namespace engine::tracking {
namespace {

bool knownStatus(const std::string& s) {
    return s == "authorized" || s == "denied" || s == "notDetermined" || s == "restricted";
}

std::string statusSetting(const platform::DesktopSettings& settings, const char* name, const char* fallback) {
    auto value = settings.get(name, fallback);
    // A misspelt setting is logged and replaced, so the backend holds only the four known
    // statuses.
    if (knownStatus(value)) return value;
    log(std::string("desktop settings: ") + name + " \"" + value + "\" is no tracking status; using " + fallback);
    return fallback;
}

class DesktopTracking : public TrackingBackend {
public:
    explicit DesktopTracking(const platform::DesktopSettings& settings)
        : status_(statusSetting(settings, "tracking_status", "notDetermined")),
          answer_(statusSetting(settings, "tracking_answer", "authorized")) {}
    std::string status() const override { return status_; }
    void request(TrackingCallback callback) override {
        // The status changes during the request, before the callback runs. With the default
        // settings a first request turns "notDetermined" into "authorized", and a second one finds
        // that and leaves it.
        if (status_ == "notDetermined") status_ = answer_;
        // The timer gets its own copy of the answer, so it needs nothing from this object when it
        // fires.
        std::string answer = status_;
        time::after(0, [callback = std::move(callback), answer] {
            if (callback) guard("tracking callback", [&] { callback(answer); });
        });
    }

private:
    std::string status_, answer_;
};

struct State {
    std::unique_ptr<TrackingBackend> backend;
    bool test = true;
};
State& state() {
    static State s;
    return s;
}
TrackingBackend& backend() {
    auto& s = state();
    if (!s.backend) s.backend = std::make_unique<FakeTracking>();
    return *s.backend;
}

}  // namespace

std::unique_ptr<TrackingBackend> makeDesktopBackend(const platform::DesktopSettings& settings) {
    return std::make_unique<DesktopTracking>(settings);
}

std::string status() { return backend().status(); }
void requestAuthorization(TrackingCallback callback) { backend().request(std::move(callback)); }

void FakeTracking::answer(const std::string& newStatus) {
    current = newStatus;
    // Takes the waiting list away first: a callback that requests again joins the emptied pending_
    // and waits for the next answer() instead of growing the list being walked.
    auto waiting = std::move(pending_);
    pending_.clear();
    for (auto& cb : waiting) {
        if (cb) guard("tracking callback", [&] { cb(newStatus); });
    }
}

void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    if (test) {
        s.backend = std::make_unique<FakeTracking>();
    } else {
        // Settings are loaded anew on each desktop install, so a reset returns to the configured
        // starting status.
        s.backend = makeDesktopBackend(platform::DesktopSettings::load());
    }
}
void resetBackend() { installBackend(state().test); }
void setBackend(std::unique_ptr<TrackingBackend> b) { state().backend = std::move(b); }
FakeTracking* fake() { return dynamic_cast<FakeTracking*>(&backend()); }

}  // namespace engine::tracking
