/*
 * Keeps a population topped up: a repeating timer calls tick, which compares the list size with
 * the limits and calls spawn, which draws once, builds objects through the host's init and lists
 * them. An object's hit callback leads back to remove, which frees its place for a later tick. The
 * spawner holds its objects strongly, while the timer and the objects refer back to it weakly.
 */
#include "qd/gamelogic/spawner.h"

#include <algorithm>
#include <cmath>

#include "engine/codec/random.h"
#include "engine/core/errors.h"
#include "engine/time/clock.h"

namespace qd::gamelogic {

using engine::codec::randomInteger;

std::shared_ptr<Spawner> createSpawner(SpawnLocation location, int minimum, int maximum, std::vector<SpawnType> types,
                                       SpawnDelay spawnDelay) {
    auto s = std::make_shared<Spawner>();
    s->location = location;
    s->minimum = minimum;
    s->maximum = maximum;
    s->types = std::move(types);
    s->spawnDelay = spawnDelay;
    return s;
}

void start(const std::shared_ptr<Spawner>& spawner) {
    if (!spawner) return;
    stop(*spawner);
    std::weak_ptr<Spawner> weak = spawner;
    spawner->timer = engine::time::every(
        1000,
        [weak](const engine::time::TimerEvent&) {
            engine::guard("spawner tick", [&] {
                // The lock holds the spawner for the whole tick, even if a host constructor drops
                // the last other reference.
                if (auto s = weak.lock()) tick(s);
            });
        },
        0, std::weak_ptr<const void>(spawner));
}

void stop(Spawner& spawner) {
    if (spawner.timer) engine::time::cancelTimer(spawner.timer);
    spawner.timer = 0;
}

engine::display::Point getSpawnLoc(const Spawner& spawner) {
    const auto& loc = spawner.location;
    engine::display::Point p{loc.x, loc.y};
    // A whole number 1..size; a size below 1 leaves no whole number to draw.
    auto offset = [](double size) {
        auto n = static_cast<std::int64_t>(std::floor(size));
        return n >= 1 ? static_cast<double>(randomInteger(1, n)) : 0.0;
    };
    if (loc.w > 0) p.x += offset(loc.w);
    if (loc.h > 0) p.y += offset(loc.h);
    return p;
}

std::vector<std::size_t> typesForDraw(const std::vector<SpawnType>& types, int r) {
    std::vector<std::size_t> out;
    double left = r;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // With dist 30 and 50, r = 20 picks both types, r = 40 drops to 10 and picks only the
        // second, and r = 90 picks none. The test is strict, so a first type with dist 30 matches
        // draws 1 to 29.
        if (left < types[i].dist) out.push_back(i);
        else left -= types[i].dist;
    }
    return out;
}

void spawn(const std::shared_ptr<Spawner>& spawner) {
    if (!spawner) return;
    int r = static_cast<int>(randomInteger(1, 100));
    std::weak_ptr<Spawner> weak = spawner;
    // The host's constructor may change the list of types; walk a copy.
    auto types = spawner->types;
    for (std::size_t i : typesForDraw(types, r)) {
        const auto& type = types[i];
        if (!type.init) continue;
        auto object = type.init(getSpawnLoc(*spawner), type.initdata);
        if (!object) continue;
        // Both links are set after init returns, so they overwrite what the host's constructor put
        // in spawner and hit.
        object->spawner = spawner;
        // Weak, so that an object and its spawner do not keep each other alive.
        object->hit = [weak](Npc& self) {
            if (auto s = weak.lock()) remove(*s, self);
        };
        spawner->mySpawned.push_back(std::move(object));
        // Seconds become whole milliseconds, 1.5 giving 1500. Each object of one draw sets
        // nextSpawnTime again, so the last one decides.
        auto low = static_cast<std::int64_t>(std::llround(spawner->spawnDelay.low * 1000));
        auto high = static_cast<std::int64_t>(std::llround(spawner->spawnDelay.high * 1000));
        spawner->nextSpawnTime = engine::time::now() + static_cast<double>(randomInteger(low, high));
    }
}

void remove(Spawner& spawner, const Npc& object) {
    auto& list = spawner.mySpawned;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == &object; });
    if (it == list.end()) return;
    // Released only after the list is consistent again (the object's own hit may be running).
    auto released = std::move(*it);
    list.erase(it);
}

void tick(const std::shared_ptr<Spawner>& spawner) {
    if (!spawner) return;
    auto n = static_cast<int>(spawner->mySpawned.size());
    if (n < spawner->minimum) {
        // The delay is ignored here. A draw may pick no type, so reaching the minimum can take
        // several ticks.
        spawn(spawner);
        return;
    }
    if (n < spawner->maximum && engine::time::now() > spawner->nextSpawnTime) spawn(spawner);
}

}  // namespace qd::gamelogic
