#pragma once
// WebSocket client.
//
// WebSocket::connect starts a connection; events reach the listener on the main
// thread (through engine::guard): Open, Message for each text (or binary)
// message, Error when something went wrong, and one final Close. A connection
// attempt that fails also ends in a Close (after an Error). There is no
// reconnection here: the owner decides whether and when to connect again.
// Dropping the last reference to a WebSocket closes it without further events.
//
// Everything the server sends is bounded (WebSocketLimits): past a bound the
// connection is dropped with one log line, an Error and the Close.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::net {

enum class WebSocketEventType { Open, Message, Close, Error };

struct WebSocketEvent {
    WebSocketEventType type = WebSocketEventType::Open;
    std::string text;     // Message: the message; Close: the reason; Error: the error text
    bool binary = false;  // Message: it came as a binary frame
    int closeCode = 0;    // Close: the close code (1000 normal, 1006 no close frame)
};

using WebSocketListener = std::function<void(const WebSocketEvent&)>;

enum class WebSocketState { Connecting, Open, Closing, Closed };

struct WebSocketLimits {
    // From connect until the server's handshake answer, on the engine clock;
    // past it the attempt ends in Close 1006.
    double handshakeTimeoutMs = 10000;
    // One message, whole or in fragments. A frame that announces more is
    // refused before its payload is read: Close 1009.
    std::uint64_t maxMessageBytes = 8ull << 20;
    // Control frames (ping, pong) taken within one second of the engine
    // clock; a server that floods them is dropped: Close 1008.
    int maxControlFramesPerSecond = 64;
    // Bytes written and not yet taken by the server (our pongs to its pings
    // among them); a server that stops reading is dropped: Close 1008.
    std::uint64_t maxUnsentBytes = 16ull << 20;
};

class WebSocket {
public:
    // Starts connecting to a ws:// or wss:// URL.
    static std::shared_ptr<WebSocket> connect(const std::string& url, WebSocketListener listener,
                                              WebSocketLimits limits = {});
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Sends a text message; false when the connection is not open.
    bool send(const std::string& text);
    // Starts the closing handshake; the Close event follows.
    void close(int code = 1000, const std::string& reason = {});

    WebSocketState state() const;
    const std::string& url() const;

    struct Impl;

private:
    explicit WebSocket(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine::net
