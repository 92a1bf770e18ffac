// The server channel over the engine's fake WebSocket: frames, ids, replies
// and pushes, compression, time-outs, the "connected" events, reconnection,
// suspend and reachability, and the file upload.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/codec/base64.h"
#include "engine/codec/compress.h"
#include "engine/codec/hash.h"
#include "engine/codec/random.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/coroutines.h"
#include "qd/gameNet/activity.h"
#include "qd/qd_test_support.h"
#include "qd/servercomms.h"

namespace {

namespace net = engine::net;
using qd::CommandReply;
using qd::Value;

// Holds the three parts of a client frame as they went over the socket. The body stays raw text,
// so a test can check that a plain string, a JSON dump or compressed Base64 arrived unchanged.
struct Frame {
    std::string app;
    Value header;
    std::string body;
};

// A client frame: app id, header, body.
Frame parseFrame(const std::string& text) {
    // Splits at the first two newlines only, so a body with newlines of its own stays whole. The
    // text must hold both separators and a JSON header between them.
    Frame f;
    const auto a = text.find('\n');
    const auto b = text.find('\n', a + 1);
    f.app = text.substr(0, a);
    f.header = Value::parse(text.substr(a + 1, b - a - 1));
    f.body = text.substr(b + 1);
    return f;
}

// A server frame has no app id line: the header is the first line and the body follows, unlike the
// three-part frames that parseFrame reads.
std::string serverFrame(const Value& header, const std::string& body) { return header.dump() + "\n" + body; }

// Each test gets a fresh app on a host whose clock moves only through host.advance, so time-outs
// and delays can be checked to the millisecond. gtest builds the members before SetUp and destroys
// them after TearDown, so the host is there for both resets.
class ServerCommsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        // A fixed seed makes the random text in the compression test the same on each run.
        engine::codec::seed(7);
    }
    void TearDown() override { qd::resetApp(); }

    qd::ServerComms& comms() { return qd::servercomms(); }
    net::FakeWebSocketServer& server() { return *net::fakeWebSockets(); }
    // Means the newest connection, so after a reconnection the same call addresses the new socket.
    // At least one connection must have been opened.
    net::ConnectionId lastId() { return server().last()->id; }

    // Adds a "connected" recorder, connects and lets the server accept.
    void openChannel() {
        // Has to come before connect, which returns false while no handler is registered. The
        // suffix is the flag as it stands while the handler runs: a server close is recorded as
        // "false/open", since isConnected is cleared only after the event.
        comms().addHandler("connected", [this](const CommandReply& r) {
            connectedEvents.push_back(r.data + (comms().isConnected ? "/open" : "/closed"));
        });
        // A failed ASSERT in this helper returns from the helper alone; the calling test would go
        // on.
        ASSERT_TRUE(comms().connect("chat.example.test", "brevola"));
        ASSERT_NE(server().last(), nullptr);
        server().accept(lastId());
    }
    // Gathers frames across all connections, oldest connection first, so a count taken before a
    // reconnection can be compared with one taken after it. back() is the latest frame as long as
    // only the newest socket has been sending.
    std::vector<Frame> sent() {
        std::vector<Frame> frames;
        for (const auto& c : server().connections()) {
            for (const auto& s : c.sent) frames.push_back(parseFrame(s));
        }
        return frames;
    }
    // Pushes a text and runs the processing step that handles it.
    void receive(const std::string& text) {
        // The push only queues the frame. The 100 ms that follow make room for one processing
        // step, which handles one frame, so a test with several frames calls this once for each.
        server().push(lastId(), text);
        host.advance(100);
    }

    engine::host::TestHost host;
    std::vector<std::string> connectedEvents;
    // The clock second at which a test starts. Message ids count up from it: the first send takes
    // t0, the second t0 + 1.
    const std::int64_t t0 = qdtest::kStartSeconds;
};

