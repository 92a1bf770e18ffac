/*
 * Chooses one game service at construction, arranges its login, and forwards scores, achievements
 * and the leaderboard screen to it. Every operation first asks silent(), then branches by service:
 * Game Center submits only after a successful login, while Play Games goes by clientLoaded_.
 * Service answers arrive later through callbacks, which update the flags that the other methods
 * read.
 */
#include "qd/gamecenter/gamecenter.h"

#include <memory>

#include "engine/device/device.h"
#include "engine/input/dispatch.h"
#include "engine/platform/game_services.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {

bool gamecenterhack = false;

GameCenter::GameCenter(App& owner) : app(&owner) {
    const std::string& platform = engine::device::platform();
    if (platform != "ios" && platform != "android") return;  // login, scores and achievements only, all silent
    hasShowLeaderboards_ = true;
    const std::string& store = engine::device::targetStore();
    // Tested before the target store, so a store build running in the simulator is silent too. A
    // store name that matches neither branch leaves Service::None, which is silent as well.
    if (gamecenterhack || engine::device::isSimulator()) {
        service_ = Service::Simulator;
    } else if (store == "apple") {
        service_ = Service::Apple;
    } else if (store == "google") {
        service_ = Service::Google;
    }
    if (service_ == Service::Apple) {
        startListener_ = engine::input::addSystemListener([this](const engine::input::SystemEvent& e) {
            if (e.type == engine::input::SystemEventType::Start) login();
        });
    } else if (service_ == Service::Google) {
        loginTimer_ = engine::time::after(1000, [this] {
            // The timer has fired, so its id is forgotten and the destructor does not cancel a
            // spent one.
            loginTimer_ = 0;
            login();
        });
    }
}

GameCenter::~GameCenter() {
    if (startListener_) engine::input::removeListener(startListener_);
    if (loginTimer_) engine::time::cancelTimer(loginTimer_);
}

bool GameCenter::silent() const {
    return gamecenterhack || service_ == Service::Simulator || service_ == Service::None;
}

void GameCenter::login() {
    if (silent()) return;
    // The callbacks hold a raw `this`, so each one checks this weak pointer before touching a
    // member; the service may answer after the module is destroyed.
    std::weak_ptr<bool> alive = alive_;
    if (service_ == Service::Apple) {
        engine::gameservices::init([this, alive](const engine::gameservices::GameServiceEvent& e) {
            if (alive.expired()) return;
            if (e.type != "init" || e.isError) return;
            initialized_ = true;
            // On Game Center a successful init already counts as the login; Play Games needs the
            // separate login step below.
            loggedIn_ = true;
        });
        return;
    }
    // Play Games: only with the player's consent, stored as "gpgs" "on".
    if (!app || app->getProp("gpgs") != "on") return;
    // Says that a login was started with consent, not that it succeeded. The Play Games branches
    // test this flag and not loggedIn_.
    clientLoaded_ = true;
    engine::gameservices::init([this, alive](const engine::gameservices::GameServiceEvent& e) {
        if (alive.expired()) return;
        if (e.type != "init" || e.isError) return;
        initialized_ = true;
        engine::gameservices::login([this, alive](const engine::gameservices::GameServiceEvent& answer) {
            if (alive.expired()) return;
            loggedIn_ = !answer.isError;
            // Runs after a refused login as well, so a waiting function must not assume that
            // loggedIn_ is true.
            logincallback();
        });
    });
}

void GameCenter::logincallback() {
    if (!onLoginFunc) return;
    // Moved out and cleared before the call, because the function may store a new onLoginFunc,
    // which clearing afterwards would lose.
    std::function<void()> fn = std::move(onLoginFunc);
    onLoginFunc = nullptr;
    fn();
}

void GameCenter::setHighScore(const Value& board, const Value& value) {
    if (silent()) return;
    std::optional<double> score = values::toNumber(value);
    if (!score) return;
    if (service_ == Service::Apple) {
        if (loggedIn_) engine::gameservices::submitScore(values::textOr(board, "name"), *score);
    } else if (clientLoaded_) {
        engine::gameservices::submitScore(values::textOr(board, "id"), *score);
    }
}

void GameCenter::unlockAchievement(const Value& achievement) {
    if (silent()) return;
    if (service_ == Service::Apple) {
        if (loggedIn_) engine::gameservices::unlockAchievement(values::textOr(achievement, "name"));
    } else if (clientLoaded_) {
        engine::gameservices::unlockAchievement(values::textOr(achievement, "id"));
    }
}

void GameCenter::showLeaderboards() {
    if (silent() || !hasShowLeaderboards_) return;
    if (service_ == Service::Apple) {
        engine::gameservices::showLeaderboards("AllTime");
        return;
    }
    if (clientLoaded_) {
        engine::gameservices::showLeaderboards("AllTime");
        return;
    }
    // Show them once the login has gone through.
    onLoginFunc = [this] { showLeaderboards(); };
    // Without consent login returns at once and the stored function waits for a later login
    // answer. When it does run, clientLoaded_ is already set, so it takes the direct branch above
    // and does not start another login.
    login();
}

}  // namespace qd
