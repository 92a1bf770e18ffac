// The sync gateway client against the stand-in gateway over real HTTP: a new
// sync code, the connection check, their failure paths and the common form.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/syncGateway.h"
#include "gateway_test_support.h"

namespace {

using Fault = fixtures::SyncGatewayStandIn::Fault;
using Route = fixtures::SyncGatewayStandIn::Route;
namespace display = engine::display;

// Compared character by character with the alert, so a change of wording has to be made in the
// client and here together.
constexpr const char* kNoCodeText =
    "Unable to resgister sync code.  Try restarting the app.  If you are still having trouble, contact Brevola "
    "support.";

class SyncGateway : public gwtest::GatewayTest {
protected:
    // A sync-code text on the stage as the home screen builds it: hidden until a code arrives.
    std::shared_ptr<display::Text> codeText() {
        display::TextOptions o;
        o.text = "...";
        auto text = display::stage().scenes().addText(o);
        text->alpha = 0;
        // The shell writes an arriving code to this text. The returned pointer keeps the object
        // alive for the checks, even once it has left the stage.
        shell->syncCodeText = text;
        return text;
    }
};

TEST_F(SyncGateway, NewCodeIsStoredAsSyncIdAndDeviceIdAndShown) {
    // The space and the ampersand show that the code is kept exactly as received, with no
    // escaping.
    gateway.setNextCode("K7 Q&2");
    auto text = codeText();
    shell->getAccount();
    // Waits for the stored property only. The checks below follow at once, so the other copies and
    // the text have to be set in the same step.
    ASSERT_TRUE(waitFor([] { return !qd::app().getProp("SYNCID").is_null(); }));

    EXPECT_EQ(qd::app().getProp("SYNCID"), "K7 Q&2");
    EXPECT_EQ(shell->ezID, "K7 Q&2");
    EXPECT_EQ(qd::app().ezID, "K7 Q&2");
    EXPECT_EQ(shell->syncCode(), "K7 Q&2");
    EXPECT_EQ(text->text(), "K7 Q&2");
    EXPECT_EQ(text->alpha, 1);
    EXPECT_FALSE(openAlert());

    // The common form: a bare GET, no body, no query.
    auto sent = gateway.requestsTo("genaccount");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_TRUE(sent[0].query.empty());
    EXPECT_TRUE(sent[0].body.empty());
}

TEST_F(SyncGateway, OfTwoPendingCodeRequestsTheLaterAnswerStaysAndIsShown) {
    // The request that arrives first is answered last.
    auto arrived = std::make_shared<std::atomic<int>>(0);
    gateway.server().on("GET", "/gw/genaccount", [arrived](const fixtures::HttpRecord&) {
        // The first request raises the counter to 1 and waits 500 ms; the second raises it to 2
        // and is answered right away.
        return ++*arrived == 1 ? fixtures::LoopbackReply::json({{"accid", "LATE-ANSWER"}}).delayed(500)
                               : fixtures::LoopbackReply::json({{"accid", "EARLY-ANSWER"}});
    });
    auto text = codeText();
    shell->getAccount();  // the home screen's
    shell->getAccount();  // the settings panel's, before the first answer
    ASSERT_TRUE(waitFor([] { return qd::app().getProp("SYNCID") == "EARLY-ANSWER"; }));
    EXPECT_EQ(text->text(), "EARLY-ANSWER");
    // The last answer to arrive wins, not the last request sent, and the property, the text and
    // both code copies follow it together.
    ASSERT_TRUE(waitFor([] { return qd::app().getProp("SYNCID") == "LATE-ANSWER"; }));
    EXPECT_EQ(text->text(), "LATE-ANSWER");
    EXPECT_EQ(qd::app().ezID, "LATE-ANSWER");
    EXPECT_EQ(shell->syncCode(), "LATE-ANSWER");
    EXPECT_FALSE(openAlert());
    EXPECT_EQ(gateway.requestsTo("genaccount").size(), 2u);
}

TEST_F(SyncGateway, AnswerAfterTheHomeScreenIsGoneTouchesNoScreen) {
    auto text = codeText();
    shell->getAccount();
    // Taken off the stage before the wait, so the answer finds a text that is no longer showing.
    // The code is still stored.
    text->removeSelf();
    ASSERT_TRUE(waitFor([] { return !qd::app().getProp("SYNCID").is_null(); }));
    EXPECT_EQ(text->text(), "...");
    EXPECT_EQ(text->alpha, 0);
}

TEST_F(SyncGateway, EveryFailedCodeRequestShowsTheSameAlertAndStoresNothing) {
    struct Case {
        const char* name;
        Fault fault;
        // Set only by the last row, whose failure comes from the settings and not from the
        // gateway.
        bool noGateway = false;
    };
    const Case cases[] = {
        {"HTML error page", Fault::HtmlPage},          {"500", Fault::ServerError},
        {"answer without accid", Fault::MissingField}, {"time-out", Fault::TooLate},
        {"no gateway address set", Fault::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.setFault(Route::GenAccount, c.fault);
        gateway.setLateDelay(5000);
        // Far below the 5000 ms delay, so the "time-out" row ends after 300 ms by the client's own
        // limit.
        shell->gatewayTimeoutMs = 300;
        // Empty settings leave no address to ask, yet the user has to see the same alert as for a
        // failed request.
        if (c.noGateway) qd::config::setServerSettings(nlohmann::json::object());
        auto text = codeText();
        shell->getAccount();
        ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));
        const auto alert = *openAlert();
        EXPECT_EQ(alert.title, "Brevola");
        EXPECT_EQ(alert.text, kNoCodeText);
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"Ok"});
        EXPECT_TRUE(qd::app().getProp("SYNCID").is_null());
        EXPECT_EQ(text->alpha, 0);
        tapAlertButton("Ok");
        EXPECT_FALSE(openAlert());
        // Puts the address back for the next row and for the successful request after the loop.
        qd::config::setServerSettings({{"gateway", {{"url", gateway.baseUrl()}}}});
    }
    // The next caller asks again and succeeds.
    gateway.setFault(Route::GenAccount, Fault::None);
    shell->getAccount();
    ASSERT_TRUE(waitFor([] { return !qd::app().getProp("SYNCID").is_null(); }));
}

