// The real WebSocket backend: a client of our own over QTcpSocket and
// QSslSocket, so that everything the server sends passes our bounds before it
// is kept. The handshake answer is bounded in size, a frame's length is checked
// against the message bound before its payload is read, control frames are
// counted per second, and what we wrote that the server has not taken is
// bounded. Past any bound the connection is dropped with one log line, an
// Error and the Close. The handshake deadline is the front end's (net.cpp).
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <unordered_map>

#include "engine/core/errors.h"
#include "engine/net/detail/backends_qt.h"
#include "engine/net/detail/websocket_frames.h"
#include "engine/time/clock.h"

namespace engine::net::qt {

namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;  // Qt's buffer in front of ours
constexpr int kClosingTimeoutMs = 5000;       // for the server's answer to our close

using frames::Incoming;

class QtWebSocketBackend final : public WebSocketBackend {
public:
    ~QtWebSocketBackend() override {
        while (!connections_.empty()) drop(connections_.begin()->first);
    }

    void open(ConnectionId id, const std::string& url, const WebSocketLimits& limits, Sink sink) override {
        auto* socket = new QSslSocket;
        Connection& c = connections_[id];
        c.socket = socket;
        c.sink = std::move(sink);
        c.limits = limits;
        c.url = withoutQuery(url);
        c.reader = frames::FrameReader(limits.maxMessageBytes);
        const QUrl qurl(QString::fromStdString(url));
        if (!qurl.isValid() || (qurl.scheme() != "ws" && qurl.scheme() != "wss") || qurl.host().isEmpty()) {
            fail(id, "Invalid URL", 1006);
            return;
        }
        const bool secure = qurl.scheme() == "wss";
        const int port = qurl.port(secure ? 443 : 80);
        c.request = handshakeRequest(qurl, secure, c.key);
        socket->setReadBufferSize(kReadBufferBytes);
        QObject::connect(socket, &QSslSocket::connected, socket, [this, id, secure] {
            if (!secure) sendHandshake(id);
        });
        QObject::connect(socket, &QSslSocket::encrypted, socket, [this, id] { sendHandshake(id); });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, id] { onReadable(id); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                         [this, id](QAbstractSocket::SocketError) { onSocketError(id); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, [this, id] { onDisconnected(id); });
        if (secure) socket->connectToHostEncrypted(qurl.host(), static_cast<quint16>(port));
        else socket->connectToHost(qurl.host(), static_cast<quint16>(port));
    }

    bool send(ConnectionId id, const std::string& text) override {
        Connection* c = find(id);
        if (!c || c->phase != Phase::Open) return false;
        write(id, *c, frames::kText, text);
        return true;
    }

    void close(ConnectionId id, int code, const std::string& reason) override {
        Connection* c = find(id);
        if (!c) return;
        if (c->phase != Phase::Open) {
            // Not open yet: give up the attempt; the Close comes from the event loop.
            silence(*c);
            QTimer::singleShot(0, c->socket, [this, id, code, reason] { finish(id, code, reason); });
            return;
        }
        c->phase = Phase::Closing;
        c->closeCode = code;
        c->closeReason = reason;
        std::string payload;
        payload += static_cast<char>((code >> 8) & 0xFF);
        payload += static_cast<char>(code & 0xFF);
        payload += reason.substr(0, 123);
        c->closeSent = true;
        write(id, *c, frames::kClose, payload);
        QTimer::singleShot(kClosingTimeoutMs, c->socket, [this, id] {
            if (Connection* c = find(id)) {
                silence(*c);
                finish(id, c->closeCode, c->closeReason);
            }
        });
    }

    void drop(ConnectionId id) override {
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        QSslSocket* socket = it->second.socket;
        connections_.erase(it);
        discard(socket);
    }

private:
    enum class Phase { Connecting, Handshake, Open, Closing };

    struct Connection {
        QSslSocket* socket = nullptr;
        Sink sink;
        WebSocketLimits limits;
        std::string url;  // without its query, for the log
        Phase phase = Phase::Connecting;
        std::string key;      // Sec-WebSocket-Key
        std::string request;  // the handshake request
        std::string answer;   // the handshake answer so far
        frames::FrameReader reader{0};
        double windowStart = -1;  // the second the control frames are counted in
        int controlFrames = 0;
        bool closeSent = false;
        int closeCode = 1006;  // what the Close reports
        std::string closeReason;
        bool ending = false;  // no more reading or errors: only the Close is to come
        bool errorReported = false;
    };

