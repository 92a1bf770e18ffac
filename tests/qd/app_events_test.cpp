// Usage events, the tracking query and the signature (the network played by hand).
#include <gtest/gtest.h>

#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/platform/analytics.h"
#include "fixtures/product_api.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/qd_test_support.h"

namespace net = engine::net;
using nlohmann::json;

namespace {

// Tests here start the app, drop the requests that init sends, and then inspect the addresses of
// those that logging adds. Time moves only through the host, which makes the seconds in the
// signature predictable.
class AppEvents : public ::testing::Test {
protected:
    engine::host::TestHost host;

    void SetUp() override {
        // Set ahead of the reset, so the new app object finds these settings whenever it reads
        // them.
        qd::config::setServerSettings({{"api", {{"url", "https://api.test/"}}}});
        qd::resetApp();
    }
    void TearDown() override {
        qd::resetApp();
        // The server settings live outside the app object and survive its reset, so they need
        // their own reload to keep this address out of later tests.
        qd::config::reload();
    }

    // The object after init, with the start-up requests cleared.
    qd::App& started(json settings = qdtest::appSettingsRecord()) {
        qd::App& a = qd::app();
        a.init(settings);
        // Without this, indexes into requests() and the counts from sent() would include the
        // start-up traffic.
        net::fakeHttp()->clear();
        return a;
    }
    size_t sent() const { return net::fakeHttp()->requests().size(); }
};

TEST_F(AppEvents, EventAddressCarriesTrackingDataAndSignature) {
    qd::App& a = started();
    a.ezID = "ABC123";
    host.advance(2500);  // the signature's seconds move on; the session's start stays
    a.logEvent("social", "share", "share-fb");
    ASSERT_EQ(sent(), 1u);
    // 2500 ms is two whole seconds, so k is the start plus 2, while sess below remains the start
    // itself.
    const std::string k = std::to_string(qdtest::kStartSeconds + 2);
    // The data text is "act:share/share-fb;did:ABC123" with even the hyphen escaped. The signature
    // is an HMAC-SHA512, keyed with the secret, over the user id, a hyphen and k, so k in the
    // address and in the signed text must agree.
    EXPECT_EQ(net::fakeHttp()->last()->url,
              "https://api.test/brevola/v1/event?appType=brevola&ver=2.26&store=google&platform=Android"
              "&event=social&data=act%3Ashare%2Fshare%2Dfb%3Bdid%3AABC123&gameType=brevola&uid=" +
                  qdtest::kUserId + "&k=" + k +
                  "&m=" + fixtures::hmacSha512HexForTest(qdtest::kSecret, qdtest::kUserId + "-" + k) +
                  "&sess=" + std::to_string(qdtest::kStartSeconds));
}

TEST_F(AppEvents, LabelsAndExtraText) {
    qd::App& a = started();
    // Numbers are written as text, null becomes an empty label, and a string loses its JSON
    // quotes. The "&" has to be escaped or it would end the data parameter early. With no ezID
    // set, did is "-".
    const std::pair<json, std::string> cases[] = {
        {7, "act%3Aload%2F7%3Bdid%3A%2D"},
        {2.5, "act%3Aload%2F2%2E5%3Bdid%3A%2D"},
        {nullptr, "act%3Aload%2F%3Bdid%3A%2D"},
        {"a&b", "act%3Aload%2Fa%26b%3Bdid%3A%2D"},
    };
    for (const auto& [label, data] : cases) {
        SCOPED_TRACE(label.dump());
        a.logEvent("app", "load", label, ";x:1");
        // Searching up to "&gameType=" pins the end of the data as well, so the extra text must
        // come last, after the did part.
        EXPECT_NE(net::fakeHttp()->last()->url.find("&data=" + data + "%3Bx%3A1&gameType="), std::string::npos)
            << net::fakeHttp()->last()->url;
    }
}

// Events go out only while switched on and the settings carry no debug record
// or one whose `on` is false.
TEST_F(AppEvents, DebugSettingsAndTheSwitchStopEvents) {
    // Here nullptr stands for a settings record with the debug entry erased. An empty debug record
    // has no `on` and still stops events: only an explicit false lets them through.
    const std::pair<json, bool> cases[] = {
        {{{"on", false}}, true},
        {nullptr, true},
        {{{"on", true}}, false},
        {json::object(), false},
    };
    for (const auto& [debug, sends] : cases) {
        SCOPED_TRACE(debug.dump());
        // Each case needs a new app, because started() runs init on whichever object is current.
        qd::resetApp();
        json settings = qdtest::appSettingsRecord();
        if (debug.is_null()) {
            settings.erase("debug");
        } else {
            settings["debug"] = debug;
        }
        qd::App& a = started(settings);
        a.logEvent("x", "y");
        EXPECT_EQ(sent(), sends ? 1u : 0u);
        a.eventLoggingEnabled = false;
        a.logEvent("x", "y");
        // The count is unchanged from the check above, so the switch stops events even where the
        // debug settings allow them.
        EXPECT_EQ(sent(), sends ? 1u : 0u);
    }
}

TEST_F(AppEvents, WithoutCredentialsRequestsGoUnsigned) {
    json settings = qdtest::appSettingsRecord();
    // This record is where the user id and secret come from; without it getApiAuth gives an empty
    // string and the address has no uid.
    settings.erase("api");
    qd::App& a = started(settings);
    EXPECT_EQ(a.getApiAuth(), "");
    a.logEvent("x", "y");
    EXPECT_EQ(net::fakeHttp()->last()->url.find("&uid="), std::string::npos);
    // getsec prefers the configuration's credentials and has no session part.
    a.appSettings = {{"api", {{"appuserid", "U"}, {"appsecret", "S"}}}};
    const std::string k = std::to_string(qdtest::kStartSeconds);
    // The clock has not moved, so k equals the start second. The signed text is "U-" followed by
    // k, with "S" as the key.
    EXPECT_EQ(a.getsec(), "&uid=U&k=" + k + "&m=" + fixtures::hmacSha512HexForTest("S", "U-" + k));
}

TEST_F(AppEvents, AnalyticsGetsTheEventOnceStarted) {
    json settings = qdtest::appSettingsRecord();
    // The test both enables the service in the settings and calls setFirebase before it logs.
    settings["stats"] = {{"firebase", {{"enabled", true}}}};
    qd::App& a = started(settings);
    a.setFirebase();
    a.logEvent("app", "launch-notfication", "none");
    auto* fake = engine::analytics::fake();
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(fake->events.size(), 1u);
    // Category and action are joined with "_", and the hyphen in the action becomes "_" too; the
    // label travels as the "data" parameter.
    EXPECT_EQ(fake->events[0].name, "app_launch_notfication");
    EXPECT_EQ(fake->events[0].params, json({{"data", "none"}}));
}

TEST_F(AppEvents, RemoteNotificationIsLoggedWithItsTag) {
    qd::App& a = started();
    a.notificationListener({{"type", "remote"}, {"custom", {{"tag", "t1"}}}});
    // A notification without a tag is still logged, with "none" as the label.
    a.notificationListener({{"type", "remote"}, {"custom", json::object()}});
    ASSERT_EQ(sent(), 2u);
    EXPECT_NE(net::fakeHttp()->requests()[0].url.find("act%3Alaunch%2Dnotfication%2Ft1"), std::string::npos);
    EXPECT_NE(net::fakeHttp()->requests()[1].url.find("act%3Alaunch%2Dnotfication%2Fnone"), std::string::npos);
}

TEST_F(AppEvents, TrackingSendsThePlatformsOwnNameAndTheCodeItsLowerCase) {
    struct Case {
        const char* id;
        const char* name;  // "" = the usual name of the id
        const char* tracked;
        const char* platformName;
    };
    // An empty name falls back on one chosen by the id. Known names are matched whatever their
    // case, so "MAC OS X" is tracked as "macosx"; an unknown one such as "Linux-Desk" is sent as
    // it stands, only escaped.
    const Case cases[] = {
        {"android", "", "Android", "android"},
        {"ios", "", "iPhone%20OS", "ios"},
        {"macos", "", "macosx", "mac os x"},
        {"win32", "", "Win", "win"},
        {"ios", "iPhone OS", "iPhone%20OS", "ios"},
        {"macos", "MAC OS X", "macosx", "mac os x"},
        {"linux", "Linux-Desk", "Linux%2DDesk", "linux-desk"},
    };
    qd::App& a = started();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.name);
        engine::device::fake()->edit().platform = c.id;
        // Set in each pass, even when empty, or the name from an earlier row would carry over.
        engine::device::fake()->edit().platformName = c.name;
        EXPECT_EQ(a.getTrackingUrl("b"), std::string("b?appType=brevola&ver=2.26&store=google&platform=") + c.tracked);
        EXPECT_EQ(a.getPlatformName(), c.platformName);
    }
    engine::device::resetBackend();
}

