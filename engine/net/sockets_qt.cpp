// The real UDP and TCP backends over QUdpSocket and QTcpSocket.
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QUdpSocket>

#include <map>
#include <unordered_map>
#include <vector>

#include "engine/net/detail/backends_qt.h"

namespace engine::net::qt {

namespace {

// UDP sends go out through one QUdpSocket, made on first use. Host names are resolved once and
// kept in names_ for the backend's lifetime; literal addresses bypass the table.
class QtUdpBackend final : public UdpBackend {
public:
    // Deleting the socket also cancels lookups still running, since it is their context object.
    // Their callbacks capture this, so the two must end together.
    ~QtUdpBackend() override { delete socket_; }

    // True means handed to the socket or, for a name not yet resolved, only queued. A failed
    // lookup is not remembered, so the next send to that name starts another.
    bool send(const std::string& host, int port, const std::string& data) override {
        QHostAddress address;
        if (address.setAddress(QString::fromStdString(host))) return write(address, port, data);
        Name& name = names_[host];
        if (name.resolved) return write(name.address, port, data);
        name.waiting.emplace_back(port, data);
        // One lookup per name at a time: three sends in a row queue three datagrams behind a
        // single lookup, and go out in that order.
        if (!name.lookingUp) {
            name.lookingUp = true;
            QHostInfo::lookupHost(QString::fromStdString(host), this->socket(), [this, host](const QHostInfo& info) {
                Name& n = names_[host];
                n.lookingUp = false;
                auto waiting = std::move(n.waiting);
                n.waiting.clear();
                for (const QHostAddress& a : info.addresses()) {
                    // Prefers IPv4. For an answer of IPv6, IPv4, IPv4, the first entry is kept as
                    // a fallback, then the second replaces it and ends the loop.
                    if (a.protocol() == QAbstractSocket::IPv4Protocol || !n.resolved) {
                        n.address = a;
                        n.resolved = true;
                        if (a.protocol() == QAbstractSocket::IPv4Protocol) break;
                    }
                }
                if (!n.resolved) return;  // unknown name: the datagrams are lost, as datagrams may be
                for (auto& [p, d] : waiting) write(n.address, p, d);
            });
        }
        return true;
    }

private:
    struct Name {
        bool resolved = false;
        bool lookingUp = false;
        QHostAddress address;
        std::vector<std::pair<int, std::string>> waiting;
    };

    QUdpSocket* socket() {
        if (!socket_) socket_ = new QUdpSocket;
        return socket_;
    }

    bool write(const QHostAddress& address, int port, const std::string& data) {
        const auto n = socket()->writeDatagram(data.data(), static_cast<qint64>(data.size()), address,
                                               static_cast<quint16>(port));
        return n == static_cast<qint64>(data.size());
    }

    QUdpSocket* socket_ = nullptr;
    std::map<std::string, Name> names_;
};

class QtTcpBackend final : public TcpBackend {
public:
    // close erases its entry before anything else, which is what lets this loop end.
    ~QtTcpBackend() override {
        while (!sockets_.empty()) close(sockets_.begin()->first);
    }

    void connect(ConnectionId id, const std::string& host, int port) override {
        // An id names one socket at a time, so an earlier connection under it is closed before the
        // new one takes its place.
        close(id);
        auto* s = new QTcpSocket;
        sockets_[id] = s;
        s->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    }

    bool isConnected(ConnectionId id) const override {
        auto it = sockets_.find(id);
        return it != sockets_.end() && it->second->state() == QAbstractSocket::ConnectedState;
    }

    // Polled by the caller. None means no whole line yet, whether still connecting or already
    // open. Buffered lines are handed out before the state is looked at, so those that came before
    // a disconnect are not lost.
    TcpRead readLine(ConnectionId id) override {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return {TcpStatus::Closed, {}};
        QTcpSocket* s = it->second;
        if (s->canReadLine()) {
            std::string line = s->readLine().toStdString();
            // Strips one line end: "ab\r\n" gives "ab", and a bare "\r\n" gives Ok with an empty
            // string, so an empty line is told apart from None by its status.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return {TcpStatus::Ok, std::move(line)};
        }
        if (s->state() != QAbstractSocket::UnconnectedState) return {TcpStatus::None, {}};
        if (s->bytesAvailable() > 0) return {TcpStatus::Ok, s->readAll().toStdString()};  // a last line without its end
        return {TcpStatus::Closed, {}};
    }

    // Ok means Qt has taken the bytes into its buffer, not that the peer has received them.
    TcpStatus send(ConnectionId id, const std::string& data) override {
        auto it = sockets_.find(id);
        if (it == sockets_.end() || it->second->state() == QAbstractSocket::UnconnectedState) return TcpStatus::Closed;
        const auto n = it->second->write(data.data(), static_cast<qint64>(data.size()));
        return n == static_cast<qint64>(data.size()) ? TcpStatus::Ok : TcpStatus::Closed;
    }

    void close(ConnectionId id) override {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        QTcpSocket* s = it->second;
        // The id is free at once, while the socket lives on by itself to flush its data.
        sockets_.erase(it);
        s->disconnectFromHost();  // sends what is queued, then closes
        QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        // A socket already unconnected here has no disconnected signal left to emit, so the
        // connection above would not delete it.
        if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
    }

private:
    std::unordered_map<ConnectionId, QTcpSocket*> sockets_;
};

}  // namespace

std::unique_ptr<UdpBackend> makeUdpBackend() { return std::make_unique<QtUdpBackend>(); }
std::unique_ptr<TcpBackend> makeTcpBackend() { return std::make_unique<QtTcpBackend>(); }

}  // namespace engine::net::qt
