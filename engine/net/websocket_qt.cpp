// The real WebSocket backend: a client of our own over QTcpSocket and
// QSslSocket, so that everything the server sends passes our bounds before it
// is kept. The handshake answer is bounded in size, a frame's length is checked
// against the message bound before its payload is read, control frames are
// counted per second, and what we wrote that the server has not taken is
// bounded. Past any bound the connection is dropped with one log line, an
// Error and the Close. The handshake deadline is the front end's (net.cpp).
#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <cmath>
#include <unordered_map>

#include "engine/core/errors.h"
#include "engine/net/detail/backends_qt.h"
#include "engine/time/clock.h"

namespace engine::net::qt {

namespace {

constexpr std::size_t kMaxHandshakeAnswerBytes = 16 * 1024;
constexpr qint64 kReadBufferBytes = 1 << 20;  // Qt's buffer in front of ours
constexpr int kClosingTimeoutMs = 5000;       // for the server's answer to our close
constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

enum Opcode : unsigned char { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool validUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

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
        c.url = url.substr(0, url.find('?'));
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
        write(id, *c, kText, text);
        return true;
    }

    void close(ConnectionId id, int code, const std::string& reason) override {
        Connection* c = find(id);
        if (!c) return;
        if (c->phase != Phase::Open) {
            // Not open yet: give up the attempt; the Close comes from the event loop.
            c->ending = true;
            c->socket->abort();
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
        write(id, *c, kClose, payload);
        QTimer::singleShot(kClosingTimeoutMs, c->socket, [this, id] {
            if (Connection* c = find(id)) {
                c->ending = true;
                c->socket->abort();
                finish(id, c->closeCode, c->closeReason);
            }
        });
    }

    void drop(ConnectionId id) override {
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        QSslSocket* socket = it->second.socket;
        connections_.erase(it);
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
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
        std::string in;       // bytes read and not yet taken
        std::string message;  // the fragments of the message so far
        bool inMessage = false;
        bool messageBinary = false;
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
        return "GET " + target + " HTTP/1.1\r\nHost: " + host +
               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
               "\r\nSec-WebSocket-Version: 13\r\n\r\n";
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

    // Ends the connection for a fault of the server's: one log line, the
    // Error, then the Close from the event loop.
    void fail(ConnectionId id, const std::string& why, int code) {
        Connection* c = find(id);
        if (!c || c->ending) return;
        c->ending = true;
        log("websocket: " + c->url + ": " + why + "; dropped");
        QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
        c->socket->abort();
        c->errorReported = true;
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
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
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
        c->in.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (c->phase == Phase::Handshake && !takeHandshake(id)) return;
        if (find(id)) takeFrames(id);
    }

    // Reads the handshake answer once it is whole; false while it is not (or it failed).
    bool takeHandshake(ConnectionId id) {
        Connection* c = find(id);
        const auto end = c->in.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (c->in.size() > kMaxHandshakeAnswerBytes) fail(id, "handshake answer too long", 1006);
            return false;
        }
        if (end > kMaxHandshakeAnswerBytes) {
            fail(id, "handshake answer too long", 1006);
            return false;
        }
        const std::string head = c->in.substr(0, end);
        c->in.erase(0, end + 4);
        std::string why;
        if (!checkAnswer(head, c->key, why)) {
            fail(id, "handshake refused: " + why, 1006);
            return false;
        }
        c->phase = Phase::Open;
        report(id, {WebSocketEventType::Open, {}, false, 0});
        return find(id) != nullptr;
    }

    static bool checkAnswer(const std::string& head, const std::string& key, std::string& why) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at <= head.size();) {
            const auto next = head.find("\r\n", at);
            lines.push_back(head.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos) break;
            at = next + 2;
        }
        // "HTTP/1.1 101 Switching Protocols"
        const std::string& status = lines[0];
        if (status.rfind("HTTP/1.", 0) != 0 || status.substr(8, 4) != " 101" ||
            (status.size() > 12 && status[12] != ' ')) {
            why = status.substr(0, 64);
            return false;
        }
        std::string upgrade, connection, accept;
        bool extensions = false;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].find(':');
            if (colon == std::string::npos) continue;
            const std::string name = lower(trim(lines[i].substr(0, colon)));
            const std::string value = trim(lines[i].substr(colon + 1));
            if (name == "upgrade") upgrade = lower(value);
            else if (name == "connection") connection = lower(value);
            else if (name == "sec-websocket-accept") accept = value;
            else if (name == "sec-websocket-extensions" && !value.empty()) extensions = true;
        }
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray::fromStdString(key + kAcceptGuid), QCryptographicHash::Sha1).toBase64();
        if (upgrade != "websocket" || connection.find("upgrade") == std::string::npos) why = "not an upgrade";
        else if (accept != expected.toStdString()) why = "wrong Sec-WebSocket-Accept";
        else if (extensions) why = "an extension that was not asked for";
        return why.empty();
    }

    // Takes every whole frame in the buffer. A frame's header is checked
    // before its payload is waited for, so no payload over the bound is kept.
    void takeFrames(ConnectionId id) {
        std::size_t at = 0;
        for (;;) {
            Connection* c = find(id);
            if (!c || c->ending) return;
            const std::string& in = c->in;
            if (in.size() - at < 2) break;
            const auto b0 = static_cast<unsigned char>(in[at]);
            const auto b1 = static_cast<unsigned char>(in[at + 1]);
            const bool fin = b0 & 0x80;
            const unsigned char op = b0 & 0x0F;
            std::size_t headerBytes = 2;
            std::uint64_t length = b1 & 0x7F;
            if (length == 126) headerBytes += 2;
            if (length == 127) headerBytes += 8;
            if (in.size() - at < headerBytes) break;
            if (length >= 126) {
                length = 0;
                for (std::size_t i = 2; i < headerBytes; ++i)
                    length = (length << 8) | static_cast<unsigned char>(in[at + i]);
            }
            if (b0 & 0x70) return fail(id, "a frame with reserved bits set", 1002);
            if (b1 & 0x80) return fail(id, "a masked frame from the server", 1002);
            const bool control = op >= 8;
            if (control) {
                if (op != kClose && op != kPing && op != kPong) return fail(id, "an unknown control frame", 1002);
                if (!fin || length > 125) return fail(id, "a control frame too long or in pieces", 1002);
            } else {
                if (op != kContinuation && op != kText && op != kBinary) {
                    return fail(id, "an unknown data frame", 1002);
                }
                if ((op == kContinuation) != c->inMessage) return fail(id, "a frame out of sequence", 1002);
                const std::uint64_t bound = c->limits.maxMessageBytes;
                if (length > bound || c->message.size() + length > bound) {
                    return fail(id,
                                "a message of more than " + std::to_string(bound) + " bytes (a frame of " +
                                    std::to_string(length) + ")",
                                1009);
                }
            }
            if (in.size() - at - headerBytes < length) break;
            const std::string payload = in.substr(at + headerBytes, static_cast<std::size_t>(length));
            at += headerBytes + static_cast<std::size_t>(length);
            if (control) {
                if (!countControlFrame(id, *c)) return;
                takeControl(id, *c, op, payload);
                continue;
            }
            if (op != kContinuation) {
                c->inMessage = true;
                c->messageBinary = op == kBinary;
            }
            c->message += payload;
            if (!fin) continue;
            std::string message = std::move(c->message);
            const bool binary = c->messageBinary;
            c->message.clear();
            c->inMessage = false;
            if (!binary && !validUtf8(message)) return fail(id, "a text that is not UTF-8", 1007);
            if (c->phase != Phase::Open) continue;  // closing: nothing more is delivered
            c->in.erase(0, at);                     // the listener may drop the connection: keep the buffer right first
            at = 0;
            report(id, {WebSocketEventType::Message, std::move(message), binary, 0});
        }
        if (Connection* c = find(id)) c->in.erase(0, at);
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

    void takeControl(ConnectionId id, Connection& c, unsigned char op, const std::string& payload) {
        if (op == kPing) {
            if (c.phase == Phase::Open) write(id, c, kPong, payload);
            return;
        }
        if (op != kClose) return;  // a pong
        int code = 1005;           // no status given
        std::string reason;
        if (payload.size() == 1) return fail(id, "a close frame of one byte", 1002);
        if (payload.size() >= 2) {
            code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
            reason = payload.substr(2);
            if (!validUtf8(reason)) return fail(id, "a close reason that is not UTF-8", 1007);
        }
        c.closeCode = code;
        c.closeReason = reason;
        if (!c.closeSent) {
            c.phase = Phase::Closing;
            c.closeSent = true;
            std::string echo;
            if (payload.size() >= 2) echo = payload.substr(0, 2);
            write(id, c, kClose, echo);
        }
        if (Connection* still = find(id); still && !still->ending) still->socket->disconnectFromHost();
    }

    // Writes one masked frame; a server that leaves too much unread is dropped.
    void write(ConnectionId id, Connection& c, unsigned char op, const std::string& payload) {
        std::string frame;
        frame += static_cast<char>(0x80 | op);
        const std::uint64_t n = payload.size();
        if (n < 126) {
            frame += static_cast<char>(0x80 | n);
        } else if (n <= 0xFFFF) {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>((n >> 8) & 0xFF);
            frame += static_cast<char>(n & 0xFF);
        } else {
            frame += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xFF);
        }
        const quint32 mask = QRandomGenerator::global()->generate();
        const char key[4] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16), static_cast<char>(mask >> 8),
                             static_cast<char>(mask)};
        frame.append(key, 4);
        const std::size_t start = frame.size();
        frame += payload;
        for (std::size_t i = 0; i < payload.size(); ++i)
            frame[start + i] = static_cast<char>(frame[start + i] ^ key[i % 4]);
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
