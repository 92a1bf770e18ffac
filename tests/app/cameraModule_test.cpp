// The camera lookup, the GoPro and Sony drivers against a loopback server
// playing the camera, and the connect-poll overlay with a driver of the test's.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_test_support.h"
#include "app/camera/gopro.h"
#include "app/camera/sony.h"
#include "app/cameraModule.h"
#include "app/main-ui.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/net/http.h"
#include "fixtures/loopback_http.h"
#include "qd/app.h"
#include "qd/config.h"

namespace {

using brevola::camera::GoPro;
using brevola::camera::Sony;
using nlohmann::json;

// Drives the camera drivers over real sockets: host pumps the event loop while camera answers on a
// loopback port. The member order matters, because base takes its value from camera and so has to
// be declared after it.
class CameraNet : public ::testing::Test {
protected:
    engine::host::TestHost host{engine::host::TestHostOptions{.realNetwork = true}};
    fixtures::LoopbackHttpServer camera;
    std::string base = camera.url("");

    void SetUp() override { qd::resetApp(); }
    // The lookup test puts in server settings of its own, so the configuration is reloaded after
    // each test.
    void TearDown() override { qd::config::reload(); }
    // Waits for both ends. The server may have counted a request whose reply the client has not
    // handled yet, so the pending count must reach zero too before a test reads what a callback
    // wrote. n is the total since the test began, not the number of new requests.
    bool waitForRequests(std::size_t n) {
        return host.pumpUntil([&] { return camera.requestCount() >= n && engine::net::pendingRequests() == 0; });
    }
    // For requests that never reach the loopback server, where there is no count to wait for.
    bool settled() {
        return host.pumpUntil([] { return engine::net::pendingRequests() == 0; });
    }
    // A port nobody listens on.
    static std::string closedAddress() {
        fixtures::LoopbackHttpServer gone;
        // The address is read while the server still runs, so it names a port that was really
        // bound.
        std::string url = gone.url("");
        gone.stop();
        return url;
    }
};

TEST_F(CameraNet, LookupGivesNoDriverAndAddressesAreSettings) {
    for (const char* kind : {"gopro", "sony", "other", ""}) EXPECT_EQ(brevola::getCamera(kind), nullptr) << kind;
    // With no camera entry in the settings the built-in addresses apply, and an unknown kind gives
    // an empty one.
    qd::config::setServerSettings(json::object());
    EXPECT_EQ(brevola::cameraAddress("gopro"), "http://10.5.5.9");
    EXPECT_EQ(brevola::cameraAddress("sony"), "http://192.168.122.1:8080");
    EXPECT_EQ(brevola::cameraAddress("other"), "");
    // The slash added here must be gone from the address, or the paths joined to it would begin
    // with two.
    qd::config::setServerSettings({{"camera", {{"gopro", base + "/"}, {"sony", "http://cam.test:8080"}}}});
    EXPECT_EQ(brevola::cameraAddress("gopro"), base);
    EXPECT_EQ(GoPro().urlStart, base + "/gp/gpControl/command/shutter?p=1");
    EXPECT_EQ(Sony().baseurl, "http://cam.test:8080/sony/camera");
}

TEST_F(CameraNet, GoProSendsShutterCommands) {
    camera.on("GET", "/gp/gpControl/command/shutter", fixtures::LoopbackReply::text("{}"));
    GoPro gopro(base);
    gopro.startRecording();
    // Waiting here fixes the order of arrival, so that entry 0 below is the start (p=1) and entry
    // 1 the stop (p=0).
    ASSERT_TRUE(waitForRequests(1));
    gopro.stopRecording();
    ASSERT_TRUE(waitForRequests(2));
    const auto sent = camera.requests();
    ASSERT_EQ(sent.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].method, "GET");
        EXPECT_EQ(sent[i].path, "/gp/gpControl/command/shutter");
        EXPECT_EQ(sent[i].query, (fixtures::HeaderList{{"p", i == 0 ? "1" : "0"}}));
    }
}

