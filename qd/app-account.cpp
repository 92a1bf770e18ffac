#include "qd/app-account.h"

#include "engine/native/text_field.h"
#include "qd/app.h"

namespace qd {

bool AppAccount::isUserLoggedIn() const {
    Value id = app_->getProp("quendle.id");
    return id.is_string() ? !id.get<std::string>().empty() : !id.is_null();
}

void AppAccount::setUserLogin(const std::string& id, const std::string& name, const std::string& secret) {
    app_->setProp("quendle.id", id);
    app_->setProp("quendle.name", name);
    app_->setProp("quendle.code", secret);
}

std::string AppAccount::getTitle(const std::string& mode) {
    if (mode == "reg") return "Create Account";
    if (mode == "login") return "Account Login";
    return "My Account";
}

void AppAccount::openLoginRegisterOverlay(const std::string& mode, std::function<void()> fn) {
    goMode = mode;
    returnFunc = std::move(fn);
    app_->showOverlay("qd.ui.overlay-accountlogin");
}

void AppAccount::openUserProfile() { app_->showOverlay("qd.account.overlay-profile"); }

void AppAccount::callReturnFunc() {
    engine::native::setKeyboardFocus(nullptr);
    if (returnFunc) {
        auto fn = returnFunc;
        fn();
    }
}

}  // namespace qd
