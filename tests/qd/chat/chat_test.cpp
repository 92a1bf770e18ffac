// Direct chat: the message store, the "chat" push and command, unread flags and mutes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/storage/database.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/chat/chat.h"
#include "qd/qd_test_support.h"
#include "qd/servercomms.h"

namespace {

namespace net = engine::net;
namespace storage = engine::storage;
using qd::Value;
using Shown = std::tuple<std::string, int, std::int64_t>;

// The message file outlives the app object: SetUp() deletes it once, and a later load() then acts
// as a restart with the stored rows kept. What the callbacks gathered in shown and pendingCalls
// also carries over a load(), so tests clear them where they need a fresh count.
class ChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage::removeFile(qd::Chat::kDatabase, storage::Folder::Documents);
        qd::resetApp();
        load();
    }
    void TearDown() override { qd::resetApp(); }

    // Loads the module on a fresh app object (a new run of the app).
    void load() {
        qd::resetApp();
        // ours is 1 for a message of the app's own user and 0 for one from the other person.
        qd::chat().chatcallback = [this](const std::string& m, int ours, std::int64_t t) {
            shown.emplace_back(m, ours, t);
        };
        qd::chat().setup([this] { ++pendingCalls; });
        ASSERT_TRUE(qd::servercomms().connect("chat.example.test", "brevola"));
        server().accept(server().last()->id);
    }
    net::FakeWebSocketServer& server() { return *net::fakeWebSockets(); }
    void push(const std::string& body) {
        // A push is a line of JSON header and then the body. The body goes in as it is, so a test
        // can send text that does not parse. Moving the test clock on afterwards gives the
        // delivery time to run.
        const Value header = {{"cmd", "chat"}, {"id", ++pushId}, {"serverinitiated", true}};
        server().push(server().last()->id, header.dump() + "\n" + body);
        host.advance(100);
    }
    // (chattingwith, us, msg, added, unread) of every row, in insertion order.
    std::vector<std::tuple<std::string, int, std::string, std::int64_t, int>> rows() {
        std::vector<std::tuple<std::string, int, std::string, std::int64_t, int>> out;
        // Opens the file on its own instead of asking the chat, so the rows are what was really
        // stored.
        auto db = storage::Database::open(qd::chat().databasePath());
        auto st = db->prepare("SELECT chattingwith, us, msg, added, unread FROM msgs ORDER BY rowid");
        while (st.step())
            out.emplace_back(st.getText(0), int(st.getInt64(1)), st.getText(2), st.getInt64(3), int(st.getInt64(4)));
        return out;
    }

    engine::host::TestHost host;
    std::vector<Shown> shown;
    int pendingCalls = 0;
    int pushId = 0;  // the channel drops a push whose id it has seen
};