TEST_F(ServerCommsTest, ConnectIsRefusedBeforeAnyHandlerAndOpensTheSecureAddressAfterwards) {
    EXPECT_FALSE(comms().connect("chat.example.test", "brevola"));
    EXPECT_TRUE(server().connections().empty());
    // Twenty seconds without a connection show that the refused call left no attempt behind to run
    // later.
    host.advance(20000);
    EXPECT_TRUE(server().connections().empty());

    openChannel();
    // The caller passes a bare host name; the channel adds the wss scheme, port 80 and the
    // trailing slash.
    EXPECT_EQ(server().last()->url, "wss://chat.example.test:80/");
    EXPECT_EQ(connectedEvents, std::vector<std::string>{"true/open"});
    EXPECT_TRUE(comms().isConnected);
}

TEST_F(ServerCommsTest, FramesCarryAppIdHeaderAndBodyWithIdsFromTheLoadSecond) {
    openChannel();
    comms().send("getprops", Value{{"keys", {"a"}}});  // no callback: still takes an id
    comms().send("setprop", "plain text", [](const CommandReply&) {});
    auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].app, "brevola");
    // Ids are numbers in the header. A JSON value is dumped as the body, while a string, as in the
    // second frame, goes out without quotes.
    EXPECT_EQ(frames[0].header, (Value{{"cmd", "getprops"}, {"id", t0}}));
    EXPECT_EQ(frames[0].body, R"({"keys":["a"]})");
    EXPECT_EQ(frames[1].header, (Value{{"cmd", "setprop"}, {"id", t0 + 1}}));
    EXPECT_EQ(frames[1].body, "plain text");
    // The table of waiting requests is keyed by the id's decimal text and holds only sends that
    // have a callback, so the first command used up an id but left no entry.
    EXPECT_EQ(comms().waiting.count(std::to_string(t0 + 1)), 1u);
    EXPECT_EQ(comms().waiting.count(std::to_string(t0)), 0u);
}

TEST_F(ServerCommsTest, OnlyBodiesAbove300BytesThatShrinkAreCompressed) {
    openChannel();
    // 301 random printable characters: their compressed Base64 form is longer.
    std::string noise;
    while (noise.size() < 301) noise += char(engine::codec::randomInteger(33, 126));
    // The cases sit around both conditions. 300 equal characters would shrink but are not above
    // the limit. The noise is above it but grows: 94 possible characters carry about 6.55 bits
    // each and a Base64 digit only 6, so 301 characters need about 329 digits. 301 equal
    // characters pass both tests.
    struct Case {
        std::string body;
        bool compressed;
    } cases[] = {{std::string(300, 'a'), false}, {noise, false}, {std::string(301, 'a'), true}};
    for (const auto& c : cases) comms().send("chat", c.body);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].header.contains("c"), cases[i].compressed);
        if (cases[i].compressed) {
            EXPECT_EQ(frames[i].header["c"], 1);
            // The sender compresses first and encodes second, so the check decodes Base64 and then
            // inflates. The header's "c" is what tells the receiver to do this.
            auto packed = engine::codec::base64Decode(frames[i].body);
            ASSERT_TRUE(packed);
            EXPECT_EQ(engine::codec::zlibDecompress(*packed), cases[i].body);
        } else {
            EXPECT_EQ(frames[i].body, cases[i].body);
        }
    }
}

