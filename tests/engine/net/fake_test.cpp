// The recording fakes the test host installs, seen through the public calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/errors.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "support/test_support.h"

namespace net = engine::net;

namespace {

// The host is declared before the reference because its constructor puts the fakes in place; in
// the other order fakeHttp() would be asked too early.
class NetFake : public ::testing::Test {
protected:
    engine::host::TestHost host;
    net::FakeHttp& http = *net::fakeHttp();
};

// Runs one POST per kind of answer and checks the record before the answer, then the reply after
// it.
TEST_F(NetFake, RecordsRequestsAndDeliversEachKindOfAnswer) {
    struct Case {
        std::string name;
        // Returns whether the fake took the answer, which lets the test try the same answer twice.
        std::function<bool(net::FakeHttp&, net::RequestId)> answer;
        bool isError;
        int status;
        std::string response;
    };
    // Any HTTP status, even 500, counts as an answer with isError false. Only a failed transport
    // or a time-out sets isError, and then the status is 0 and the body empty.
    const std::vector<Case> cases = {
        {"answer",
         [](net::FakeHttp& f, net::RequestId id) {
             return f.answer(id, 201, "made", {{"X-Id", "7"}});
         },
         false, 201, "made"},
        {"server error", [](net::FakeHttp& f, net::RequestId id) { return f.answer(id, 500, "oops"); }, false, 500,
         "oops"},
        {"transport error", [](net::FakeHttp& f, net::RequestId id) { return f.fail(id); }, true, 0, ""},
        {"time-out", [](net::FakeHttp& f, net::RequestId id) { return f.timeOut(id); }, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<net::HttpReply> replies;
        const auto id = net::post("https://api.test/v1/event?x=1", "a=1",
                                  [&](const net::HttpReply& r) { replies.push_back(r); },
                                  {{"Content-Type", "application/x-www-form-urlencoded"}});
        const net::RecordedRequest* r = http.last();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->id, id);
        EXPECT_EQ(r->method, net::Method::Post);
        EXPECT_EQ(r->url, "https://api.test/v1/event?x=1");
        // Sent as "Content-Type" and found as "content-type": header names are looked up without
        // regard to case.
        EXPECT_EQ(r->header("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r->body, "a=1");
        EXPECT_EQ(r->timeoutMs, net::kDefaultTimeoutMs);
        EXPECT_TRUE(replies.empty());  // pending until the test answers
        EXPECT_EQ(net::pendingRequests(), 1u);

        // The listener runs inside this call, so the reply can be checked without pumping the
        // host.
        EXPECT_TRUE(c.answer(http, id));
        EXPECT_FALSE(c.answer(http, id));  // answered once only
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].id, id);
        EXPECT_EQ(replies[0].isError, c.isError);
        EXPECT_EQ(replies[0].status, c.status);
        EXPECT_EQ(replies[0].response, c.response);
        EXPECT_EQ(replies[0].url, r->url);
        // The error text is filled exactly when isError is set, so a 500 carries none.
        EXPECT_EQ(replies[0].isError, !replies[0].errorText.empty());
        EXPECT_EQ(net::pendingRequests(), 0u);
    }
    // Answered requests stay in the record: the first of the four is still at the front.
    EXPECT_EQ(net::findHeader(http.requests().front().headers, "CONTENT-TYPE"), "application/x-www-form-urlencoded");
}

TEST_F(NetFake, CancelledOrPendingRequestsNeverAnswer) {
    bool ran = false;
    const auto id = net::get("https://host/a", [&](const net::HttpReply&) { ran = true; });
    net::get("https://host/b", [&](const net::HttpReply&) { ran = true; });
    EXPECT_TRUE(net::cancel(id));
    // Cancelling changes the state but keeps the record, so the request can still be found by its
    // id.
    EXPECT_EQ(http.find(id)->state, net::FakeRequestState::Cancelled);
    EXPECT_FALSE(http.answer(id, 200, "late"));
    EXPECT_EQ(http.pending()->url, "https://host/b");
    // The filter looks at pending requests only, so the cancelled one does not match although its
    // record remains.
    EXPECT_EQ(http.pending("/a"), nullptr);
    host.advance(60000);  // the fake has no clock of its own: nothing times out by itself
    EXPECT_FALSE(ran);
    EXPECT_EQ(http.pendingCount(), 1u);
}

// The first listener sends a second request while answerAll is still at work, and that one is
// answered in the same call. So the count is 2: appconfig and sync.json.
TEST_F(NetFake, AnswerAllPlaysAServerForFollowUpRequests) {
    std::vector<std::string> got;
    net::get("https://cfg/appconfig", [&](const net::HttpReply& r) {
        got.push_back(r.response);
        net::get("https://cfg/sync.json", [&](const net::HttpReply& r2) { got.push_back(r2.response); });
    });
    net::get("https://cfg/unknown", [&](const net::HttpReply& r) { got.push_back(r.response); });
    const int answered = http.answerAll([](const net::RecordedRequest& r) -> std::optional<net::FakeAnswer> {
        // No value means the server has nothing to say: the request is not counted and stays
        // pending.
        if (r.url.ends_with("unknown")) return std::nullopt;
        return net::FakeAnswer{200, r.url.substr(r.url.rfind('/') + 1), {}};
    });
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(got, (std::vector<std::string>{"appconfig", "sync.json"}));
    EXPECT_EQ(http.pending()->url, "https://cfg/unknown");
}

// Three downloads into one folder end in three ways: a 200 writes the file, a 403 hands its body
// to the listener instead, and a failed transport gives neither.
TEST_F(NetFake, DownloadAnswersWriteTheFileOnlyOnSuccess) {
    const std::string folder = testsupport::freshDir("net-fake-download");
    std::vector<net::HttpReply> replies;
    auto listener = [&](const net::HttpReply& r) { replies.push_back(r); };
    const auto ok = net::download("https://cdn/a.png", folder, "img/a.png", listener);
    const auto missing = net::download("https://cdn/b.png", folder, "b.png", listener);
    const auto broken = net::download("https://cdn/c.png", folder, "c.png", listener);
    // The file name may hold a subfolder. The fresh folder has no "img" in it, so the answer must
    // create that too.
    EXPECT_EQ(http.find(ok)->download->fileName, "img/a.png");
    http.answer(ok, 200, "PNGDATA");
    http.answer(missing, 403, "<Error>denied</Error>");
    http.fail(broken);

    ASSERT_EQ(replies.size(), 3u);
    const std::string path = (std::filesystem::path(folder) / "img/a.png").string();
    EXPECT_EQ(replies[0].filePath, path);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNGDATA");
    // An error page must not pass for the file, so it arrives in response with an empty filePath.
    EXPECT_EQ(replies[1].filePath, "");
    EXPECT_EQ(replies[1].response, "<Error>denied</Error>");
    EXPECT_EQ(replies[2].filePath, "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "b.png"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "c.png"));
}

// With a bound of 4, "1234" just fits and "12345" is one byte over; both are tried as a plain body
// and as a download.
TEST_F(NetFake, AnswersOverTheBodyBoundFail) {
    const std::string folder = testsupport::freshDir("net-fake-bound");
    const struct {
        std::string body;
        bool download, tooLarge;
    } cases[] = {{"1234", false, false}, {"12345", false, true}, {"1234", true, false}, {"12345", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body + (c.download ? " saved" : ""));
        net::HttpRequest req;
        req.url = "https://api/x";
        req.maxBodyBytes = 4;
        if (c.download) req.download = net::DownloadTarget{folder, "f.bin"};
        std::optional<net::HttpReply> reply;
        // The request goes out first, as its id is an argument of answer(), and the reply is set
        // by the time answer() returns.
        http.answer(net::request(req, [&](const net::HttpReply& r) { reply = r; }), 200, c.body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->tooLarge, c.tooLarge);
        EXPECT_EQ(reply->isError, c.tooLarge);
        // The response is empty in two cases: the body was too large, or it went into the file.
        EXPECT_EQ(reply->response, c.tooLarge || c.download ? "" : c.body);
        EXPECT_EQ(reply->filePath.empty(), c.tooLarge || !c.download);
        // The cases share one folder, so a saved file is removed before the next one. Where none
        // was written this does nothing.
        std::filesystem::remove(std::filesystem::path(folder) / "f.bin");
    }
    EXPECT_EQ(http.last()->maxBodyBytes, 4u);
    // No bound was given here, yet the record shows one: the default is filled in before the
    // request reaches the fake, and downloads have a default of their own.
    net::get("https://api/y", {});
    EXPECT_EQ(http.last()->maxBodyBytes, net::kDefaultMaxBodyBytes);  // the defaults by kind
    net::download("https://cdn/z", folder, "z", {});
    EXPECT_EQ(http.last()->maxBodyBytes, net::kDefaultMaxDownloadBytes);
}

// An exception from a listener does not reach the code that answers. It becomes one error event
// carrying the exception's text, and request b is answered as usual.
TEST_F(NetFake, ThrowingListenerIsReportedAndTheNextReplyStillArrives) {
    std::vector<engine::ErrorEvent> errors;
    engine::addErrorListener([&](const engine::ErrorEvent& e) { errors.push_back(e); });
    bool second = false;
    const auto a = net::get("https://h/a", [](const net::HttpReply&) { throw std::runtime_error("boom"); });
    const auto b = net::get("https://h/b", [&](const net::HttpReply&) { second = true; });
    http.answer(a, 200, "");
    http.answer(b, 200, "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("boom"), std::string::npos);
    EXPECT_TRUE(second);
}

// Walks three connections through their lives: accepted and closed by the client, refused, and
// dropped by its owner. The test plays the server, so no event comes until it acts.
TEST_F(NetFake, WebSocketServerIsPlayedByTheTest) {
    net::FakeWebSocketServer& server = *net::fakeWebSockets();
    std::vector<net::WebSocketEvent> events;
    auto listener = [&](const net::WebSocketEvent& e) { events.push_back(e); };

    auto ws = net::WebSocket::connect("wss://chat.test:80/", listener);
    // connect() records the attempt at once, before it is accepted, so its id is known here.
    const net::ConnectionId id = server.last()->id;
    EXPECT_EQ(server.last()->url, "wss://chat.test:80/");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(server.accept(id));
    EXPECT_TRUE(ws->send("game\n{\"cmd\":\"auth\"}"));
    EXPECT_TRUE(server.push(id, "{\"cmd\":\"auth\"}\nok"));
    // The Close event arrives within close() itself. After it the server's push is turned down,
    // which keeps the count at three: Open, the text, Close.
    ws->close();
    EXPECT_FALSE(server.push(id, "too late"));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, net::WebSocketEventType::Open);
    EXPECT_EQ(events[1].text, "{\"cmd\":\"auth\"}\nok");
    EXPECT_EQ(events[2].type, net::WebSocketEventType::Close);
    // Only what the client sent is listed here; the server's own push is not.
    EXPECT_EQ(server.find(id)->sent, std::vector<std::string>{"game\n{\"cmd\":\"auth\"}"});
    EXPECT_TRUE(server.find(id)->closedByClient);

    // A refused attempt: Error then Close, never Open.
    events.clear();
    auto refused = net::WebSocket::connect("wss://down.test/", listener);
    server.refuse(server.last()->id);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, net::WebSocketEventType::Error);
    EXPECT_EQ(events[1].type, net::WebSocketEventType::Close);
    // 1006 is the protocol's code for a connection that ended without a close frame.
    EXPECT_EQ(events[1].closeCode, 1006);

    // Dropping the last reference ends the connection without events.
    events.clear();
    auto dropped = net::WebSocket::connect("wss://chat.test/", listener);
    const net::ConnectionId third = server.last()->id;
    server.accept(third);
    // The event list still holds the Open from accept(), so a size of 1 below shows that the drop
    // itself added nothing.
    dropped.reset();
    EXPECT_TRUE(server.find(third)->dropped);
    EXPECT_FALSE(server.push(third, "x"));
    EXPECT_EQ(events.size(), 1u);  // the Open only
}

// Takes a TCP client through connect, partial lines, server close and reconnect, then checks
// datagrams and changes of reachability.
TEST_F(NetFake, TcpUdpAndReachabilityAreRecorded) {
    net::FakeTcp& tcp = *net::fakeTcp();
    net::TcpClient client;
    client.connect("10.0.0.2", 9000);
    const net::ConnectionId id = tcp.last()->id;
    // Not connected yet is no failure: readLine() says None, the same as when no full line has
    // come.
    EXPECT_EQ(client.readLine().status, net::TcpStatus::None);
    tcp.accept(id);
    EXPECT_EQ(client.send("ping\n"), net::TcpStatus::Ok);
    // "a" is complete and loses its CR and LF; "b" has no line end, so it is held back.
    tcp.push(id, "a\r\nb");
    EXPECT_EQ(client.readLine().line, "a");
    EXPECT_EQ(client.readLine().status, net::TcpStatus::None);
    // The close ends the unfinished line, so "b" is handed out first and Closed is told only once
    // nothing is left to read.
    tcp.closeFromServer(id);
    EXPECT_EQ(client.readLine().line, "b");
    EXPECT_EQ(client.readLine().status, net::TcpStatus::Closed);
    EXPECT_EQ(client.send("x"), net::TcpStatus::Closed);
    // The "x" sent after the close was refused and left no trace in the record.
    EXPECT_EQ(tcp.find(id)->sent, "ping\n");
    client.connect("10.0.0.2", 9000);  // a reconnect is a new connection
    EXPECT_EQ(tcp.connections().size(), 2u);

    EXPECT_TRUE(net::sendDatagram("192.168.1.20", 7575, "log line"));
    ASSERT_EQ(net::fakeUdp()->datagrams().size(), 1u);
    EXPECT_EQ(net::fakeUdp()->datagrams()[0].port, 7575);
    EXPECT_EQ(net::fakeUdp()->datagrams()[0].data, "log line");

    std::vector<bool> seen;
    // Adding the listener calls nothing, even though the network counts as reachable at the start.
    // It hears changes only, so three set() calls give two entries: false, then true.
    net::addReachabilityListener([&](const net::Reachability& r) { seen.push_back(r.isReachable); });
    EXPECT_TRUE(net::reachability().isReachable);
    net::fakeReachability()->set({false, false, false});
    net::fakeReachability()->set({false, false, false});  // no change, no event
    net::fakeReachability()->set({true, true, false});
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(net::reachability().viaWiFi);
}

// Stands outside the fixture because it takes the backend down itself, and the fixture's reference
// to the fake would not survive that.
TEST(NetBackend, ResetEndsEverythingInFlight) {
    net::installBackend(false);
    bool ran = false;
    net::get("https://h/a", [&](const net::HttpReply&) { ran = true; });
    auto ws = net::WebSocket::connect("wss://h/", [&](const net::WebSocketEvent&) { ran = true; });
    // Pending listeners are let go, not called: ran stays false for both the request and the
    // socket. The test still holds ws, whose state can be read after the backend is gone.
    net::resetBackend();
    EXPECT_EQ(net::fakeHttp(), nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ws->state(), net::WebSocketState::Closed);
    EXPECT_EQ(net::pendingRequests(), 0u);
}

}  // namespace
