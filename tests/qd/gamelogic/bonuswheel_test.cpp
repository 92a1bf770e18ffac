// The prize wheel scene: layout, the prize under the pointer, a whole spin on
// the physics world, one spin per build, and the reward video before a spin.
#include "qd/gamelogic/bonuswheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/codec/random.h"
#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/ads/adproc.h"
#include "qd/ads/adproviders.h"
#include "qd/app.h"
#include "qd/ui/ui_test_support.h"
#include "qd/util/values.h"

namespace {

using namespace uitest;
using qd::gamelogic::BonusWheel;
using qd::gamelogic::WheelParams;
namespace scene = engine::scene;
namespace storage = engine::storage;

constexpr double kFrameMs = 1000.0 / 30;
const char* const kPrizeIcons[] = {"qd/img/ui/check.png",
                                   "img/baseline_bookmark_white_48dp.png",
                                   "img/baseline_camera_alt_white_48dp.png",
                                   "img/play.png",
                                   "qd/img/ui/settings-music-on.png",
                                   "img/baseline_sync_white_48dp.png",
                                   "qd/img/ui/settings-sound-on.png",
                                   "img/helpicon.png"};

class BonusWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A desktop: no ad system, so the wheel's own behaviour is tested alone.
        engine::device::fake()->edit().platform = "linux";
        a = &freshApp();
        engine::codec::seed(7);
        host.advance(50);
    }
    void TearDown() override { qd::resetApp(); }

    // Enters the wheel with eight picture prizes; every prize given is recorded.
    BonusWheel& enter(WheelParams p = {}) {
        if (p.count == 0) {
            p.count = 8;
            for (const char* icon : kPrizeIcons) p.rewards.emplace_back(std::string(icon));
        }
        if (!p.give) p.give = [this](int prize) { given.push_back(prize); };
        qd::gamelogic::enterBonusWheel(std::move(p));
        host.advance(50);
        auto* w = dynamic_cast<BonusWheel*>(scene::currentScene());
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Leaves for the plain home scene and comes back, building the wheel anew.
    BonusWheel& rebuild() {
        a->gotoScene("main-intro");
        host.advance(50);
        return enter();
    }

    engine::host::TestHost host;
    qd::App* a = nullptr;
    std::vector<int> given;
};

TEST_F(BonusWheelTest, LaysOutWheelPointerAndPrizes) {
    // One prize from the user-data folder, one the host drew, the rest resource pictures.
    auto bytes = storage::readFile(*storage::pathFor("img/3dots.png", storage::Folder::Resource));
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(storage::writeFileAtomic("prize.png", storage::Folder::ApplicationSupport, *bytes));
    auto own = std::make_shared<display::Circle>(12);

    WheelParams p;
    p.count = 8;
    p.rewards = {std::string("prize.png"), own};
    for (int i = 0; i < 6; ++i) p.rewards.emplace_back(std::string("img/3dots.png"));
    display::Group* initView = nullptr;
    BonusWheel* initScene = nullptr;
    p.sceneinit = [&](display::Group& view, BonusWheel& s) {
        initView = &view;
        initScene = &s;
        EXPECT_EQ(s.prizes.size(), 8u);  // called last
    };
    BonusWheel& w = enter(std::move(p));

    EXPECT_EQ(initView, &w.view());
    EXPECT_EQ(initScene, &w);
    EXPECT_DOUBLE_EQ(w.wedge, 45);
    EXPECT_DOUBLE_EQ(w.pieradius, 150);
    ASSERT_TRUE(w.wheel);
    EXPECT_EQ(w.wheel->path(), "wheel8.png");
    EXPECT_TRUE(w.wheel->loaded());
    EXPECT_DOUBLE_EQ(w.wheel->width(), 300);
    EXPECT_DOUBLE_EQ(w.wheel->x, 160);
    EXPECT_DOUBLE_EQ(w.wheel->y, 240);

    auto pointers = findImages(w.view(), "img/bonus/pointer.png");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_TRUE(pointers[0]->loaded());
    EXPECT_DOUBLE_EQ(pointers[0]->x, 160);
    EXPECT_DOUBLE_EQ(pointers[0]->y, 90);
    EXPECT_GT(w.view().indexOf(pointers[0]), w.view().indexOf(w.wheel.get()));

    ASSERT_EQ(w.prizes.size(), 8u);
    auto* fromUserData = dynamic_cast<display::Image*>(w.prizes[0].get());
    ASSERT_NE(fromUserData, nullptr);
    EXPECT_EQ(fromUserData->path(), *storage::pathFor("prize.png", storage::Folder::ApplicationSupport));
    EXPECT_TRUE(fromUserData->loaded());
    EXPECT_EQ(w.prizes[1], own);
    EXPECT_EQ(own->parent(), &w.view());
    EXPECT_DOUBLE_EQ(own->radius, 12);  // used as it came
    auto b = w.prizes[2]->contentBounds();
    EXPECT_NEAR(b.width(), 49, 1e-9);
    EXPECT_NEAR(b.height(), 49, 1e-9);

    // Prize 1 in the middle of the first wedge clockwise of the pointer, the rest around the rim.
    const double r = 0.75 * 150;
    for (int i = 1; i <= 8; ++i) {
        const double theta = (i - 0.5) * 45 * std::numbers::pi / 180;
        EXPECT_NEAR(w.prizes[i - 1]->x, 160 + r * std::sin(theta), 1e-9) << i;
        EXPECT_NEAR(w.prizes[i - 1]->y, 240 - r * std::cos(theta), 1e-9) << i;
    }
}

