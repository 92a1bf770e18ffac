/*
 * Wraps a Box2D world so that callers work in content units and degrees while the library works in
 * metres and radians; each accessor converts on the way in or out. World owns the shared state,
 * and a Body is only a weak reference plus an id, looked up again on each use, so handles can be
 * copied and may outlive what they name. Time advances either by explicit steps or by a frame
 * listener, both through the same substepping.
 */
#include "engine/platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/time/scheduler.h"

namespace engine::physics {

namespace {
constexpr double kUnitsPerMetre = 30;
// The longest single step given to the solver; longer spans are split, since big steps make fast
// bodies pass through others and contacts unstable.
constexpr double kMaxStep = 1.0 / 30;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr double kDegPerRad = 180.0 / std::numbers::pi;
}  // namespace

namespace detail {
struct WorldState {
    explicit WorldState(b2Vec2 gravity) : world(gravity) {}
    b2World world;
    // Maps handle ids to live bodies. An entry must go whenever its body is destroyed, or handles
    // would reach freed memory.
    std::map<std::uint64_t, b2Body*> bodies;
    // Starts at 1, so the id 0 of a default Body matches nothing. Ids are not reused, so an old
    // handle cannot come to mean a newer body.
    std::uint64_t nextId = 1;
    // The scheduler's listener id while running; 0 means paused.
    int frameListener = 0;
};
}  // namespace detail

namespace {
// Null both when the world is gone and when the body was removed. The pointer is borrowed from the
// world, so callers use it at once and do not keep it.
b2Body* find(const std::weak_ptr<detail::WorldState>& world, std::uint64_t id) {
    auto state = world.lock();
    if (!state) return nullptr;
    auto it = state->bodies.find(id);
    return it == state->bodies.end() ? nullptr : it->second;
}

void advance(b2World& world, double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0)) return;
    // Equal steps cover the whole span: 0.05 s gives ceil(1.5) = 2 steps of 0.025 s, rather than
    // one full step and a short remainder.
    int steps = static_cast<int>(std::ceil(seconds / kMaxStep));
    float dt = float(seconds / steps);
    for (int i = 0; i < steps; ++i) world.Step(dt, kVelocityIterations, kPositionIterations);
}
}  // namespace

// --- Body -------------------------------------------------------------------------

bool Body::isValid() const { return find(world_, id_) != nullptr; }

double Body::x() const {
    auto* b = find(world_, id_);
    return b ? b->GetPosition().x * kUnitsPerMetre : 0;
}
double Body::y() const {
    auto* b = find(world_, id_);
    return b ? b->GetPosition().y * kUnitsPerMetre : 0;
}
void Body::setPosition(double x, double y) {
    if (auto* b = find(world_, id_)) {
        // The transform is set as a whole, so the current angle is passed back to keep it;
        // setAngle does the same with the position. Velocities are not changed.
        b->SetTransform(b2Vec2(float(x / kUnitsPerMetre), float(y / kUnitsPerMetre)), b->GetAngle());
    }
}
double Body::angle() const {
    auto* b = find(world_, id_);
    return b ? b->GetAngle() * kDegPerRad : 0;
}
void Body::setAngle(double degrees) {
    if (auto* b = find(world_, id_)) b->SetTransform(b->GetPosition(), float(degrees / kDegPerRad));
}
double Body::angularVelocity() const {
    auto* b = find(world_, id_);
    return b ? b->GetAngularVelocity() * kDegPerRad : 0;
}
void Body::setAngularVelocity(double dps) {
    if (auto* b = find(world_, id_)) b->SetAngularVelocity(float(dps / kDegPerRad));
}
double Body::linearVelocityX() const {
    auto* b = find(world_, id_);
    return b ? b->GetLinearVelocity().x * kUnitsPerMetre : 0;
}
double Body::linearVelocityY() const {
    auto* b = find(world_, id_);
    return b ? b->GetLinearVelocity().y * kUnitsPerMetre : 0;
}
void Body::setLinearVelocity(double vx, double vy) {
    if (auto* b = find(world_, id_)) {
        b->SetLinearVelocity(b2Vec2(float(vx / kUnitsPerMetre), float(vy / kUnitsPerMetre)));
    }
}
void Body::applyAngularImpulse(double impulse) {
    // Degrees: the library's impulse (kg m^2 rad/s) is ours turned into radians.
    if (auto* b = find(world_, id_)) b->ApplyAngularImpulse(float(impulse / kDegPerRad), true);
}
void Body::applyLinearImpulse(double ix, double iy) {
    if (auto* b = find(world_, id_)) {
        // Scaling by 30 makes the velocity change come out in content units: an impulse of 60
        // becomes 2, which moves a 2 kg body by 1 m/s, that is 30 units per second, or 60 / 2. The
        // last argument wakes a sleeping body, which would otherwise ignore the impulse.
        b->ApplyLinearImpulseToCenter(b2Vec2(float(ix / kUnitsPerMetre), float(iy / kUnitsPerMetre)), true);
    }
}
double Body::angularDamping() const {
    auto* b = find(world_, id_);
    return b ? b->GetAngularDamping() : 0;
}
void Body::setAngularDamping(double d) {
    // Negative damping would add speed, so it is held at zero.
    if (auto* b = find(world_, id_)) b->SetAngularDamping(float(std::max(d, 0.0)));
}
double Body::linearDamping() const {
    auto* b = find(world_, id_);
    return b ? b->GetLinearDamping() : 0;
}
void Body::setLinearDamping(double d) {
    if (auto* b = find(world_, id_)) b->SetLinearDamping(float(std::max(d, 0.0)));
}
double Body::mass() const {
    auto* b = find(world_, id_);
    return b ? b->GetMass() : 0;
}
double Body::inertia() const {
    auto* b = find(world_, id_);
    return b ? b->GetInertia() : 0;
}
// Copies of a handle share its id, so all of them turn invalid together. A second call finds no
// entry and does nothing.
void Body::remove() {
    auto state = world_.lock();
    if (!state) return;
    auto it = state->bodies.find(id_);
    if (it == state->bodies.end()) return;
    state->world.DestroyBody(it->second);
    state->bodies.erase(it);
}

