// The match lobby with 5 players in the group and 200 friends in the friend
// list (20 of them online), on the test host at 640 x 960 with the small host
// game of the tests drawing the frame and the tiles. One painted frame of each
// panel (target: at most 8 ms):
// - BM_LobbyGroupFrame: the player group, five tiles and the buttons;
// - BM_LobbyAddFrame: the add-player panel, seven friend tiles, the code field
//   and its buttons;
// - BM_LobbyListFrame: the friend list, scrolled to its middle.
// Counter: display objects on the stage.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/scroll_view.h"
#include "engine/storage/files.h"
#include "qd/account/friend.h"
#include "qd/app.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "tests/support/host_game.h"

namespace {

namespace display = engine::display;
using qd::Value;

std::size_t countObjects(const display::DisplayObject& o) {
    std::size_t n = 1;
    if (!o.isGroup()) return n;
    for (const auto& c : static_cast<const display::Group&>(o).children()) n += countObjects(*c);
    return n;
}

// The lobby opened on a joined game of five, with 200 friends cached.
struct Lobby {
    engine::host::TestHost host;
    std::unique_ptr<testsupport::HostGame> hostGame;

    Lobby() {
        engine::storage::resetBackend();
        qd::resetApp();
        qd::App& a = qd::app();
        a.settings = {{"quendleName", "Brevola Mobile"}, {"quendleId", "brevola"}};
        a.setProp("quendle.id", "u1");
        a.setProp("quendle.name", "ann");
        a.setProp("quendle.referralId", "rANN1");
        hostGame = std::make_unique<testsupport::HostGame>();
        qd::Friends& f = qd::friends();
        for (int i = 2; i < 202; ++i) {
            const std::string id = "u" + std::to_string(i);
            f.update(id, "friend " + std::to_string(i));
            if (i % 10 == 0) f.online[id] = std::make_shared<Value>(Value{{"id", id}, {"online", true}});
        }
        Value players = Value::array();
        for (int i = 1; i <= 5; ++i)
            players.push_back({{"id", "u" + std::to_string(i)}, {"name", "player " + std::to_string(i)}});
        qd::gameModel().newMatchGame = qd::gameList::putGameData(
            {{"id", "g1"}, {"players", players}, {"meta", {{"code", "abc123"}}}});
        qd::matchSys().joinGameFunc();
        host.advance(500);
    }
    ~Lobby() {
        hostGame.reset();
        qd::resetApp();
    }
    void show(const std::string& which) {
        qd::matchSys().showPanel(which);
        host.advance(500);
    }
};

// The lobby switched to `which` ("" for the panel it opens on), checked to
// show `mode`, then painted frame after frame.
void panelFrames(benchmark::State& state, const std::string& which, const std::string& mode) {
    Lobby lobby;
    if (!which.empty()) lobby.show(which);
    if (qd::matchSys().matchUI.mode != mode) {
        state.SkipWithError(("the lobby does not show " + mode).c_str());
        return;
    }
    // The friend list scrolled to its middle.
    if (auto scroll = qd::matchSys().matchUI.friendScroll.lock()) {
        scroll->scrollToPosition(0, -scroll->contentHeight() / 2);
        lobby.host.advance(100);
    }
    display::StageFrame frame(640, 960);
    for (auto _ : state) frame.paint();
    state.counters["stage_objects"] = static_cast<double>(countObjects(display::stage().root()));
}

void BM_LobbyGroupFrame(benchmark::State& state) { panelFrames(state, "", "playerGroup"); }
void BM_LobbyAddFrame(benchmark::State& state) { panelFrames(state, "add", "playerAdd"); }
void BM_LobbyListFrame(benchmark::State& state) { panelFrames(state, "list", "playerList"); }

}  // namespace

BENCHMARK(BM_LobbyGroupFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LobbyAddFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LobbyListFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
