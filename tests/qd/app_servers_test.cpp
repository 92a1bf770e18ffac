// The framework's start against the stand-in product API and content host
// over real HTTP on loopback, and the reports that reach the product API.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/host/test_host.h"
#include "fixtures/product_api.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/qd_test_support.h"

using fixtures::fieldOf;
using fixtures::formFields;
using fixtures::HeaderList;
using fixtures::HttpRecord;
using nlohmann::json;

namespace {

// The result initialises the fixture's host member, so the switch is set before SetUp runs and
// before a test touches qd::app().
engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// Members are built in declaration order before SetUp, host first and the two servers after it,
// and are destroyed in reverse, so the host outlives both servers.
class AppServers : public ::testing::Test {
protected:
    engine::host::TestHost host{realNetwork()};
    fixtures::ProductApiStandIn api;
    fixtures::ContentHostStandIn content;
    // Callbacks push their names here, so one comparison checks both that each ran once and in
    // which order.
    std::vector<std::string> steps;

    void SetUp() override {
        // The record holds the addresses of api and content, so it can be built only after both
        // exist. The reset that follows makes the next qd::app() start afresh under these
        // settings.
        qd::config::setServerSettings(fixtures::standInServerSettings(api, &content, qdtest::kUserId, qdtest::kSecret));
        qd::resetApp();
    }
    void TearDown() override {
        // Hooks installed by a test can point at this fixture's members, so the app is reset while
        // they still exist. The reload then keeps the loopback addresses from reaching later
        // tests.
        qd::resetApp();
        qd::config::reload();
    }

    // The settings record as the app builds it from the server settings.
    json settingsFromServerSettings() const {
        // Assigning whole objects replaces what the shared record holds under api and sync.
        // Version 1 comes back in the start event as "syncver:1", and it is lower than the version
        // 2 announced by the configuration in the first test.
        json s = qdtest::appSettingsRecord();
        s["api"] = {{"appuserid", qd::config::serverSetting("api.appuserid")},
                    {"appsecret", qd::config::serverSetting("api.appsecret")}};
        s["sync"] = {{"on", "true"}, {"ver", 1}, {"url", qd::config::serverSetting("sync.url")}};
        return s;
    }

