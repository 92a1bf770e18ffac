// The desktop program on a bare X server (Xvfb, no window manager), against
// the stand-in product API: an alert that the first configuration answer
// raises (the one-time message, the update alert) stands over the app's
// window, belongs to it (modal, transient for it) and is centred on it.
// Skipped when Xvfb or xwininfo is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_program_support.h"
#include "fixtures/product_api.h"
#include "fixtures/sync_gateway.h"
#include "support/test_support.h"

namespace {

using desktoptest::Child;
using desktoptest::run;
using desktoptest::topLevels;
using desktoptest::viewable;
using desktoptest::XWindow;

// What the window says it belongs to ("0x..."), or "".
std::string transientFor(const std::string& display, const std::string& id) {
    std::string out = run("DISPLAY=" + display + " xprop -id " + id + " WM_TRANSIENT_FOR");
    std::smatch m;
    static const std::regex hex("(0x[0-9a-f]+)");
    return std::regex_search(out, m, hex) ? m[1].str() : "";
}

struct Seen {
    XWindow app, alert;
    bool alertAbove = false;
    std::string owner;
};

// The app's window and the one alert on the screen, once both are there.
std::optional<Seen> look(const std::string& display, const std::vector<std::string>& alertTitles) {
    Seen s;
    int appAt = -1, alertAt = -1;
    auto windows = topLevels(display);
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        const XWindow& w = windows[i];
        if (w.name == "Brevola" && viewable(display, w.id)) {
            s.app = w;
            appAt = i;
        }
        for (const auto& title : alertTitles) {
            if (w.name == title && viewable(display, w.id)) {
                if (alertAt >= 0) return std::nullopt;  // two at once
                s.alert = w;
                alertAt = i;
            }
        }
    }
    if (appAt < 0 || alertAt < 0) return std::nullopt;
    s.alertAbove = alertAt < appAt;
    s.owner = transientFor(display, s.alert.id);
    return s;
}

}  // namespace

TEST(DesktopAlertWindow, StartUpAlertsStandOverTheAppWindowOnABareXServer) {
    if (!desktoptest::allOnPath({"Xvfb", "xwininfo", "xprop"}))
        GTEST_SKIP() << "needs Xvfb, xwininfo and xprop (x11-utils)";

    desktoptest::XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    const std::string& display = x.display;

    fixtures::ProductApiStandIn api;
    api.setConfig({{"msg", {{"id", "welcome-1"}, {"title", "Hello"}, {"text", "A one-time message."}}},
                   {"currentVer", "9.0"},
                   {"newUpdate", "true"}});
    const std::string home = testsupport::freshDir("desktop-alert-window");
    fixtures::SyncGatewayStandIn gateway(home + "/uploads");
    const std::string settingsFile = home + "/settings.json";
    std::ofstream(settingsFile) << nlohmann::json{
        {"api", {{"url", api.apiUrl()}, {"appuserid", "STANDINUSERIDABCDEFGH"}, {"appsecret", "STANDINSECRETABCDEF"}}},
        {"gateway",
         {{"url", gateway.baseUrl()}}}}.dump();
    Child app({BREVOLA_DESKTOP_PROGRAM}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "BREVOLA_HOME=" + home + "/data",
                                          "BREVOLA_SETTINGS=" + settingsFile});
    ASSERT_GT(app.pid, 0);

    // The app's window is made anew when its first web view is built: the
    // alert must hold its place through that, so it is watched for a while.
    const std::vector<std::string> titles{"Hello", "Brevola Mobile"};
    std::optional<Seen> seen;
    int steady = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (steady < 15 && std::chrono::steady_clock::now() < deadline) {
        auto now = look(display, titles);
        const bool good = now && now->alertAbove && now->owner == now->app.id;
        steady = good ? steady + 1 : 0;
        if (now) seen = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(seen) << "no alert and app window on the screen";
    SCOPED_TRACE("alert " + seen->alert.name + " " + seen->alert.id + ", app " + seen->app.id);
    EXPECT_TRUE(seen->alertAbove) << "the alert is beneath the app's window";
    EXPECT_EQ(seen->owner, seen->app.id) << "the alert does not belong to the app's window";
    EXPECT_EQ(steady, 15);
    // Centred on the window, and of a dialog's size.
    EXPECT_NEAR(seen->alert.x + seen->alert.width / 2.0, seen->app.x + seen->app.width / 2.0, 2);
    EXPECT_NEAR(seen->alert.y + seen->alert.height / 2.0, seen->app.y + seen->app.height / 2.0, 2);
    EXPECT_GE(seen->alert.width, 280);
    EXPECT_GE(seen->alert.height, 90);
    EXPECT_TRUE(run("DISPLAY=" + display + " xprop -id " + seen->alert.id + " _NET_WM_STATE").find("MODAL") !=
                std::string::npos);
}
