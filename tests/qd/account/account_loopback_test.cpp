// The account service, the friends list, the photo upload and the shop's
// ledger link over the real WebSocket stack against the stateful stand-in of
// the online server (and the product API stand-in for the HTTP account
// requests), each test from a fresh data folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/http.h"
#include "engine/net/websocket.h"
#include "engine/storage/files.h"
#include "fixtures/product_api.h"
#include "fixtures/server_channel.h"
#include "qd/account/account.h"
#include "qd/account/friend.h"
#include "qd/app-account.h"
#include "qd/app-shop.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/globalprops.h"
#include "qd/qd_test_support.h"
#include "qd/servercomms.h"
#include "qd/ui-func/uihelper.h"
#include "qd/util/values.h"

namespace {

using qd::CommandReply;
using qd::Value;
namespace native = engine::native;
namespace storage = engine::storage;

engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

class AccountLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        api.setAccounts(server.sharedAccounts());
        startApp();
    }
    void TearDown() override { qd::resetApp(); }

    // A fresh application object connected to the stand-in.
    void startApp() {
        // The old application goes first, because this also runs in the middle of a test. The
        // addresses are then set before the connection starts, since that is when they are needed.
        qd::resetApp();
        qd::App& a = qd::app();
        a.settings = qdtest::appSettingsRecord();
        a.settings["apiServer"] = server.url();
        a.qdapiname = "brevola";
        a.quendleApiURL = api.apiUrl();
        qd::acc();
        qd::gameSystem().start(server.url(), "brevola");
        // A failed assertion leaves this function only. After a failure in SetUp the test body is
        // skipped, but a test that calls newDevice goes on.
        ASSERT_TRUE(pump([] { return qd::servercomms().isConnected; }));
    }
    // Another device: a fresh data folder and application object.
    void newDevice() {
        // The application is dropped before its files are removed, so that no live object still
        // works with them. The server is left alone: its accounts outlive the device, which is
        // what a login from a second device relies on.
        qd::resetApp();
        storage::removeFile(qd::kPropertyFile, storage::Folder::ApplicationSupport);
        storage::removeFile(qd::Friends::kDatabase, storage::Folder::Documents);
        startApp();
    }
    // Moves the test clock by 10 in each round and then asks the condition, so timers and real
    // sockets advance together. False means the condition never came true, so callers that depend
    // on it assert the result.
    bool pump(const std::function<bool()>& pred) {
        return host.pumpUntil([&] {
            host.advance(10);
            return pred();
        });
    }
    // A property that is not set comes out as an empty text, which the tests use to check that
    // nobody is logged in.
    static std::string prop(const char* key) { return qd::values::toText(qd::app().getProp(key)); }
    // A new anonymous account, as the connect scene's "Play" makes it.
    CommandReply newAccount() {
        std::optional<CommandReply> auth;
        qd::acc().createNewUser([&](const CommandReply& r) { auth = r; }, Value{{"noop", true}});
        // An expectation and not an assertion, because an assertion cannot return from a function
        // that has a result.
        EXPECT_TRUE(pump([&] { return auth.has_value(); }));
        // Without an answer the caller gets a time-out reply, so its own checks fail instead of
        // reading an empty optional.
        return auth.value_or(CommandReply::timedOut());
    }
    // Gives an empty result when no alert comes. It returns whatever alert is on top, so an
    // earlier one has to be answered first or it would be taken for the new one.
    std::optional<native::testing::AlertRecord> waitForAlert() {
        pump([] { return native::testing::topAlert().has_value(); });
        return native::testing::topAlert();
    }

    // The host is declared before the servers and so outlives them.
    engine::host::TestHost host{realNetwork()};
    fixtures::ServerChannelStandIn server;
    fixtures::ProductApiStandIn api;
};