TEST_F(ServerCommsTest, RepliesReachTheirCallbackOnceAndEverythingElseTheHandlers) {
    openChannel();
    std::vector<std::string> log;
    comms().addHandler("friend", [&](const CommandReply& r) { log.push_back("handler:" + r.data); });
    comms().addHandler("friend", [&](const CommandReply& r) { log.push_back("second:" + r.data); });
    comms().send("friend", "x", [&](const CommandReply& r) { log.push_back("callback:" + r.data); });
    // The request above is the first send of this test, so its id is t0.
    const std::string id = std::to_string(t0);
    const std::string packed = engine::codec::base64Encode(engine::codec::zlibCompress("packed", 6));

    // The id matches as text although it was sent as a number. The body ends at the next newline,
    // so only "one" reaches the callback.
    receive(serverFrame({{"cmd", "friend"}, {"id", id}}, "one\nignored third line"));  // id as text
    // The first reply took the callback out of the waiting table, so the same id now goes to both
    // handlers, in the order they were added.
    receive(serverFrame({{"cmd", "friend"}, {"id", t0}}, "two"));                      // no longer waited for
    // An id of "0" reaches neither a callback nor a handler: "nobody" is missing from the expected
    // log.
    receive(serverFrame({{"cmd", "friend"}, {"id", "0"}}, "nobody"));
    // Id 5 was never sent, so this goes to the handlers, which see the inflated text and not the
    // Base64.
    receive(serverFrame({{"cmd", "friend"}, {"id", 5}, {"c", 1}}, packed));
    receive(serverFrame({{"cmd", "friend"}, {"id", 6}, {"c", 1}}, "not base64!"));  // dropped
    receive("not a header\nbody");                                                  // dropped
    EXPECT_EQ(log, (std::vector<std::string>{"callback:one", "handler:two", "second:two", "handler:packed",
                                             "second:packed"}));
}

// A compressed body is taken only in its one canonical Base64 text and only
// while it inflates to at most 8 MiB; anything else is dropped.
TEST_F(ServerCommsTest, CompressedBodiesThatAreNotCanonicalOrInflateTooFarAreDropped) {
    openChannel();
    std::vector<std::string> seen;
    // Keeps eight characters of each body, enough to tell the cases apart without storing 8 MiB of
    // text.
    comms().addHandler("chat", [&](const CommandReply& r) { seen.push_back(r.data.substr(0, 8)); });
    using namespace engine::codec;
    std::string body = "ok", packed;
    // Padding appears when the compressed length is not a multiple of three, so the body grows by
    // one character until that happens.
    do {  // a body whose text ends in padding, so it has unused bits
        body += "!";
        packed = base64Encode(zlibCompress(body, 6));
    } while (packed.back() != '=');
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string loose = packed;
    char& lastDigit = loose[loose.find('=') - 1];
    // With one "=" the last digit has two unused low bits, with two it has four, so the lowest bit
    // carries no data either way. The encoder leaves it 0; setting it turns "E" (4) into "F" (5),
    // say. A lenient decoder would still get the same bytes, so only a check for the canonical
    // text can drop this frame.
    lastDigit = alphabet[alphabet.find(lastDigit) | 1];  // an unused bit set

    receive(serverFrame({{"cmd", "chat"}, {"id", 1}, {"c", 1}}, packed));
    receive(serverFrame({{"cmd", "chat"}, {"id", 2}, {"c", 1}}, loose));
    // Exactly 8 << 20 = 8388608 bytes, the largest size still taken. A run of one character
    // compresses to a small frame, so it is the inflated size that is tested here and not the
    // bound on the message itself.
    receive(
        serverFrame({{"cmd", "chat"}, {"id", 3}, {"c", 1}}, base64Encode(zlibCompress(std::string(8 << 20, 'x'), 9))));
    // One byte more than the bound. The different letter would show in the result if this body got
    // through.
    receive(serverFrame({{"cmd", "chat"}, {"id", 4}, {"c", 1}},
                        base64Encode(zlibCompress(std::string((8 << 20) + 1, 'y'), 9))));
    EXPECT_EQ(seen, (std::vector<std::string>{body.substr(0, 8), "xxxxxxxx"}));
}