TEST_F(ChatTest, APushIsStoredFlaggedShownOrDroppedBySender) {
    // The three senders cover the three outcomes: A is neither muted nor current, B is muted, C is
    // the current person. start() itself calls the pending callback, hence the clearing before the
    // push.
    qd::chat().mute("B");
    qd::chat().start("C");
    shown.clear();
    pendingCalls = 0;
    push(R"([{"p":"A","m":"hi","t":100},{"p":"B","m":"spam","t":101},{"p":"C","m":"it's \"me\"","t":102}])");
    EXPECT_EQ(shown, (std::vector<Shown>{{"it's \"me\"", 0, 102}}));
    EXPECT_EQ(pendingCalls, 1);
    // C's 0 comes from start(), and its message, shown at once, does not raise it. B has no entry
    // at all, since a dropped message leaves no flag.
    EXPECT_EQ(qd::chat().msgsPending, (std::map<std::string, int>{{"A", 1}, {"C", 0}}));
    using Row = std::tuple<std::string, int, std::string, std::int64_t, int>;
    EXPECT_EQ(rows(), (std::vector<Row>{{"A", 0, "hi", 100, 1}, {"C", 0, "it's \"me\"", 102, 0}}));

    // Unmuted, the same sender is stored and flagged like any other.
    qd::chat().unmute("B");
    push(R"([{"p":"B","m":"again","t":103}])");
    EXPECT_EQ(qd::chat().msgsPending["B"], 1);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(ChatTest, StartShowsTheLastHundredNewestFirstAndMarksAllRead) {
    // Odd numbers are the user's own messages and the time is 1000 + i. The 1 after the text marks
    // the row as unread, which the rebuilt flags below depend on.
    for (int i = 0; i < 150; ++i) qd::chat().addmsg("A", i % 2, "m" + std::to_string(i), 1, 1000 + i);
    qd::chat().addmsg("Z", 0, "other", 1, 5);
    load();  // a new run rebuilds the flags from the stored unread rows
    // A flag, not a count: A has 150 unread rows and still reads 1.
    EXPECT_EQ(qd::chat().msgsPending, (std::map<std::string, int>{{"A", 1}, {"Z", 1}}));

    qd::chat().start("A");
    ASSERT_EQ(shown.size(), 100u);
    // The hundred newest run from i = 149 down to 50: 149 is odd, so ours is 1 at time 1149, and
    // 50 is even, so 0 at 1050.
    EXPECT_EQ(shown.front(), (Shown{"m149", 1, 1149}));
    EXPECT_EQ(shown.back(), (Shown{"m50", 0, 1050}));
    EXPECT_EQ(qd::chat().msgsPending["A"], 0);
    EXPECT_EQ(pendingCalls, 1);
    // Covers the fifty older rows too, which were never shown.
    for (const auto& row : rows())
        if (std::get<0>(row) == "A") {
            EXPECT_EQ(std::get<4>(row), 0) << std::get<2>(row);
        }

    // A person with nothing stored: no message shown, the flag still becomes 0.
    shown.clear();
    qd::chat().start("nobody");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(qd::chat().msgsPending["nobody"], 0);
    EXPECT_EQ(pendingCalls, 2);
}

TEST_F(ChatTest, SendStoresTheMessageAsReadAndSendsTheCommand) {
    EXPECT_FALSE(qd::chat().send("to nobody"));  // no current person
    // The apostrophe checks that a name passes through both the SQL and the JSON unharmed.
    qd::chat().setChatPerson("O'Brien");
    ASSERT_TRUE(qd::chat().send("hello"));
    // One byte over the limit is refused outright: the single sent frame and the single stored row
    // below both belong to "hello".
    EXPECT_FALSE(qd::chat().send(std::string(qd::Chat::kMaxMessageBytes + 1, 'x')));
    ASSERT_EQ(server().last()->sent.size(), 1u);
    const std::string& frame = server().last()->sent[0];
    // An outgoing frame has three parts split by newlines: a ends the first line, b ends the JSON
    // header, and the rest is the body.
    const auto a = frame.find('\n'), b = frame.find('\n', a + 1);
    EXPECT_EQ(Value::parse(frame.substr(a + 1, b - a - 1))["cmd"], "chat");
    EXPECT_EQ(Value::parse(frame.substr(b + 1)), (Value{{"to", "O'Brien"}, {"msg", "hello"}}));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::get<0>(stored[0]), "O'Brien");
    EXPECT_EQ(std::get<1>(stored[0]), 1);
    EXPECT_EQ(std::get<4>(stored[0]), 0);
    EXPECT_TRUE(shown.empty());  // the host's screen shows its own message itself
}

TEST_F(ChatTest, ClearChatRemovesOnlyTheCurrentPersonsRowsAndKeepsTheFlags) {
    // Nobody is current yet, so both messages are stored as unread and both flags become 1.
    // Clearing removes A's row, yet A's flag stays 1.
    push(R"([{"p":"A","m":"1","t":1},{"p":"B","m":"2","t":2}])");
    qd::chat().setChatPerson("A");
    qd::chat().clearChat();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(std::get<0>(rows()[0]), "B");
    EXPECT_EQ(qd::chat().msgsPending["A"], 1);
}

TEST_F(ChatTest, UndecodablePushesAndItemsChangeNothing) {
    // The second body is valid JSON but a lone object, not a list; like the unreadable one, it is
    // dropped whole without a pending call.
    for (const char* body : {"not json", R"({"p":"A","m":"x","t":1})"}) push(body);
    EXPECT_EQ(pendingCalls, 0);
    const std::string big(qd::Chat::kMaxMessageBytes + 1, 'x');
    // Bad items are dropped one by one, not with their push: a message one byte too long, no
    // sender, no time, a time beyond 64 bits, and a list in place of an object. Only "ok" is left,
    // and it alone brings the pending call.
    push(R"([{"p":"A","m":")" + big +
         R"(","t":1},{"m":"no sender","t":1},{"p":"A","m":"no time"},)"
         R"({"p":"A","m":"far","t":1e300},[["A"]],{"p":"A","m":"ok","t":9}])");
    EXPECT_EQ(pendingCalls, 1);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(std::get<2>(rows()[0]), "ok");
}

// A file that exists without the table gets it at load: messages are kept
// and flagged from the next run on.
TEST_F(ChatTest, AFileWithoutTheTableGetsItAtLoad) {
    for (std::string_view kind : qdtest::kFilesWithoutTheTable) {
        SCOPED_TRACE(kind);
        // The app is reset first, so that the file is not replaced under a running chat.
        qd::resetApp();
        const std::string path = storage::folderPath(storage::Folder::Documents) + "/" + qd::Chat::kDatabase;
        ASSERT_TRUE(qdtest::writeFileWithoutTheTable(path, kind));
        load();
        push(R"([{"p":"A","m":"hi","t":5}])");
        ASSERT_EQ(rows().size(), 1u);
        // Flags are rebuilt from stored rows at load, so A's flag here proves that the first load
        // made the table and the message reached the file.
        load();
        EXPECT_EQ(qd::chat().msgsPending, (std::map<std::string, int>{{"A", 1}}));
    }
}

}  // namespace
