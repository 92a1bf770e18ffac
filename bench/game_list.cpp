// Cost of the multiplayer push dispatcher on a long game list: 1,000 games
// of 5 players each (with profiles), five game listeners. Each push is
// handled from its JSON text, as the channel hands it over, and names the
// last game of the list.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/servercomms.h"

namespace {

using qd::Value;

// The property benchmark spells out player "p999-2", which exists only while the last game is
// number 999, so a change to this count needs that id changed too.
constexpr int kGames = 1000;
// Must stay above 2: game() reads players[1], and the property benchmark addresses the player at
// index 2.
constexpr int kPlayers = 5;

// Index 0 is the local player "me" in every game; the others get ids unique to their game, so
// player(999, 2) is "p999-2" with a score of 20.
Value player(int game, int i) {
    const std::string id = i == 0 ? "me" : "p" + std::to_string(game) + "-" + std::to_string(i);
    return {{"id", id},
            {"name", "player " + id},
            {"dname", "Player " + id},
            {"myname", "Player " + id},
            {"profile",
             {{"myname", "Player " + id},
              {"city", "Springfield"},
              {"state", "IL"},
              {"country", "US"},
              {"imgpath", "usr"},
              {"img", "avatar.jpg"}}},
            {"score", i * 10}};
}

Value game(int g) {
    Value players = Value::array();
    for (int i = 0; i < kPlayers; ++i) players.push_back(player(g, i));
    return {{"id", "g" + std::to_string(g)},
            {"players", players},
            {"status", {{"curplayerid", "me"}, {"whoplayedid", players[1]["id"]}, {"round", 3}}},
            {"private", {{"turnkey", "k" + std::to_string(g)}, {"hand", {1, 2, 3, 4, 5}}}},
            {"meta", {{"code", "ABCDEF"}}},
            {"params", {{"level", 4}, {"match", {{"matchup", "code"}, {"min", 2}, {"max", 5}}}}}};
}

// The host is a member, so it exists before the constructor body resets the application and
// outlives the reset in the destructor. The listeners capture this, so the fixture must not move
// while they are registered.
struct Fixture {
    engine::host::TestHost host;
    long heard = 0;
    Fixture() {
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
        qd::app().setProp("quendle.id", "me");
        qd::app().setProp("quendle.name", "player me");
        for (int g = 0; g < kGames; ++g) qd::gameList::putGameData(game(g));
        for (int l = 0; l < 5; ++l) {
            qd::game::addGameListener("bench" + std::to_string(l), "bench",
                                      [this](const std::string&, const qd::GamePtr& g, const std::string& kind,
                                             const Value& data) {
                                          // Adding up the sizes uses both arguments and leaves a
                                          // non-zero total as proof that a listener ran.
                                          heard += static_cast<long>(kind.size() + data.size());
                                          benchmark::DoNotOptimize(g.get());
                                      });
        }
    }
    ~Fixture() { qd::resetApp(); }
};

// One property update of another player, applied and heard by every listener.
void BM_PushedPropertyUpdate(benchmark::State& state) {
    Fixture f;
    const std::string last = "g" + std::to_string(kGames - 1);
    long n = 0;
    for (auto _ : state) {
        // The push is built and dumped inside the timed loop, so that cost is counted. The rising
        // n gives each push a score different from the one before it.
        const Value push = {{"operation", "set"}, {"id", last},      {"playerid", "p999-2"}, {"type", "prop"},
                            {"obj", "player"},    {"prop", "score"}, {"value", ++n}};
        qd::gameMessages::receiveMsg(qd::CommandReply::ok(push.dump()));
    }
    if (f.heard == 0) state.SkipWithError("the listeners heard nothing");
}
BENCHMARK(BM_PushedPropertyUpdate)->Unit(benchmark::kMicrosecond);

// One "updatedata" push of a whole game, merged into the listed record.
void BM_UpdateDataMergeOfAWholeGame(benchmark::State& state) {
    Fixture f;
    Value data = game(kGames - 1);
    // The listed game starts at round 3, so the first push brings a new round; the later ones
    // repeat the same text, which is made once, outside the timing.
    data["status"]["round"] = 4;
    const std::string push = Value{{"operation", "updatedata"}, {"data", data}}.dump();
    for (auto _ : state) qd::gameMessages::receiveMsg(qd::CommandReply::ok(push));
    // The pushed id "g999" is already listed, so the count has to stay at 1,000.
    if (qd::gameList::getGameList().size() != kGames) state.SkipWithError("the merge listed a new game");
}
BENCHMARK(BM_UpdateDataMergeOfAWholeGame)->Unit(benchmark::kMicrosecond);

}  // namespace
