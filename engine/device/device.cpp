/*
 * Answers questions about the device from one replaceable backend held in static state: a desktop
 * record built from settings, or a fake. The free getters read through backend(), which creates a
 * fake if nothing is installed yet. References they return point into the backend's record, so
 * they must not be kept across installBackend(), resetBackend() or setBackend().
 */
#include "engine/device/device.h"

#include <QString>
#include <QSysInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>

#include "engine/core/errors.h"
#include "engine/device/detail/device_desktop.h"

namespace engine::device {
namespace {
constexpr int kDefaultApiLevel = 33;

struct State {
    std::unique_ptr<DeviceBackend> backend;
    // Remembers the last installBackend() choice for resetBackend(); setBackend() leaves it alone.
    bool test = true;
    std::function<double()> textureSource;
};
State& state() {
    static State s;
    return s;
}
DeviceBackend& backend() {
    auto& s = state();
    if (!s.backend) s.backend = std::make_unique<FakeDevice>();
    return *s.backend;
}

std::optional<double> parseNumber(const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so "12abc" gives nothing rather than 12.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}
}  // namespace

DesktopDevice::DesktopDevice(const platform::DesktopSettings& settings, const std::string& hostOs) {
    info_.platform = settings.get("platform", "android");
    info_.model = settings.get("model", "desktop");
    info_.environment = settings.get("environment", "simulator");
    info_.store = settings.get("store", "google");
    info_.osVersion = settings.get("os_version", hostOs);
    // Needs info_.platform already set, because the fallback name is derived from it: "ios"
    // without a platform_name gives "iPhone OS".
    info_.platformName = settings.get("platform_name", defaultPlatformName(info_.platform));
    if (info_.platform == "android") {
        info_.androidApiLevel = kDefaultApiLevel;
        if (auto text = settings.get("api_level")) {
            auto v = parseNumber(*text);
            // Compares the number with its truncated self: "33.0" passes as 33, "33.5" is logged
            // and the default stays.
            if (v && *v >= 1 && *v == static_cast<int>(*v)) {
                info_.androidApiLevel = static_cast<int>(*v);
            } else {
                log("desktop settings: api_level \"" + *text + "\" is not a whole number; using " +
                    std::to_string(kDefaultApiLevel));
            }
        }
    }
    if (auto text = settings.get("texture_memory")) {
        if (auto v = parseNumber(*text); v && *v >= 0) {
            textureMemory_ = *v;
        } else {
            log("desktop settings: texture_memory \"" + *text + "\" is not a number; ignored");
        }
    }
}

std::string hostOsVersion() { return QSysInfo::productVersion().toStdString(); }

const DeviceInfo& info() { return backend().info(); }
const std::string& platform() { return info().platform; }

std::string defaultPlatformName(const std::string& platform) {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"android", "Android"}, {"ios", "iPhone OS"}, {"macos", "Mac OS X"}, {"win32", "Win"}, {"linux", "Linux"}};
    auto it = names.find(platform);
    return it != names.end() ? it->second : platform;
}

std::string platformName() {
    const DeviceInfo& i = info();
    return i.platformName.empty() ? defaultPlatformName(i.platform) : i.platformName;
}
const std::string& model() { return info().model; }
const std::string& environment() { return info().environment; }
const std::string& targetStore() { return info().store; }
const std::string& osVersion() { return info().osVersion; }
std::optional<int> androidApiLevel() { return info().androidApiLevel; }
bool isSimulator() { return info().environment == "simulator"; }

double textureMemoryUsed() {
    // A figure fixed by the backend wins over the host's source, even when it is 0.
    if (auto fixed = backend().textureMemory()) return *fixed;
    auto& src = state().textureSource;
    return src ? src() : 0.0;
}

double DeviceBackend::processMemory() const {
    // Resident pages from /proc/self/statm; elsewhere the peak resident size.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long long size = 0, resident = 0;
        // The second field is the resident size, counted in pages, hence the multiplication by the
        // page size below.
        const bool read = std::fscanf(f, "%llu %llu", &size, &resident) == 2;
        std::fclose(f);
        const long page = sysconf(_SC_PAGESIZE);
        if (read && page > 0) return static_cast<double>(resident) * static_cast<double>(page);
    }
    rusage usage{};
    // Linux gives ru_maxrss in kilobytes, hence the factor 1024. Being a peak, this figure does
    // not fall when memory is released.
    if (getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<double>(usage.ru_maxrss) * 1024.0;
    return 0;
}

double processMemoryUsed() { return backend().processMemory(); }

void setTextureMemorySource(std::function<double()> bytes) { state().textureSource = std::move(bytes); }

void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    if (test) {
        s.backend = std::make_unique<FakeDevice>();
    } else {
        // Settings are loaded here and copied into the record, so later changes to them show after
        // the next install or reset.
        s.backend = std::make_unique<DesktopDevice>(platform::DesktopSettings::load(), hostOsVersion());
    }
}

void resetBackend() { installBackend(state().test); }

// Passing null is allowed: the next use of backend() then creates a fake.
void setBackend(std::unique_ptr<DeviceBackend> b) { state().backend = std::move(b); }

// Goes through backend(), so with nothing installed it creates a fake and returns that.
FakeDevice* fake() { return dynamic_cast<FakeDevice*>(&backend()); }

}  // namespace engine::device
