// The recording fakes: every report comes from inside a test's call.
#include "engine/net/fake.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace engine::net {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- HTTP

namespace {

// Writes the body under a temporary name beside the target, then renames it.
bool saveDownload(const DownloadTarget& target, const std::string& body, std::string& pathOut) {
    // One error code serves the calls below; a folder that cannot be made is not checked here but
    // shows up as the failed open of the temporary file.
    std::error_code ec;
    const fs::path path = fs::path(target.folder) / target.fileName;
    // The parent of the full path is made, not just target.folder, because fileName may itself
    // hold sub-folders: "d/f" needs "d" first.
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".part";
    {
        // The inner block ends the stream's life before the rename, so buffered bytes are flushed
        // and the file is closed; Windows can refuse to rename or remove a file that is still
        // open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    pathOut = path.string();
    return true;
}

}  // namespace

// Keeps the record and the callback in separate lists joined by id: the record outlives the answer
// so a test can inspect it, while the callback is removed once it is used or cancelled. Nothing is
// called from here.
void FakeHttp::start(RequestId id, const HttpRequest& request, Done done) {
    RecordedRequest r;
    r.id = id;
    r.method = request.method;
    r.url = request.url;
    r.headers = request.headers;
    r.body = request.body;
    r.timeoutMs = request.timeoutMs;
    r.download = request.download;
    r.maxBodyBytes = request.maxBodyBytes;
    requests_.push_back(std::move(r));
    done_.emplace_back(id, std::move(done));
}

// The callback is erased without being run, and the record stays as Cancelled, so a later answer
// or fail returns false. A request that was already finished keeps its state.
void FakeHttp::cancel(RequestId id) {
    if (RecordedRequest* r = findMutable(id); r && r->state == FakeRequestState::Pending) {
        r->state = FakeRequestState::Cancelled;
    }
    std::erase_if(done_, [id](const auto& entry) { return entry.first == id; });
}

// The pointer stays usable while more requests are started, because appending to a deque does not
// move its elements; clear() ends its life.
RecordedRequest* FakeHttp::findMutable(RequestId id) {
    for (auto& r : requests_) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

const RecordedRequest* FakeHttp::find(RequestId id) const { return const_cast<FakeHttp*>(this)->findMutable(id); }

const RecordedRequest* FakeHttp::last() const { return requests_.empty() ? nullptr : &requests_.back(); }

// Scans from the oldest request, so the earlier of two pending matches wins. An empty urlPart is
// found at position 0 of any URL.
const RecordedRequest* FakeHttp::pending(std::string_view urlPart) const {
    for (const auto& r : requests_) {
        if (r.state == FakeRequestState::Pending && r.url.find(urlPart) != std::string::npos) return &r;
    }
    return nullptr;
}

std::size_t FakeHttp::pendingCount() const {
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.state == FakeRequestState::Pending;
    return n;
}

// The common end of answer and fail. It returns false for an unknown id or a request that is no
// longer pending, so a callback runs at most once.
bool FakeHttp::finish(RequestId id, HttpReply reply, FakeRequestState state) {
    RecordedRequest* r = findMutable(id);
    if (!r || r->state != FakeRequestState::Pending) return false;
    auto it = std::find_if(done_.begin(), done_.end(), [id](const auto& entry) { return entry.first == id; });
    if (it == done_.end()) return false;
    // The callback is moved out and its entry erased before the call: a listener that starts a
    // request appends to done_, which may reallocate and would invalidate the iterator and the
    // function being run.
    Done done = std::move(it->second);
    done_.erase(it);
    // Set before the callback runs, so a listener that looks at this request, or tries to answer
    // or cancel it, finds it already finished.
    r->state = state;
    reply.id = id;
    reply.url = r->url;
    done(std::move(reply));  // may start further requests
    return true;
}

// Shapes the reply in order of precedence: the size bound, then a download with a 2xx status, then
// a body held in memory. Checking the bound first means an oversized download never touches the
// disk.
bool FakeHttp::answer(RequestId id, FakeAnswer answer) {
    const RecordedRequest* r = find(id);
    if (!r || r->state != FakeRequestState::Pending) return false;
    HttpReply reply;
    reply.status = answer.status;
    reply.headers = std::move(answer.headers);
    // A bound of 0 means no check here. With a bound of 10, a body of 10 bytes passes and one of
    // 11 sets tooLarge; status and headers are still delivered.
    if (r->maxBodyBytes > 0 && answer.body.size() > r->maxBodyBytes) {
        reply.tooLarge = true;  // as the real backend: nothing kept, nothing saved
    } else if (r->download && answer.status >= 200 && answer.status < 300) {
        // filePath is filled only when the save succeeds. A failed save turns the reply into an
        // error, yet the record still ends as Answered, since the server did answer.
        if (!saveDownload(*r->download, answer.body, reply.filePath)) {
            reply.isError = true;
            reply.errorText = "Cannot write the downloaded file";
        }
    } else {
        reply.response = std::move(answer.body);
    }
    return finish(id, std::move(reply), FakeRequestState::Answered);
}

bool FakeHttp::answer(RequestId id, int status, std::string body, Headers headers) {
    return answer(id, FakeAnswer{status, std::move(body), std::move(headers)});
}

// The reply's status is left at its default of 0, which tells a missing answer from an HTTP error
// status.
bool FakeHttp::fail(RequestId id, std::string errorText) {
    HttpReply reply;
    reply.isError = true;
    reply.errorText = std::move(errorText);
    return finish(id, std::move(reply), FakeRequestState::Failed);
}

bool FakeHttp::timeOut(RequestId id) { return fail(id, "Request timed out"); }

// Passes repeat until one makes no progress. Say A and B are pending, the server answers A and
// declines B, and A's listener starts C: the first pass answers A, skips B and reaches C; the
// second finds nothing, and 2 is returned if C was answered.
int FakeHttp::answerAll(const std::function<std::optional<FakeAnswer>(const RecordedRequest&)>& server) {
    int answered = 0;
    // Remembers what the server returned nothing for, so it is asked about such a request once per
    // call, not again in each pass.
    std::set<RequestId> declined;
    for (bool progress = true; progress;) {
        progress = false;
        // An index is used because requests appended by listeners would invalidate deque
        // iterators; the size is read anew at each step, so new requests join the same pass.
        for (std::size_t i = 0; i < requests_.size(); ++i) {  // grows while listeners run
            const RecordedRequest& r = requests_[i];
            if (r.state != FakeRequestState::Pending || declined.count(r.id)) continue;
            const RequestId id = r.id;
            if (auto a = server(r)) {
                // The answer is not counted when the request stopped being pending while the
                // server function ran.
                if (answer(id, std::move(*a))) ++answered;
                progress = true;
            } else {
                declined.insert(id);
            }
        }
    }
    return answered;
}

// ---------------------------------------------------------------- WebSocket

FakeWebSocketConnection* FakeWebSocketServer::findMutable(ConnectionId id) {
    for (auto& c : connections_) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

const FakeWebSocketConnection* FakeWebSocketServer::find(ConnectionId id) const {
    return const_cast<FakeWebSocketServer*>(this)->findMutable(id);
}

const FakeWebSocketConnection* FakeWebSocketServer::last() const {
    return connections_.empty() ? nullptr : &connections_.back();
}

// The connection starts as Connecting and its sink stays silent until the test accepts, refuses or
// breaks it, or the client closes it.
void FakeWebSocketServer::open(ConnectionId id, const std::string& url, const WebSocketLimits& limits, Sink sink) {
    FakeWebSocketConnection c;
    c.id = id;
    c.url = url;
    c.limits = limits;
    connections_.push_back(std::move(c));
    sinks_.emplace_back(id, std::move(sink));
}

void FakeWebSocketServer::report(ConnectionId id, const WebSocketEvent& event) {
    for (auto& [sid, sink] : sinks_) {
        if (sid == id) {
            // Opening a connection may reallocate sinks_ and closing one erases its entry, either
            // of which would destroy the function while it runs.
            Sink copy = sink;  // the listener may open or close connections
            copy(event);
            return;
        }
    }
}

// The common path for refusals, breaks and closes from either side. With an errorText the listener
// gets Error and then Close; with null it gets Close alone. A connection already closed returns
// false and sends no events.
bool FakeWebSocketServer::end(ConnectionId id, int code, std::string reason, const std::string* errorText) {
    FakeWebSocketConnection* c = findMutable(id);
    if (!c || c->state == FakeConnectionState::Closed) return false;
    // State, code and reason are recorded before any event, so a listener sees a closed
    // connection, and a close it makes itself does nothing.
    c->state = FakeConnectionState::Closed;
    c->closeCode = code;
    c->closeReason = reason;
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [id](const auto& e) { return e.first == id; });
    if (it == sinks_.end()) return true;
    // Taking the sink out of the list keeps it alive for both events and ensures that nothing is
    // reported for this connection afterwards.
    Sink sink = std::move(it->second);
    sinks_.erase(it);
    if (errorText) sink({WebSocketEventType::Error, *errorText, false, 0});
    sink({WebSocketEventType::Close, std::move(reason), false, code});
    return true;
}

bool FakeWebSocketServer::accept(ConnectionId id) {
    FakeWebSocketConnection* c = findMutable(id);
    if (!c || c->state != FakeConnectionState::Connecting) return false;
    c->state = FakeConnectionState::Open;
    report(id, {WebSocketEventType::Open, {}, false, 0});
    return true;
}

bool FakeWebSocketServer::refuse(ConnectionId id, std::string errorText) {
    const FakeWebSocketConnection* c = find(id);
    if (!c || c->state != FakeConnectionState::Connecting) return false;
    // 1006 is the WebSocket code for a connection that ended without a close frame.
    return end(id, 1006, {}, &errorText);
}

bool FakeWebSocketServer::push(ConnectionId id, const std::string& text) {
    const FakeWebSocketConnection* c = find(id);
    if (!c || c->state != FakeConnectionState::Open) return false;
    report(id, {WebSocketEventType::Message, text, false, 0});
    return true;
}

bool FakeWebSocketServer::closeFromServer(ConnectionId id, int code, std::string reason) {
    const FakeWebSocketConnection* c = find(id);
    if (!c || c->state != FakeConnectionState::Open) return false;
    return end(id, code, std::move(reason), nullptr);
}

// Unlike refuse, this has no state check of its own: end() turns away closed connections, so one
// that is still connecting can be broken too.
bool FakeWebSocketServer::breakConnection(ConnectionId id, std::string errorText) {
    return end(id, 1006, {}, &errorText);
}

bool FakeWebSocketServer::send(ConnectionId id, const std::string& text) {
    FakeWebSocketConnection* c = findMutable(id);
    if (!c || c->state != FakeConnectionState::Open) return false;
    c->sent.push_back(text);
    return true;
}

void FakeWebSocketServer::close(ConnectionId id, int code, const std::string& reason) {
    FakeWebSocketConnection* c = findMutable(id);
    if (!c || c->state == FakeConnectionState::Closed) return;
    // Set before end() so that the Close listener, which runs inside this call, already sees who
    // closed. A connection that is still connecting can be closed as well.
    c->closedByClient = true;
    end(id, code, reason, nullptr);
}

// Ends the connection silently: the sink is erased without an Error or Close event. A connection
// that was already closed is not marked as dropped.
void FakeWebSocketServer::drop(ConnectionId id) {
    if (FakeWebSocketConnection* c = findMutable(id); c && c->state != FakeConnectionState::Closed) {
        c->state = FakeConnectionState::Closed;
        c->dropped = true;
    }
    std::erase_if(sinks_, [id](const auto& e) { return e.first == id; });
}

// ---------------------------------------------------------------- UDP

bool FakeUdp::send(const std::string& host, int port, const std::string& data) {
    datagrams_.push_back({host, port, data});
    return true;
}

// ---------------------------------------------------------------- TCP

FakeTcpConnection* FakeTcp::findMutable(ConnectionId id) {
    for (auto& c : connections_) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

const FakeTcpConnection* FakeTcp::find(ConnectionId id) const { return const_cast<FakeTcp*>(this)->findMutable(id); }

const FakeTcpConnection* FakeTcp::last() const { return connections_.empty() ? nullptr : &connections_.back(); }

// No sink is taken, unlike the WebSocket fake: the client learns of changes by polling isConnected
// and readLine.
void FakeTcp::connect(ConnectionId id, const std::string& host, int port) {
    FakeTcpConnection c;
    c.id = id;
    c.host = host;
    c.port = port;
    connections_.push_back(std::move(c));
}

bool FakeTcp::accept(ConnectionId id) {
    FakeTcpConnection* c = findMutable(id);
    if (!c || c->state != FakeConnectionState::Connecting) return false;
    c->state = FakeConnectionState::Open;
    return true;
}

bool FakeTcp::refuse(ConnectionId id) {
    FakeTcpConnection* c = findMutable(id);
    if (!c || c->state != FakeConnectionState::Connecting) return false;
    c->state = FakeConnectionState::Closed;
    return true;
}

// Bytes are appended as they come and need not be whole lines: "ab" followed by "c\n" is read as
// the one line "abc".
bool FakeTcp::push(ConnectionId id, const std::string& data) {
    FakeTcpConnection* c = findMutable(id);
    if (!c || c->state != FakeConnectionState::Open) return false;
    c->incoming += data;
    return true;
}

bool FakeTcp::closeFromServer(ConnectionId id) {
    FakeTcpConnection* c = findMutable(id);
    if (!c || c->state == FakeConnectionState::Closed) return false;
    c->state = FakeConnectionState::Closed;  // what was pushed can still be read
    return true;
}

bool FakeTcp::isConnected(ConnectionId id) const {
    const FakeTcpConnection* c = find(id);
    return c && c->state == FakeConnectionState::Open;
}

// Buffered lines come first, whatever the state. With "a\r\nb" pushed, the first read gives "a"
// and the next gives None while the connection is open; after closeFromServer the reads give "b"
// and then Closed.
TcpRead FakeTcp::readLine(ConnectionId id) {
    FakeTcpConnection* c = findMutable(id);
    if (!c) return {TcpStatus::Closed, {}};
    const auto nl = c->incoming.find('\n');
    if (nl != std::string::npos) {
        std::string line = c->incoming.substr(0, nl);
        c->incoming.erase(0, nl + 1);
        // Strips one carriage return, so CRLF and LF endings read alike. A blank line comes back
        // as Ok with empty text, which differs from None.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return {TcpStatus::Ok, std::move(line)};
    }
    if (c->state != FakeConnectionState::Closed) return {TcpStatus::None, {}};
    // An unfinished last line is handed over once the connection is closed. The exchange empties
    // the buffer, so the following read reports Closed.
    if (!c->incoming.empty()) return {TcpStatus::Ok, std::exchange(c->incoming, {})};
    return {TcpStatus::Closed, {}};
}

// Data is also taken while the connection is still connecting; the WebSocket fake's send requires
// an open one.
TcpStatus FakeTcp::send(ConnectionId id, const std::string& data) {
    FakeTcpConnection* c = findMutable(id);
    if (!c || c->state == FakeConnectionState::Closed) return TcpStatus::Closed;
    c->sent += data;
    return TcpStatus::Ok;
}

void FakeTcp::close(ConnectionId id) {
    FakeTcpConnection* c = findMutable(id);
    if (!c || c->state == FakeConnectionState::Closed) return;
    c->state = FakeConnectionState::Closed;
    c->closedByClient = true;
    // After the client's own close, unread data is discarded and readLine gives Closed at once,
    // whereas a close from the server leaves it readable.
    c->incoming.clear();
}

// ---------------------------------------------------------------- reachability

void FakeReachability::set(const Reachability& status) {
    // Compared before status_ is overwritten, since afterwards the two would always be equal.
    const bool changed = status.isReachable != status_.isReachable || status.viaWiFi != status_.viaWiFi ||
                         status.viaCellular != status_.viaCellular ||
                         status.connectionRequired != status_.connectionRequired ||
                         status.connectionOnDemand != status_.connectionOnDemand ||
                         status.interactionRequired != status_.interactionRequired;
    // Stored before the report, so a listener calling current() gets the new status. It is stored
    // even when reporting is off, and switching reporting on later does not announce it.
    status_ = status;
    if (changed && reports_ && sink_) sink_(status_, "");
}

void FakeReachability::setHost(const std::string& host, const Reachability& status) {
    // Nothing is compared or stored, so setting the same host status twice reports it twice.
    if (reports_ && sink_) sink_(status, host);
}

}  // namespace engine::net