TEST_F(AccountLoopback, AnAnonymousAccountGetsAnEmailAndASecondDeviceLogsInByCode) {
    const CommandReply auth = newAccount();
    EXPECT_TRUE(qd::authAccepted(auth));
    EXPECT_TRUE(qd::servercomms().isLoggedIn);
    const std::string id = prop("quendle.id");
    ASSERT_FALSE(id.empty());
    // The code kept on the device is the secret of the account on the server.
    EXPECT_EQ(server.accounts().byId(id)->secret, prop("quendle.code"));
    EXPECT_EQ(prop("quendle.referralId"), "r" + id);
    EXPECT_TRUE(server.isOnline(id));

    // Empty means not called back yet, which a plain pair could not tell from a failure.
    std::optional<std::pair<bool, std::string>> attached;
    qd::acc().doConnectAccount({{"email", "ann@example.com"}},
                               [&](bool ok, const std::string& why) { attached.emplace(ok, why); });
    ASSERT_TRUE(pump([&] { return attached.has_value(); }));
    EXPECT_EQ(*attached, std::make_pair(true, std::string()));
    EXPECT_EQ(prop("account.email"), "ann@example.com");
    EXPECT_EQ(server.accounts().byId(id)->email, "ann@example.com");
    EXPECT_TRUE(qd::acc().init().accountConnected);

    newDevice();
    int resets = 0;
    // Registered after newDevice, since that replaced the application object. The count is read at
    // the end, so it covers the request for a code, the wrong code and the right one: together
    // they must reset the settings once.
    qd::acc().addResetAccountSettingsCallback([&] { ++resets; });
    std::optional<bool> sent;
    // Without a code this call asks the server to send one. The address is typed in mixed case and
    // kept in lower case, and it marks the recovery as pending.
    qd::acc().recoverLogin("Ann@Example.com", std::nullopt, [&](bool ok) { sent = ok; }, {{"appName", "Brevola"}});
    ASSERT_TRUE(pump([&] { return sent.has_value(); }));
    EXPECT_TRUE(*sent);
    EXPECT_EQ(prop("recoveryemail"), "ann@example.com");
    EXPECT_TRUE(qd::acc().init().recoveryPending);
    const auto code = server.loginCode("ann@example.com");
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(server.log().back().find(*code), std::string::npos);

    std::optional<bool> wrong, right;
    // A wrong code logs nobody in, but it does not end the recovery either: the right code is
    // still accepted just below.
    qd::acc().recoverLogin("ann@example.com", std::string("000000x"), [&](bool ok) { wrong = ok; });
    ASSERT_TRUE(pump([&] { return wrong.has_value(); }));
    EXPECT_FALSE(*wrong);
    EXPECT_TRUE(prop("quendle.id").empty());
    qd::acc().recoverLogin("ann@example.com", *code, [&](bool ok) { right = ok; });
    ASSERT_TRUE(pump([&] { return right.has_value(); }));
    EXPECT_TRUE(*right);
    // The new device ends up with the id of the first one, not with another account, and the
    // pending address is cleared.
    EXPECT_EQ(prop("quendle.id"), id);
    EXPECT_EQ(prop("recoveryemail"), "");
    EXPECT_EQ(prop("account.email"), "ann@example.com");
    EXPECT_EQ(resets, 1);
    ASSERT_TRUE(pump([&] { return qd::servercomms().isLoggedIn; }));  // logged in only once "auth" said ok
}

TEST_F(AccountLoopback, ATakenAddressIsRefusedAndLookupsAnswerOnlyFoundTrue) {
    // Takes the address on the server before the new account asks for it.
    server.accounts().create("bob", "bob@example.com", "pw");
    newAccount();
    std::optional<std::pair<bool, std::string>> attached;
    qd::acc().doConnectAccount({{"email", "bob@example.com"}},
                               [&](bool ok, const std::string& why) { attached.emplace(ok, why); });
    ASSERT_TRUE(pump([&] { return attached.has_value(); }));
    // The server's reason reaches the caller as it is, and the property for the address stays
    // unset.
    EXPECT_EQ(*attached, std::make_pair(false, std::string("Email Address already taken")));
    EXPECT_EQ(prop("account.email"), "");

    std::vector<std::pair<std::string, bool>> found;
    // Both lookups are sent without waiting in between. The address is copied into each callback,
    // as the loop variable has moved on by the time the answers arrive, and the answers are
    // expected in the order of the calls.
    for (const char* email : {"bob@example.com", "nobody@example.com"}) {
        qd::acc().accountLookup({{"email", email}}, [&found, email](qd::LookupAnswer f) {
            found.emplace_back(email, f == qd::LookupAnswer::Found);
        });
    }
    ASSERT_TRUE(pump([&] { return found.size() == 2; }));
    EXPECT_EQ(found,
              (std::vector<std::pair<std::string, bool>>{{"bob@example.com", true}, {"nobody@example.com", false}}));
}

