// The HTTP account module's login and create-account panel against the
// product API stand-in on loopback: pages and titles, every check and alert.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/net/http.h"
#include "qd/account/account_screens_support.h"
#include "qd/app-account.h"
#include "qd/sceneNames.h"

namespace {

using namespace accounttest;

// Tests here share one app object and one loopback server, so what a test stores (a user id, a
// canned reply) stays in force for its later steps until it is set again.
class AccountLoginPanel : public AccountScreens {
protected:
    // Looks the account up through qd::app() on each call instead of keeping a reference, so it
    // follows whichever app object is current.
    qd::AppAccount& account() { return *qd::app().account; }
    // Shows the panel on the page that mode names: "login", "reg", or the choice page for an empty
    // string. The ASSERT ends only this helper, not the calling test, which goes on after a
    // failure here.
    void open(const std::string& mode, std::function<void()> back = {}) {
        account().openLoginRegisterOverlay(mode, std::move(back));
        settle(100);
        ASSERT_EQ(overlay(), qd::kOverlayAccountLogin);
    }
};

TEST_F(AccountLoginPanel, ModesPagesAndCancel) {
    // The lambda narrows open() to its mode argument, so each mode is opened without a return
    // function.
    checkModes([this](const std::string& mode) { open(mode); }, account().goMode, "account-http-panel");

    open("");
    tapText("Logins");
    EXPECT_EQ(page(), "login");
    EXPECT_TRUE(titled("Account Login"));
    tapText("Create Account");
    EXPECT_EQ(page(), "register");
    EXPECT_TRUE(titled("Create Account"));
    tapText("Cancel");  // without a return function: the choice page again
    EXPECT_EQ(page(), "choice");
    EXPECT_TRUE(titled("My Account"));
    EXPECT_TRUE(fieldsInSight().empty());

    // The counter is captured by reference and must outlive the panel that holds the callback.
    // With a return function, Cancel runs it once; above, without one, Cancel led to the choice
    // page.
    int back = 0;
    open("login", [&] { ++back; });
    tapText("Cancel");
    EXPECT_EQ(back, 1);

    open("login");
    tapText("Forgot Password");
    EXPECT_EQ(overlay(), "qd.ui.overlay-webview");
}

TEST_F(AccountLoginPanel, RegisterChecksEachField) {
    checkRegisterCases([this] { open("reg"); });
}

TEST_F(AccountLoginPanel, RegisterThenLogInWithTheSameDetails) {
    int back = 0;
    open("reg", [&] { ++back; });
    // The mixed case and the inner space are deliberate input: the address must reach the server
    // in lower case, the password with its case and space untouched.
    fillIn("Eve@Example.com", "Pass Word", "Pass Word");
    EXPECT_FALSE(screenshotWithFields(host, "account-http-register").empty());
    // Holds the request the panel sent, or nothing; the ASSERT has to come before the parameters
    // are read through it.
    const auto sent = tapCreate();
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(nativeSays("Account Created", "Your account has been created."));
    EXPECT_EQ(sent->param("email"), "eve@example.com");
    EXPECT_EQ(sent->param("passcode"), "Pass Word");
    // These two are checked for presence only, not for a value.
    EXPECT_TRUE(sent->param("os").has_value());
    EXPECT_TRUE(sent->param("deviceType").has_value());
    // The id is already stored while the alert is still up. It is kept here to compare with the id
    // that the login at the end of the test stores.
    const std::string user = prop("quendle.id");
    EXPECT_FALSE(user.empty());
    pressNative();
    EXPECT_EQ(back, 1);  // dismissing the alert returns

    // The same address again: the server's reason after "ERR: ".
    account().setUserLogin("", "", "");
    open("reg");
    fillIn("eve@example.com", "x", "x");
    ASSERT_TRUE(tapCreate("Account Creation Error").has_value());
    // rfind with start 0 matches only at the beginning, so this is a prefix test: the server's
    // wording after "ERR: " is left open.
    EXPECT_EQ(native()->text.rfind("ERR: ", 0), 0u);
    pressNative();

    open("login");
    // Both fields are still empty, so the panel raises its own alert. It is checked without
    // pump(), unlike the alerts below that depend on a reply.
    tapText("Login");
    EXPECT_TRUE(nativeSays("Account login", "Please enter your email address/password."));
    pressNative();
    fillIn("EVE@example.com", "wrong");
    tapText("Login");
    // Keeps the host running until the reply has raised its alert. native() can be empty until
    // then, hence the check of top before its title is read.
    ASSERT_TRUE(pump([&] {
        auto top = native();
        return top && top->title == "Login Error";
    }));
    EXPECT_EQ(native()->text.rfind("ERR: ", 0), 0u);
    pressNative();

    // Only the password is typed again: the address field keeps its text after a refused login, as
    // the next request's username shows.
    type("password", "Pass Word");
    EXPECT_FALSE(screenshotWithFields(host, "account-http-login").empty());
    tapText("Login");
    // A correct password does not log in by itself: the panel asks for confirmation once the
    // server has answered, and the choice made there decides whether anything is stored.
    ASSERT_TRUE(pump([&] { return nativeSays("Account login", "Are you sure you want to login with this acount? "); }));
    EXPECT_EQ(api.requestsTo("getreguser").back().param("username"), "eve@example.com");
    pressNative(2);  // Cancel: nothing stored
    // The id was emptied by setUserLogin() before the second registration; the refused
    // registration, the failed login and this cancelled one must all have left it empty.
    EXPECT_EQ(prop("quendle.id"), "");
    // The panel is still open with both fields filled, so a second tap repeats the login; button 1
    // confirms it, and the id equals the one from registration.
    tapText("Login");
    ASSERT_TRUE(pump([&] { return nativeSays("Account login", "Are you sure you want to login with this acount? "); }));
    pressNative(1);
    EXPECT_EQ(prop("quendle.id"), user);
}

TEST_F(AccountLoginPanel, NoAnswerFromTheServer) {
    // Answers every GET with a server error, so registration and login both take the network error
    // path.
    api.server().on("GET", "*", fixtures::LoopbackReply::serverError());
    open("reg");
    fillIn("fay@example.com", "p", "p");
    ASSERT_TRUE(tapCreate("Account Creation Error").has_value());
    // Registration uses the same alert title for a refusal and for a network error, so only the
    // text tells them apart. Login changes the title as well: "Login Error" for a refusal,
    // "Account login" otherwise.
    EXPECT_TRUE(nativeSays("Account Creation Error", "Error creating youryour account."));
    pressNative();
    open("login");
    fillIn("fay@example.com", "p");
    tapText("Login");
    ASSERT_TRUE(pump([&] { return nativeSays("Account login", "Error Logging into your account."); }));
    EXPECT_EQ(prop("quendle.id"), "");
}

// A refusal record in the body is the server's answer whatever the status
// code; anything else that is not a 2xx record is a network error.
TEST_F(AccountLoginPanel, AServersRefusalShowsItsReasonWhateverTheStatus) {
    const Value refusal = {{"result", "err"}, {"errstr", "Account locked"}};
    // A complete success record, so the "record, 404" case shows that the status outweighs an "ok"
    // body, while a refusal is honoured with 200, 403 and 500 alike.
    const Value record = {{"result", "ok"}, {"userid", "7"}, {"username", "fay"}, {"secret", "s"}};
    struct Case {
        const char* name;
        fixtures::LoopbackReply reply;
        bool refused;  // false: the network error
    };
    // The last row sends the same refusal with its body cut off: it can no longer be read as a
    // record, so it counts as a network error and its reason is not shown.
    const Case cases[] = {
        {"refusal, 200", fixtures::LoopbackReply::json(refusal), true},
        {"refusal, 403", fixtures::LoopbackReply::json(refusal, 403), true},
        {"refusal, 500", fixtures::LoopbackReply::json(refusal, 500), true},
        {"record, 404", fixtures::LoopbackReply::json(record, 404), false},
        {"other record, 500", fixtures::LoopbackReply::json({{"message", "down"}}, 500), false},
        {"empty, 200", fixtures::LoopbackReply::text(""), false},
        {"cut off", fixtures::LoopbackReply::json(refusal).cutOff(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the previous case and has to precede both requests below, since
        // registration and login are each answered by it.
        api.server().on("GET", "*", c.reply);
        open("reg");
        fillIn("fay@example.com", "p", "p");
        ASSERT_TRUE(tapCreate("Account Creation Error").has_value());
        EXPECT_EQ(native()->text, c.refused ? "ERR: Account locked" : "Error creating youryour account.");
        pressNative();
        open("login");
        fillIn("fay@example.com", "p");
        tapText("Login");
        ASSERT_TRUE(pump([&] {
            return c.refused ? nativeSays("Login Error", "ERR: Account locked")
                             : nativeSays("Account login", "Error Logging into your account.");
        }));
        pressNative();
        EXPECT_EQ(prop("quendle.id"), "");
        // Takes the panel down so that the next case opens it afresh, with empty fields.
        qd::app().hideOverlay();
        settle(100);
    }

    // The server copy of the purchases answers by the same rule.
    for (const auto& [status, body, alert] :
         std::vector<std::tuple<int, std::string, std::string>>{{500, refusal.dump(), "ERR: Account locked"},
                                                                {200, refusal.dump(), "ERR: Account locked"},
                                                                {500, "Internal Server Error",
                                                                 "Not able to save purchases."},
                                                                {200, R"({"result":"ok"})", ""}}) {
        SCOPED_TRACE(std::to_string(status) + " " + body);
        engine::net::HttpReply reply;
        reply.status = status;
        reply.response = body;
        // The handler is called directly with a hand-made reply, so no request is involved and the
        // alert is looked up straight after the call.
        account().savePurchasesResponse(&reply);
        auto top = native();
        // No alert counts as empty text, which is what the row with status 200 and result "ok"
        // expects.
        EXPECT_EQ(top ? top->text : "", alert);
        // Without this the next row could find the old alert on top and read its text as its own.
        if (top) nt::dismissAlert(top->id);
    }
}

}  // namespace
