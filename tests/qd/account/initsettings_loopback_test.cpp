// The settings-driven start with accounts on, against the stand-in of the
// online server: each branch of the account flow, the ledger switch, the
// channel login, and the push id registered through the channel.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/platform/cloud_store.h"
#include "engine/scene/scenes.h"
#include "fixtures/product_api.h"
#include "fixtures/server_channel.h"
#include "qd/account/account.h"
#include "qd/app-shop.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/qd_test_support.h"
#include "qd/servercomms.h"
#include "qd/util/values.h"

namespace {

using qd::Value;
namespace native = engine::native;

engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

constexpr const char* kConnectScene = "qd.account.scene-accountConnect";

// Joins a host, the channel server and the product API around one user, "ann". A test puts a login
// in place or leaves it out, calls initSettings with a record from settings(), then pumps the host
// until the scene or the channel has reached the expected state.
class InitSettingsOnline : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the API URL is set on the app. Tests that reset again also set
        // the URL again.
        qd::resetApp();
        struct Blank : engine::scene::Scene {};
        // Empty scenes stand under the two names a start is expected to end on, so a test can read
        // which one was entered without needing its content.
        for (const char* name : {"main-intro", kConnectScene}) {
            engine::scene::registerScene(name, [] { return std::make_unique<Blank>(); });
        }
        api.setAccounts(server.sharedAccounts());
        qd::app().quendleApiURL = api.apiUrl();
        user = server.accounts().create("ann", "", "", "annsecret");
    }
    void TearDown() override { qd::resetApp(); }

    // Starts from the shared settings record and replaces two keys. The account block is replaced
    // whole, not merged, so {"connect", true} leaves no other account switch set.
    Value settings(const Value& account) {
        Value s = qdtest::appSettingsRecord();
        s["apiServer"] = server.url();
        s["account"] = account;
        return s;
    }
    // Writes the login straight into the stored properties instead of going through a login
    // screen. The tests call it before initSettings, so the start finds the user already there.
    void loginAs(const fixtures::StandInUser& u) {
        qd::App& a = qd::app();
        a.setProp("quendle.id", u.id);
        a.setProp("quendle.name", u.name);
        a.setProp("quendle.code", u.secret);
    }
    // Moves the host's time on by 10 ms before each look at the predicate, so timers and
    // transitions progress while network answers are awaited. The result tells whether the
    // predicate came true.
    bool pump(const std::function<bool()>& pred) {
        return host.pumpUntil([&] {
            host.advance(10);
            return pred();
        });
    }
    // The scene entered once the start has settled.
    std::string sceneAfterStart() {
        // The result of the wait is not checked here: if no scene is ever entered, the name comes
        // back empty and the caller's comparison fails. The further 300 ms leave time for what the
        // first scene change sets going.
        pump([] { return !engine::scene::currentSceneName().empty() && !engine::scene::inTransition(); });
        host.advance(300);
        return engine::scene::currentSceneName();
    }

    engine::host::TestHost host{realNetwork()};
    fixtures::ServerChannelStandIn server;
    fixtures::ProductApiStandIn api;
    fixtures::StandInUser user;
};

