#pragma once
// A polling loop over a line-based TCP client connection.
//
// Every 100 ms the loop reads every whole line that has arrived and prints
// each as "thisData: " + line, then writes what waits in its outgoing queue.
// When a read or a write finds the connection closed, the loop reconnects
// the same connection object and tries that read or write once more.
//
// The loop belongs to this module; nothing else in the framework starts it.
// It is declared here so that it can be exercised on its own.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/sockets.h"

namespace qd::p2p {

// Reconnects `connection` to host and port. The default connects it again.
using TcpReconnect = std::function<void(engine::net::TcpClient& connection, const std::string& host, int port)>;

// Entries waiting to be written, oldest first. An entry leaves the queue once
// the connection took it; one that could not be written waits for the next poll.
using TcpOutgoing = std::deque<std::string>;

// Starts polling `connection` (already connecting or connected) every 100 ms;
// returns the stop function, which cancels the poll timer and closes the
// connection. `outgoing` starts empty unless the caller shares a queue.
std::function<void()> tcpPollLoop(std::shared_ptr<engine::net::TcpClient> connection, std::string host, int port,
                                  TcpReconnect reconnect = {}, std::shared_ptr<TcpOutgoing> outgoing = {});

}  // namespace qd::p2p
