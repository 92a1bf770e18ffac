// The paged help: building into the help overlay, page moves, the driver's calls.
#include "qd/game-help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;
using engine::native::ScrollView;

// Records every call as "op index" ("init", "close x,y").
struct RecordingDriver : qd::HelpPageDriver {
    // Grows in call order across all methods, so one comparison checks both which calls were made
    // and their sequence. Tests clear it after the opening to isolate a later step.
    std::vector<std::string> calls;
    std::vector<double> createdLefts;
    std::vector<std::string> createdTitles;
    // Copied during init, because the frame is just a reference for the length of that call.
    double frameWidth = 0, frameHeight = 0;
    // When false, close is recorded but the overlay stays up, so a test can still look at the
    // pager after a closing move. When true, it also hides the help.
    bool closeHides = false;
    std::vector<std::pair<double, double>> closeTaps;  // (-1, -1): no tap

    void init(display::Group&, display::RoundedRect& frame) override {
        calls.push_back("init");
        frameWidth = frame.width();
        frameHeight = frame.height();
    }
    // Locks the title at the moment of the call, so an empty text in createdTitles would mean that
    // the driver was called before the page's title existed.
    void create(ScrollView&, qd::HelpPageGeometry& g, int index) override {
        calls.push_back("create " + std::to_string(index));
        createdLefts.push_back(g.left);
        auto t = g.title.lock();
        createdTitles.push_back(t ? t->text() : "");
    }
    void reset(ScrollView&, qd::HelpPageGeometry&, int index) override {
        calls.push_back("reset " + std::to_string(index));
    }
    void show(ScrollView&, qd::HelpPageGeometry&, int index) override {
        calls.push_back("show " + std::to_string(index));
    }
    // The event is null when a step past the pages closes the help, and carries the tap when the
    // backdrop does. The pair (-1, -1) keeps closeTaps in step with the close calls in either
    // case.
    bool close(const engine::input::TapEvent* e) override {
        calls.push_back("close");
        closeTaps.push_back(e ? std::pair{e->x, e->y} : std::pair{-1.0, -1.0});
        if (closeHides) qd::app().hideOverlay();
        return true;
    }
};

// The test host's screen is 320 x 480: the frame (290 x 300) spans y 80..380,
// the arrows and dots sit on y 352, the scroller is 246 wide from x 37.
constexpr double kScrollerWidth = 246;
// That is 28 above the frame's bottom edge at 380.
constexpr double kArrowY = 352;
// The scroll time given to the style. The driver's show follows 10 ms after it, hence the kTime +
// 10 waits in the tests.
constexpr double kTime = 400;

// Mixes the accepted forms on purpose: colours as hex text and as a list of components, sizes as
// text ("18") and as a number.
Value helpStyle() {
    return {{"bkg", {{"color", "000000"}, {"alpha", 0.6}}},
            {"frame", {{"height", 300}, {"radius", 12}, {"color", "1e3a5f"}}},
            {"content", {{"radius", 8}, {"color", {1, 1, 0.9}}}},
            {"title", {{"font", "Kanit-Regular.ttf"}, {"size", "18"}, {"color", "1e3a5f"}}},
            {"desc", {{"font", "Kanit-Regular.ttf"}, {"size", 12}, {"color", "333333"}}},
            {"transition", {{"time", kTime}}}};
}

// Numbered from 1, like the pages in GameHelp, so the title "Page 2" belongs to index 2.
std::vector<qd::HelpPage> makePages(int n) {
    std::vector<qd::HelpPage> pages;
    for (int i = 1; i <= n; ++i) {
        pages.push_back({"Page " + std::to_string(i),
                         "How to play, part " + std::to_string(i) + ": tap the arrows or the dots to move on."});
    }
    return pages;
}

class GameHelpTest : public ::testing::Test {
protected:
    void SetUp() override { a = &freshApp(); }
    void TearDown() override { qd::resetApp(); }