    Connection* find(ConnectionId id) {
        auto it = connections_.find(id);
        return it == connections_.end() ? nullptr : &it->second;
    }

    static std::string handshakeRequest(const QUrl& url, bool secure, std::string& key) {
        QByteArray nonce(16, '\0');
        for (char& b : nonce) b = static_cast<char>(QRandomGenerator::global()->bounded(256));
        key = nonce.toBase64().toStdString();
        std::string target = url.path(QUrl::FullyEncoded).toStdString();
        if (target.empty()) target = "/";
        if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toStdString();
        std::string host = url.host(QUrl::FullyEncoded).toStdString();
        if (host.find(':') != std::string::npos) host = "[" + host + "]";  // IPv6
        const int port = url.port(-1);
        if (port != -1 && port != (secure ? 443 : 80)) host += ":" + std::to_string(port);
        return frames::handshakeRequest(target, host, key);
    }

    void sendHandshake(ConnectionId id) {
        Connection* c = find(id);
        if (!c || c->phase != Phase::Connecting) return;
        c->phase = Phase::Handshake;
        c->socket->write(c->request.data(), static_cast<qint64>(c->request.size()));
    }

    void report(ConnectionId id, const WebSocketEvent& event) {
        Connection* c = find(id);
        if (!c) return;
        Sink sink = c->sink;  // the listener may drop this connection
        sink(event);
    }

    // A socket no longer in connections_: no more signals, closed, deleted
    // once the event loop is back.
    static void discard(QSslSocket* socket) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
    }

    // Ends the TCP connection without any signal of it (an abort of a
    // connected socket would report the disconnect at once).
    static void silence(Connection& c) {
        c.ending = true;
        QObject::disconnect(c.socket, nullptr, nullptr, nullptr);
        c.socket->abort();
    }

    // Ends the connection for a fault of the server's: one log line, the
    // Error, then the Close from the event loop.
    void fail(ConnectionId id, const std::string& why, int code) {
        Connection* c = find(id);
        if (!c || c->ending) return;
        log("websocket: " + c->url + ": " + why + "; dropped");
        silence(*c);
        QTimer::singleShot(0, c->socket, [this, id, why, code] {
            report(id, {WebSocketEventType::Error, why, false, 0});
            finish(id, code, {});
        });
    }

    // The one Close of a connection; afterwards it is forgotten.
    void finish(ConnectionId id, int code, std::string reason) {
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        Sink sink = std::move(it->second.sink);
        QSslSocket* socket = it->second.socket;
        connections_.erase(it);
        discard(socket);
        sink({WebSocketEventType::Close, std::move(reason), false, code});
    }

    void onSocketError(ConnectionId id) {
        Connection* c = find(id);
        if (!c || c->ending) return;
        // The server ending TCP after the closing handshake is no error.
        const bool closing = c->phase == Phase::Closing;
        if (!closing && !c->errorReported) {
            c->errorReported = true;
            report(id, {WebSocketEventType::Error, c->socket->errorString().toStdString(), false, 0});
        }
        // A failed attempt may end without a disconnected signal; make sure it ends in a Close.
        if (Connection* still = find(id)) {
            QTimer::singleShot(0, still->socket, [this, id] {
                Connection* c = find(id);
                if (c && c->socket->state() == QAbstractSocket::UnconnectedState)
                    finish(id, c->closeCode, c->closeReason);
            });
        }
    }

    void onDisconnected(ConnectionId id) {
        Connection* c = find(id);
        if (!c) return;
        if (c->phase != Phase::Open && c->phase != Phase::Closing && !c->errorReported) {
            c->errorReported = true;
            std::string text = c->socket->errorString().toStdString();
            report(id, {WebSocketEventType::Error, text.empty() ? "Connection failed" : text, false, 0});
            c = find(id);
            if (!c) return;
        }
        finish(id, c->closeCode, c->closeReason);
    }

