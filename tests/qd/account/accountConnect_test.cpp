// The account connect scene and the e-mail connect overlays against the
// stand-in of the online server over a real WebSocket on loopback.
#include <gtest/gtest.h>

#include <string>

#include "qd/account/account_screens_support.h"
#include "qd/account/screens.h"
#include "qd/sceneNames.h"

namespace {

using namespace accounttest;

// Steps shared by the connect tests, built on the fixture in the support header. The ASSERT checks
// inside the void helpers end only the helper itself, so a test goes on after one fails.
class AccountConnect : public AccountScreens {
protected:
    void enterConnect() {
        qd::acc().openGameConnectStart("", {});
        settle(300);
        ASSERT_EQ(scene::currentSceneName(), qd::kSceneAccountConnect);
    }
    void openEmail() {
        qd::app().showOverlay(qd::kOverlayAccountConnectEmail);
        settle(100);
        ASSERT_EQ(overlay(), qd::kOverlayAccountConnectEmail);
    }
    // The busy overlay is the tests' sign that a request is under way: open right after a tap,
    // gone once the answer or the timeout has been dealt with.
    bool busy() const { return qd::activity().isOpen(); }
    // Waits for the answers of the stand-in until the busy overlay has gone.
    bool untilIdle() {
        return pump([this] { return !busy(); });
    }
    // A new account with that e-mail address, made through the screens, then
    // forgotten by this device (as if it were a second one).
    void accountElsewhere(const std::string& email) {
        openEmail();
        type("email address", email);
        tapText("Connect Email");
        ASSERT_TRUE(untilIdle());
        ASSERT_EQ(prop("account.email"), email);
        qd::acc().logoutUser();
        // Cleared by hand as well, so a later check of this property proves that the new login
        // filled it in.
        qd::app().setProp("account.email", "");
    }
};

TEST_F(AccountConnect, PlayMakesANewAccountWithItsStartingBalances) {
    qd::App& a = qd::app();
    a.settings["store"] = {{"initUnits", {{{"unit", "gem"}, {"value", 100}}, {{"unit", "coin"}, {"value", 100}}}}};
    // gem is empty and coin already has 5. Both have a starting value of 100, but only the empty
    // one takes it, so the results are 100 and 5, not 100 and 105.
    a.setProp("shop.unitsBalance.gem", 0);
    a.setProp("shop.unitsBalance.coin", 5);
    enterConnect();
    EXPECT_NE(findText(sceneView(), "Play Brevola Mobile"), nullptr);
    EXPECT_FALSE(screenshotWithFields(host, "account-connect").empty());

    tapText("Play Brevola Mobile");
    EXPECT_TRUE(busy());
    ASSERT_TRUE(pump([&] { return scene::currentSceneName() == "main-intro"; }));
    EXPECT_FALSE(busy());
    EXPECT_TRUE(qd::acc().isUserLoggedIn());
    const Value body = Value::parse(server.framesOf("newuser").at(0).body);
    EXPECT_EQ(body["noop"], true);
    EXPECT_EQ(body["initUnits"], a.settings["store"]["initUnits"]);
    EXPECT_EQ(a.getProp("shop.unitsBalance.gem"), 100);
    EXPECT_EQ(a.getProp("shop.unitsBalance.coin"), 5);  // a balance already there stays

    // Logged in now: Play goes home without another account.
    enterConnect();
    tapText("Play Brevola Mobile");
    settle(300);
    EXPECT_EQ(scene::currentSceneName(), "main-intro");
    // Counts both visits: the second Play sent no such request, since the device already had a
    // login.
    EXPECT_EQ(server.framesOf("newuser").size(), 1u);
}

TEST_F(AccountConnect, PlayWithoutAnAnswerEndsInAnAlertNotAStuckScreen) {
    server.setAnswer("newuser", [](const fixtures::ServerChannelStandIn::Frame&) { return std::nullopt; });
    enterConnect();
    tapText("Play Brevola Mobile");
    ASSERT_TRUE(busy());
    // Moves the host's clock past the request timeout with a second to spare; seconds become
    // milliseconds here.
    host.advance(qd::ServerComms::kRequestTimeoutSeconds * 1000 + 1000);
    settle(300);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(qd::acc().isUserLoggedIn());
    EXPECT_EQ(scene::currentSceneName(), qd::kSceneAccountConnect);
    auto alert = modalAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->text, "Unable to create your account. Please check your connection and try again.");
}

