// The TCP line loop against a loopback line server: lines printed, queued
// entries written once, reconnecting after the peer closes, and stopping.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/sockets.h"
#include "engine/time/timers.h"
#include "qd/app.h"
#include "qd/p2p/p2p.h"

namespace {

namespace net = engine::net;

// A loopback TCP server polled without blocking: accepts peers, writes to
// them, reads what they sent and drops them.
class LineServer {
public:
    // Binding to port 0 lets the system pick a free port, and getsockname then reads back which
    // one, so tests never compete for a fixed number. Each step runs only if the one before
    // succeeded; after a failure port_ stays 0 and ok() is false.
    LineServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
        socklen_t len = sizeof a;
        if (ok_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
    }
    ~LineServer() {
        for (auto& p : peers_) {
            if (p.fd >= 0) ::close(p.fd);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_ && port_ > 0; }
    int port() const { return port_; }
    // Accepts a waiting peer; false when none waits.
    bool accept() {
        // On Linux an accepted socket does not inherit the non-blocking flag from the listener, so
        // it is asked for again. Without it, received() would hang as soon as a peer had nothing
        // more to send.
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK);
        if (c < 0) return false;
        peers_.push_back({c, ""});
        return true;
    }
    std::size_t peers() const { return peers_.size(); }
    void write(std::size_t peer, const std::string& data) { ::send(peers_.at(peer).fd, data.data(), data.size(), 0); }
    // The entry stays in the list with fd -1, so the other peers keep their index and the next
    // connection becomes peer 1. The -1 also keeps received() and the destructor away from a
    // descriptor that is already closed.
    void drop(std::size_t peer) {
        ::close(peers_.at(peer).fd);
        peers_.at(peer).fd = -1;
    }
    // Everything the peer has sent so far.
    const std::string& received(std::size_t peer) {
        auto& p = peers_.at(peer);
        char buf[512];
        // Reads until recv has nothing more to give, whether because no data waits or because the
        // peer has closed. Text adds up in p.data over several calls, so a message arriving in
        // pieces still compares as one string.
        for (ssize_t n; p.fd >= 0 && (n = ::recv(p.fd, buf, sizeof buf, 0)) > 0;) p.data.append(buf, n);
        return p.data;
    }

private:
    struct Peer {
        int fd;
        std::string data;
    };
    int fd_ = -1, port_ = 0;
    bool ok_ = false;
    std::vector<Peer> peers_;
};

class TcpPollLoop : public ::testing::Test {
protected:
    // The option has to be set before the host is constructed, hence the lambda that is called on
    // the spot. The tests need real sockets, since the client talks to an actual listener on the
    // loopback address.
    engine::host::TestHost host{[] {
        engine::host::TestHostOptions o;
        o.realNetwork = true;
        return o;
    }()};
    LineServer server;
    std::shared_ptr<net::TcpClient> client = std::make_shared<net::TcpClient>();
    std::vector<std::string> console;

