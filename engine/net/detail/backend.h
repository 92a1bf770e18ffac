#pragma once
// The network backends behind http.h, websocket.h, sockets.h and
// reachability.h: one interface per facility, with a real implementation over
// the platform's network stack and recording fakes for tests (fake.h).
//
// The front end (ids, listeners, cancellation, engine::guard) lives above the
// backends; a backend only moves bytes and reports back on the main thread.
// A backend never reports from inside the call that started the work (start,
// open, connect): reports come from the event loop or from a test's call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/http.h"
#include "engine/net/reachability.h"
#include "engine/net/sockets.h"
#include "engine/net/websocket.h"

namespace engine::net {

using ConnectionId = std::uint64_t;  // never 0

// The address without its query, which may carry a signature: what a log line shows.
inline std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

class HttpBackend {
public:
    using Done = std::function<void(HttpReply reply)>;
    virtual ~HttpBackend() = default;
    // Runs the request and calls done once with the reply (id and url may be left unset).
    virtual void start(RequestId id, const HttpRequest& request, Done done) = 0;
    // Stops the request; done is not called afterwards.
    virtual void cancel(RequestId id) = 0;
};

class WebSocketBackend {
public:
    using Sink = std::function<void(const WebSocketEvent& event)>;
    virtual ~WebSocketBackend() = default;
    // Holds the server to `limits` as far as it reads frames itself; the
    // front end keeps the handshake deadline and checks each message's size.
    virtual void open(ConnectionId id, const std::string& url, const WebSocketLimits& limits, Sink sink) = 0;
    virtual bool send(ConnectionId id, const std::string& text) = 0;
    // Starts the closing handshake; the sink gets the Close event.
    virtual void close(ConnectionId id, int code, const std::string& reason) = 0;
    // Ends the connection without any further event and forgets it.
    virtual void drop(ConnectionId id) = 0;
};

class UdpBackend {
public:
    virtual ~UdpBackend() = default;
    virtual bool send(const std::string& host, int port, const std::string& data) = 0;
};

class TcpBackend {
public:
    virtual ~TcpBackend() = default;
    virtual void connect(ConnectionId id, const std::string& host, int port) = 0;
    virtual bool isConnected(ConnectionId id) const = 0;
    virtual TcpRead readLine(ConnectionId id) = 0;
    virtual TcpStatus send(ConnectionId id, const std::string& data) = 0;
    // Closes and forgets the connection.
    virtual void close(ConnectionId id) = 0;
};

class ReachabilityBackend {
public:
    // host: the host the change is for; "" for the network as a whole.
    using Sink = std::function<void(const Reachability& status, const std::string& host)>;
    virtual ~ReachabilityBackend() = default;
    virtual Reachability current() = 0;
    virtual bool reportsChanges() = 0;
    virtual void setSink(Sink sink) = 0;  // an empty sink stops the reports
};

struct Backends {
    std::unique_ptr<HttpBackend> http;
    std::unique_ptr<WebSocketBackend> webSocket;
    std::unique_ptr<UdpBackend> udp;
    std::unique_ptr<TcpBackend> tcp;
    std::unique_ptr<ReachabilityBackend> reachability;
};

// Installs the real backends (true) or the recording fakes (false), ending
// whatever the previous backends had in flight. Before any install, the first
// use installs the real ones.
void installBackend(bool real);
// Installs the given backends; a missing one is taken from the real set.
void installBackends(Backends backends);
// Ends everything in flight (no listener runs afterwards), drops every
// reachability listener and uninstalls the backends.
void resetBackend();

}  // namespace engine::net
