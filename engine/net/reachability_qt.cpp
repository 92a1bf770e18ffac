// The real reachability backend over QNetworkInformation, where the platform has one.
#include <QNetworkInformation>
#include <QObject>

#include "engine/net/detail/backends_qt.h"

namespace engine::net::qt {

namespace {

// Translates QNetworkInformation into Reachability values, on request through current() and on
// each change through the sink. load() supplies the shared platform object, and where it is null
// the default answer "reachable" stands and no changes are reported. setSink() connects the
// signals once and afterwards only swaps the function they reach; deleting context_ cuts those
// connections.
class QtReachabilityBackend final : public ReachabilityBackend {
public:
    ~QtReachabilityBackend() override { delete context_; }

    Reachability current() override {
        QNetworkInformation* info = load();
        Reachability r;
        if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return r;
        switch (info->reachability()) {
            case QNetworkInformation::Reachability::Disconnected:
            // Local means a network without confirmed internet access, so it counts as
            // unreachable.
            case QNetworkInformation::Reachability::Local: r.isReachable = false; break;
            default: r.isReachable = true; break;  // Unknown counts as reachable
        }
        // Features are asked for one by one because a platform may support only some; the fields
        // of an unsupported one stay false.
        if (info->supports(QNetworkInformation::Feature::TransportMedium)) {
            switch (info->transportMedium()) {
                case QNetworkInformation::TransportMedium::WiFi:
                // Tied to isReachable, so a Wi-Fi link with Local reachability gives false for
                // both.
                case QNetworkInformation::TransportMedium::Ethernet: r.viaWiFi = r.isReachable; break;
                case QNetworkInformation::TransportMedium::Cellular: r.viaCellular = r.isReachable; break;
                default: break;
            }
        }
        if (info->supports(QNetworkInformation::Feature::CaptivePortal)) {
            r.interactionRequired = info->isBehindCaptivePortal();
        }
        return r;
    }

    bool reportsChanges() override {
        QNetworkInformation* info = load();
        return info && info->supports(QNetworkInformation::Feature::Reachability);
    }

    void setSink(Sink sink) override {
        sink_ = std::move(sink);
        // An empty sink leaves the signals connected; the handler tests sink_ before calling it.
        if (!sink_) return;
        QNetworkInformation* info = load();
        if (!info || connected_) return;
        connected_ = true;
        context_ = new QObject;
        auto changed = [this] {
            // Reads the whole status anew whichever signal came. The empty host marks a change of
            // the whole network, so listeners for named hosts hear it too.
            if (sink_) sink_(current(), "");
        };
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, context_, changed);
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, context_, changed);
        QObject::connect(info, &QNetworkInformation::isBehindCaptivePortalChanged, context_, changed);
    }

private:
    // The platform's backend, loaded once per process; null where there is none.
    static QNetworkInformation* load() {
        static bool tried = false;
        if (!tried) {
            // Set before loading, so a failed attempt is not repeated.
            tried = true;
            QNetworkInformation::loadDefaultBackend();
        }
        return QNetworkInformation::instance();
    }

    Sink sink_;
    QObject* context_ = nullptr;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<ReachabilityBackend> makeReachabilityBackend() { return std::make_unique<QtReachabilityBackend>(); }

}  // namespace engine::net::qt
