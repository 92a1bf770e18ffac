// The account setup overlay: its pages and titles, the checks of each page,
// login, register and recovery against the stand-ins on loopback.
#include <gtest/gtest.h>

#include <string>

#include "qd/account/account_screens_support.h"
#include "qd/account/screens.h"
#include "qd/sceneNames.h"

namespace {

using namespace accounttest;

// Adds to the shared account screen fixture a way to open this overlay in a given mode and to read
// its title. The tests then drive the pages by their visible texts and compare alerts, stored
// properties and the frames the server received.
class AccountSetup : public AccountScreens {
protected:
    // The return function is optional, and what Cancel does depends on it. The assertion at the
    // end leaves only this helper, so a calling test goes on after a failure here.
    void open(const std::string& mode, std::function<void()> back = {}) {
        qd::acc().openLoginRegisterOverlay(mode, std::move(back));
        settle(100);
        ASSERT_EQ(overlay(), qd::kOverlayAccountSetup);
    }
    // The panel's title.
    std::string title() {
        // Tries the known titles in turn and gives the first that matches, or "" when the panel
        // shows none of them.
        for (const char* t : {"My Account", "Account Login", "Create Account"}) {
            if (titled(t)) return t;
        }
        return "";
    }
};

TEST_F(AccountSetup, TheModePicksTheFirstPageAndTheTitle) {
    // The mode cases are in the shared check. This test supplies how to open the overlay and where
    // the chosen mode is kept.
    checkModes([this](const std::string& mode) { open(mode); }, qd::acc().goMode, "account-setup-choice");
}

TEST_F(AccountSetup, LinksAndCancelMoveBetweenPages) {
    open("login");
    tapText("Create Account");  // the link
    EXPECT_EQ(page(), "register");
    EXPECT_EQ(title(), "My Account");
    tapText("Login to your account");
    EXPECT_EQ(page(), "login");
    tapText("Retrieve Account");
    EXPECT_EQ(page(), "recoverstart");
    tapText("Have A Code");  // shows the code page and sends nothing
    EXPECT_EQ(page(), "reccode");
    EXPECT_TRUE(server.framesOf("recoverlogin").empty());
    tapText("Create Account");
    tapText("Cancel");
    EXPECT_EQ(page(), "choice");
    EXPECT_EQ(title(), "My Account");

    // With a return function, Cancel on the login page calls it once and leaves no page open.
    // Without one, the walk above ended on the choice page.
    int back = 0;
    open("login", [&] { ++back; });
    tapText("Cancel");
    EXPECT_EQ(back, 1);
    EXPECT_EQ(page(), "");
}

TEST_F(AccountSetup, RegisterChecksThenCreatesAPasswordAccount) {
    checkRegisterCases([this] { open("reg"); });

    open("reg");
    // The address is expected in lower case at the API, while the password has to arrive
    // unchanged, with its capital and its space.
    fillIn("Bea@Example.com", "Secret 1", "Secret 1");
    EXPECT_FALSE(screenshotWithFields(host, "account-setup-register").empty());
    const auto sent = tapCreate();
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(nativeSays("Account Created", "Your account has been created."));
    EXPECT_EQ(sent->param("email"), "bea@example.com");
    EXPECT_EQ(sent->param("passcode"), "Secret 1");
    EXPECT_TRUE(qd::acc().isUserLoggedIn());
}

TEST_F(AccountSetup, LoginAsksForTheDetailsAndConfirmsTheAccount) {
    open("reg");
    fillIn("cy@example.com", "pw9", "pw9");
    ASSERT_TRUE(tapCreate().has_value());
    pressNative();
    const std::string user = prop("quendle.id");
    qd::acc().logoutUser();

    open("login");
    EXPECT_FALSE(screenshotWithFields(host, "account-setup-login").empty());
    // Empty fields are refused on the spot, so this alert is expected without pumping. The wrong
    // password below needs the server's answer and is waited for.
    tapText("Login");
    EXPECT_TRUE(nativeSays("Account login", "Please enter your email address/password."));
    pressNative();

    fillIn("CY@example.com", "wrong");
    tapText("Login");
    ASSERT_TRUE(pump([&] {
        return nativeSays("Login Error", "There was a problem with the account details you provided.");
    })) << (native() ? native()->title + " | " + native()->text : "no alert");
    pressNative();
    EXPECT_FALSE(qd::acc().isUserLoggedIn());

    type("password", "pw9");
    tapText("Login");
    ASSERT_TRUE(pump([&] { return nativeSays("Account login", "Are you sure you want to login with this account?"); }));
    EXPECT_EQ(Value::parse(server.framesOf("getreguser").back().body)["username"], "cy@example.com");
    // The first button confirms. The id must then equal the one from the registration, which shows
    // that the login took over the existing account and made no new one.
    pressNative(1);
    EXPECT_EQ(prop("quendle.id"), user);
}

TEST_F(AccountSetup, RecoveryByAnEmailedLoginCode) {
    // An account with an address, made on this device, then forgotten.
    qd::app().showOverlay(qd::kOverlayAccountConnectEmail);
    settle(100);
    type("email address", "dee@example.com");
    tapText("Connect Email");
    ASSERT_TRUE(pump([&] { return !qd::activity().isOpen() && prop("account.email") == "dee@example.com"; }));
    const std::string user = prop("quendle.id");
    qd::acc().logoutUser();
    // Emptied by hand after the logout, so that the address found at the end can only have come
    // from the recovery.
    qd::app().setProp("account.email", "");

    int back = 0;
    open("login", [&] { ++back; });
    tapText("Retrieve Account");
    EXPECT_FALSE(screenshotWithFields(host, "account-setup-recover").empty());
    tapText("Get Login Code");
    EXPECT_TRUE(nativeSays("Account login", "Please enter your email address."));
    pressNative();
    // An address no account holds: the page stays for another one.
    type("recover email address", "nobody@example.com");
    tapText("Get Login Code");
    ASSERT_TRUE(pump([&] { return nativeSays("Account login", "Your email address was not found."); }));
    EXPECT_EQ(native()->buttons, std::vector<std::string>{"OK"});
    pressNative();
    EXPECT_EQ(page(), "recoverstart");
    EXPECT_EQ(overlay(), qd::kOverlayAccountSetup);
    EXPECT_EQ(prop("recoveryemail"), "");
    type("recover email address", "Dee@example.com");
    tapText("Get Login Code");
    ASSERT_TRUE(pump([&] { return page() == "reccode"; }));
    EXPECT_EQ(prop("recoveryemail"), "dee@example.com");
    EXPECT_EQ(Value::parse(server.framesOf("recoverlogin").back().body).count("appName"), 0u);
    EXPECT_FALSE(screenshotWithFields(host, "account-setup-code").empty());

    tapText("Login");
    EXPECT_TRUE(nativeSays("Account login", "Please enter the login code."));
    pressNative();
    // A wrong code is refused and said so; the right one still works after it.
    const std::string code = emailedCode("dee@example.com");
    // A digit added to the real code always gives a wrong one: "123456" would become "1234569".
    type("account login code", code + "9");
    tapText("Login");
    ASSERT_TRUE(pump([&] { return nativeSays("Account login", "The login code was not correct."); }));
    pressNative();
    EXPECT_EQ(prop("quendle.id"), "");
    EXPECT_EQ(back, 0);
    type("account login code", code);
    tapText("Login");
    ASSERT_TRUE(
        pump([&] { return nativeSays("Account login", "You are now logged into your account, congratulations!"); }));
    EXPECT_EQ(native()->buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(prop("quendle.id"), user);
    // A finished recovery moves the address: the pending one is cleared and the account's own is
    // filled in again, with the same user id as before the logout.
    EXPECT_EQ(prop("recoveryemail"), "");
    EXPECT_EQ(prop("account.email"), "dee@example.com");
    EXPECT_EQ(back, 0);  // the return function waits for the alert
    pressNative();
    EXPECT_EQ(back, 1);
}

TEST_F(AccountSetup, ACodeWithoutARequestedOneAsksForTheAddressFirst) {
    open("login");
    tapText("Retrieve Account");
    tapText("Have A Code");
    // No address is pending here, so the code cannot be matched to an account. The overlay goes
    // back to the address page and sends no recoverlogin.
    type("account login code", "123456");
    tapText("Login");
    EXPECT_TRUE(nativeSays("Account login", "Please get a login code for your email address first."));
    EXPECT_EQ(page(), "recoverstart");
    EXPECT_TRUE(server.framesOf("recoverlogin").empty());
}

}  // namespace