    void SetUp() override {
        ASSERT_TRUE(server.ok());
        qd::resetApp();
        qd::app().debuglog->setConsole([this](const std::string& line) { console.push_back(line); });
    }
    void connect() {
        client->connect("127.0.0.1", server.port());
        // Waits for both ends: the client reports the connection, and the server has taken it from
        // its queue. The peers() test comes first so that accept() is not called again once a peer
        // is there.
        ASSERT_TRUE(host.pumpUntil([&] { return client->isConnected() && (server.peers() > 0 || server.accept()); }));
    }
    // Polls (one loop step per round) until pred holds.
    bool pollUntil(const std::function<bool()>& pred) {
        // Sockets need real time and the loop's timer needs the host's clock, so each round serves
        // both. The 100 ms step matches the loop's period.
        return host.pumpUntil([&] {
            host.advance(100);
            return pred();
        });
    }
    // The console receives whatever the application logs, so only lines carrying a received text
    // are kept.
    std::vector<std::string> printed() const {
        std::vector<std::string> out;
        for (const auto& line : console) {
            if (line.find("thisData: ") != std::string::npos) out.push_back(line);
        }
        return out;
    }
};

TEST_F(TcpPollLoop, PrintsWholeLinesAndWritesEachQueuedEntryOnce) {
    connect();
    auto outgoing = std::make_shared<qd::p2p::TcpOutgoing>(qd::p2p::TcpOutgoing{"hello\n", "second\n"});
    auto stop = qd::p2p::tcpPollLoop(client, "127.0.0.1", server.port(), {}, outgoing);

    server.write(0, "one\r\ntwo\npart");
    // The two queued entries come to 6 + 7 = 13 bytes, so 13 received bytes mean that both have
    // arrived. The carriage return of the first line is stripped, and "part" is held back because
    // its line has not ended.
    ASSERT_TRUE(pollUntil([&] { return printed().size() >= 2 && server.received(0).size() >= 13; }));
    EXPECT_EQ(printed(), (std::vector<std::string>{"[def]  thisData: one", "[def]  thisData: two"}));
    EXPECT_TRUE(outgoing->empty());

    server.write(0, "ial\n");
    ASSERT_TRUE(pollUntil([&] { return printed().size() >= 3; }));
    EXPECT_EQ(printed().back(), "[def]  thisData: partial");
    // The exact comparison comes after at least one further poll, so an entry sent again would
    // show up as extra text.
    EXPECT_EQ(server.received(0), "hello\nsecond\n");  // written once, not on every poll
    stop();
}

TEST_F(TcpPollLoop, ReconnectsTheSameConnectionWhenThePeerCloses) {
    connect();
    auto stop = qd::p2p::tcpPollLoop(client, "127.0.0.1", server.port());

    server.write(0, "last words\n");
    // The close follows the text at once, so the client may find the line and the end of the
    // connection in the same poll. The line must still be printed, and only once, before the
    // reconnect.
    server.drop(0);
    ASSERT_TRUE(pollUntil([&] { return server.peers() > 1 || server.accept(); }));
    ASSERT_TRUE(pollUntil([&] { return client->isConnected(); }));
    EXPECT_EQ(printed(), std::vector<std::string>{"[def]  thisData: last words"});

    server.write(1, "again\n");
    ASSERT_TRUE(pollUntil([&] { return printed().size() >= 2; }));
    EXPECT_EQ(printed().back(), "[def]  thisData: again");
    stop();
}

TEST_F(TcpPollLoop, ClosedReadsAndWritesReconnectAndRetryOnce) {
    // The connection is closed from the start; the reconnect connects only once allowed to.
    struct Call {
        net::TcpClient* connection;
        std::string host;
        int port;
    };
    std::vector<Call> calls;
    bool reachable = false;
    auto outgoing = std::make_shared<qd::p2p::TcpOutgoing>(qd::p2p::TcpOutgoing{"queued\n"});
    // Other timers may be running already, so the test compares against this count and not against
    // fixed totals.
    const std::size_t timersBefore = engine::time::timerCount();
    auto stop = qd::p2p::tcpPollLoop(
        client, "127.0.0.1", server.port(),
        [&](net::TcpClient& c, const std::string& h, int p) {
            calls.push_back({&c, h, p});
            if (reachable) c.connect(h, p);
        },
        outgoing);
    EXPECT_EQ(engine::time::timerCount(), timersBefore + 1);
    // Stops one millisecond short of the first poll: starting the loop must not read or reconnect
    // by itself. The next millisecond completes the 100 and triggers exactly one poll.
    host.advance(99);
    EXPECT_TRUE(calls.empty());
    host.advance(1);
    // One reconnect for the read, one for the write; the entry waits.
    ASSERT_EQ(calls.size(), 2u);
    for (const Call& c : calls) {
        EXPECT_EQ(c.connection, client.get());
        EXPECT_EQ(c.host, "127.0.0.1");
        EXPECT_EQ(c.port, server.port());
    }
    EXPECT_EQ(*outgoing, qd::p2p::TcpOutgoing{"queued\n"});

    reachable = true;
    host.advance(100);  // the read reconnects; the entry goes out on the new connection
    // Only one call is added this time: the read's reconnect succeeds, so the write finds an open
    // connection and needs none of its own.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(outgoing->empty());
    ASSERT_TRUE(
        host.pumpUntil([&] { return (server.peers() > 0 || server.accept()) && server.received(0) == "queued\n"; }));

    stop();
    EXPECT_EQ(engine::time::timerCount(), timersBefore);
    // Stopping removes the timer and also closes the client. The 1000 ms that follow would have
    // room for ten polls, yet no further reconnect is recorded.
    EXPECT_EQ(client->send("x"), net::TcpStatus::Closed);
    host.advance(1000);
    EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
