#pragma once
// Push notifications: registration with the platform's push service and the
// notifications it delivers. The desktop has no push service: a registration
// is logged and never answered.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::push {

struct Notification {
    std::string type;   // "remoteRegistration", "remote" or "local"
    std::string token;  // remoteRegistration: the device's push id
    std::string name = "notification";
    std::string applicationState;  // "active", "inactive" or "background"
    std::string alert;
    std::string sound;
    std::optional<int> badge;
    nlohmann::json custom = nlohmann::json::object();  // the sender's own fields
    bool onLaunch = false;                             // the notification launched the app
};

// Field names as in a launch-arguments record.
nlohmann::json toJson(const Notification& n);
Notification notificationFromJson(const nlohmann::json& j);

using NotificationListener = std::function<void(const Notification&)>;
int addListener(NotificationListener listener);
void removeListener(int id);

// Asks the push service for a registration for these types ("badge",
// "sound", "alert"); the answer arrives as a "remoteRegistration" notification.
void registerForNotifications(const std::vector<std::string>& types);

// Host and backend side: hands a notification to every listener.
void deliver(const Notification& notification);

class PushBackend {
public:
    virtual ~PushBackend() = default;
    virtual void registerForNotifications(const std::vector<std::string>& types) = 0;
};

// The test host's fake: records registrations; a test delivers answers.
class FakePush : public PushBackend {
public:
    void registerForNotifications(const std::vector<std::string>& types) override { registrations.push_back(types); }
    void deliverRegistration(const std::string& token);
    void deliverNotification(const Notification& n) { deliver(n); }
    std::vector<std::vector<std::string>> registrations;
};

void installBackend(bool test);
// Drops the listeners and installs a fresh backend of the same kind.
void resetBackend();
void setBackend(std::unique_ptr<PushBackend> backend);
FakePush* fake();

}  // namespace engine::push
