// The Sony driver: JSON-RPC over HTTP POST to the camera's "/sony/camera".
#include "app/camera/sony.h"

#include <utility>

#include "qd/debuglog.h"

namespace brevola::camera {

namespace {

constexpr const char* kEndpointPath = "/sony/camera";

// Lives for the run: ids keep rising across drivers and sessions.
int gCommandCounter = 0;

void logReply(const std::string& method, const engine::net::HttpReply& reply) {
    if (reply.isError) qd::print("sony", method, "error", reply.errorText);
    else qd::print("sony", method, reply.status, reply.response);
}

void send(const std::string& url, nlohmann::json command, engine::net::HttpListener listener) {
    if (!command.is_object()) return;
    command["id"] = ++gCommandCounter;
    if (!command.contains("params")) command["params"] = nlohmann::json::array();
    if (!command.contains("version")) command["version"] = "1.0";
    engine::net::post(url, command.dump(), std::move(listener), {{"Content-Type", "application/json"}});
}

// Sends a command whose answer is only logged.
void sendLogged(const std::string& url, const std::string& method) {
    send(url, {{"method", method}}, [method](const engine::net::HttpReply& reply) { logReply(method, reply); });
}

}  // namespace

int commandCounter() { return gCommandCounter; }

Sony::Sony(const std::string& address) : baseurl(address + kEndpointPath) {}

void Sony::cameraConnect(ConnectCallback) {}

void Sony::sendcmd(nlohmann::json command, engine::net::HttpListener listener) {
    send(baseurl, std::move(command), std::move(listener));
}

void Sony::startRecording() {
    // The movie starts only once the camera took the record mode; the reply
    // needs the address alone, not this driver.
    sendcmd({{"method", "startRecMode"}}, [url = baseurl](const engine::net::HttpReply& reply) {
        logReply("startRecMode", reply);
        if (!reply.isError) sendLogged(url, "startMovieRec");
    });
}

void Sony::stopRecording() { sendLogged(baseurl, "stopMovieRec"); }

void Sony::startRecordingGO() { sendLogged(baseurl, "startMovieRec"); }

void Sony::stopRecordingGO() { sendLogged(baseurl, "stopRecMode"); }

}  // namespace brevola::camera
