#pragma once
// Category loggers, the global print and the log mirror.

namespace qd {

class App;

class DebugModule {
public:
    DebugModule() = default;
};

class DebugLog {
public:
    DebugLog() = default;
};

}  // namespace qd
