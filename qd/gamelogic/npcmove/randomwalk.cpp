/*
 * Draws new speeds each turn; both axes share one s, so s = 80 with draws of -50 and 25 gives
 * xSpeed -40 and ySpeed 20.
 */
#include "qd/gamelogic/npcmove/randomwalk.h"

#include "engine/codec/random.h"
#include "engine/time/clock.h"

namespace qd::gamelogic {

void setRandomWalker(Npc& npc) {
    npc.moveTurn = [](Npc& self) {
        using engine::codec::randomInteger;
        double s = static_cast<double>(randomInteger(50, 150));
        self.xSpeed = static_cast<double>(randomInteger(-100, 100)) / 100 * s;
        self.ySpeed = static_cast<double>(randomInteger(-100, 100)) / 100 * s;
        self.nextTurn = engine::time::now() + static_cast<double>(randomInteger(200, 500));
    };
}

}  // namespace qd::gamelogic