    // Returns false when the limit of 8000 runs out, so callers assert the result. Pumping must
    // not move the engine clock: the tests step timers with host.advance and expect them to be due
    // to the millisecond after a wait.
    bool waitFor(const std::function<bool()>& pred) { return host.pumpUntil(pred, 8000); }
};

// The query of a request without the signature's changing parts, sorted by
// name (the stand-in's server keeps no order; the fake-network tests check it).
HeaderList stableQuery(const HttpRecord& r) {
    // k is the signing time and m the signature made from it; signatureValid checks the two on its
    // own. The sess value stays in the comparison because it is fixed by the start time.
    HeaderList out;
    for (const auto& [k, v] : r.query) {
        if (k != "k" && k != "m") out.emplace_back(k, v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Taking the list by value lets callers pass a braced literal in a readable order and have the
// copy sorted in place, by name and then by value.
HeaderList sorted(HeaderList list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST_F(AppServers, StartAgainstTheStandInsFollowsTheStartUpSteps) {
    const json cfg = {{"cfgUpdate", 60000},
                      {"sync", {{"on", "true"}, {"ver", 2}, {"url", content.contentUrl()}}},
                      {"disp", {{"title2", "Hi"}}}};
    api.setConfig(cfg);
    content.setManifest({{"ver", 2}, {"data", json::array()}, {"modules", json::array()}});

    qd::App& a = qd::app();
    qd::CustUI hooks;
    // ASSERT_NE leaves only this lambda, not the test, but that is enough to guard the dereference
    // after it. The step is pushed first so that it is recorded even then.
    hooks.procConfig = [&](const engine::net::HttpReply* event) {
        steps.push_back("procConfig");
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(json::parse(event->response), cfg);
    };
    a.setCustUI(hooks);
    // Hook and callback go in before init, since the answer may be handled in the first pump after
    // it.
    a.notifySettingChange([&] { steps.push_back("settingChange"); });
    a.init(settingsFromServerSettings());

    // Step 3: the "app" "init" event (signed) and the configuration request (unsigned).
    ASSERT_TRUE(waitFor([&] { return !steps.empty() && api.requestsTo("event").size() == 1; }));
    const HttpRecord event = api.requestsTo("event")[0];
    EXPECT_EQ(event.path, "/api/brevola/v1/event");
    // The server has decoded the query, so the data text stands here in plain form. Its
    // "act:init/1" and the "runct" of 1 below carry the same run count.
    EXPECT_EQ(stableQuery(event),
              sorted(HeaderList{{"appType", "brevola"},
                                {"ver", "2.26"},
                                {"store", "google"},
                                {"platform", "Android"},
                                {"event", "app"},
                                {"data", "act:init/1;did:-;ver:2.26;store:google;model:desktop;plat:android;syncver:1"},
                                {"gameType", "brevola"},
                                {"uid", qdtest::kUserId},
                                {"sess", std::to_string(qdtest::kStartSeconds)}}));
    EXPECT_TRUE(fixtures::signatureValid(event.query, qdtest::kUserId, qdtest::kSecret));
    // The signing second equals the start second because nothing has advanced the clock yet.
    EXPECT_EQ(fieldOf(event.query, "k"), std::to_string(qdtest::kStartSeconds));

    const HttpRecord config = api.requestsTo("appconfig")[0];
    EXPECT_EQ(config.method, "GET");
    EXPECT_EQ(config.query, sorted(HeaderList{{"appType", "brevola"},
                                              {"ver", "2.26"},
                                              {"store", "google"},
                                              {"platform", "Android"},
                                              {"runct", "1"}}));

    // Step 6: stored, callbacks, then the hook.
    EXPECT_EQ(steps, (std::vector<std::string>{"settingChange", "procConfig"}));
    EXPECT_EQ(a.appSettings, cfg);
    EXPECT_FALSE(a.firstInit);

    // The content sync check 500 ms later asks the content host for its manifest.
    host.advance(499);
    // The predicate never holds, so this pumps for its full time and gives a request sent too
    // early the chance to arrive. Without it the empty list would prove little.
    host.pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(content.requests().empty());
    host.advance(1);
    ASSERT_TRUE(waitFor([&] { return !content.requests().empty(); }));
    EXPECT_EQ(content.requests()[0].path, "/brv/sync.json");

    // The re-download after cfgUpdate: no run count this time.
    host.advance(60000);
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("appconfig").size() == 2; }));
    // The four left are appType, ver, store and platform.
    EXPECT_EQ(api.requestsTo("appconfig")[1].query.size(), 4u);
    EXPECT_FALSE(fieldOf(api.requestsTo("appconfig")[1].query, "runct"));
    EXPECT_EQ(api.requestsTo("event").size(), 1u);
}

TEST_F(AppServers, AnswersTheStandInGetsWrongOnlyReachProcConfig) {
    // The replies fail in different ways: a body that is no JSON, an error status, and a transfer
    // that breaks off. The last one starts from a usable configuration, so the empty appSettings
    // below shows that it was not taken.
    const std::pair<const char*, fixtures::LoopbackReply> cases[] = {
        {"html", fixtures::LoopbackReply::html("<html>maintenance</html>")},
        {"500", fixtures::LoopbackReply::serverError()},
        {"cut off", fixtures::LoopbackReply::json({{"cfgUpdate", 1000}}).cutOff()},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // A new app per reply puts firstInit back to true and drops the hook that refers to the
        // previous round's counter.
        qd::resetApp();
        api.clearRequests();
        api.setConfigReply(reply);
        int calls = 0;
        qd::App& a = qd::app();
        qd::CustUI hooks;
        hooks.procConfig = [&](const engine::net::HttpReply*) { ++calls; };
        a.setCustUI(hooks);
        a.init(settingsFromServerSettings());
        ASSERT_TRUE(waitFor([&] { return calls == 1; }));
        EXPECT_EQ(a.appSettings, json::object());
        EXPECT_TRUE(a.firstInit);
    }
}

// An unhandled error from any listener becomes an "exception" report: a
// signed form POST whose fields arrive whole, at most 10 a run.
TEST_F(AppServers, UnhandledErrorsBecomeReports) {
    qd::App& a = qd::app();
    a.init(settingsFromServerSettings());
    a.ezID = "SYNC1";
    // The text has characters special to form encoding (&, =, %, space) and to JSON (the quotes),
    // since the report is a JSON string inside a form field.
    const std::string message = "bad & worse = 100% \"quoted\"";
    // Eleven errors are one more than the limit. guard catches each one, so the loop runs on.
    for (int i = 0; i < 11; ++i) {
        engine::guard("timer", [&] { throw std::runtime_error(message); });
    }
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("senddata/post").size() == 10; }));
    // An eleventh report could still be on its way when the tenth arrives; this gives it time to
    // show up.
    host.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(api.requestsTo("senddata/post").size(), 10u);

    const HttpRecord r = api.requestsTo("senddata/post")[0];
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("Accept-Language"), "en-US");
    const HeaderList f = formFields(r.body);
    std::vector<std::string> names;
    for (const auto& [k, v] : f) names.push_back(k);
    // Unlike the queries, form fields keep the order of the body, so the names are compared
    // unsorted.
    EXPECT_EQ(names, (std::vector<std::string>{"test", "gameType", "appver", "uid", "k", "m", "sess", "ajaxreq",
                                               "thisPageName", "compName", "name", "data"}));
    EXPECT_TRUE(fixtures::signatureValid(f, qdtest::kUserId, qdtest::kSecret));
    EXPECT_EQ(fieldOf(f, "thisPageName"), "/brevola/v1/senddata");
    const std::string start = std::to_string(qdtest::kStartSeconds);
    // Both times in the name are equal, as are START and NOW in the text, because the clock has
    // not moved since init.
    EXPECT_EQ(fieldOf(f, "name"), "exception-" + start + "-" + start + "-2.26.txt");
    const json data = json::parse(*fieldOf(f, "data"));
    EXPECT_EQ(data, "PLATFORM:android | VER:2.26 | START:" + start + " | NOW:" + start + " | DEVICEID:SYNC1 - -  - - " +
                        message + "|timer");
}