TEST_F(SyncGateway, ConnectionCheckFollowsLast) {
    struct Case {
        const char* name;
        std::optional<double> last;  // nothing: the companion never fetched
        Fault fault = Fault::None;
        bool connects;
    };
    // Only a good answer with `last` above 0 connects: 1798000000 does, while 0 and -5 do not. The
    // failing rows use the good number too, so the fault alone decides them.
    const Case cases[] = {
        {"fetched", 1798000000, Fault::None, true},
        {"never fetched", std::nullopt, Fault::None, false},
        {"last 0", 0, Fault::None, false},
        {"last below 0", -5, Fault::None, false},
        {"HTML page", 1798000000, Fault::HtmlPage, false},
        {"500", 1798000000, Fault::ServerError, false},
        {"no last", 1798000000, Fault::MissingField, false},
    };
    const std::string code = "SC 1/2&x=y";  // must arrive as one value
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearRequests();
        storeCode(code);
        // A row without a value gives the gateway 0, the same number as the "last 0" row.
        gateway.setLast(code, c.last.value_or(0));
        gateway.setFault(Route::GetCuts, c.fault);
        // Put back in each round, since the row that connects changes both the property and the
        // flag.
        qd::app().setProp("syncConnect", "false");
        shell->connected = false;

        shell->checkSyncConnect();
        ASSERT_TRUE(settle());
        auto sent = gateway.requestsTo("getcuts");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].param("account"), code);
        EXPECT_EQ(sent[0].param("lastaccessed"), "true");
        // Unescaped, the code would break at its "&" into the account "SC 1/2" and a parameter x,
        // making three instead of two.
        EXPECT_EQ(sent[0].query.size(), 2u);
        EXPECT_EQ(shell->connected, c.connects);
        // Success stores the boolean true. A failure leaves the string "false" from above
        // untouched, so the type shows whether anything was written.
        EXPECT_EQ(qd::app().getProp("syncConnect"), c.connects ? qd::Value(true) : qd::Value("false"));
        // Unlike a failed request for a code, a failed check stays silent.
        EXPECT_FALSE(openAlert());
    }
}

TEST_F(SyncGateway, NoCheckWithoutACode) {
    // Both null and the empty string count as having no code.
    for (const qd::Value& stored : {qd::Value(), qd::Value("")}) {
        qd::app().setProp("SYNCID", stored);
        shell->connected = false;
        shell->checkSyncConnect();
        EXPECT_EQ(engine::net::pendingRequests(), 0u);
        EXPECT_FALSE(shell->connected);
    }
    EXPECT_TRUE(gateway.requests().empty());
}

// Needs no server, since it looks at addresses and at requests that are refused before they are
// sent. It therefore brings its own host and cleans up the settings itself.
TEST(SyncGatewayForm, AddressesEscapeTheirValuesAndNothingGoesOutEmpty) {
    engine::host::TestHost host;
    qd::config::setServerSettings({{"gateway", {{"url", "https://gateway.test/brv"}}}});
    // The missing slash at the end is added, so a route name can be appended directly.
    EXPECT_EQ(brevola::gatewayBaseUrl(), "https://gateway.test/brv/");
    EXPECT_EQ(brevola::gatewayUrl("genaccount"), "https://gateway.test/brv/genaccount");
    EXPECT_EQ(brevola::gatewayUrl("getcuts", {{"account", "a b&c"}, {"lastaccessed", "true"}}),
              "https://gateway.test/brv/getcuts?account=a%20b%26c&lastaccessed=true");
    // The values of `account` and `delete` are masked because they carry the sync code; other
    // parameters stay readable.
    EXPECT_EQ(brevola::redactedGatewayUrl("https://g/getcuts?account=SC12&lastaccessed=true"),
              "https://g/getcuts?account=***&lastaccessed=true");
    EXPECT_EQ(brevola::redactedGatewayUrl("https://g/genaccount?delete=SC12"), "https://g/genaccount?delete=***");

    bool ran = false;
    // An empty value stops the request: the call returns false, nothing is queued and the callback
    // does not run.
    EXPECT_FALSE(brevola::gatewayGet("uploads", {{"account", ""}}, [&](const auto&) { ran = true; }));
    EXPECT_EQ(engine::net::pendingRequests(), 0u);
    qd::config::setServerSettings(nlohmann::json::object());
    EXPECT_EQ(brevola::gatewayUrl("genaccount"), "");
    EXPECT_FALSE(brevola::gatewayGet("genaccount", {}, [&](const auto&) { ran = true; }));
    EXPECT_FALSE(ran);
    qd::resetApp();
    // The settings are shared by the whole process, so the empty ones set above must not reach the
    // tests that follow.
    qd::config::reload();
}

}  // namespace
