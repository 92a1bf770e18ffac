// The share module.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/codec/url.h"
#include "engine/device/device.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/storage/files.h"
#include "qd/app-viral.h"
#include "qd/app.h"
#include "qd/qd_test_support.h"

namespace {

namespace nt = engine::native::testing;
using qd::Value;

// Each test drives the sharing object and reads back the two traces it leaves: the sheets recorded
// by the native testing layer, and the usage events among the fake network's requests. The app is
// one process-wide object, so it is reset on both sides of a test.
class ShareSheet : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::App& a = qd::app();
        a.settings = qdtest::appSettingsRecord();
        a.settings["social"] = {{"shareText", "Try Brevola"}, {"shareImage", "Icon-xxxhdpi.png"}};
        a.settings["text"] = {{"share", "Brevola, the edit remote"}};
        // These tests never call init, so the address that events go to is set by hand.
        a.quendleApiURL = "https://api.test/";
    }
    void TearDown() override { qd::resetApp(); }

    // The data texts of the "social" usage events sent so far.
    static std::vector<std::string> socialEvents() {
        std::vector<std::string> out;
        for (const auto& r : engine::net::fakeHttp()->requests()) {
            // Decoding comes first because the address carries the text escaped, and the searches
            // below look for plain ":" and ";".
            std::string url = engine::codec::urlUnescape(r.url);
            // The "&" on both sides makes the whole parameter value match, not just its beginning.
            if (url.find("/v1/event?") == std::string::npos || url.find("&event=social&") == std::string::npos)
                continue;
            auto at = url.find("&data=");
            // Skips the six characters of "&data=" and stops before ";did:". From
            // "&data=act:share-begin/about;did:..." this keeps "act:share-begin/about". Both
            // markers must be present.
            out.push_back(url.substr(at + 6, url.find(";did:", at) - at - 6));
        }
        return out;
    }
    qd::AppViral& viral() { return *qd::app().viral; }
    // As a member, the host is built before SetUp and destroyed after TearDown, so both app resets
    // run while it exists.
    engine::host::TestHost host;
};

TEST_F(ShareSheet, DefaultsComeFromTheSettingsAndTheStoreLink) {
    EXPECT_TRUE(viral().openSharing());
    ASSERT_EQ(nt::sharesShown().size(), 1u);
    const auto shown = nt::sharesShown()[0];
    EXPECT_EQ(shown.text, "Try Brevola");
    ASSERT_EQ(shown.images.size(), 1u);
    // The settings hold a bare file name; the sheet must get the path resolved in the resource
    // folder.
    EXPECT_EQ(shown.images[0], engine::storage::pathFor("Icon-xxxhdpi.png", engine::storage::Folder::Resource));
    EXPECT_EQ(shown.urls, (std::vector<std::string>{qd::app().getAppStoreLink()}));
    // No source was given, so the event names "openPanel".
    EXPECT_EQ(socialEvents(), (std::vector<std::string>{"act:share-begin/openPanel"}));

    // Without social.shareText the text is text.share; the app's own share link wins over the store's.
    qd::app().settings["social"].erase("shareText");
    qd::app().getShareLink = [] { return std::string("https://brevola.test/s"); };
    viral().openSharing(nullptr, {.source = "about"});
    ASSERT_EQ(nt::sharesShown().size(), 2u);
    EXPECT_EQ(nt::sharesShown()[1].text, "Brevola, the edit remote");
    EXPECT_EQ(nt::sharesShown()[1].urls, (std::vector<std::string>{"https://brevola.test/s"}));
    EXPECT_EQ(socialEvents().back(), "act:share-begin/about");
}

