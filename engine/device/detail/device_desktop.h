#pragma once
// The desktop host's device backend: the record its settings describe.

#include "engine/device/device.h"
#include "engine/platform/detail/desktop_settings.h"

namespace engine::device {

class DesktopDevice : public DeviceBackend {
public:
    // hostOsVersion: reported when the settings name no os_version.
    DesktopDevice(const platform::DesktopSettings& settings, const std::string& hostOsVersion);
    const DeviceInfo& info() const override { return info_; }
    std::optional<double> textureMemory() const override { return textureMemory_; }

private:
    DeviceInfo info_;
    std::optional<double> textureMemory_;
};

// The host OS's version text.
std::string hostOsVersion();

}  // namespace engine::device
