/*
 * Puts the engine's shared state in order around each test, since scheduler, stage, input and
 * backend outlive one test object. The screen is twice the design size both ways, so positions
 * given in design units differ from screen pixels by a factor of two.
 */
#pragma once
// A clean engine for the native UI tests: clock, stage, input and the recording backend.

#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/input/dispatch.h"
#include "engine/native/native.h"
#include "engine/time/scheduler.h"

class NativeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::time::resetScheduler();
        engine::display::stage().clear();
        engine::input::resetInput();
        engine::display::setDesignSize(320, 480);
        engine::display::setScreenSize(640, 960);
        engine::native::installBackend(true);
    }
    void TearDown() override {
        engine::display::stage().clear();
        engine::native::installBackend(true);
        engine::removeAllErrorListeners();
    }
    engine::display::Group& layer() { return engine::display::stage().scenes(); }
};