// --- World ------------------------------------------------------------------------

World::World(double gx, double gy) : state_(std::make_shared<detail::WorldState>(b2Vec2(float(gx), float(gy)))) {}

World::~World() {
    // Unregisters the frame listener before the bodies go, so no later frame is scheduled for this
    // world.
    pause();
    for (auto& [id, body] : state_->bodies) state_->world.DestroyBody(body);
    state_->bodies.clear();
}

void World::setGravity(double x, double y) { state_->world.SetGravity(b2Vec2(float(x), float(y))); }

Body World::addCircle(const CircleBodyOptions& o) {
    b2BodyDef def;
    def.type = o.dynamic ? b2_dynamicBody : b2_staticBody;
    def.position.Set(float(o.x / kUnitsPerMetre), float(o.y / kUnitsPerMetre));
    def.angularDamping = float(std::max(o.angularDamping, 0.0));
    def.linearDamping = float(std::max(o.linearDamping, 0.0));
    b2Body* body = state_->world.CreateBody(&def);

    b2CircleShape shape;
    // The floor is 0.01 content units, so a zero or negative radius still makes a real circle.
    shape.m_radius = float(std::max(o.radius, 0.01) / kUnitsPerMetre);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    // Mass follows from area in square metres: the default radius 10 is 1/3 m, so density 1 gives
    // about 0.35 kg.
    fixture.density = float(std::max(o.density, 0.0));
    fixture.friction = float(o.friction);
    fixture.restitution = float(o.restitution);
    // Box2D copies the shape and the definition, so these locals may end with the function.
    body->CreateFixture(&fixture);

    Body handle;
    handle.world_ = state_;
    handle.id_ = state_->nextId++;
    state_->bodies[handle.id_] = body;
    return handle;
}

std::size_t World::bodyCount() const { return state_->bodies.size(); }

void World::step(double seconds) { advance(state_->world, seconds); }

void World::start() {
    if (state_->frameListener) return;
    // The callback holds a weak reference: a shared one would let the scheduler keep the world's
    // state alive after its World is gone.
    std::weak_ptr<detail::WorldState> weak = state_;
    state_->frameListener = time::addFrameListener([weak](const time::FrameEvent& e) {
        // Frame time arrives in milliseconds, while the simulation counts seconds.
        if (auto state = weak.lock()) advance(state->world, e.frameTime / 1000.0);
    });
}

void World::pause() {
    if (!state_->frameListener) return;
    time::removeFrameListener(state_->frameListener);
    state_->frameListener = 0;
}

bool World::isRunning() const { return state_->frameListener != 0; }

}  // namespace engine::physics
