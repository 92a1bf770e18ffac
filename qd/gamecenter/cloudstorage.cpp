/*
 * Passes text values to and from the platform's cloud key-value store, testing hasStore before the
 * engine calls so that a build without the store falls through to a fixed answer. The class keeps
 * no state of its own: the id written by setID and read by getID is an ordinary entry that
 * saveData and getData reach under the same key.
 */
#include "qd/gamecenter/cloudstorage.h"

#include "engine/core/errors.h"
#include "engine/platform/cloud_store.h"

namespace qd {

bool CloudStorage::hasStore() const { return engine::cloud::available(); }

void CloudStorage::saveData(const std::string& key, const std::string& value, const Callback& callback) {
    if (hasStore()) {
        engine::cloud::set(key, value);
        engine::cloud::synchronize();
    }
    if (callback) callback(Value{{"type", "save"}, {"key", key}, {"ret", true}});
}

std::optional<std::string> CloudStorage::getData(const std::string& key, const Callback& callback) {
    if (hasStore()) return engine::cloud::get(key);
    if (callback) callback(Value{{"type", "get"}, {"key", key}, {"value", nullptr}});
    return std::nullopt;
}

std::optional<std::string> CloudStorage::getID() const {
    if (!hasStore()) return std::nullopt;
    return engine::cloud::get("quendleid");
}

void CloudStorage::setID(const std::string& id) {
    if (!hasStore()) return;
    engine::cloud::set("quendleid", id);
    engine::cloud::synchronize();
    Value all = Value::object();
    for (const auto& [k, v] : engine::cloud::all()) all[k] = v;
    engine::log("cloud store: " + all.dump());
}

CloudStorage& cloudstorage() {
    static CloudStorage instance;
    return instance;
}

}  // namespace qd
