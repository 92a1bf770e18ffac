// Controller-remote profiles: every cell of the key table, the captions, the
// stick thresholds, the profile choice and its storage in "bvremote".
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/main-ui.h"
#include "app/remoteProfiles.h"
#include "app_test_support.h"
#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/alert_driver.h"

namespace {

using brevola::Shell;

class RemoteProfiles : public ::testing::Test {
protected:
    engine::host::TestHost host;
    Shell* s = nullptr;

    void SetUp() override {
        qd::config::setServerSettings({{"web", {{"product", "https://brevola.test"}}}});
        qd::resetApp();
        brevola::resetShell();
        s = &brevola::shell();
    }
    void TearDown() override { apptest::dropAppAndShell(); }
    std::optional<std::string> axis(int number, double value) {
        engine::input::AxisEvent e;
        e.axis = number;
        e.value = value;
        return s->checkAxis(e, s->axisTrack);
    }
    struct Seen {
        std::string title, text;
        std::vector<std::string> buttons;
    };
    static std::optional<Seen> openAlert() {
        auto layer = qd::app().alertPopup;
        if (!layer || !layer->cbox || layer->closing) return std::nullopt;
        Seen seen{layer->cbox->title->text(), layer->cbox->text->text(), {}};
        for (const auto& b : layer->cbox->buttonList) seen.buttons.push_back(b->fields["alertOption"].value("t", ""));
        return seen;
    }
    void tapAlertButton(const std::string& caption) {
        EXPECT_TRUE(testsupport::tapAlertButton(host, caption, 0)) << "no button " << caption;
    }
};

// The key table: one row per key name; cells in the order of the codes
// below; "-" = no entry, the name passes through.
constexpr std::array<const char*, 8> kCodes = {"zps4", "zxbox", "zjoy", "zpcps4", "zkey", "z1", "z2", "z3"};
struct Row {
    const char* key;
    std::array<const char*, 8> cells;
};
const Row kKeyTable[] = {
    {"up", {"goodtake", "goodtake", "highlight", "btn1", "btn1", "goodtake", "segment", "goodtake"}},
    {"right", {"segment", "segment", "goodtake", "btn2", "btn2", "segment", "blooper", "segment"}},
    {"down", {"blooper", "blooper", "segment", "btn3", "btn3", "blooper", "highlight", "blooper"}},
    {"left", {"highlight", "highlight", "blooper", "btn4", "btn4", "highlight", "goodtake", "highlight"}},
    {"buttonA", {"btn3", "btn3", "btn2", "-", "-", "-", "btn4", "btn4"}},
    {"buttonB", {"btn2", "btn2", "btn3", "-", "-", "highlight", "btn3", "btn3"}},
    {"buttonX", {"btn4", "btn4", "btn1", "-", "-", "btn1", "btn1", "btn1"}},
    {"buttonY", {"btn1", "btn1", "btn4", "-", "-", "btn2", "btn2", "btn2"}},
    {"rightShoulderButton1", {"goodtake", "goodtake", "goodtake", "down", "-", "btn3", "-", "-"}},
    {"rightShoulderButton2", {"blooper", "blooper", "blooper", "up", "-", "btn1", "-", "-"}},
    {"button1", {"-", "-", "-", "btn4", "-", "-", "-", "-"}},
    {"button2", {"-", "-", "-", "btn3", "-", "-", "-", "-"}},
    {"button3", {"-", "-", "-", "btn2", "-", "-", "-", "-"}},
    {"button4", {"-", "-", "-", "btn1", "-", "-", "-", "-"}},
    {"button5", {"highlight", "highlight", "highlight", "highlight", "-", "-", "-", "-"}},
    {"button6", {"segment", "segment", "segment", "segment", "-", "-", "-", "-"}},
    {"buttonStart", {"-", "-", "-", "left", "-", "btn4", "segment", "-"}},
    {"buttonSelect", {"-", "-", "-", "-", "-", "segment", "-", "-"}},
    {"space", {"-", "-", "-", "-", "highlight", "-", "-", "-"}},
    {"enter", {"-", "-", "-", "-", "segment", "-", "-", "-"}},
    {"aup", {"-", "-", "-", "goodtake", "-", "goodtake", "goodtake", "goodtake"}},
    {"aright", {"-", "-", "-", "segment", "-", "segment", "segment", "segment"}},
    {"adown", {"-", "-", "-", "blooper", "-", "blooper", "blooper", "blooper"}},
    {"aleft", {"-", "-", "-", "highlight", "-", "highlight", "highlight", "highlight"}},
};

TEST_F(RemoteProfiles, EveryCellOfTheKeyTable) {
    const std::array<const char*, 8> names = {"PS4", "XBOX", "JoyCon", "PC PS4", "PC KEY", "ZZ1", "ZZ2", "HC"};
    for (std::size_t c = 0; c < kCodes.size(); ++c) {
        SCOPED_TRACE(kCodes[c]);
        const brevola::RemoteProfile* p = s->setRemoteType(kCodes[c], false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, names[c]);
        EXPECT_EQ(p->axis, std::string(kCodes[c]) == "zpcps4");
        EXPECT_EQ(p->axisLeftRight, 1);
        EXPECT_EQ(p->axistUpDown, 2);
        for (const Row& row : kKeyTable) {
            const std::string want = std::string(row.cells[c]) == "-" ? row.key : row.cells[c];
            EXPECT_EQ(s->getKeyName(row.key), want) << row.key;
        }
        // Names the table does not list, and nothing, pass through.
        EXPECT_EQ(s->getKeyName("volumeUp"), "volumeUp");
        EXPECT_EQ(s->getKeyName(""), "");
        // Exactly the table's entries: nothing more.
        std::size_t entries = 0;
        for (const Row& row : kKeyTable) entries += std::string(row.cells[c]) != "-";
        EXPECT_EQ(p->keys.size(), entries);
    }
}

TEST_F(RemoteProfiles, StartsWithZZ1InactiveAndCaptionsTheButtons) {
    EXPECT_FALSE(s->remoteEnabled);
    EXPECT_EQ(s->remote().name, "ZZ1");
    EXPECT_EQ(s->getKeyName("buttonX"), "btn1");  // maps even while inactive; callers test remoteEnabled

    s->setRemoteType("zps4", false);
    EXPECT_EQ(s->getKeyName("buttonY"), "btn1");
    EXPECT_EQ(s->getRemoteAction(s->getKeyName("buttonY")), "check/save");
    EXPECT_EQ(s->getRemoteAction(s->getKeyName("button5")), "highlight");
    const std::pair<const char*, const char*> captions[] = {{"btn1", "check/save"}, {"btn2", "marker"},
                                                            {"btn3", "cut"},        {"btn4", "standby"},
                                                            {"segment", "segment"}, {"", ""}};
    for (auto [logical, caption] : captions) EXPECT_EQ(s->getRemoteAction(logical), caption) << logical;
}

TEST_F(RemoteProfiles, StickPushesReportOnceUntilBothAxesComeBack) {
    struct Step {
        int axis;
        double value;
        const char* want;  // nullptr: nothing
    };
    struct Case {
        const char* name;
        const char* code;
        bool enabled;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"push left, hold, re-arm, push down",
         "zpcps4",
         true,
         {{1, -0.7, "highlight"},
          {1, -1.0, nullptr},
          {2, 0.9, nullptr},
          {1, 0.1, nullptr},
          {2, 0.1, nullptr},
          {2, 0.66, "blooper"}}},
        {"directions by axis and sign",
         "zpcps4",
         true,
         {{2, -0.8, "goodtake"}, {2, 0, nullptr}, {1, 0.8, "segment"}, {1, 0, nullptr}, {1, -0.8, "highlight"}}},
        {"0.65 itself does not report",
         "zpcps4",
         true,
         {{1, 0.65, nullptr}, {1, -0.65, nullptr}, {1, 0.651, "segment"}}},
        {"0.2 itself does not re-arm",
         "zpcps4",
         true,
         {{1, 0.9, "segment"},
          {1, 0.2, nullptr},
          {2, 0.2, nullptr},
          {1, 0.9, nullptr},
          {1, 0.19, nullptr},
          {2, 0.19, nullptr},
          {1, 0.9, "segment"}}},
        {"one axis back is not enough",
         "zpcps4",
         true,
         {{1, 0.9, "segment"}, {2, 0.5, nullptr}, {1, 0, nullptr}, {1, 0.9, nullptr}}},
        {"an axis the profile does not use",
         "zpcps4",
         true,
         {{3, 1.0, nullptr}, {0, -1.0, nullptr}, {1, 0.9, "segment"}}},
        {"a profile without sticks", "zps4", true, {{1, 0.9, nullptr}, {2, -0.9, nullptr}}},
        {"no remote active", "zpcps4", false, {{1, 0.9, nullptr}, {2, -0.9, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s->setRemoteType(c.code, false));
        s->remoteEnabled = c.enabled;
        EXPECT_EQ(s->axisTrack.aa, (std::map<int, double>{{1, 0.0}, {2, 0.0}}));
        EXPECT_FALSE(s->axisTrack.axisset);
        int i = 0;
        for (const Step& step : c.steps) {
            auto got = axis(step.axis, step.value);
            if (step.want) EXPECT_EQ(got, std::optional<std::string>(step.want)) << "step " << i;
            else EXPECT_EQ(got, std::nullopt) << "step " << i;
            ++i;
        }
    }
}

TEST_F(RemoteProfiles, SetRemoteTypeStoresOnlyWhenAskedAndIgnoresUnknownCodes) {
    EXPECT_EQ(s->setRemoteType("zjoy", false)->name, "JoyCon");
    EXPECT_TRUE(s->remoteEnabled);
    EXPECT_TRUE(qd::app().getProp("bvremote").is_null());
    EXPECT_EQ(s->getKeyName("up"), "highlight");
    EXPECT_EQ(s->getKeyName("right"), "goodtake");

    s->axisTrack.axisset = true;
    EXPECT_EQ(s->setRemoteType("zxbox", true)->name, "XBOX");
    EXPECT_EQ(qd::app().getProp("bvremote"), "zxbox");
    EXPECT_FALSE(s->axisTrack.axisset);

    s->remoteEnabled = false;
    EXPECT_EQ(s->setRemoteType("zbogus", true), nullptr);
    EXPECT_EQ(s->setRemoteType("", true), nullptr);
    EXPECT_FALSE(s->remoteEnabled);
    EXPECT_EQ(s->remote().name, "XBOX");
    EXPECT_EQ(qd::app().getProp("bvremote"), "zxbox");
}

TEST_F(RemoteProfiles, ChoiceAlertOffersThePCProfileOnlyInTheSimulator) {
    for (const char* environment : {"simulator", "device"}) {
        SCOPED_TRACE(environment);
        engine::device::fake()->edit().environment = environment;
        s->setRemoteTypeAlert();
        auto seen = openAlert();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->title, "Brevola Remote");
        EXPECT_EQ(seen->text, "THIS IS AN EXPERIMENTAL FEATURE.  Select your remote.\r\n\r\n\r\n\r\n\r\n");
        std::vector<std::string> want = {"PS 4", "PS4 PC", "XBOX", "JoyCon", "NONE", "Cancel"};
        if (std::string(environment) == "device") want.erase(want.begin() + 1);
        EXPECT_EQ(seen->buttons, want);
        qd::app().utils->closeAlertPop();
    }
}

TEST_F(RemoteProfiles, ChoosingAProfileStoresItAndConfirmsAfterTheAlertCloses) {
    s->setRemoteTypeAlert();
    tapAlertButton("XBOX");
    EXPECT_TRUE(s->remoteEnabled);
    EXPECT_EQ(s->remote().name, "XBOX");
    EXPECT_EQ(qd::app().getProp("bvremote"), "zxbox");
    host.advance(499);
    EXPECT_FALSE(openAlert());
    host.advance(1);
    auto seen = openAlert();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, "Brevola Remote");
    EXPECT_EQ(seen->text, "Remote set to XBOX");
    EXPECT_EQ(seen->buttons, (std::vector<std::string>{"Learn More", "Ok"}));

    tapAlertButton("Learn More");
    EXPECT_EQ(engine::native::testing::openedUrls(), (std::vector<std::string>{"https://brevola.test/remote"}));

    // NONE: keys stop at once, the property goes, the profile stays as it was.
    s->setRemoteTypeAlert();
    host.advance(400);
    tapAlertButton("NONE");
    EXPECT_FALSE(s->remoteEnabled);
    EXPECT_TRUE(qd::app().getProp("bvremote").is_null());
    EXPECT_EQ(s->remote().name, "XBOX");
    host.advance(500);
    seen = openAlert();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, "Remote set to none");

    // Cancel changes nothing and confirms nothing.
    s->setRemoteTypeAlert();
    tapAlertButton("Cancel");
    host.advance(1000);
    EXPECT_FALSE(openAlert());
    EXPECT_FALSE(s->remoteEnabled);
}

TEST_F(RemoteProfiles, ConfirmationDueAfterTheShellIsGoneDoesNothing) {
    s->setRemoteTypeAlert();
    tapAlertButton("PS 4");
    host.advance(250);
    brevola::resetShell();
    host.advance(500);
    EXPECT_FALSE(openAlert());
}

}  // namespace