TEST_F(InitSettingsOnline, EachBranchOfTheAccountFlow) {
    struct Case {
        const char* name;
        bool loggedIn;
        const char* email;
        const char* recovery;
        int previousRuns;  // "appRun" before this run; 0: none
        Value account;
        const char* scene;
    };
    // With three earlier runs the prompt is over by default, but connectAppRun 5 keeps it due. A
    // pending recovery leads to the connect scene even with an address and three runs. A connect
    // value that is not true skips the prompt, yet that user is still expected to log in on the
    // channel.
    const Case cases[] = {
        {"not logged in", false, "", "", 0, {{"connect", true}}, kConnectScene},
        {"logged in, first run, no e-mail", true, "", "", 0, {{"connect", true}}, kConnectScene},
        {"logged in, prompt no longer due", true, "", "", 3, {{"connect", true}}, "main-intro"},
        {"logged in, prompt due until run 5", true, "", "", 3, {{"connect", true}, {"connectAppRun", 5}}, kConnectScene},
        {"logged in with an e-mail", true, "ann@example.com", "", 0, {{"connect", true}}, "main-intro"},
        {"an empty recovery address is none", true, "ann@example.com", "", 0, {{"connect", true}}, "main-intro"},
        {"recovery pending", true, "ann@example.com", "ann@example.com", 3, {{"connect", true}}, kConnectScene},
        {"connect of another kind", true, "", "", 0, {{"connect", "maybe"}}, "main-intro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd::resetApp();
        qd::App& a = qd::app();
        // Cleared by hand after the reset, so that no case starts with the login, address or run
        // count of the one before.
        for (const char* key : {"quendle.id", "quendle.code", "account.email", "recoveryemail", "appRun"}) {
            a.setProp(key, nullptr);
        }
        a.quendleApiURL = api.apiUrl();
        if (c.loggedIn) loginAs(user);
        if (*c.email) a.setProp("account.email", c.email);
        // Written even when empty, so a stored "" has to count as no pending recovery.
        a.setProp("recoveryemail", c.recovery);
        if (c.previousRuns) a.setProp("appRun", c.previousRuns);
        int initGameCalls = 0;
        // The count is read right after initSettings returns, before any pumping, so the game has
        // to be initialised within that call, whichever scene follows.
        a.initGame = [&](qd::App&) { ++initGameCalls; };
        a.initSettings(settings(c.account));
        EXPECT_EQ(initGameCalls, 1);
        EXPECT_EQ(sceneAfterStart(), c.scene);
        if (std::string(c.scene) == kConnectScene) {
            EXPECT_EQ(qd::acc().goMode, "login");
        }
        if (c.loggedIn) {
            ASSERT_TRUE(pump([] { return qd::servercomms().isLoggedIn; }));
            EXPECT_FALSE(qd::activity().isOpen("con"));
        }
    }
}

TEST_F(InitSettingsOnline, WithoutConnectTheChannelStaysShutAndTheLedgerFollowsTheBankSwitch) {
    qd::App& a = qd::app();
    a.initSettings(settings({{"connect", false}, {"bank", true}}));
    EXPECT_EQ(sceneAfterStart(), "main-intro");
    // Reads the member itself, since the point is that the start has created no channel. The bank
    // switch is on here too, but without connect it leaves the ledger off.
    EXPECT_EQ(a.servercomms, nullptr);
    EXPECT_FALSE(a.shop->useBank());

    qd::resetApp();
    qd::app().quendleApiURL = api.apiUrl();
    loginAs(user);
    qd::app().initSettings(settings({{"connect", true}, {"bank", true}}));
    EXPECT_TRUE(qd::app().shop->useBank());
    // Checked before pumping: the "con" activity opens during initSettings and has to be closed
    // again once the login is through.
    EXPECT_TRUE(qd::activity().isOpen("con"));
    ASSERT_TRUE(pump([] { return qd::servercomms().isLoggedIn; }));
    EXPECT_FALSE(qd::activity().isOpen("con"));
    ASSERT_TRUE(pump([&] { return !server.framesOf("bank").empty(); }));
    EXPECT_EQ(Value::parse(server.framesOf("bank")[0].body)["operation"], "get");
}

TEST_F(InitSettingsOnline, AStoredCloudLoginIsOfferedAndTakenOver) {
    // The device reports the "apple" store for both rounds, and the backend is put back at the end
    // so that later tests do not inherit it.
    auto device = std::make_unique<engine::device::FakeDevice>();
    device->edit().store = "apple";
    engine::device::setBackend(std::move(device));
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "CANCEL");
        qd::resetApp();
        qd::App& a = qd::app();
        // The login is missing locally and present in the cloud store, which is the state that
        // makes the start offer it.
        for (const char* key : {"quendle.id", "quendle.code", "quendle.name"}) a.setProp(key, nullptr);
        a.quendleApiURL = api.apiUrl();
        engine::cloud::set("tolvanix.quendleid", user.id);
        engine::cloud::set("tolvanix.quendle.extra", user.secret);
        engine::cloud::set("tolvanix.quendle.name", user.name);
        a.initSettings(settings({{"connect", true}}));
        auto alert = native::testing::topAlert();
        ASSERT_TRUE(alert.has_value());
        EXPECT_EQ(alert->title, "Account login");
        EXPECT_EQ(alert->text,
                  "We've found a previous Quendle account ann.  Would you like to login with that account? ");
        // Buttons count from 1: the first accepts and the second cancels. Cancelling leaves the id
        // empty and ends on the connect scene, like a start without a login.
        native::testing::pressAlertButton(alert->id, accept ? 1 : 2);
        EXPECT_EQ(sceneAfterStart(), accept ? "main-intro" : kConnectScene);
        EXPECT_EQ(qd::values::toText(a.getProp("quendle.id")), accept ? user.id : "");
        if (accept) {
            ASSERT_TRUE(pump([] { return qd::servercomms().isLoggedIn; }));
        }
    }
    engine::device::resetBackend();
}

TEST_F(InitSettingsOnline, ThePushIdIsSentOnceTheChannelIsConnected) {
    qd::App& a = qd::app();
    loginAs(user);
    // Settings and run count are put on the app by hand because setPushId is called before
    // initSettings has supplied any.
    a.settings = settings({{"connect", true}});
    a.runct = 1;
    a.setPushId("token-1");  // no channel yet: tried again every 5000 ms
    host.advance(5000);
    EXPECT_TRUE(server.framesOf("setprop").empty());
    a.initSettings(settings({{"connect", true}}));
    ASSERT_TRUE(pump([] { return qd::servercomms().isConnected; }));
    // The local pushID is awaited first as the sign that the id has been sent. Only then is the
    // first setprop frame read, as at(0) would throw on an empty list.
    ASSERT_TRUE(pump([&] { return qd::values::toText(a.getProp("pushID")) == "token-1"; }));
    const Value body = Value::parse(server.framesOf("setprop").at(0).body);
    EXPECT_EQ(body["prop"], "push");
    EXPECT_EQ(body["value"], "token-1");
    EXPECT_EQ(body["ver"], "2.26");
    EXPECT_EQ(server.accounts().byId(user.id)->props["push"], "token-1");
}

}  // namespace
