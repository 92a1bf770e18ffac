#pragma once
// The GoPro driver: HTTP GET shutter commands to the camera's fixed address.

#include <string>

#include "app/cameraModule.h"

namespace brevola::camera {

class GoPro : public CameraDriver {
public:
    // `address`: "http://host[:port]"; the setting "camera.gopro" by default.
    explicit GoPro(const std::string& address = cameraAddress("gopro"));

    // A GET of urlStart with a 1 s time-out: false on a network error or the
    // time-out, true on any answer. A camera that answers starts filming.
    void cameraConnect(ConnectCallback callback) override;
    void startRecording() override;  // GET urlStart; the answer is only logged
    void stopRecording() override;   // GET urlStop

    std::string urlStart;             // .../gp/gpControl/command/shutter?p=1
    std::string urlStop;              // .../gp/gpControl/command/shutter?p=0
    ConnectCallback connectCallback;  // of the latest probe
};

}  // namespace brevola::camera
