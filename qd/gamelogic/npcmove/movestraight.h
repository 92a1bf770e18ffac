#pragma once
// Movement behaviour: walk straight on, down and to the right.

#include "qd/gamelogic/npc.h"

namespace qd::gamelogic {

// Installs as the npc's moveTurn a turn that sets the speeds 0.5 (x) and 0.25
// (y) and the next turn 200 to 500 ms (a whole number, drawn) from now.
void setWalkStraight(Npc& npc);

}  // namespace qd::gamelogic
