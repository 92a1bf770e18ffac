// The spawner: the draw over the types, the ticks between minimum and maximum,
// hits, placement, start and stop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/codec/random.h"
#include "engine/host/test_host.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/gamelogic/spawner.h"

namespace {

namespace gl = qd::gamelogic;
using gl::Npc;

// What a type's `init` was called with, kept so that tests can check the place and the data handed
// over.
struct Made {
    engine::display::Point location;
    qd::Value initdata;
};

// The seed is set before each test, so the draws repeat from run to run. `made` counts every
// object ever created, while the spawner's `mySpawned` lists only those not yet removed.
class Spawner : public ::testing::Test {
protected:
    engine::host::TestHost host;
    std::vector<Made> made;

    void SetUp() override { engine::codec::seed(7); }

    // A type that every draw spawns (all draws are below 101).
    gl::SpawnType always(qd::Value initdata = qd::Value()) {
        gl::SpawnType t;
        t.dist = 101;
        t.initdata = std::move(initdata);
        // The callback writes into the fixture through `this`, so it may only run while the test
        // lives.
        t.init = [this](engine::display::Point at, const qd::Value& data) {
            made.push_back({at, data});
            return std::make_shared<Npc>();
        };
        return t;
    }
};

TEST_F(Spawner, TheDrawWalksTheTypesWithTheSameRemainder) {
    std::vector<gl::SpawnType> halves(2);
    halves[0].dist = 50;
    halves[1].dist = 50;
    struct Case {
        int r;
        std::vector<std::size_t> spawned;
    } cases[] = {{1, {0, 1}}, {49, {0, 1}}, {50, {1}}, {99, {1}}, {100, {}}};
    // A type spawns when the remainder is below its `dist`, and the remainder then passes on
    // unchanged; otherwise `dist` is taken off first. So 49 spawns both, 50 leaves 0 for the
    // second alone, and 100 leaves 50, which is not below 50.
    for (const auto& c : cases) {
        EXPECT_EQ(gl::typesForDraw(halves, c.r), c.spawned) << c.r;
    }
    std::vector<gl::SpawnType> three(3);
    three[0].dist = 20;
    three[1].dist = 30;
    three[2].dist = 60;
    EXPECT_EQ(gl::typesForDraw(three, 25), (std::vector<std::size_t>{1, 2}));  // 25 - 20 = 5 < 30, and 5 < 60
    EXPECT_EQ(gl::typesForDraw(three, 10), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(gl::typesForDraw(three, 55), (std::vector<std::size_t>{2}));  // 55 - 20 - 30 = 5
}

TEST_F(Spawner, SpawnMakesTheObjectAndTiesItToTheSpawner) {
    // The numbers are the box, the minimum and maximum of objects, and, after the types, the
    // shortest and longest delay in seconds.
    auto s = gl::createSpawner({10, 20, 0, 0}, 0, 5, {always({{"kind", "bat"}})}, {2, 3});
    EXPECT_EQ(s->nextSpawnTime, 0);
    EXPECT_TRUE(s->mySpawned.empty());
    EXPECT_EQ(s->timer, 0u);
    host.advance(500);
    gl::spawn(s);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].location.x, 10);  // no size: the corner itself
    EXPECT_EQ(made[0].location.y, 20);
    EXPECT_EQ(made[0].initdata, (qd::Value{{"kind", "bat"}}));
    ASSERT_EQ(s->mySpawned.size(), 1u);
    auto object = s->mySpawned[0];
    EXPECT_EQ(object->spawner.lock(), s);
    EXPECT_GE(s->nextSpawnTime, 500 + 2000);
    EXPECT_LE(s->nextSpawnTime, 500 + 3000);

    // `init` returned a bare npc, so the `hit` that takes the object off the list was put there by
    // `spawn`.
    ASSERT_TRUE(object->hit);
    object->hit(*object);
    EXPECT_TRUE(s->mySpawned.empty());

    // A hit on an object that only the list holds releases it safely.
    gl::spawn(s);
    std::weak_ptr<Npc> onlyInList = s->mySpawned.at(0);
    // A raw pointer, because a shared one would keep the object alive. The list is its last owner,
    // so the hit frees the object whose own function is running.
    Npc* raw = s->mySpawned[0].get();
    raw->hit(*raw);
    EXPECT_TRUE(s->mySpawned.empty());
    EXPECT_TRUE(onlyInList.expired());
}

