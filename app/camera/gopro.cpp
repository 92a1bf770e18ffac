// The GoPro driver: the shutter command with p=1 starts filming, p=0 stops it.
#include "app/camera/gopro.h"

#include <utility>

#include "engine/net/http.h"
#include "qd/debuglog.h"

namespace brevola::camera {

namespace {

constexpr const char* kShutterPath = "/gp/gpControl/command/shutter";
constexpr int kProbeTimeoutMs = 1000;

// An error reply logs its error text; otherwise the status and body are logged, whatever the
// status is.
void logReply(const char* what, const engine::net::HttpReply& reply) {
    if (reply.isError) qd::print("gopro", what, "error", reply.errorText);
    else qd::print("gopro", what, reply.status, reply.response);
}

}  // namespace

GoPro::GoPro(const std::string& address)
    : urlStart(address + kShutterPath + "?p=1"), urlStop(address + kShutterPath + "?p=0") {}

void GoPro::cameraConnect(ConnectCallback callback) {
    // The field is set first and then copied into the listener, so a later probe that overwrites
    // the field cannot redirect this reply. The listener does not capture the driver itself.
    connectCallback = std::move(callback);
    engine::net::HttpRequest probe;
    probe.url = urlStart;
    probe.timeoutMs = kProbeTimeoutMs;
    // Each probe answers the caller that sent it.
    engine::net::request(std::move(probe), [callback = connectCallback](const engine::net::HttpReply& reply) {
        logReply("connect", reply);
        if (callback) callback(!reply.isError);
    });
}

void GoPro::startRecording() {
    engine::net::get(urlStart, [](const engine::net::HttpReply& reply) { logReply("start", reply); });
}

void GoPro::stopRecording() {
    engine::net::get(urlStop, [](const engine::net::HttpReply& reply) { logReply("stop", reply); });
}

}  // namespace brevola::camera
