#pragma once
// The engine loop: moves the engine clock and runs what falls due.
//
// Hosts call advance: the desktop host from its frame timer with the real
// elapsed time, the test host with whatever a test asks for. advance(ms) runs,
// in time order, every timer firing and every frame that falls due in the
// interval; on each frame it first steps the transitions, then calls the frame
// listeners, then asks the host to paint (the paint hook). Frames fall on
// multiples of 1000/fps ms of engine time; a timer due at a frame's moment
// fires before that frame.

#include <functional>

namespace engine::time {

struct FrameEvent {
    double time = 0;       // engine time of the frame
    double frameTime = 0;  // ms since the previous frame
    long long frame = 0;   // frame number, from 1
};

using FrameListener = std::function<void(const FrameEvent&)>;

int addFrameListener(FrameListener listener);
void removeFrameListener(int id);

// Frames per second (30 unless the engine configuration says otherwise).
void setFrameRate(int fps);
int frameRate();

// Host side.
void advance(double ms);
// Engine ms from now to the next frame's moment (hosts time their ticks by it).
double msUntilNextFrame();
// Suspended: the engine clock stands still, advance() does nothing.
void setSuspended(bool suspended);
bool suspended();
// Called after every frame's listeners (the desktop host repaints there).
void setPaintHook(std::function<void()> hook);
// Resets the clock to 0 and drops every timer, transition and frame listener
// (no callbacks); the frame rate returns to 30 and the engine is no longer
// suspended. The paint hook and the wall-clock source stay.
void resetScheduler();

}  // namespace engine::time
