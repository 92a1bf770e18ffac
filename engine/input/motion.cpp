/*
 * Reads the accelerometer through Qt and passes each reading on as a motion event in g, followed
 * by a second event when the reading counts as a shake. A successful start() sets up the sensor,
 * the detector and the callback that runs before each dispatch; stop() drops the sensor and the
 * callback.
 */
#include "engine/input/detail/motion.h"

#include <QAccelerometer>

#include <cmath>
#include <memory>

#include "engine/core/errors.h"
#include "engine/input/dispatch.h"

namespace engine::input::motion {

bool ShakeDetector::update(double x, double y, double z, double timeMs) {
    double magnitude = std::sqrt(x * x + y * y + z * z);
    // Compares lengths, not directions: (0, 0, 1) then (0, 3, 4) is a change of 4, while turning
    // the device slowly stays near 0. The first reading has nothing to compare with.
    bool shake = hasPrevious_ && std::abs(magnitude - previous_) > threshold_ &&
                 (!shaken_ || timeMs - lastShake_ >= quietMs_);
    hasPrevious_ = true;
    previous_ = magnitude;
    if (shake) {
        shaken_ = true;
        lastShake_ = timeMs;
    }
    return shake;
}

namespace {

constexpr double kStandardGravity = 9.80665;  // m/s² per g

std::unique_ptr<QAccelerometer> sensor;
ShakeDetector detector;
std::function<void()> beforeEach;

void onReading() {
    QAccelerometerReading* r = sensor ? sensor->reading() : nullptr;
    if (!r) return;
    if (beforeEach) beforeEach();
    MotionEvent event;
    event.x = r->x() / kStandardGravity;
    event.y = r->y() / kStandardGravity;
    event.z = r->z() / kStandardGravity;
    dispatchMotion(event);
    // Qt timestamps are in microseconds, the detector works in milliseconds.
    if (detector.update(event.x, event.y, event.z, r->timestamp() / 1000.0)) {
        event.isShake = true;
        dispatchMotion(event);
    }
}

}  // namespace

bool start(std::function<void()> beforeReading) {
    if (sensor) return true;
    if (QAccelerometer::sensorsForType(QAccelerometer::sensorType).isEmpty()) return false;
    auto s = std::make_unique<QAccelerometer>();
    s->setAccelerationMode(QAccelerometer::Combined);
    s->setDataRate(30);
    if (!s->connectToBackend()) return false;
    QObject::connect(s.get(), &QAccelerometer::readingChanged, [] { onReading(); });
    if (!s->start()) {
        log("motion: the accelerometer does not start");
        return false;
    }
    detector = ShakeDetector();
    beforeEach = std::move(beforeReading);
    // Stored only once the sensor runs, so a failed start leaves nothing behind and can be tried
    // again.
    sensor = std::move(s);
    return true;
}

void stop() {
    if (sensor) sensor->stop();
    sensor.reset();
    beforeEach = {};
}

}  // namespace engine::input::motion