TEST_F(ServerCommsTest, FramesAreHandledOnePerStepAndNeverInsideTheSocketEvent) {
    openChannel();
    std::vector<std::string> seen;
    comms().addHandler("chat", [&](const CommandReply& r) { seen.push_back(r.data); });
    // Both frames arrive before the clock moves, so they queue together. The empty list afterwards
    // shows that push itself calls no handler.
    server().push(lastId(), serverFrame({{"cmd", "chat"}, {"id", 1}}, "a"));
    server().push(lastId(), serverFrame({{"cmd", "chat"}, {"id", 2}}, "b"));
    EXPECT_TRUE(seen.empty());
    // One step takes one frame, the oldest first, so the second is still queued when this one has
    // been handled.
    host.advance(100);
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    host.advance(100);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ServerCommsTest, PushesWithTheSameIdAreDeliveredOnceWithinAMinute) {
    openChannel();
    int delivered = 0;
    comms().addHandler("userdata", [&](const CommandReply&) { ++delivered; });
    // serverinitiated counts by its presence, whatever its value.
    const Value push = {{"cmd", "userdata"}, {"id", 77}, {"serverinitiated", false}};
    // The first copy is delivered, and its id is remembered from here on.
    receive(serverFrame(push, "{}"));
    host.advance(30000);
    receive(serverFrame(push, "{}"));  // a repeat within 60 s: dropped, and remembered 60 s more
    EXPECT_EQ(delivered, 1);
    // This copy comes about 59 s after the last repeat but 89 s after the first delivery. It is
    // dropped only because the repeat at 30 s restarted the minute; it restarts it again itself.
    host.advance(59000);
    receive(serverFrame(push, "{}"));
    EXPECT_EQ(delivered, 1);
    // Now more than 60 s have passed since the latest copy, so the id counts as new and delivery
    // happens a second time.
    host.advance(62000);  // forgotten after 60 s without a repeat
    receive(serverFrame(push, "{}"));
    EXPECT_EQ(delivered, 2);
}

// Numbers in a header beyond what their use can hold: ids stay apart by their
// exact text, and a server time no clock shows leaves the clock difference as it was.
TEST_F(ServerCommsTest, HeaderNumbersOutOfRangeAreKeptApartOrIgnored) {
    openChannel();
    std::vector<std::string> seen;
    comms().addHandler("userdata", [&](const CommandReply& r) { seen.push_back(r.data); });
    // This is 2^64 - 1, the value that -1 turns into as an unsigned 64-bit number. If ids were
    // narrowed to that type, the next push would look like a repeat of this one and "b" would be
    // dropped.
    receive(serverFrame({{"cmd", "userdata"}, {"id", 18446744073709551615ull}, {"serverinitiated", 1}}, "a"));
    receive(serverFrame({{"cmd", "userdata"}, {"id", -1}, {"serverinitiated", 1}}, "b"));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    // The header's "t" is the server's clock. Less than a second has passed, so the local clock
    // still shows t0 and the difference is 5.
    receive(serverFrame({{"cmd", "none"}, {"t", t0 + 5}}, ""));
    EXPECT_EQ(comms().timeDiff, 5);
    // Two doubles far outside any 64-bit integer, the largest signed one and the largest unsigned
    // one. If a value were converted and used, timeDiff would move away from 5.
    for (const Value& t : {Value(1e300), Value(-1e300), Value(9223372036854775807ll), Value(18446744073709551615ull)}) {
        receive(serverFrame({{"cmd", "none"}, {"t", t}}, ""));
        EXPECT_EQ(comms().timeDiff, 5) << t.dump();
    }
}

TEST_F(ServerCommsTest, AnUnansweredRequestTimesOutOnceAndItsLateReplyGoesToTheHandlers) {
    openChannel();
    std::vector<Value> callbacks;
    std::vector<std::string> handled;
    comms().addHandler("namelookup", [&](const CommandReply& r) { handled.push_back(r.data); });
    comms().send("namelookup", "who", [&](const CommandReply& r) { callbacks.push_back(r.toJson()); });
    // The age is counted in whole clock seconds and must exceed 60. After 60.95 s the clock shows
    // t0 + 60, which is not enough; 100 ms later it shows t0 + 61 and the request expires.
    host.advance(60950);  // the clock second is send second + 60: not yet
    EXPECT_TRUE(callbacks.empty());
    host.advance(100);
    ASSERT_EQ(callbacks.size(), 1u);
    // A time-out reaches the callback as an ordinary reply with status 0 and reason 1, so callers
    // must look at the status before they use the data.
    EXPECT_EQ(callbacks[0], (Value{{"status", 0}, {"reason", 1}}));
    // The time-out removed the waiting entry, so this id no longer belongs to a callback.
    receive(serverFrame({{"cmd", "namelookup"}, {"id", t0}}, "late"));
    EXPECT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(handled, std::vector<std::string>{"late"});
}