TEST_F(CameraNet, GoProProbeReportsWhetherTheCameraAnswered) {
    camera.on("GET", "/gp/gpControl/command/shutter", fixtures::LoopbackReply::serverError());
    std::vector<bool> answers;
    // The driver is a temporary that ends with this statement; an answer arriving in settled() has
    // to reach the callback without it.
    GoPro(base).cameraConnect([&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(settled());
    GoPro(closedAddress()).cameraConnect([&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(settled());
    EXPECT_EQ(answers, (std::vector<bool>{true, false})) << "any answer counts, even a 500";
    // The second probe went to the closed port, so the last request seen here is still the first
    // probe's.
    EXPECT_EQ(camera.lastRequest()->param("p"), "1") << "the probe is the start command";

    // A camera that does not answer within a second counts as absent.
    camera.on("GET", "/gp/gpControl/command/shutter", fixtures::LoopbackReply::text("late").delayed(4000));
    answers.clear();
    GoPro(base).cameraConnect([&](bool ok) { answers.push_back(ok); });
    // The 3000 limit lies between the driver's one second and the reply's 4000 delay, so the false
    // can only come from the driver giving up.
    ASSERT_TRUE(host.pumpUntil([&] { return !answers.empty(); }, 3000));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(CameraNet, SonySendsJsonRpcWithRisingIds) {
    camera.on("POST", "/sony/camera", fixtures::LoopbackReply::json({{"result", {0}}, {"id", 1}}));
    Sony sony(base);
    // The counter is not tied to this Sony object, so ids are checked against its value now: from
    // 4, the next three commands carry 5, 6 and 7.
    const int before = brevola::camera::commandCounter();
    sony.startRecording();
    // One startRecording makes two requests: startMovieRec follows once startRecMode is answered.
    ASSERT_TRUE(waitForRequests(2));
    sony.stopRecording();
    ASSERT_TRUE(waitForRequests(3));
    const json expected[] = {
        {{"method", "startRecMode"}, {"params", json::array()}, {"id", before + 1}, {"version", "1.0"}},
        {{"method", "startMovieRec"}, {"params", json::array()}, {"id", before + 2}, {"version", "1.0"}},
        {{"method", "stopMovieRec"}, {"params", json::array()}, {"id", before + 3}, {"version", "1.0"}},
    };
    const auto sent = camera.requests();
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].method, "POST");
        EXPECT_EQ(sent[i].path, "/sony/camera");
        EXPECT_EQ(sent[i].header("Content-Type"), "application/json");
        // Parsing without exceptions turns a malformed body into a discarded value, which fails
        // the comparison instead of throwing. Comparing parsed values also leaves key order out of
        // it.
        EXPECT_EQ(json::parse(sent[i].body, nullptr, false), expected[i]);
    }

    // A command's own params and version are kept; the listener gets the answer.
    int status = 0;
    // No id is given: sendcmd adds the next one, before + 4.
    sony.sendcmd({{"method", "getEvent"}, {"params", {false}}, {"version", "1.2"}},
                 [&](const engine::net::HttpReply& r) { status = r.status; });
    ASSERT_TRUE(waitForRequests(4));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(json::parse(camera.lastRequest()->body, nullptr, false),
              (json{{"method", "getEvent"}, {"params", {false}}, {"id", before + 4}, {"version", "1.2"}}));
}

TEST_F(CameraNet, SonyStartsTheMovieOnlyAfterTheRecordModeGotAnAnswer) {
    Sony unreachable(closedAddress());
    const int before = brevola::camera::commandCounter();
    unreachable.startRecording();
    ASSERT_TRUE(settled());
    // The failed startRecMode has used up one id; a startMovieRec sent after it would have made
    // this before + 2.
    EXPECT_EQ(brevola::camera::commandCounter(), before + 1) << "no startMovieRec after a network error";

    // An error status is still an answer.
    camera.on("POST", "/sony/camera", fixtures::LoopbackReply::serverError());
    Sony(base).startRecording();
    // The unreachable driver's request never came to this server, so both requests counted are
    // from this one call.
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(json::parse(camera.lastRequest()->body, nullptr, false).value("method", ""), "startMovieRec");
    // The camera has no probe: it never calls back.
    bool called = false;
    Sony(base).cameraConnect([&](bool) { called = true; });
    EXPECT_FALSE(settled() && called);
}

// A driver whose probes the test answers.
class ProbedCamera : public brevola::CameraDriver {
public:
    // Callbacks are kept uncalled, so the test decides when and how each probe is answered, and
    // the size tells how many probes were sent.
    std::vector<ConnectCallback> probes;
    void cameraConnect(ConnectCallback callback) override { probes.push_back(std::move(callback)); }
    void startRecording() override {}
    void stopRecording() override {}
};

TEST(CameraConnect, PollsAgain10MsAfterEveryAnswerUntilCancelled) {
    engine::host::TestHost host;
    qd::resetApp();
    // The poll's state lives outside the test, so it is reset here and again at the end.
    brevola::resetShell();
    auto driver = std::make_shared<ProbedCamera>();
    brevola::connectCamera(driver);
    const auto& poll = brevola::connectPoll();
    ASSERT_TRUE(poll.overlay);
    EXPECT_EQ(poll.text->text(), "...");
    // The first probe goes out at once, with no 10 ms wait before it.
    ASSERT_EQ(driver->probes.size(), 1u);

    // The text shows the latest answer and how many have come so far.
    driver->probes[0](true);
    EXPECT_EQ(poll.text->text(), "true 1");
    // Nothing at 9 ms and a probe at 10 pins the delay exactly.
    host.advance(9);
    EXPECT_EQ(driver->probes.size(), 1u);
    host.advance(1);
    ASSERT_EQ(driver->probes.size(), 2u);
    // A false answer is counted and followed by another probe just as a true one is.
    driver->probes[1](false);
    EXPECT_EQ(poll.text->text(), "false 2");
    host.advance(10);
    ASSERT_EQ(driver->probes.size(), 3u);
    host.screenshot("camera_connect");

    // The button's place is read first, since the tap takes the overlay away.
    const auto cancel = apptest::centreOf(*poll.cancelButton);
    host.tap(cancel.x, cancel.y);
    EXPECT_FALSE(poll.overlay);
    driver->probes[2](true);  // the answer of the probe that was under way
    // Five times the poll delay: had the late answer been taken, a fourth probe would be out by
    // now and the count would be 3.
    host.advance(50);
    EXPECT_EQ(driver->probes.size(), 3u);
    EXPECT_EQ(poll.answers, 2);
    brevola::resetShell();
}

}  // namespace
