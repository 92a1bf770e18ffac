// The real HTTP backend over QNetworkAccessManager.
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <unordered_map>

#include "engine/net/detail/backends_qt.h"

namespace engine::net::qt {

namespace {

// Runs HTTP exchanges on Qt's event loop, keeping one Pending per request id in pending_ from
// start() until it is answered or cancelled. start() checks the URL, opens the temporary file of a
// download and wires the reply's signals; onData() stores or refuses bytes as they come, and
// onFinished() turns the outcome into an HttpReply. The signal and timer handlers hold the id and
// look it up again, so one that runs after the entry is gone does nothing. Taking the entry out of
// pending_ settles the request, so done runs at most once, and not at all after cancel().
const char* const kTimedOut = "Request timed out";

// The reply failed below HTTP: nothing, or not all, of an answer arrived.
bool isTransportError(QNetworkReply::NetworkError error, int status) {
    // Status 0 means no HTTP status was received, which counts as a failure whatever Qt reports.
    if (status == 0) return true;
    if (error == QNetworkReply::NoError) return false;
    // A 404 (Qt code 203) or a 500 (code 401) is still an answer and gives false; a 200 cut off by
    // RemoteHostClosedError (code 2) gives true.
    const int code = static_cast<int>(error);
    // 201-299 and 401-499 are HTTP statuses that Qt names as errors.
    return code < 200 || (code >= 300 && code < 400);
}

class QtHttpBackend final : public HttpBackend {
public:
    // cancel() erases the entry it is given, so the loop takes begin() afresh each time. The
    // replies are children of the manager, so they are aborted before it is deleted.
    ~QtHttpBackend() override {
        while (!pending_.empty()) cancel(pending_.begin()->first);
        delete manager_;
    }

    void start(RequestId id, const HttpRequest& request, Done done) override {
        auto p = std::make_unique<Pending>();
        p->done = std::move(done);
        p->limit = request.maxBodyBytes;
        Pending* raw = p.get();
        // Registered before any check, because failLater() finds the request by its id and
        // cancel() must be able to stop it. raw stays valid because the map owns a pointer to the
        // Pending.
        pending_.emplace(id, std::move(p));

        const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
            failLater(id, "Invalid URL");
            return;
        }
        if (request.download) {
            const QString path = QDir(QString::fromStdString(request.download->folder))
                                     .filePath(QString::fromStdString(request.download->fileName));
            QDir().mkpath(QFileInfo(path).absolutePath());
            raw->file = std::make_unique<QSaveFile>(path);
            // Without this, QSaveFile may write straight into the target where it cannot create a
            // temporary file, and a broken download would damage an existing file.
            raw->file->setDirectWriteFallback(false);
            if (!raw->file->open(QIODevice::WriteOnly)) {
                raw->file.reset();
                failLater(id, "Cannot write the download file");
                return;
            }
        }

        QNetworkRequest qr(url);
        for (const auto& [name, value] : request.headers) {
            qr.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        // Follows redirects except from https to http.
        qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Put and Post count as having a body even when it is empty, so they too get a default
        // Content-Type unless the caller set one.
        const bool hasBody = request.method == Method::Put || request.method == Method::Post || !request.body.empty();
        if (hasBody && !qr.hasRawHeader("Content-Type")) {
            qr.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        }
        const QByteArray body = QByteArray::fromStdString(request.body);
        QNetworkReply* reply = nullptr;
        switch (request.method) {
            case Method::Get: reply = manager()->get(qr); break;
            case Method::Put: reply = manager()->put(qr, body); break;
            case Method::Post: reply = manager()->post(qr, body); break;
            case Method::Delete:
                reply = body.isEmpty() ? manager()->deleteResource(qr)
                                       : manager()->sendCustomRequest(qr, "DELETE", body);
                break;
        }
        raw->reply = reply;
        // The reply is also the context object, so these connections end when it is destroyed.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, id] { onData(id); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, id] { onFinished(id); });

        raw->timer = new QTimer(reply);
        raw->timer->setSingleShot(true);
        QObject::connect(raw->timer, &QTimer::timeout, reply, [this, id] {
            auto it = pending_.find(id);
            if (it == pending_.end()) return;
            it->second->timedOut = true;
            // abort() can run onFinished() before it returns, which erases the entry; the iterator
            // must not be used after this.
            it->second->reply->abort();  // finished follows
        });
        // Started once and not restarted by arriving data, so it bounds the whole exchange rather
        // than a silence.
        raw->timer->start(request.timeoutMs > 0 ? request.timeoutMs : kDefaultTimeoutMs);
    }

    void cancel(RequestId id) override {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        std::unique_ptr<Pending> p = std::move(it->second);
        pending_.erase(it);
        if (p->reply) {
            // Disconnected before abort(), which would otherwise emit finished for a request that
            // is already cancelled. The reply is null while a failure from failLater() is waiting.
            QObject::disconnect(p->reply, nullptr, nullptr, nullptr);
            p->reply->abort();
            p->reply->deleteLater();
        }
        if (p->file) p->file->cancelWriting();  // the temporary file goes with it
    }

private:
    struct Pending {
        Done done;
        QNetworkReply* reply = nullptr;
        QTimer* timer = nullptr;  // child of reply
        std::unique_ptr<QSaveFile> file;
        QByteArray body;      // the answer when it is not saved
        qint64 received = 0;  // body bytes that arrived
        std::uint64_t limit = kDefaultMaxBodyBytes;
        bool timedOut = false;
        bool writeFailed = false;
        bool tooLarge = false;
    };