TEST_F(AppServers, PushIdIsRegisteredWithThePushService) {
    qd::App& a = qd::app();
    json settings = settingsFromServerSettings();
    settings["push"] = {{"apiurl", qd::config::serverSetting("push.apiurl")}};
    a.init(settings);
    // The space in the token has to survive encoding in the query and come back unchanged.
    a.notificationListener({{"type", "remoteRegistration"}, {"token", "tok en"}});
    // The property is set once the service has answered, so waiting for it also guarantees that
    // the request is recorded.
    ASSERT_TRUE(waitFor([&] { return a.getProp("pushID") == json("tok en"); }));
    const HttpRecord r = api.requestsTo("setid").at(0);
    EXPECT_EQ(stableQuery(r), sorted(HeaderList{{"accid", "brevola"},
                                                {"pushid", "tok en"},
                                                {"device", "android"},
                                                {"uid", qdtest::kUserId},
                                                {"xtra", "{}"}}));
    EXPECT_TRUE(fixtures::signatureValid(r.query, qdtest::kUserId, qdtest::kSecret));

    // An answer with `err` stores nothing.
    api.setPushReply(fixtures::LoopbackReply::json({{"err", "no"}}));
    a.setPushId("other");
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("setid").size() == 2; }));
    // The wait above ends when the request arrives, not when its answer is handled, so more
    // pumping is needed before the old value can count as kept.
    host.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(a.getProp("pushID"), json("tok en"));
}

}  // namespace
