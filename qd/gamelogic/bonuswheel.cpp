// "qd.gamelogic.bonuswheel": the prize wheel scene (see the header).
#include "qd/gamelogic/bonuswheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/codec/random.h"
#include "engine/display/stage.h"
#include "engine/storage/files.h"
#include "qd/ads/adproc.h"
#include "qd/app-utils.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::gamelogic {

namespace display = engine::display;
namespace physics = engine::physics;

namespace {

// The wheel's body, in the physics world's units.
constexpr double kBodyRadius = 100;
constexpr double kDensity = 0.5;
constexpr double kFriction = 0.9;
constexpr double kAngularDamping = 0.7;
// A spin's impulse is kImpulseBase plus a whole number from 1 to kImpulseBase.
constexpr std::int64_t kImpulseBase = 100000;
// Below this angular speed (degrees per second) a spin has ended.
constexpr double kStopSpeed = 10;

constexpr double kPointerSize = 50;
constexpr double kPrizeImageSize = 245;
constexpr double kPrizeImageScale = 0.2;
constexpr double kRimFactor = 0.75;  // prizes sit at this share of the radius

// The parameters of the next build, handed over by enterBonusWheel.
std::optional<WheelParams>& pendingParams() {
    static std::optional<WheelParams> pending;
    return pending;
}

// A prize picture from the first folder that holds it; resource pictures stay
// relative so that their scaled variants are found.
std::shared_ptr<display::Image> addPrizeImage(display::Group& view, const std::string& path) {
    App& a = app();
    std::string file = path;
    if (auto folder = a.utils->getFileDir(path); folder && *folder != engine::storage::Folder::Resource) {
        if (auto full = engine::storage::pathFor(path, *folder)) file = *full;
    }
    return view.addImage(file, kPrizeImageSize, kPrizeImageSize);
}

}  // namespace

WheelParams WheelParams::fromJson(const Value& v) {
    WheelParams p;
    if (!v.is_object()) return p;
    if (const Value& c = values::member(v, "count"); c.is_number()) {
        p.count = static_cast<int>(std::clamp(c.get<double>(), 0.0, 360.0));  // at most one degree a wedge
    }
    if (const Value& r = values::member(v, "rewards"); r.is_array()) {
        for (const Value& item : r) p.rewards.emplace_back(item.is_string() ? item.get<std::string>() : std::string());
    }
    if (const Value& w = values::member(v, "wheelImg"); w.is_string()) p.wheelImg = w.get<std::string>();
    return p;
}

BonusWheel::~BonusWheel() { stopLoop(); }

void BonusWheel::create(const engine::scene::SceneEvent& event) {
    WheelParams params = pendingParams() ? std::move(*pendingParams()) : WheelParams::fromJson(event.params);
    pendingParams().reset();
    ads::loadAdProc(app());  // the reward videos a host may offer before the spin

    // A wheel needs at least one wedge; without a count the rewards give it.
    count = params.count > 0 ? params.count : static_cast<int>(params.rewards.size());
    if (count < 1) count = 1;
    wedge = 360.0 / count;
    const display::ContentArea& area = display::contentArea();
    pieradius = (area.safeWidth - 20) / 2;
    rewards = std::move(params.rewards);
    give = std::move(params.give);
    spun = false;
    spin = false;
    prizes.clear();

    world_ = std::make_unique<physics::World>(0, 0);
    world_->pause();

    const double cx = area.centerX(), cy = area.centerY();
    const std::string img = params.wheelImg.empty() ? "wheel" + std::to_string(count) + ".png" : params.wheelImg;
    wheel = view().addImage(img, 2 * pieradius, 2 * pieradius);
    wheel->x = cx;
    wheel->y = cy;
    physics::CircleBodyOptions o;
    o.x = cx;
    o.y = cy;
    o.radius = kBodyRadius;
    o.density = kDensity;
    o.friction = kFriction;
    o.restitution = 0;
    o.angularDamping = kAngularDamping;
    body = world_->addCircle(o);
    body.setAngle(wheel->rotation);
    startingAngle = wheel->rotation;
    lastangle = wheel->rotation;

    auto pointer = view().addImage("img/bonus/pointer.png", kPointerSize, kPointerSize);
    pointer->x = cx;
    pointer->y = cy - pieradius;

    for (std::size_t i = 0; i < rewards.size() && static_cast<int>(i) < count; ++i) {
        display::Handle prize;
        if (const auto* path = std::get_if<std::string>(&rewards[i])) {
            auto image = addPrizeImage(view(), *path);
            image->xScale = image->yScale = kPrizeImageScale;
            prize = image;
        } else if (const auto& object = std::get<display::Handle>(rewards[i])) {
            view().insert(object);
            prize = object;
        }
        if (!prize) continue;
        const display::Point at = prizePosition(static_cast<int>(i) + 1, 0);
        prize->x = at.x;
        prize->y = at.y;
        prizes.push_back(prize);
    }

    if (params.sceneinit) params.sceneinit(view(), *this);
}

