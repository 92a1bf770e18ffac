#pragma once
// The game-data store "gamedata.s3db": values by namespace and key.

namespace qd {

class App;

class GameData {
public:
    explicit GameData(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
