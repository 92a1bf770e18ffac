/*
 * Fills an Npc's callbacks with harmless defaults, so they can be called without a null check, and
 * finds one by a linear scan matching both id and owner.
 */
#include "qd/gamelogic/npc.h"

namespace qd::gamelogic {

void nomove(Npc&) {}
void collided(Npc&, Npc&) {}

void NpcModule::initNpc(Npc& npc) {
    npc.moveTurn = nomove;
    npc.collidedWith = collided;
    npc.hit = [](Npc&) {};
    npc.spawner.reset();
}

std::shared_ptr<Npc> NpcModule::find(const Value& owner, const Value& id) const {
    if (!world_) return nullptr;
    for (const auto& npc : world_->zombies) {
        if (npc && npc->id == id && npc->owner == owner) return npc;
    }
    return nullptr;
}

}  // namespace qd::gamelogic
