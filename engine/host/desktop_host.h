#pragma once
// The desktop host: a portrait window that paints the stage every frame,
// turns the mouse into touches and taps and the keyboard and game controllers
// into key and axis events, and speaks real HTTP and WebSocket.

#include <functional>
#include <string>

namespace engine::host {

struct DesktopOptions {
    std::string title = "Brevola";
    double windowScale = 2;  // window = design size x scale
    // Called once the engine is ready (scenes may be registered and entered).
    std::function<void()> start;
};

// Runs the desktop program until its window closes; returns the exit code.
int runDesktop(int argc, char** argv, const DesktopOptions& options);

}  // namespace engine::host
