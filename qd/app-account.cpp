/*
 * Account requests go out as GET queries, and each reply is sorted into a server refusal, a
 * failure or a usable login record. Registration stores the record at once; login parks it in
 * loginData until the user confirms. Both flows then run returnFunc. savePurchases signs its POST
 * with the stored id and code. Network and alert callbacks hold alive_ weakly, so they leave this
 * object alone once it is gone.
 */
#include "qd/app-account.h"

#include "engine/codec/json.h"
#include "engine/codec/url.h"
#include "engine/device/device.h"
#include "engine/native/text_field.h"
#include "engine/net/http.h"
#include "qd/account/account.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace qd {

namespace codec = engine::codec;
namespace native = engine::native;

namespace {

// A status of 200 with an empty body counts as failed, and so does a 302; a 201 with a body
// passes.
bool failed(const engine::net::HttpReply* reply) {
    return !reply || reply->isError || reply->status < 200 || reply->status >= 300 || reply->response.empty();
}

// The server's own refusal in the reply's body ({"result": "err", "errstr"}),
// whatever the status code: its errstr. Nothing for a transport failure, an
// empty body or any other body.
std::optional<std::string> refusal(const engine::net::HttpReply* reply) {
    if (!reply || reply->isError || reply->response.empty()) return std::nullopt;
    auto doc = codec::parseJson(reply->response);
    if (!doc || !doc->is_object() || values::toText(values::member(*doc, "result")) != "err") return std::nullopt;
    return values::toText(values::member(*doc, "errstr"));
}

// A login record the server gave as its answer: from a 2xx reply only.
std::optional<LoginRecord> acceptedRecord(const engine::net::HttpReply* reply) {
    // failed is true for a null reply, so the dereference is reached only with a real one.
    return failed(reply) ? std::nullopt : LoginRecord::fromText(reply->response);
}

// The address without its query: what a log line may show of a request that carries a pass code.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

}  // namespace

AppAccount::AppAccount(App& app) : app_(&app) {}
// Expires the weak handles in outstanding callbacks before the members are torn down.
AppAccount::~AppAccount() { alive_.reset(); }

bool AppAccount::isUserLoggedIn() const {
    Value id = app_->getProp("quendle.id");
    // An id that is not a string counts as logged in unless it is null: "" and null give false,
    // while the number 42 gives true.
    return id.is_string() ? !id.get<std::string>().empty() : !id.is_null();
}

// Storing an empty id amounts to logging out, since isUserLoggedIn tests only that property.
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
    // Mode and function are set before showOverlay, so a panel built during that call sees the new
    // values.
    goMode = mode;
    returnFunc = std::move(fn);
    app_->showOverlay(kOverlayAccountLogin);
}

void AppAccount::openUserProfile() { app_->showOverlay(kOverlayProfile); }

void AppAccount::callReturnFunc() {
    native::setKeyboardFocus(nullptr);
    if (returnFunc) {
        // Runs a copy because the function may assign returnFunc itself, for instance by opening
        // the overlay again, which would destroy the callable while it runs.
        auto fn = returnFunc;
        fn();
    }
}

// ---- requests -------------------------------------------------------------------------------------

std::string AppAccount::requestUrl(const std::string& path, const std::string& params) const {
    // The params begin with "&", so the address from getTrackingUrl has to contain its "?"
    // already.
    return app_->getTrackingUrl(app_->quendleApiURL + app_->qdapiname + path) + params;
}

bool AppAccount::passCodeAllowed(const std::string& url) {
    // Lowered so that a scheme or host in capitals matches too; rfind at position 0 is a prefix
    // test.
    const std::string u = values::lowerAscii(url);
    if (u.rfind("https://", 0) == 0) return true;
    // The colon or slash ends the host name, so a longer name that merely begins with localhost
    // does not match. A loopback address with neither port nor path is refused.
    for (const char* loopback : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/",
                                 "http://[::1]:", "http://[::1]/"}) {
        if (u.rfind(loopback, 0) == 0) return true;
    }
    return false;
}

namespace {
void sendWithPassCode(const std::string& url, const std::string& what, AppAccount::ReplyCallback callback,
                      std::weak_ptr<const int> life) {
    if (!AppAccount::passCodeAllowed(url)) {
        print(what + ": refused to send a pass code to " + withoutQuery(url) + " (not https)");
        // Runs before the requesting call returns, unlike a network reply, so callers must be
        // ready for an immediate answer.
        if (callback) callback(nullptr);
        return;
    }
    print(what + ": " + withoutQuery(url));
    engine::net::get(url, [callback, life](const engine::net::HttpReply& reply) {
        // The pointer comes from a reference parameter, so a callback must copy whatever it wants
        // to keep.
        if (!life.expired() && callback) callback(&reply);
    });
}
}  // namespace

