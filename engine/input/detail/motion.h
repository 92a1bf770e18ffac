#pragma once
// The accelerometer (QtSensors, where the device has one): readings become
// motion events in g, and a sudden change of the acceleration's magnitude is
// reported as a shake.

#include <functional>

namespace engine::input::motion {

// Tells shakes from readings: a reading whose magnitude differs from the
// previous one by more than `threshold` g is a shake; after a shake the next
// one is reported no sooner than `quietMs` later.
class ShakeDetector {
public:
    explicit ShakeDetector(double threshold = 1.2, double quietMs = 500) : threshold_(threshold), quietMs_(quietMs) {}
    // x, y, z in g; timeMs any steady clock. Returns true for a shake.
    bool update(double x, double y, double z, double timeMs);

private:
    double threshold_, quietMs_;
    bool hasPrevious_ = false;
    double previous_ = 0;
    double lastShake_ = 0;
    bool shaken_ = false;
};

// Starts reading the accelerometer; false when the device has none.
// `beforeReading` runs before each reading is dispatched (the host brings the
// engine clock up to the present there).
bool start(std::function<void()> beforeReading = {});
void stop();

}  // namespace engine::input::motion
