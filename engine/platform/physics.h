#pragma once
// A 2D physics world (rigid bodies, over Box2D).
//
// Units: lengths and positions in content units (y grows downwards; 30
// content units make the physics library's metre), angles in degrees
// (clockwise on screen), times in seconds. Density is per square metre, so a
// body's mass is in kg. Angular velocity is in degrees per second and an
// angular impulse J changes it by J / I, I being the rotational inertia in
// kg m^2; linear velocity is in content units per second and a linear impulse
// J changes it by J / mass. Damping is per second (the library's). Gravity is
// in m/s^2, (0, 9.8) pulling downwards.
//
// Bodies belong to their world: removing the world removes them, and a Body
// handle whose body is gone reads zeros and ignores every change.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine::physics {

namespace detail {
struct WorldState;
}

struct CircleBodyOptions {
    double x = 0, y = 0;  // centre
    double radius = 10;
    double density = 1;
    double friction = 0.3;
    double restitution = 0;  // bounce
    double angularDamping = 0;
    double linearDamping = 0;
    bool dynamic = true;  // false: a static body
};

class Body {
public:
    Body() = default;
    // False once the body was removed or its world is gone.
    bool isValid() const;

    double x() const;
    double y() const;
    void setPosition(double x, double y);
    double angle() const;  // degrees
    void setAngle(double degrees);

    double angularVelocity() const;  // degrees per second
    void setAngularVelocity(double degreesPerSecond);
    double linearVelocityX() const;
    double linearVelocityY() const;
    void setLinearVelocity(double vx, double vy);

    void applyAngularImpulse(double impulse);
    void applyLinearImpulse(double ix, double iy);  // at the centre of mass

    double angularDamping() const;
    void setAngularDamping(double damping);
    double linearDamping() const;
    void setLinearDamping(double damping);

    double mass() const;     // kg
    double inertia() const;  // kg m^2, about the centre

    void remove();

private:
    friend class World;
    std::weak_ptr<detail::WorldState> world_;
    std::uint64_t id_ = 0;
};

class World {
public:
    explicit World(double gravityX = 0, double gravityY = 9.8);
    ~World();  // removes every body; stops running
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void setGravity(double x, double y);
    Body addCircle(const CircleBodyOptions& options);
    std::size_t bodyCount() const;

    // Advances the simulation by `seconds` (in steps of at most 1/30 s).
    void step(double seconds);

    // Runs the world on the engine's frames (each frame steps it by the
    // frame's time) until paused. Both are idempotent.
    void start();
    void pause();
    bool isRunning() const;

private:
    std::shared_ptr<detail::WorldState> state_;
};

}  // namespace engine::physics