// Every operation ends: a reply it cannot use, or the time-out of a request
// whose connection dropped, calls its caller back with a failure. The drop
// alone ends nothing (a reply may still come after the reconnection).
TEST_F(AccountLoopback, EveryOperationEndsOnABadReplyAndAtTheTimeOutAfterADroppedConnection) {
    struct Case {
        const char* name;
        bool drop;  // the connection goes instead of an answer
    };
    for (const Case c : {Case{"bad reply", false}, Case{"dropped", true}}) {
        SCOPED_TRACE(c.name);
        for (const char* cmd : {"namelookup", "newuser", "setuserlogin", "getprops", "recoverlogin", "setprop"}) {
            server.setAnswer(cmd, [c](const fixtures::ServerChannelStandIn::Frame&) -> std::optional<std::string> {
                if (c.drop) return std::nullopt;
                return std::string("<html>busy</html>");
            });
        }
        int ended = 0, failed = 0;
        // Shared by all six operations below. An operation that called back twice would push the
        // count past six or be counted in place of another.
        auto count = [&](bool ok) {
            ++ended;
            failed += !ok;
        };
        qd::acc().accountLookup({{"email", "a@b.cd"}},
                                [&](qd::LookupAnswer f) { count(f == qd::LookupAnswer::Found); });
        qd::acc().createNewUser([&](const CommandReply& r) { count(r.isOk()); });
        qd::acc().doConnectAccount({{"email", "a@b.cd"}}, [&](bool ok, const std::string&) { count(ok); });
        qd::acc().getProps({"email"}, [&](const Value& v) { count(!v.is_null()); });
        qd::acc().recoverLogin("a@b.cd", std::nullopt, count);
        qd::acc().setPush("token", count);
        if (c.drop) {
            // Waits until a request has reached the server, so that the connection is dropped with
            // requests under way.
            pump([&] { return server.framesOf("setprop").size() >= 1; });
            server.dropConnections();
            // The loss has to be seen before the return is waited for; otherwise the old
            // connection could satisfy the second wait at once.
            ASSERT_TRUE(pump([] { return !qd::servercomms().isConnected; }));
            ASSERT_TRUE(pump([] { return qd::servercomms().isConnected; }));
            EXPECT_EQ(ended, 0);
            // Jumps past the time-out of the waiting requests in one step, so the test does not
            // wait for it in real time.
            host.advance(61000);
        }
        ASSERT_TRUE(pump([&] { return ended == 6; }));
        EXPECT_EQ(failed, 6);
        // The failed "newuser" must not leave an id behind.
        EXPECT_TRUE(prop("quendle.id").empty());
        ASSERT_TRUE(pump([] { return qd::servercomms().isConnected; }));
        // Without this the "setprop" frame of the first round would satisfy the wait in the second
        // before anything new was sent.
        server.clearFrames();
    }
}

TEST_F(AccountLoopback, LoginWithPassCodeAsksForConfirmationAndARefusalSaysSo) {
    const auto user = server.accounts().create("carol", "carol@example.com", "s3cret pass");
    bool returned = false;
    // Set before the first attempt, but checked after the second.
    qd::acc().returnFunc = [&] { returned = true; };

    qd::acc().doLogin("CAROL@example.com", "wrong");
    auto alert = waitForAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Login Error");
    EXPECT_EQ(alert->text, "There was a problem with the account details you provided.");
    // Buttons are counted from 1. The alert has to be answered here, or the next wait would find
    // it again.
    native::testing::pressAlertButton(alert->id, 1);

    qd::acc().doLogin("CAROL@example.com", "s3cret pass");
    alert = waitForAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Account login");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Login", "Cancel"}));
    EXPECT_TRUE(prop("quendle.id").empty());  // only once confirmed
    native::testing::pressAlertButton(alert->id, 1);
    // Nothing is pumped after the button press, so the id has to be set by the button's handler
    // itself.
    EXPECT_EQ(prop("quendle.id"), user.id);
    EXPECT_TRUE(returned);
    // The last such request belongs to the accepted login and shows that the address was put in
    // lower case before it was sent.
    EXPECT_EQ(Value::parse(server.framesOf("getreguser").back().body)["username"], "carol@example.com");
    ASSERT_TRUE(pump([&] { return qd::servercomms().isLoggedIn; }));
}