TEST_F(BonusWheelTest, ReportsThePrizeUnderThePointer) {
    struct Case {
        int count;
        double rotation;
        int prize;
    };
    const Case cases[] = {
        {8, 30, 8},  {8, 50, 7},  {8, 400, 8},   {8, 360, 1}, {8, 720, 1},  {8, 44.9, 8},
        {8, -30, 1}, {8, 315, 2}, {3, 359.9, 1}, {3, 130, 2}, {5, 1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " wedges at " << c.rotation);
        EXPECT_EQ(BonusWheel::prizeAt(c.rotation, c.count), c.prize);

        // The same through the frame step, the wheel standing where the physics world put it.
        given.clear();
        WheelParams p;
        p.count = c.count;
        BonusWheel& w = enter(std::move(p));
        w.spinWheel();
        w.body.setAngularVelocity(0);
        w.body.setAngle(c.rotation);
        host.advance(2 * kFrameMs);  // at least one frame
        EXPECT_EQ(given, std::vector<int>{c.prize});
        EXPECT_FALSE(w.spin);
        a->gotoScene("main-intro");
        host.advance(50);
    }
}

TEST_F(BonusWheelTest, OneSpinTurnsTheWheelUntilItSlowsAndGivesOnce) {
    BonusWheel& w = enter();
    host.advance(500);
    EXPECT_TRUE(w.world()->isRunning());
    EXPECT_TRUE(given.empty());
    EXPECT_DOUBLE_EQ(w.body.angle(), 0);  // no spin, no turn

    w.spinWheel();
    EXPECT_TRUE(w.spin);
    EXPECT_TRUE(w.spun);
    host.advance(1000);
    EXPECT_GT(w.body.angularVelocity(), 10);
    EXPECT_TRUE(given.empty());
    // Prizes travel with the wheel and stay upright.
    const double mid = w.wheel->rotation;
    EXPECT_NE(mid, 0);
    EXPECT_NEAR(w.prizes[0]->x, w.prizePosition(1, qd::values::floorMod(mid, 360.0)).x, 1e-9);
    EXPECT_DOUBLE_EQ(w.prizes[0]->rotation, 0);

    host.advance(20000);
    ASSERT_EQ(given.size(), 1u);
    const double end = w.wheel->rotation;
    EXPECT_GT(end, 720);  // a real spin goes round a few times
    EXPECT_EQ(given[0], BonusWheel::prizeAt(end, 8));
    EXPECT_FALSE(w.spin);
    EXPECT_DOUBLE_EQ(w.startingAngle, end);
    EXPECT_DOUBLE_EQ(w.body.angularVelocity(), 0);
    for (int i = 1; i <= 8; ++i) {
        auto at = w.prizePosition(i, qd::values::floorMod(end, 360.0));
        EXPECT_NEAR(w.prizes[i - 1]->x, at.x, 1e-9);
        EXPECT_NEAR(w.prizes[i - 1]->y, at.y, 1e-9);
    }
    EXPECT_FALSE(host.screenshot("bonuswheel").empty());

    // The spin of this build is used: a second one does nothing.
    w.spinWheel();
    EXPECT_FALSE(w.spin);
    host.advance(5000);
    EXPECT_DOUBLE_EQ(w.wheel->rotation, end);
    EXPECT_EQ(given.size(), 1u);

    // A new build spins again, from the start.
    BonusWheel& again = rebuild();
    EXPECT_FALSE(again.spun);
    EXPECT_DOUBLE_EQ(again.wheel->rotation, 0);
    again.spinWheel();
    host.advance(20000);
    EXPECT_EQ(given.size(), 2u);
}

