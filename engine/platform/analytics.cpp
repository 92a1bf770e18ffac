/*
 * Routes analytics calls to one process-wide backend, created as a recording fake if nothing was
 * installed. Events pass only after init has been called on the current backend: installing,
 * resetting or replacing the backend clears that flag, so init must follow each of these.
 */
#include "engine/platform/analytics.h"

#include "engine/core/errors.h"

namespace engine::analytics {
namespace {

class DesktopAnalytics : public AnalyticsBackend {
public:
    void init(const std::string& key) override { log("analytics: init with key \"" + key + "\""); }
    void logEvent(const std::string& name, const nlohmann::json& params) override {
        log("analytics: " + name + " " + params.dump());
    }
};

struct State {
    std::unique_ptr<AnalyticsBackend> backend;
    bool test = true;
    bool initialized = false;
};
State& state() {
    static State s;
    return s;
}
AnalyticsBackend& backend() {
    auto& s = state();
    // Created on first use, so a caller that never installs a backend still gets a working one,
    // and backend() can return a reference.
    if (!s.backend) s.backend = std::make_unique<FakeAnalytics>();
    return *s.backend;
}

}  // namespace

void init(const std::string& key) {
    state().initialized = true;
    backend().init(key);
}

bool initialized() { return state().initialized; }

void logEvent(const std::string& name, const nlohmann::json& params) {
    if (!state().initialized) {
        log("analytics: event \"" + name + "\" before init; dropped");
        return;
    }
    backend().logEvent(name, params);
}

void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    s.initialized = false;
    if (test) {
        s.backend = std::make_unique<FakeAnalytics>();
    } else {
        s.backend = std::make_unique<DesktopAnalytics>();
    }
}
// Rebuilds the kind last chosen through installBackend, discarding any custom backend and recorded
// events.
void resetBackend() { installBackend(state().test); }
void setBackend(std::unique_ptr<AnalyticsBackend> b) {
    state().initialized = false;
    state().backend = std::move(b);
}
// Null when the current backend is not a FakeAnalytics.
FakeAnalytics* fake() { return dynamic_cast<FakeAnalytics*>(&backend()); }

}  // namespace engine::analytics
