#pragma once
// The level-progression model and its transition table.

namespace qd {

class App;

class Game {
public:
    explicit Game(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
