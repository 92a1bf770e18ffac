// The rate prompt.
#include <gtest/gtest.h>

#include <string>

#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/time/clock.h"
#include "qd/app-rate.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/qd_test_support.h"

namespace {

namespace nt = engine::native::testing;
using qd::Value;

// Runs the prompt on a pretend device. A test may call start again to go on as a different
// platform or version, with a new application object and the once-per-device review mark removed.
class RatePrompt : public ::testing::Test {
protected:
    void SetUp() override { start("ios", "10.3"); }
    void TearDown() override { qd::resetApp(); }
    void start(const std::string& platform, const std::string& version) {
        // The device is changed before the reset, so whatever the new application object reads
        // from it is already right.
        auto& d = engine::device::fake()->edit();
        d.platform = platform;
        d.osVersion = version;
        // Any platform other than "ios" is given the Google store.
        d.store = platform == "ios" ? "apple" : "google";
        qd::resetApp();
        qd::app().settings = qdtest::appSettingsRecord();
        // Must follow the line above, which replaces the whole settings record and would drop this
        // switch.
        qd::app().settings["appStore"]["reviewIOS"] = true;
        // Text sizes of the app's alert style (the texts then stay clear of the buttons).
        qd::app().style["alerts"]["a1"] = {{"tx", {{"size", "11"}}}, {"txBtn", {{"size", "14"}}}};
        qd::app().setProp("appRatedIOS", Value());  // properties outlive the application object
    }
    qd::AppRate& rate() { return *qd::app().rate; }
    // Cut to whole seconds, the form in which the prompt stores its dates. Tests compare the two
    // for equality.
    static long long now() { return static_cast<long long>(engine::time::wallSeconds()); }

