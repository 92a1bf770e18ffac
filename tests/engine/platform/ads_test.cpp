/*
 * Drives the ads interface through two backends, a fake that records calls and a desktop one that
 * answers on timers. A test registers a listener per network with init, makes its calls and
 * compares the events that come back as short texts. With the fake, the test injects the events
 * itself. With the desktop backend they appear only when the test advances the engine's scheduler,
 * so no real time passes. Backend, scheduler and log sink are shared by the whole process, which
 * is why the fixture sets and resets them around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/platform/ads.h"
#include "engine/platform/detail/desktop_settings.h"
#include "engine/time/scheduler.h"

namespace ads = engine::ads;

namespace {

// The type comes before the error flag here, since more calls need it, while the event itself
// stores the flag first. The braces below follow the event's order, so a new field has to be
// placed there with care.
ads::AdEvent ev(std::string network, std::string phase, std::string type = "", bool isError = false,
                std::string response = "", std::string data = "") {
    return {std::move(network), std::move(phase), isError, std::move(type), std::move(response), std::move(data)};
}

class AdsTest : public ::testing::Test {
protected:
    // Each test starts on the fake backend. Those that need the desktop one replace it in their
    // first statement.
    void SetUp() override {
        engine::time::resetScheduler();
        ads::installBackend(true);
        engine::setLogSink([](const std::string&) {});
    }
    void TearDown() override {
        engine::setLogSink({});
        ads::resetBackend();
        engine::time::resetScheduler();
    }
    // The listener keeps a reference to the vector, which must therefore outlive the registration.
    // Events are written as network:phase:type, without the type if it is empty and with "!" for
    // errors, as in "admob:failed:interstitial!".
    ads::AdListener recordInto(std::vector<std::string>& out) {
        return [&out](const ads::AdEvent& e) {
            out.push_back(e.network + ":" + e.phase + (e.type.empty() ? "" : ":" + e.type) + (e.isError ? "!" : ""));
        };
    }
};

TEST_F(AdsTest, FakeRecordsCallsAndDeliversEventsInOrderToTheirNetwork) {
    std::vector<std::string> admob, unity;
    EXPECT_TRUE(ads::init("admob", recordInto(admob), {{"appId", "pub-1"}}));
    EXPECT_TRUE(ads::init("unityads", recordInto(unity), {{"gameId", "g-2"}}));
    // An unknown network is refused. It also leaves no trace in the recorded calls, which the
    // count of six further down relies on.
    EXPECT_FALSE(ads::init("iads", recordInto(admob)));
    EXPECT_FALSE(ads::isInitialized("iads"));

    ads::load("admob", "interstitial", {{"adUnitId", "unit-1"}});
    // The fake records calls for networks without init too, as with this load and the hide below.
    ads::load("chartboost", "Turn Complete");
    auto* fake = ads::fake();
    // The loaded state belongs to a pair of network and type, so setting it for one network must
    // not show on the other.
    fake->setLoaded("admob", "rewardedVideo", true);
    EXPECT_TRUE(ads::isLoaded("admob", "rewardedVideo"));
    EXPECT_FALSE(ads::isLoaded("unityads", "rewardedVideo"));
    ads::show("admob", "rewardedVideo");
    ads::hide("facebook", "placement-1");

    fake->event(ev("admob", "init"));
    fake->event(ev("unityads", "placementStatus", "video", false, "", R"({"statusCode":"NO_FILL"})"));
    fake->event(ev("admob", "displayed", "rewardedVideo"));
    fake->event(ev("admob", "reward", "rewardedVideo"));
    fake->event(ev("admob", "closed", "rewardedVideo"));
    fake->event(ev("admob", "failed", "interstitial", true, "no fill"));
    fake->event(ev("vungle", "init"));  // no listener: dropped

    EXPECT_EQ(admob,
              (std::vector<std::string>{"admob:init", "admob:displayed:rewardedVideo", "admob:reward:rewardedVideo",
                                        "admob:closed:rewardedVideo", "admob:failed:interstitial!"}));
    EXPECT_EQ(unity, (std::vector<std::string>{"unityads:placementStatus:video"}));

    // Two inits, two loads, one show and one hide. Queries such as isLoaded and the fake's own
    // setLoaded are not counted, and the indexes below depend on that.
    ASSERT_EQ(fake->calls.size(), 6u);
    EXPECT_EQ(fake->calls[0].name, "init");
    EXPECT_EQ(fake->calls[0].data["appId"], "pub-1");
    EXPECT_EQ(fake->calls[2].name, "load");
    EXPECT_EQ(fake->calls[2].data["adUnitId"], "unit-1");
    EXPECT_EQ(fake->calls[3].slot, "Turn Complete");
    EXPECT_EQ(fake->calls[4].name, "show");
    EXPECT_EQ(fake->calls[5].name, "hide");
}

TEST_F(AdsTest, ListenerMayReactWithNewCallsAndErrorsAreContained) {
    int errors = 0;
    // Counts what the engine reports as an error, here the exception that the listener throws on
    // "clicked".
    int errId = engine::addErrorListener([&](const engine::ErrorEvent&) { ++errors; });
    std::vector<std::string> seen;
    ads::init("facebook", [&](const ads::AdEvent& e) {
        seen.push_back(e.phase);
        // Calls back into the ads interface while an event is being delivered, which must work and
        // be recorded like any other call.
        if (e.phase == "init") ads::load("facebook", "interstitial");
        if (e.phase == "clicked") throw std::runtime_error("listener fault");
    });
    ads::fake()->event(ev("facebook", "init"));
    ads::fake()->event(ev("facebook", "clicked"));
    ads::fake()->event(ev("facebook", "closed"));
    // "closed" still arrives, so an exception in a listener ends neither later deliveries nor the
    // registration.
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "clicked", "closed"}));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ads::fake()->calls.back().name, "load");
    // The error listener refers to a local counter and has to go before the test returns.
    engine::removeErrorListener(errId);
}

TEST_F(AdsTest, DesktopLoadsFailAfterAShortDelay) {
    // The two delays, in milliseconds, are for the init event and for the result of a load.
    ads::setBackend(ads::makeDesktopBackend(engine::platform::DesktopSettings(), {100, 500}));
    std::vector<std::string> events;
    std::string reason;
    ads::init("admob", [&](const ads::AdEvent& e) {
        events.push_back(e.phase + (e.isError ? "!" : ""));
        if (e.isError) reason = e.response;
    });
    ads::load("admob", "interstitial");
    // Steps up to each deadline: nothing at 99, init at 100, and after 400 more the failure at
    // 500. The load's delay thus runs from its own call, not from the init event.
    engine::time::advance(99);
    EXPECT_TRUE(events.empty());
    engine::time::advance(1);
    EXPECT_EQ(events, std::vector<std::string>{"init"});
    engine::time::advance(400);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "failed!"}));
    EXPECT_NE(reason.find("desktop"), std::string::npos);
    EXPECT_FALSE(ads::isLoaded("admob", "interstitial"));

    ads::show("admob", "interstitial");  // nothing loaded
    engine::time::advance(1);
    EXPECT_EQ(events.back(), "failed!");
}

TEST_F(AdsTest, DesktopTestAdsLoadDisplayAndClose) {
    // The setting "ads" with the value "test" makes loads succeed; without it, the test above sees
    // them fail.
    ads::setBackend(
        ads::makeDesktopBackend(engine::platform::DesktopSettings(std::map<std::string, std::string>{{"ads", "test"}}),
                                {100, 500}));
    std::vector<std::string> events;
    ads::init("admob", recordInto(events));
    ads::load("admob", "rewardedVideo");
    ads::load("admob", "interstitial");
    // Reaches both deadlines at once, init at 100 and the two loads at 500.
    engine::time::advance(500);
    EXPECT_TRUE(ads::isLoaded("admob", "rewardedVideo"));
    ads::show("admob", "rewardedVideo");
    // Showing uses up the loaded ad immediately, before the clock moves and its events are
    // delivered.
    EXPECT_FALSE(ads::isLoaded("admob", "rewardedVideo"));
    ads::show("admob", "interstitial");
    engine::time::advance(1);
    // The first ad's events are complete before the second's begin, though both were shown before
    // the clock moved. Only the rewarded type yields a "reward".
    EXPECT_EQ(events, (std::vector<std::string>{"admob:init", "admob:loaded:rewardedVideo", "admob:loaded:interstitial",
                                                "admob:displayed:rewardedVideo", "admob:reward:rewardedVideo",
                                                "admob:closed:rewardedVideo", "admob:displayed:interstitial",
                                                "admob:closed:interstitial"}));

    // Timers of a replaced backend never fire.
    ads::load("admob", "banner");
    // The banner's result is still due in 500 ms when the backend is replaced. The listener is
    // registered again so that a late event would be recorded, and 1000 ms goes well past the
    // deadline.
    ads::installBackend(true);
    events.clear();
    ads::init("admob", recordInto(events));
    engine::time::advance(1000);
    EXPECT_TRUE(events.empty());
}

}  // namespace
