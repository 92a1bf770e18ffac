// Launch arguments and opened links.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/input/dispatch.h"
#include "engine/net/fake.h"
#include "engine/platform/universal_links.h"
#include "qd/app.h"
#include "qd/util/callbackManager.h"
#include "qd/util/launchArgs.h"

namespace {

using qd::launchArgs::LaunchArgs;
using qd::Value;
namespace input = engine::input;

// Each test gets a fresh application object and records two things: the console lines in `lines`
// and the data of each launch callback in `calls`. The test host is a member, so it exists before
// SetUp builds the app and is still there when TearDown resets it.
class LaunchLinks : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        app = &qd::app();
        app->debuglog->setConsole([this](const std::string& line) { lines.push_back(line); });
        app->launchCallbacks->add("test", [this](const std::string&, const Value& data) { calls.push_back(data); });
    }
    void TearDown() override { qd::resetApp(); }

    Value launchUrl() const { return app->getVariable("launchurl"); }
    bool logged(const std::string& part) const {
        for (const auto& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

    engine::host::TestHost host;
    qd::App* app = nullptr;
    std::vector<std::string> lines;
    std::vector<Value> calls;
};

TEST_F(LaunchLinks, OpenEventWithAnAddress) {
    { LaunchArgs first(*app); }  // loading again adds the system event function once
    // The first module is already destroyed here. If its system event function were left beside
    // this one's, the single Open below would put two entries in `calls` instead of one.
    LaunchArgs module(*app);
    EXPECT_TRUE(logged("LAUNCHING"));
    // A Resume event is ignored even though it carries an address, and so is an Open event with an
    // empty one. Neither may set launchurl or run the callbacks.
    input::dispatchSystem({input::SystemEventType::Resume, "brv://ignored"});
    input::dispatchSystem({input::SystemEventType::Open, ""});
    EXPECT_TRUE(launchUrl().is_null());
    EXPECT_TRUE(calls.empty());

    input::dispatchSystem({input::SystemEventType::Open, "brv://open?code=1"});
    EXPECT_EQ(launchUrl(), "brv://open?code=1");
    EXPECT_EQ(calls, std::vector<Value>{Value({{"url", "brv://open?code=1"}})});
}

TEST_F(LaunchLinks, LaunchRecordWithLinkAndNotification) {
    const Value record = {{"url", "brv://start"}, {"notification", {{"type", "remote"}, {"custom", {{"tag", "t1"}}}}}};
    LaunchArgs module(*app, record);
    EXPECT_TRUE(logged("LAUNCHING"));
    EXPECT_TRUE(logged(R"("url":"brv://start")"));
    EXPECT_EQ(launchUrl(), "brv://start");
    EXPECT_EQ(calls, std::vector<Value>{Value({{"url", "brv://start"}})});
    // The notification reached the notification listener, which reports it.
    bool reported = false;
    // The request address is percent-encoded, so the search text is too: %3A is a colon, %2D a
    // hyphen and %2F a slash. The closing t1 is the tag from the record's custom table.
    for (const auto& r : engine::net::fakeHttp()->requests())
        reported = reported || r.url.find("act%3Alaunch%2Dnotfication%2Ft1") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(LaunchLinks, UniversalLinksArriveASecondLater) {
    auto module = std::make_unique<LaunchArgs>(*app);
    engine::links::deliver({"https://brevola.example/s/abc"});
    EXPECT_TRUE(logged("univeral links"));
    EXPECT_TRUE(logged(R"({"name":"universalLink","url":"https://brevola.example/s/abc"})"));
    // The two steps pin the delay at exactly 1000 ms: nothing has happened at 999, and the link is
    // there one millisecond later.
    host.advance(999);
    EXPECT_TRUE(launchUrl().is_null());
    host.advance(1);
    EXPECT_EQ(launchUrl(), "https://brevola.example/s/abc");
    EXPECT_EQ(calls.size(), 1u);

    // A link pending when the module goes is dropped; later links are not heard.
    engine::links::deliver({"https://brevola.example/s/late"});
    module.reset();
    engine::links::deliver({"https://brevola.example/s/later"});
    host.advance(2000);
    EXPECT_EQ(launchUrl(), "https://brevola.example/s/abc");
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(LaunchLinks, TheUniversalLinksPlugInLoadsOnIosOnly) {
    for (const char* platform : {"android", "ios"}) {
        // The links backend is reset in each pass, so enabled() tells only about the module built
        // in this pass, under the platform set just before it.
        engine::links::resetBackend();
        engine::device::fake()->edit().platform = platform;
        LaunchArgs module(*app);
        EXPECT_EQ(engine::links::enabled(), std::string(platform) == "ios") << platform;
    }
}

}  // namespace
