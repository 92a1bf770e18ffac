#pragma once
// The platform's game services: leaderboards and achievements (Game Center on
// Apple builds, Play Games on Google builds). The desktop has neither: every
// call is written to the engine log and nothing is shown or answered.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::gameservices {

struct GameServiceEvent {
    std::string type;  // "init" or "login"
    bool isError = false;
    std::string errorMessage;
    std::string playerId, playerAlias;  // after a login
};
using GameServiceListener = std::function<void(const GameServiceEvent&)>;

// Starts the service; the listener hears "init" (and, where the platform logs
// in with the initialisation, "login").
void init(GameServiceListener listener);
// Asks the player to log in; the listener hears "login".
void login(GameServiceListener listener);
bool isLoggedIn();
void submitScore(const std::string& board, double value);
void unlockAchievement(const std::string& achievement);
// Shows the platform's leaderboard screen ("AllTime", "Week", "Today").
void showLeaderboards(const std::string& timeScope = "AllTime");

class GameServicesBackend {
public:
    virtual ~GameServicesBackend() = default;
    virtual void init(GameServiceListener listener) = 0;
    virtual void login(GameServiceListener listener) = 0;
    virtual bool isLoggedIn() const = 0;
    virtual void submitScore(const std::string& board, double value) = 0;
    virtual void unlockAchievement(const std::string& achievement) = 0;
    virtual void showLeaderboards(const std::string& timeScope) = 0;
};

// The test host's fake: records the calls; a test answers init and login.
class FakeGameServices : public GameServicesBackend {
public:
    struct Call {
        std::string name;  // "init", "login", "submitScore", "unlockAchievement", "showLeaderboards"
        std::string argument;
        double value = 0;
    };
    void init(GameServiceListener listener) override;
    void login(GameServiceListener listener) override;
    bool isLoggedIn() const override { return loggedIn; }
    void submitScore(const std::string& board, double value) override;
    void unlockAchievement(const std::string& achievement) override;
    void showLeaderboards(const std::string& timeScope) override;

    // Hands an event to the last init (type "init") or login listener; a
    // "login" without error logs the player in. False when nobody listens.
    bool answer(const GameServiceEvent& event);
    std::vector<Call> calls;
    bool loggedIn = false;

private:
    GameServiceListener initListener_, loginListener_;
};

void installBackend(bool test);
void resetBackend();
void setBackend(std::unique_ptr<GameServicesBackend> backend);
FakeGameServices* fake();

}  // namespace engine::gameservices