TEST_F(AccountConnect, APendingConnectionResumesAtTheCodeStepOnceNothingIsBusy) {
    qd::app().setProp("recoveryemail", "ann@example.com");
    // Opened by hand, with no request behind it, so it stays until the test clears it.
    qd::activity().show("con");
    enterConnect();
    settle(1600);
    EXPECT_EQ(overlay(), "");  // waits for the busy overlay
    // The pending address is already taken out of the property although its overlay has not opened
    // yet. It reaches the code step through connectEmail.
    EXPECT_EQ(prop("recoveryemail"), "");
    qd::activity().clear();
    settle(600);
    ASSERT_EQ(overlay(), qd::kOverlayAccountConnectEmailCode);
    EXPECT_EQ(qd::app().connectEmail, "ann@example.com");
    EXPECT_NE(findText(overlayView(),
                       "An account connection code has been sent to ann@example.com  Open the email "
                       "and enter the code in the field below."),
              nullptr);
    // Showing the code step sends the code again.
    ASSERT_TRUE(pump([&] { return server.framesOf("recoverlogin").size() == 1; }));
    const Value body = Value::parse(server.framesOf("recoverlogin")[0].body);
    EXPECT_EQ(body["email"], "ann@example.com");
    EXPECT_EQ(body["appName"], "Brevola Mobile");
}

TEST_F(AccountConnect, AnEmptyPendingAddressOpensNothing) {
    qd::app().setProp("recoveryemail", "");
    enterConnect();
    // Waits about as long as the test with a real pending address, so an overlay that was only
    // late would show. The tap then proves that the plain way in still works.
    settle(1500);
    EXPECT_EQ(overlay(), "");
    tapText("Connect");
    EXPECT_EQ(overlay(), qd::kOverlayAccountConnectEmail);
}

TEST_F(AccountConnect, ANewAddressIsAttachedToANewAccount) {
    // A leftover from an earlier attempt; kept, it would reopen the code step for the old address
    // on the next visit.
    qd::app().setProp("recoveryemail", "old@example.com");
    openEmail();
    EXPECT_EQ(prop("recoveryemail"), "");  // showing the overlay drops a pending connection
    EXPECT_FALSE(screenshotWithFields(host, "account-connect-email").empty());

    // Not an address: the alert, with the field out of its way.
    type("email address", "ann at example");
    tapText("Connect Email");
    auto alert = modalAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Brevola Mobile");
    EXPECT_EQ(alert->text, "Please enter your email address to connect your account");
    // The text field is moved off the screen while the modal alert is up and comes back when the
    // alert is pressed away.
    EXPECT_FALSE(onScreen(*fieldWith("email address")));
    pressModal();
    EXPECT_TRUE(onScreen(*fieldWith("email address")));

    type("email address", "ann@example.com");
    nt::submitField(*fieldWith("email address"));  // the return key connects too
    EXPECT_TRUE(busy());
    ASSERT_TRUE(pump([&] { return scene::currentSceneName() == "main-intro" && !busy(); }));
    EXPECT_TRUE(qd::acc().isUserLoggedIn());
    EXPECT_EQ(prop("account.email"), "ann@example.com");
    // Nobody was logged in and the address was unknown, so one account is made first and the
    // address is then attached to it.
    EXPECT_EQ(server.framesOf("newuser").size(), 1u);
    EXPECT_EQ(Value::parse(server.framesOf("setuserlogin").at(0).body)["email"], "ann@example.com");
}