    void onReadable(ConnectionId id) {
        Connection* c = find(id);
        if (!c || c->ending) return;
        // Qt holds at most kReadBufferBytes; each turn takes what is there.
        const QByteArray bytes = c->socket->readAll();
        std::string_view rest(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (c->phase == Phase::Handshake) {
            const std::size_t before = c->answer.size();
            c->answer.append(rest);
            const auto end = c->answer.find("\r\n\r\n");
            if (end == std::string::npos || end > frames::kMaxHandshakeAnswerBytes) {
                if (c->answer.size() > frames::kMaxHandshakeAnswerBytes) fail(id, "a handshake answer too long", 1006);
                return;
            }
            rest.remove_prefix(end + 4 - before);
            if (auto why = frames::checkAnswer(std::string_view(c->answer).substr(0, end), c->key)) {
                fail(id, "the handshake was refused: " + *why, 1006);
                return;
            }
            c->answer.clear();
            c->phase = Phase::Open;
            report(id, {WebSocketEventType::Open, {}, false, 0});
            c = find(id);
            if (!c || c->ending) return;
        }
        c->reader.feed(rest);
        takeFrames(id);
    }

    // Takes every whole frame read; the reader holds the server to the message bound.
    void takeFrames(ConnectionId id) {
        for (;;) {
            Connection* c = find(id);
            if (!c || c->ending) return;
            Incoming in = c->reader.next();
            switch (in.kind) {
                case Incoming::Kind::None: return;
                case Incoming::Kind::Fault: return fail(id, in.data, in.code);
                case Incoming::Kind::Message:
                    if (c->phase == Phase::Open) {  // closing: nothing more is delivered
                        report(id, {WebSocketEventType::Message, std::move(in.data), in.binary, 0});
                    }
                    break;
                case Incoming::Kind::Ping:
                    if (!countControlFrame(id, *c)) return;
                    if (c->phase == Phase::Open) write(id, *c, frames::kPong, in.data);
                    break;
                case Incoming::Kind::Pong:
                    if (!countControlFrame(id, *c)) return;
                    break;
                case Incoming::Kind::Close: takeClose(id, *c, in.code, std::move(in.data)); break;
            }
        }
    }

    bool countControlFrame(ConnectionId id, Connection& c) {
        const double second = std::floor(engine::time::now() / 1000.0);
        if (second != c.windowStart) {
            c.windowStart = second;
            c.controlFrames = 0;
        }
        if (++c.controlFrames > c.limits.maxControlFramesPerSecond) {
            fail(id, "more than " + std::to_string(c.limits.maxControlFramesPerSecond) + " control frames in a second",
                 1008);
            return false;
        }
        return true;
    }

    // The server's close: answered with the same code (unless ours went
    // first), then the TCP connection ends and the Close reports its code.
    void takeClose(ConnectionId id, Connection& c, int code, std::string reason) {
        c.closeCode = code;
        c.closeReason = std::move(reason);
        if (!c.closeSent) {
            c.phase = Phase::Closing;
            c.closeSent = true;
            std::string echo;
            if (code != 1005) {
                echo += static_cast<char>((code >> 8) & 0xFF);
                echo += static_cast<char>(code & 0xFF);
            }
            write(id, c, frames::kClose, echo);
        }
        if (Connection* still = find(id); still && !still->ending) still->socket->disconnectFromHost();
    }

    // Writes one masked frame; a server that leaves too much unread is dropped.
    void write(ConnectionId id, Connection& c, frames::Opcode op, const std::string& payload) {
        const std::string frame = frames::encode(op, payload, QRandomGenerator::global()->generate());
        c.socket->write(frame.data(), static_cast<qint64>(frame.size()));
        if (static_cast<std::uint64_t>(c.socket->bytesToWrite()) > c.limits.maxUnsentBytes) {
            fail(id, "more than " + std::to_string(c.limits.maxUnsentBytes) + " bytes the server has not read", 1008);
        }
    }

    std::unordered_map<ConnectionId, Connection> connections_;
};

}  // namespace

std::unique_ptr<WebSocketBackend> makeWebSocketBackend() { return std::make_unique<QtWebSocketBackend>(); }

}  // namespace engine::net::qt
