#pragma once
// WebSocket client.
//
// WebSocket::connect starts a connection; events reach the listener on the main
// thread (through engine::guard): Open, Message for each text (or binary)
// message, Error when something went wrong, and one final Close. A connection
// attempt that fails also ends in a Close (after an Error). There is no
// reconnection here: the owner decides whether and when to connect again.
// Dropping the last reference to a WebSocket closes it without further events.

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

class WebSocket {
public:
    // Starts connecting to a ws:// or wss:// URL.
    static std::shared_ptr<WebSocket> connect(const std::string& url, WebSocketListener listener);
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
