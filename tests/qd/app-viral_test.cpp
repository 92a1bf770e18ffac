// The share module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_support.h"
#include "engine/codec/url.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/storage/files.h"
#include "qd/app-viral.h"
#include "qd/app.h"

namespace {

namespace nt = engine::native::testing;
using qd::Value;

class ShareSheet : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::App& a = qd::app();
        a.settings = apptest::appSettingsRecord();
        a.settings["social"] = {{"shareText", "Try Brevola"}, {"shareImage", "Icon-xxxhdpi.png"}};
        a.settings["text"] = {{"share", "Brevola, the edit remote"}};
        a.quendleApiURL = "https://api.test/";
    }
    void TearDown() override { qd::resetApp(); }

    // The data texts of the "social" usage events sent so far.
    static std::vector<std::string> socialEvents() {
        std::vector<std::string> out;
        for (const auto& r : engine::net::fakeHttp()->requests()) {
            std::string url = engine::codec::urlUnescape(r.url);
            if (url.find("/v1/event?") == std::string::npos || url.find("&event=social&") == std::string::npos) continue;
            auto at = url.find("&data=");
            out.push_back(url.substr(at + 6, url.find(";did:", at) - at - 6));
        }
        return out;
    }
    qd::AppViral& viral() { return *qd::app().viral; }
    engine::host::TestHost host;
};

TEST_F(ShareSheet, DefaultsComeFromTheSettingsAndTheStoreLink) {
    EXPECT_TRUE(viral().openSharing());
    ASSERT_EQ(nt::sharesShown().size(), 1u);
    const auto shown = nt::sharesShown()[0];
    EXPECT_EQ(shown.text, "Try Brevola");
    ASSERT_EQ(shown.images.size(), 1u);
    EXPECT_EQ(shown.images[0], engine::storage::pathFor("Icon-xxxhdpi.png", engine::storage::Folder::Resource));
    EXPECT_EQ(shown.urls, (std::vector<std::string>{qd::app().getAppStoreLink()}));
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
    int first = 0;
    std::vector<Value> second;
    viral().openSharing(nullptr, {.callback = [&](const Value&) { ++first; }});
    viral().openSharing(nullptr, {.callback = [&](const Value& e) { second.push_back(e); }});
    ASSERT_TRUE(nt::finishShare(true, "mail"));
    EXPECT_EQ(first, 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["action"], "sent");
    EXPECT_EQ(second[0]["activity"], "mail");
    EXPECT_EQ(second[0]["type"], "social");
}

TEST_F(ShareSheet, NoSheetStillLogsAndCallsNothingBack) {
    nt::setShareAvailable(false);
    bool called = false;
    EXPECT_TRUE(viral().openSharing(nullptr, {.callback = [&](const Value&) { called = true; }}));
    EXPECT_TRUE(nt::sharesShown().empty());
    EXPECT_FALSE(nt::finishShare(true));
    EXPECT_FALSE(called);
    EXPECT_EQ(socialEvents().size(), 1u);
}

}  // namespace