    // The driver is shared with the fixture, which keeps its records readable after the pager is
    // gone. To use a new driver, replace the member before calling this.
    qd::GameHelp& openHelp(int n, Value style = helpStyle()) {
        qd::GameHelp& help = qd::gameHelp();
        help.open(makePages(n), qd::HelpStyle::fromJson(style), driver);
        return help;
    }
    // Dereferences the shown overlay, so it may be used only while the help is open.
    display::Group& view() { return scene::shownOverlay()->view(); }
    // The dots are 18 apart and centred on x 160. With three pages they lie at 142, 160 and 178;
    // with seven, the first is at 160 - 54 = 106 and the last at 214.
    double dotX(int page, int n) { return 160 - 9.0 * (n - 1) + 18.0 * (page - 1); }
    // The dots' looks, "W" for the current one (white, opaque), "b" for the others.
    std::string dotLooks(const qd::GameHelp& help) {
        // Colour and alpha must both match one of the two looks. A dot caught between them gives
        // "?", and a destroyed dot gives "gone" for the entire row.
        std::string s;
        for (const auto& d : help.dots) {
            auto dot = d.lock();
            if (!dot) return "gone";
            const bool white = dot->fill.color == display::Color{1, 1, 1, 1} && dot->alpha == 1;
            const bool dim = dot->fill.color == display::Color{0, 0, 0, 1} && dot->alpha == 0.3;
            s += white ? "W" : dim ? "b" : "?";
        }
        return s;
    }
    // Zero on page 1 and one scroller width further negative for each page, so page 3 is at -492.
    double scrollX(const qd::GameHelp& help) { return help.scroller.lock()->scrollPosition().x; }

    engine::host::TestHost host;
    qd::App* a = nullptr;
    std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
};

