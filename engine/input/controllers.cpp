/*
 * Turns SDL's controller and joystick events into the engine's key and axis events. start() loads
 * SDL and its game-controller subsystem, poll() drains the event queue through handle(), and
 * stop() closes the devices and the subsystem. Open devices sit in a map under the instance id
 * that later events carry. Each is held either as a mapped controller or as a raw joystick, and
 * handle() checks which, so that input SDL reports both ways is sent once. The shared state has no
 * lock, so calls belong on one thread.
 */
#include "engine/input/detail/controllers.h"

#include <SDL2/SDL.h>
#include <QLibrary>

#include <algorithm>
#include <cstdint>
#include <map>

#include "engine/core/errors.h"
#include "engine/input/dispatch.h"

namespace engine::input::controllers {

std::string buttonName(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return "buttonA";
        case SDL_CONTROLLER_BUTTON_B: return "buttonB";
        case SDL_CONTROLLER_BUTTON_X: return "buttonX";
        case SDL_CONTROLLER_BUTTON_Y: return "buttonY";
        case SDL_CONTROLLER_BUTTON_START: return "buttonStart";
        case SDL_CONTROLLER_BUTTON_BACK: return "buttonSelect";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "leftShoulderButton1";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rightShoulderButton1";
        default: return "";
    }
}

std::string joystickButtonName(int index) { return "button" + std::to_string(index + 1); }

int stickAxisNumber(int sdlAxis) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return 1;
        case SDL_CONTROLLER_AXIS_LEFTY: return 2;
        case SDL_CONTROLLER_AXIS_RIGHTX: return 3;
        case SDL_CONTROLLER_AXIS_RIGHTY: return 4;
        default: return 0;
    }
}

// SDL's range is lopsided: 32767 gives exactly 1, while -32768 gives slightly less than -1 and is
// clamped.
double normaliseAxis(int raw) { return std::clamp(raw / 32767.0, -1.0, 1.0); }

// Reports changes only: the values 0.4, 0.6, 0.7, 0.5 return nothing, true, nothing, false.
// Exactly half counts as released.
std::optional<bool> TriggerButton::update(double value) {
    bool now = value > 0.5;
    if (now == pressed_) return std::nullopt;
    pressed_ = now;
    return now;
}

