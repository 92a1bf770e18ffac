// The network front end: request ids, listeners, cancellation and guarded
// delivery over whichever backends are installed.
#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/errors.h"
#include "engine/net/detail/backend.h"
#include "engine/net/detail/backends_qt.h"
#include "engine/net/fake.h"
#include "engine/time/timers.h"

namespace engine::net {

// Gives callers request ids and connection objects, and passes their calls to backends that are
// real or fake, installed on first use. Shared state lives in netState(), where an entry in
// pending, sockets or tcpLive means that the request or connection is still live. Answers and
// events look up their entry or check ended before a listener runs, so late ones are dropped. A
// WebSocket handle owns its Impl, while the registry and the callbacks hold weak references.
// Replacing the backends first ends everything in flight through endAll().
struct WebSocket::Impl {
    ConnectionId id = 0;
    std::string url;
    WebSocketListener listener;
    WebSocketLimits limits;
    WebSocketState state = WebSocketState::Connecting;
    bool ended = false;  // closed or dropped: no more events
    engine::time::TimerId handshakeTimer = 0;

    void stopHandshakeTimer() {
        if (handshakeTimer) engine::time::cancelTimer(handshakeTimer);
        handshakeTimer = 0;
    }
};

namespace {

// Ids start at 1, which leaves 0 free for "none". WebSocket and TCP connections draw from the same
// counter, and neither counter is reset when backends change.
struct State {
    Backends backends;
    bool installed = false;
    // The fake pointers do not own anything: each points into the matching member of backends, or
    // is null when that backend is not a fake.
    FakeHttp* fakeHttp = nullptr;
    FakeWebSocketServer* fakeWebSockets = nullptr;
    FakeUdp* fakeUdp = nullptr;
    FakeTcp* fakeTcp = nullptr;
    FakeReachability* fakeReachability = nullptr;

