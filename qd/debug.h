#pragma once
// Debug switches: the log mirror address and the debug flag.

namespace qd {

class App;

class DebugSys {
public:
    explicit DebugSys(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
