#pragma once
// The camera lookup "cameraModule": a driver for a Wi-Fi action camera by
// kind, so that the edit session could stop the camera filming at its save or
// cancel, and a connect-poll overlay that probes a camera until the user
// cancels it.
//
// This build gives no driver for any kind: the edit screen runs without a
// camera. The drivers (app/camera/gopro.h, app/camera/sony.h) and the overlay
// are complete and tested, ready for a lookup that hands them out.

#include <functional>
#include <memory>
#include <string>

#include "engine/display/display.h"

namespace brevola {

// What the edit session can ask of a camera.
class CameraDriver {
public:
    using ConnectCallback = std::function<void(bool ok)>;
    virtual ~CameraDriver() = default;
    // Probes the camera; the callback learns whether it answered.
    virtual void cameraConnect(ConnectCallback callback) = 0;
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
};

// The camera's fixed address on its own Wi-Fi network ("http://host[:port]"),
// from the setting "camera.<kind>" (env BREVOLA_GOPRO_URL, BREVOLA_SONY_URL);
// the cameras' factory addresses when unset. "" for an unknown kind.
std::string cameraAddress(const std::string& kind);

// The driver for a camera kind ("gopro", "sony"): none, for every kind.
std::shared_ptr<CameraDriver> getCamera(const std::string& kind);

// ---- connect-poll overlay ---------------------------------------------------
// Shows a full-screen overlay in the stage's top layer and probes the driver
// again 10 ms after every answer, until "CANCEL" removes the overlay.
void connectCamera(std::shared_ptr<CameraDriver> driver);
// One probe; nothing once the overlay is gone.
void checkConnect();
// One answer: the count rises and the text shows "true 3" / "false 3".
void checkConnectResponse(bool ok);
// Removes the overlay; the loop stops at its next step.
void cancelConnect();

struct ConnectPoll {
    std::shared_ptr<CameraDriver> driver;
    std::shared_ptr<engine::display::Group> overlay;  // none once cancelled
    std::shared_ptr<engine::display::Text> text;
    std::shared_ptr<engine::display::Group> cancelButton;
    int answers = 0;
};
const ConnectPoll& connectPoll();

}  // namespace brevola
