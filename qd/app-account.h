#pragma once
// The HTTP account module: the login record (properties "quendle.id",
// "quendle.name", "quendle.code"; logged in while "quendle.id" is non-empty),
// the login / create-account requests to the product API, the server copy of
// the shop's unlocked-options table and the entry to the login overlay
// "qd.ui.overlay-accountlogin". Held by the application object as `account`,
// which hands itself over with setApp. It neither logs the server channel in
// nor touches the cloud copies.
//
// Pass codes travel in a query only to an https address or to loopback, and
// never appear in a log line.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/native/alert.h"
#include "engine/scene/scenes.h"
#include "qd/util/values.h"

namespace engine::net {
struct HttpReply;
}

namespace qd {

class App;
struct LoginRecord;
struct PanelBody;
class AppAccount {
public:
    // Called with the answer; nullptr when no request could be sent.
    using ReplyCallback = std::function<void(const engine::net::HttpReply* reply)>;

    explicit AppAccount(App& app);
    ~AppAccount();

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

    // ---- requests to the product API ----
    // GET <api><id>/v1/registeruser: os, deviceType, email (lower case), passcode.
    void registerUser(const std::string& email, const std::string& passcode, ReplyCallback callback);
    // GET <api><id>/v1/getreguser: username (lower case), passcode.
    void loginUser(const std::string& username, const std::string& passcode, ReplyCallback callback);
    // The request address (tests; the pass code is in it).
    std::string requestUrl(const std::string& path, const std::string& params) const;
    // True when a pass code may travel in a query to this address: https, or loopback.
    static bool passCodeAllowed(const std::string& url);
    // The answer checks of the register step (nothing: the record was stored).
    // Errors: "Account Creation Error" alerts; success: "Account Created".
    void onRegisterReply(const engine::net::HttpReply* reply);
    // The answer of the login step: errors as alerts, success asks to confirm.
    void onLoginReply(const engine::net::HttpReply* reply);
    // The confirmation: "Login" (index 1) stores loginData and calls returnFunc.
    void onLoginConfirm(const engine::native::AlertResult& result);

    // Sends the table as the server copy when a user is logged in (signed POST).
    void savePurchases(const Value& table);
    void savePurchasesResponse(const engine::net::HttpReply* reply);

    // ---- the panel of "qd.ui.overlay-accountlogin" ----
    // Builds the panel; nothing in the "did" phase. Defined with the overlay's screen.
    void accountLoginCreate(engine::display::Group& view, const engine::scene::SceneEvent& event);
    void accountLoginShow(engine::display::Group& view, const engine::scene::SceneEvent& event) {
        (void)view, (void)event;
    }
    void accountLoginHide(engine::display::Group& view, const engine::scene::SceneEvent& event) {
        (void)view, (void)event;
    }

    std::string goMode;  // used once, by the next panel build
    std::function<void()> returnFunc;
    std::shared_ptr<LoginRecord> loginData;  // the login waiting for the user's confirmation

private:
    App* app_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// The answer of a register request: an "Account Creation Error" alert
// (failureText when there is no usable answer, "ERR: " + errstr for a
// refusal), or, once `store` has kept the login, "Account Created", whose
// dismissal runs `created`.
void answerRegistration(const engine::net::HttpReply* reply, const std::string& failureText,
                        const std::function<void(const LoginRecord&)>& store, std::function<void()> created);

}  // namespace qd