void AppAccount::registerUser(const std::string& email, const std::string& passcode, ReplyCallback callback) {
    // The email is lowered but the pass code keeps its case. Escaping stops a character such as
    // "&" in a value from starting a new parameter.
    const std::string params = "&os=" + codec::urlEscape(engine::device::platformName()) +
                               "&deviceType=" + codec::urlEscape(engine::device::model()) +
                               "&email=" + codec::urlEscape(values::lowerAscii(email)) +
                               "&passcode=" + codec::urlEscape(passcode);
    sendWithPassCode(requestUrl("/v1/registeruser", params), "registeruser", std::move(callback), alive_);
}

void AppAccount::loginUser(const std::string& username, const std::string& passcode, ReplyCallback callback) {
    const std::string params = "&username=" + codec::urlEscape(values::lowerAscii(username)) +
                               "&passcode=" + codec::urlEscape(passcode);
    sendWithPassCode(requestUrl("/v1/getreguser", params), "getreguser", std::move(callback), alive_);
}

void answerRegistration(const engine::net::HttpReply* reply, const std::string& failureText,
                        const std::function<void(const LoginRecord&)>& store, std::function<void()> created) {
    // Tested before acceptedRecord, which would turn a 400 reply with an errstr into the general
    // failure text.
    if (auto why = refusal(reply)) {
        native::showAlert("Account Creation Error", "ERR: " + *why, {"OK"});
        return;
    }
    auto record = acceptedRecord(reply);
    if (!record) {
        native::showAlert("Account Creation Error", failureText, {"OK"});
        return;
    }
    // Stored before the alert appears, so the login is kept however the alert ends.
    store(*record);
    native::showAlert("Account Created", "Your account has been created.", {"OK"},
                      [created = std::move(created)](const native::AlertResult&) {
                          if (created) created();
                      });
}

void AppAccount::onRegisterReply(const engine::net::HttpReply* reply) {
    std::weak_ptr<const int> life = alive_;
    // The store function runs inside this call and can use this directly. The created function
    // waits for the alert to be dismissed, when the account object may be gone, so it checks life
    // first.
    answerRegistration(
        reply, "Error creating youryour account.",
        [this](const LoginRecord& r) { setUserLogin(r.userid, r.username, r.secret); },
        [this, life] {
            if (!life.expired() && returnFunc) {
                auto fn = returnFunc;
                fn();
            }
        });
}

void AppAccount::onLoginReply(const engine::net::HttpReply* reply) {
    if (auto why = refusal(reply)) {
        native::showAlert("Login Error", "ERR: " + *why, {"OK"});
        return;
    }
    auto record = acceptedRecord(reply);
    if (!record) {
        native::showAlert("Account login", "Error Logging into your account.", {"OK"});
        return;
    }
    // Only one login waits at a time: a later reply replaces the record, and the confirmation then
    // applies to the newer one.
    loginData = std::make_shared<LoginRecord>(*record);
    std::weak_ptr<const int> life = alive_;
    native::showAlert("Account login", "Are you sure you want to login with this acount? ", {"Login", "Cancel"},
                      [this, life](const native::AlertResult& r) {
                          if (!life.expired()) onLoginConfirm(r);
                      });
}

void AppAccount::onLoginConfirm(const native::AlertResult& result) {
    // Taken out before the checks, so cancelling discards the record and a second confirmation
    // finds nothing to store.
    auto record = std::exchange(loginData, nullptr);
    if (result.cancelled || result.index != 1 || !record) return;
    setUserLogin(record->userid, record->username, record->secret);
    callReturnFunc();
}

// ---- the server copy of the unlocked options ---------------------------------------------------------

void AppAccount::savePurchases(const Value& table) {
    if (!isUserLoggedIn()) return;
    const std::string id = codec::asString(app_->getProp("quendle.id"));
    const std::string secret = codec::asString(app_->getProp("quendle.code"));
    const std::string url = app_->quendleApiURL + app_->qdapiname + "/v1/purchases/post";
    // The signature query's values are already escaped; the others are form-escaped here.
    const std::string body = "test=1&appType=" + codec::urlEscape(codec::getString(app_->settings, "quendleId")) +
                             app_->getUserApiAuth(id, secret) + "&ajaxreq=true&thisPageName=/" +
                             codec::urlEscape(app_->qdapiname) + "/v1/purchases&compName=PageTemplate&mode=put&data=" +
                             codec::urlEscape(codec::dumpJson(table));
    engine::net::Headers headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                    {"Accept-Language", "en-US"}};
    // Must run before the post, which sends the headers as this call leaves them.
    app_->setupRequestHeaders(headers);
    std::weak_ptr<const int> life = alive_;
    engine::net::post(
        url, body,
        [this, life](const engine::net::HttpReply& reply) {
            if (!life.expired()) savePurchasesResponse(&reply);
        },
        headers);
}

void AppAccount::savePurchasesResponse(const engine::net::HttpReply* reply) {
    if (auto why = refusal(reply)) {
        native::showAlert("SAVE Purchase Error", "ERR: " + *why, {"OK"});
        return;
    }
    // Success is silent. Any 2xx reply with a body that is not a refusal counts as saved, even if
    // it is not JSON.
    if (failed(reply)) native::showAlert("Save Purhcase Error", "Not able to save purchases.", {"OK"});
}

}  // namespace qd
