/*
 * Keeps the player's login in app properties and changes it by commands sent over the server
 * channel, or by HTTP for registration. A reply is parsed as a JSON object, and the id, name and
 * secret it yields are stored through setUserLoginData, which also copies them to the cloud store
 * when the app store is "apple". The screen openers set goMode and returnFunc, and a completed
 * login runs returnFunc to go back. Replies can arrive after the account is destroyed, so
 * callbacks that use it carry a weak copy of alive_ and test it first. Server notices run the
 * other way: they trigger a fetch that refreshes the stored name, email and profile.
 */
#include "qd/account/account.h"

#include "engine/codec/json.h"
#include "engine/native/text_field.h"
#include "engine/net/http.h"
#include "engine/platform/cloud_store.h"
#include "engine/time/timers.h"
#include "qd/account/bank.h"
#include "qd/account/userdata.h"
#include "qd/app-account.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gamelogic/XPLevel.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/util/values.h"

namespace qd {

namespace codec = engine::codec;
namespace native = engine::native;

namespace {

// Turns a property of any JSON type into text; the login state below is decided by whether that
// text is empty.
std::string textProp(const App& a, const char* key) { return values::toText(a.getProp(key)); }

bool isApple(const App& a) { return a.getAppStoreName() == "apple"; }

// Folds a failed request, text that is not JSON and JSON that is not an object (such as "[]") into
// nullopt, so a caller holding a value can look up members at once.
std::optional<Value> objectOf(const CommandReply& reply) {
    if (!reply.isOk()) return std::nullopt;
    auto doc = codec::parseJson(reply.data);
    if (!doc || !doc->is_object()) return std::nullopt;
    return doc;
}

// Held untranslated: doLogin passes it through t(), while doConnectAccount and onLoginCmdResponse
// hand it on as it stands.
const char* const kNoServer = "There was a problem communicating with the server.";

}  // namespace

Value AccountState::toJson() const {
    return {{"loggedin", loggedin},
            {"cloudLoginAvail", cloudLoginAvail},
            {"recoveryPending", recoveryPending},
            {"accountConnected", accountConnected}};
}

// Gives nullopt only when the text is not a JSON object. A refusal still yields a record:
// {"result":"err","why":"x"} returns one with result "err", so callers must check result and
// userid themselves.
std::optional<LoginRecord> LoginRecord::fromText(const std::string& text) {
    auto doc = codec::parseJson(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    LoginRecord r;
    const Value& d = *doc;
    r.result = values::toText(values::member(d, "result"));
    r.userid = values::toText(values::member(d, "userid"));
    r.username = values::toText(values::member(d, "username"));
    r.secret = values::toText(values::member(d, "secret"));
    // The two optional fields stay unset when the reply has no value for them, which lets
    // storeLogin leave the stored properties untouched instead of blanking them.
    if (const Value& v = values::member(d, "referralId"); !v.is_null()) r.referralId = values::toText(v);
    if (const Value& v = values::member(d, "logincode"); !v.is_null()) r.logincode = values::toText(v);
    r.errstr = values::toText(values::member(d, "errstr"));
    r.why = values::toText(values::member(d, "why"));
    return r;
}

// ---- load ----------------------------------------------------------------------------------------

Account::Account(App& app) : app_(app) {
    servercomms();
    UserData& data = userdata();
    data.app = &app_;
    bank();
    // The callback is handed to the user-data object, which may call it after this account is
    // gone. The weak copy of alive_ tells it so before it touches this.
    std::weak_ptr<const int> life = alive_;
    data.addCallback("account", [this, life](const std::string& id, const Value& record) {
        if (!life.expired()) serverDataUpdate(id, record);
    });
}

// Only weak copies of alive_ are handed out, so this reset expires them all. It runs before the
// members are destroyed, so a callback set off by their teardown already sees the account as gone.
Account::~Account() { alive_.reset(); }

// Creates the account on first use and leaves its ownership with the app, so the reference is good
// only while the app keeps it. The pointer is assigned after the constructor returns: nothing the
// constructor calls may call acc(), or a second account would be built inside the first.
Account& acc() {
    App& a = app();
    if (!a.acc) a.acc = std::make_shared<Account>(a);
    return *a.acc;
}

// ---- login record ------------------------------------------------------------------------------

bool Account::isUserLoggedIn() const { return !textProp(app_, "quendle.id").empty(); }

// The order is id, name, secret, as in setUserLoginData; the secret is stored under
// "quendle.code".
UserLogin Account::getUserLoginData() const {
    return {textProp(app_, "quendle.id"), textProp(app_, "quendle.name"), textProp(app_, "quendle.code")};
}

void Account::setUserLoginData(const std::string& id, const std::string& name, const std::string& secret) {
    app_.setProp("quendle.id", id);
    app_.setProp("quendle.name", name);
    app_.setProp("quendle.code", secret);
    if (!isApple(app_)) return;
    namespace cloud = engine::cloud;
    // Both sets of keys must be written: useCloudLogin takes the id from "quendle.id" first but
    // the name and secret from the "tolvanix" keys. "tolvanix.quendleid" has no dot before "id",
    // and init() and useCloudLogin look it up in that spelling.
    cloud::set("tolvanix.quendleid", id);
    cloud::set("tolvanix.quendle.extra", secret);
    cloud::set("tolvanix.quendle.name", name);
    cloud::set("quendle.id", id);
    cloud::set("quendle.extra", secret);
    cloud::set("quendle.name", name);
    cloud::synchronize();
}

// An empty id is what isUserLoggedIn() reads as logged out. Only these three properties are
// cleared: the cloud copy stays, so on the apple store init() can then offer a cloud login, and
// "account.email" stays too.
void Account::logoutUser() {
    app_.setProp("quendle.id", "");
    app_.setProp("quendle.name", "");
    app_.setProp("quendle.code", "");
}

AccountState Account::init() const {
    AccountState s;
    s.loggedin = isUserLoggedIn();
    // The cloud store is asked only when no login is stored locally; an id under either key is
    // enough to offer the cloud login.
    if (!s.loggedin && isApple(app_)) {
        s.cloudLoginAvail = engine::cloud::get("tolvanix.quendleid").has_value() ||
                            engine::cloud::get("quendle.id").has_value();
    }
    // True between the two steps of recoverLogin: the request without a code sets this property,
    // and a successful one with a code clears it.
    s.recoveryPending = !textProp(app_, "recoveryemail").empty();
    s.accountConnected = !textProp(app_, "account.email").empty();
    return s;
}

void Account::useCloudLogin() {
    if (!isApple(app_)) return;
    namespace cloud = engine::cloud;
    std::string id = cloud::get("quendle.id").value_or("");
    if (id.empty()) id = cloud::get("tolvanix.quendleid").value_or("");
    // Storing through setUserLoginData also writes the values back under both sets of cloud keys,
    // which brings the two into line.
    setUserLoginData(id, cloud::get("tolvanix.quendle.name").value_or(""),
                     cloud::get("tolvanix.quendle.extra").value_or(""));
}

void Account::callReturnFunc() {
    if (!returnFunc) return;
    native::setKeyboardFocus(nullptr);
    // Runs a copy, because the function may open another account screen and so replace returnFunc
    // while it is still executing. returnFunc is not cleared, so a later call runs it again.
    auto fn = returnFunc;
    fn();
}

// ---- screens -------------------------------------------------------------------------------------

void Account::openGameConnectStart(const std::string& mode, std::function<void()> fn) {
    // Mode and return function are set before the scene change, so they are in place whenever the
    // scene first reads them. There is one slot for each, shared with openLoginRegisterOverlay:
    // the latest opening replaces the earlier one's, and an empty fn makes callReturnFunc do
    // nothing.
    goMode = mode;
    returnFunc = std::move(fn);
    app_.gotoScene(kSceneAccountConnect);
}

void Account::openLoginRegisterOverlay(const std::string& mode, std::function<void()> fn) {
    goMode = mode;
    returnFunc = std::move(fn);
    app_.showOverlay(kOverlayAccountSetup);
}

void Account::openUserProfile() { app_.showOverlay(kOverlayProfile); }

void Account::openAccountTest() { app_.showOverlay(kOverlayAccountTest); }

// ---- requests ------------------------------------------------------------------------------------

// The channel keeps a waiting request across a dropped connection: it ends
// with its reply or its time-out, whichever comes first.
void Account::request(const std::string& cmd, Value body, CommandCallback done) {
    servercomms().send(cmd, body, std::move(done));
}

namespace {
// Inside a task: the request's reply (or its failure record).
auto awaitRequest(Account& account, const CoroutineHandle& self,
                  void (Account::*send)(const std::string&, Value, CommandCallback), const std::string& cmd,
                  Value body) {
    (account.*send)(cmd, std::move(body), corocallback<CommandReply>(self));
    // The request has already been sent here; the caller must co_await the returned object to get
    // the reply.
    return self.wait<CommandReply>();
}
}  // namespace

// Adds the referral id and login code to what setUserLoginData stores; a record without them keeps
// the values stored earlier.
void Account::storeLogin(const LoginRecord& record) {
    setUserLoginData(record.userid, record.username, record.secret);
    if (record.referralId) app_.setProp("quendle.referralId", *record.referralId);
    if (record.logincode) app_.setProp("quendle.logincode", *record.logincode);
}

void Account::accountLookup(const Value& body, LookupCallback callback) {
    request("namelookup", body, [callback](const CommandReply& reply) {
        if (!callback) return;
        if (!reply.isOk()) return callback(LookupAnswer::NoAnswer);
        // This reply is plain text, not JSON, and is compared exactly: "found:false" or any other
        // text counts as NotFound, while NoAnswer is kept for a request that failed.
        callback(reply.data == "found:true" ? LookupAnswer::Found : LookupAnswer::NotFound);
    });
}

void Account::createNewUser(CommandCallback callback, const Value& body) {
    std::weak_ptr<const int> life = alive_;
    // The callback and body are passed as coroutine parameters, so they live in the coroutine's
    // own frame across the wait. A body that is not an object is replaced by an empty one.
    run(
        [this, life](CoroutineHandle self, CommandCallback done, Value sent) -> CoroutineTask {
            const std::string cmd = "newuser";
            CommandReply reply = co_await awaitRequest(*this, self, &Account::request, cmd, std::move(sent));
            // The wait may outlast the account; in that case the task ends without calling done.
            if (life.expired()) co_return;
            auto record = reply.isOk() ? LoginRecord::fromText(reply.data) : std::nullopt;
            // A lost request, an unreadable reply, a refusal and a record without a user id all
            // reach the caller as timedOut(), so it cannot tell them apart.
            if (!record || !record->ok() || record->userid.empty()) {
                print("newuser: the account was not created");
                if (done) done(CommandReply::timedOut());
                co_return;
            }
            // Stored before the channel login, so the new identity is kept even if that login
            // fails.
            storeLogin(*record);
            // Captures only done, not this, so it needs no alive_ test. The caller gets the
            // login's reply whether or not it was accepted.
            servercomms().login(record->userid, record->secret, [done](const CommandReply& auth) {
                if (authAccepted(auth)) {
                    servercomms().isLoggedIn = true;
                    bank().loggedIn(servercomms().userid);
                }
                if (done) done(auth);
            });
        },
        std::move(callback), body.is_object() ? body : Value::object());
}

void Account::doConnectAccount(const Value& body, ConnectCallback callback) {
    std::weak_ptr<const int> life = alive_;
    request("setuserlogin", body, [this, life, body, callback](const CommandReply& reply) {
        if (life.expired()) return;
        auto doc = objectOf(reply);
        if (!doc) {
            if (callback) callback(false, kNoServer);
            return;
        }
        // Only "err" is a refusal here; an object with any other result, or none, counts as
        // success. recoverLogin is stricter and demands "ok".
        if (values::toText(values::member(*doc, "result")) == "err") {
            const std::string why = values::toText(values::member(*doc, "why"));
            // Two known reasons become readable text and any other passes through unchanged:
            // "nametaken" gives "Name already taken", while "other" is shown as "other".
            const std::string text = why == "emailtaken"  ? "Email Address already taken"
                                     : why == "nametaken" ? "Name already taken"
                                                          : why;
            if (callback) callback(false, text);
            return;
        }
        // The stored email and name come from the body that was sent, not from the reply, which is
        // why the callback keeps a copy of it. The name is left alone if the request had none.
        app_.setProp("account.email", values::toText(values::member(body, "email")));
        if (const Value& name = values::member(body, "name"); !name.is_null()) {
            app_.setProp("quendle.name", values::toText(name));
        }
        if (callback) callback(true, "");
    });
}

void Account::doLogin(const std::string& userName, const std::string& passCode) {
    std::weak_ptr<const int> life = alive_;
    run(
        [this, life](CoroutineHandle self, std::string user, std::string pass) -> CoroutineTask {
            const std::string cmd = "getreguser";
            // Only the user name is lowered: "Ann" with "Xy1" is sent as "ann" with "Xy1", so the
            // passcode stays case-sensitive.
            Value body = {{"username", values::lowerAscii(user)}, {"passcode", pass}};
            CommandReply reply = co_await awaitRequest(*this, self, &Account::request, cmd, std::move(body));
            if (life.expired()) co_return;
            auto record = reply.isOk() ? LoginRecord::fromText(reply.data) : std::nullopt;
            if (!record) {
                engine::time::after(10, [] { showError(t("Login Error"), t(kNoServer)); });
                co_return;
            }
            if (record->result == "err") {
                // The resume callback serves as the alert's listener, so the task stays suspended
                // until the alert is answered.
                auto resume = corocallback<native::AlertResult>(self);
                engine::time::after(10, [resume] {
                    showError(t("Login Error"), t("There was a problem with the account details you provided."),
                              resume);
                });
                co_await self.wait<native::AlertResult>();
                co_return;
            }
            // Holds the record while the question is on screen; nothing is written to the
            // properties until the player confirms.
            loginData = *record;
            auto resume = corocallback<native::AlertResult>(self);
            engine::time::after(10, [resume] { showConfirm(resume); });
            native::AlertResult answer = co_await self.wait<native::AlertResult>();
            if (life.expired()) co_return;
            // Index 1 is "Login", the first label in showConfirm, so reordering the labels there
            // would change what is accepted here. loginData is tested again because it is shared
            // with the other login handlers and may have been emptied during the wait.
            if (!answer.cancelled && answer.index == 1 && loginData) {
                const LoginRecord confirmed = *loginData;
                loginData.reset();
                storeLogin(confirmed);
                // The channel login is only started here; callReturnFunc runs without waiting for
                // its answer, which goes to loginComplete.
                servercomms().login(confirmed.userid, confirmed.secret,
                                    [](const CommandReply& auth) { gameSystem().loginComplete(auth); });
                callReturnFunc();
            } else {
                loginData.reset();
            }
        },
        userName, passCode);
}

void Account::recoverLogin(const std::string& email, std::optional<std::string> code, BoolCallback callback,
                           const Value& options) {
    // Works in two steps. Without a code it asks for recovery and remembers the address; with a
    // code the reply carries the login itself, which is then stored and used.
    const std::string address = values::lowerAscii(email);
    Value body = {{"email", address}};
    if (code) body["code"] = *code;
    if (const Value& name = values::member(options, "appName"); !name.is_null()) body["appName"] = name;
    std::weak_ptr<const int> life = alive_;
    const bool withCode = code.has_value();
    request("recoverlogin", std::move(body), [this, life, address, withCode, callback](const CommandReply& reply) {
        if (life.expired()) return;
        auto doc = objectOf(reply);
        const bool ok = doc && values::toText(values::member(*doc, "result")) == "ok";
        if (!ok) {
            if (callback) callback(false);
            return;
        }
        if (!withCode) {
            // Remembering the lowered address makes init() report recoveryPending until a code is
            // accepted.
            app_.setProp("recoveryemail", address);
        } else {
            auto record = LoginRecord::fromText(reply.data);
            // An "ok" without a user id still fails. Nothing has been stored at this point, so the
            // pending recovery remains and another code can be tried.
            if (!record || record->userid.empty()) {
                if (callback) callback(false);
                return;
            }
            setUserLoginData(record->userid, record->username, record->secret);
            servercomms().login(record->userid, record->secret,
                                [](const CommandReply& auth) { gameSystem().loginComplete(auth); });
            app_.setProp("recoveryemail", "");
            app_.setProp("account.email", address);
            // Runs after the new login and email are stored, so the reset callbacks read the
            // recovered account's values and not the previous ones.
            resetAccountSettings();
        }
        if (callback) callback(true);
    });
}

void Account::getProps(const std::vector<std::string>& names, PropsCallback callback) {
    request("getprops", {{"props", names}}, [callback](const CommandReply& reply) {
        auto doc = objectOf(reply);
        const bool ok = doc && values::toText(values::member(*doc, "result")) == "ok";
        // A failure is passed on as a null value, so callers must check the type before use. The
        // lambda does not hold the account; a caller that uses it in its callback must guard that
        // itself.
        if (callback) callback(ok ? values::member(*doc, "data") : Value());
    });
}

void Account::setProp(const std::string& name, const Value& value) {
    // Sets the property on the server only; the local one of app_ is unchanged. The reply is
    // dropped, so a failure goes unnoticed by the caller.
    servercomms().send("setprop", {{"prop", name}, {"value", value}}, [](const CommandReply&) {});
}

void Account::setPush(const std::string& token, BoolCallback callback) {
    Value body = {{"prop", "push"},
                  {"value", token},
                  {"ver", values::toText(values::member(app_.settings, "version"))},
                  {"platform", app_.getPlatformName()}};
    // True is reported only for a JSON object whose result is "ok"; a failed request gives false.
    request("setprop", std::move(body), [callback](const CommandReply& reply) {
        auto doc = objectOf(reply);
        if (callback) callback(doc && values::toText(values::member(*doc, "result")) == "ok");
    });
}

void Account::doRegisterUser(const std::string& email, const std::string& password) {
    std::weak_ptr<const int> life = alive_;
    // Registration goes through the app's HTTP account object, not the channel, so its reply is
    // handled by onCmdRegistrationResponse.
    app_.account->registerUser(values::lowerAscii(email), password, [this, life](const engine::net::HttpReply* reply) {
        if (!life.expired()) onCmdRegistrationResponse(reply);
    });
}

// ---- profile -------------------------------------------------------------------------------------

Value Account::getProfileData(bool full) const {
    Value data = Value::object();
    if (full) {
        data["quendleId"] = textProp(app_, "quendle.id");
        data["quendleName"] = textProp(app_, "quendle.name");
        data["email"] = textProp(app_, "account.email");
    }
    if (Value myname = app_.getProp("myname"); !myname.is_null()) data["myname"] = myname;
    if (Value profile = app_.getProp("profile"); profile.is_object()) {
        // With a stored profile these three keys are always present, as "" when unset, while the
        // image keys below are left out when they have no value. Without a stored profile object
        // none of the five appears.
        for (const char* key : {"city", "state", "country"}) {
            const Value& v = values::member(profile, key);
            data[key] = v.is_null() ? Value("") : v;
        }
        for (const char* key : {"imgpath", "img"}) {
            if (const Value& v = values::member(profile, key); !v.is_null()) data[key] = v;
        }
    }
    data["level"] = gamelogic::XPLevel(app_).getLevel();
    return data;
}

void Account::attachProfileData(Value& player) const {
    // Any value that is not an object, null included, is replaced by an empty object before the
    // fields are added.
    if (!player.is_object()) player = Value::object();
    player["profile"] = getProfileData(false);
    if (Value myname = app_.getProp("myname"); !myname.is_null()) player["myname"] = myname;
    const Value& acct = values::member(app_.settings, "account");
    // Falls back to the login name only when the settings ask for it and neither the player record
    // nor the app supplied a name. With "quendle.name" set to "Ann" and no "myname", the player
    // gets "Ann".
    if (codec::getBool(acct, "myname") && values::toText(values::member(player, "myname")).empty()) {
        player["myname"] = textProp(app_, "quendle.name");
    }
}

void Account::serverDataUpdate(const std::string&, const Value&) {
    // The notice's id and record are ignored; it only triggers a fresh fetch. Two properties are
    // requested, or seven when the "location" setting is on.
    const bool location = codec::getBool(values::member(app_.settings, "account"), "location");
    std::vector<std::string> names = {"username", "email"};
    if (location) names.insert(names.end(), {"state", "city", "country", "img", "imgpath"});
    std::weak_ptr<const int> life = alive_;
    getProps(names, [this, life](const Value& values) {
        if (!life.expired() && values.is_object()) serverDataResponse(values);
    });
}

void Account::serverDataResponse(const Value& answer) {
    if (!answer.is_object()) return;
    // A missing or null value leaves the stored one in place, so a partial answer does not erase
    // anything.
    if (const Value& v = values::member(answer, "username"); !v.is_null()) app_.setProp("quendle.name", v);
    if (const Value& v = values::member(answer, "email"); !v.is_null()) app_.setProp("account.email", v);
    if (!codec::getBool(values::member(app_.settings, "account"), "location")) return;
    // Merges into a copy of the stored profile, so keys absent from the answer survive; the copy
    // has to be written back at the end to take effect.
    Value profile = app_.getProp("profile");
    if (!profile.is_object()) profile = Value::object();
    for (const char* key : {"city", "state", "country", "img", "imgpath"}) {
        if (const Value& v = values::member(answer, key); !v.is_null()) profile[key] = v;
    }
    app_.setProp("profile", profile);
}

// ---- reset callbacks -----------------------------------------------------------------------------

void Account::addResetAccountSettingsCallback(std::function<void()> fn) {
    // Empty functions are dropped here, so resetAccountSettings can call each entry without a
    // test. They run in the order added, and one added twice runs twice.
    if (fn) resetCallbacks_.push_back(std::move(fn));
}

void Account::resetAccountSettings() {
    // Loops over a copy, because a callback may register another and growing the vector would
    // invalidate the loop's iterators. One added that way first runs at the next reset.
    const auto callbacks = resetCallbacks_;
    for (const auto& fn : callbacks) fn();
}

// ---- alerts --------------------------------------------------------------------------------------

void Account::showError(const std::string& title, const std::string& message, native::AlertListener listener) {
    native::showAlert(title, message, {"OK"}, std::move(listener));
}

void Account::showConfirm(native::AlertListener listener) {
    // The order of the labels matters: doLogin takes index 1 as "Login".
    native::showAlert("Account login", t("Are you sure you want to login with this account?"), {"Login", "Cancel"},
                      std::move(listener));
}

void Account::showRecoveryEmailSent(native::AlertListener listener) {
    native::showAlert(t("Account login"), t("An email has been sent with a login code."), {"OK"}, std::move(listener));
}

void Account::showRecoveryComplete(native::AlertListener listener) {
    native::showAlert(t("Account login"), t("You are now logged into your account, congratulations!"), {"OK"},
                      std::move(listener));
}

void Account::showRecoveryFailed(native::AlertListener listener) {
    native::showAlert(t("Account login"), t("Your email address was not found."), {"OK"}, std::move(listener));
}

// ---- response handlers ---------------------------------------------------------------------------

void Account::onLoginCmdResponse(const std::string& text) {
    // Takes reply text that has already arrived and asks the same question as doLogin, but
    // continues through a listener into onLoginConfirmResponse instead of a coroutine.
    auto record = LoginRecord::fromText(text);
    if (!record) {
        native::showAlert("Login Error", kNoServer, {"OK"});
        return;
    }
    if (record->result == "err") {
        native::showAlert("Login Error", "ERR: " + record->errstr, {"OK"});
        return;
    }
    loginData = *record;
    std::weak_ptr<const int> life = alive_;
    native::showAlert("Account login", "Are you sure you want to login with this acount? ", {"Login", "Cancel"},
                      [this, life](const native::AlertResult& r) {
                          if (!life.expired()) onLoginConfirmResponse(r);
                      });
}

void Account::onLoginConfirmResponse(const native::AlertResult& event) {
    if (!event.cancelled && event.index == 1 && loginData) {
        // Copied out before the reset, since the values are still needed to store the login. Only
        // id, name and secret are stored here, and no channel login is started.
        const LoginRecord confirmed = *loginData;
        loginData.reset();
        setUserLoginData(confirmed.userid, confirmed.username, confirmed.secret);
        callReturnFunc();
    } else {
        loginData.reset();
    }
}

void Account::onCmdRegistrationResponse(const engine::net::HttpReply* event) {
    std::weak_ptr<const int> life = alive_;
    // Hands over the reply with two continuations, one that stores the new login and one that
    // returns to the caller's screen. The second runs a copy of returnFunc, for the same reason as
    // callReturnFunc.
    answerRegistration(
        event, "Error creating your account.",
        [this](const LoginRecord& r) { setUserLoginData(r.userid, r.username, r.secret); },
        [this, life] {
            if (!life.expired() && returnFunc) {
                auto fn = returnFunc;
                fn();
            }
        });
}

}  // namespace qd
