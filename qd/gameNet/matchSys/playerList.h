#pragma once
// The lobby's friend list (module "qd.gameNet.matchSys.playerList"): the
// player's own code and every named friend, online ones first, in a
// scrolling list. Tapping a row adds the friend as a tile of the add-player
// panel does.

#include <memory>

#include "engine/display/display.h"

namespace qd {

class MatchSys;

class PlayerList {
public:
    static constexpr double kRowHeight = 32;
    static constexpr double kRowGap = 2;

    // Builds the list when it has no container, sets the mode "playerList"
    // and brings it to the front.
    void show(MatchSys& matchSys);
    // Removes the scroll view and the container; a waiting active-game check
    // opened from a row ends.
    void close();

private:
    void build();
    MatchSys* matchSys_ = nullptr;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace qd
