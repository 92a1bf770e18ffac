#pragma once
// Private to the engine: the ways the desktop program ends other than its
// window being closed, while its event loop runs.
//
// - SIGTERM and SIGINT close the window, as the user would: the program ends
//   the normal way (the app hears applicationExit, the engine is torn down in
//   order) and returns 0. A second signal ends the process at once.
// - When the display connection goes (the X server or the compositor dies),
//   Qt calls exit() from inside the event loop: the C++ run time would then
//   destroy the objects that live for the whole run in an order nobody chose,
//   while the engine and Qt still hold them, and free them twice. Instead the
//   app hears applicationExit (it writes what it holds), one line says what
//   happened, and the process ends at once with status 1.
// - Any other exit() while the loop runs (a library's own handler of a lost
//   display, on another thread) ends the process at once the same way, with
//   its status, without the run time's teardown.

#include <functional>
#include <string>

namespace engine::host::detail {

class ProgramEndWatch {
public:
    // closeWindow: what the signals do; flush: what runs before the process
    // ends for a lost display (on the event loop's thread, or on the thread
    // that saw the display go when the loop's thread is stuck behind it).
    ProgramEndWatch(std::string programName, std::function<void()> closeWindow, std::function<void()> flush);
    // The loop has ended: the signals and exit() are the usual ones again.
    ~ProgramEndWatch();
    ProgramEndWatch(const ProgramEndWatch&) = delete;
    ProgramEndWatch& operator=(const ProgramEndWatch&) = delete;
};

// Does a Qt diagnostic say that the display connection broke? (Qt ends the
// process right after it.)
bool saysDisplayConnectionBroke(const std::string& message);

}  // namespace engine::host::detail
