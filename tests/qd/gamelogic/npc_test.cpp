// The npc record's defaults, the lookup in the world and the two movement behaviours.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/codec/random.h"
#include "engine/host/test_host.h"
#include "engine/time/clock.h"
#include "qd/gamelogic/npc.h"
#include "qd/gamelogic/npcmove/movestraight.h"
#include "qd/gamelogic/npcmove/randomwalk.h"
#include "qd/gamelogic/spawner.h"

namespace {

using qd::gamelogic::Npc;
using qd::gamelogic::NpcModule;
using qd::gamelogic::World;

// Sets only what `find` compares; all other fields keep their defaults.
std::shared_ptr<Npc> npc(qd::Value owner, qd::Value id) {
    auto n = std::make_shared<Npc>();
    n->owner = std::move(owner);
    n->id = std::move(id);
    return n;
}

TEST(Npc, InitNpcInstallsNoOpsAndClearsTheSpawner) {
    // Kept in a local for the whole test: the npc holds its spawner weakly, so without this owner
    // the link would be empty by expiry and the last check would prove nothing.
    auto spawner = qd::gamelogic::createSpawner({}, 0, 1, {}, {});
    Npc n;
    n.spawner = spawner;
    n.xSpeed = 3;
    NpcModule::initNpc(n);
    ASSERT_TRUE(n.moveTurn && n.collidedWith && n.hit);
    Npc other;
    n.moveTurn(n);
    n.collidedWith(n, other);
    n.hit(n);
    // The speed set before the call is still there, so `initNpc` does not reset the whole record.
    EXPECT_EQ(n.xSpeed, 3);
    EXPECT_EQ(n.spawner.lock(), nullptr);
}

TEST(Npc, FindMatchesOwnerAndId) {
    NpcModule module;
    EXPECT_EQ(module.find("p1", 7), nullptr);  // no world yet

    auto world = std::make_shared<World>();
    auto a = npc("p1", 7), b = npc("p2", 7), c = npc("p2", 8), again = npc("p2", 7);
    // The list has an empty slot, which the search must step over, and two entries for "p2" and 7,
    // of which the earlier one wins.
    world->zombies = {a, nullptr, b, c, again};
    module.init(world);
    EXPECT_EQ(module.find("p2", 7), b);  // the first of the owner's, though others share the id
    EXPECT_EQ(module.find("p1", 7), a);
    EXPECT_EQ(module.find("p1", 8), nullptr);
    EXPECT_EQ(module.find("p2", "7"), nullptr);  // a number id is not its text
}

TEST(Npc, MovementTurnsSetSpeedsAndTheNextTurn) {
    engine::host::TestHost host;
    // Moves the clock off zero, so that a next turn given as a bare delay instead of a point in
    // time would fail: 300 - 1234 is below 200.
    host.advance(1234);
    engine::codec::seed(42);

    Npc straight;
    qd::gamelogic::setWalkStraight(straight);
    Npc walker;
    qd::gamelogic::setRandomWalker(walker);
    bool xDiffersFromY = false;
    // The movements draw at random, so the limits are checked over many turns. The fixed seed
    // makes a failure repeatable.
    for (int i = 0; i < 50; ++i) {
        straight.moveTurn(straight);
        EXPECT_EQ(straight.xSpeed, 0.5);
        EXPECT_EQ(straight.ySpeed, 0.25);

        walker.moveTurn(walker);
        for (double speed : {walker.xSpeed, walker.ySpeed}) {
            EXPECT_LE(std::abs(speed), 150);
        }
        if (walker.xSpeed != walker.ySpeed) xDiffersFromY = true;

        for (double next : {straight.nextTurn, walker.nextTurn}) {
            double wait = next - engine::time::now();
            EXPECT_GE(wait, 200);
            EXPECT_LE(wait, 500);
            // The wait is a whole number of milliseconds, from 200 to 500 with both ends allowed.
            EXPECT_EQ(wait, std::floor(wait));
        }
    }
    EXPECT_TRUE(xDiffersFromY);  // each speed has a draw of its own
}

}  // namespace
