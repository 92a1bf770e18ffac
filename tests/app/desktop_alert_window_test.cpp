// The desktop program on a bare X server (Xvfb, no window manager), against
// the stand-in product API: an alert that the first configuration answer
// raises (the one-time message, the update alert) stands over the app's
// window, belongs to it (modal, transient for it) and is centred on it.
// Skipped when Xvfb or xwininfo is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/product_api.h"
#include "fixtures/sync_gateway.h"
#include "support/test_support.h"

extern char** environ;

namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A child process, ended (with its group) when the test ends.
struct Child {
    pid_t pid = -1;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        auto overridden = [&env](const char* entry) {
            for (const auto& e : env)
                if (std::string(entry).rfind(e.substr(0, e.find('=') + 1), 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) envp.push_back(*e);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), envp.data()) != 0) pid = -1;
        posix_spawnattr_destroy(&attr);
    }
    ~Child() {
        if (pid <= 0) return;
        kill(-pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
};

struct XWindow {
    std::string id, name;
    int x = 0, y = 0, width = 0, height = 0;
};

// The root's children, topmost first, as xwininfo lists them.
std::vector<XWindow> topLevels(const std::string& display) {
    std::vector<XWindow> out;
    static const std::regex line(R"re(^\s+(0x[0-9a-f]+) "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
    std::istringstream in(run("DISPLAY=" + display + " xwininfo -root -children"));
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, line)) continue;
        out.push_back({m[1], m[2], std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[3]), std::stoi(m[4])});
    }
    return out;
}

bool viewable(const std::string& display, const std::string& id) {
    return run("DISPLAY=" + display + " xwininfo -id " + id).find("IsViewable") != std::string::npos;
}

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
    if (!onPath("Xvfb") || !onPath("xwininfo") || !onPath("xprop"))
        GTEST_SKIP() << "needs Xvfb, xwininfo and xprop (x11-utils)";

    // A display of our own: Xvfb writes the number it took.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child xvfb({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;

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
