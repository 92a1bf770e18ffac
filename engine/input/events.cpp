/*
 * Maps input enum values to fixed names by switch. The results are string literals, valid for the
 * whole run and not to be freed.
 */
#include "engine/input/events.h"

namespace engine::input {

const char* toString(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the caller gets an
    // empty string, not null.
    return "";
}

const char* toString(KeyPhase phase) {
    switch (phase) {
        case KeyPhase::Down: return "down";
        case KeyPhase::Up: return "up";
    }
    return "";
}

const char* toString(SystemEventType t) {
    switch (t) {
        case SystemEventType::Start: return "applicationStart";
        case SystemEventType::Suspend: return "applicationSuspend";
        case SystemEventType::Resume: return "applicationResume";
        case SystemEventType::Exit: return "applicationExit";
        case SystemEventType::Open: return "applicationOpen";
    }
    return "";
}

}  // namespace engine::input
