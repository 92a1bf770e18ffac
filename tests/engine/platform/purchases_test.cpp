// In-app purchases: the desktop's alert stand-in and the request rules.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/errors.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/platform/purchases.h"

namespace {

namespace purchases = engine::purchases;
namespace nt = engine::native::testing;
using purchases::Outcome;

TEST(Purchases, DesktopStandInAnswersWithThePressedButton) {
    struct Case {
        int button;  // 0: dismissed without a button
        Outcome outcome;
        bool receipt;
    };
    // Buttons count from 1 in the order Buy, Cancel, Fail. Closing the alert without a button has
    // to end as a cancellation, so the request never stays open.
    for (const Case& c : {Case{1, Outcome::Purchased, true}, Case{2, Outcome::Cancelled, false},
                          Case{3, Outcome::Failed, false}, Case{0, Outcome::Cancelled, false}}) {
        SCOPED_TRACE(c.button);
        // A new host for each case keeps alerts and requests of the previous one out of the way.
        engine::host::TestHost host;
        purchases::setBackend(purchases::makeDesktopBackend());
        std::vector<purchases::PurchaseResult> answers;
        const auto id = purchases::purchase("gems10", [&](const purchases::PurchaseResult& r) { answers.push_back(r); });
        // Zero is the id of a refused request, so an accepted one must differ from it.
        ASSERT_NE(id, 0);
        auto alert = nt::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Test store");
        EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Buy", "Cancel", "Fail"}));
        if (c.button) nt::pressAlertButton(alert->id, c.button);
        else nt::dismissAlert(alert->id);
        // Exactly one answer has arrived by the time the button press or the dismissal returns,
        // with no scheduler step between.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].productId, "gems10");
        EXPECT_EQ(answers[0].outcome, c.outcome);
        EXPECT_EQ(!answers[0].transactionId.empty(), c.receipt);
        // Comparing the two conditions checks both directions: a failure carries an error text,
        // and the other outcomes carry none.
        EXPECT_EQ(answers[0].outcome == Outcome::Failed, !answers[0].error.empty());
        EXPECT_FALSE(purchases::isPending(id));
    }
}

TEST(Purchases, RequestsAreAnsweredOnceAndRefusedWithoutAStore) {
    engine::host::TestHost host;
    int errors = 0;
    engine::addErrorListener([&](const engine::ErrorEvent&) { ++errors; });
    auto* store = purchases::fake();
    ASSERT_NE(store, nullptr);
    int calls = 0;
    // The listener throws after counting, which shows that it ran and that its exception does not
    // escape through answer().
    const auto id = purchases::purchase("p", [&](const purchases::PurchaseResult&) {
        ++calls;
        throw std::runtime_error("listener fault");
    });
    EXPECT_TRUE(purchases::isPending(id));
    EXPECT_TRUE(store->answer(Outcome::Purchased));
    // The request is closed even though its listener threw. A second answer from the store, or a
    // late completion with the same id, finds nothing to answer and returns false.
    EXPECT_FALSE(store->answer(Outcome::Purchased));  // nothing waits any more
    EXPECT_FALSE(purchases::complete({id, "p", Outcome::Failed, "", "late"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(errors, 1);  // the listener's exception went to the error listeners

    // An empty product id is refused even while the store is available.
    EXPECT_EQ(purchases::purchase("", {}), 0);
    store->storeAvailable = false;
    EXPECT_EQ(purchases::purchase("p", [&](const purchases::PurchaseResult&) { ++calls; }), 0);
    // The one recorded request is the first purchase. The two refused ones never reached the
    // store, and the listener of the last was not called.
    EXPECT_EQ(store->requests.size(), 1u);
    EXPECT_EQ(calls, 1);
}

}  // namespace
