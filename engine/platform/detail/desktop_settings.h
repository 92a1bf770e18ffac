#pragma once
// The desktop host's settings: what the desktop pretends to be (platform,
// environment, target store, ...) and how its stand-ins for phone services
// behave, so one desktop build runs as an Android or iOS device, in the
// simulator or not.
//
// A setting `name` is read from the environment variable BREVOLA_<NAME>
// (upper case), else from the settings file: a JSON object of the same names
// (lower case) with text or number values. The file is the one named by
// BREVOLA_SETTINGS_FILE, else "desktop-settings.json" in the app's
// application-support folder; a missing or malformed file counts as empty.
//
// | name            | meaning                                     | default              |
// |-----------------|---------------------------------------------|----------------------|
// | platform        | "android", "ios", "macos", "win32", "linux" | "android"            |
// | platform_name   | the platform's own name ("iPhone OS", ...)  | the platform's usual |
// | model           | device model                                | "desktop"            |
// | environment     | "simulator" or "device"                     | "simulator"          |
// | store           | "apple", "google", "amazon", "none"         | "google"             |
// | os_version      | OS version text                             | the host's version   |
// | api_level       | Android API level (android only)            | 33                   |
// | texture_memory  | texture memory in use, bytes                | the display's count  |
// | ads             | "fail": loads fail; "test": test ads load   | "fail"               |
// | tracking_status | tracking status before a request            | "notDetermined"      |
// | tracking_answer | the status a tracking request answers       | "authorized"         |

#include <map>
#include <optional>
#include <string>

namespace engine::platform {

class DesktopSettings {
public:
    DesktopSettings() = default;
    // Fixed values (tests), no environment and no file.
    explicit DesktopSettings(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    // The environment over the settings file.
    static DesktopSettings load();

    std::optional<std::string> get(const std::string& name) const;
    std::string get(const std::string& name, const std::string& fallback) const;

private:
    std::map<std::string, std::string> values_;
};

}  // namespace engine::platform