TEST_F(GameHelpTest, OpenDrawsThePagerIntoTheHelpOverlay) {
    // Nothing is hooked up until the help module is first asked for, which openHelp does.
    EXPECT_FALSE(a->custui.helpCreate);
    qd::GameHelp& help = openHelp(3);
    EXPECT_TRUE(a->custui.helpCreate);
    EXPECT_TRUE(a->custui.helpShow);
    EXPECT_EQ(&qd::gameHelp(), &help);  // loaded once per application object
    EXPECT_EQ(scene::overlayName(), "qd.ui.overlay-help");
    EXPECT_EQ(findText(view(), "Help"), nullptr);  // not the UI kit's panel

    // Pages built in order, then page 1 reset, then init; show follows the scroll.
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"create 1", "create 2", "create 3", "reset 1", "init"}));
    EXPECT_EQ(driver->createdLefts, (std::vector<double>{0, kScrollerWidth, 2 * kScrollerWidth}));
    EXPECT_EQ(driver->createdTitles, (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
    EXPECT_DOUBLE_EQ(driver->frameWidth, 290);
    EXPECT_DOUBLE_EQ(driver->frameHeight, 300);
    EXPECT_EQ(help.curPage, 1);
    EXPECT_EQ(dotLooks(help), "Wbb");

    // Texts: the title's top 12 below the scroller's top (y 92), the description's bottom 12 above its bottom (318).
    auto sc = help.scroller.lock();
    ASSERT_TRUE(sc);
    EXPECT_DOUBLE_EQ(sc->width(), kScrollerWidth);
    auto* title2 = findText(view(), "Page 2");
    ASSERT_NE(title2, nullptr);
    EXPECT_NEAR(title2->contentBounds().yMin, 104, 0.5);
    // 37 + 1.5 * 246 = 406, past the right edge of the 320 wide screen.
    EXPECT_NEAR(centre(*title2).x, 37 + kScrollerWidth * 1.5, 0.5);  // page 2 lies right of the view
    auto* desc1 = findText(view(), "How to play, part 1: tap the arrows or the dots to move on.");
    ASSERT_NE(desc1, nullptr);
    EXPECT_NEAR(desc1->contentBounds().yMax, 306, 0.5);
    EXPECT_DOUBLE_EQ(desc1->wrapWidth(), kScrollerWidth - 25);

    // The arrows: the same picture, the previous one mirrored, 30 in from the frame's edges.
    auto arrows = findImages(view(), "qd/img/button-play.png");
    ASSERT_EQ(arrows.size(), 2u);
    for (auto* img : arrows) {
        EXPECT_NEAR(centre(*img).y, kArrowY, 0.5);
        EXPECT_DOUBLE_EQ(img->alpha, 0.8);
        // The frame is 290 wide on a 320 screen, so it spans x 15 to 305. The mirrored picture
        // belongs at 15 + 30 = 45 and the other at 305 - 30 = 275.
        EXPECT_NEAR(centre(*img).x, img->xScale < 0 ? 45 : 275, 0.5);
    }

    // One millisecond short of the end: show must not have been called yet, and the next single
    // step brings it.
    host.advance(kTime + 9);
    EXPECT_EQ(driver->calls.back(), "init");
    host.advance(1);
    EXPECT_EQ(driver->calls.back(), "show 1");
    EXPECT_FALSE(host.screenshot("game-help.png").empty());
}

// A table of moves: the steps before, the move under test and what follows it.
struct MoveCase {
    const char* name;
    int pages;
    std::vector<std::string> before;  // "next", "prev", "page", "dot N", "wheel NOTCHES"
    std::string move;
    std::vector<std::string> calls;  // the driver's calls that the move makes
    // May lie past the real pages. Arrow and page steps close the help when they would go beyond
    // the last page or beyond page 5: from page 3 of 3 the value becomes 4, while from page 5, or
    // back from page 7, it is 5. Dots and the wheel back do reach pages 6 and 7.
    int page;                        // the current page afterwards
};

TEST_F(GameHelpTest, MovesByArrowsPageTapsAndDots) {
    const std::vector<MoveCase> cases = {
        {"next", 3, {}, "next", {"reset 2", "show 2"}, 2},
        {"page tap", 3, {}, "page", {"reset 2", "show 2"}, 2},
        {"dot", 3, {}, "dot 3", {"reset 3", "show 3"}, 3},
        {"previous", 3, {"dot 3"}, "prev", {"reset 2", "show 2"}, 2},
        {"previous on the first page shows it again", 3, {}, "prev", {"reset 1", "show 1"}, 1},
        {"next beyond the last page", 3, {"next", "next"}, "next", {"close"}, 4},
        {"next on page 5 of 5", 5, {"next", "next", "next", "next"}, "next", {"close"}, 5},
        {"next on page 5 of 7", 7, {"dot 5"}, "next", {"close"}, 5},
        {"dot 6 of 7", 7, {}, "dot 6", {"reset 6", "show 6"}, 6},
        {"dot 7 of 7", 7, {}, "dot 7", {"reset 7", "show 7"}, 7},
        {"next from page 6", 7, {"dot 6"}, "next", {"close"}, 5},
        {"page tap from page 6", 7, {"dot 6"}, "page", {"close"}, 5},
        {"previous from page 7", 7, {"dot 7"}, "prev", {"close"}, 5},
        {"previous from page 6", 7, {"dot 6"}, "prev", {"reset 5", "show 5"}, 5},
        {"a dot from page 7", 7, {"dot 7"}, "dot 2", {"reset 2", "show 2"}, 2},
        // The wheel: a notch towards the user moves on, away moves back; it stays at the ends.
        {"wheel towards the user", 3, {}, "wheel -1", {"reset 2", "show 2"}, 2},
        {"wheel away", 3, {"next"}, "wheel 1", {"reset 1", "show 1"}, 1},
        {"wheel on the first page", 3, {}, "wheel 1", {}, 1},
        {"wheel on the last page", 3, {"dot 3"}, "wheel -1", {}, 3},
        {"wheel on page 5 of 7", 7, {"dot 5"}, "wheel -1", {}, 5},
        {"wheel back from page 7", 7, {"dot 7"}, "wheel 1", {"reset 6", "show 6"}, 6},
        {"half notches add up", 3, {"wheel -0.5"}, "wheel -0.5", {"reset 2", "show 2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, made before openHelp because that hands the member to the
        // pager.
        driver = std::make_shared<RecordingDriver>();
        qd::GameHelp& help = openHelp(c.pages);
        // Steps are plain words, told apart by equality or, for "dot " and "wheel ", by their
        // beginning; the rest of the text is the number, so "dot 3" taps the third dot.
        auto act = [&](const std::string& step) {
            if (step == "next") host.tap(275, kArrowY);
            if (step == "prev") host.tap(45, kArrowY);
            if (step == "page") host.tap(160, 200);
            if (step.rfind("dot ", 0) == 0) host.tap(dotX(std::stoi(step.substr(4)), c.pages), kArrowY);
            if (step.rfind("wheel ", 0) == 0) {
                // The wheel event has to be taken by the help even at the ends, where the page
                // does not change.
                EXPECT_TRUE(host.wheel(160, 200, std::stod(step.substr(6))));
            }
            // Waits until the move's show has come. A shorter wait would leave it pending, and the
            // next step would replace it. Half a wheel notch must also survive this pause to add
            // up with the next one.
            host.advance(kTime + 10);
        };
        // Lets the opening's own "show 1" pass, so that it does not mix with the calls of the move
        // under test.
        host.advance(kTime + 10);
        for (const auto& s : c.before) act(s);
        driver->calls.clear();
        act(c.move);
        EXPECT_EQ(driver->calls, c.calls);
        EXPECT_EQ(help.curPage, c.page);
        // A closing move is left out: it does not scroll to a page, and curPage can then be 4 of
        // 3, which would index past the end of looks.
        if (c.calls.empty() || c.calls.front() != "close") {
            host.advance(50);  // the scroll ends on a frame
            EXPECT_DOUBLE_EQ(scrollX(help), -(c.page - 1) * kScrollerWidth);
            std::string looks(static_cast<std::size_t>(c.pages), 'b');
            looks[static_cast<std::size_t>(c.page - 1)] = 'W';
            EXPECT_EQ(dotLooks(help), looks);
        }
        // The recording driver does not hide the help itself, so this makes room for the next
        // case's opening.
        a->hideOverlay();
    }
}

TEST_F(GameHelpTest, TheScrollStartsAtOnceAndShowFollowsItsEnd) {
    qd::GameHelp& help = openHelp(3);
    host.advance(kTime + 10);
    EXPECT_EQ(a->getVariable("delay"), 0);  // set on the first move
    driver->calls.clear();

    host.tap(275, kArrowY);
    // Checked with no time passed: reset belongs to the tap itself, before the page comes into
    // view.
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"reset 2"}));
    // Half way through, the position is strictly between the two pages, so the scroll is gradual
    // and not a jump at the end.
    host.advance(kTime / 2);
    EXPECT_LT(scrollX(help), 0);
    EXPECT_GT(scrollX(help), -kScrollerWidth);
    // Together with the first half this makes 409 ms, the last moment without a show; the next
    // millisecond completes 410.
    host.advance(kTime / 2 + 9);
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"reset 2"}));
    host.advance(1);
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"reset 2", "show 2"}));
    host.advance(50);
    EXPECT_DOUBLE_EQ(scrollX(help), -kScrollerWidth);

    // A move made before the last one's show replaces it: one show, for the page reached.
    driver->calls.clear();
    host.tap(275, kArrowY);
    host.advance(100);
    host.tap(45, kArrowY);
    host.advance(kTime + 10);
    // Both taps reset their page at once, 3 and then 2, but the second cancels the pending "show
    // 3".
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"reset 3", "reset 2", "show 2"}));
    host.advance(50);
    EXPECT_DOUBLE_EQ(scrollX(help), -kScrollerWidth);

    // A global delay holds the scroll back, not the show.
    a->setVariable("delay", 200);
    driver->calls.clear();
    host.tap(275, kArrowY);
    host.advance(199);
    EXPECT_DOUBLE_EQ(scrollX(help), -kScrollerWidth);
    // Brings the total to 411 ms, just past the show at 410. The scroll began at 200 and needs
    // until 600, so the strip is still short of page 3 when show is called.
    host.advance(kTime + 11 - 199);
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"reset 3", "show 3"}));
    EXPECT_GT(scrollX(help), -2 * kScrollerWidth);
}

