/*
 * Pumps a line-based TCP connection from a repeating timer: each poll first reads lines until none
 * is ready and prints them, then sends queued entries from the front. The state sits in one shared
 * Loop, held by both the timer callback and the returned stop function. A read or send that finds
 * the connection closed reconnects and is tried once more.
 */
#include "qd/p2p/p2p.h"

#include <utility>
#include <vector>

#include "engine/time/timers.h"
#include "qd/debuglog.h"

namespace qd::p2p {

namespace net = engine::net;

namespace {

constexpr double kPollMs = 100;

struct Loop {
    std::shared_ptr<net::TcpClient> connection;
    std::string host;
    int port = 0;
    TcpReconnect reconnect;
    std::shared_ptr<TcpOutgoing> outgoing;
    engine::time::TimerId timer = 0;

    void reconnectNow() { reconnect(*connection, host, port); }

    void poll() {
        std::vector<std::string> lines;
        for (;;) {
            net::TcpRead r = connection->readLine();
            if (r.status == net::TcpStatus::Closed) {
                reconnectNow();
                r = connection->readLine();
            }
            // A second Closed after the reconnect also ends the reading here, so a dead peer
            // cannot keep this loop spinning.
            if (r.status != net::TcpStatus::Ok) break;
            lines.push_back(std::move(r.line));
        }
        for (const auto& line : lines) print("thisData: " + line);

        // Written entries leave the queue, so that no entry goes out twice.
        while (!outgoing->empty()) {
            // This refers into the queue, so entry must not be used after pop_front.
            const std::string& entry = outgoing->front();
            net::TcpStatus s = connection->send(entry);
            if (s == net::TcpStatus::Closed) {
                reconnectNow();
                s = connection->send(entry);
            }
            if (s != net::TcpStatus::Ok) break;  // kept for the next poll
            outgoing->pop_front();
        }
    }
};

}  // namespace

std::function<void()> tcpPollLoop(std::shared_ptr<net::TcpClient> connection, std::string host, int port,
                                  TcpReconnect reconnect, std::shared_ptr<TcpOutgoing> outgoing) {
    // The caller gets a callable stop function even when there is nothing to poll.
    if (!connection) return [] {};
    auto loop = std::make_shared<Loop>();
    loop->connection = std::move(connection);
    loop->host = std::move(host);
    loop->port = port;
    loop->reconnect = reconnect ? std::move(reconnect)
                                : [](net::TcpClient& c, const std::string& h, int p) { c.connect(h, p); };
    loop->outgoing = outgoing ? std::move(outgoing) : std::make_shared<TcpOutgoing>();
    // The timer keeps the loop alive until the stop function cancels it.
    loop->timer = engine::time::every(kPollMs, [loop](const engine::time::TimerEvent&) { loop->poll(); });
    return [loop] {
        // Zeroing the id keeps a repeated stop from cancelling twice; close still runs on each
        // call.
        if (loop->timer != 0) engine::time::cancelTimer(loop->timer);
        loop->timer = 0;
        loop->connection->close();
    };
}

}  // namespace qd::p2p
