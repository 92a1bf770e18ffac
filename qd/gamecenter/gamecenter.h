#pragma once
// The platform game services: leaderboard scores, achievements and the
// leaderboard screen, through Game Center on Apple store builds and Play
// Games on Google store builds.
//
// The service in use is decided when the module is constructed: the build's
// target store, or the simulator (every operation does nothing) when the app
// runs in the simulator or the global `gamecenterhack` is set. The flag is
// also checked at every call, so setting it after the load still silences
// the module.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/time/timers.h"
#include "qd/util/values.h"

namespace qd {

class App;
// Set by the app's start: every game-services operation does nothing.
extern bool gamecenterhack;

class GameCenter {
public:
    enum class Service { None, Apple, Google, Simulator };

    explicit GameCenter(App& app);
    ~GameCenter();
    GameCenter(const GameCenter&) = delete;
    GameCenter& operator=(const GameCenter&) = delete;

    App* app;  // set again by the application object while it loads

    // Leaderboards and achievements are records {name (Game Center id), id (Play Games id)}.
    void login();
    void setHighScore(const Value& board, const Value& value);
    void unlockAchievement(const Value& achievement);
    // False on platforms that are neither iOS nor Android: there is no leaderboard screen.
    bool hasShowLeaderboards() const { return hasShowLeaderboards_; }
    void showLeaderboards();
    // Play Games: runs onLoginFunc once after a login answer and clears it.
    void logincallback();
    std::function<void()> onLoginFunc;

    Service service() const { return service_; }
    bool initialized() const { return initialized_; }
    bool loggedIn() const { return loggedIn_; }

private:
    bool silent() const;

    Service service_ = Service::None;
    bool hasShowLeaderboards_ = false;
    bool initialized_ = false;
    bool loggedIn_ = false;
    bool clientLoaded_ = false;
    int startListener_ = 0;
    engine::time::TimerId loginTimer_ = 0;
    // Cleared when the module goes, so that late service answers are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qd
