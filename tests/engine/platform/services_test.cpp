// Push notifications, analytics, tracking transparency and the game services:
// the fakes as tests drive them and the desktop's stand-ins.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/platform/analytics.h"
#include "engine/platform/detail/desktop_settings.h"
#include "engine/platform/game_services.h"
#include "engine/platform/push.h"
#include "engine/platform/tracking.h"
#include "engine/time/scheduler.h"

namespace {

// Registrations and notifications reach the listeners through the same channel, told apart by
// their type.
TEST(Push, FakeDeliversRegistrationsAndNotifications) {
    engine::push::installBackend(true);
    std::vector<engine::push::Notification> got;
    int id = engine::push::addListener([&](const auto& n) { got.push_back(n); });
    engine::push::registerForNotifications({"badge", "sound", "alert"});
    ASSERT_EQ(engine::push::fake()->registrations.size(), 1u);
    // The requested kinds are passed on unchanged and in the given order.
    EXPECT_EQ(engine::push::fake()->registrations[0], (std::vector<std::string>{"badge", "sound", "alert"}));

    engine::push::fake()->deliverRegistration("tok-1");
    auto launch = engine::push::notificationFromJson(
        {{"type", "remote"}, {"alert", "Hi"}, {"badge", 2}, {"custom", {{"tag", "promo"}}}, {"onLaunch", true}});
    engine::push::fake()->deliverNotification(launch);
    engine::push::removeListener(id);
    // Sent after the removal, so "tok-2" must not show up among the two notifications checked
    // below.
    engine::push::fake()->deliverRegistration("tok-2");

    ASSERT_EQ(got.size(), 2u);
    // A registration arrives as a notification of its own type with the token filled in.
    EXPECT_EQ(got[0].type, "remoteRegistration");
    EXPECT_EQ(got[0].token, "tok-1");
    EXPECT_EQ(got[1].custom["tag"], "promo");
    EXPECT_EQ(got[1].badge, 2);
    EXPECT_TRUE(got[1].onLaunch);
    // Turning the notification back into JSON keeps the alert text, so the conversion works both
    // ways.
    EXPECT_EQ(engine::push::toJson(got[1])["alert"], "Hi");

    // A throwing listener is reported, and the others still hear the notification.
    int errors = 0, heard = 0;
    int errId = engine::addErrorListener([&](const engine::ErrorEvent&) { ++errors; });
    // Added before the counting listener, so the exception comes first if listeners run in the
    // order they were added. The count still has to reach one.
    engine::push::addListener([](const auto&) { throw std::runtime_error("boom"); });
    engine::push::addListener([&](const auto&) { ++heard; });
    engine::push::fake()->deliverRegistration("tok-3");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(heard, 1);
    // Error listeners live outside the push backend, so this one is removed by hand. It refers to
    // a local counter that ends with the test.
    engine::removeErrorListener(errId);
    engine::push::resetBackend();
}

TEST(Analytics, RecordsEventsOnlyAfterInit) {
    engine::analytics::installBackend(true);
    // Swallows log lines while events are sent before and after init. An empty sink is set again
    // afterwards.
    engine::setLogSink([](const std::string&) {});
    engine::analytics::logEvent("early");
    engine::analytics::init("key-1");
    engine::analytics::logEvent("app_launch_notfication", {{"data", "promo"}});
    engine::setLogSink({});
    auto* fake = engine::analytics::fake();
    EXPECT_EQ(fake->key, "key-1");
    // Only the event sent after init is there. "early" was dropped and not kept back for later
    // delivery.
    ASSERT_EQ(fake->events.size(), 1u);
    EXPECT_EQ(fake->events[0].name, "app_launch_notfication");
    // Parameters travel with the event under their own key.
    EXPECT_EQ(fake->events[0].params["data"], "promo");
    engine::analytics::resetBackend();
    EXPECT_FALSE(engine::analytics::initialized());
}

// Two settings steer the desktop's answers: tracking_status is the state before asking, and
// tracking_answer is what a first request brings.
TEST(Tracking, DesktopAnswersItsSettings) {
    struct Case {
        std::map<std::string, std::string> settings;
        std::string before, answer;
    };
    // An unknown status such as "bogus" counts as not yet asked, so the request still gets the
    // default answer "authorized".
    const Case cases[] = {
        {{}, "notDetermined", "authorized"},
        {{{"tracking_answer", "denied"}}, "notDetermined", "denied"},
        {{{"tracking_status", "restricted"}}, "restricted", "restricted"},  // asked before: no change
        {{{"tracking_status", "bogus"}}, "notDetermined", "authorized"},
    };
    engine::setLogSink([](const std::string&) {});
    for (const auto& c : cases) {
        // Clears timers of the previous case, as the answer comes through the scheduler.
        engine::time::resetScheduler();
        engine::tracking::setBackend(
            engine::tracking::makeDesktopBackend(engine::platform::DesktopSettings(c.settings)));
        EXPECT_EQ(engine::tracking::status(), c.before);
        std::string answered;
        engine::tracking::requestAuthorization([&](const std::string& s) { answered = s; });
        EXPECT_EQ(answered, "");  // asynchronous
        // One millisecond is enough for the waiting answer to be delivered.
        engine::time::advance(1);
        EXPECT_EQ(answered, c.answer);
        // The answer is also remembered as the status, so asking for the status later agrees with
        // what the callback heard.
        EXPECT_EQ(engine::tracking::status(), c.answer);
    }
    engine::setLogSink({});
    engine::tracking::installBackend(true);
    engine::time::resetScheduler();
}

TEST(Tracking, FakeWaitsForTheTest) {
    engine::tracking::installBackend(true);
    auto* fake = engine::tracking::fake();
    std::vector<std::string> answers;
    engine::tracking::requestAuthorization([&](const std::string& s) { answers.push_back(s); });
    // The fake counts the request but holds the callback until the test answers.
    EXPECT_EQ(fake->requests, 1);
    EXPECT_TRUE(answers.empty());
    fake->answer("denied");
    fake->answer("authorized");  // nothing left waiting
    EXPECT_EQ(answers, std::vector<std::string>{"denied"});
    // The callback was used up by the first answer, yet the second call still changes the status.
    // A test can therefore set a status without a request waiting.
    EXPECT_EQ(engine::tracking::status(), "authorized");
    engine::tracking::resetBackend();
    // Resetting the backend also forgets the status.
    EXPECT_EQ(engine::tracking::status(), "notDetermined");
}

TEST(GameServices, FakeRecordsCallsAndAnswersLogin) {
    engine::gameservices::installBackend(true);
    auto* fake = engine::gameservices::fake();
    std::vector<std::string> heard;
    engine::gameservices::init([&](const auto& e) { heard.push_back("init:" + e.type); });
    engine::gameservices::login([&](const auto& e) { heard.push_back("login:" + e.playerAlias); });
    // Asking to log in is not enough. The state changes when the login event is answered.
    EXPECT_FALSE(engine::gameservices::isLoggedIn());
    engine::gameservices::GameServiceEvent init, login;
    init.type = "init";
    login.type = "login";
    login.playerId = "p1";
    login.playerAlias = "Ann";
    // Events are matched to the waiting callback by their type, so init and login can wait at the
    // same time.
    EXPECT_TRUE(fake->answer(init));
    EXPECT_TRUE(fake->answer(login));
    EXPECT_TRUE(engine::gameservices::isLoggedIn());
    engine::gameservices::submitScore("board.a", 120);
    engine::gameservices::unlockAchievement("ach.first");
    engine::gameservices::showLeaderboards();
    // Each callback heard its own event once, and the login one received the player's alias.
    EXPECT_EQ(heard, (std::vector<std::string>{"init:init", "login:Ann"}));
    // The five calls are init, login, submitScore, unlockAchievement and showLeaderboards, so
    // index 2 is the score and index 4 the leaderboards.
    ASSERT_EQ(fake->calls.size(), 5u);
    EXPECT_EQ(fake->calls[2].name, "submitScore");
    EXPECT_EQ(fake->calls[2].argument, "board.a");
    EXPECT_EQ(fake->calls[2].value, 120);
    // showLeaderboards was called without an argument, so this is its default time range.
    EXPECT_EQ(fake->calls[4].argument, "AllTime");
    engine::gameservices::resetBackend();
}

// The desktop has no game service behind it: calls become log lines, and the init callback is
// never answered here.
TEST(GameServices, DesktopOnlyLogs) {
    std::vector<std::string> lines;
    engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
    engine::gameservices::installBackend(false);
    bool answered = false;
    engine::gameservices::init([&](const auto&) { answered = true; });
    engine::gameservices::submitScore("b", 3);
    engine::gameservices::showLeaderboards("Week");
    engine::setLogSink({});
    EXPECT_FALSE(answered);
    EXPECT_FALSE(engine::gameservices::isLoggedIn());
    // One line for each of init, submitScore and showLeaderboards. The next checks find the board
    // and the time range in their own lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("\"b\""), std::string::npos);
    EXPECT_NE(lines[2].find("Week"), std::string::npos);
    engine::gameservices::installBackend(true);
}

}  // namespace
