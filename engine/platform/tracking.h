#pragma once
// App Tracking Transparency: whether the user lets the app track them across
// other companies' apps. Statuses: "authorized", "denied", "notDetermined",
// "restricted". A request asks the user (once; later requests answer the
// status at hand) and answers asynchronously.
//
// The desktop starts at the setting tracking_status ("notDetermined") and a
// request from "notDetermined" answers the setting tracking_answer
// ("authorized"), on the next timer tick.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::platform {
class DesktopSettings;  // the desktop host's settings (engine-private)
}

namespace engine::tracking {

using TrackingCallback = std::function<void(const std::string& status)>;

std::string status();
void requestAuthorization(TrackingCallback callback);

class TrackingBackend {
public:
    virtual ~TrackingBackend() = default;
    virtual std::string status() const = 0;
    virtual void request(TrackingCallback callback) = 0;
};

std::unique_ptr<TrackingBackend> makeDesktopBackend(const platform::DesktopSettings& settings);

// The test host's fake: requests wait until a test answers them.
class FakeTracking : public TrackingBackend {
public:
    std::string status() const override { return current; }
    void request(TrackingCallback callback) override {
        ++requests;
        pending_.push_back(std::move(callback));
    }
    // Sets the status and answers every waiting request with it.
    void answer(const std::string& newStatus);
    std::string current = "notDetermined";
    int requests = 0;

private:
    std::vector<TrackingCallback> pending_;
};

void installBackend(bool test);
void resetBackend();
void setBackend(std::unique_ptr<TrackingBackend> backend);
FakeTracking* fake();

}  // namespace engine::tracking