    RequestId nextRequest = 1;
    std::unordered_map<RequestId, HttpListener> pending;
    ConnectionId nextConnection = 1;
    // Weak, so that the registry does not keep a connection alive after its WebSocket handle is
    // gone.
    std::unordered_map<ConnectionId, std::weak_ptr<WebSocket::Impl>> sockets;
    std::unordered_set<ConnectionId> tcpLive;
    int nextReachabilityListener = 1;
    struct WatchedHost {
        std::string host;  // "" = the network as a whole
        ReachabilityListener listener;
    };
    std::map<int, WatchedHost> reachabilityListeners;
};

// Never destroyed: the backends may hold Qt objects that must not outlive the
// application object at exit.
State& netState() {
    static State* s = new State;
    return *s;
}

void ensureInstalled() {
    if (!netState().installed) installBackend(true);
}

// Ends everything in flight on the current backends without running listeners.
void endAll() {
    State& s = netState();
    if (!s.installed) return;
    // The map is emptied before the backend is called, so a callback arriving during cancel()
    // finds no listener. The clear() is needed because a moved-from map has no guaranteed content.
    auto pending = std::move(s.pending);
    s.pending.clear();
    for (auto& [id, listener] : pending) s.backends.http->cancel(id);
    auto sockets = std::move(s.sockets);
    s.sockets.clear();
    for (auto& [id, weak] : sockets) {
        if (auto impl = weak.lock()) {
            // Marked before drop(), so an event or a handshake timer that still comes is ignored,
            // and later calls on the handle do not reach a backend.
            impl->ended = true;
            impl->state = WebSocketState::Closed;
        }
        s.backends.webSocket->drop(id);
    }
    auto tcp = std::move(s.tcpLive);
    s.tcpLive.clear();
    for (ConnectionId id : tcp) s.backends.tcp->close(id);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters because tolower() is undefined for negative char values, which
               // bytes above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A change of the whole network reaches every listener; a host's change only
// the listeners of that host.
void notifyReachability(const Reachability& status, const std::string& host) {
    // Copies the listeners first, so one may add or remove listeners without breaking the loop.
    // One removed during a round can therefore still hear that round.
    std::vector<ReachabilityListener> listeners;
    for (auto& [id, w] : netState().reachabilityListeners) {
        if (host.empty() || equalNoCase(host, w.host)) listeners.push_back(w.listener);
    }
    for (auto& l : listeners) guard("reachability listener", [&] { l(status); });
}

}  // namespace

// ---------------------------------------------------------------- install

void installBackends(Backends backends) {
    State& s = netState();
    // Must run while the old backends are still in place, since they have to cancel their own
    // requests and connections. Reachability listeners are kept and hear the new backend.
    endAll();
    if (s.installed && s.backends.reachability) s.backends.reachability->setSink({});
    if (!backends.http) backends.http = qt::makeHttpBackend();
    if (!backends.webSocket) backends.webSocket = qt::makeWebSocketBackend();
    if (!backends.udp) backends.udp = qt::makeUdpBackend();
    if (!backends.tcp) backends.tcp = qt::makeTcpBackend();
    if (!backends.reachability) backends.reachability = qt::makeReachabilityBackend();
    // Taken before the move below; that hands over ownership without moving the objects, so these
    // pointers stay valid.
    s.fakeHttp = dynamic_cast<FakeHttp*>(backends.http.get());
    s.fakeWebSockets = dynamic_cast<FakeWebSocketServer*>(backends.webSocket.get());
    s.fakeUdp = dynamic_cast<FakeUdp*>(backends.udp.get());
    s.fakeTcp = dynamic_cast<FakeTcp*>(backends.tcp.get());
    s.fakeReachability = dynamic_cast<FakeReachability*>(backends.reachability.get());
    s.backends = std::move(backends);
    s.installed = true;
    // Attached last, so a change reported at once already finds the new state installed.
    s.backends.reachability->setSink(notifyReachability);
}

// With real set, the empty members are filled with the Qt backends by installBackends().
void installBackend(bool real) {
    Backends b;
    if (!real) {
        b.http = std::make_unique<FakeHttp>();
        b.webSocket = std::make_unique<FakeWebSocketServer>();
        b.udp = std::make_unique<FakeUdp>();
        b.tcp = std::make_unique<FakeTcp>();
        b.reachability = std::make_unique<FakeReachability>();
    }
    installBackends(std::move(b));
}

// Unlike installBackends(), this also forgets the reachability listeners and leaves no backend;
// the next call that needs one installs the real set.
void resetBackend() {
    State& s = netState();
    endAll();
    s.reachabilityListeners.clear();
    if (!s.installed) return;
    s.backends.reachability->setSink({});
    s.backends = Backends{};
    s.fakeHttp = nullptr;
    s.fakeWebSockets = nullptr;
    s.fakeUdp = nullptr;
    s.fakeTcp = nullptr;
    s.fakeReachability = nullptr;
    s.installed = false;
}

FakeHttp* fakeHttp() { return netState().fakeHttp; }
FakeWebSocketServer* fakeWebSockets() { return netState().fakeWebSockets; }
FakeUdp* fakeUdp() { return netState().fakeUdp; }
FakeTcp* fakeTcp() { return netState().fakeTcp; }
FakeReachability* fakeReachability() { return netState().fakeReachability; }

// ---------------------------------------------------------------- HTTP

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
    // The first match wins, so later headers of the same name are ignored.
    for (const auto& [key, value] : headers) {
        if (equalNoCase(key, name)) return value;
    }
    return std::nullopt;
}

const char* methodName(Method method) {
    switch (method) {
        case Method::Get: return "GET";
        case Method::Put: return "PUT";
        case Method::Post: return "POST";
        case Method::Delete: return "DELETE";
    }
    // Reached only by a value outside the enum.
    return "GET";
}

// Fills in the defaults, registers the listener and starts the exchange. The returned id also
// comes back in reply.id and can be given to cancel() until the reply is delivered.
RequestId request(HttpRequest req, HttpListener listener) {
    ensureInstalled();
    State& s = netState();
    if (req.timeoutMs <= 0) req.timeoutMs = kDefaultTimeoutMs;
    // Zero stands for "not set" and takes the bound that fits the kind of request.
    if (req.maxBodyBytes == 0) req.maxBodyBytes = req.download ? kDefaultMaxDownloadBytes : kDefaultMaxBodyBytes;
    const RequestId id = s.nextRequest++;
    // Registered before start(), so that even an answer given inside that call would find its
    // listener.
    s.pending.emplace(id, std::move(listener));
    s.backends.http->start(id, req, [id, url = req.url, limit = req.maxBodyBytes](HttpReply reply) {
        auto& pending = netState().pending;
        auto it = pending.find(id);
        if (it == pending.end()) return;  // cancelled
        // Moved out and erased before it runs, so the listener can make new requests, and cancel()
        // on its own id returns false.
        HttpListener l = std::move(it->second);
        pending.erase(it);
        reply.id = id;
        if (reply.url.empty()) reply.url = url;
        // A backend that holds the whole body is held to the bound here too.
        if (!reply.tooLarge && reply.response.size() > limit) reply.tooLarge = true;
        // With a limit of 10, a response of 11 bytes arrives as an error with no body and the text
        // "The answer is larger than 10 bytes". A backend that sets tooLarge itself gets its
        // message here too.
        if (reply.tooLarge) {
            reply.isError = true;
            reply.response.clear();
            reply.filePath.clear();
            reply.errorText = "The answer is larger than " + std::to_string(limit) + " bytes";
            log("http: " + withoutQuery(url) + ": " + reply.errorText + "; dropped");
        }
        if (l) guard("network reply", [&] { l(reply); });
    });
    return id;
}

RequestId get(const std::string& url, HttpListener listener, Headers headers) {
    return request({Method::Get, url, std::move(headers), {}, kDefaultTimeoutMs, std::nullopt}, std::move(listener));
}

RequestId post(const std::string& url, std::string body, HttpListener listener, Headers headers) {
    return request({Method::Post, url, std::move(headers), std::move(body), kDefaultTimeoutMs, std::nullopt},
                   std::move(listener));
}

RequestId put(const std::string& url, std::string body, HttpListener listener, Headers headers) {
    return request({Method::Put, url, std::move(headers), std::move(body), kDefaultTimeoutMs, std::nullopt},
                   std::move(listener));
}

RequestId download(const std::string& url, const std::string& folder, const std::string& fileName,
                   HttpListener listener, Headers headers) {
    return request({Method::Get, url, std::move(headers), {}, kDefaultTimeoutMs, DownloadTarget{folder, fileName}},
                   std::move(listener));
}

// False for an id that is unknown, already answered or already cancelled. The listener is removed
// first, so the backend cannot reach it while cancelling.
bool cancel(RequestId id) {
    State& s = netState();
    auto it = s.pending.find(id);
    if (it == s.pending.end()) return false;
    s.pending.erase(it);
    s.backends.http->cancel(id);
    return true;
}

std::size_t pendingRequests() { return netState().pending.size(); }

// ---------------------------------------------------------------- WebSocket

namespace {

// The caller must hold the Impl through its own shared_ptr, because the listener may destroy the
// WebSocket that owns it.
void deliver(const std::shared_ptr<WebSocket::Impl>& impl, const WebSocketEvent& event) {
    WebSocketListener l = impl->listener;
    if (l) guard("websocket listener", [&] { l(event); });
}

// Ends a connection that broke a bound: one log line, the Error, the Close.
void dropForBound(const std::shared_ptr<WebSocket::Impl>& impl, const std::string& why, int code) {
    State& s = netState();
    impl->stopHandshakeTimer();
    // Set before the listener runs, so calls it makes on the socket see a closed connection and
    // later backend events are ignored.
    impl->ended = true;
    impl->state = WebSocketState::Closed;
    // The erase lets the backend be told once at most, and only while it still knows this id.
    if (s.sockets.erase(impl->id) && s.installed) s.backends.webSocket->drop(impl->id);
    log("websocket: " + withoutQuery(impl->url) + ": " + why + "; dropped");
    deliver(impl, {WebSocketEventType::Error, why, false, 0});
    deliver(impl, {WebSocketEventType::Close, {}, false, code});
}

}  // namespace

std::shared_ptr<WebSocket> WebSocket::connect(const std::string& url, WebSocketListener listener,
                                              WebSocketLimits limits) {
    ensureInstalled();
    State& s = netState();
    auto impl = std::make_shared<Impl>();
    impl->id = s.nextConnection++;
    impl->url = url;
    impl->listener = std::move(listener);
    impl->limits = limits;
    // Registered before open(), so a Close reported during that call can remove the entry.
    s.sockets.emplace(impl->id, impl);
    std::weak_ptr<Impl> weak = impl;
    auto socket = std::shared_ptr<WebSocket>(new WebSocket(impl));
    // The callback holds a weak reference; a strong one would keep the connection state alive in
    // the backend after the handle is destroyed.
    s.backends.webSocket->open(impl->id, url, limits, [weak](const WebSocketEvent& event) {
        auto impl = weak.lock();  // keeps it alive while its listener runs
        if (!impl || impl->ended) return;
        switch (event.type) {
            case WebSocketEventType::Open:
                impl->stopHandshakeTimer();
                impl->state = WebSocketState::Open;
                break;
            case WebSocketEventType::Message:
                // A backend that holds whole messages is held to the bound here.
                if (event.text.size() > impl->limits.maxMessageBytes) {
                    dropForBound(impl,
                                 "a message of " + std::to_string(event.text.size()) + " bytes, over the bound of " +
                                     std::to_string(impl->limits.maxMessageBytes),
                                 1009);
                    return;
                }
                break;
            case WebSocketEventType::Close:
                impl->stopHandshakeTimer();
                impl->state = WebSocketState::Closed;
                impl->ended = true;
                // No drop() here, because the backend itself reported the end.
                netState().sockets.erase(impl->id);
                break;
            default: break;
        }
        // The state is updated above before this call, so a listener that asks for state() sees
        // the new value. Error events pass through and do not end the connection by themselves.
        deliver(impl, event);
    });
    // A server that takes the connection and never answers the handshake.
    if (!impl->ended) {
        impl->handshakeTimer = engine::time::after(
            limits.handshakeTimeoutMs,
            [weak] {
                auto impl = weak.lock();
                if (!impl || impl->ended) return;
                // The timer has fired, so its id is cleared before dropForBound() would try to
                // cancel it.
                impl->handshakeTimer = 0;
                // Covers an Open that came during open(), before there was a timer to stop.
                if (impl->state == WebSocketState::Open) return;
                dropForBound(impl,
                             "no handshake answer within " +
                                 std::to_string(static_cast<long long>(impl->limits.handshakeTimeoutMs)) + " ms",
                             1006);
            },
            impl);
    }
    return socket;
}

WebSocket::WebSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Ends the connection silently: no Close event is delivered, since ended is set first.
WebSocket::~WebSocket() {
    impl_->stopHandshakeTimer();
    if (impl_->ended) return;
    impl_->ended = true;
    impl_->state = WebSocketState::Closed;
    State& s = netState();
    if (s.sockets.erase(impl_->id) && s.installed) s.backends.webSocket->drop(impl_->id);
}

// Nothing is queued before the handshake is done; a send while Connecting or Closing returns
// false.
bool WebSocket::send(const std::string& text) {
    if (impl_->ended || impl_->state != WebSocketState::Open) return false;
    return netState().backends.webSocket->send(impl_->id, text);
}

// Starts the closing only. The socket stays in Closing until the backend reports Close, and a
// second call meanwhile is ignored.
void WebSocket::close(int code, const std::string& reason) {
    if (impl_->ended || impl_->state == WebSocketState::Closing) return;
    impl_->state = WebSocketState::Closing;
    netState().backends.webSocket->close(impl_->id, code, reason);
}

WebSocketState WebSocket::state() const { return impl_->state; }
const std::string& WebSocket::url() const { return impl_->url; }

// ---------------------------------------------------------------- UDP and TCP

bool sendDatagram(const std::string& host, int port, const std::string& data) {
    // Port 0 and anything above 65535 are refused before a backend is installed.
    if (host.empty() || port <= 0 || port > 65535) return false;
    ensureInstalled();
    return netState().backends.udp->send(host, port, data);
}

TcpClient::TcpClient() = default;
TcpClient::~TcpClient() { close(); }

void TcpClient::connect(const std::string& host, int port) {
    close();
    ensureInstalled();
    State& s = netState();
    // Each attempt gets a fresh id, so nothing left from an earlier connection can be taken for
    // this one.
    id_ = s.nextConnection++;
    s.tcpLive.insert(id_);
    s.backends.tcp->connect(id_, host, port);
}

bool TcpClient::isConnected() const {
    const State& s = netState();
    // The live check comes first: after resetBackend() there is no TCP backend to ask, but tcpLive
    // is empty then.
    return s.tcpLive.count(id_) && s.backends.tcp->isConnected(id_);
}

TcpRead TcpClient::readLine() {
    State& s = netState();
    // A connection the peer closed stays in tcpLive until close() is called, so the backend can
    // still hand out its buffered lines.
    if (!s.tcpLive.count(id_)) return {TcpStatus::Closed, {}};
    return s.backends.tcp->readLine(id_);
}

TcpStatus TcpClient::send(const std::string& data) {
    State& s = netState();
    if (!s.tcpLive.count(id_)) return TcpStatus::Closed;
    return s.backends.tcp->send(id_, data);
}

void TcpClient::close() {
    State& s = netState();
    // erase() returns 1 only the first time, which makes repeated calls and the destructor after
    // an explicit close harmless.
    if (id_ && s.tcpLive.erase(id_)) s.backends.tcp->close(id_);
}

// ---------------------------------------------------------------- reachability

Reachability reachability() {
    ensureInstalled();
    return netState().backends.reachability->current();
}

bool reachabilityChangesReported() {
    ensureInstalled();
    return netState().backends.reachability->reportsChanges();
}

int addReachabilityListener(ReachabilityListener listener) { return addReachabilityListener("", std::move(listener)); }

// Installing first ensures that a sink is attached to report changes. Ids grow from 1 and are not
// reused.
int addReachabilityListener(const std::string& host, ReachabilityListener listener) {
    ensureInstalled();
    State& s = netState();
    const int id = s.nextReachabilityListener++;
    s.reachabilityListeners.emplace(id, State::WatchedHost{host, std::move(listener)});
    return id;
}

// An unknown id is ignored.
void removeReachabilityListener(int id) { netState().reachabilityListeners.erase(id); }

}  // namespace engine::net