TEST_F(AccountConnect, AFailedAttachSaysSoAndStays) {
    // The lookup says the address is free, yet the attach below is refused, as when someone else
    // takes it in between. Without this answer the test might not get as far as the attach.
    server.setAnswer("namelookup", [](const fixtures::ServerChannelStandIn::Frame&) {
        return std::optional<std::string>("found:false");
    });
    server.setAnswer("setuserlogin", [](const fixtures::ServerChannelStandIn::Frame&) {
        return std::optional<std::string>(R"({"result":"err","why":"emailtaken"})");
    });
    openEmail();
    type("email address", "taken@example.com");
    tapText("Connect Email");
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(overlay(), qd::kOverlayAccountConnectEmail);
    auto alert = modalAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->text, "Unable to connect your email address: Email Address already taken");
    EXPECT_EQ(prop("account.email"), "");
    pressModal();
    EXPECT_TRUE(onScreen(*fieldWith("email address")));
}

// A lookup that gets no answer is not "not found": the account stays as it
// was (nothing attached, no account made) and the user is told.
TEST_F(AccountConnect, ALookupWithoutAnAnswerChangesNoAccount) {
    server.setAnswer("namelookup", [](const fixtures::ServerChannelStandIn::Frame&) { return std::nullopt; });
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "no login");
        if (loggedIn) {
            std::optional<qd::CommandReply> made;
            qd::acc().createNewUser([&](const qd::CommandReply& r) { made = r; });
            ASSERT_TRUE(pump([&] { return made.has_value(); }));
        } else {
            qd::acc().logoutUser();
        }
        const std::string user = prop("quendle.id");
        // Taken after the set-up, as the logged-in round has itself sent a newuser request.
        // Comparing with this count shows that the failed lookup made no account.
        const std::size_t accounts = server.framesOf("newuser").size();
        enterConnect();
        openEmail();
        type("email address", "ann@example.com");
        tapText("Connect Email");
        ASSERT_TRUE(busy());
        host.advance(qd::ServerComms::kRequestTimeoutSeconds * 1000 + 1000);
        settle(300);
        EXPECT_FALSE(busy());
        auto alert = modalAlert();
        ASSERT_TRUE(alert.has_value());
        EXPECT_EQ(alert->title, "Brevola Mobile");
        EXPECT_EQ(alert->text, "Unable to look up your email address. Please check your connection and try again.");
        EXPECT_TRUE(server.framesOf("setuserlogin").empty());
        EXPECT_EQ(server.framesOf("newuser").size(), accounts);
        EXPECT_EQ(prop("quendle.id"), user);
        EXPECT_EQ(prop("account.email"), "");
        EXPECT_EQ(overlay(), qd::kOverlayAccountConnectEmail);
        EXPECT_EQ(scene::currentSceneName(), qd::kSceneAccountConnect);  // not gone home
        pressModal();
        EXPECT_TRUE(onScreen(*fieldWith("email address")));
        // The failed lookup leaves the overlay open, and the next round has to start without it.
        qd::app().hideOverlay();
        settle(100);
    }
}

TEST_F(AccountConnect, AnUnknownAddressOnAConnectedDeviceChangesNothing) {
    openEmail();
    type("email address", "ann@example.com");
    tapText("Connect Email");
    ASSERT_TRUE(untilIdle());
    const std::string user = prop("quendle.id");

    openEmail();
    type("email address", "nobody@example.com");
    tapText("Connect Email");
    ASSERT_TRUE(untilIdle());
    // This message is a native alert, not the modal kind, and the field keeps its place under it.
    auto top = native();
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->title, "Brevola Mobile");
    EXPECT_EQ(top->text, "Unable to find an account with that email address.");
    EXPECT_EQ(prop("quendle.id"), user);
    EXPECT_EQ(prop("account.email"), "ann@example.com");
    EXPECT_TRUE(onScreen(*fieldWith("email address")));
}

