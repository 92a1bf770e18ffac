/*
 * Builds, sends and interprets the GET requests that give the shell a sync code and tell it
 * whether that code is in use. The shell's calls go through gatewayGet, which gets its address
 * from gatewayUrl, and the reply comes back later to a shell method through whileAlive. Both reply
 * handlers first pass the reply to gatewayAnswer and log a masked body. accidBack stores the code
 * as a property, and checkSyncConnect later reads it back through syncCode.
 */
#include "app/syncGateway.h"

#include "app/main-ui.h"
#include "engine/codec/json.h"
#include "engine/codec/url.h"
#include "qd/app-utils.h"
#include "qd/config.h"

namespace brevola {

namespace net = engine::net;

constexpr const char* kSyncIdProperty = "SYNCID";
// Set to true by checkSyncConnectBack; nothing in this file clears it.
constexpr const char* kSyncConnectProperty = "syncConnect";

// ---- the common form ------------------------------------------------------------------

std::string gatewayBaseUrl() {
    std::string base = qd::config::serverSetting("gateway.url");
    // The empty test must come first, as back() on an empty string is undefined. "host/api"
    // becomes "host/api/", so paths are joined without a leading slash.
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

std::string gatewayUrl(const std::string& path, const GatewayQuery& query) {
    const std::string base = gatewayBaseUrl();
    if (base.empty()) return "";
    std::string url = base + path;
    // The first pair follows "?" and later ones "&", so an empty query adds neither. Keys go in
    // unescaped and must already be fit for a URL.
    char sep = '?';
    for (const auto& [key, value] : query) {
        url += sep;
        url += key + "=" + engine::codec::urlEscape(value);
        sep = '&';
    }
    return url;
}

bool gatewayGet(const std::string& path, const GatewayQuery& query, GatewayListener listener, int timeoutMs) {
    for (const auto& [key, value] : query) {
        if (value.empty()) return false;
    }
    const std::string url = gatewayUrl(path, query);
    if (url.empty()) {
        qd::app().dlog("sync gateway: no gateway address set (gateway.url); nothing sent");
        return false;
    }
    net::HttpRequest request;
    request.method = net::Method::Get;
    request.url = url;
    if (timeoutMs > 0) request.timeoutMs = timeoutMs;
    net::request(std::move(request), std::move(listener));
    return true;
}

std::optional<nlohmann::json> gatewayAnswer(const net::HttpReply& reply) {
    if (reply.isError) return std::nullopt;
    auto doc = engine::codec::parseJson(reply.response);
    if (!doc || !doc->is_object()) return std::nullopt;
    return doc;
}

std::string redactedGatewayUrl(const std::string& url) {
    std::string out = url;
    for (const char* key : {"account=", "delete="}) {
        std::size_t pos = 0;
        while ((pos = out.find(key, pos)) != std::string::npos) {
            // A match counts only at the start of a parameter: in "?myaccount=7" the "account="
            // follows a "y", so the search moves on one character.
            if (pos > 0 && out[pos - 1] != '?' && out[pos - 1] != '&') {
                pos += 1;
                continue;
            }
            const std::size_t from = pos + std::string(key).size();
            std::size_t to = out.find('&', from);
            if (to == std::string::npos) to = out.size();
            out.replace(from, to - from, "***");
            // Continues after the three asterisks: "?account=AB12&x=1" becomes "?account=***&x=1"
            // with pos at the "&".
            pos = from + 3;
        }
    }
    return out;
}

namespace {

// A reply listener that runs `fn` only while the shell that sent it lives.
GatewayListener whileAlive(Shell& shell, void (Shell::*fn)(const net::HttpReply&)) {
    // The weak reference doesn't prolong the token's life, so the listener can tell that the shell
    // is gone before it uses the raw pointer.
    std::weak_ptr<const int> alive = shell.gatewayAlive;
    Shell* self = &shell;
    return [alive, self, fn](const net::HttpReply& reply) {
        if (alive.expired()) return;
        (self->*fn)(reply);
    };
}

// The body with the code it carries masked, for the debug log.
std::string bodyForLog(const std::string& body) {
    auto doc = engine::codec::parseJson(body);
    if (!doc || !doc->is_object()) return body;
    for (const char* key : {"accid", "account"}) {
        // Without the contains test, operator[] would add the key to a body that lacks it.
        if (doc->contains(key)) (*doc)[key] = "***";
    }
    return engine::codec::dumpJson(*doc);
}

}  // namespace

// ---- sync code ------------------------------------------------------------------------------

std::string Shell::syncCode() const {
    const qd::Value v = qd::app().getProp(kSyncIdProperty);
    return v.is_string() ? v.get<std::string>() : "";
}

void Shell::getAccount() {
    // The query is empty, so false can only mean a missing address. The listener is then never
    // run, and accidBack is called before getAccount returns.
    if (!gatewayGet(kGatewayNewCode, {}, whileAlive(*this, &Shell::accidBack), gatewayTimeoutMs)) {
        // No gateway to ask: the same outcome as a request that failed.
        net::HttpReply failed;
        failed.isError = true;
        failed.errorText = "no gateway address";
        accidBack(failed);
    }
}

void Shell::accidBack(const net::HttpReply& event) {
    auto answer = gatewayAnswer(event);
    qd::app().dlog(bodyForLog(event.response));
    const nlohmann::json* accid = answer ? engine::codec::findMember(*answer, "accid") : nullptr;
    // A failed request, a missing field and a non-string field all end as an empty code, which
    // leaves the stored one untouched.
    const std::string code = accid && accid->is_string() ? accid->get<std::string>() : "";
    if (code.empty()) {
        qd::app().dlog("NO ACC ID");
        qd::AlertOption ok;
        ok.t = "Ok";
        ok.main = true;
        std::vector<qd::AlertOption> buttons{ok};
        qd::app().showAlert(name,
                            "Unable to resgister sync code.  Try restarting the app.  If you are still having "
                            "trouble, contact Brevola support.",
                            buttons, qd::AlertOptions{});
        return;
    }
    // The property, the shell and the app each hold the code, so they change together.
    qd::app().setProp(kSyncIdProperty, code);
    ezID = code;
    qd::app().ezID = code;
    // The label may be gone by the time the reply arrives; the code is stored regardless.
    if (auto text = syncCodeText.lock()) {
        text->setText(code);
        text->alpha = 1;
    }
}

// ---- connection check -------------------------------------------------------------------------

void Shell::checkSyncConnect() {
    const std::string code = syncCode();
    if (code.empty()) return;
    const GatewayQuery query{{"account", code}, {"lastaccessed", "true"}};
    qd::app().dlog("SYNC CHECK URL:", redactedGatewayUrl(gatewayUrl(kGatewayCheck, query)));
    gatewayGet(kGatewayCheck, query, whileAlive(*this, &Shell::checkSyncConnectBack), gatewayTimeoutMs);
}

void Shell::checkSyncConnectBack(const net::HttpReply& event) {
    auto answer = gatewayAnswer(event);
    qd::app().dlog("CHECK CONNECT RESPONSE:", bodyForLog(event.response));
    if (!answer) return;
    const nlohmann::json* last = engine::codec::findMember(*answer, "last");
    // {"last": 5} marks the shell connected, while 0 or "5" as a string changes nothing, so an
    // earlier connected state stays.
    if (!last || !last->is_number() || last->get<double>() <= 0) return;
    qd::app().setProp(kSyncConnectProperty, true);
    connected = true;
}

}  // namespace brevola
