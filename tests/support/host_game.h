/*
 * Plays the part of the game around the match lobby. Constructing a HostGame sets the style, hands
 * the lobby a set of callbacks and registers the scenes; from then on the lobby and the scene
 * system call in, and tests read the public records. Panels are drawn into the lobby's own view
 * and reached again through weak handles, while the scenes redraw from the shared game model.
 * Callbacks and scenes keep a plain pointer to the HostGame, so it has to outlive whatever may
 * still call them.
 */
#pragma once
// A small host game for the match lobby (framework tests only): the
// `gameSysObj` that the lobby draws through, and the host's scenes.
//
// - showPanel draws a plain frame (a dark screen, a box, a caption per panel,
//   the game code once there is one and a "BACK" button that calls the
//   lobby's closePanel) and leaves matchUI.group and matchUI.container set;
// - its style gives the buttons, fields and fonts a look of their own;
// - getPlayerUnit draws a plain tile: a rounded box coloured by status, a
//   round picture ("img") with the player's initial, the name and the status;
// - the level scene ("qd.ui.scene-level", which the lobby enters for level
//   1001) is a plain game scene: the players, who holds the turn, the last
//   move another player made, and "DONE" to hand the turn over;
// - "main-start", "main-join" and "main-select" are title-only scenes.
// It records what the lobby asked of it.

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/players.h"
#include "qd/gameNet/turnControl.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace testsupport {

class HostGame {
public:
    static constexpr const char* kGameScene = qd::kSceneLevel;

    // Installs the host's module and scenes (after the application object
    // and the test host exist).
    HostGame() { install(); }
    // Takes its module and listener back (the application object may outlive it).
    ~HostGame() {
        // Null when the application object is already gone, and then there is nothing to unhook.
        // The game control and the game list are checked one by one because either may be absent.
        qd::App* a = qd::loadedApp();
        if (!a) return;
        if (a->gameControl) a->gameControl->gameSysObj = {};
        if (a->games) qd::gameList::removeListener("hostLobby");
    }
    // Not copyable: the installed callbacks hold the address of this very object, and a copy's
    // destructor would unhook the module of the original.
    HostGame(const HostGame&) = delete;
    HostGame& operator=(const HostGame&) = delete;

    std::vector<std::string> panelsShown;        // every showPanel, in order
    std::vector<qd::Value> invitesShown;         // every invitation presented
    // Empty until an invitation arrives, and replaced by each new one. Calling it while empty
    // throws std::bad_function_call.
    std::function<void()> acceptLastInvite;      // the answer of the last one
    std::vector<std::size_t> friendInviteHides;  // "Invite New Player": the fields it was to hide
    // setupGameData returns a copy of this at each call, so a test that changes it affects only
    // what the lobby asks for afterwards.
    qd::Value params = {{"game", "tiles"}, {"board", 3}};
    std::vector<std::string> scenesEntered;

