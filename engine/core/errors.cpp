/*
 * Keeps the listeners and the log sink in one static state, created on first use so that static
 * initialisers elsewhere can call in. An exception caught by guard() goes to reportError(), then
 * to the listeners, or to log() when there are none.
 */
#include "engine/core/errors.h"

#include <cstdio>
#include <exception>
#include <map>

namespace engine {
namespace {
struct ErrorState {
    std::map<int, ErrorListener> listeners;
    int nextId = 1;
    LogSink sink;
};
ErrorState& state() {
    static ErrorState s;
    return s;
}
}  // namespace

int addErrorListener(ErrorListener listener) {
    auto& s = state();
    int id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void removeErrorListener(int id) { state().listeners.erase(id); }
void removeAllErrorListeners() { state().listeners.clear(); }

void reportError(const ErrorEvent& error) {
    // Working on a copy also means that a listener removed by an earlier one still gets this
    // event, and one added now waits for the next.
    auto listeners = state().listeners;  // a listener may remove itself
    if (listeners.empty()) {
        log("unhandled error: " + error.message + " | " + error.stackTrace);
        return;
    }
    for (auto& [id, fn] : listeners) {
        try {
            fn(error);
        } catch (...) {
            // Logged rather than reported, since reporting would call the same listener again and
            // could recurse without end.
            log("unhandled-error listener threw while reporting: " + error.message);
        }
    }
}

bool guard(const char* where, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        reportError({e.what(), where});
    } catch (...) {
        reportError({"unknown exception", where});
    }
    return false;
}

void log(const std::string& line) {
    auto& s = state();
    if (s.sink) {
        s.sink(line);
    } else {
        std::fprintf(stderr, "[engine] %s\n", line.c_str());
    }
}

void setLogSink(LogSink sink) { state().sink = std::move(sink); }

}  // namespace engine
