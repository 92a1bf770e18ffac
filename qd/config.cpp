/*
 * Merges a JSON settings file with environment variables into one settings object and answers
 * lookups by dotted path. The first call to serverSettings loads and caches the object; later
 * calls read the cache until reload empties it or setServerSettings replaces it. The merge takes
 * its text and lookup as arguments, so it can run without the disk or the process environment. A
 * separate walk copies a record without its secret keys.
 */
#include "qd/config.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/storage/files.h"

namespace qd::config {
namespace {

std::optional<Value>& current() {
    static std::optional<Value> settings;
    return settings;
}

// Yields at least one part: "api.url" gives "api" and "url", "apiServer" gives itself, and an
// empty path gives one empty part.
std::vector<std::string> partsOf(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        parts.emplace_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool isSecretKey(const std::string& key) {
    for (const char* k : kSecretKeys) {
        if (key == k) return true;
    }
    return false;
}

std::optional<std::string> processEnvironment(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to empty text counts as unset, so it cannot blank out a value from the file.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

}  // namespace

std::string settingsFilePath() {
    if (auto p = processEnvironment("BREVOLA_SETTINGS")) return *p;
    return engine::storage::folderPath(engine::storage::Folder::ApplicationSupport) + "/brevola-settings.json";
}

Value readServerSettings(const std::optional<std::string>& fileText, const EnvironmentLookup& env) {
    Value out = Value::object();
    if (fileText) {
        auto doc = engine::codec::parseJson(*fileText);
        if (doc && doc->is_object()) {
            out = *doc;
        } else {
            engine::log("server settings: the settings file is not a JSON object; ignored");
        }
    }
    if (env) {
        for (const auto& k : kEnvironmentKeys) {
            auto v = env(k.variable);
            if (!v) continue;
            // A path through a value that is not an object replaces that value.
            Value* node = &out;
            for (const auto& part : partsOf(k.path)) {
                // A key just created by the lookup below holds null, so this check also builds
                // missing levels: {} with "api.url" becomes {"api": {"url": ...}}.
                if (!node->is_object()) *node = Value::object();
                node = &(*node)[part];
            }
            *node = *v;
        }
    }
    return out;
}

// The reference points into the cache, so it must not be held across reload or setServerSettings.
const Value& serverSettings() {
    auto& s = current();
    if (!s) {
        s = readServerSettings(engine::storage::readFile(settingsFilePath()), processEnvironment);
    }
    return *s;
}

std::string serverSetting(std::string_view path) {
    const Value* node = &serverSettings();
    for (const auto& part : partsOf(path)) {
        if (!node->is_object()) return "";
        auto it = node->find(part);
        if (it == node->end()) return "";
        node = &*it;
    }
    return node->is_string() ? node->get<std::string>() : "";
}

void reload() { current().reset(); }

void setServerSettings(Value settings) { current() = settings.is_object() ? std::move(settings) : Value::object(); }

namespace {

// Containers below the JSON depth bound become null: parsed input never
// reaches it, and the walk cannot run out of stack on a value built deeper.
Value redactedCopy(const Value& record, int depth) {
    if ((record.is_object() || record.is_array()) && depth >= engine::codec::kMaxJsonDepth) return nullptr;
    if (record.is_object()) {
        Value out = Value::object();
        for (auto it = record.begin(); it != record.end(); ++it) {
            // The key goes with everything under it, so "api" takes its url along with the
            // credentials.
            if (isSecretKey(it.key())) continue;
            out[it.key()] = redactedCopy(it.value(), depth + 1);
        }
        return out;
    }
    if (record.is_array()) {
        Value out = Value::array();
        for (const auto& v : record) out.push_back(redactedCopy(v, depth + 1));
        return out;
    }
    return record;
}

}  // namespace

Value redactSecrets(const Value& record) { return redactedCopy(record, 0); }

}  // namespace qd::config
