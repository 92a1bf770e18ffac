// WebSocket, UDP and TCP over the real stack, with Qt's own servers as peers.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include "engine/host/test_host.h"
#include "engine/net/reachability.h"
#include "engine/net/sockets.h"
#include "engine/net/websocket.h"
#include "fixtures/hostile_websocket.h"

namespace net = engine::net;
using net::WebSocketEventType;

namespace {

engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// A port nobody listens on (just given up by a server).
int closedPort() {
    // Port 0 lets the system pick a free port. It has to be read before close(), because a server
    // that no longer listens reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class SocketsReal : public ::testing::Test {
protected:
    // Built anew with the fixture for each test, and it outlives the sockets, which are locals of
    // the test bodies.
    engine::host::TestHost host{realNetwork()};

    // Runs the event loop until what is queued now (and what that queues) has run.
    void drainEvents() {
        // One zero timer runs behind the events already waiting. The second is queued only when
        // the first fires, so it also lands behind what those events posted in the meantime. Tests
        // call this before they check that no further event arrives.
        bool done = false;
        QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { done = true; }); });
        EXPECT_TRUE(host.pumpUntil([&] { return done; }));
    }
};

// ---------------------------------------------------------------- WebSocket

struct Recorder {
    // Kept in order of arrival, so the tests can check the sequence by index and the last event
    // with back().
    std::vector<net::WebSocketEvent> events;
    net::WebSocketListener listener() {
        // The listener holds a pointer to this Recorder, so the Recorder must stay in place while
        // the socket can still report. The tests declare it before the socket, which is therefore
        // destroyed first.
        return [this](const net::WebSocketEvent& e) { events.push_back(e); };
    }
    bool has(WebSocketEventType type) const {
        for (const auto& e : events) {
            if (e.type == type) return true;
        }
        return false;
    }
    int count(WebSocketEventType type) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& e : events) n += e.type == type;
        return n;
    }
};

// Answers every text with "echo:" + text; "bye" makes the server close with 4001.
class EchoServer {
public:
    // Listens from construction on a port picked by the system, so url() can be used as soon as
    // the object exists. Connections are served from the test's own event loop, which means that
    // the server answers only while the host is pumped.
    EchoServer() : server_("test", QWebSocketServer::NonSecureMode) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            QWebSocket* c = server_.nextPendingConnection();
            // The socket is also the context object of its handlers, so they are disconnected when
            // it is deleted and the captured pointer is not used after that.
            QObject::connect(c, &QWebSocket::textMessageReceived, c, [c](const QString& text) {
                // The cast is needed because 4001 has no enumerator in Qt. It lies in the 4000 to
                // 4999 range that the protocol leaves to applications.
                if (text == "bye") c->close(static_cast<QWebSocketProtocol::CloseCode>(4001), "server says bye");
                else c->sendTextMessage("echo:" + text);
            });
            // Deletion is put off to the event loop because the signal is emitted from within the
            // socket itself.
            QObject::connect(c, &QWebSocket::disconnected, c, &QObject::deleteLater);
        });
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }

private:
    QWebSocketServer server_;
};

// Both rounds share one server but take a new Recorder and a new socket, so each must yield
// exactly Open, Message, Close. Only the side that starts the close differs, and with it the
// expected code and reason.
TEST_F(SocketsReal, WebSocketOpensEchoesAndClosesFromEitherSide) {
    EchoServer server;
    for (const bool clientCloses : {true, false}) {
        SCOPED_TRACE(clientCloses ? "client closes" : "server closes");
        Recorder rec;
        auto ws = net::WebSocket::connect(server.url(), rec.listener());
        EXPECT_EQ(ws->state(), net::WebSocketState::Connecting);
        // A send before Open is refused, not queued. Had it gone out, the first message back would
        // be "echo:too early" and not the "echo:hello" checked below.
        EXPECT_FALSE(ws->send("too early"));
        ASSERT_TRUE(host.pumpUntil([&] { return rec.has(WebSocketEventType::Open); }));
        EXPECT_EQ(ws->state(), net::WebSocketState::Open);

        EXPECT_TRUE(ws->send("hello"));
        ASSERT_TRUE(host.pumpUntil([&] { return rec.has(WebSocketEventType::Message); }));
        if (clientCloses) ws->close();
        else ws->send("bye");
        ASSERT_TRUE(host.pumpUntil([&] { return rec.has(WebSocketEventType::Close); }));

        // An ASSERT, since the lines below index three events and must not run with fewer.
        ASSERT_EQ(rec.events.size(), 3u);
        EXPECT_EQ(rec.events[0].type, WebSocketEventType::Open);
        EXPECT_EQ(rec.events[1].type, WebSocketEventType::Message);
        EXPECT_EQ(rec.events[1].text, "echo:hello");
        EXPECT_EQ(rec.events[2].type, WebSocketEventType::Close);
        // close() without arguments gives the normal code 1000. When the server closes, its own
        // 4001 and its reason must reach the listener unchanged.
        EXPECT_EQ(rec.events[2].closeCode, clientCloses ? 1000 : 4001);
        if (!clientCloses) {
            EXPECT_EQ(rec.events[2].text, "server says bye");
        }
        EXPECT_EQ(ws->state(), net::WebSocketState::Closed);
        EXPECT_FALSE(ws->send("after close"));
    }
}

