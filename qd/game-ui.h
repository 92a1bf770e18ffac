#pragma once
// The UI kit: buttons, texts, panels and the default bodies of the framework screens.

namespace qd {

class App;

class GameUI {
public:
    explicit GameUI(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