TEST_F(ShareSheet, TheLatestCallbackHearsTheResult) {
    struct Case {
        const char* platform;
        Value expected;  // the event the callback gets
    };
    // Both platforms get the same finishShare calls, so the differing events come from the
    // platform alone: ios passes on the chosen activity, while android reports a "social" type
    // with limitReached and no activity.
    const Case cases[] = {
        {"ios", {{"name", "popup"}, {"type", "activity"}, {"action", "sent"}, {"activity", "mail"}}},
        {"android", {{"name", "popup"}, {"type", "social"}, {"action", "sent"}, {"limitReached", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        engine::device::fake()->edit().platform = c.platform;
        int first = 0;
        std::vector<Value> second;
        // Both sheets are opened before either ends, so this callback is already replaced when the
        // first result arrives.
        viral().openSharing(nullptr, {.callback = [&](const Value&) { ++first; }});
        viral().openSharing(nullptr, {.callback = [&](const Value& e) { second.push_back(e); }});
        // The first sheet ends after the second began: the second callback hears both.
        ASSERT_TRUE(nt::finishShare(true, "mail"));
        ASSERT_TRUE(nt::finishShare(false));
        EXPECT_EQ(first, 0);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[0], c.expected);
        EXPECT_EQ(second[1]["action"], "cancelled");
    }
}

// Width and height of a baseline or progressive JPEG, from its frame header.
std::optional<std::pair<int, int>> jpegSize(const std::string& bytes) {
    // Plain char may be signed, and then byte 0xFF would read as -1 and never equal 0xFF; the cast
    // avoids that.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
    std::size_t i = 2;
    // The furthest byte read below is i + 8, so the bound keeps each read inside the data.
    while (i + 9 < bytes.size()) {
        if (at(i) != 0xFF) return std::nullopt;
        const unsigned marker = at(i + 1);
        // The length is big-endian and counts its own two bytes but not the two marker bytes,
        // hence the step of 2 + length. A segment FF E0 00 10 has length 16, so i moves from 2 to
        // 20.
        const std::size_t length = at(i + 2) * 256u + at(i + 3);
        // C0 starts a baseline frame and C2 a progressive one. After marker, length and a
        // precision byte come the height at i + 5 and the width at i + 7, so the pair is built in
        // swapped order.
        if (marker == 0xC0 || marker == 0xC2)
            return std::make_pair(at(i + 7) * 256 + at(i + 8), at(i + 5) * 256 + at(i + 6));
        i += 2 + length;
    }
    return std::nullopt;
}

TEST_F(ShareSheet, ScreenshotShareSavesTheScreenGroupOrTheWholeScreen) {
    namespace display = engine::display;
    const auto& area = display::contentArea();
    auto group = display::stage().scenes().addGroup();
    group->addRect(100, 100, 80, 40)->setFillColor(1, 0, 0);
    // The file name is fixed, so each screenshot overwrites the last one and has to be read before
    // the next share.
    const std::string file =
        engine::storage::pathFor("myscreen.jpg", engine::storage::Folder::ApplicationSupport).value();

    struct Case {
        const char* name;
        bool useGroup;
        int width, height;  // pixels expected in the file
    };
    // The group holds just an 80 by 40 rectangle, so its picture measures that size times the
    // content scale; at scale 2 it would be 160 by 80.
    const Case cases[] = {
        {"group", true, static_cast<int>(80 * area.scale), static_cast<int>(40 * area.scale)},
        {"whole screen", false, static_cast<int>(area.pixelWidth), static_cast<int>(area.pixelHeight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viral().setScreenshotGroup(c.useGroup ? group : nullptr);
        // Sheets pile up over the loop, so the check is for one more than before.
        const std::size_t before = nt::sharesShown().size();
        // The image option must lose to the screenshot, as the check on shown.images confirms.
        EXPECT_TRUE(viral().openSharingScreenShot(nullptr, {.text = "Look", .image = "ignored.png", .source = "shot"}));
        auto bytes = engine::storage::readFile(file);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(jpegSize(*bytes), std::make_pair(c.width, c.height));
        ASSERT_EQ(nt::sharesShown().size(), before + 1);
        const auto shown = nt::sharesShown().back();
        EXPECT_EQ(shown.text, "Look");
        EXPECT_EQ(shown.images, (std::vector<std::string>{file}));
        EXPECT_EQ(socialEvents().back(), "act:share-begin/shot");
    }
    // A screen group that is gone: the whole screen again.
    viral().setScreenshotGroup(group);
    // The test still holds the group, so "gone" here means taken off the stage, not destroyed.
    group->removeSelf();
    viral().openSharingScreenShot();
    EXPECT_EQ(jpegSize(*engine::storage::readFile(file)),
              std::make_pair(static_cast<int>(area.pixelWidth), static_cast<int>(area.pixelHeight)));
}

TEST_F(ShareSheet, NoSheetStillLogsAndCallsNothingBack) {
    nt::setShareAvailable(false);
    bool called = false;
    EXPECT_TRUE(viral().openSharing(nullptr, {.callback = [&](const Value&) { called = true; }}));
    EXPECT_TRUE(nt::sharesShown().empty());
    // With no sheet shown there is nothing to finish, so this returns false and the callback stays
    // unheard, although openSharing itself returned true.
    EXPECT_FALSE(nt::finishShare(true));
    EXPECT_FALSE(called);
    EXPECT_EQ(socialEvents().size(), 1u);
}

}  // namespace
