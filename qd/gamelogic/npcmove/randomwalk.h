#pragma once
// Movement behaviour: a random walk.

#include "qd/gamelogic/npc.h"

namespace qd::gamelogic {

// Installs as the npc's moveTurn a turn that draws a speed s (50 to 150), sets
// each of xSpeed and ySpeed to s times a fraction drawn of its own from -1 to
// 1 in steps of 0.01, and the next turn 200 to 500 ms (whole, drawn) from now.
void setRandomWalker(Npc& npc);

}  // namespace qd::gamelogic
