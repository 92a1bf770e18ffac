#pragma once
// The strip of the maker's other apps.

namespace qd {

class App;

class MoreGames {
public:
    explicit MoreGames(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
