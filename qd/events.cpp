// Reports to the product API: usage events, request identity and signing,
// error reports, push registration, and the thin pass-throughs to the game
// services, the rate prompt and sharing.
#include <cmath>
#include <cstdio>

#include "engine/codec/hash.h"
#include "engine/codec/json.h"
#include "engine/codec/url.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/platform/analytics.h"
#include "engine/platform/push.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/account/account.h"
#include "qd/app-rate.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/game.h"
#include "qd/gamecenter/gamecenter.h"
#include "qd/globalprops.h"
#include "qd/servercomms.h"

namespace qd {
namespace {

namespace codec = engine::codec;

std::int64_t wallSecondsNow() { return static_cast<std::int64_t>(std::floor(engine::time::wallSeconds())); }

// A label: a number as its decimal digits, a text as it is, nothing as "".
std::string labelText(const Value& label) { return label.is_null() ? std::string() : codec::asString(label); }

std::string startText(const App& a) { return a.run.timeStart ? std::to_string(*a.run.timeStart) : "?"; }

}  // namespace

// ---- usage events ------------------------------------------------------------------------

bool App::usageEventsOn() const {
    // Without a debug entry in the settings, events are sent. With one, only an explicit false for
    // "on" allows them: {"debug":{"on":false}} sends, {"debug":{}} and {"debug":true} do not.
    if (!eventLoggingEnabled) return false;
    const Value* debug = codec::findMember(settings, "debug");
    if (!debug) return true;
    const Value* on = debug->is_object() ? codec::findMember(*debug, "on") : nullptr;
    return on && on->is_boolean() && !on->get<bool>();
}

void App::logEvent(const std::string& category, const std::string& action, const Value& label,
                   const std::string& extra) {
    // sendLogEvent tests this again for calls made to it directly; the test here also holds back
    // the log line and the analytics event.
    if (!usageEventsOn()) return;
    // Action "launch", label 3, no ezID and no extra give "act:launch/3;did:-". extra follows
    // without a separator, so it has to bring its own.
    std::string data = "act:" + action + "/" + labelText(label) + ";did:" + (ezID.empty() ? "-" : ezID) + extra;
    sendLogEvent(category, data);
    getDebugModule("syslog").log(category + ":" + data);
    if (firebaseStarted) {
        std::string name = category + "_" + action;
        // Firebase event names do not allow dashes, so "app" and "launch-notfication" go out as
        // "app_launch_notfication".
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        Value params = Value::object();
        if (!label.is_null()) params["data"] = label;
        engine::analytics::logEvent(name, params);
    }
}

void App::sendLogEvent(const std::string& category, const std::string& data) {
    if (!usageEventsOn()) return;
    // The category is escaped too, so that no category can add a parameter.
    std::string url = getTrackingUrl(quendleApiURL + qdapiname + "/v1/event") + "&event=" + codec::urlEscape(category) +
                      "&data=" + codec::urlEscape(data) + "&gameType=" + codec::getString(settings, "quendleId") +
                      getApiAuth();
    // The reply is not looked at: a lost usage event is not sent again.
    engine::net::get(url, {});
}

// ---- identity and signing ------------------------------------------------------------------

namespace {
std::string trackingQuery(const App& a) {
    // The name as the device reports it, not lower-cased; Apple's desktop name is sent joined.
    std::string platform = engine::device::platformName();
    if (a.getPlatformName() == "mac os x") platform = "macosx";
    // Starts with neither "?" nor "&", so that getTrackingUrl can open a query with it and
    // getTrackingParams can extend one.
    return "appType=" + codec::getString(a.settings, "quendleId") + "&ver=" + codec::getString(a.settings, "version") +
           "&store=" + a.getAppStoreName() + "&platform=" + codec::urlEscape(platform);
}
}  // namespace

std::string App::getTrackingUrl(const std::string& base) const { return base + "?" + trackingQuery(*this); }

// The address has to carry a "?" part already, since the parameters are joined with "&".
std::string App::getTrackingParams(const std::string& address) const { return address + "&" + trackingQuery(*this); }

std::string App::getUserApiAuth(const std::string& userId, const std::string& secret) const {
    // k is both signed and sent, so the receiver can compute the same HMAC, while the secret
    // itself stays out of the query. User 42 at second 1700000000 signs "42-1700000000". The id is
    // signed as it is and escaped only for the query.
    const std::string k = std::to_string(wallSecondsNow());
    const std::string m = codec::hmacSha512Hex(secret, userId + "-" + k);
    // sess has to stay last, because getsec cuts the text off at "&sess=".
    return "&uid=" + codec::urlEscape(userId) + "&k=" + k + "&m=" + m +
           "&sess=" + (run.timeStart ? std::to_string(*run.timeStart) : std::string());
}

std::string App::getApiAuth() const {
    const Value* api = codec::findMember(settings, "api");
    // Without credentials the caller's request still goes out, just without the signing
    // parameters.
    if (!api || !api->is_object()) return "";
    return getUserApiAuth(codec::getString(*api, "appuserid"), codec::getString(*api, "appsecret"));
}

std::string App::getsec() const {
    Value api = getSetting("api");
    if (!api.is_object()) return "";
    std::string full = getUserApiAuth(codec::getString(api, "appuserid"), codec::getString(api, "appsecret"));
    // The id is escaped, so the first "&sess=" is the real one, and uid, k and m remain.
    return full.substr(0, full.find("&sess="));
}

void App::setupRequestHeaders(engine::net::Headers& headers) const {
    if (!ezcookie.empty()) headers.emplace_back("Cookie", ezcookie);
}

// ---- reports -----------------------------------------------------------------------------

void App::doDumpLog(const std::string& kind, const std::string& data) {
    // Read once, so that the report's NOW and the file name carry the same second.
    const std::string now = std::to_string(wallSecondsNow());
    const std::string version = codec::getString(settings, "version");
    const std::string platform = getPlatformName();
    const std::string report = "PLATFORM:" + (platform.empty() ? "?" : platform) +
                               " | VER:" + (version.empty() ? "?" : version) + " | START:" + startText(*this) +
                               " | NOW:" + now + " | DEVICEID:" + (ezID.empty() ? "none" : ezID) + " - - " + " - - " +
                               data;
    // Kind "exception", start 1700000000, now 1700000100 and version 1.2 give
    // "exception-1700000000-1700000100-1.2.txt"; without a start time "?" takes its place.
    const std::string fileName = kind + "-" + startText(*this) + "-" + now + "-" + version + ".txt";

    engine::net::Headers headers{{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept-Language", "en-US"}};
    setupRequestHeaders(headers);
    // Values are form-escaped, so a report holding "&", "=" or "%" arrives whole.
    std::string body = "test=1&gameType=" + codec::urlEscape(codec::getString(settings, "quendleId")) +
                       "&appver=" + codec::urlEscape(version) + getApiAuth() + "&ajaxreq=true&thisPageName=/" +
                       qdapiname + "/v1/senddata&compName=PageTemplate&name=" + codec::urlEscape(fileName) +
                       "&data=" + codec::urlEscape(codec::dumpJson(Value(report)));
    // The reply can come after this object is gone. The handler tests the weak token first, so
    // that sendLogDoneEvent is not called on a dead object.
    std::weak_ptr<const int> token = alive;
    engine::net::post(
        quendleApiURL + qdapiname + "/v1/senddata/post", std::move(body),
        [this, token](const engine::net::HttpReply& r) {
            if (!token.expired()) sendLogDoneEvent(r);
        },
        std::move(headers));
}

void App::doDumpDebug(const std::string& code) {
    // game has to exist by now. The report holds the code, the current level and the whole
    // property table as JSON.
    const int level = game->getCurrentLevel();
    std::string text = "\r\nDEBUG CODE:" + code + "\r\n\r\nCURRENT LEV:" + std::to_string(level) + "\r\n" +
                       codec::dumpJson(getPropertyTable());
    qd::print("DEBUG EXTRA ----" + text);
    // doDumpLog form-escapes the report, so the text goes as it is.
    doDumpLog("playerdata", text);
}

void App::sendLogDoneEvent(const engine::net::HttpReply& event) { qd::print("LOG EVENT RETURNED " + event.response); }

void App::onUnhandledError(const std::string& message, const std::string& stackTrace) {
    qd::print(message);
    qd::print(stackTrace);
    // Errors are still printed after the count reaches ten, but no longer sent, so one that keeps
    // coming back cannot flood the server. The count goes up before the send, so an error raised
    // while sending counts too.
    if (exceptionReports >= 10) return;
    ++exceptionReports;
    doDumpLog("exception", message + "|" + stackTrace);
}

void App::memoryReport() {
    // No script heap to collect here: the process's own memory stands for it.
    char line[64];
    // 1536 bytes print as "memUsage = 1.500 KB". snprintf cuts off what does not fit into the
    // buffer.
    std::snprintf(line, sizeof line, "memUsage = %.3f KB", engine::device::processMemoryUsed() / 1024.0);
    qd::print(line);
    std::snprintf(line, sizeof line, "texMemUsage = %.3f MB", engine::device::textureMemoryUsed() / 1048576.0);
    qd::print(line);
}

// ---- push notifications ----------------------------------------------------------------------

void App::registerForPushNotifications(bool ask) {
    if (pushRegistrationAsked) return;
    // Other platforms register at the first call, whatever ask says; on iOS the app puts its own
    // question first.
    if (getPlatformName() != "ios") {
        pushRegistrationAsked = true;
        registerForPushNotificationsGo();
        return;
    }
    // Returns before the flag is set, so a later call with ask can still show the question.
    if (!ask) return;
    pushRegistrationAsked = true;
    // registerForPushNotificationsGo sets this after a yes, so while it is stored the question is
    // not repeated. The "no" button has no func, and a refusal leaves only the date behind.
    if (!getProp("iosAskPush").is_null()) return;
    setProp("iosAskPushDate", wallSecondsNow());
    const Value* n = codec::findMember(settings, "notifications");
    auto textOr = [&](const char* key, std::string fallback) {
        if (n && n->is_object()) {
            // An empty text in the settings counts as missing, so a button does not end up blank.
            if (std::string v = codec::getString(*n, key); !v.empty()) return v;
        }
        return fallback;
    };
    const std::string product = codec::getString(settings, "quendleName");
    std::vector<AlertOption> buttons(2);
    buttons[0].t = textOr("no", "No Thanks");
    buttons[1].t = textOr("yes", "Enable Notifications");
    buttons[1].main = true;
    std::weak_ptr<const int> token = alive;
    buttons[1].func = [this, token](const engine::input::TapEvent*, const AlertOption&) {
        if (!token.expired()) registerForPushNotificationsGo();
    };
    showAlert(textOr("title", product), textOr("msg", "Get notifications and upates from " + product + "."), buttons,
              AlertOptions{});
}

void App::registerForPushNotificationsGo() {
    if (getPlatformName() == "ios") setProp("iosAskPush", true);
    setProp("pushRegCalled", true);
    // Added before registering, because the token comes back as a "remoteRegistration"
    // notification. A repeated call registers again but keeps the existing listener.
    if (!pushListener) {
        pushListener = engine::push::addListener(
            [this](const engine::push::Notification& n) { notificationListener(engine::push::toJson(n)); });
    }
    engine::push::registerForNotifications({"badge", "sound", "alert"});
}

void App::notificationListener(const Value& event) {
    if (!event.is_object()) return;
    const std::string type = codec::getString(event, "type");
    if (engine::device::isSimulator()) {
        const Value* custom = codec::findMember(event, "custom");
        qd::print("notification: " + type + " " + codec::getString(event, "name") + " " +
                  codec::getString(event, "applicationState") + " " +
                  (custom ? codec::dumpJson(*custom) : std::string("null")) + " " + codec::getString(event, "alert"));
    }
    if (type == "remoteRegistration") {
        setPushId(codec::getString(event, "token"));
    } else if (type == "remote") {
        // Stays "none" when the notification has no custom record, or when its tag is absent or
        // null.
        std::string tag = "none";
        if (const Value* custom = codec::findMember(event, "custom"); custom && custom->is_object()) {
            if (const Value* t = codec::findMember(*custom, "tag"); t && !t->is_null()) tag = codec::asString(*t);
        }
        logEvent("app", "launch-notfication", tag);
    }
}

void App::setPushId(const std::string& pushId) {
    if (pushId.empty()) return;
    Value stored = getProp("pushID");
    const bool changed = !stored.is_string() || stored.get<std::string>() != pushId;
    // An unchanged id is sent again only when runct is a positive multiple of 10: at 20 it is, at
    // 7 or 0 it is not.
    if (!changed && !(runct > 0 && runct % 10 == 0)) return;
    // Held here until a reply confirms it; only then is it stored as pushID. After a failed send
    // of a new id the stored one still differs, so the next setPushId sends again.
    pendingPushId = pushId;
    const Value* acct = codec::findMember(settings, "account");
    // With account.connect on, the id goes through the server channel and push.apiurl is not used.
    if (acct && acct->is_object() && codec::getBool(*acct, "connect")) {
        setPushIdAccount();
        return;
    }
    Value push = getSetting("push");
    if (!push.is_object()) return;
    const std::string apiurl = codec::getString(push, "apiurl");
    if (apiurl.empty()) return;
    std::string url = apiurl + "setid?accid=" + codec::urlEscape(codec::getString(settings, "quendleId")) +
                      "&pushid=" + codec::urlEscape(pushId) + "&device=" + getPlatformName() + getsec() +
                      "&xtra=" + AppUtils::urlEncode(std::string_view("{}"));
    std::weak_ptr<const int> token = alive;
    engine::net::get(url, [this, token](const engine::net::HttpReply& r) {
        if (!token.expired()) setPushIdResponse(r);
    });
}

// Registration through the server channel: sent while it is connected,
// otherwise tried again every 5000 ms.
void App::setPushIdAccount() {
    // pendingPushId is read at the moment of sending, so a retry carries the newest id.
    if (servercomms && servercomms->isConnected) {
        std::weak_ptr<const int> token = alive;
        qd::acc().setPush(pendingPushId, [this, token](bool ok) {
            if (!token.expired()) setPushIdAccountResponse(ok);
        });
        return;
    }
    engine::time::after(
        5000, [this] { setPushIdAccount(); }, alive);
}

void App::setPushIdAccountResponse(bool ok) {
    // A refusal waits 5000 ms and then passes the connection test again; the number of tries has
    // no limit.
    if (ok) {
        setProp("pushID", pendingPushId);
    } else {
        engine::time::after(
            5000, [this] { setPushIdAccount(); }, alive);
    }
}

void App::setPushIdResponse(const engine::net::HttpReply& event) {
    qd::print("INITING APP.............................SEND-PUSH-ID-RESPONSE");
    // A failed request, a body that is not JSON or an object with "err" leaves pushID as it was:
    // {"err":1} is refused, {"ok":1} accepted. Unlike the account route, this one has no timed
    // retry.
    if (event.isError) return;
    auto doc = codec::parseJson(event.response);
    if (!doc || (doc->is_object() && doc->contains("err"))) return;
    qd::print("INITING APP.............................SETTING-PUSH-ID");
    setProp("pushID", pendingPushId);
}

// ---- pass-throughs -----------------------------------------------------------------------------

void App::updateLeaderBoard(const Value& leaderboard, double score) { gamecenter->setHighScore(leaderboard, score); }

void App::unlockAchievement(const Value& achievement) {
    // A null achievement is skipped, so callers need not test for one.
    if (!achievement.is_null()) gamecenter->unlockAchievement(achievement);
}

bool App::showLeaderboard() {
    // Only a missing gpgs is set to "on"; a value stored earlier stays.
    if (getProp("gpgs").is_null()) setProp("gpgs", "on");
    logEvent("social", "leaderboard", "show");
    gamecenter->showLeaderboards();
    return true;
}

void App::checkRateApp() { rate->gotoRateApp(true); }

bool App::gotoRateApp() {
    logEvent("social", "rate", "show");
    // Stored before the store opens, as the app may lose the foreground there. It records the
    // visit, not that a rating was given.
    setProp("appRated", "1");
    gotoAppStore();
    return true;
}

}  // namespace qd
