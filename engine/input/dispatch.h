#pragma once
// Input dispatch and the app-wide listeners.
//
// Touches and taps are hit-tested top-down under the finger, from the top
// layer of the stage to the bottom. A listener that returns true stops the
// event; one that returns false lets it go on to the objects beneath. An object
// that is invisible, at opacity 0, or under a parent that is, takes no hit
// unless it is marked hit-testable. A group's listener receives hits on its
// children (after the children's own listeners). Taps and touches are separate
// streams. A touch focus, when set, receives every later phase of its touch.
// A wheel turn goes to the objects a touch at its point would reach.
//
// Keys, axes, motion and system events go to app-wide listeners, in the order
// they were added. A key listener returning true marks the key handled, which
// keeps the platform's own handling of it (the back key) from running.

#include <functional>

#include "engine/input/events.h"

namespace engine::input {

using KeyListener = std::function<bool(const KeyEvent&)>;
using AxisListener = std::function<void(const AxisEvent&)>;
using MotionListener = std::function<void(const MotionEvent&)>;
using SystemListener = std::function<void(const SystemEvent&)>;

int addKeyListener(KeyListener listener);
int addAxisListener(AxisListener listener);
int addMotionListener(MotionListener listener);
int addSystemListener(SystemListener listener);
// Removes a listener of any kind by its id.
void removeListener(int id);
void removeAllListeners();

// Touch focus: every later phase of touch `touchId` goes to `object` only.
// Pass nullptr to clear it.
void setTouchFocus(display::DisplayObject* object, int touchId = 0);

// ---- Host side --------------------------------------------------------------
// Raw touch phases; returns true when a listener handled the event.
bool dispatchTouch(TouchPhase phase, double x, double y, int touchId = 0);
bool dispatchTap(double x, double y, int numTaps = 1);
// A pointer (mouse or finger) that yields both streams: touch phases, and on a
// release close to the press a tap (two within 350 ms count as numTaps 2).
void pointerDown(double x, double y, int touchId = 0);
void pointerMove(double x, double y, int touchId = 0);
void pointerUp(double x, double y, int touchId = 0);
// A wheel turn at (x, y): offered to the objects a touch there would reach,
// top-down, until one takes it (the innermost scroll view that can still move
// that way); true when one did.
bool dispatchWheel(double x, double y, double dx, double dy);
// Returns true when a listener handled the key.
bool dispatchKey(const KeyEvent& event);
void dispatchAxis(const AxisEvent& event);
void dispatchMotion(const MotionEvent& event);
void dispatchSystem(const SystemEvent& event);

// Drops touch focus and pointer state (scene resets, tests).
void resetInput();

}  // namespace engine::input
