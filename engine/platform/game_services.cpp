/*
 * Forwards game service calls to a single shared backend. The desktop one only logs and drops the
 * listeners it is given, so a caller there gets no event back and must not wait for one. The fake
 * records each call and keeps the listeners until a test plays the platform's part through answer.
 * With nothing installed, the fake is used.
 */
#include "engine/platform/game_services.h"

#include "engine/core/errors.h"

namespace engine::gameservices {
namespace {

class DesktopGameServices : public GameServicesBackend {
public:
    void init(GameServiceListener) override { log("game services: init (none on the desktop)"); }
    void login(GameServiceListener) override { log("game services: login (none on the desktop)"); }
    bool isLoggedIn() const override { return false; }
    void submitScore(const std::string& board, double value) override {
        log("game services: submit score " + std::to_string(value) + " to \"" + board + "\"");
    }
    void unlockAchievement(const std::string& achievement) override {
        log("game services: unlock achievement \"" + achievement + "\"");
    }
    void showLeaderboards(const std::string& timeScope) override {
        log("game services: show leaderboards (" + timeScope + ")");
    }
};

struct State {
    std::unique_ptr<GameServicesBackend> backend;
    bool test = true;
};
State& state() {
    static State s;
    return s;
}
GameServicesBackend& backend() {
    auto& s = state();
    if (!s.backend) s.backend = std::make_unique<FakeGameServices>();
    return *s.backend;
}

}  // namespace

void init(GameServiceListener listener) { backend().init(std::move(listener)); }
void login(GameServiceListener listener) { backend().login(std::move(listener)); }
bool isLoggedIn() { return backend().isLoggedIn(); }
void submitScore(const std::string& board, double value) { backend().submitScore(board, value); }
void unlockAchievement(const std::string& achievement) { backend().unlockAchievement(achievement); }
void showLeaderboards(const std::string& timeScope) { backend().showLeaderboards(timeScope); }

void FakeGameServices::init(GameServiceListener listener) {
    calls.push_back({"init", "", 0});
    // A later init replaces the stored listener, so only the newest one hears the answer; login
    // keeps its own separately.
    initListener_ = std::move(listener);
}
void FakeGameServices::login(GameServiceListener listener) {
    calls.push_back({"login", "", 0});
    loginListener_ = std::move(listener);
}
void FakeGameServices::submitScore(const std::string& board, double value) {
    calls.push_back({"submitScore", board, value});
}
void FakeGameServices::unlockAchievement(const std::string& achievement) {
    calls.push_back({"unlockAchievement", achievement, 0});
}
void FakeGameServices::showLeaderboards(const std::string& timeScope) {
    calls.push_back({"showLeaderboards", timeScope, 0});
}
// The event type picks the listener: "init" goes to the init listener and any other type to the
// login one. The login state changes before the listener runs, so a listener that asks isLoggedIn
// already sees true. It changes even when nobody listens and the result is false.
bool FakeGameServices::answer(const GameServiceEvent& event) {
    if (event.type == "login" && !event.isError) loggedIn = true;
    // This is a copy, so a listener that calls init or login again can replace the stored function
    // without destroying the one still running.
    auto listener = event.type == "init" ? initListener_ : loginListener_;
    if (!listener) return false;
    guard("game services listener", [&] { listener(event); });
    return true;
}

// The new backend starts fresh: recorded calls, stored listeners and the fake's login state go
// with the old one. Pointers from fake() are dangling after this.
void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    if (test) {
        s.backend = std::make_unique<FakeGameServices>();
    } else {
        s.backend = std::make_unique<DesktopGameServices>();
    }
}
void resetBackend() { installBackend(state().test); }
// The remembered test choice is left alone, so resetBackend later returns to the built-in kind and
// not to this one.
void setBackend(std::unique_ptr<GameServicesBackend> b) { state().backend = std::move(b); }
FakeGameServices* fake() { return dynamic_cast<FakeGameServices*>(&backend()); }

}  // namespace engine::gameservices
