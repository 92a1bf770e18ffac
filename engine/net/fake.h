#pragma once
// The recording fakes of the network backends, for the test host.
//
// Each fake records what the code under test asked for and lets the test play
// the other side. Nothing is answered on its own: a request stays pending and
// a connection stays connecting until the test says otherwise, and every
// listener runs from inside the test's call. installBackend(false) installs
// them; the accessors below return the installed fakes, or null while the real
// backends are installed.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/detail/backend.h"

namespace engine::net {

// ---------------------------------------------------------------- HTTP

enum class FakeRequestState { Pending, Answered, Failed, Cancelled };

struct RecordedRequest {
    RequestId id = 0;
    Method method = Method::Get;
    std::string url;
    Headers headers;
    std::string body;
    int timeoutMs = kDefaultTimeoutMs;
    std::optional<DownloadTarget> download;
    std::uint64_t maxBodyBytes = 0;  // the bound the front end set
    FakeRequestState state = FakeRequestState::Pending;

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

struct FakeAnswer {
    int status = 200;
    std::string body;
    Headers headers;
};

class FakeHttp final : public HttpBackend {
public:
    // Every request in the order made (references stay valid until clear()).
    const std::deque<RecordedRequest>& requests() const { return requests_; }
    const RecordedRequest* find(RequestId id) const;
    const RecordedRequest* last() const;
    // The first pending request whose URL contains `urlPart` (any, when empty).
    const RecordedRequest* pending(std::string_view urlPart = {}) const;
    std::size_t pendingCount() const;

    // An HTTP answer. A download answered with a 2xx status is saved as its file.
    bool answer(RequestId id, FakeAnswer answer);
    bool answer(RequestId id, int status, std::string body, Headers headers = {});
    // No HTTP answer (refused, unreachable, TLS failure, ...).
    bool fail(RequestId id, std::string errorText = "Connection refused");
    bool timeOut(RequestId id);
    // Plays a server: answers every pending request, and those that the
    // listeners start meanwhile, with what `server` returns; a request it
    // returns nothing for stays pending. Returns the number answered.
    int answerAll(const std::function<std::optional<FakeAnswer>(const RecordedRequest&)>& server);

    void clear() {
        requests_.clear();
        done_.clear();
    }

    // HttpBackend
    void start(RequestId id, const HttpRequest& request, Done done) override;
    void cancel(RequestId id) override;

private:
    RecordedRequest* findMutable(RequestId id);
    bool finish(RequestId id, HttpReply reply, FakeRequestState state);
    std::deque<RecordedRequest> requests_;
    std::vector<std::pair<RequestId, Done>> done_;
};

// ---------------------------------------------------------------- WebSocket

enum class FakeConnectionState { Connecting, Open, Closed };

struct FakeWebSocketConnection {
    ConnectionId id = 0;
    std::string url;
    WebSocketLimits limits;  // as the client asked
    FakeConnectionState state = FakeConnectionState::Connecting;
    std::vector<std::string> sent;  // text messages the client sent
    bool closedByClient = false;
    bool dropped = false;  // the client went away without closing
    int closeCode = 0;
    std::string closeReason;
};

class FakeWebSocketServer final : public WebSocketBackend {
public:
    const std::deque<FakeWebSocketConnection>& connections() const { return connections_; }
    const FakeWebSocketConnection* find(ConnectionId id) const;
    const FakeWebSocketConnection* last() const;

    bool accept(ConnectionId id);                                                       // Open
    bool refuse(ConnectionId id, std::string errorText = "Connection refused");         // Error, Close 1006
    bool push(ConnectionId id, const std::string& text);                                // Message
    bool closeFromServer(ConnectionId id, int code = 1000, std::string reason = {});    // Close
    bool breakConnection(ConnectionId id, std::string errorText = "Connection reset");  // Error, Close 1006

    void clear() {
        connections_.clear();
        sinks_.clear();
    }

    // WebSocketBackend. A client's close ends in its Close event at once.
    void open(ConnectionId id, const std::string& url, const WebSocketLimits& limits, Sink sink) override;
    bool send(ConnectionId id, const std::string& text) override;
    void close(ConnectionId id, int code, const std::string& reason) override;
    void drop(ConnectionId id) override;

private:
    FakeWebSocketConnection* findMutable(ConnectionId id);
    void report(ConnectionId id, const WebSocketEvent& event);
    bool end(ConnectionId id, int code, std::string reason, const std::string* errorText);
    std::deque<FakeWebSocketConnection> connections_;
    std::vector<std::pair<ConnectionId, Sink>> sinks_;
};

// ---------------------------------------------------------------- UDP

struct RecordedDatagram {
    std::string host;
    int port = 0;
    std::string data;
};

class FakeUdp final : public UdpBackend {
public:
    const std::vector<RecordedDatagram>& datagrams() const { return datagrams_; }
    void clear() { datagrams_.clear(); }
    bool send(const std::string& host, int port, const std::string& data) override;

private:
    std::vector<RecordedDatagram> datagrams_;
};

// ---------------------------------------------------------------- TCP

struct FakeTcpConnection {
    ConnectionId id = 0;
    std::string host;
    int port = 0;
    FakeConnectionState state = FakeConnectionState::Connecting;
    std::string sent;      // everything the client wrote, in order
    std::string incoming;  // pushed by the test and not yet read
    bool closedByClient = false;
};

class FakeTcp final : public TcpBackend {
public:
    const std::deque<FakeTcpConnection>& connections() const { return connections_; }
    const FakeTcpConnection* find(ConnectionId id) const;
    const FakeTcpConnection* last() const;

    bool accept(ConnectionId id);
    bool refuse(ConnectionId id);
    bool push(ConnectionId id, const std::string& data);  // bytes for the client to read
    bool closeFromServer(ConnectionId id);

    void clear() { connections_.clear(); }

    void connect(ConnectionId id, const std::string& host, int port) override;
    bool isConnected(ConnectionId id) const override;
    TcpRead readLine(ConnectionId id) override;
    TcpStatus send(ConnectionId id, const std::string& data) override;
    void close(ConnectionId id) override;

private:
    FakeTcpConnection* findMutable(ConnectionId id);
    std::deque<FakeTcpConnection> connections_;
};

// ---------------------------------------------------------------- reachability

class FakeReachability final : public ReachabilityBackend {
public:
    // Sets the status; reports it to the listeners when it changed and changes are reported.
    void set(const Reachability& status);
    // Reports a change of one host's reachability to the listeners of that host
    // (when changes are reported); the network's status stays.
    void setHost(const std::string& host, const Reachability& status);
    void setReportsChanges(bool reports) { reports_ = reports; }

    Reachability current() override { return status_; }
    bool reportsChanges() override { return reports_; }
    void setSink(Sink sink) override { sink_ = std::move(sink); }

private:
    Reachability status_;
    bool reports_ = true;
    Sink sink_;
};

// The installed fakes; null while the real backends are installed.
FakeHttp* fakeHttp();
FakeWebSocketServer* fakeWebSockets();
FakeUdp* fakeUdp();
FakeTcp* fakeTcp();
FakeReachability* fakeReachability();

}  // namespace engine::net