void BonusWheel::show(const engine::scene::SceneEvent& event) {
    if (event.phase != engine::scene::Phase::Will) return;
    if (!frameListener_) {
        frameListener_ = engine::time::addFrameListener([this](const engine::time::FrameEvent& e) { loop(e); });
    }
    if (world_) world_->start();
}

void BonusWheel::hide(const engine::scene::SceneEvent& event) {
    if (event.phase != engine::scene::Phase::Will) return;
    stopLoop();
    if (world_) world_->pause();
}

void BonusWheel::stopLoop() {
    if (frameListener_) engine::time::removeFrameListener(frameListener_);
    frameListener_ = 0;
}

void BonusWheel::spinWheel() {
    if (!wheel || !body.isValid() || spun) return;
    spin = true;
    spun = true;
    body.applyAngularImpulse(static_cast<double>(kImpulseBase + engine::codec::randomInteger(1, kImpulseBase)));
}

void BonusWheel::showRewardThenSpin() {
    ads::AdSystem* adSystem = ads::loadAdProc(app());
    const bool available = adSystem ? adSystem->isRewardAvailable() : ads::adst.isRewardAvailable();
    if (!adSystem || !available) return;
    // The spin follows the video whatever it reports; a wheel gone by then is left alone.
    std::weak_ptr<display::Group> alive = viewHandle();
    adSystem->showReward([this, alive](bool, bool) {
        if (auto v = alive.lock(); v && !v->removed()) spinWheel();
    });
}

void BonusWheel::loop(const engine::time::FrameEvent&) {
    if (!wheel || !body.isValid()) return;
    // Read to a thousandth of a degree: the physics library keeps single
    // precision, so a wheel standing at 360 would read 360.00001 and be taken
    // for the last wedge instead of the first.
    const double rotation = std::round(body.angle() * 1000) / 1000;
    wheel->rotation = rotation;

    if (rotation != lastangle) {
        const double a = values::floorMod(rotation, 360.0);
        for (std::size_t i = 0; i < prizes.size(); ++i) {
            const display::Point at = prizePosition(static_cast<int>(i) + 1, a);
            prizes[i]->x = at.x;
            prizes[i]->y = at.y;
        }
        lastangle = rotation;
    }

    if (spin && std::abs(body.angularVelocity()) < kStopSpeed && rotation != startingAngle) {
        body.setAngularVelocity(0);
        spin = false;
        startingAngle = rotation;
        const int prize = prizeAt(rotation, count);
        if (give) give(prize);
    }
}

display::Point BonusWheel::prizePosition(int i, double angle) const {
    const double theta = ((i - 1) * wedge + angle + wedge / 2) * std::numbers::pi / 180;
    const display::ContentArea& area = display::contentArea();
    return {area.centerX() + kRimFactor * pieradius * std::sin(theta),
            area.centerY() - kRimFactor * pieradius * std::cos(theta)};
}

int BonusWheel::prizeAt(double rotation, int count) {
    if (count < 1) return 1;
    const double wedge = 360.0 / count;
    const int prize = static_cast<int>(std::floor((360 - values::floorMod(rotation, 360.0)) / wedge)) + 1;
    // Whole turns (and rounding at the last wedge's edge) land on the first prize.
    return (prize > count || prize < 1) ? 1 : prize;
}

void registerBonusWheel() {
    ui::registerIfFree(kSceneBonusWheel, [] { return std::make_unique<BonusWheel>(); });
}

void enterBonusWheel(WheelParams params, const SceneOptions& options) {
    registerBonusWheel();
    pendingParams() = std::move(params);
    app().gotoScene(kSceneBonusWheel, options);
}

}  // namespace qd::gamelogic