TEST_F(AccountLoopback, TheHttpModuleRegistersLogsInAndRegistersForTheSetupOverlay) {
    qd::AppAccount& http = *qd::app().account;
    // This module hands the raw reply to the function it is given, so the test passes the reply on
    // to the module's own handler, which raises the alerts.
    http.registerUser("Dan@Example.com", "pw 1", [&](const engine::net::HttpReply* r) { http.onRegisterReply(r); });
    auto alert = waitForAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Account Created");
    native::testing::pressAlertButton(alert->id, 1);
    const auto dan = server.accounts().byEmail("dan@example.com");
    ASSERT_TRUE(dan.has_value());
    EXPECT_EQ(dan->passcode, "pw 1");
    EXPECT_EQ(prop("quendle.id"), dan->id);

    // The same address, now typed in lower case, counts as taken because the first registration
    // stored it that way. The server's error text is shown unchanged.
    http.registerUser("dan@example.com", "again", [&](const engine::net::HttpReply* r) { http.onRegisterReply(r); });
    alert = waitForAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->text, "ERR: Email already registered");
    native::testing::pressAlertButton(alert->id, 1);

    http.loginUser("dan@example.com", "bad", [&](const engine::net::HttpReply* r) { http.onLoginReply(r); });
    alert = waitForAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Login Error");
    EXPECT_EQ(alert->text, "ERR: Invalid login");
    native::testing::pressAlertButton(alert->id, 1);

    // The setup overlay's register step: the account service's own handler.
    qd::acc().doRegisterUser("Eve@Example.com", "pw2");
    alert = waitForAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Account Created");
    // Dan was still logged in, so this also shows that a new registration replaces the id on the
    // device.
    EXPECT_EQ(prop("quendle.id"), server.accounts().byEmail("eve@example.com")->id);
}

TEST_F(AccountLoopback, AUserDataPushRefreshesTheProfile) {
    qd::app().settings["account"] = {{"location", true}};
    newAccount();
    const std::string id = prop("quendle.id");
    // Changes the record on the server alone; the client learns of it from the push below.
    server.accounts().update(id, [](fixtures::StandInUser& u) {
        u.name = "Annie";
        u.props["city"] = "Oslo";
        u.props["img"] = "usr/usr-1.jpg";
    });
    // The push carries no more than a version id, so the name and city checked below must come
    // from a request the client makes in response.
    server.pushTo(id, "userdata", R"({"versionid":"v77"})");
    ASSERT_TRUE(pump([] { return qd::values::toText(qd::app().getProp("quendle.name")) == "Annie"; }));
    EXPECT_EQ(qd::app().getProp("profile"), (Value{{"city", "Oslo"}, {"img", "usr/usr-1.jpg"}}));
    EXPECT_EQ(prop("appSyncVersionId"), "v77");
    // The stored profile has just the city and the picture. This call fills the absent state with
    // an empty text, and with false it leaves out the id.
    const Value profile = qd::acc().getProfileData(false);
    EXPECT_EQ(profile["city"], "Oslo");
    EXPECT_EQ(profile["state"], "");
    EXPECT_FALSE(profile.contains("quendleId"));
}

// A picture of 2 * width x 100 pixels, written where the photo picker finds it.
std::string samplePicture(double width = 100, const std::string& name = "sample.png") {
    // The rectangle is placed by its centre, so its left top corner is at the origin. Written at
    // scale 2, a width of 100 gives a picture of 200 x 100 pixels.
    auto group = std::make_shared<engine::display::Group>();
    auto rect = group->addRect(width / 2, 25, width, 50);
    const std::string path = storage::folderPath(storage::Folder::Temporary) + "/" + name;
    EXPECT_TRUE(engine::display::writeObjectPng(*rect, path, 2));
    return path;
}

