/*
 * Checks what the device module reports with the desktop backend and with the fake one. Desktop
 * values come from settings, a JSON file or environment variables, with defaults for what is not
 * set. The installed backend is shared by the whole process, so tests install the one they need
 * and put the fake back or reset it when they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/device/detail/device_desktop.h"
#include "engine/device/device.h"
#include "support/test_support.h"

using engine::device::DesktopDevice;
using engine::platform::DesktopSettings;

namespace {

// One row of settings and what the device functions should report for them. A setting that is left
// out tests its default.
struct SettingsCase {
    const char* name;
    std::map<std::string, std::string> settings;
    engine::device::DeviceInfo expected;
    bool simulator;
};

TEST(DeviceDesktop, ReportsItsSettings) {
    // The "host-1" given to the constructor serves as the OS version unless os_version is set. The
    // API level exists only for android: the ios row sets 30 and still expects none. The platform
    // name follows from the platform unless platform_name replaces it.
    const SettingsCase cases[] = {
        {"defaults", {}, {"android", "desktop", "simulator", "google", "host-1", 33, "Android"}, true},
        {"ios device for apple",
         {{"platform", "ios"},
          {"environment", "device"},
          {"store", "apple"},
          {"model", "iPhone"},
          {"os_version", "17.2"},
          {"api_level", "30"}},
         {"ios", "iPhone", "device", "apple", "17.2", std::nullopt, "iPhone OS"},
         false},
        {"android api level",
         {{"api_level", "18"}, {"store", "amazon"}},
         {"android", "desktop", "simulator", "amazon", "host-1", 18, "Android"},
         true},
        {"bad api level keeps the default",
         {{"api_level", "eighteen"}},
         {"android", "desktop", "simulator", "google", "host-1", 33, "Android"},
         true},
        {"linux without store",
         {{"platform", "linux"}, {"store", "none"}},
         {"linux", "desktop", "simulator", "none", "host-1", std::nullopt, "Linux"},
         true},
        {"a name of its own",
         {{"platform", "macos"}, {"platform_name", "Mac OS X"}},
         {"macos", "desktop", "simulator", "google", "host-1", std::nullopt, "Mac OS X"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::device::setBackend(std::make_unique<DesktopDevice>(DesktopSettings(c.settings), "host-1"));
        // Fetched again for each row, since the backend behind the previous reference has been
        // replaced.
        const auto& info = engine::device::info();
        EXPECT_EQ(info.platform, c.expected.platform);
        EXPECT_EQ(info.model, c.expected.model);
        EXPECT_EQ(info.environment, c.expected.environment);
        EXPECT_EQ(engine::device::targetStore(), c.expected.store);
        EXPECT_EQ(info.osVersion, c.expected.osVersion);
        EXPECT_EQ(engine::device::androidApiLevel(), c.expected.androidApiLevel);
        EXPECT_EQ(engine::device::isSimulator(), c.simulator);
        EXPECT_EQ(engine::device::platformName(), c.expected.platformName);
        EXPECT_EQ(engine::device::fake(), nullptr);
    }
    // Later tests in the same process would otherwise run on the desktop device of the last row.
    engine::device::installBackend(true);
}

TEST(DeviceDesktop, EnvironmentOverridesTheSettingsFile) {
    auto dir = testsupport::freshDir("device-settings");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // load() reads it.
    std::ofstream(dir + "/settings.json") << R"({"platform": "ios", "store": "apple", "api_level": 21,
                                               "texture_memory": 4194304})";
    setenv("BREVOLA_SETTINGS_FILE", (dir + "/settings.json").c_str(), 1);
    setenv("BREVOLA_STORE", "none", 1);
    auto settings = DesktopSettings::load();
    // The variables are removed at once so they do not leak into other tests. The values checked
    // below are still there, so load() must have read them already.
    unsetenv("BREVOLA_SETTINGS_FILE");
    unsetenv("BREVOLA_STORE");
    EXPECT_EQ(settings.get("platform"), "ios");
    // The file says apple, but the environment variable wins.
    EXPECT_EQ(settings.get("store"), "none");
    // The file holds the number 21; settings hand it out as text.
    EXPECT_EQ(settings.get("api_level"), "21");
    EXPECT_EQ(settings.get("environment"), std::nullopt);

    engine::device::setBackend(std::make_unique<DesktopDevice>(settings, "x"));
    EXPECT_EQ(engine::device::textureMemoryUsed(), 4194304.0);
    engine::device::installBackend(true);
}

TEST(DeviceFake, IsSettableAndResets) {
    engine::device::installBackend(true);
    // Without a value set on the fake, the reading comes from this callback. Once setTextureMemory
    // has been called, its 2048 takes precedence over the 1024 here.
    engine::device::setTextureMemorySource([] { return 1024.0; });
    EXPECT_EQ(engine::device::textureMemoryUsed(), 1024.0);
    ASSERT_NE(engine::device::fake(), nullptr);
    engine::device::fake()->edit().platform = "ios";
    engine::device::fake()->edit().environment = "device";
    engine::device::fake()->setTextureMemory(2048.0);
    EXPECT_EQ(engine::device::platform(), "ios");
    EXPECT_FALSE(engine::device::isSimulator());
    EXPECT_EQ(engine::device::textureMemoryUsed(), 2048.0);
    engine::device::resetBackend();
    EXPECT_EQ(engine::device::platform(), "android");
    EXPECT_TRUE(engine::device::isSimulator());
    // Takes the test's own callback away again.
    engine::device::setTextureMemorySource({});
}

TEST(DeviceFake, ProcessMemoryIsTheProcesssUnlessSet) {
    engine::device::installBackend(true);
    const double own = engine::device::processMemoryUsed();
    // The exact size differs from run to run, so only a plausible range is checked, from 1 MiB to
    // 64 GiB. It also catches a result in the wrong unit, such as kilobytes for a small process.
    EXPECT_GT(own, 1024.0 * 1024.0) << "a running test program holds more than a megabyte";
    EXPECT_LT(own, 64.0 * 1024 * 1024 * 1024);
    engine::device::fake()->setProcessMemory(5000.0);
    EXPECT_EQ(engine::device::processMemoryUsed(), 5000.0);
    engine::device::resetBackend();
}

}  // namespace
