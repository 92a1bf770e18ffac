#pragma once
// UDP datagrams and a line-based TCP client.

#include <cstdint>
#include <memory>
#include <string>

namespace engine::net {

// Sends one datagram. `host` is an IP address or a name (looked up once, in
// the background; datagrams sent meanwhile wait for the answer). False when
// the datagram could not be handed to the system.
bool sendDatagram(const std::string& host, int port, const std::string& data);

enum class TcpStatus {
    Ok,      // read: `line` holds a line; send: the data was queued
    None,    // read only: no whole line yet
    Closed,  // the connection is closed (or never opened, or failed)
};

struct TcpRead {
    TcpStatus status = TcpStatus::None;
    std::string line;  // without its line end ("\n" or "\r\n")
};

// A TCP client connection read line by line without blocking. Data arrives
// while the main loop runs; reads and writes never wait.
class TcpClient {
public:
    TcpClient();
    ~TcpClient();  // closes
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Starts connecting (closing any earlier connection of this client).
    // Data sent while connecting goes out once connected.
    void connect(const std::string& host, int port);
    bool isConnected() const;  // the connection is established
    // The next whole line, None when there is none yet, Closed when the peer
    // closed (after every buffered line has been read) or the connection failed.
    TcpRead readLine();
    // Queues data for sending; Closed when there is no connection.
    TcpStatus send(const std::string& data);
    void close();

private:
    std::uint64_t id_ = 0;
};

}  // namespace engine::net
