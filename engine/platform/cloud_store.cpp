/*
 * Keeps string values under string keys behind a backend: a JSON file on the desktop, or a map in
 * memory for tests. The free functions check the target store first and touch the backend only
 * when it is "apple", so elsewhere they answer empty or false whatever is installed. The file
 * backend reads its file once, when made, and from then on its map is the truth, written back
 * whole after a change.
 */
#include "engine/platform/cloud_store.h"

#include <nlohmann/json.hpp>

#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/storage/files.h"

namespace engine::cloud {
namespace {

class FileCloud : public CloudBackend {
public:
    explicit FileCloud(std::string path) : path_(std::move(path)) {
        auto text = storage::readFile(path_);
        if (!text) return;
        // Text that does not parse becomes JSON null, which then fails the object check like any
        // other wrong document, so both cases start empty.
        auto doc = codec::parseJson(*text).value_or(nullptr);
        if (!doc.is_object()) {
            log("cloud store: " + path_ + " is not a JSON object; starting empty");
            return;
        }
        for (auto& [k, v] : doc.items()) {
            // Values that are not strings are skipped, and since save writes only the map, the
            // next save drops them from the file too.
            if (v.is_string()) values_[k] = v.get<std::string>();
        }
    }
    std::optional<std::string> get(const std::string& key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    // The map changes before the write. If the write fails the answer is false, but the new value
    // stays readable and goes out with the next successful save.
    bool set(const std::string& key, const std::string& value) override {
        values_[key] = value;
        return save();
    }
    bool remove(const std::string& key) override {
        // Removing an absent key counts as success and skips the write.
        if (!values_.erase(key)) return true;
        return save();
    }
    // Writes even when nothing changed, which also retries an earlier failed save.
    bool synchronize() override { return save(); }
    std::map<std::string, std::string> all() override { return values_; }

private:
    bool save() {
        nlohmann::json doc(values_);
        if (storage::writeFileAtomic(path_, doc.dump(2))) return true;
        log("cloud store: could not write " + path_);
        return false;
    }
    std::string path_;
    std::map<std::string, std::string> values_;
};

struct State {
    std::unique_ptr<CloudBackend> backend;
    bool test = true;
};
// The local static is built on first call, so the order in which source files initialize does not
// matter.
State& state() {
    static State s;
    return s;
}
CloudBackend& backend() {
    auto& s = state();
    if (!s.backend) s.backend = std::make_unique<FakeCloud>();
    return *s.backend;
}

std::string desktopPath() { return storage::folderPath(storage::Folder::ApplicationSupport) + "/cloud-store.json"; }

}  // namespace

std::unique_ptr<CloudBackend> makeFileBackend(const std::string& path) { return std::make_unique<FileCloud>(path); }

bool available() { return device::targetStore() == "apple"; }

std::optional<std::string> get(const std::string& key) {
    if (!available()) return std::nullopt;
    return backend().get(key);
}
bool set(const std::string& key, const std::string& value) { return available() && backend().set(key, value); }
bool remove(const std::string& key) { return available() && backend().remove(key); }
bool synchronize() { return available() && backend().synchronize(); }
std::map<std::string, std::string> all() {
    if (!available()) return {};
    return backend().all();
}

std::optional<std::string> FakeCloud::get(const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}
bool FakeCloud::set(const std::string& key, const std::string& value) {
    values[key] = value;
    return true;
}
bool FakeCloud::remove(const std::string& key) {
    values.erase(key);
    return true;
}

void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    if (test) {
        s.backend = std::make_unique<FakeCloud>();
    } else {
        s.backend = makeFileBackend(desktopPath());
    }
}
void resetBackend() { installBackend(state().test); }
void setBackend(std::unique_ptr<CloudBackend> b) { state().backend = std::move(b); }
// May create the default fake; null when another kind of backend is current.
FakeCloud* fake() { return dynamic_cast<FakeCloud*>(&backend()); }

}  // namespace engine::cloud
