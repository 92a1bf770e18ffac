/*
 * Checks how SDL's controller numbers become the engine's key names and axis numbers. Buttons map
 * to names and stick axes to 1 to 4, while triggers, which SDL reports as axes, are turned into
 * presses and releases by an object that remembers its state.
 */
#include "engine/input/detail/controllers.h"

#include <SDL2/SDL_gamecontroller.h>
#include <gtest/gtest.h>

namespace ctl = engine::input::controllers;

namespace {

TEST(Controllers, ButtonsGetTheRawKeyNames) {
    // The guide button has no name and gives an empty string.
    const std::pair<int, const char*> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "buttonA"},
        {SDL_CONTROLLER_BUTTON_B, "buttonB"},
        {SDL_CONTROLLER_BUTTON_X, "buttonX"},
        {SDL_CONTROLLER_BUTTON_Y, "buttonY"},
        {SDL_CONTROLLER_BUTTON_START, "buttonStart"},
        {SDL_CONTROLLER_BUTTON_BACK, "buttonSelect"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "leftShoulderButton1"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "rightShoulderButton1"},
        {SDL_CONTROLLER_BUTTON_GUIDE, ""},
    };
    for (auto [button, name] : cases) EXPECT_EQ(ctl::buttonName(button), name) << button;
    // Plain joystick buttons count from 0 in the input but from 1 in the name.
    EXPECT_EQ(ctl::joystickButtonName(0), "button1");
    EXPECT_EQ(ctl::joystickButtonName(5), "button6");
}

TEST(Controllers, SticksAreAxesOneToFourAndTriggersAreButtons) {
    EXPECT_EQ(ctl::stickAxisNumber(SDL_CONTROLLER_AXIS_LEFTX), 1);
    EXPECT_EQ(ctl::stickAxisNumber(SDL_CONTROLLER_AXIS_LEFTY), 2);
    EXPECT_EQ(ctl::stickAxisNumber(SDL_CONTROLLER_AXIS_RIGHTX), 3);
    EXPECT_EQ(ctl::stickAxisNumber(SDL_CONTROLLER_AXIS_RIGHTY), 4);
    // 0 means that the axis is not a stick.
    EXPECT_EQ(ctl::stickAxisNumber(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0);
    EXPECT_EQ(ctl::stickAxisNumber(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0);

    EXPECT_DOUBLE_EQ(ctl::normaliseAxis(32767), 1);
    // At the scale where 32767 gives 1, this value would come out slightly below -1.
    EXPECT_DOUBLE_EQ(ctl::normaliseAxis(-32768), -1);  // clamped
    EXPECT_DOUBLE_EQ(ctl::normaliseAxis(0), 0);

    // update gives a value only when the state changes: true at 0.51, false at 0.2, and nothing in
    // between.
    ctl::TriggerButton trigger;
    EXPECT_EQ(trigger.update(0.3), std::nullopt);
    EXPECT_EQ(trigger.update(0.5), std::nullopt);  // half is not past half
    EXPECT_EQ(trigger.update(0.51), true);
    EXPECT_EQ(trigger.update(1.0), std::nullopt);  // held: reported once
    EXPECT_EQ(trigger.update(0.2), false);
    EXPECT_FALSE(trigger.pressed());
}

}  // namespace