TEST_F(ServerCommsTest, SendYieldResumesTheTaskAndLoginSignsTheAuthRecord) {
    openChannel();
    std::optional<CommandReply> got;
    // The task runs until its co_await, which sends the command, and stays suspended there. cmd
    // and body live in the coroutine's frame and so outlast the wait.
    auto task = qd::run([&](qd::CoroutineHandle self) -> qd::CoroutineTask {
        const std::string cmd = "getreguser";
        const Value body = {{"id", "u1"}};
        got = co_await comms().sendYield(self, cmd, body);
    });
    // Checked before the reply is pushed: run returns while the task is still suspended.
    EXPECT_FALSE(task->done());
    receive(serverFrame({{"cmd", "getreguser"}, {"id", t0}}, R"({"ok":1})"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 1);
    EXPECT_EQ(got->data, R"({"ok":1})");
    EXPECT_TRUE(task->done());

    // The password itself is not part of the record; it only goes into the HMAC over the user id,
    // a dash and the second. With 128 hex digits the body stays under 300 bytes, so it is not
    // compressed and can be parsed directly.
    comms().login("u1", "s3cret", {});
    const Frame auth = sent().back();
    EXPECT_EQ(auth.header["cmd"], "auth");
    const std::string t = std::to_string(t0);
    EXPECT_EQ(Value::parse(auth.body),
              (Value{{"u", "u1"}, {"t", t}, {"h", engine::codec::hmacSha512Hex("s3cret", "u1-" + t)}}));
}

TEST_F(ServerCommsTest, FramesWaitFiveSecondsForTheConnectionThenAreDropped) {
    comms().addHandler("connected", [](const CommandReply&) {});
    ASSERT_TRUE(comms().connect("chat.example.test", "brevola"));
    // Sent while the handshake is still open. The frame is held and goes out shortly after the
    // accept at 4.9 s, inside its five seconds.
    comms().send("chat", "early");
    host.advance(4900);
    server().accept(lastId());
    host.advance(50);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].body, "early");

    server().closeFromServer(lastId());
    // This one waits 150 + 5100 = 5250 ms before a connection opens, past its five seconds. The
    // count at the end covers both sockets and is still 1, so the frame went to neither.
    comms().send("chat", "lost");
    host.advance(150);  // reconnects within 200 ms, but the server does not accept
    host.advance(5100);
    server().accept(lastId());
    host.advance(1000);
    EXPECT_EQ(sent().size(), 1u);
}

// The delay after the nth failed attempt in a row lies in [100, bound(n)].
TEST_F(ServerCommsTest, ReconnectionDelaysGrowToFourSecondsAndAnOpenResetsThem) {
    openChannel();
    server().closeFromServer(lastId());
    EXPECT_EQ(connectedEvents, (std::vector<std::string>{"true/open", "false/open"}));
    EXPECT_FALSE(comms().isConnected);
    // The upper bound starts at 200 ms and doubles with each failure; after 3200 the next would be
    // 6400, so it is held at 4000.
    const int bounds[] = {200, 400, 800, 1600, 3200, 4000, 4000};
    for (int bound : bounds) {
        SCOPED_TRACE(bound);
        const std::size_t before = server().connections().size();
        // No delay is shorter than 100 ms, so nothing may open in the first 99. By the end of the
        // bound exactly one attempt must have been made; refusing it only then starts the next
        // delay at a known time.
        host.advance(99);
        EXPECT_EQ(server().connections().size(), before);
        host.advance(bound - 99);
        ASSERT_EQ(server().connections().size(), before + 1);
        server().refuse(lastId());
    }
    host.advance(4000);
    server().accept(lastId());
    EXPECT_TRUE(comms().isConnected);
    EXPECT_EQ(comms().retrycount, 0);
    const std::size_t before = server().connections().size();
    server().breakConnection(lastId());
    // Opening within 200 ms shows that the bound is back at its first step; without the reset the
    // next delay could last up to 4000 ms.
    host.advance(200);
    EXPECT_EQ(server().connections().size(), before + 1);
}