TEST_F(AccountLoopback, APickedPhotoArrivesByteForByteAndIsServedAsTheAvatar) {
    newAccount();
    const std::string id = prop("quendle.id");
    const std::string file = "usr-" + id + "-1.jpg";
    std::optional<CommandReply> closing;
    qd::UploadOptions options;
    options.imgSizePx = 350;
    // Called when the upload ends, which is what the wait further down looks for.
    options.func = [&](const qd::UploadOptions&, const CommandReply& r) { closing = r; };

    // Cancelled, and picked without a picture: no upload.
    for (bool cancel : {true, false}) {
        qd::uihelper::pickPhotoAndUpload(storage::Folder::Caches, "usr", file, options);
        auto alert = waitForAlert();
        ASSERT_TRUE(alert.has_value());
        native::testing::pressAlertButton(alert->id, 1);
        ASSERT_TRUE(pump([] { return native::testing::pendingPhotoSource().has_value(); }));
        // The second round answers with a path where no picture exists, which has to end as
        // quietly as a cancelled pick.
        if (cancel) native::testing::cancelPhoto();
        else native::testing::answerPhoto("/no/such/picture.png");
        // Gives a wrongly started upload time to show itself before the check that no "sendfile"
        // frame was sent.
        host.advance(500);
    }
    EXPECT_TRUE(server.framesOf("sendfile").empty());

    qd::uihelper::pickPhotoAndUpload(storage::Folder::Caches, "usr", file, options);
    auto alert = waitForAlert();
    ASSERT_EQ(alert->buttons, (std::vector<std::string>{"Select from Photo Library", "Take Picture", "Cancel"}));
    native::testing::pressAlertButton(alert->id, 1);
    ASSERT_TRUE(pump([] { return native::testing::pendingPhotoSource().has_value(); }));
    native::testing::answerPhoto(samplePicture());
    ASSERT_TRUE(pump([&] { return closing.has_value(); }));
    EXPECT_TRUE(qd::authAccepted(*closing));
    const auto saved = storage::readFile("usr/" + file, storage::Folder::Caches);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->substr(0, 3), "\xFF\xD8\xFF");  // a JPEG
    // Compares the server's bytes with the copy in the caches folder, not with the PNG that was
    // picked: the picture is turned into a JPEG before it is sent. A missing upload is an empty
    // optional and fails too.
    EXPECT_EQ(server.uploadedFile(id, "brevola", "usr/" + file), saved);

    std::optional<engine::net::HttpReply> served;
    // Builds the address an avatar is fetched from: user, application, then the file with its own
    // "usr/" directory.
    engine::net::get(server.imageUrl() + "usr/" + id + "/brevola/usr/" + file,
                     [&](const engine::net::HttpReply& r) { served = r; });
    ASSERT_TRUE(pump([&] { return served.has_value(); }));
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->response, *saved);
}

TEST_F(AccountLoopback, ASecondPickUnderTheSameNameUploadsTheSecondPicture) {
    newAccount();
    const std::string id = prop("quendle.id");
    const std::string file = "usr-" + id + "-1.jpg";  // as two picks in the same second name it
    // The widths make pictures of 200 and 300 pixels, so that the size tells which one was
    // uploaded.
    for (double width : {100.0, 150.0}) {
        std::optional<CommandReply> closing;
        qd::UploadOptions options;
        options.func = [&](const qd::UploadOptions&, const CommandReply& r) { closing = r; };
        qd::uihelper::pickPhotoAndUpload(storage::Folder::Caches, "usr", file, options);
        auto alert = waitForAlert();
        ASSERT_TRUE(alert.has_value());
        native::testing::pressAlertButton(alert->id, 1);
        ASSERT_TRUE(pump([] { return native::testing::pendingPhotoSource().has_value(); }));
        // The two source pictures have names of their own; it is the target name alone that they
        // share.
        native::testing::answerPhoto(
            samplePicture(width, "sample-" + std::to_string(static_cast<int>(width)) + ".png"));
        ASSERT_TRUE(pump([&] { return closing.has_value(); }));
        const auto saved = storage::readFile("usr/" + file, storage::Folder::Caches);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(server.uploadedFile(id, "brevola", "usr/" + file), saved);
        // The comparison above would also hold if the first picture had been sent twice. The width
        // rules that out: in the second round an old copy would measure 200 instead of 300.
        const engine::display::Image uploaded(*storage::pathFor("usr/" + file, storage::Folder::Caches), 0, 0);
        EXPECT_DOUBLE_EQ(uploaded.width(), 2 * width);
    }
}