TEST_F(AccountConnect, ASecondDeviceLogsInByTheEmailedCode) {
    accountElsewhere("ann@example.com");
    // Kept for the end: the same id after the code login means the old account came back rather
    // than a new one.
    const std::string user = userIdOf("ann@example.com");

    openEmail();
    // Differs from the stored address by a capital and must still find the account: a miss would
    // attach it to a new account instead of opening the code step.
    type("email address", "Ann@example.com");
    tapText("Connect Email");
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(overlay(), qd::kOverlayAccountConnectEmailCode);
    // The request for the code is sent when the overlay shows, so the mail may come after the busy
    // overlay has gone.
    ASSERT_TRUE(pump([&]() -> bool { return !emailedCode("ann@example.com").empty(); }));
    EXPECT_FALSE(screenshotWithFields(host, "account-connect-code").empty());

    // Resend: another code request and the native alert.
    tapText("Resend Email");
    auto sent = native();
    ASSERT_TRUE(sent.has_value());
    // Shows the address as typed, capital included.
    EXPECT_EQ(sent->text,
              "An email has been sent to Ann@example.com with your account connection code.  Once you "
              "receive the email enter the code below to connect your account");
    pressNative();
    // One request from showing the overlay and one from Resend.
    ASSERT_TRUE(pump([&] { return server.framesOf("recoverlogin").size() == 2; }));

    // An empty code and a wrong one.
    tapText("Connect Now");
    ASSERT_TRUE(modalAlert().has_value());
    EXPECT_EQ(modalAlert()->text, "Please enter the connection code.");
    pressModal();
    type("account code", "000000x");
    tapText("Connect Now");
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(modalAlert().has_value());
    EXPECT_EQ(modalAlert()->text, "The connection code was not correct.");
    pressModal();
    EXPECT_FALSE(qd::acc().isUserLoggedIn());

    // Looked up here and not before, since the resend may have changed the code. The two failed
    // tries must not have closed the overlay.
    type("account code", emailedCode("ann@example.com"));
    tapText("Connect Now");
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(overlay(), qd::kOverlayAccountConnectEmailComplete);
    EXPECT_EQ(prop("quendle.id"), user);
    EXPECT_EQ(prop("account.email"), "ann@example.com");
    EXPECT_EQ(prop("recoveryemail"), "");
    EXPECT_NE(findText(overlayView(), "Account Connected"), nullptr);
    EXPECT_NE(findText(overlayView(), prop("quendle.name")), nullptr);
    EXPECT_FALSE(screenshotWithFields(host, "account-connect-complete").empty());
    tapText("Play Brevola Mobile");
    settle(300);
    EXPECT_EQ(scene::currentSceneName(), "main-intro");
}

class AccountConnectOffline : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the app is made, so that the app does not start from what another test
        // stored.
        engine::storage::resetBackend();
        freshApp().setStyles(accountStyle());
        qd::acc();
    }
    void TearDown() override { qd::resetApp(); }
    engine::host::TestHost host;
};

TEST_F(AccountConnectOffline, WithoutTheServerPlayGoesHomeAndConnectSaysWhy) {
    qd::acc().openGameConnectStart("", {});
    host.advance(300);
    ASSERT_EQ(scene::currentSceneName(), qd::kSceneAccountConnect);
    auto* connect = findText(scene::currentScene()->view(), "Connect");
    ASSERT_NE(connect, nullptr);
    auto c = centre(*connect);
    host.tap(c.x, c.y);
    host.advance(100);
    // Connect stops at the alert: no e-mail overlay opens behind it.
    EXPECT_EQ(scene::overlayName(), "");
    auto alert = modalAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->text,
              "You do not appear to be connected to the Internet.  A connection is required to play "
              "this game.  Connect your network and try again.");
    // The alert has to go before the next tap, which goes to a screen position and not to a view.
    qd::app().utils->closeAlertPop();
    host.advance(300);

    auto* play = findText(scene::currentScene()->view(), "Play Brevola Mobile");
    ASSERT_NE(play, nullptr);
    c = centre(*play);
    host.tap(c.x, c.y);
    host.advance(300);
    // Play needs no account here: without the server it goes on to the same scene, and nothing is
    // left waiting for an answer.
    EXPECT_EQ(scene::currentSceneName(), "main-intro");
    EXPECT_FALSE(qd::activity().isOpen());
}

}  // namespace
