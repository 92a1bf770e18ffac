#pragma once
// The lobby's add-player panel (module "qd.gameNet.matchSys.playerAdd"):
// friends as tiles drawn by the host game, a field for a player code,
// "Invite New Player" and "Cancel". Its tap handler also serves the rows of
// the friend list.
//
// A friend is looked up through the friend service. An online friend is first
// asked whether they are gathering a match of their own (the active-game
// check): an answer with a code pulls the local player into that match; an
// answer without one, or no answer within 5 s, adds the friend to the local
// group. The wait ends at the answer, at its 5 s time-out, at a new typed
// code or tapped friend, and when the lobby closes; the panel's going (a
// switch to another panel) leaves it waiting. A timer that fires after the
// wait ended changes nothing. An offline friend is added to the friend list
// and to the group at once.
//
// Ids from the server and from typed codes pass the accounts' check of a
// path part (qd::usablePlayerId) before they are used.

#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "qd/util/values.h"

namespace qd {

class MatchSys;

// True when an id from another player or the server may be used: a text of
// 1 to kMaxUserIdBytes bytes that is a single path part (no "/", "..", "\").
bool usablePlayerId(const std::string& id);
// The record's `id` as text ("" when absent, not a text or a number, or not usable).
std::string playerIdOf(const Value& record);

class PlayerAdd {
public:
    // How long an online friend has to answer the active-game check.
    static constexpr double kActiveCheckMs = 5000;
    // Tiles drawn at most, and to a row.
    static constexpr int kMaxTiles = 7;
    static constexpr int kTilesPerRow = 5;
    // A typed code this long or shorter is refused before any look-up.
    static constexpr std::size_t kShortestCode = 4;

    // Builds the panel when it has no container, sets the mode "playerAdd"
    // and brings it to the front.
    void show(MatchSys& matchSys);
    // Removes the container; a waiting active-game check stays.
    void close();

    // A tile's or a friend-list row's tap: the first tap of `added` asks the
    // friend service for the friend's details. `panel` is the panel tapped;
    // an outcome that arrives once it has gone changes nothing.
    bool onPlayerTap(const Value& player, const std::shared_ptr<bool>& added,
                     const engine::display::WeakHandle<engine::display::DisplayObject>& panel);
    // "Enter Player Code": a code with "-" is an id added at once; others are looked up.
    void addPlayerByCode();
    void addFriendFunc(const std::string& code);
    void addFriendCallBack(bool found, const Value& friendRecord,
                           const engine::display::WeakHandle<engine::display::DisplayObject>& panel);
    // The end of the wait for an active-game answer.
    void waitActiveGameCheckTimeout();
    // Parks (false) or restores (true) the panel while a look-up runs.
    void showUI(bool show);

    // Ends the active-game check this panel opened, with no outcome (a new
    // check, or the lobby closes).
    void dropActiveCheck();
    bool checkWaiting() const { return checkTimer_ != 0; }

private:
    void build();
    void alert(const std::string& text);
    void answered();

    MatchSys* matchSys_ = nullptr;
    // The active-game check this panel opened: its wait, and a serial that
    // names it to the timer and the answer.
    engine::time::TimerId checkTimer_ = 0;
    std::uint64_t checkSerial_ = 0;
    double yyx_ = 0;  // the code field's place while parked
    bool parked_ = false;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace qd
