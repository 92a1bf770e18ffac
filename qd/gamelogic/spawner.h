#pragma once
// The spawner: keeps the number of live objects it spawned between a minimum
// and a maximum. Once started it checks every 1000 ms: below the minimum it
// spawns at once; below the maximum it spawns when its random delay has run
// out. A spawned object leaves the spawner's list when it is hit, and a later
// check can replace it. The host's constructors make the objects.

#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "qd/gamelogic/npc.h"

namespace qd::gamelogic {

// The spawn box: top-left corner and size; a size of 0 keeps that coordinate fixed.
struct SpawnLocation {
    double x = 0, y = 0, w = 0, h = 0;
};

// The delay after a spawn before the next one above the minimum, in seconds.
struct SpawnDelay {
    double low = 0, high = 0;
};

struct SpawnType {
    double dist = 0;  // its share of a draw of 1..100
    // The host's constructor: (location, initdata) -> the new object (nullptr: none).
    std::function<std::shared_ptr<Npc>(engine::display::Point location, const Value& initdata)> init;
    Value initdata;  // handed to init unchanged
};

struct Spawner {
    SpawnLocation location;
    int minimum = 0, maximum = 0;  // live spawned objects
    std::vector<SpawnType> types;
    SpawnDelay spawnDelay;
    double nextSpawnTime = 0;                     // engine clock (ms)
    std::vector<std::shared_ptr<Npc>> mySpawned;  // the live spawned objects
    engine::time::TimerId timer = 0;              // the repeating check while started (0: stopped)
};

// An idle spawner (not started, nothing spawned).
std::shared_ptr<Spawner> createSpawner(SpawnLocation location, int minimum, int maximum, std::vector<SpawnType> types,
                                       SpawnDelay spawnDelay);

// Starts the check every 1000 ms, without end; a running check is replaced,
// so one spawner never ticks twice. The timer ends when the spawner is gone.
void start(const std::shared_ptr<Spawner>& spawner);
// Cancels the check; the list is kept.
void stop(Spawner& spawner);

// x of the location plus a whole number 1..w when w > 0; y likewise with h.
engine::display::Point getSpawnLoc(const Spawner& spawner);

// The types that a draw r (1..100) spawns, in order: walking the types, a type
// spawns when r < its dist; otherwise r loses its dist and the walk goes on.
// The walk goes on with the same r after a spawn too.
std::vector<std::size_t> typesForDraw(const std::vector<SpawnType>& types, int r);

// One draw from 1..100 and the spawns it gives.
void spawn(const std::shared_ptr<Spawner>& spawner);

// Takes the first occurrence of the object out of the list; nothing when it
// is not there. The object may be released when the list held its last reference.
void remove(Spawner& spawner, const Npc& object);

// One check: below the minimum, spawn; else below the maximum and past
// nextSpawnTime, spawn.
void tick(const std::shared_ptr<Spawner>& spawner);

}  // namespace qd::gamelogic
