/*
 * Builds the desktop's settings as one map of text, then answers lookups from it. Loading goes
 * from weakest to strongest source: the JSON file fills the map first, then environment variables
 * overwrite single entries. The environment is read only during load, so later changes to it need
 * a new load.
 */
#include "engine/platform/detail/desktop_settings.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>

#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/storage/files.h"

namespace engine::platform {
namespace {
// Only these names are looked up in the environment; the settings file may hold others, which are
// kept as well.
const char* const kNames[] = {"platform",  "platform_name",  "model", "environment",     "store",          "os_version",
                              "api_level", "texture_memory", "ads",   "tracking_status", "tracking_answer"};

// For example "os_version" gives "BREVOLA_OS_VERSION". The cast to unsigned char is needed because
// toupper is undefined for negative values.
std::string envName(const std::string& name) {
    std::string out = "BREVOLA_";
    for (char c : name) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

DesktopSettings DesktopSettings::load() {
    std::map<std::string, std::string> values;
    std::string path;
    if (const char* file = std::getenv("BREVOLA_SETTINGS_FILE"); file && *file) {
        path = file;
    } else {
        path = storage::folderPath(storage::Folder::ApplicationSupport) + "/desktop-settings.json";
    }
    if (auto text = storage::readFile(path)) {
        auto doc = codec::parseJson(*text).value_or(nullptr);
        if (doc.is_object()) {
            for (auto& [key, value] : doc.items()) {
                // Everything is stored as text: 33 becomes "33" and 1.5 becomes "1.5". Booleans,
                // nulls, arrays and nested objects are skipped, so such a name reads as unset.
                if (value.is_string()) values[key] = value.get<std::string>();
                else if (value.is_number_integer()) values[key] = std::to_string(value.get<long long>());
                else if (value.is_number()) values[key] = value.dump();
            }
        } else {
            log("desktop settings: " + path + " is not a JSON object; ignored");
        }
    }
    for (const char* name : kNames) {
        // An empty variable does not override, so the file's value stands.
        if (const char* v = std::getenv(envName(name).c_str()); v && *v) values[name] = v;
    }
    return DesktopSettings(std::move(values));
}

std::optional<std::string> DesktopSettings::get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string DesktopSettings::get(const std::string& name, const std::string& fallback) const {
    return get(name).value_or(fallback);
}

}  // namespace engine::platform
