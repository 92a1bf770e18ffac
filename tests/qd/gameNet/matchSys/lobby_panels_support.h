#pragma once
// Shared set-up of the lobby panel tests: the local player "ann" logged in on
// the loopback stand-in of the online server, friends in the local friend
// list, the host game's plain tiles, the lobby opened, and lookups of the
// panels' tiles, rows, buttons and the requests that reached the server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/scroll_view.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "fixtures/server_channel.h"
#include "qd/account/account.h"
#include "qd/account/account_screens_support.h"
#include "qd/account/friend.h"
#include "qd/app.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/matchSys/playerAdd.h"
#include "qd/gameNet/matchSys/playerGroup.h"
#include "qd/gameNet/matchSys/playerList.h"
#include "qd/servercomms.h"
#include "support/host_game.h"

namespace panelstest {

using qd::Value;
using namespace accounttest;
using testsupport::textsIn;

// The framework connected to the stand-in (AccountScreens) with "ann" logged in.
class LobbyPanels : public AccountScreens {
protected:
    void SetUp() override {
        AccountScreens::SetUp();
        qd::App& a = qd::app();
        ann = server.accounts().create("ann", "", "", "annsecret");
        a.setProp("quendle.id", ann.id);
        a.setProp("quendle.name", ann.name);
        a.setProp("quendle.code", ann.secret);
        installHost();
        // The test is the server's game space: a create gets a game of the
        // players sent (unless held back); nothing else is answered.
        server.setAnswer("gamespace", [this](const fixtures::ServerChannelStandIn::Frame& f) {
            const Value body = Value::parse(f.body, nullptr, false);
            if (!body.is_object() || body.value("operation", "") != "create" || holdCreates) {
                return std::optional<std::string>();
            }
            if (failCreates) return std::optional<std::string>(R"({"result":"err","reason":"full"})");
            const std::string id = "g" + std::to_string(++gamesMade);
            const Value game = {{"id", id}, {"players", body["players"]}, {"meta", {{"code", "abc" + id}}}};
            return std::optional<std::string>(Value{{"result", "ok"}, {"data", game}}.dump());
        });
        qd::gameSystem().login();
        ASSERT_TRUE(pump([] { return qd::servercomms().isLoggedIn; }));
    }

    bool holdCreates = false;  // creates get no answer
    bool failCreates = false;  // creates are refused
    int gamesMade = 0;

    // The host game's side of the lobby: a plain frame and plain tiles.
    void installHost() { hostGame = std::make_unique<testsupport::HostGame>(); }
    std::unique_ptr<testsupport::HostGame> hostGame;

    // A user of the stand-in in the local friend list (named, or not yet).
    fixtures::StandInUser befriend(const std::string& name, bool named = true) {
        auto u = server.accounts().create(name);
        if (named) {
            qd::friends().update(u.id, u.name);
        } else {
            qd::friends().insert(u.id);
        }
        return u;
    }
    // The stand-in reports these users online in its friend details.
    void reportOnline(std::vector<std::string> ids) {
        server.setAnswer("friend", [this, ids](const fixtures::ServerChannelStandIn::Frame& f) {
            const Value body = Value::parse(f.body, nullptr, false);
            const std::string id = body.value("friendid", "");
            auto user = server.accounts().byId(id);
            if (body.value("operation", "") == "add" || body.value("operation", "") == "remove") {
                return std::optional<std::string>();
            }
            if (!user) return std::optional<std::string>(R"({"result":"err"})");
            const bool on = std::find(ids.begin(), ids.end(), id) != ids.end();
            return std::optional<std::string>(
                Value{{"result", "ok"}, {"friend", {{"id", user->id}, {"name", user->name}, {"online", on}}}}.dump());
        });
    }

    // Opens the lobby with that match data (the local player first in a list).
    void openLobby(Value matchData) {
        Value& players = matchData["players"];
        if (!players.is_array()) players = Value::array({{{"id", ann.id}, {"name", ann.name}}});
        qd::matchSys().start(matchData);
        settle(400);
    }
    qd::MatchSys& lobby() { return qd::matchSys(); }
    qd::MatchUI& ui() { return lobby().matchUI; }
    std::string mode() { return ui().mode; }

    // The bodies of the requests of one command and operation that reached the server.
    std::vector<Value> requests(const std::string& cmd, const std::string& operation) {
        std::vector<Value> out;
        for (const auto& f : server.framesOf(cmd)) {
            Value body = Value::parse(f.body, nullptr, false);
            if (body.is_object() && body.value("operation", "") == operation) out.push_back(body);
        }
        return out;
    }
    std::vector<Value> gamespace(const std::string& operation) { return requests("gamespace", operation); }
    std::vector<Value> friendOps(const std::string& operation) { return requests("friend", operation); }
    // The direct messages the local player sent, as {to, payload}.
    std::vector<Value> directMessages() {
        std::vector<Value> out;
        for (const auto& f : server.framesOf("dmessage")) {
            Value body = Value::parse(f.body, nullptr, false);
            if (body.is_object()) out.push_back(body);
        }
        return out;
    }
    // A direct message from `from` to the local player, pushed by the server.
    void pushDirectMessage(const std::string& from, const Value& payload) {
        server.pushTo(ann.id, "dmessage", Value::array({{{"m", payload.dump()}, {"p", from}, {"t", 1}}}).dump());
    }
    // Runs until no busy overlay is up (a request's answer has come).
    bool waitIdle() {
        return pump([] { return !qd::activity().isOpen(); });
    }

    // The host's player tiles below root, in drawing order.
    static std::vector<display::Group*> tiles(display::DisplayObject* root) {
        std::vector<display::Group*> out;
        if (!root) return out;
        walk(*root, [&](display::DisplayObject& o) {
            if (o.name.rfind("tile:", 0) == 0) out.push_back(static_cast<display::Group*>(&o));
        });
        return out;
    }
    static std::string tileId(const display::Group& t) { return t.name.substr(5); }
    // "ready", "waiting", or "" for a friend's tile.
    static std::string tileStatus(display::Group& t) {
        if (findText(t, "READY")) return "ready";
        return findText(t, "WAITING") ? "waiting" : "";
    }
    // id:status of every tile below root.
    static std::vector<std::string> tileStates(display::DisplayObject* root) {
        std::vector<std::string> out;
        for (auto* t : tiles(root)) out.push_back(tileId(*t) + ":" + tileStatus(*t));
        return out;
    }

    void tapButton(display::DisplayObject* root, const std::string& caption) {
        ASSERT_NE(root, nullptr);
        display::Text* t = findText(*root, caption);
        ASSERT_NE(t, nullptr) << caption;
        tapOn(t);
        settle(100);
    }
    // Taps through to the server and waits for what the tap asked.
    bool waitFor(const std::function<bool()>& pred) { return pump(pred); }

    // The group panel's scroll view, the add panel's and the friend list's containers.
    display::DisplayObject* groupView() { return lobby().joinGroup.lock().get(); }
    display::DisplayObject* addView() { return ui().contPlayerAdd.lock().get(); }
    display::DisplayObject* listView() { return ui().contPlayerList.lock().get(); }

    fixtures::StandInUser ann;
};

}  // namespace panelstest
