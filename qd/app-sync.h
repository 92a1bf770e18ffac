#pragma once
// The content sync: the manifest "sync.json" and its files.

namespace qd {

class App;

class AppSync {
public:
    explicit AppSync(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