TEST_F(SocketsReal, FailedWebSocketAttemptEndsInOneClose) {
    // Two ways to fail: a well-formed address where the connection is refused, and text that is no
    // URL. Both still return a socket object and report through the listener, so callers need only
    // one path for failures.
    for (const std::string& url : {"ws://127.0.0.1:" + std::to_string(closedPort()) + "/", std::string("no url")}) {
        SCOPED_TRACE(url);
        Recorder rec;
        auto ws = net::WebSocket::connect(url, rec.listener());
        ASSERT_TRUE(host.pumpUntil([&] { return rec.has(WebSocketEventType::Close); }));
        drainEvents();  // nothing may follow the Close
        EXPECT_FALSE(rec.has(WebSocketEventType::Open));
        EXPECT_TRUE(rec.has(WebSocketEventType::Error));
        EXPECT_EQ(rec.count(WebSocketEventType::Close), 1);
        EXPECT_EQ(rec.events.back().type, WebSocketEventType::Close);
        // 1006 is the protocol's code for a connection that ended without a close frame. It is
        // reported locally and never sent.
        EXPECT_EQ(rec.events.back().closeCode, 1006);
        EXPECT_EQ(ws->state(), net::WebSocketState::Closed);
    }
}

// Servers that break a bound: each connection ends in one Error and one
// Close, and the server sees the connection go. The handshake deadline runs
// on the engine clock, moved 10 ms a turn.
TEST_F(SocketsReal, WebSocketServersPastABoundAreDropped) {
    using Mode = fixtures::HostileWebSocketServer::Mode;
    // One row per bound: the server's behaviour, the close code the client must report and a piece
    // of the error text. The numbers in the last two texts are limits this test leaves at their
    // defaults, so a change of default shows up here.
    struct Case {
        const char* name;
        Mode mode;
        int closeCode;
        std::string error;  // part of the Error's text
    } cases[] = {
        {"handshake never answered", Mode::StallHandshake, 1006, "no handshake answer within 1000 ms"},
        {"pings back to back", Mode::FloodPings, 1008, "more than 64 control frames in a second"},
        {"a 50 MB frame", Mode::HugeFrame, 1009, "a message of more than 8388608 bytes (a frame of 50000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::HostileWebSocketServer server(c.mode);
        Recorder rec;
        net::WebSocketLimits limits;
        // Has to agree with the "1000 ms" in the first case's text. At 10 ms a turn the deadline
        // passes after about 100 turns, without a real second of waiting.
        limits.handshakeTimeoutMs = 1000;
        auto ws = net::WebSocket::connect(server.url(), rec.listener(), limits);
        ASSERT_TRUE(host.pumpUntil([&] {
            host.advance(10);
            return rec.has(WebSocketEventType::Close);
        }));
        // The listener's Close shows only the client's side. The server must also lose the
        // connection, or a peer that broke a bound could go on sending.
        ASSERT_TRUE(host.pumpUntil([&] { return server.connectionsOpen() == 0; }));
        drainEvents();
        EXPECT_EQ(rec.count(WebSocketEventType::Error), 1);
        EXPECT_EQ(rec.count(WebSocketEventType::Close), 1);
        EXPECT_EQ(rec.events.back().type, WebSocketEventType::Close);
        EXPECT_EQ(rec.events.back().closeCode, c.closeCode);
        // The Error is searched for, not indexed, because its position depends on whether an Open
        // came before it.
        for (const auto& e : rec.events) {
            if (e.type == WebSocketEventType::Error) {
                EXPECT_NE(e.text.find(c.error), std::string::npos) << e.text;
            }
        }
        // Only the stalled handshake fails before Open. The other two servers answer it, so their
        // bounds are met on an open connection.
        EXPECT_EQ(rec.has(WebSocketEventType::Open), c.mode != Mode::StallHandshake);
        EXPECT_FALSE(rec.has(WebSocketEventType::Message));
        EXPECT_EQ(ws->state(), net::WebSocketState::Closed);
    }
}

// The client gives up while the server holds its handshake: one Close, with
// the client's code, and the server sees the connection go.
TEST_F(SocketsReal, AWebSocketClosedBeforeItsHandshakeIsAnsweredEndsInOneClose) {
    fixtures::HostileWebSocketServer server(fixtures::HostileWebSocketServer::Mode::StallHandshake);
    Recorder rec;
    auto ws = net::WebSocket::connect(server.url(), rec.listener());
    // The server holding a connection proves that TCP is up while the handshake is still
    // unanswered, which is the state this test needs before it closes.
    ASSERT_TRUE(host.pumpUntil([&] { return server.connectionsOpen() == 1; }));
    drainEvents();  // the request is written
    ws->close(4000, "giving up");
    ASSERT_TRUE(host.pumpUntil([&] { return rec.has(WebSocketEventType::Close); }));
    ASSERT_TRUE(host.pumpUntil([&] { return server.connectionsOpen() == 0; }));
    drainEvents();
    // The single event is the Close: giving up on purpose produces neither an Open nor an Error.
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].closeCode, 4000);
    EXPECT_EQ(ws->state(), net::WebSocketState::Closed);
}

