#pragma once
// The platform game services: leaderboards, achievements, the cloud key-value store.

namespace qd {

class App;

class GameCenter {
public:
    explicit GameCenter(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
