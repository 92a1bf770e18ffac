#pragma once
// Building blocks for a host game's non-player characters: the record the
// helpers read and write, its default behaviours and a lookup in the world's
// list. The helpers only set fields; moving, drawing and colliding belong to
// the host game.

#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd::gamelogic {

struct Spawner;

// A host's non-player character; host records derive from it.
struct Npc {
    virtual ~Npc() = default;

    Value id;
    Value owner;
    std::function<void(Npc& npc)> moveTurn;                  // one movement turn
    std::function<void(Npc& npc, Npc& other)> collidedWith;  // a collision with another object
    std::function<void(Npc& npc)> hit;                       // the npc is hit
    std::weak_ptr<Spawner> spawner;                          // the spawner that made it, if any
    double xSpeed = 0, ySpeed = 0;                           // set by the movement behaviours
    double nextTurn = 0;                                     // engine clock (ms) at which the next movement turn is due
};

// The default behaviours: they do nothing.
void nomove(Npc& npc);
void collided(Npc& npc, Npc& other);

// The world the helpers look in.
struct World {
    std::vector<std::shared_ptr<Npc>> zombies;  // the world's NPCs
};

class NpcModule {
public:
    // Keeps the world for find.
    void init(std::shared_ptr<World> world) { world_ = std::move(world); }
    const std::shared_ptr<World>& world() const { return world_; }

    // The default behaviours (nomove, collided, a no-op hit) and no spawner.
    static void initNpc(Npc& npc);

    // The first npc of the world whose id and owner match; nullptr when none
    // does or no world was given.
    std::shared_ptr<Npc> find(const Value& owner, const Value& id) const;

private:
    std::shared_ptr<World> world_;
};

}  // namespace qd::gamelogic
