#pragma once
// The listener for the social network SDK's events, for host apps that log in
// through that SDK (the login, requests and dialogs are the host app's own
// calls to the SDK). It notes a completed login and writes what it receives
// to the debug log. Nothing in the framework creates the module; a host app
// that does hands `facebookListener` to the SDK.

#include <string>

#include <nlohmann/json.hpp>

namespace qd {

class App;

// One SDK event.
struct FacebookEvent {
    std::string type;   // "session", "request", "dialog", ...
    std::string phase;  // for "session": "login", "loginFailed", "logout", ...
    std::string token;  // the session's access token; never kept or logged
    bool isError = false;
    std::string response;  // the SDK's answer (JSON text for a request)
};

class AppFacebook {
public:
    explicit AppFacebook(App& app);
    ~AppFacebook();
    AppFacebook(const AppFacebook&) = delete;
    AppFacebook& operator=(const AppFacebook&) = delete;

    void setApp(App& app) { app_ = &app; }

    // True once a login completed in this run.
    bool quendleLogin = false;

    void listener(const FacebookEvent& event);

private:
    App* app_;
};

// The listener a host app hands to the SDK: goes to the module made last
// (and still alive); nothing happens while there is none.
void facebookListener(const FacebookEvent& event);

}  // namespace qd
