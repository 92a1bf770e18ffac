#pragma once
// What the app knows about the device it runs on.
//
// The desktop host reports the values of its settings (platform/detail/desktop_settings.h),
// so it can play an Android or an iOS device, in the simulator or not; the
// test host's fake reports whatever a test sets (by default the desktop's
// defaults: an Android simulator building for the Google store).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine::device {

struct DeviceInfo {
    std::string platform = "android";  // "android", "ios", "macos", "win32", "linux": for the code's decisions
    std::string model = "desktop";
    std::string environment = "simulator";  // "simulator" or "device"
    std::string store = "google";           // target store: "apple", "google", "amazon", "none"
    std::string osVersion;
    std::optional<int> androidApiLevel;  // only where the platform has one
    // The platform's own name as it reports it ("Android", "iPhone OS",
    // "Mac OS X", ...); "" = the usual name of `platform` (defaultPlatformName).
    std::string platformName;
};

// The name a platform id's system reports: "android" "Android", "ios"
// "iPhone OS", "macos" "Mac OS X", "win32" "Win", "linux" "Linux"; an unknown
// id as it is.
std::string defaultPlatformName(const std::string& platform);

// The current device's record.
const DeviceInfo& info();
const std::string& platform();
// The platform's own name (DeviceInfo::platformName, or the id's usual name).
std::string platformName();
const std::string& model();
const std::string& environment();
const std::string& targetStore();
const std::string& osVersion();
std::optional<int> androidApiLevel();
bool isSimulator();  // environment is "simulator"
// Texture memory in use, in bytes.
double textureMemoryUsed();
// The process's memory in use (resident), in bytes; 0 where it cannot be read.
double processMemoryUsed();

// Host side: where the texture memory count comes from (the display's texture
// cache); an empty function reports 0 unless a setting fixes the value.
void setTextureMemorySource(std::function<double()> bytes);

// The backend that supplies the record.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    virtual const DeviceInfo& info() const = 0;
    // A fixed texture memory figure, when the backend has one.
    virtual std::optional<double> textureMemory() const { return std::nullopt; }
    // The process's memory in bytes; by default what the operating system reports.
    virtual double processMemory() const;
};

// The test host's fake: reports what a test sets.
class FakeDevice : public DeviceBackend {
public:
    // An Android 13 (API 33) simulator building for the Google store.
    FakeDevice() {
        info_.osVersion = "13";
        info_.androidApiLevel = 33;
    }
    const DeviceInfo& info() const override { return info_; }
    std::optional<double> textureMemory() const override { return textureMemory_; }
    double processMemory() const override { return processMemory_ ? *processMemory_ : DeviceBackend::processMemory(); }
    void set(DeviceInfo info) { info_ = std::move(info); }
    DeviceInfo& edit() { return info_; }
    void setTextureMemory(std::optional<double> bytes) { textureMemory_ = bytes; }
    void setProcessMemory(std::optional<double> bytes) { processMemory_ = bytes; }

private:
    DeviceInfo info_;
    std::optional<double> textureMemory_;  // unset: the host's source
    std::optional<double> processMemory_;  // unset: the process's own figure
};

// Installs the desktop backend (settings read now) or, with test, a fresh fake.
void installBackend(bool test);
// Puts the defaults back: a fresh fake on the test host, the settings re-read on the desktop.
void resetBackend();
// Installs a given backend (tests of the desktop backend).
void setBackend(std::unique_ptr<DeviceBackend> backend);
// The installed fake, or nullptr when the desktop backend is installed.
FakeDevice* fake();

}  // namespace engine::device