namespace {

// SDL is opened when the controllers start, not linked into the program: it
// brings audio, video and input back ends whose loading would otherwise slow
// every start. Only the calls below are used.
#define BREVOLA_SDL_CALLS(X)     \
    X(SetMainReady)              \
    X(SetHint)                   \
    X(InitSubSystem)             \
    X(QuitSubSystem)             \
    X(GetError)                  \
    X(GetTicks)                  \
    X(PollEvent)                 \
    X(IsGameController)          \
    X(GameControllerOpen)        \
    X(GameControllerClose)       \
    X(GameControllerGetJoystick) \
    X(GameControllerName)        \
    X(JoystickOpen)              \
    X(JoystickClose)             \
    X(JoystickInstanceID)        \
    X(JoystickName)

// One pointer for each call in the list above. decltype takes the signature from SDL's header
// without needing the symbol at link time, so a new SDL call only has to be added to that list.
struct SdlCalls {
#define BREVOLA_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    BREVOLA_SDL_CALLS(BREVOLA_SDL_MEMBER)
#undef BREVOLA_SDL_MEMBER
};

const SdlCalls* loadSdl() {
    static QLibrary library(QStringLiteral("SDL2-2.0"), 0);
    if (!library.load()) {
        log("controllers: SDL cannot be loaded: " + library.errorString().toStdString());
        return nullptr;
    }
    static SdlCalls calls;
// The return inside the macro leaves loadSdl() at the first symbol not found. A non-null result
// therefore means that every pointer is set, and callers need not test them one by one.
#define BREVOLA_SDL_RESOLVE(name)                                                          \
    calls.name = reinterpret_cast<decltype(&::SDL_##name)>(library.resolve("SDL_" #name)); \
    if (!calls.name) {                                                                     \
        log("controllers: SDL has no SDL_" #name);                                         \
        return nullptr;                                                                    \
    }
    BREVOLA_SDL_CALLS(BREVOLA_SDL_RESOLVE)
#undef BREVOLA_SDL_RESOLVE
    return &calls;
}

const SdlCalls* sdl = nullptr;  // set by start()

struct Device {
    SDL_GameController* controller = nullptr;  // a mapped game controller
    SDL_Joystick* joystick = nullptr;          // a raw joystick (no mapping)
    std::string name;
    TriggerButton leftTrigger, rightTrigger;
    Uint8 hat = SDL_HAT_CENTERED;
};

bool started = false;
// Stays set after a failed load or initialisation, so later start() calls return false at once and
// log nothing more.
bool failed = false;
// Keyed by instance id, which stays with a device while it is connected; the index given to open()
// can shift as others come and go.
std::map<SDL_JoystickID, Device> devices;

void sendKey(const std::string& name, bool down, const std::string& device) {
    // buttonName() gives "" for buttons it does not list, such as the guide button; they are
    // dropped here.
    if (name.empty()) return;
    KeyEvent event;
    event.keyName = name;
    event.phase = down ? KeyPhase::Down : KeyPhase::Up;
    event.device = device;
    dispatchKey(event);
}

void sendAxis(int axis, double value, const std::string& device) {
    AxisEvent event;
    event.axis = axis;
    event.value = value;
    event.device = device;
    dispatchAxis(event);
}

void open(int index) {
    if (sdl->IsGameController(index)) {
        SDL_GameController* c = sdl->GameControllerOpen(index);
        if (!c) return;
        SDL_JoystickID id = sdl->JoystickInstanceID(sdl->GameControllerGetJoystick(c));
        // SDL announces a mapped controller both as a joystick and as a controller, and both
        // events lead here. The second open only raised SDL's reference count, so this close
        // undoes that and the device stays open.
        if (devices.count(id)) {
            sdl->GameControllerClose(c);
            return;
        }
        // SDL may return null for the name, which a std::string cannot be built from, hence the
        // fallback below.
        const char* name = sdl->GameControllerName(c);
        Device& d = devices[id];
        d.controller = c;
        d.name = name ? name : "Game controller";
        log("controllers: connected " + devices[id].name);
    } else {
        SDL_Joystick* j = sdl->JoystickOpen(index);
        if (!j) return;
        SDL_JoystickID id = sdl->JoystickInstanceID(j);
        if (devices.count(id)) {
            sdl->JoystickClose(j);
            return;
        }
        const char* name = sdl->JoystickName(j);
        Device& d = devices[id];
        d.joystick = j;
        d.name = name ? name : "Joystick";
        log("controllers: connected " + devices[id].name + " (no game-controller mapping)");
    }
}

void close(SDL_JoystickID id) {
    auto it = devices.find(id);
    // A mapped controller's removal is also announced twice; the second time its entry is already
    // gone.
    if (it == devices.end()) return;
    if (it->second.controller) sdl->GameControllerClose(it->second.controller);
    if (it->second.joystick) sdl->JoystickClose(it->second.joystick);
    log("controllers: disconnected " + it->second.name);
    devices.erase(it);
}

// Hat bits -> direction keys, pressing and releasing what changed.
void hatChanged(Device& d, Uint8 hat) {
    static const std::pair<Uint8, const char*> dirs[] = {{SDL_HAT_UP, "up"},
                                                         {SDL_HAT_RIGHT, "right"},
                                                         {SDL_HAT_DOWN, "down"},
                                                         {SDL_HAT_LEFT, "left"}};
    for (auto [bit, name] : dirs) {
        // Diagonals set two bits, so each direction is compared alone: going from up to up-right
        // presses only "right", and going on to right then releases only "up".
        bool was = d.hat & bit, now = hat & bit;
        if (was != now) sendKey(name, now, d.name);
    }
    d.hat = hat;
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
        // Added events carry a device index, removed events an instance id; open() and close()
        // expect those different numbers.
        case SDL_JOYDEVICEADDED: open(e.type == SDL_CONTROLLERDEVICEADDED ? e.cdevice.which : e.jdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: close(e.cdevice.which); break;
        case SDL_JOYDEVICEREMOVED: close(e.jdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = devices.find(e.cbutton.which);
            if (it == devices.end() || !it->second.controller) break;
            sendKey(buttonName(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN, it->second.name);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = devices.find(e.caxis.which);
            if (it == devices.end() || !it->second.controller) break;
            Device& d = it->second;
            double value = normaliseAxis(e.caxis.value);
            // Sticks give 1 to 4, which counts as true; the triggers give 0 and go to the else
            // branch.
            if (int axis = stickAxisNumber(e.caxis.axis)) {
                sendAxis(axis, value, d.name);
            } else {
                bool left = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
                auto changed = (left ? d.leftTrigger : d.rightTrigger).update(value);
                // Tests whether there was a change, not which one: a release is an optional
                // holding false, and it must be sent too.
                if (changed) sendKey(left ? "leftShoulderButton2" : "rightShoulderButton2", *changed, d.name);
            }
            break;
        }
        // Raw joysticks; the game controllers' own joystick events are skipped.
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            auto it = devices.find(e.jbutton.which);
            if (it == devices.end() || !it->second.joystick) break;
            sendKey(joystickButtonName(e.jbutton.button), e.type == SDL_JOYBUTTONDOWN, it->second.name);
            break;
        }
        case SDL_JOYAXISMOTION: {
            auto it = devices.find(e.jaxis.which);
            if (it == devices.end() || !it->second.joystick) break;
            // SDL counts axes from 0, the engine from 1.
            sendAxis(e.jaxis.axis + 1, normaliseAxis(e.jaxis.value), it->second.name);
            break;
        }
        case SDL_JOYHATMOTION: {
            auto it = devices.find(e.jhat.which);
            // Only the first hat is followed, since Device remembers a single hat position to
            // compare with.
            if (it == devices.end() || !it->second.joystick || e.jhat.hat != 0) break;
            hatChanged(it->second, e.jhat.value);
            break;
        }
        default: break;
    }
}

}  // namespace

bool start() {
    if (started) return true;
    if (failed) return false;
    if (!sdl) sdl = loadSdl();
    if (!sdl) {
        failed = true;
        return false;
    }
    // This and the hints come before initialisation. The program has its own main, SDL must leave
    // the signal handlers alone, and with no SDL window to hold the focus, events have to be
    // allowed in the background.
    sdl->SetMainReady();
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl->InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        failed = true;
        log(std::string("controllers: SDL cannot read game controllers: ") + sdl->GetError());
        return false;
    }
    started = true;
    // Devices present at start arrive as "added" events on the first poll.
    return true;
}

void poll(const std::function<void(double msAgo)>& beforeEvent) {
    if (!started) return;
    SDL_Event e;
    while (sdl->PollEvent(&e)) {
        if (beforeEvent) {
            // SDL stamps events with its own millisecond counter (SDL_GetTicks).
            const auto age = static_cast<std::int32_t>(sdl->GetTicks() - e.common.timestamp);
            // The unsigned difference read as signed survives the counter's wrap: 5 ticks now
            // against a stamp 5 before the wrap gives 10. A stamp later than now comes out
            // negative and counts as 0.
            beforeEvent(std::max(0, age));
        }
        guard("controller event", [&] { handle(e); });
    }
}

bool connected() { return !devices.empty(); }

// Devices are closed while the subsystem is still up, and close() erases each entry, which ends
// the loop. The loaded library is kept, so start() can run again without resolving the calls anew.
void stop() {
    if (!started) return;
    while (!devices.empty()) close(devices.begin()->first);
    sdl->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}

}  // namespace engine::input::controllers
