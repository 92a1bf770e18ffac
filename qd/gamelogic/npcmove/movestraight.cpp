/*
 * The installed turn captures nothing and writes only to the Npc passed in, so a copied callback
 * serves any Npc.
 */
#include "qd/gamelogic/npcmove/movestraight.h"

#include "engine/codec/random.h"
#include "engine/time/clock.h"

namespace qd::gamelogic {

void setWalkStraight(Npc& npc) {
    npc.moveTurn = [](Npc& self) {
        self.xSpeed = 0.5;
        self.ySpeed = 0.25;
        self.nextTurn = engine::time::now() + static_cast<double>(engine::codec::randomInteger(200, 500));
    };
}

}  // namespace qd::gamelogic
