#pragma once
// The sound player: registered sounds, effects, background sound and volumes.

namespace qd {

class App;

class AppAudio {
public:
    explicit AppAudio(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
