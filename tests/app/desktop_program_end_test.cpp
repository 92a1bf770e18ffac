// How the desktop program ends on a private X server: when the X server dies
// under it, when it is sent SIGTERM, when its window closes. Every way ends
// without an abort (and, in the sanitizer build, without a report), and the
// app hears applicationExit first, so its databases are closed.
// Skipped when Xvfb or xwininfo is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/desktop_program_support.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

enum class Ending { DisplayDies, Sigterm, WindowCloses };

struct Case {
    const char* name;
    Ending ending;
    int status;
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

TEST(DesktopProgramEnd, EndsWithoutAnAbortAfterTheAppHeardItsExit) {
    if (!desktoptest::allOnPath({"Xvfb", "xwininfo"})) GTEST_SKIP() << "needs Xvfb and xwininfo (x11-utils)";

    const Case cases[] = {
        {"display-dies", Ending::DisplayDies, 1},
        {"sigterm", Ending::Sigterm, 0},
        {"window-closes", Ending::WindowCloses, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktoptest::XServer x;
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        const std::string home = testsupport::freshDir(std::string("desktop-end-") + c.name);
        const std::string output = home + "/output.txt";
        std::vector<std::string> argv{BREVOLA_DESKTOP_PROGRAM};
        if (c.ending == Ending::WindowCloses) argv.insert(argv.end(), {"--quit-after", "3000"});
        desktoptest::Child app(argv, {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "BREVOLA_HOME=" + home + "/data"},
                               output);
        ASSERT_GT(app.pid, 0);
        if (c.ending != Ending::WindowCloses) {
            ASSERT_TRUE(desktoptest::waitForAppWindow(x.display, 60s)) << desktoptest::readText(output);
            // The home screen's web view starts the web engine right after the
            // first frame; the display goes once it has (a GL context being
            // made at that moment would take the X connection's end badly).
            desktoptest::waitForText(output, "qt.webenginecontext", 20s);
        }

        if (c.ending == Ending::DisplayDies) {
            kill(x.process->pid, SIGKILL);
            x.process->waitFor(10s);
        } else if (c.ending == Ending::Sigterm) {
            kill(app.pid, SIGTERM);
        }
        const auto status = app.waitFor(60s);
        const std::string text = desktoptest::readText(output);
        SCOPED_TRACE(text);
        ASSERT_TRUE(status) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), c.status);
        EXPECT_EQ(count(text, "the display connection was lost"), c.ending == Ending::DisplayDies ? 1U : 0U);
        EXPECT_EQ(count(text, "APPDATA DATABASE CLOSE"), 1U);
        for (const char* fault :
             {"double free", "pure virtual", "AddressSanitizer", "LeakSanitizer", "terminate called"})
            EXPECT_EQ(text.find(fault), std::string::npos) << fault;
    }
}
