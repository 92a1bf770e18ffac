#pragma once
// The native user interface: installation of its platform backend.
//
// Alerts, text fields, web views and the system calls (browser, share sheet,
// store page, status bar, idle timer, haptics, photo picking) go to a
// backend: the desktop one puts real Qt widgets over the canvas, the test one
// records what was asked for and lets a test answer (engine/native/testing.h).
// Until a host installs one, the recording backend is in place.
// Scroll views and picker wheels are engine widgets built from display
// objects and need no backend.

namespace engine::native {

// The hosts call this once at start-up: test = the recording backend.
void installBackend(bool test);
// Forgets every open alert, field, web view, record and system state
// (without callbacks); the installed kind stays.
void resetBackend();
// True when the recording backend is installed.
bool usingTestBackend();

}  // namespace engine::native