// A server that never answers the handshake, sends a message over the bound,
// or sends faster than the channel handles: the connection is dropped (what
// waits unread with it) and the reconnection schedule goes on.
TEST_F(ServerCommsTest, AStalledHandshakeOrAFloodIsDroppedAndTheChannelReconnects) {
    enum class Fault { Handshake, BigMessage, Backlog };
    struct Case {
        const char* name;
        Fault fault;
    } cases[] = {{"handshake never answered", Fault::Handshake},
                 {"a message over 8 MiB", Fault::BigMessage},
                 {"more than 1000 frames unread", Fault::Backlog}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own app and an empty list of connections, or the count of two
        // further down would include those of earlier cases. openChannel is not used because the
        // first case must leave the handshake unanswered.
        qd::resetApp();
        server().clear();
        comms().addHandler("connected", [](const CommandReply&) {});
        ASSERT_TRUE(comms().connect("chat.example.test", "brevola"));
        EXPECT_EQ(server().last()->limits.handshakeTimeoutMs, 10000);
        if (c.fault == Fault::Handshake) {
            // One millisecond before the limit the attempt is still alive; the next one ends it.
            host.advance(9999);
            EXPECT_EQ(server().last()->state, net::FakeConnectionState::Connecting);
            host.advance(1);
        } else {
            server().accept(lastId());
            if (c.fault == Fault::BigMessage) {
                // One byte above the 8 MiB that a message may have.
                server().push(lastId(), std::string((8u << 20) + 1, 'x'));
            } else {
                // The clock stands still, so no frame is handled in between. A thousand unread
                // frames are allowed; the one after them drops the connection, and the queue is
                // emptied with it.
                for (int i = 0; i < 1000; ++i) server().push(lastId(), serverFrame({{"cmd", "chat"}, {"id", i}}, "x"));
                EXPECT_EQ(server().last()->state, net::FakeConnectionState::Open);
                server().push(lastId(), serverFrame({{"cmd", "chat"}, {"id", 1000}}, "x"));
            }
        }
        EXPECT_TRUE(server().last()->dropped);
        EXPECT_FALSE(comms().isConnected);
        EXPECT_TRUE(comms().incomingItems.empty());
        // The drop counts as a first failure, so the new attempt comes within 200 ms.
        host.advance(200);
        ASSERT_EQ(server().connections().size(), 2u);
        server().accept(lastId());
        EXPECT_TRUE(comms().isConnected);
    }
}

TEST_F(ServerCommsTest, SuspendClearsTheFlagsAndResumeOpensANewSocket) {
    openChannel();
    // Set by hand, because no login reply is handled here; the test needs a flag that Suspend can
    // clear.
    comms().isLoggedIn = true;
    host.system(engine::input::SystemEventType::Suspend);
    EXPECT_FALSE(comms().isConnected);
    EXPECT_FALSE(comms().isLoggedIn);
    host.system(engine::input::SystemEventType::Resume);
    ASSERT_EQ(server().connections().size(), 2u);
    EXPECT_TRUE(server().connections()[0].dropped);  // replaced without a "connected" "false"
    server().accept(lastId());
    // There is no "false" between the two, so code that waits for that event does not hear about a
    // suspend and has to read the flags.
    EXPECT_EQ(connectedEvents, (std::vector<std::string>{"true/open", "true/open"}));
}

TEST_F(ServerCommsTest, AnUnreachableNetworkDefersTheConnectionUntilItComesBack) {
    net::fakeReachability()->set({false, false, false});
    comms().addHandler("connected", [](const CommandReply&) {});
    // True means that the request was taken, not that a socket exists.
    ASSERT_TRUE(comms().connect("chat.example.test", "brevola"));
    EXPECT_TRUE(server().connections().empty());
    net::fakeReachability()->set({true, true, false});
    // The socket opens within the reachability event itself; the clock has not moved.
    EXPECT_EQ(server().connections().size(), 1u);
    EXPECT_TRUE(comms().isReachableViaWiFi);
}

