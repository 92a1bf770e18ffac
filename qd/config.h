#pragma once
// Server settings: the addresses of the maker's servers and the API
// credentials, read from outside the source.
//
// Sources, the later winning:
//   1. the settings file: the JSON object in $BREVOLA_SETTINGS (a full path)
//      or else "brevola-settings.json" in the app's application-support folder;
//   2. the environment variables of the table below (kEnvironmentKeys).
// A missing or unreadable file counts as empty. Nothing is built in for the
// maker's servers or the credentials: an unset value is "".
//
// File form (every key optional):
//   { "api":   { "url": "https://.../", "appuserid": "...", "appsecret": "..." },
//     "push":  { "apiurl": "https://.../" },
//     "sync":  { "url": "https://.../brv/" },
//     "remoteImagePath": "https://.../",
//     "gateway": { "url": "https://.../" },
//     "apiServer": "host name, or a ws:// or wss:// URL (the server channel)",
//     "web":   { "site": "...", "service": "...", "product": "https://...", "tw": "...", "fb": "...",
//                "appstore": "https://apps.apple.com", "playstore": "https://play.google.com" } }
//
// Secrets (`api`, and every key named in kSecretKeys) are never logged:
// use redactSecrets before writing settings anywhere.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd::config {

// Environment variable -> dotted path in the settings. Add a line for a new server.
struct EnvironmentKey {
    const char* variable;
    const char* path;
};
inline constexpr EnvironmentKey kEnvironmentKeys[] = {
    {"BREVOLA_API_URL", "api.url"},          {"BREVOLA_API_USERID", "api.appuserid"},
    {"BREVOLA_API_SECRET", "api.appsecret"}, {"BREVOLA_PUSH_URL", "push.apiurl"},
    {"BREVOLA_CONTENT_URL", "sync.url"},     {"BREVOLA_IMAGE_URL", "remoteImagePath"},
    {"BREVOLA_GATEWAY_URL", "gateway.url"},  {"BREVOLA_WEB_URL", "web.site"},
    {"BREVOLA_PRODUCT_URL", "web.product"},  {"BREVOLA_SERVICE_URL", "web.service"},
    {"BREVOLA_GOPRO_URL", "camera.gopro"},   {"BREVOLA_SONY_URL", "camera.sony"},
    {"BREVOLA_CHANNEL_SERVER", "apiServer"},
};

// Keys whose values are secret wherever they occur in a record.
inline constexpr const char* kSecretKeys[] = {"api", "appsecret", "secret", "password", "code", "token"};

// The file's location: $BREVOLA_SETTINGS, else application-support "brevola-settings.json".
std::string settingsFilePath();

// The settings in force (read once, on first use).
const Value& serverSettings();
// A value at a dotted path ("api.url"), "" when unset or not text.
std::string serverSetting(std::string_view path);

// Reads the file and the environment again.
void reload();
// Puts given settings in force (tests, tools); reload() goes back to the sources.
void setServerSettings(Value settings);

// Pure reading: the file's text (nothing when there is none) and an environment lookup.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* variable)>;
Value readServerSettings(const std::optional<std::string>& fileText, const EnvironmentLookup& env);

// A copy of a record with every secret key removed, at any depth.
Value redactSecrets(const Value& record);

// ---- the engine configuration template (qd/config-engine.cpp) ----------------
// What an app on the framework starts its engine configuration from: a content
// area of 320 x 480 units with letterbox scaling, 60 frames a second, images
// "a@2x.png" from a content scale of 2 and "a@4x.png" from 3, and the push
// notification types asked for on Apple devices. An app keeps its own
// configuration beside it (it may change the frame rate and add build data).
struct EngineTemplate {
    struct ImageSuffix {
        std::string suffix;  // put before the file's extension
        double fromScale;    // used from this content scale factor on
    };
    double contentWidth = 320;
    double contentHeight = 480;
    std::string scale = "letterbox";
    int fps = 60;
    std::vector<ImageSuffix> imageSuffixes{{"@2x", 2}, {"@4x", 3}};
    std::vector<std::string> notificationTypes{"badge", "sound", "alert"};  // Apple devices
};

EngineTemplate engineTemplate();

}  // namespace qd::config