    // The text a tile shows for a player.
    static std::string nameOf(const qd::Value& player) {
        // The first name that is not empty wins, then the id, then "?". A player with an empty
        // myname, the name "Ann" and the id "7" is shown as "Ann".
        for (const char* key : {"dname", "myname", "name"}) {
            std::string s = qd::values::textOr(player, key);
            if (!s.empty()) return s;
        }
        return qd::values::textOr(player, "id", "?");
    }

private:
    // Splits 0xRRGGBB into channels from 0 to 1. For example 0xffd34d gives 255/255 = 1, 211/255 =
    // 0.83 and 77/255 = 0.30.
    static engine::display::Color rgb(int hex, double a = 1) {
        return {((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0, a};
    }

    static std::shared_ptr<engine::display::Text> label(engine::display::Group& g, const std::string& text, double x,
                                                        double y, double size, int colour = 0xffffff,
                                                        const std::string& font = "Kanit-Regular.ttf") {
        engine::display::TextOptions o;
        o.text = text;
        o.x = x;
        o.y = y;
        o.fontSize = size;
        o.font = font;
        auto t = g.addText(o);
        t->setFillColor(rgb(colour));
        return t;
    }

    static std::shared_ptr<engine::display::Group> button(engine::display::Group& parent, const std::string& caption,
                                                          double x, double y, double w, double h, int colour,
                                                          std::function<void()> action) {
        auto b = parent.addGroup();
        b->name = caption;
        auto box = b->addRoundedRect(x, y, w, h, 6);
        box->setFillColor(rgb(colour));
        box->addTapListener([action](const engine::input::TapEvent&) {
            action();
            return true;
        });
        // The caption lies over the box, and only the box has the tap listener. With touch off, a
        // tap on the letters goes through to the box.
        label(*b, caption, x, y, 11, 0xffffff, "Kanit-ExtraBold.ttf")->touchEnabled = false;
        return b;
    }

    // The host game's look: its fonts, buttons and input fields.
    static void installStyle() {
        qd::App& a = qd::app();
        const qd::Value text = {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"color", "ffffff"}};
        // The font table is replaced as a whole, whereas for buttons and input fields only the b1
        // entry is set and other entries stay as they are.
        a.style["font"] = {{"h1", text}, {"h2", text}, {"tx", text}};
        a.style["button"]["b1"] = {{"type", "rect"},
                                   {"color", "d9822b"},
                                   {"radius", 8},
                                   {"height", 32},
                                   {"tx", {{"font", "Kanit-ExtraBold.ttf"}, {"size", "12"}, {"color", "ffffff"}}}};
        a.style["input"]["b1"] = {{"height", 30},
                                  {"radius", 6},
                                  {"border", {{"color", "3d4a6b"}, {"size", 2}}},
                                  {"color", "ffffff"},
                                  {"tx", {{"font", "Roboto-Regular.ttf"}, {"size", 14}, {"color", "222222"}}}};
        a.memefont = "Kanit-Regular.ttf";
    }

    void install() {
        installStyle();
        qd::GameSysObj host;
        host.setupMatchPlayer = [](qd::Value& player, bool) { player["tile"] = "plain"; };
        host.setupGameData = [this](const qd::Value&) { return params; };
        // The answer is stored and not called, which leaves it to the test to decide whether and
        // when the invitation is accepted.
        host.inviteMessageReceived = [this](const qd::Value& invite, std::function<void()> answer) {
            invitesShown.push_back(invite);
            acceptLastInvite = std::move(answer);
        };
        host.showPanel = [this](qd::MatchSys& lobby, const std::string& which) { showPanel(lobby, which); };
        host.getPlayerUnit = [](const qd::Value& player, double w, double h, const qd::PlayerUnitOptions& o) {
            return tile(player, w, h, o);
        };
        // Only the number of fields is kept, one entry per call, so a call with nothing to hide
        // still shows up as a 0.
        host.sendNewPlayerFriendInvite = [this](const auto& hide) { friendInviteHides.push_back(hide.size()); };
        qd::setGameSysObj(std::move(host));
        // The lobby's game arrives after its panel is drawn: the code follows it.
        qd::gameList::addListener("hostLobby",
                                  [this](const std::string&, const qd::Value&, const std::string&) { showCode(); });
        // The factory runs when the scene is built, not here, and each run makes a new scene that
        // points back to this host.
        engine::scene::registerScene(kGameScene, [this] { return std::make_unique<GameScene>(this); });
        for (const char* name : {qd::kSceneMainStart, qd::kSceneMainJoin, qd::kSceneMainSelect}) {
            engine::scene::registerScene(name, [this, name] { return std::make_unique<TitleScene>(this, name); });
        }
    }

    void showPanel(qd::MatchSys& lobby, const std::string& which) {
        // Recorded before the view is looked up, so a request counts even when there is no view to
        // draw in.
        panelsShown.push_back(which);
        auto view = lobby.matchUI.outerGroup.lock();
        if (!view) return;
        auto frame = frame_.lock();
        // The frame is kept while the lobby moves between panels. It is built anew only when it is
        // gone or belongs to another view; otherwise a switch from "list" to "add" would stack a
        // second frame on the first.
        if (!frame || frame->parent() != view.get()) {
            frame = view->addGroup();
            frame->name = "hostFrame";
            auto backdrop = frame->addRect(160, 240, 320, 480);
            backdrop->setFillColor(rgb(0x141a2a));
            // Takes the taps that hit no control, so they do not reach what lies under the panel.
            backdrop->addTapListener([](const engine::input::TapEvent&) { return true; });
            label(*frame, "MATCH", 160, 22, 18, 0xffd34d, "Kanit-ExtraBold.ttf");
            auto box = frame->addRoundedRect(160, 272, 304, 380, 10);
            box->setFillColor(rgb(0x222b40));
            box->setStrokeColor(rgb(0x3d4a6b));
            box->strokeWidth = 1;
            // The button holds the lobby by reference, so the lobby must live as long as this
            // frame can be tapped.
            button(*frame, "BACK", 36, 22, 56, 22, 0x3d4a6b, [&lobby] { lobby.closePanel(); });
            auto panels = view->addGroup();
            panels->name = "hostPanels";
            // Never seen: it only marks the area for the panel's content. Centred on (160, 282)
            // with 292 by 352, it spans x from 14 to 306 and y from 106 to 458.
            auto area = view->addRect(160, 282, 292, 352);
            area->name = "hostContainer";
            area->visible = false;
            frame_ = frame;
            group_ = panels;
            container_ = area;
        }
        // Set on every call, also when the frame is reused, so the lobby gets the same group and
        // container back.
        lobby.matchUI.group = group_.lock();
        lobby.matchUI.container = container_.lock();
        // Unlike the frame, the caption group is new for each panel. It is added last, so it lies
        // above the frame, and code_ moves to its second line, which showCode then fills at once
        // if the game is known.
        auto t = view->addGroup();
        t->name = "hostCaption";
        // "add" and "list" have captions of their own; every other panel name is shown as
        // "Players".
        const char* caption = which == "add" ? "Add Players" : which == "list" ? "Friends" : "Players";
        label(*t, caption, 160, 52, 14);
        code_ = label(*t, "", 160, 70, 10, 0x9fb3d9);
        showCode();
        lobby.matchUI.tgroup = t;
    }

    // The game code above the panel, once the lobby's game has one.
    void showCode() {
        // Called both when a panel is drawn and when the game list reports a change, so it works
        // whichever comes first: without a text or a game it does nothing and the later call fills
        // the line. A code "ab12" shows as "Game Code: AB12", and an empty code clears the text.
        auto text = code_.lock();
        const qd::GamePtr g = qd::gameModel().newMatchGame;
        if (!text || !g) return;
        const std::string code = qd::values::textOr(qd::values::member(*g, "meta"), "code");
        text->setText(code.empty() ? "" : "Game Code: " + upper(code));
    }

    static std::string upper(std::string s) {
        // toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast to unsigned char first.
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    static std::shared_ptr<engine::display::Group> tile(const qd::Value& player, double w, double h,
                                                        const qd::PlayerUnitOptions& o) {
        // The tile is made without a parent and drawn around its own origin, so whoever receives
        // it can place it anywhere by moving the group.
        auto g = std::make_shared<engine::display::Group>();
        g->name = "tile:" + qd::values::textOr(player, "id");
        const bool ready = o.status && *o.status == "ready";
        // Three looks: green for ready, grey for any other status, and blue when no status was
        // given at all.
        const int fill = o.status ? (ready ? 0x2f8f57 : 0x4a5470) : 0x34507e;
        auto box = g->addRoundedRect(0, 0, w, h, 6);
        box->setFillColor(rgb(fill));
        box->setStrokeColor(rgb(0xffffff, 0.25));
        box->strokeWidth = 1;
        // Sizes follow the tile. At 100 by 60 the radius is 60 * 0.22 = 13.2, the picture's centre
        // lies 9.6 above the middle and the initial has size 15.84.
        const double r = std::min(w, h) * 0.22;
        auto img = g->addCircle(0, -h * 0.16, r);
        img->name = "img";
        img->setFillColor(rgb(0xe8ecf4));
        img->alpha = 0.85;
        const std::string name = nameOf(player);
        label(*g, std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))), 0, -h * 0.16,
              r * 1.2, 0x222b40, "Kanit-ExtraBold.ttf");
        label(*g, name, 0, h * 0.14, std::min(9.0, w / 5), 0xffffff);
        if (o.status) {
            label(*g, ready ? "READY" : "WAITING", 0, h * 0.34, std::min(7.0, w / 7), ready ? 0xc8ffd9 : 0xc9cfdd);
        } else if (o.online) {
            // The dot appears only when no status is given and the online state is known. It sits
            // 6 in from the top right corner, at (44, -24) in a tile of 100 by 60.
            auto dot = g->addCircle(w / 2 - 6, -h / 2 + 6, 3);
            dot->setFillColor(rgb(*o.online ? 0x3ddc84 : 0x8a8f99));
        }
        // Only the box stays touchable, so a tap on the picture, the name or the status lands on
        // the same object as a tap beside them.
        for (const auto& c : g->children()) c->touchEnabled = c.get() == box.get();
        return g;
    }

    class TitleScene : public engine::scene::Scene {
    public:
        TitleScene(HostGame* host, std::string name) : host_(host), name_(std::move(name)) {}
        void create(const engine::scene::SceneEvent&) override {
            view().addRect(160, 240, 320, 480)->setFillColor(rgb(0x141a2a));
            label(view(), name_, 160, 240, 16);
        }
        void show(const engine::scene::SceneEvent& e) override {
            // Showing a scene has more than one phase; recording only Did gives one entry per
            // showing, once the scene is on the screen.
            if (e.phase == engine::scene::Phase::Did) host_->scenesEntered.push_back(name_);
        }

    private:
        HostGame* host_;
        std::string name_;
    };

    // The game being played ("matchGame"): who holds the turn, the last move
    // of another player, and the hand-over.
    class GameScene : public engine::scene::Scene {
    public:
        explicit GameScene(HostGame* host) : host_(host) {}
        void create(const engine::scene::SceneEvent&) override {
            view().addRect(160, 240, 320, 480)->setFillColor(rgb(0x141a2a));
            label(view(), "TILES", 160, 26, 20, 0xffd34d, "Kanit-ExtraBold.ttf");
            body_ = view().addGroup();
            qd::game::addGameListener("hostGame", "hostGame",
                                      [this](const std::string&, const qd::GamePtr& g, const std::string& kind,
                                             const qd::Value& data) {
                                          const qd::GamePtr mine = qd::gameModel().matchGame;
                                          // Events of other games arrive here too and are dropped.
                                          // Of the events for the match game, only "player-data"
                                          // replaces the last move, but each one causes a redraw,
                                          // as the turn or the players may have changed.
                                          if (!mine || !g || !qd::players::sameId((*g)["id"], (*mine)["id"])) return;
                                          if (kind == "player-data") lastMove_ = data;
                                          draw();
                                      });
            draw();
        }
        void show(const engine::scene::SceneEvent& e) override {
            if (e.phase == engine::scene::Phase::Did) host_->scenesEntered.push_back(kGameScene);
        }
        // The listener holds a pointer to this scene, so it has to go before the scene does.
        void destroy(const engine::scene::SceneEvent&) override { qd::game::removeGameListener("hostGame"); }

    private:
        void draw() {
            auto body = body_.lock();
            if (!body) return;
            // Everything is rebuilt from the model on each call, so no row or button of an earlier
            // state can remain.
            body->clear();
            const qd::GamePtr g = qd::gameModel().matchGame;
            if (!g) {
                label(*body, "No game", 160, 240, 14);
                return;
            }
            const qd::Value* list = qd::game::getPlayerList(g);
            // Null while nobody holds the turn; then no row is marked and the status says that the
            // first turn is awaited.
            const qd::Value* current = qd::turnControl::getCurrentPlayer(g);
            double y = 80;
            if (list) {
                for (const qd::Value& p : *list) {
                    if (!p.is_object()) continue;
                    const bool holds = current && qd::players::sameId(p["id"], (*current)["id"]);
                    auto row = body->addRoundedRect(160, y, 260, 34, 8);
                    row->setFillColor(rgb(holds ? 0x2f8f57 : 0x2a3350));
                    // Anchored at its left edge, so names of different lengths all begin at x =
                    // 60.
                    label(*body, nameOf(p), 60, y, 13)->anchorX = 0;
                    if (holds) label(*body, "PLAYING", 250, y, 9, 0xc8ffd9, "Kanit-ExtraBold.ttf");
                    y += 40;
                }
            }
            const bool mine = qd::turnControl::isMyTurn(g);
            std::string status = "Waiting for the first turn";
            if (mine) status = "Your turn";
            else if (current) status = "Waiting for " + nameOf(*current);
            // Placed below the last row: three players take y = 80, 120 and 160 and leave y at
            // 200, so the status is at 220 and the last move at 248.
            label(*body, status, 160, y + 20, 16, mine ? 0xffd34d : 0xffffff, "Kanit-ExtraBold.ttf");
            if (lastMove_.is_object()) {
                const std::string who = lastMove_["who"].is_object() ? nameOf(lastMove_["who"]) : "someone";
                label(*body,
                      who + " set " + qd::values::toText(lastMove_["prop"]) + " = " +
                          qd::values::toText(lastMove_["value"]),
                      160, y + 48, 11, 0x9fb3d9);
            }
            if (mine) {
                // The button keeps its own copy of the game pointer, so it ends the turn in the
                // game it was drawn for even if the model has moved on. The redraw then shows the
                // new holder, and "DONE" is gone unless the turn is still this player's.
                button(*body, "DONE", 160, 420, 200, 40, 0xd9822b, [this, g] {
                    qd::turnControl::myTurnComplete(g);
                    draw();
                });
            }
        }

        HostGame* host_;
        engine::display::WeakHandle<engine::display::Group> body_;
        // Null until another move is reported; draw() leaves the line out as long as this is not
        // an object.
        qd::Value lastMove_;
    };

    // Weak, because the display tree owns these objects. When the lobby's view goes, the handles
    // come up empty and the next showPanel builds a new frame.
    engine::display::WeakHandle<engine::display::Text> code_;
    engine::display::WeakHandle<engine::display::Group> frame_, group_;
    engine::display::WeakHandle<engine::display::DisplayObject> container_;
};

}  // namespace testsupport