TEST_F(AccountLoopback, AFriendIsAddedListedReportedOnlineByAPushAndRemoved) {
    newAccount();
    const auto bob = server.accounts().create("bob", "", "", "bobsecret");
    std::vector<Value> statuses;
    qd::friends().registerStatusChanges([&](const Value& e) { statuses.push_back(e); });

    // The entry is in the local list at once with its id alone, and the name is added when the
    // server has answered.
    qd::friends().add(bob.id);
    const Value first = qd::friends().getList();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Value{{"id", bob.id}}));  // no name until the details arrive
    ASSERT_TRUE(pump([] { return qd::friends().getList()[0].contains("name"); }));
    EXPECT_EQ(qd::friends().getList()[0]["name"], "bob");

    // Bob's own device logs in: the server reports him online, then offline.
    std::vector<std::string> bobReplies;
    // Bob connects through a bare socket, because the process has one application object and it
    // belongs to the other user.
    auto bobSocket = engine::net::WebSocket::connect(server.url(), [&](const engine::net::WebSocketEvent& e) {
        if (e.type == engine::net::WebSocketEventType::Message) bobReplies.push_back(e.text);
    });
    ASSERT_TRUE(pump([&] { return bobSocket->state() == engine::net::WebSocketState::Open; }));
    const std::string t = "1798000000";
    // A frame is three lines: the application name, the command with its request id, and the body.
    // The login proves the secret without sending it: h is an HMAC keyed with the secret over the
    // user id, a dash and the time text t.
    bobSocket->send(
        "brevola\n{\"cmd\":\"auth\",\"id\":1}\n" +
        Value{{"u", bob.id}, {"t", t}, {"h", fixtures::hmacSha512HexForTest("bobsecret", bob.id + "-" + t)}}.dump());
    ASSERT_TRUE(pump([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses[0]["id"], bob.id);
    EXPECT_EQ(statuses[0]["online"], true);
    EXPECT_EQ(qd::friends().online.count(bob.id), 1u);
    // Destroying the socket closes the connection, which makes the server report Bob as offline.
    // The second status and the online set must both follow.
    bobSocket.reset();
    ASSERT_TRUE(pump([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses[1]["online"], false);
    EXPECT_EQ(qd::friends().online.count(bob.id), 0u);

    qd::friends().remove(bob.id);
    EXPECT_TRUE(qd::friends().getList().empty());
    // The local list is empty at once, while the server's list follows after a round trip and has
    // to be waited for.
    ASSERT_TRUE(pump([&] { return server.accounts().byId(prop("quendle.id"))->friends.empty(); }));
}

// One item with a single option that costs 5 gems. The additional braces make the options an array
// holding one object.
const Value kHats = {{"id", "hats"}, {"unit", "gem"}, {"options", {{{"id", "red"}, {"cost", 5}}}}};

TEST_F(AccountLoopback, TheShopsSpendAndUnlockReachTheLedgerAndTheServerCopy) {
    newAccount();
    const std::string id = prop("quendle.id");
    qd::AppShop& shop = *qd::app().shop;
    shop.setUseBank(true);
    ASSERT_TRUE(pump([] { return qd::app().servercomms->waiting.empty(); }));  // the balances have come
    ASSERT_TRUE(shop.addUnits("gem", 12, std::string("buy-1")));
    ASSERT_TRUE(shop.unlockOption(kHats, kHats["options"][0]));
    // Adding 12 and spending 5 leaves 7 gems in the ledger, with one purchase named by item and
    // option as "hats.red".
    ASSERT_TRUE(pump([&] {
        auto u = server.accounts().byId(id);
        return u->units["gem"] == 7 && u->purchases.size() == 1;
    }));
    EXPECT_EQ(server.accounts().byId(id)->purchases, std::vector<std::string>{"hats.red"});
    // No e-mail on the account: the connect-account prompt follows the unlock.
    host.advance(1100);
    // The prompt comes with a delay, so the clock was moved on by 1100 first.
    EXPECT_NE(qd::app().alertPopup, nullptr);

    // Without the ledger the table goes to the server copy.
    shop.setUseBank(false);
    // Credits just the 5 gems the option costs, this time without a purchase id. The same option
    // can be unlocked again after the switch.
    shop.addUnits("gem", 5);
    ASSERT_TRUE(shop.unlockOption(kHats, kHats["options"][0]));
    ASSERT_TRUE(pump([&] { return !server.accounts().byId(id)->serverCopy.is_null(); }));
    EXPECT_EQ(server.accounts().byId(id)->serverCopy, (Value{{"unlocked", {"hats.red"}}}));
    // Reading the first request with at() throws if none was made, so this also proves that the
    // purchases were posted.
    EXPECT_EQ(api.requestsTo("purchases/post").at(0).header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(AccountPassCodes, TravelOnlyToHttpsOrLoopback) {
    // The scheme is compared without regard to case, and plain HTTP passes for a loopback host
    // alone. The host has to match as a whole: "127.0.0.1.evil.com" begins like the loopback
    // address but is another host. A loopback host does not help another scheme, as the FTP case
    // shows.
    const std::pair<const char*, bool> cases[] = {{"https://api.example.com/x?passcode=1", true},
                                                  {"HTTPS://api.example.com/", true},
                                                  {"http://127.0.0.1:8080/api/", true},
                                                  {"http://localhost/api/", true},
                                                  {"http://api.example.com/", false},
                                                  {"http://127.0.0.1.evil.com/", false},
                                                  {"ftp://127.0.0.1:21/", false}};
    for (const auto& [url, allowed] : cases) EXPECT_EQ(qd::AppAccount::passCodeAllowed(url), allowed) << url;
}

}  // namespace