TEST_F(GameHelpTest, BackdropTapClosesFrameTapsDoNothing) {
    // Makes the recorder hide the overlay as well, so the last check can see the help go away.
    driver->closeHides = true;
    openHelp(3);
    host.advance(kTime + 10);
    driver->calls.clear();

    // The scroller covers x 37 to 283 and y 92 to 318. The first point is above it, the second to
    // its right and the third below it, all within the frame, which must swallow them so that they
    // do not count as backdrop taps.
    for (auto [x, y] : {std::pair{160.0, 85.0}, {300.0, 200.0}, {120.0, 370.0}}) {
        host.tap(x, y);  // frame, outside the page area, arrows and dots
    }
    host.advance(kTime + 10);
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_EQ(scene::overlayName(), "qd.ui.overlay-help");

    // Above the frame's top edge at 80, hence on the backdrop. The driver gets the tap with its
    // screen position.
    host.tap(160, 30);
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"close"}));
    EXPECT_EQ(driver->closeTaps, (std::vector<std::pair<double, double>>{{160, 30}}));
    host.advance(50);
    EXPECT_EQ(scene::overlayName(), "");
}

TEST_F(GameHelpTest, EachOpeningStartsAtPageOneAndTheDefaultDriverCloses) {
    qd::GameHelp& help = openHelp(3);
    host.advance(kTime + 10);
    // Leaves the help on page 3, so that starting at page 1 after the reopening is a real reset
    // and not the state left over.
    host.tap(dotX(3, 3), kArrowY);
    host.advance(kTime + 10);
    a->hideOverlay();
    host.advance(50);

    driver->calls.clear();
    // Uses the same module object with another page count. Pages and dots are built anew, so two
    // of each replace the earlier three.
    help.open(makePages(2), qd::HelpStyle::fromJson(helpStyle()), driver);
    host.advance(kTime + 10);
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"create 1", "create 2", "reset 1", "init", "show 1"}));
    EXPECT_EQ(help.curPage, 1);
    EXPECT_EQ(dotLooks(help), "Wb");
    EXPECT_DOUBLE_EQ(scrollX(help), 0);

    // A driver without its own close: the backdrop, and a step past the last page, hide the help.
    for (const char* how : {"backdrop", "next"}) {
        SCOPED_TRACE(how);
        // The empty style shows that no entry is required. With a single page, one tap on the page
        // area is already a step past the last page.
        help.open(makePages(1), qd::HelpStyle::fromJson(Value::object()), std::make_shared<qd::HelpPageDriver>());
        host.advance(kTime + 10);
        ASSERT_EQ(scene::overlayName(), "qd.ui.overlay-help");
        if (std::string(how) == "backdrop") {
            host.tap(160, 20);
        } else {
            host.tap(160, 200);  // the page area steps on
        }
        host.advance(50);
        EXPECT_EQ(scene::overlayName(), "");
    }
}