    QNetworkAccessManager* manager() {
        if (!manager_) manager_ = new QNetworkAccessManager;
        return manager_;
    }

    // Reports a failure from the event loop, never from inside start().
    void failLater(RequestId id, const char* text) {
        // The text is kept as a bare pointer until the event loop runs, so it must be a string
        // literal or live as long. With the manager as context, the call is dropped if the backend
        // is destroyed first.
        QTimer::singleShot(0, manager(), [this, id, text] {
            auto it = pending_.find(id);
            if (it == pending_.end()) return;
            std::unique_ptr<Pending> p = std::move(it->second);
            pending_.erase(it);
            HttpReply reply;
            reply.isError = true;
            reply.errorText = text;
            p->done(std::move(reply));
        });
    }

    // The connection ended before the announced length arrived. Qt does not
    // always report this itself; a compressed answer is left to Qt (the
    // length counts the compressed bytes).
    static bool isShort(QNetworkReply* reply, qint64 received) {
        const int status = statusOf(reply);
        if (status == 204 || status == 304) return false;
        if (!reply->rawHeader("Content-Encoding").isEmpty()) return false;
        bool ok = false;
        const qint64 length = reply->rawHeader("Content-Length").toLongLong(&ok);
        // With a Content-Length of 1000 and 600 bytes received the answer is short; a missing or
        // unreadable length leaves ok false and proves nothing.
        return ok && received < length;
    }

    static int statusOf(QNetworkReply* reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    void onData(RequestId id) {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        Pending& p = *it->second;
        if (!p.reply->isOpen()) return;  // aborted
        const QByteArray chunk = p.reply->readAll();
        p.received += chunk.size();
        const int status = statusOf(p.reply);
        // Only a 2xx body goes to the file, so the text of a 404 ends up in the reply's response
        // instead.
        const bool toFile = p.file && status >= 200 && status < 300;
        // An error page of a download is held in memory: it gets the in-memory bound.
        const std::uint64_t limit = toFile ? p.limit : std::min(p.limit, kDefaultMaxBodyBytes);
        // Checked before the chunk is stored: with a limit of 1000 and 900 bytes held, a chunk of
        // 200 makes 1100 and is refused, while exactly 1000 passes.
        if (static_cast<std::uint64_t>(p.received) > limit) {
            // Over the bound: keep nothing more and end the exchange (finished follows).
            p.tooLarge = true;
            p.body.clear();
            // finished may be handled inside this call and destroy the Pending, so p must not be
            // touched afterwards.
            p.reply->abort();
            return;
        }
        if (toFile) {
            if (!p.writeFailed && p.file->write(chunk) != chunk.size()) p.writeFailed = true;
        } else {
            p.body += chunk;
        }
    }

    void onFinished(RequestId id) {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // Drains what is still buffered in the reply; the entry must still be in pending_ for
        // this.
        onData(id);
        // Taken out before done runs, so the callback can start or cancel requests without meeting
        // this one again.
        std::unique_ptr<Pending> p = std::move(it->second);
        pending_.erase(it);
        QNetworkReply* qr = p->reply;
        qr->deleteLater();

        HttpReply reply;
        reply.status = statusOf(qr);
        for (const auto& [name, value] : qr->rawHeaderPairs())
            reply.headers.emplace_back(name.toStdString(), value.toStdString());
        reply.response = p->body.toStdString();
        // The order matters: exceeding the bound and timing out both end in abort(), so Qt's own
        // error would only say the operation was cancelled.
        if (p->tooLarge) {
            reply.isError = true;
            reply.tooLarge = true;
        } else if (p->timedOut) {
            reply.isError = true;
            reply.errorText = kTimedOut;
        } else if (isTransportError(qr->error(), reply.status)) {
            reply.isError = true;
            reply.errorText = qr->errorString().toStdString();
        }
        if (!reply.isError && isShort(qr, p->received)) {
            reply.isError = true;
            reply.errorText = "Connection closed before the whole answer arrived";
        }
        if (p->file) {
            const bool saved = !reply.isError && reply.status >= 200 && reply.status < 300;
            // commit() moves the temporary file to its final name, so nothing appears there after
            // an error, a status outside 2xx or a failed write. A 404 leaves no file and an empty
            // filePath, yet isError stays false.
            if (saved && !p->writeFailed && p->file->commit()) {
                reply.filePath = p->file->fileName().toStdString();
            } else {
                p->file->cancelWriting();
                if (saved) {
                    reply.isError = true;
                    reply.errorText = "Cannot write the download file";
                }
            }
        }
        p->done(std::move(reply));
    }

    QNetworkAccessManager* manager_ = nullptr;
    std::unordered_map<RequestId, std::unique_ptr<Pending>> pending_;
};

}  // namespace

std::unique_ptr<HttpBackend> makeHttpBackend() { return std::make_unique<QtHttpBackend>(); }

}  // namespace engine::net::qt