TEST_F(AppEvents, MemoryReportEveryMinuteTellsProcessAndTextureMemory) {
    // The values are given in bytes: 2048.5 * 1024 is reported as 2048.500 KB, and 3 * 1048576 as
    // 3.000 MB.
    engine::device::fake()->setProcessMemory(2048.5 * 1024);
    engine::device::fake()->setTextureMemory(3 * 1048576.0);
    qd::App& a = started();
    std::vector<std::string> lines;
    // Attached after init, so start-up lines are not collected.
    a.debuglog->setConsole([&](const std::string& line) { lines.push_back(line); });
    host.advance(60000);
    EXPECT_EQ(lines, (std::vector<std::string>{"[def]  memUsage = 2048.500 KB", "[def]  texMemUsage = 3.000 MB"}));
    host.advance(60000);
    EXPECT_EQ(lines.size(), 4u);
    engine::device::resetBackend();
}

TEST_F(AppEvents, TrackingParamsAfterAnExistingQuery) {
    qd::App& a = started();
    // The address already has a "?", so the parameters are joined with "&"; a bare address gets
    // "?" instead.
    EXPECT_EQ(a.getTrackingParams("https://x.test/p?a=1"),
              "https://x.test/p?a=1&appType=brevola&ver=2.26&store=google&platform=Android");
}

}  // namespace