// Reopening while a socket is open (the network went and came back): the old
// socket is closed and reported, and a command sent meanwhile reaches the new one.
TEST_F(ServerCommsTest, ReopeningClosesTheOpenSocketAndACommandWaitsForTheNewOne) {
    openChannel();
    comms().isLoggedIn = true;
    net::fakeReachability()->set({false, false, false});
    net::Reachability back{true, true, false};
    back.interactionRequired = true;
    net::fakeReachability()->set(back);
    // The new socket is opened as soon as the network is back, without a reconnection delay.
    ASSERT_EQ(server().connections().size(), 2u);
    EXPECT_TRUE(server().connections()[0].dropped);
    EXPECT_EQ(connectedEvents, (std::vector<std::string>{"true/open", "false/open"}));
    EXPECT_FALSE(comms().isConnected);
    EXPECT_FALSE(comms().isLoggedIn);
    EXPECT_TRUE(comms().isInteractionRequired);
    std::optional<CommandReply> reply;
    // Sent while the new socket is still connecting. It waits 200 ms, well inside the five seconds
    // a frame may wait.
    comms().send("getprops", Value{{"props", {"email"}}}, [&](const CommandReply& r) { reply = r; });
    host.advance(200);
    server().accept(lastId());
    host.advance(100);
    ASSERT_EQ(server().connections()[1].sent.size(), 1u);
    EXPECT_TRUE(server().connections()[0].sent.empty());
    // The reply takes its id from the frame that arrived on the second socket, which also proves
    // that this frame is the one whose callback is waiting.
    server().push(lastId(),
                  serverFrame({{"cmd", "getprops"}, {"id", parseFrame(server().connections()[1].sent[0]).header["id"]}},
                              "{}"));
    host.advance(100);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 1);
}

// A request still gets its time-out while the connection stays down.
TEST_F(ServerCommsTest, ARequestTimesOutWhileTheConnectionIsDown) {
    openChannel();
    server().breakConnection(lastId());
    net::fakeReachability()->set({false, false, false});
    std::optional<CommandReply> reply;
    comms().send("getprops", Value::object(), [&](const CommandReply& r) { reply = r; });
    // The age runs from the send call, whether or not the frame ever left, so 62 s are enough even
    // with no socket.
    host.advance(62000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 0);
}

// Also a request made before any connect, with no connection ever opened.
TEST_F(ServerCommsTest, ARequestMadeBeforeConnectTimesOut) {
    std::vector<Value> callbacks;
    comms().send("getprops", Value::object(), [&](const CommandReply& r) { callbacks.push_back(r.toJson()); });
    host.advance(60950);
    EXPECT_TRUE(callbacks.empty());
    host.advance(100);
    EXPECT_EQ(callbacks, std::vector<Value>{(Value{{"status", 0}, {"reason", 1}})});
    // A further minute shows that the expired entry is gone and does not fire again.
    host.advance(60000);
    EXPECT_EQ(callbacks.size(), 1u);
}