TEST_F(Spawner, PlacesInsideTheBoxFromItsCorner) {
    auto s = gl::createSpawner({100, 200, 5, 3}, 0, 1, {}, {});
    bool sawFarEdge = false;
    // Offsets run from 1 to the size, so a box of 5 by 3 has 15 places. Two hundred draws are
    // plenty to meet the far corner.
    for (int i = 0; i < 200; ++i) {
        auto p = gl::getSpawnLoc(*s);
        EXPECT_GE(p.x, 101);
        EXPECT_LE(p.x, 105);
        EXPECT_GE(p.y, 201);
        EXPECT_LE(p.y, 203);
        if (p.x == 105 && p.y == 203) sawFarEdge = true;
    }
    EXPECT_TRUE(sawFarEdge);
}

TEST_F(Spawner, BelowTheMinimumEveryTickSpawnsWhateverTheDelay) {
    auto s = gl::createSpawner({}, 2, 5, {always()}, {100, 100});  // a long delay after each spawn
    gl::start(s);
    // The check ticks every 1000 ms, and the first tick comes a full second after the start, not
    // at once.
    host.advance(999);
    EXPECT_TRUE(made.empty());
    host.advance(1);
    EXPECT_EQ(made.size(), 1u);
    host.advance(1000);
    EXPECT_EQ(made.size(), 2u);
    host.advance(5000);  // at the minimum: the delay holds further spawns back
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(Spawner, AtTheMaximumNothingSpawnsUntilAnObjectIsHit) {
    // Without a delay only the maximum holds spawning back: ten ticks pass but two objects are
    // made.
    auto s = gl::createSpawner({}, 0, 2, {always()}, {0, 0});
    gl::start(s);
    host.advance(10000);
    ASSERT_EQ(s->mySpawned.size(), 2u);
    EXPECT_EQ(made.size(), 2u);

    // Holding the hit object keeps its address from being reused, so the comparison below really
    // tells the two apart.
    auto first = s->mySpawned[0];
    first->hit(*first);
    ASSERT_EQ(s->mySpawned.size(), 1u);
    EXPECT_NE(s->mySpawned[0], first);
    host.advance(1000);
    EXPECT_EQ(s->mySpawned.size(), 2u);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(Spawner, RemoveTakesOnlyWhatIsInTheList) {
    auto s = gl::createSpawner({}, 0, 3, {always()}, {0, 0});
    gl::spawn(s);
    gl::spawn(s);
    // The copy keeps both objects alive after their removal, so that the second removal of the
    // same one can be tried: it changes nothing.
    auto kept = s->mySpawned;
    Npc stranger;
    gl::remove(*s, stranger);
    EXPECT_EQ(s->mySpawned, kept);
    gl::remove(*s, *kept[0]);
    EXPECT_EQ(s->mySpawned, (std::vector<std::shared_ptr<Npc>>{kept[1]}));
    gl::remove(*s, *kept[0]);
    EXPECT_EQ(s->mySpawned.size(), 1u);
}

TEST_F(Spawner, StopHoldsTheListAndStartTicksOnce) {
    // The minimum of 10 is never reached, so each tick spawns one object and `made` counts the
    // ticks. Two checks running side by side would have made four in 2000 ms.
    auto s = gl::createSpawner({}, 10, 10, {always()}, {0, 0});
    gl::start(s);
    gl::start(s);  // a second start replaces the check rather than adding one
    host.advance(2000);
    EXPECT_EQ(made.size(), 2u);
    gl::stop(*s);
    host.advance(5000);
    EXPECT_EQ(made.size(), 2u);
    gl::start(s);
    host.advance(1000);
    EXPECT_EQ(made.size(), 3u);
    // Stopping ended the ticks but kept the two objects, and the restart added to them.
    EXPECT_EQ(s->mySpawned.size(), 3u);

    // A spawner that is dropped takes its check with it, and its objects no longer reach it.
    std::shared_ptr<Npc> survivor = s->mySpawned[0];
    auto timers = engine::time::timerCount();
    // This was the last owner, as a running check does not keep its spawner alive. The timers are
    // counted after another tick's time has passed.
    s.reset();
    host.advance(1000);
    EXPECT_EQ(engine::time::timerCount(), timers - 1);
    EXPECT_EQ(survivor->spawner.lock(), nullptr);
    survivor->hit(*survivor);  // nothing to remove it from: harmless
    EXPECT_EQ(made.size(), 3u);
}

}  // namespace