TEST_F(BonusWheelTest, PhysicsRunsOnlyWhileTheSceneShows) {
    BonusWheel& w = enter();
    EXPECT_TRUE(w.world()->isRunning());
    w.spinWheel();
    host.advance(300);
    struct Plain : scene::Scene {};
    scene::registerScene("test-overlay", [] { return std::make_unique<Plain>(); });
    a->showOverlay("test-overlay");  // an overlay leaves the wheel showing beneath
    host.advance(300);
    EXPECT_TRUE(w.spin);
    EXPECT_TRUE(w.world()->isRunning());
    a->gotoScene("main-intro");
    host.advance(20000);
    EXPECT_TRUE(given.empty());  // the wheel that went reports nothing
}

// A reward-video network whose answer the test gives.
class FakeRewardNetwork : public qd::ads::AdProvider {
public:
    explicit FakeRewardNetwork(qd::ads::AdServers& servers) : AdProvider(servers, "fakevideo") {}
    bool hasReward() const override { return true; }
    bool isRewardAvailable() override { return available; }
    void showReward(qd::ads::RewardCallback callback) override {
        ++shown;
        pending = std::move(callback);
    }
    bool available = false;
    int shown = 0;
    qd::ads::RewardCallback pending;
};

TEST_F(BonusWheelTest, OffPhonesNoRewardVideoAndNoSpin) {
    BonusWheel& w = enter();
    EXPECT_EQ(a->adSystem, nullptr);
    w.showRewardThenSpin();
    host.advance(6000);
    EXPECT_FALSE(w.spun);
    EXPECT_TRUE(given.empty());
}

TEST_F(BonusWheelTest, RewardVideoBeforeTheSpin) {
    struct Case {
        const char* name;
        bool available;
        bool ended;  // the network answers (false, false) before the wheel goes
        bool spins;
    };
    const Case cases[] = {
        {"no video available", false, false, false},
        {"video still playing", true, false, false},
        {"video ended, neither completed nor rewarded", true, true, true},
    };
    engine::device::fake()->edit().platform = "android";
    engine::device::fake()->edit().environment = "device";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto servers = std::make_shared<qd::ads::AdServers>(*a);
        auto network = std::make_shared<FakeRewardNetwork>(*servers);
        network->available = c.available;
        servers->add("fakevideo", network);
        a->adServers = servers;
        a->adSystem = std::make_shared<qd::ads::AdSystem>(*a, *servers);
        a->adSystem->rotations["rewardVideo"] = "fakevideo";

        BonusWheel& w = enter();
        w.showRewardThenSpin();
        EXPECT_EQ(network->shown, c.available ? 1 : 0);
        if (c.ended) network->pending(false, false);
        EXPECT_EQ(w.spin, c.spins);
        EXPECT_EQ(w.spun, c.spins);
        a->gotoScene("main-intro");
        host.advance(50);
        // A video that ends after the wheel went spins nothing.
        if (!c.ended && network->pending) network->pending(true, true);
        a->adSystem.reset();
        a->adServers.reset();
    }
}

TEST_F(BonusWheelTest, SimulatorRewardVideoSpinsWhenItEnds) {
    engine::device::fake()->edit().platform = "android";  // an Android simulator
    BonusWheel& w = enter();
    EXPECT_NE(a->adSystem, nullptr);                     // the wheel loads the ad system
    for (int i = 0; i < 5; ++i) w.showRewardThenSpin();  // the simulator has no video at first
    host.advance(6000);
    EXPECT_FALSE(w.spun);
    w.showRewardThenSpin();
    host.advance(4900);
    EXPECT_FALSE(w.spun);
    host.advance(200);
    EXPECT_TRUE(w.spun);
    host.advance(20000);
    EXPECT_EQ(given.size(), 1u);
}

}  // namespace
