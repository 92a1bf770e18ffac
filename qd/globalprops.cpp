#include "qd/globalprops.h"

#include "engine/codec/json.h"
#include "qd/app.h"

namespace qd {

namespace storage = engine::storage;
using storage::Folder;

namespace {

constexpr Folder kUserData = Folder::ApplicationSupport;

std::optional<Value> gProperties;  // the property cache; nothing until the first access

// What the first access found in the property file.
enum class FileState {
    Usable,      // a JSON object, empty, or no file: written on every change
    Unreadable,  // there but could not be read: never written this run
    NotAnObject  // not JSON, or JSON but no object: moved aside at the first write
};
FileState gFileState = FileState::Usable;

Value& properties(std::optional<Folder> folder) {
    if (gProperties) return *gProperties;
    gProperties = Value::object();
    gFileState = FileState::Usable;
    const auto path = storage::pathFor(kPropertyFile, folder.value_or(kUserData));
    if (!path) return *gProperties;
    storage::ReadFailure why = storage::ReadFailure::None;
    const auto text = storage::readFile(*path, kMaxTableFileBytes, why);
    if (!text) {
        // A file that is there but cannot be read holds the values of earlier
        // runs (the sync code among them): keep it untouched, and keep this
        // run's values in memory only.
        if (why == storage::ReadFailure::Unreadable) {
            gFileState = FileState::Unreadable;
            app().dlog("properties: " + std::string(kPropertyFile) + " cannot be read; it is kept and not written");
        }
        return *gProperties;
    }
    if (text->empty()) return *gProperties;
    auto decoded = engine::codec::parseJson(*text);
    if (decoded && decoded->is_object()) {
        *gProperties = std::move(*decoded);
    } else {
        gFileState = FileState::NotAnObject;
        app().dlog("properties: " + std::string(kPropertyFile) +
                   " holds no JSON object; it is set aside at the next write");
    }
    return *gProperties;
}

}  // namespace

bool saveTable(const Value& table, const std::string& fileName, std::optional<Folder> folder) {
    return storage::writeFileAtomic(fileName, folder.value_or(kUserData), engine::codec::dumpJson(table));
}

Value loadTable(const std::string& fileName, std::optional<Folder> folder) {
    Folder where = Folder::Resource;
    if (folder) {
        where = *folder;
    } else {
        // The user-data folder is the application-support folder, so the
        // search order application support, user data, caches, resources
        // visits it once.
        for (Folder f : {Folder::ApplicationSupport, Folder::Caches}) {
            if (storage::exists(fileName, f)) {
                where = f;
                break;
            }
        }
    }
    auto path = storage::pathFor(fileName, where);
    if (!path) return nullptr;  // a refused name, or a resource that is not there
    auto text = storage::readFile(*path, kMaxTableFileBytes);
    if (!text) return Value::object();
    if (text->empty()) return Value::object();
    auto decoded = engine::codec::parseJson(*text);
    if (!decoded) return nullptr;
    return std::move(*decoded);
}

const Value& getPropertyTable(std::optional<Folder> folder) { return properties(folder); }

Value getProperty(const std::string& key, std::optional<Folder> folder) {
    const Value& props = properties(folder);
    auto it = props.find(key);
    return it == props.end() ? Value() : *it;
}

bool setProperty(const std::string& key, const Value& value, std::optional<Folder> folder) {
    return setProperties(Value::object({{key, value}}), folder);
}

bool setProperties(const Value& changes, std::optional<Folder> folder) {
    Value& props = properties(folder ? folder : std::optional<Folder>(kUserData));
    if (changes.is_object()) {
        for (const auto& [key, value] : changes.items()) {
            if (value.is_null()) {
                props.erase(key);
            } else {
                props[key] = value;
            }
        }
    }
    if (gFileState == FileState::Unreadable) return false;
    const auto path = storage::pathFor(kPropertyFile, folder.value_or(kUserData));
    if (!path) return false;
    if (gFileState == FileState::NotAnObject) {
        // The file is replaced below; what it held is kept beside it.
        storage::moveFile(*path, *path + ".bad");
        gFileState = FileState::Usable;
    }
    // The file holds the login secret: readable by the app's user only.
    return storage::writeFileAtomic(*path, engine::codec::dumpJson(props), true);
}

void dropPropertyCache() {
    gProperties.reset();
    gFileState = FileState::Usable;
}

// ---- the application object's operations --------------------------------------

bool App::setProp(const std::string& key, const Value& value) { return setProperty(key, value, kUserData); }

Value App::getProp(const std::string& key) const { return getProperty(key, kUserData); }

bool App::saveTable(const Value& table, const std::string& fileName, std::optional<Folder> folder) const {
    return qd::saveTable(table, fileName, folder);
}

Value App::loadTable(const std::string& fileName, std::optional<Folder> folder) const {
    return qd::loadTable(fileName, folder);
}

void App::setVariable(const std::string& name, const Value& value) {
    if (!vars.is_object()) vars = Value::object();
    if (value.is_null()) {
        vars.erase(name);
    } else {
        vars[name] = value;
    }
}

Value App::getVariable(const std::string& name) const {
    if (!vars.is_object()) return nullptr;
    auto it = vars.find(name);
    return it == vars.end() ? Value() : *it;
}

App::PropertyCacheScope::PropertyCacheScope() { dropPropertyCache(); }
App::PropertyCacheScope::~PropertyCacheScope() { dropPropertyCache(); }

}  // namespace qd
