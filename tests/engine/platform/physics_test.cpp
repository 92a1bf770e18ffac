/*
 * Checks the physics world in content units and degrees: how impulses, damping and gravity change
 * a body's speed, and how long its handle stays usable. Most tests step the world by hand with a
 * time in seconds, while the last one lets the engine's scheduler drive it in milliseconds. Bodies
 * are handles into a world, so they may outlive it and must then answer harmlessly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/physics.h"
#include "engine/time/scheduler.h"

namespace physics = engine::physics;

namespace {

// The prize wheel's disc: radius 100, density 0.5, friction 0.9, no bounce.
physics::CircleBodyOptions wheel(double angularDamping) {
    physics::CircleBodyOptions o;
    o.x = 160, o.y = 240, o.radius = 100, o.density = 0.5, o.friction = 0.9, o.restitution = 0;
    o.angularDamping = angularDamping;
    return o;
}

TEST(Physics, ImpulseSpinsTheDiscAndDampingStopsIt) {
    physics::World world(0, 0);
    auto disc = world.addCircle(wheel(0.7));
    ASSERT_GT(disc.inertia(), 0);

    disc.applyAngularImpulse(150000);
    double start = disc.angularVelocity();
    // An angular impulse changes the speed by impulse divided by inertia. The tolerance is a
    // thousandth of the speed, so it scales with the disc.
    EXPECT_NEAR(start, 150000 / disc.inertia(), 1e-3 * start);

    // Slows steadily, turns several times, and falls under 10 deg/s in time.
    double previous = start;
    int steps = 0;
    // The cap of 900 steps, 30 seconds at 30 steps a second, keeps the loop finite if damping
    // fails. The check below is stricter and wants fewer than 450 steps, or 15 seconds.
    while (disc.angularVelocity() >= 10 && steps < 30 * 30) {
        world.step(1.0 / 30);
        ++steps;
        ASSERT_LT(disc.angularVelocity(), previous);
        previous = disc.angularVelocity();
    }
    EXPECT_LT(disc.angularVelocity(), 10);
    EXPECT_LT(steps, 30 * 15);
    // The angle adds up without wrapping at 360, so 720 means more than two full turns.
    EXPECT_GT(disc.angle(), 720);
    // Gravity-free and centred: it turns in place.
    EXPECT_NEAR(disc.x(), 160, 1e-3);
    EXPECT_NEAR(disc.y(), 240, 1e-3);

    disc.setAngularVelocity(0);
    double angle = disc.angle();
    world.step(1);
    EXPECT_DOUBLE_EQ(disc.angle(), angle);
}

TEST(Physics, WithoutDampingTheSpinKeepsItsSpeed) {
    physics::World world(0, 0);
    auto disc = world.addCircle(wheel(0));
    disc.setAngularVelocity(90);
    world.step(2);
    EXPECT_NEAR(disc.angularVelocity(), 90, 1e-3);
    // 90 degrees a second for 2 seconds gives 180 degrees.
    EXPECT_NEAR(disc.angle(), 180, 0.5);
}

TEST(Physics, LinearImpulseDampingAndGravity) {
    physics::World world(0, 9.8);
    auto ball = world.addCircle({.x = 0, .y = 0, .radius = 15, .density = 1, .linearDamping = 0});
    world.step(1);
    // One second of fall at 9.8 gives 9.8 m/s, and at 30 content units to the metre that is 294.
    EXPECT_NEAR(ball.linearVelocityY(), 9.8 * 30, 1);  // 9.8 m/s in content units

    world.setGravity(0, 0);
    ball.setLinearVelocity(0, 0);
    // An impulse of mass times 60 gives a speed of 60 whatever the ball's mass is.
    ball.applyLinearImpulse(ball.mass() * 60, 0);
    EXPECT_NEAR(ball.linearVelocityX(), 60, 1e-3);
    ball.setLinearDamping(2);
    world.step(1);
    // The bound is 24. Exponential decay at rate 2 would leave about 8 after a second, and a
    // single implicit step would leave 20, so it does not depend on how the second is divided.
    EXPECT_LT(ball.linearVelocityX(), 60 / 2.5);
    EXPECT_DOUBLE_EQ(ball.linearDamping(), 2);
}

TEST(Physics, BodiesGoWithTheirWorld) {
    // Declared outside the block so that the handle outlives the world it points into.
    physics::Body kept;
    {
        physics::World world;
        kept = world.addCircle({});
        auto other = world.addCircle({});
        EXPECT_EQ(world.bodyCount(), 2u);
        other.remove();
        EXPECT_FALSE(other.isValid());
        other.applyAngularImpulse(10);  // ignored
        EXPECT_EQ(world.bodyCount(), 1u);
        EXPECT_TRUE(kept.isValid());
    }
    EXPECT_FALSE(kept.isValid());
    kept.setAngularVelocity(50);
    EXPECT_EQ(kept.angularVelocity(), 0);
    kept.remove();
}

TEST(Physics, RunsOnTheEngineFramesUntilPaused) {
    engine::time::resetScheduler();
    physics::World world(0, 0);
    auto disc = world.addCircle(wheel(0));
    disc.setAngularVelocity(30);
    world.start();
    // If the second start added another frame listener, the disc would turn about 60 degrees in
    // the next second instead of 30.
    world.start();  // once is enough
    EXPECT_TRUE(world.isRunning());
    engine::time::advance(1000);
    // The margin of 1.5 degrees is 0.05 seconds of spin, which leaves room for a frame or so at
    // either end.
    EXPECT_NEAR(disc.angle(), 30, 1.5);
    world.pause();
    engine::time::advance(1000);
    EXPECT_NEAR(disc.angle(), 30, 1.5);
    EXPECT_FALSE(world.isRunning());
    engine::time::resetScheduler();
}

}  // namespace
