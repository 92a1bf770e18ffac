// The debug settings overlay, reached from the settings panel: the address
// field, its state, "Save" and "Disable Remote", and the log mirror that
// follows the stored address once the debug switches have been initialised.
#include <gtest/gtest.h>

#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "qd/account/account_screens_support.h"
#include "qd/app.h"
#include "qd/debug.h"
#include "qd/debuglog.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;
namespace native = engine::native;

// Each test starts with a fresh app whose settings allow remote debugging, but with the debug
// switches not yet initialised; a test that needs the mirror calls debugsys->init() itself.
class DebugSettingsOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        Value settings = baseSettings();
        // Both flags are needed: the settings panel offers its "Debug Settings" button only when
        // remote is set as well as on.
        settings["debug"] = {{"on", true}, {"remote", true}};
        a = &freshApp(settings);
        // Swallows console output. The mirror is observed through the fake UDP socket instead, so
        // nothing is lost to the checks.
        a->debuglog->setConsole([](const std::string&) {});
    }
    void TearDown() override { qd::resetApp(); }

    // Opens the settings panel and taps its "Debug Settings" button.
    void openFromSettings() {
        // Goes through the real button instead of showing the overlay by name. Each 500 ms step
        // lets a transition end, so the tap lands on a settled layout.
        a->showOverlay("qd.ui.overlay-settings", {});
        host.advance(500);
        display::Text* caption = findText(scene::shownOverlay()->view(), "Debug Settings");
        ASSERT_NE(caption, nullptr);
        const auto at = centre(*caption->parent());
        host.tap(at.x, at.y);
        host.advance(500);
        ASSERT_EQ(scene::overlayName(), "qd.ui.overlay-debugsettings");
    }
    display::Text* text(const std::string& s) { return findText(scene::shownOverlay()->view(), s); }
    // The caption is a child of its button, so the tap goes to the centre of the parent. The
    // ASSERT ends this helper only.
    void tapButton(const std::string& caption) {
        display::Text* t = text(caption);
        ASSERT_NE(t, nullptr) << caption;
        const auto at = centre(*t->parent());
        host.tap(at.x, at.y);
        host.advance(500);
    }
    // Takes the last of the native fields, or nullptr when there are none.
    native::TextField* field() {
        auto fields = native::testing::textFields();
        return fields.empty() ? nullptr : fields.back();
    }
    // Turns each datagram sent since the last clear() into "host data" and checks its port on the
    // way. It does not clear the list, so callers do that before the action they want to observe.
    std::vector<std::string> mirrored() {
        std::vector<std::string> out;
        for (const auto& d : engine::net::fakeUdp()->datagrams()) {
            EXPECT_EQ(d.port, 7575);
            out.push_back(d.host + " " + d.data);
        }
        return out;
    }

    engine::host::TestHost host;
    qd::App* a = nullptr;
};

TEST_F(DebugSettingsOverlay, SaveStoresTheAddressAndTheMirrorFollowsIt) {
    // Has to run in this test for the mirror to work; the test below leaves it out and sees an
    // address stored but no line sent.
    a->debugsys->init(*a, *a->debuglog, qd::DebugLog::builtInFlags());
    openFromSettings();
    EXPECT_NE(text("Debug Settings"), nullptr);
    display::Text* state = text("REMOTE DEBUG / OFF");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->fontSize(), 16);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "");
    native::testing::typeText(*field(), " 192.168.1.20 ");
    accounttest::screenshotWithFields(host, "debug-settings");

    engine::net::fakeUdp()->clear();
    tapButton("Save");
    EXPECT_EQ(a->getProp("debugip"), "192.168.1.20");
    EXPECT_EQ(scene::overlayName(), "");
    EXPECT_TRUE(native::testing::textFields().empty()) << "the field goes with the overlay";
    // Saving may itself log something, so the list is emptied again and the next check sees the
    // one printed line alone.
    engine::net::fakeUdp()->clear();
    qd::print("a line");
    EXPECT_EQ(mirrored(), std::vector<std::string>{"192.168.1.20 [def]  a line"});

    // Again: the stored address and its state; "Disable Remote" removes both.
    openFromSettings();
    EXPECT_NE(text("REMOTE DEBUG / ON"), nullptr);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "192.168.1.20");
    tapButton("Disable Remote");
    // The property is removed, not set to an empty string, so it reads as null.
    EXPECT_TRUE(a->getProp("debugip").is_null());
    EXPECT_EQ(scene::overlayName(), "");
    engine::net::fakeUdp()->clear();
    qd::print("not mirrored");
    EXPECT_TRUE(mirrored().empty());
}

TEST_F(DebugSettingsOverlay, WithoutTheDebugSwitchesTheButtonsOnlyStore) {
    openFromSettings();
    // A stored address alone does not start the mirror: the value is kept, yet the printed line
    // below produces no datagram.
    native::testing::typeText(*field(), "10.0.0.5");
    tapButton("Save");
    EXPECT_EQ(a->getProp("debugip"), "10.0.0.5");
    engine::net::fakeUdp()->clear();
    qd::print("a line");
    EXPECT_TRUE(mirrored().empty()) << "the mirror waits for the debug switches";
}

}  // namespace
