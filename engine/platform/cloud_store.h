#pragma once
// The platform's cloud key-value store: string values under string keys,
// kept in the user's cloud account. Only builds for the Apple store have it
// (device::targetStore() == "apple"); elsewhere available() is false, get
// answers nothing and the writes answer false.
//
// The desktop keeps the store in "cloud-store.json" in the app's
// application-support folder and writes it through on every change, so
// synchronize() has nothing left to do there.

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine::cloud {

bool available();
std::optional<std::string> get(const std::string& key);
bool set(const std::string& key, const std::string& value);
bool remove(const std::string& key);
// Pushes pending changes to the cloud; true when the store is there and it worked.
bool synchronize();
// Every key and value (for diagnostics).
std::map<std::string, std::string> all();

class CloudBackend {
public:
    virtual ~CloudBackend() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    virtual bool set(const std::string& key, const std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
    virtual bool synchronize() = 0;
    virtual std::map<std::string, std::string> all() = 0;
};

// The desktop's file-backed store: the JSON file `path`, read when made.
std::unique_ptr<CloudBackend> makeFileBackend(const std::string& path);

// The test host's store: in memory; counts synchronizations.
class FakeCloud : public CloudBackend {
public:
    std::optional<std::string> get(const std::string& key) override;
    bool set(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    bool synchronize() override {
        ++syncCount;
        return true;
    }
    std::map<std::string, std::string> all() override { return values; }
    std::map<std::string, std::string> values;
    int syncCount = 0;
};

void installBackend(bool test);
void resetBackend();
void setBackend(std::unique_ptr<CloudBackend> backend);
FakeCloud* fake();

}  // namespace engine::cloud
