// The account service's requests over the server channel (engine's fake WebSocket).
#include <gtest/gtest.h>

#include <vector>

#include "fake_channel.h"
#include "qd/account/account.h"
#include "qd/app.h"
#include "qd/servercomms.h"

namespace {

using qd::Value;

class AccountRequestsTest : public qdtest::FakeChannelTest {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::acc();
        ASSERT_TRUE(qd::servercomms().connect("chat.example.test", "brevola"));
        accept();
    }
};

// A dropped connection ends no request: after the reconnection a request
// still gets its reply, and one never answered its time-out 60 s after it
// was sent.
TEST_F(AccountRequestsTest, AWaitingRequestOutlivesADroppedConnection) {
    std::vector<bool> found;
    std::vector<Value> props;
    qd::acc().accountLookup({{"email", "a@b.cd"}},
                            [&](qd::LookupAnswer f) { found.push_back(f == qd::LookupAnswer::Found); });
    qd::acc().getProps({"email"}, [&](const Value& v) { props.push_back(v); });
    const auto lookup = sentOf("namelookup").at(0);
    server().breakConnection(server().last()->id);
    host.advance(300);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(props.empty());
    accept();
    ASSERT_TRUE(qd::servercomms().isConnected);
    answer(lookup, "found:true");
    EXPECT_EQ(found, std::vector<bool>{true});
    host.advance(58000);
    EXPECT_TRUE(props.empty());
    host.advance(3000);
    EXPECT_EQ(props, std::vector<Value>{Value()});
}

}  // namespace
