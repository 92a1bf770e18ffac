#pragma once
// The HTTP account module: the login record (properties "quendle.id",
// "quendle.name", "quendle.code"; logged in while "quendle.id" is non-empty)
// and the entry to the login / create-account overlay. Held by the
// application object as `account`, which hands itself over with setApp.

#include <functional>
#include <optional>
#include <string>

namespace qd {

class App;

class AppAccount {
public:
    explicit AppAccount(App& app) : app_(&app) {}

    void setApp(App& app) { app_ = &app; }

    bool isUserLoggedIn() const;
    void setUserLogin(const std::string& id, const std::string& name, const std::string& secret);
    // "Create Account" for "reg", "Account Login" for "login", "My Account" otherwise.
    static std::string getTitle(const std::string& mode);
    // Keeps the mode for the next panel build and the function for the flow's
    // end, and shows the overlay "qd.ui.overlay-accountlogin".
    void openLoginRegisterOverlay(const std::string& mode, std::function<void()> returnFunc = {});
    void openUserProfile();
    // Takes the keyboard focus away, then runs the return function when set.
    void callReturnFunc();

    std::string goMode;  // used once, by the next panel build
    std::function<void()> returnFunc;

private:
    App* app_;
};

}  // namespace qd