TEST_F(GameHelpTest, ANewHookTableDropsTheModuleAndTheNextCallLoadsItAgain) {
    openHelp(3);
    host.advance(kTime + 10);
    // This destroys the help module, so a reference from openHelp must not be used afterwards; the
    // test keeps none. The overlay's objects remain on screen until they are hidden.
    a->setCustUI({});  // the module goes with its hooks; the shown pager stays inert
    driver->calls.clear();
    // An arrow and then the backdrop: neither may reach the driver, nor touch the module that is
    // gone.
    host.tap(275, kArrowY);
    host.tap(160, 30);
    host.advance(kTime + 10);
    EXPECT_TRUE(driver->calls.empty());

    a->hideOverlay();
    host.advance(50);
    // Asking for the module again installs its hooks again, and a complete opening follows,
    // starting with the creation of page 1.
    openHelp(2);
    EXPECT_TRUE(a->custui.helpCreate);
    EXPECT_EQ(driver->calls.front(), "create 1");
}

TEST_F(GameHelpTest, GeometryNeedsAScrollerWithWidth) {
    qd::GameHelp& help = qd::gameHelp();
    // Without a width there is no page position to work out, so a null scroller and one of width 0
    // both give null, and callers have to test for it.
    EXPECT_EQ(help.getpg(1, nullptr), nullptr);
    auto empty = engine::native::createScrollView(nullptr, {.width = 0, .height = 100});
    EXPECT_EQ(help.getpg(1, empty.get()), nullptr);
    auto sc = engine::native::createScrollView(nullptr, {.width = 200, .height = 100});
    // Page 3 starts after two widths: 2 * 200 = 400 on the left, 600 on the right and 500 in the
    // middle.
    qd::HelpPageGeometry* g = help.getpg(3, sc.get());
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(g->left, 400);
    EXPECT_DOUBLE_EQ(g->right, 600);
    EXPECT_DOUBLE_EQ(g->center, 500);
    EXPECT_EQ(help.getpg(3, sc.get()), g);  // cached
}

}  // namespace
