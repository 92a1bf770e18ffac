#pragma once
// The Sony driver: JSON-RPC commands POSTed to the camera's "/sony/camera".
//
// A command is one JSON object: `method`, `params` (a list; empty when the
// command gives none), `id` (the run's command counter after it was raised:
// 1, 2, 3 ...) and `version` ("1.0" unless the command gives one).

#include <string>

#include <nlohmann/json.hpp>

#include "app/cameraModule.h"
#include "engine/net/http.h"

namespace brevola::camera {

class Sony : public CameraDriver {
public:
    // `address`: "http://host:port"; the setting "camera.sony" by default.
    explicit Sony(const std::string& address = cameraAddress("sony"));

    // Never answers: the camera has no probe.
    void cameraConnect(ConnectCallback callback) override;
    // "startRecMode", then, when that request got an answer, "startMovieRec".
    void startRecording() override;
    // "stopMovieRec".
    void stopRecording() override;

    // Sends one command; the listener receives the answer.
    void sendcmd(nlohmann::json command, engine::net::HttpListener listener);
    void startRecordingGO();  // "startMovieRec"
    void stopRecordingGO();   // "stopRecMode"

    std::string baseurl;  // .../sony/camera
};

// The command counter of the run (the last id sent; 0 before the first).
int commandCounter();

}  // namespace brevola::camera
