// The real WebSocket backend over QWebSocket.
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <unordered_map>

#include "engine/net/detail/backends_qt.h"

namespace engine::net::qt {

namespace {

class QtWebSocketBackend final : public WebSocketBackend {
public:
    ~QtWebSocketBackend() override {
        while (!sockets_.empty()) drop(sockets_.begin()->first);
    }

    void open(ConnectionId id, const std::string& url, Sink sink) override {
        auto* ws = new QWebSocket;
        sockets_[id] = {ws, std::move(sink), false, false};
        QObject::connect(ws, &QWebSocket::connected, ws, [this, id] {
            if (auto it = sockets_.find(id); it != sockets_.end()) it->second.opened = true;
            report(id, {WebSocketEventType::Open, {}, false, 0});
        });
        QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [this, id](const QString& text) {
            report(id, {WebSocketEventType::Message, text.toStdString(), false, 0});
        });
        QObject::connect(ws, &QWebSocket::binaryMessageReceived, ws, [this, id](const QByteArray& data) {
            report(id, {WebSocketEventType::Message, data.toStdString(), true, 0});
        });
        QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), ws,
                         [this, id, ws](QAbstractSocket::SocketError) {
                             if (auto it = sockets_.find(id); it != sockets_.end()) it->second.errorReported = true;
                             report(id, {WebSocketEventType::Error, ws->errorString().toStdString(), false, 0});
                             // A failed attempt may end without a disconnected signal; make sure it ends in a Close.
                             QTimer::singleShot(0, ws, [this, id, ws] {
                                 if (ws->state() == QAbstractSocket::UnconnectedState) finish(id, 1006, {});
                             });
                         });
        QObject::connect(ws, &QWebSocket::disconnected, ws, [this, id, ws] {
            // A failed attempt may report its error after the disconnect, or not at all.
            auto it = sockets_.find(id);
            if (it == sockets_.end()) return;
            const bool opened = it->second.opened;
            if (!opened && !it->second.errorReported) {
                it->second.errorReported = true;
                std::string text = ws->errorString().toStdString();
                report(id, {WebSocketEventType::Error, text.empty() ? "Connection failed" : text, false, 0});
            }
            finish(id, opened ? static_cast<int>(ws->closeCode()) : 1006, ws->closeReason().toStdString());
        });
        const QUrl qurl(QString::fromStdString(url));
        if (!qurl.isValid() || (qurl.scheme() != "ws" && qurl.scheme() != "wss")) {
            QTimer::singleShot(0, ws, [this, id] {
                report(id, {WebSocketEventType::Error, "Invalid URL", false, 0});
                finish(id, 1006, {});
            });
            return;
        }
        ws->open(qurl);
    }

    bool send(ConnectionId id, const std::string& text) override {
        auto it = sockets_.find(id);
        if (it == sockets_.end() || it->second.ws->state() != QAbstractSocket::ConnectedState) return false;
        it->second.ws->sendTextMessage(QString::fromStdString(text));
        return true;
    }

    void close(ConnectionId id, int code, const std::string& reason) override {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        QWebSocket* ws = it->second.ws;
        if (ws->state() == QAbstractSocket::ConnectedState) {
            ws->close(static_cast<QWebSocketProtocol::CloseCode>(code), QString::fromStdString(reason));
        } else {
            // Not open yet: give up the attempt; the Close comes from the event loop.
            ws->abort();
            QTimer::singleShot(0, ws, [this, id, code, reason] { finish(id, code, reason); });
        }
    }

    void drop(ConnectionId id) override {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        QWebSocket* ws = it->second.ws;
        sockets_.erase(it);
        QObject::disconnect(ws, nullptr, nullptr, nullptr);
        ws->abort();
        ws->deleteLater();
    }

private:
    struct Entry {
        QWebSocket* ws = nullptr;
        Sink sink;
        bool opened = false;
        bool errorReported = false;
    };

    void report(ConnectionId id, const WebSocketEvent& event) {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        Sink sink = it->second.sink;  // the listener may drop this connection
        sink(event);
    }

    // The one Close of a connection; afterwards it is forgotten.
    void finish(ConnectionId id, int code, std::string reason) {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        Sink sink = std::move(it->second.sink);
        QWebSocket* ws = it->second.ws;
        sockets_.erase(it);
        QObject::disconnect(ws, nullptr, nullptr, nullptr);
        ws->deleteLater();
        sink({WebSocketEventType::Close, std::move(reason), false, code});
    }

    std::unordered_map<ConnectionId, Entry> sockets_;
};

}  // namespace

std::unique_ptr<WebSocketBackend> makeWebSocketBackend() { return std::make_unique<QtWebSocketBackend>(); }

}  // namespace engine::net::qt