    // Taps the alert's primary (or other) button where it is drawn.
    void tapPrimary(bool primary = true) {
        auto layer = qd::app().alertPopup;
        // A fatal failure in a helper leaves just the helper, so the calling test goes on with its
        // next line.
        ASSERT_TRUE(layer);
        // The bounds read below must be the final ones, since a button still growing would be
        // tapped in the wrong place.
        host.advance(400);  // scaled in fully
        for (const auto& [object, option] : layer->buttonOptions) {
            if (option.main != primary) continue;
            auto b = object->contentBounds();
            host.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
            // Leaving at the first match keeps the failure below for the case where no such button
            // exists.
            return;
        }
        FAIL() << "no such button";
    }
    engine::host::TestHost host;
};

TEST_F(RatePrompt, AStoredRatingDateEndsThePrompts) {
    qd::app().setProp("appRatedDate", 1700000000);
    // The first call answers true although no alert opens, and the calls after it answer false.
    // The result therefore does not tell whether the user was asked.
    EXPECT_TRUE(rate().gotoRateApp(true));
    EXPECT_FALSE(qd::app().alertPopup);
    // The ask date belongs to a shown alert, so it stays unset here.
    EXPECT_TRUE(qd::app().getProp("appRatedAskDate").is_null());
    EXPECT_FALSE(rate().gotoRateApp(true));
    EXPECT_FALSE(rate().gotoRateApp(false));
    EXPECT_TRUE(nt::storePagesShown().empty());
}

TEST_F(RatePrompt, ThePrimaryButtonStoresTheDateAndOpensTheReviewPopup) {
    qd::app().setProp("appRatedDate", 0);  // 0 counts as not rated
    EXPECT_TRUE(rate().gotoRateApp(true));
    ASSERT_TRUE(qd::app().alertPopup);
    // Recorded when the alert opens, before any answer, and so also kept when the user declines.
    EXPECT_EQ(qd::app().getProp("appRatedAskDate"), now());
    tapPrimary();
    // Stored at the tap, which comes 400 ms after the alert opened, so now() is read again instead
    // of reusing the ask date.
    EXPECT_EQ(qd::app().getProp("appRatedDate"), now());
    EXPECT_EQ(nt::reviewPopupsShown(), 1);
    EXPECT_EQ(qd::app().getProp("appRatedIOS"), true);
    EXPECT_TRUE(nt::storePagesShown().empty());

    // The review popup shows once per device; the next yes goes to the store page.
    rate().goRateFunc();
    // The first popup set appRatedIOS, and that mark sends this call to the store page although
    // the platform and version still qualify.
    EXPECT_EQ(nt::reviewPopupsShown(), 1);
    EXPECT_EQ(nt::storePagesShown().size(), 1u);
}

TEST_F(RatePrompt, ReviewPopupOnlyFromIos10Point3) {
    // The version is compared part by part as numbers: "10.10" qualifies because 10 is above 3,
    // while read as a decimal it would fall below 10.3. "11" has no second part and qualifies, and
    // "beta" cannot be read as a version and goes to the store page.
    struct Case {
        const char* platform;
        const char* version;
        bool review;
    } cases[] = {{"ios", "10.2", false}, {"ios", "10.3.1", true}, {"ios", "10.10", true},
                 {"ios", "11", true},    {"ios", "beta", false},  {"android", "13", false}};
    for (const Case& c : cases) {
        // Also clears appRatedIOS. Without that, the popup shown for "10.3.1" would turn "10.10"
        // and "11" into store page visits.
        start(c.platform, c.version);
        // The counts run on through the rows, so each row is judged by the difference it makes.
        int reviews = nt::reviewPopupsShown();
        std::size_t pages = nt::storePagesShown().size();
        rate().goRateFunc();
        EXPECT_EQ(nt::reviewPopupsShown() - reviews, c.review ? 1 : 0) << c.platform << " " << c.version;
        EXPECT_EQ(nt::storePagesShown().size() - pages, c.review ? 0u : 1u) << c.platform << " " << c.version;
    }
}

TEST_F(RatePrompt, WithoutAskingGoesToTheStorePage) {
    EXPECT_TRUE(rate().gotoRateApp(false));
    EXPECT_FALSE(qd::app().alertPopup);
    EXPECT_EQ(nt::storePagesShown().size(), 1u);
    // No date is stored on this path, so a later call may still ask.
    EXPECT_TRUE(qd::app().getProp("appRatedDate").is_null());
}

TEST_F(RatePrompt, NoThanksAsksAgainOnTheNextCall) {
    EXPECT_TRUE(rate().gotoRateApp(true));
    // Taken before the tap, because tapping moves the clock.
    const long long firstAsk = now();
    tapPrimary(false);  // "No Thanks"
    // Lets the alert go away and moves the clock by whole seconds, so the second ask date can be
    // told from the first.
    host.advance(5000);
    EXPECT_FALSE(qd::app().alertPopup);
    EXPECT_TRUE(qd::app().getProp("appRatedDate").is_null());
    EXPECT_EQ(qd::app().getProp("appRatedAskDate"), firstAsk);

    EXPECT_TRUE(rate().gotoRateApp(true));
    EXPECT_TRUE(qd::app().alertPopup);
    EXPECT_EQ(qd::app().getProp("appRatedAskDate"), now());
    EXPECT_GT(now(), firstAsk);
    // Neither count can be negative, so a sum of 0 means that neither popup nor page was shown.
    EXPECT_EQ(nt::reviewPopupsShown() + static_cast<int>(nt::storePagesShown().size()), 0);
}

TEST_F(RatePrompt, NativeAlertFirstButtonGoesToTheStorePage) {
    // Buttons count from 1 here: 2 is the second button, and a cancelled alert reports 0. Both
    // must leave the prompt unanswered.
    rate().alertResponse({.id = 1, .index = 2});
    rate().alertResponse({.id = 1, .index = 0, .cancelled = true});
    EXPECT_TRUE(qd::app().getProp("appRatedDate").is_null());
    EXPECT_TRUE(nt::storePagesShown().empty());
    rate().alertResponse({.id = 1, .index = 1});
    EXPECT_EQ(qd::app().getProp("appRatedDate"), now());
    // The fixture's device qualifies for the review popup, yet this path opens the store page,
    // unlike the in-app alert's primary button.
    EXPECT_EQ(nt::storePagesShown().size(), 1u);
}

}  // namespace
