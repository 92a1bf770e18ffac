#pragma once
// The sync gateway client: the service that links the phone with the desktop
// companion by a sync code. Every gateway request has one form: an unsigned
// HTTPS GET of the base address followed by a path and a query, no body, no
// headers of the app's own. Query values (the sync code among them) are
// URL-escaped. An answer is judged by its body alone: a JSON object, of which
// the callers read the fields they need; a failed request or any other body is
// an answer without a usable body.
//
// The base address is the server setting "gateway.url" (the settings file or
// BREVOLA_GATEWAY_URL, see qd/config.h); nothing is built in. Without it no
// request is sent.
//
// The operations themselves (getAccount, accidBack, checkSyncConnect,
// checkSyncConnectBack) are the app object's: see app/main-ui.h.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/http.h"

namespace brevola {

using GatewayQuery = std::vector<std::pair<std::string, std::string>>;
using GatewayListener = std::function<void(const engine::net::HttpReply& reply)>;

// Gateway paths.
inline constexpr const char* kGatewayNewCode = "genaccount";
inline constexpr const char* kGatewayCheck = "getcuts";
inline constexpr const char* kGatewayUploads = "uploads";

// The base address, ending in "/"; "" when the setting is absent.
std::string gatewayBaseUrl();

// The full address of a request: base + path + "?" + the query, each value
// escaped (engine/codec/url.h). "" when there is no base address.
std::string gatewayUrl(const std::string& path, const GatewayQuery& query = {});

// Sends a gateway request. The listener runs later, on the main loop, with the
// reply. False (nothing sent, the listener never runs) when there is no base
// address or a query value is empty: nothing goes out with an empty code.
// timeoutMs 0 or less: the HTTP client's default.
bool gatewayGet(const std::string& path, const GatewayQuery& query, GatewayListener listener, int timeoutMs = 0);

// The answer's body as a JSON object; nothing when the request failed in
// transport or the body is not a JSON object. The status is not consulted.
std::optional<nlohmann::json> gatewayAnswer(const engine::net::HttpReply& reply);

// For log lines: the address with the values of `account` and `delete`
// replaced by "***", so that sync codes do not end up in logs.
std::string redactedGatewayUrl(const std::string& url);

}  // namespace brevola