// The first packet left unanswered ends the upload: `func` hears the time-out
// once, no further packet goes, and the busy overlay goes.
TEST_F(ServerCommsTest, AnUploadStopsAtItsFirstTimedOutPacket) {
    struct Case {
        const char* name;
        bool outage;  // the connection is down for the whole upload
    } cases[] = {{"server never answers", false}, {"connection down", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qd::resetApp();
        openChannel();
        comms().isLoggedIn = true;
        if (c.outage) {
            net::fakeReachability()->set({false, false, false});
            server().breakConnection(lastId());
        }
        const std::string path = engine::storage::pathFor("up.jpg", engine::storage::Folder::Temporary).value();
        // 30000 bytes make 40000 Base64 characters, sent as 16000, 16000 and 8000.
        ASSERT_TRUE(engine::storage::writeFileAtomic(path, std::string(30000, 'x')));  // three data packets
        std::vector<Value> done;
        qd::UploadOptions options;
        options.func = [&](const qd::UploadOptions&, const CommandReply& r) { done.push_back(r.toJson()); };
        // The list of connections is not cleared between the cases, so only the growth from here
        // on counts.
        const std::size_t before = sent().size();
        comms().sendFile(path, "avatars/u1.jpg", options);
        // Up to 100 s waiting for the connection, 5 s for the frame, 61 s for its reply.
        host.advance(c.outage ? 166200 : 61200);
        // By now the three waits have added up to 100 + 5 + 61 = 166 s in the outage case, and the
        // 0.2 s on top leave room for the last step.
        EXPECT_EQ(done, std::vector<Value>{(Value{{"status", 0}, {"reason", 1}})});
        EXPECT_FALSE(qd::activity().isOpen("uploadImg"));
        // Long enough for the remaining packets to go out or time out, had the upload carried on.
        host.advance(200000);
        EXPECT_EQ(done.size(), 1u);
        EXPECT_EQ(sent().size() - before, c.outage ? 0u : 1u);
        connectedEvents.clear();
    }
}

TEST_F(ServerCommsTest, FilesGoInPacketsOfSixteenThousandCharactersEachAwaitingItsReply) {
    struct Case {
        std::size_t bytes;
        std::vector<std::size_t> packets;  // Base64 characters per data packet
        bool temp;
    } cases[] = {{12000, {16000}, false}, {12001, {16000, 4}, true}, {0, {}, false}};
    openChannel();
    comms().isLoggedIn = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = engine::storage::pathFor("up.jpg", engine::storage::Folder::Temporary).value();
        ASSERT_TRUE(engine::storage::writeFileAtomic(path, std::string(c.bytes, 'x')));
        std::vector<Value> done;
        qd::UploadOptions options;
        options.temp = c.temp;
        options.extra = {{"mine", 1}};
        options.func = [&](const qd::UploadOptions& o, const CommandReply& r) {
            done.push_back({{"extra", o.extra}, {"reply", r.data}});
        };
        const std::size_t first = sent().size();
        comms().sendFile(path, "avatars/u1.jpg", options);
        host.advance(100);
        EXPECT_TRUE(qd::activity().isOpen("uploadImg"));
        // Runs one step past the data packets, since the closing packet comes last and needs a
        // reply too.
        for (std::size_t i = 0; i <= c.packets.size(); ++i) {
            auto frames = sent();
            ASSERT_EQ(frames.size(), first + i + 1);  // one packet in flight at a time
            const Frame& f = frames.back();
            const bool closing = i == c.packets.size();
            EXPECT_EQ(f.header["cmd"], "sendfile");
            EXPECT_EQ(f.header["path"], "avatars/u1.jpg");
            // Data packets count from 1; -1 marks the end of the file.
            EXPECT_EQ(f.header["pkt"], closing ? -1 : int(i + 1));
            // Only the closing packet carries "temp", and only when the option is set.
            EXPECT_EQ(f.header.contains("temp"), closing && c.temp);
            // Packets stay uncompressed although they are far above 300 bytes and this repetitive
            // text would shrink.
            EXPECT_FALSE(f.header.contains("c"));
            EXPECT_EQ(f.body.size(), closing ? 4 : c.packets[i]);
            // The reply is what releases the next packet. Only the answer to the closing packet
            // reaches func, which is why "ok" never shows up in the result.
            receive(serverFrame({{"cmd", "sendfile"}, {"id", f.header["id"]}}, closing ? "stored" : "ok"));
        }
        host.advance(10);
        EXPECT_EQ(done, (std::vector<Value>{{{"extra", {{"mine", 1}}}, {"reply", "stored"}}}));
        // The busy overlay closes shortly after func has been called, so it gets a little more
        // time.
        host.advance(100);
        EXPECT_FALSE(qd::activity().isOpen("uploadImg"));
    }
    // A file that cannot be read: nothing at all.
    const std::size_t before = sent().size();
    // With no readable file there is no overlay to close and no packet to wait for.
    comms().sendFile("/no/such/file", "x", {});
    host.advance(1000);
    EXPECT_EQ(sent().size(), before);
    EXPECT_FALSE(qd::activity().isOpen("uploadImg"));
}

}  // namespace
