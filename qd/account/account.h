#pragma once
// The device's account on the online server (module "qd.account.account").
//
// The login record lives in persisted properties: "quendle.id" (non-empty
// means logged in), "quendle.name" and "quendle.code" (the secret that signs
// the channel's "auth"; never logged). On Apple builds the record is also
// copied to the cloud key-value store. The account commands run over the
// server channel as tasks; every operation that takes a callback calls it
// exactly once: with the server's answer, or with a failure after a reply
// without status 1 or a time-out. A dropped connection does not end a
// request: its reply may still come after the reconnection.
//
// Loading the service (qd::acc()) loads the channel, the user-data module and
// the currency ledger, installs the service as the app object's `acc` and
// registers the user-data callback "account".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/native/alert.h"
#include "qd/servercomms.h"
#include "qd/util/values.h"

namespace engine::net {
struct HttpReply;
}

namespace qd {

class App;
// The result of init (): the login state, all flags.
struct AccountState {
    bool loggedin = false;
    bool cloudLoginAvail = false;
    bool recoveryPending = false;
    bool accountConnected = false;
    Value toJson() const;
};

// The reply body of "newuser", "getreguser" and "recoverlogin" with a code.
struct LoginRecord {
    std::string result;  // "ok" or "err"
    std::string userid, username, secret;
    std::optional<std::string> referralId, logincode;
    std::string errstr, why;
    // Nothing when the text is not a JSON object.
    static std::optional<LoginRecord> fromText(const std::string& text);
    bool ok() const { return result == "ok"; }
};

// The answer of a "namelookup".
enum class LookupAnswer {
    Found,     // the reply text "found:true"
    NotFound,  // any other reply text
    NoAnswer,  // no usable reply: a time-out, status 0 or a dropped connection
};

// The stored login: id, name, secret.
struct UserLogin {
    std::string id, name, secret;
};

class Account {
public:
    using BoolCallback = std::function<void(bool ok)>;
    using ConnectCallback = std::function<void(bool ok, const std::string& why)>;
    using PropsCallback = std::function<void(const Value& values)>;  // null: no answer
    using LookupCallback = std::function<void(LookupAnswer answer)>;

    explicit Account(App& app);
    ~Account();
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    // ---- login record ----
    bool isUserLoggedIn() const;
    UserLogin getUserLoginData() const;
    // Writes the three properties and, on Apple builds, the six cloud keys.
    void setUserLoginData(const std::string& id, const std::string& name, const std::string& secret);
    // Empties id, name and secret (the cloud copies stay).
    void logoutUser();
    AccountState init() const;
    // Apple builds: takes the login from the cloud copies; elsewhere nothing.
    void useCloudLogin();
    // Keyboard focus away, then returnFunc when set.
    void callReturnFunc();

    // ---- screens ----
    void openGameConnectStart(const std::string& mode, std::function<void()> returnFunc = {});
    void openLoginRegisterOverlay(const std::string& mode, std::function<void()> returnFunc = {});
    void openUserProfile();
    void openAccountTest();

    // ---- account commands ----
    // "namelookup": Found only for the reply text "found:true".
    void accountLookup(const Value& body, LookupCallback callback);
    // "newuser"; on "ok" stores the login and logs the channel in: the callback
    // receives the reply to "auth". A failed create (no reply, not "ok")
    // calls back with a reply whose status is 0.
    void createNewUser(CommandCallback callback, const Value& body = Value::object());
    // "setuserlogin" {email} or {email, name}: (true, "") or (false, why).
    void doConnectAccount(const Value& body, ConnectCallback callback);
    // "getreguser"; failures end in alerts, success asks for a confirmation.
    void doLogin(const std::string& userName, const std::string& passCode);
    // "recoverlogin": without a code asks for an e-mailed code; with one logs in.
    void recoverLogin(const std::string& email, std::optional<std::string> code = std::nullopt,
                      BoolCallback callback = {}, const Value& options = Value());
    // "getprops" {props}: the reply's data, or null.
    void getProps(const std::vector<std::string>& names, PropsCallback callback);
    void setProp(const std::string& name, const Value& value);
    void setGameProp(const std::string& name, const Value& value) { setProp("gamedata." + name, value); }
    // "setprop" push: true when the reply's result is "ok".
    void setPush(const std::string& token, BoolCallback callback);
    // Creates a password account through the HTTP account module's register
    // request; the answer goes to onCmdRegistrationResponse.
    void doRegisterUser(const std::string& email, const std::string& password);

    // ---- profile ----
    // full: quendleId, quendleName, email; always myname (when set), the
    // place and picture fields (when a profile is stored) and level.
    Value getProfileData(bool full = true) const;
    void attachProfileData(Value& player) const;
    // The user-data callback "account": asks for the profile fields.
    void serverDataUpdate(const std::string& id, const Value& data);
    void serverDataResponse(const Value& values);

    // ---- reset callbacks ----
    void addResetAccountSettingsCallback(std::function<void()> fn);
    void resetAccountSettings();

    // ---- alerts ----
    static void showError(const std::string& title, const std::string& message,
                          engine::native::AlertListener listener = {});
    static void showConfirm(engine::native::AlertListener listener);
    static void showRecoveryEmailSent(engine::native::AlertListener listener = {});
    static void showRecoveryComplete(engine::native::AlertListener listener = {});
    static void showRecoveryFailed(engine::native::AlertListener listener = {});

    // ---- response handlers for screens that send their own requests ----
    void onLoginCmdResponse(const std::string& text);
    void onLoginConfirmResponse(const engine::native::AlertResult& event);
    // nullptr: no response at all.
    void onCmdRegistrationResponse(const engine::net::HttpReply* event);

    // ---- state ----
    std::string goMode;                // read and cleared by the account screen opened next
    std::function<void()> returnFunc;  // what callReturnFunc calls
    std::optional<LoginRecord> loginData;

private:
    // Sends one command; `done` runs once with the reply or the time-out record.
    void request(const std::string& cmd, Value body, CommandCallback done);
    void storeLogin(const LoginRecord& record);

    App& app_;
    std::vector<std::function<void()>> resetCallbacks_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// The account service of the application object, loaded on first use.
Account& acc();

}  // namespace qd
