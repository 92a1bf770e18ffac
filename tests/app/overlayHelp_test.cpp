// The help tutorial: paging by arrows, dots and taps on the pager, closing
// past the last page, the link buttons with and without a welcome page, the
// page captions; a screenshot of the first page.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/links.h"
#include "app/main-ui.h"
#include "app/overlayHelp.h"
#include "engine/host/test_host.h"
#include "engine/native/scroll_view.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"

namespace {

namespace display = engine::display;

// Empty scene for the tutorial to open over.
class PlainScene : public engine::scene::Scene {};

class HelpTutorial : public ::testing::Test {
protected:
    engine::host::TestHost host;
    int homeCount = 0;

    void SetUp() override {
        apptest::freshAppAndShell();
        qd::app().setStyles(brevola::buildStyle());
        // Counts the calls instead of leaving the screen, so a test can tell closing the overlay
        // from going home.
        qd::app().custui.goHome = [this] { ++homeCount; };
        brevola::registerOverlayHelp();
        engine::scene::registerScene("main-intro", [] { return std::make_unique<PlainScene>(); });
        qd::app().gotoScene("main-intro");
    }
    void TearDown() override { apptest::dropAppAndShell(); }

    // Shows the tutorial and lets 600 ms pass so that it has settled before anything is tapped or
    // measured.
    void open() {
        qd::app().showOverlay(brevola::kOverlayHelp);
        host.advance(600);
    }
    bool isOpen() { return engine::scene::overlayName() == brevola::kOverlayHelp; }
    const display::DisplayObject* view() { return engine::scene::shownOverlay()->viewHandle().get(); }
    // Finds an object by name in the showing overlay. Null means there is not exactly one match,
    // so a duplicate gives null just as a missing object does. An overlay must be showing when
    // this is called.
    const display::DisplayObject* one(const std::string& name) {
        auto found = apptest::named(name, view());
        return found.size() == 1 ? found[0] : nullptr;
    }
    void tapOn(const std::string& name) {
        auto* o = one(name);
        ASSERT_NE(o, nullptr) << name;
        auto p = apptest::centreOf(*o);
        host.tap(p.x, p.y);
        // Lets the page change or the closing finish before the next tap, so that a row of taps
        // acts one page at a time.
        host.advance(350);
    }
    // The page showing: the pager's position, which must agree with the lit dot.
    int shownPage() {
        auto* pager = static_cast<const engine::native::ScrollView*>(one("pager"));
        const double x = pager->scrollPosition().x;
        // The scroll position goes negative as the pages move left. With a pager 300 wide, x =
        // -600 gives 1 + 2 = page 3.
        const int page = 1 + static_cast<int>(std::lround(-x / pager->width()));
        // Rounding alone would accept a pager stopped between pages. At x = -590 the page still
        // comes out as 3, but this check wants -600 and fails.
        EXPECT_DOUBLE_EQ(x, -(page - 1) * pager->width());
        // Pages count from 1, so 0 stands for no lit dot and can never match the page.
        int lit = 0;
        for (int i = 1; i <= brevola::kHelpPageCount; ++i) {
            // The lit dot is the one filled with opaque white.
            if (one("dot" + std::to_string(i))->fill.color == display::Color{1, 1, 1, 1}) {
                EXPECT_EQ(lit, 0) << "two dots lit";
                lit = i;
            }
        }
        EXPECT_EQ(lit, page);
        return page;
    }
};

TEST_F(HelpTutorial, ArrowsDotsAndPagerChangeThePageAndThePastTheLastCloses) {
    struct Case {
        const char* name;
        std::vector<std::string> taps;  // "prev", "next", "pager", "dotN"
        int page;                       // 0: the overlay has closed
    };
    // Each row starts from page 1. "back from 3" goes 3, 2, 1 and then stays at 1, while "next on
    // page 5 closes" goes 4, 5 and then out of the overlay.
    const Case cases[] = {
        {"opens on page 1", {}, 1},
        {"previous on page 1 stays", {"prev"}, 1},
        {"next three times", {"next", "next", "next"}, 4},
        {"next on page 4 shows 5", {"dot4", "next"}, 5},
        {"next on page 5 closes", {"dot4", "next", "next"}, 0},
        {"a tap on page 5 closes", {"dot5", "pager"}, 0},
        {"a tap on the pager goes on", {"pager", "pager"}, 3},
        {"dot 3 then next", {"dot3", "next"}, 4},
        {"back from 3", {"dot3", "prev", "prev", "prev"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening must begin at page 1 even when the last row closed on page 5. The row with two
        // pager taps follows such a close and still has to end on page 3.
        open();
        ASSERT_TRUE(isOpen());
        for (const auto& t : c.taps) tapOn(t);
        // A closed overlay has no view to read a page from, so only its absence is checked.
        if (c.page == 0) {
            EXPECT_FALSE(isOpen());
        } else {
            ASSERT_TRUE(isOpen());
            EXPECT_EQ(shownPage(), c.page);
        }
        qd::app().hideOverlay();
    }
}

TEST_F(HelpTutorial, CloseButtonClosesAndTheHeaderGoesHome) {
    open();
    tapOn("close");
    EXPECT_FALSE(isOpen());
    // The close button must not also lead home.
    EXPECT_EQ(homeCount, 0);

    open();
    tapOn("header");
    EXPECT_EQ(homeCount, 1);
}

TEST_F(HelpTutorial, LinkButtonsDependOnTheWelcomePage) {
    namespace nt = engine::native::testing;
    open();
    // The trailing space is part of the button's name, and the tap further down has to use it too.
    EXPECT_EQ(one("User Guide "), nullptr);
    EXPECT_EQ(one("Video Overview"), nullptr);
    auto* single = one("User Guide / Instructional Videos");
    ASSERT_NE(single, nullptr);
    EXPECT_DOUBLE_EQ(single->width(), 270);
    tapOn("User Guide / Instructional Videos");
    ASSERT_EQ(nt::openedUrls().size(), 1u);
    EXPECT_EQ(nt::openedUrls().back(), brevola::productPageUrl(brevola::kPageUserGuide));
    qd::app().hideOverlay();

    const qd::Value welcome = {{"link", "https://www.test/welcome"}, {"title", "Welcome"}, {"height", 400}};
    // The welcome page is set in both the app settings and the shell, before the tutorial is
    // opened again, so the new showing has it from the start.
    qd::app().appSettings["welcome"] = welcome;
    brevola::shell().welcome = welcome;
    open();
    EXPECT_EQ(one("User Guide / Instructional Videos"), nullptr);
    ASSERT_NE(one("User Guide "), nullptr);
    ASSERT_NE(one("Video Overview"), nullptr);
    tapOn("User Guide ");
    // The list of opened addresses carries on from the first half: one from the single button,
    // plus this one.
    EXPECT_EQ(nt::openedUrls().size(), 2u);
    tapOn("Video Overview");
    // Unlike the guide button, this one is checked by the live welcome dialog it leaves in the
    // shell, not by an opened address.
    EXPECT_TRUE(brevola::shell().welcomeDialog.alive());
}

TEST_F(HelpTutorial, PagesCarryTheirTitlesAndCaptionsWithTheAppName) {
    // Set before opening, because the captions of pages 2 and 4 contain the name.
    brevola::shell().name = "Brevola";
    open();
    const std::vector<std::pair<int, std::vector<std::string>>> texts = {
        {1, {"Edit video", "while you record!", "Create a video rough cut while you record."}},
        {2, {"Start Recording", "Brevola and Camera!", "Countdown: 3,2,1...", "Press RECORD"}},
        {3, {"Swipe to edit your video", "GOOD TAKE", "BAD TAKE", "ADD MARKER", "PAUSE"}},
        {4,
         {"Generate Sequences", "PC/MAC",
          "Copy media to your computer and start Brevola Sequencer (PC/Mac) to generate imports for Premiere Pro, "
          "Davinci Resolve and Final Cut Pro."}},
        {5, {"Import Sequences", "Premiere, Resolve, Final Cut", "3. Import"}},
    };
    for (const auto& [page, lines] : texts) {
        // All five page groups exist as soon as the tutorial opens, so no paging is needed.
        // Searching inside the page's own group makes a caption on the wrong page fail.
        const auto* g = one("page" + std::to_string(page));
        ASSERT_NE(g, nullptr);
        for (const auto& line : lines) EXPECT_NE(apptest::textObject(line, g), nullptr) << page << ": " << line;
    }
}

TEST_F(HelpTutorial, FirstPageScreenshot) {
    open();
    host.advance(1500);
    // Checks only that a picture was produced; its content is not compared.
    EXPECT_FALSE(host.screenshot("help-tutorial").empty());
}

}  // namespace
