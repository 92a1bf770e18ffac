#pragma once
// Input event records. Coordinates are content coordinates (the 320 x 480
// design area; the visible area may extend beyond it).

#include <string>

namespace engine::display {
class DisplayObject;
}

namespace engine::input {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;                       // where the finger is now
    double xStart = 0, yStart = 0;             // where this touch began
    double time = 0;                           // engine time
    int id = 0;                                // one id per finger, stable over the phases
    display::DisplayObject* target = nullptr;  // the object whose listener runs
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;  // 2 for a double tap
    double time = 0;
    display::DisplayObject* target = nullptr;
};

// A turn of the mouse wheel (or a touchpad's scroll) over a point. dx and dy
// say how far the content under the pointer should move, in content units:
// positive moves it right or down (back towards its start), as the wheel
// turned away from the user does.
struct WheelEvent {
    double x = 0, y = 0;
    double dx = 0, dy = 0;
    double time = 0;                           // engine time
    display::DisplayObject* target = nullptr;  // the object that runs it
};

// Content units one notch of a mouse wheel moves the content.
inline constexpr double kWheelNotchUnits = 40;

enum class KeyPhase { Down, Up };

struct KeyEvent {
    std::string keyName;  // the raw key name, e.g. "buttonA", "volumeUp", "space", "right"
    KeyPhase phase = KeyPhase::Down;
    std::string device;  // descriptor of the device, empty for the keyboard
    bool isShift = false, isCtrl = false, isAlt = false;
};

struct AxisEvent {
    int axis = 1;      // 1-based axis number
    double value = 0;  // -1 .. 1
    std::string device;
};

struct MotionEvent {
    bool isShake = false;
    double x = 0, y = 0, z = 0;  // gravity in g
};

enum class SystemEventType { Start, Suspend, Resume, Exit, Open };

struct SystemEvent {
    SystemEventType type = SystemEventType::Start;
    std::string url;  // Open: the address the app was opened with ("" when none)
};

const char* toString(TouchPhase phase);   // "began", "moved", "ended", "cancelled"
const char* toString(KeyPhase phase);     // "down", "up"
const char* toString(SystemEventType t);  // "applicationStart", "applicationSuspend", ...

}  // namespace engine::input
