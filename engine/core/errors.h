#pragma once
// Unhandled errors and the engine's own log line.
//
// Every place where the engine calls into app code (listeners, timers,
// transition callbacks, network replies, scene steps) goes through `guard`, so
// an exception never crosses the event loop: it is turned into an ErrorEvent
// and handed to the unhandled-error listeners, and the loop goes on.

#include <functional>
#include <string>

namespace engine {

struct ErrorEvent {
    std::string message;
    std::string stackTrace;  // where the error was caught, e.g. "timer", "tap listener"
};

using ErrorListener = std::function<void(const ErrorEvent&)>;

// Adds a listener for unhandled errors; returns an id for removeErrorListener.
int addErrorListener(ErrorListener listener);
void removeErrorListener(int id);
void removeAllErrorListeners();

// Hands an error to every listener; with none, writes it to the engine log.
void reportError(const ErrorEvent& error);

// Runs fn; an exception escaping it is reported with `where` as its stack trace.
// Returns false when fn threw.
bool guard(const char* where, const std::function<void()>& fn);

// The engine's own diagnostics (a missing image, an unknown scene name, ...).
// By default they go to stderr; the framework's logger may take them over.
using LogSink = std::function<void(const std::string& line)>;
void log(const std::string& line);
void setLogSink(LogSink sink);  // an empty sink restores stderr

}  // namespace engine
