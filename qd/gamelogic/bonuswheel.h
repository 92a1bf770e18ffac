#pragma once
// The scene "qd.gamelogic.bonuswheel": a prize wheel.
//
// A wheel image with a pointer at its top and the prizes placed around its
// rim. The wheel is a freely turning circle in a physics world without
// gravity; one spin per build of the scene gives it an angular impulse of
// random strength, and once it has slowed down the prize under the pointer
// goes to the host's `give` callback. The scene draws no controls: the host
// adds them in `sceneinit` and calls `spinWheel` or `showRewardThenSpin`.
//
// Angles are degrees, clockwise from the top; the physics world runs only
// while the scene shows.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/platform/physics.h"
#include "engine/scene/scenes.h"
#include "engine/time/scheduler.h"
#include "qd/app.h"

namespace qd::gamelogic {

class BonusWheel;

// A prize: an image path, or a display object made by the host (used as it is).
using WheelReward = std::variant<std::string, engine::display::Handle>;

struct WheelParams {
    int count = 0;                        // prizes and wedges
    std::vector<WheelReward> rewards;     // clockwise from the pointer
    std::function<void(int prize)> give;  // 1..count, once per spin
    std::string wheelImg;                 // "" = "wheel" + count + ".png"
    std::function<void(engine::display::Group& view, BonusWheel& scene)> sceneinit;

    // The parameters a plain scene entry can carry: {count, rewards (image
    // paths), wheelImg}; anything else is left at its default.
    static WheelParams fromJson(const Value& v);
};

class BonusWheel : public engine::scene::Scene {
public:
    BonusWheel() = default;
    ~BonusWheel() override;

    void create(const engine::scene::SceneEvent& event) override;
    void show(const engine::scene::SceneEvent& event) override;
    void hide(const engine::scene::SceneEvent& event) override;

    // Gives the wheel its one spin of this build; does nothing after it.
    void spinWheel();
    // Shows a reward video when the ad system has one, then spins whatever its
    // result. Off phones there is no ad system, so it does nothing.
    void showRewardThenSpin();
    // The per-frame step: prizes follow the wheel; a slowed spin reports its prize.
    void loop(const engine::time::FrameEvent& event);

    // Where prize i (from 1) sits with the wheel turned to `angle`.
    engine::display::Point prizePosition(int i, double angle) const;
    // The prize under the pointer with the wheel at `rotation`.
    static int prizeAt(double rotation, int count);

    // ---- state (read by hosts and tests) -----------------------------------------
    int count = 1;
    double wedge = 360;
    double pieradius = 0;
    std::vector<WheelReward> rewards;
    std::function<void(int)> give;
    std::shared_ptr<engine::display::Image> wheel;
    engine::physics::Body body;  // the wheel's
    std::vector<engine::display::Handle> prizes;
    bool spun = false;
    bool spin = false;
    double startingAngle = 0;
    double lastangle = 0;

    engine::physics::World* world() const { return world_.get(); }

private:
    void stopLoop();
    std::unique_ptr<engine::physics::World> world_;
    int frameListener_ = 0;
};

// Registers the scene (once; an app's own scene of that name stays).
void registerBonusWheel();
// Enters the scene with these parameters (registering it when needed).
void enterBonusWheel(WheelParams params, const SceneOptions& options = {});

}  // namespace qd::gamelogic
