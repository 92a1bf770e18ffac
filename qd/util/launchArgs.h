#pragma once
// Launch arguments and opened links.
//
// Whatever way a link reaches the app (the system event Open, a launch-
// arguments record, a universal link), the module stores it as the run-time
// variable "launchurl" and calls the application object's launch callbacks
// with {"url": link}.
//
// Loading the module (constructing LaunchArgs):
// 1. on iOS, loads the platform's universal-links plug-in;
// 2. adds handlelaunchargs to the system event functions;
// 3. logs "LAUNCHING" and, when a launch-arguments record is given, the record;
//    its `notification` goes to the notification listener marked `onLaunch`,
//    its `url` is stored as above;
// 4. listens for universal links: each is logged and stored 1000 ms later.
// The system event function stays registered for the application object's
// life (loading the module again does not add it twice).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/events.h"
#include "qd/util/values.h"

namespace qd {
class App;
}

namespace qd::launchArgs {

inline constexpr const char* kLaunchUrlVariable = "launchurl";

// The system event function: an Open event with an address stores it.
// Uses the loaded application object (nothing without one).
void handlelaunchargs(const engine::input::SystemEvent& event);

// Stores the link as "launchurl" and calls the launch callbacks with {"url": link}.
void openedWith(App& app, const std::string& url);

class LaunchArgs {
public:
    explicit LaunchArgs(App& app, const Value& launchArguments = Value());
    ~LaunchArgs();
    LaunchArgs(const LaunchArgs&) = delete;
    LaunchArgs& operator=(const LaunchArgs&) = delete;

private:
    App& app_;
    int linkListener_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // the link timers hold it weakly
};

}  // namespace qd::launchArgs