// ---------------------------------------------------------------- UDP

TEST_F(SocketsReal, DatagramsArriveByAddressAndByName) {
    QUdpSocket receiver;
    // LocalHost is the IPv4 loopback address, so "localhost" must lead to that address for the
    // second datagram to arrive.
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    const int port = receiver.localPort();
    // The trailing underscore keeps the name apart from the fixture's host, which the loop body
    // also uses.
    for (const std::string host_ : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host_);
        const std::string line = "log line via " + host_;
        EXPECT_TRUE(net::sendDatagram(host_, port, line));
        // Each datagram is awaited and read before the next is sent, so the text compared belongs
        // to this round.
        ASSERT_TRUE(host.pumpUntil([&] { return receiver.hasPendingDatagrams(); }));
        EXPECT_EQ(receiver.receiveDatagram().data().toStdString(), line);
    }
    // Port 0 is no valid destination and is refused at the call.
    EXPECT_FALSE(net::sendDatagram("127.0.0.1", 0, "no port"));
}

// ---------------------------------------------------------------- TCP

TEST_F(SocketsReal, TcpReadsWholeLinesThenReportsClosed) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    net::TcpClient client;
    client.connect("127.0.0.1", server.serverPort());
    // Sent before the event loop has run, so the connection cannot be reported yet. Ok here means
    // accepted for later, and the text must come out first once the peer reads.
    EXPECT_EQ(client.send("queued while connecting\n"), net::TcpStatus::Ok);
    // Both ends are awaited, since the server's accept and the client's connected state may come
    // in different turns.
    ASSERT_TRUE(host.pumpUntil([&] { return server.hasPendingConnections() && client.isConnected(); }));
    QTcpSocket* peer = server.nextPendingConnection();

    // None means that the connection is up but no whole line is there, as opposed to Closed.
    EXPECT_EQ(client.readLine().status, net::TcpStatus::None);
    // Mixes both line ends and stops in the middle of a line. "\r\n" and "\n" must both be
    // stripped, and "part" must stay buffered in the client.
    peer->write("one\r\ntwo\npart");
    peer->flush();
    std::vector<std::string> lines;
    ASSERT_TRUE(host.pumpUntil([&] {
        // Reads until the status is no longer Ok and keeps the lines across turns, because TCP may
        // deliver the bytes in several pieces.
        for (auto r = client.readLine(); r.status == net::TcpStatus::Ok; r = client.readLine()) lines.push_back(r.line);
        return lines.size() >= 2;
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(client.readLine().status, net::TcpStatus::None);  // "part" has no line end yet

    EXPECT_EQ(client.send("hello\n"), net::TcpStatus::Ok);
    std::string received;
    ASSERT_TRUE(host.pumpUntil([&] {
        received += peer->readAll().toStdString();
        return received.find("hello\n") != std::string::npos;
    }));
    EXPECT_EQ(received, "queued while connecting\nhello\n");

    // "ial\n" completes the "part" held since the first write and gives "partial". "last" has no
    // line end and is handed out as a line only because the peer closes.
    peer->write("ial\nlast");
    // Qt writes out pending data before it disconnects, so the text above still arrives.
    peer->disconnectFromHost();
    lines.clear();
    // Declared outside the lambda to keep the last status between turns. Closed may come only
    // after the buffered lines have been read, otherwise "partial" and "last" would be lost.
    net::TcpRead r;
    ASSERT_TRUE(host.pumpUntil([&] {
        for (r = client.readLine(); r.status == net::TcpStatus::Ok; r = client.readLine()) lines.push_back(r.line);
        return r.status == net::TcpStatus::Closed;
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"partial", "last"}));
    EXPECT_EQ(client.send("x"), net::TcpStatus::Closed);
}

TEST_F(SocketsReal, TcpToAClosedPortReportsClosed) {
    net::TcpClient client;
    EXPECT_EQ(client.readLine().status, net::TcpStatus::Closed);  // never connected
    client.connect("127.0.0.1", closedPort());
    // Polled because the refusal arrives through the event loop. After it, the client reports the
    // same status as one that never connected.
    ASSERT_TRUE(host.pumpUntil([&] { return client.readLine().status == net::TcpStatus::Closed; }));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.send("x"), net::TcpStatus::Closed);
}

// ---------------------------------------------------------------- reachability

TEST_F(SocketsReal, ReachabilityWithoutPlatformReportsCountsAsReachable) {
    const net::Reachability now = net::reachability();
    // The answer depends on the machine when the platform does report changes, so reachability is
    // only asserted when it does not.
    if (!net::reachabilityChangesReported()) {
        EXPECT_TRUE(now.isReachable);
    }
    // Holds on either kind of platform: a connection is attributed to Wi-Fi or to cellular, or to
    // neither, but not to both.
    EXPECT_FALSE(now.viaWiFi && now.viaCellular);
}

}  // namespace
