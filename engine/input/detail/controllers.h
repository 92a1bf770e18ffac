#pragma once
// Game controllers (SDL2's game-controller API, no SDL video): buttons become
// key events, sticks become axis events.
//
// Buttons of a mapped game controller: "buttonA", "buttonB", "buttonX",
// "buttonY", "buttonStart", "buttonSelect" (back), "up", "down", "left",
// "right" (directional pad), "leftShoulderButton1"/"rightShoulderButton1"
// (shoulders), "leftShoulderButton2"/"rightShoulderButton2" (triggers, pressed
// past half their travel). A joystick without a game-controller mapping gives
// "button1", "button2", ... for its raw buttons and its hat as the directions.
// Axes: 1 = left stick x, 2 = left stick y, 3 = right stick x, 4 = right stick
// y, each -1 .. 1 (raw joysticks: their axes in order). Every event carries
// the device's name. Controllers may come and go while the program runs.

#include <functional>
#include <optional>
#include <string>

namespace engine::input::controllers {

// Name of an SDL game-controller button (SDL_GameControllerButton); "" for none.
std::string buttonName(int sdlButton);
// Name of raw joystick button `index` (0-based): "button1", ...
std::string joystickButtonName(int index);
// Axis number of an SDL game-controller axis (SDL_GameControllerAxis): 1..4
// for the sticks, 0 for the triggers (read as buttons).
int stickAxisNumber(int sdlAxis);
// A raw SDL axis value (-32768 .. 32767) as -1 .. 1.
double normaliseAxis(int raw);

// A trigger read as a button: pressed once past half its travel.
class TriggerButton {
public:
    // Returns the new state when it changed.
    std::optional<bool> update(double value);
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

// Starts reading controllers; false (logged once) when SDL cannot.
bool start();
// Reads the pending controller events and dispatches them. Before each one,
// `beforeEvent` is called with how long ago (ms) SDL read it, so that the
// host can bring the engine clock up to that moment. SDL reads the devices
// only when polled: the desktop host polls at every frame tick, and every
// millisecond while a controller is connected.
void poll(const std::function<void(double msAgo)>& beforeEvent = {});
// Whether a controller or joystick is connected.
bool connected();
void stop();

}  // namespace engine::input::controllers
