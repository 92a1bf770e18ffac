// The chapter displays: the grid and the scroll strip with its page dots.
#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/scroll_view.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/ui-func/game-chapterGrid.h"
#include "qd/ui-func/game-chapterScroll.h"
#include "qd/ui/chapters_test_support.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
using namespace chaptertest;
using engine::input::TouchPhase;
using engine::scene::Phase;
using engine::scene::SceneEvent;
namespace native = engine::native;

// The picture points right, so a back button is this image with a negative xScale. The tests find
// the button by this path because it has no text of its own.
constexpr const char* kBackImage = "qd/img/ui/level-play-rounded.png";

// An empty name leaves baseSettings() as it is. Any other name is written to
// leveldisp.chapterDef.display, the setting that picks the chapter display class.
Value settingsWithDisplay(const std::string& display) {
    Value s = baseSettings();
    if (!display.empty()) s["leveldisp"]["chapterDef"]["display"] = display;
    return s;
}

// Only the phase differs between calls. The tests hand these events straight to the display
// methods, so no scene change is needed to draw a list.
SceneEvent sceneEvent(Phase phase) { return SceneEvent{.name = "qd.ui.scene-levelmap", .phase = phase}; }

// Collects from the whole subtree, so a strip left behind by an earlier show is counted too,
// however deep it sits. The pointers do not own the views and are good only while the tree under
// root keeps them.
std::vector<native::ScrollView*> scrollViews(display::DisplayObject& root) {
    std::vector<native::ScrollView*> out;
    walk(root, [&](display::DisplayObject& o) {
        if (auto* s = dynamic_cast<native::ScrollView*>(&o)) out.push_back(s);
    });
    return out;
}

// ---- grid ----------------------------------------------------------------------------------

TEST(ChapterGrid, RowsBreakAfterFourBoxesOrAtTheScreensWidth) {
    // One host, list length and box size per case. topLefts holds one entry per expected box, in
    // the order the boxes are made.
    struct Case {
        const char* name;
        double pixelWidth, boxW, boxH;
        int count;
        std::vector<display::Point> topLefts;
        double backX;  // the back button's centre (the screen's left edge + 25)
    };
    // Boxes are 10 apart both ways. At 640 pixels the screen is 320 units wide: a third 120-wide
    // box would run from 280 to 400, so the row ends at two. Four 50-wide boxes end at 250 and a
    // fifth would fit from 260 to 310, so there the count of four ends the row. At 800 pixels the
    // left edge moves to -40, which puts the back button at -40 + 25 = -15.
    const std::vector<Case> cases = {
        {"wide boxes: two to a row", 640, 120, 80, 5, {{20, 10}, {150, 10}, {20, 100}, {150, 100}, {20, 190}}, 25},
        {"narrow boxes: four to a row",
         640,
         50,
         40,
         6,
         {{20, 10}, {80, 10}, {140, 10}, {200, 10}, {20, 60}, {80, 60}},
         25},
        {"a wider screen holds a third wide box", 800, 120, 80, 4, {{20, 10}, {150, 10}, {280, 10}, {20, 100}}, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen width is fixed when the host is made, so each case builds its own host, and
        // the app is made after it.
        engine::host::TestHost host(engine::host::TestHostOptions{.pixelWidth = c.pixelWidth});
        qd::App& a = freshApp();
        // No display name was set here, so this also checks that the base settings lead to the
        // grid.
        ASSERT_NE(dynamic_cast<qd::uifunc::GameChapterGrid*>(a.ui->chapterDisplay.get()), nullptr);
        writeChapterList(chapters(c.count));
        std::vector<display::Handle> boxes;
        fixedBoxes(a, c.boxW, c.boxH, &boxes);
        auto view = display::stage().scenes().addGroup();

        a.ui->chapterListCreate(*view, sceneEvent(Phase::Will));
        a.ui->chapterListCreate(*view, sceneEvent(Phase::Did));  // not drawn again
        // Exactly one drawing's worth of boxes: had the Did phase drawn again, the hook would have
        // collected twice as many.
        ASSERT_EQ(boxes.size(), c.topLefts.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const display::Bounds b = boxes[i]->contentBounds();
            EXPECT_DOUBLE_EQ(b.xMin, c.topLefts[i].x) << "box " << i + 1;
            EXPECT_DOUBLE_EQ(b.yMin, c.topLefts[i].y) << "box " << i + 1;
        }
        auto* title = findText(*view, "Chapters");
        ASSERT_NE(title, nullptr);
        // The title stays at 160 on the wider screen as well, because the extra width is split
        // evenly between the left and right sides.
        EXPECT_DOUBLE_EQ(centre(*title).x, 160);
        auto back = findImages(*view, kBackImage);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_DOUBLE_EQ(centre(*back[0]).x, c.backX);
        EXPECT_DOUBLE_EQ(centre(*back[0]).y, 25);
        EXPECT_LT(back[0]->xScale, 0);  // mirrored: points back
        // There is no fixture here, so each case clears the app itself while its host still
        // exists.
        qd::resetApp();
    }
}

TEST(ChapterGrid, BackButtonGoesHomeAndNoListDrawsNoBoxes) {
    engine::host::TestHost host;
    qd::App& a = freshApp();
    // A null list removes the map file, so the screen has no chapters left over from an earlier
    // test and falls back to the title "Chapters".
    writeChapterList(Value());
    std::vector<display::Handle> boxes;
    fixedBoxes(a, 50, 50, &boxes);
    int home = 0;
    a.custui.goHome = [&] { ++home; };
    auto view = display::stage().scenes().addGroup();
    a.ui->chapterListCreate(*view, sceneEvent(Phase::Will));
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(findText(*view, "Chapters"), nullptr);
    // On the default screen the back button's centre is 25 units in from the left and top edges.
    host.tap(25, 25);
    EXPECT_EQ(home, 1);
    qd::resetApp();
}

// ---- scroll strip -------------------------------------------------------------------------

class ChapterScroll : public ::testing::Test {
protected:
    // The cast gives the tests access to the strip's own members (scrollView, dots) and stops the
    // test early if the setting picked another display. The hook then appends every box it makes
    // to `boxes`, across repeated shows, so a test that counts them has to clear the list first.
    void SetUp() override {
        a = &freshApp(settingsWithDisplay("game-chapterScroll"));
        scroll = dynamic_cast<qd::uifunc::GameChapterScroll*>(a->ui->chapterDisplay.get());
        ASSERT_NE(scroll, nullptr);
        fixedBoxes(*a, 100, 120, &boxes);
        view = display::stage().scenes().addGroup();
    }
    void TearDown() override { qd::resetApp(); }

    // Sends the two phases a scene change would send, then waits 250 ms, longer than the 200 ms
    // glide, so the strip is at rest when a test reads it.
    void showBothPhases() {
        a->ui->chapterListShow(*view, sceneEvent(Phase::Will));
        a->ui->chapterListShow(*view, sceneEvent(Phase::Did));
        host.advance(250);
    }
    // Needs a strip that is still alive, so call it after a show. The position is zero or
    // negative: chapter n rests at -160 * (n - 1).
    double stripX() { return scroll->scrollView.lock()->scrollPosition().x; }
    // A dot that no longer exists is reported as -1, which matches neither the selected alpha (1)
    // nor the unselected one (0.5), so a stale dot fails the comparison instead of crashing.
    std::vector<double> dotAlphas() {
        std::vector<double> out;
        for (auto& d : scroll->dots) out.push_back(d.lock() ? d.lock()->alpha : -1);
        return out;
    }

    // The host outlives the app: it is built before SetUp makes the app and destroyed after
    // TearDown has reset it.
    engine::host::TestHost host;
    qd::App* a = nullptr;
    qd::uifunc::GameChapterScroll* scroll = nullptr;
    std::vector<display::Handle> boxes;
    std::shared_ptr<display::Group> view;
};

TEST_F(ChapterScroll, ShowsTheCurrentLevelsChapterCentredOnce) {
    struct Case {
        int currentLevel, chapter;
    };
    // The chapter is the level number's thousands: 3017 gives 3. Level 500 gives 0, which is no
    // chapter, so the first one is shown.
    for (const Case c : {Case{3017, 3}, Case{500, 1}, Case{1001, 1}}) {
        SCOPED_TRACE(c.currentLevel);
        Value list = chapters(4);
        list["title"] = "Worlds";
        list["background"] = {{"i", "img/bg.png"}, {"w", 320}, {"h", 480}, {"alpha", 0.5}};
        writeChapterList(list);
        a->game->status.levelCur = c.currentLevel;
        // The indexes below rely on an empty list: 0 to 3 are the boxes of the first show, 4 to 7
        // those of the second.
        boxes.clear();
        showBothPhases();

        // The second show replaced the first: one strip, one title, one background, four boxes.
        EXPECT_EQ(scrollViews(*view).size(), 1u);
        EXPECT_EQ(findTexts(*view, "Worlds").size(), 1u);
        EXPECT_EQ(findImages(*view, kBackImage).size(), 1u);
        auto bg = findImages(*view, "img/bg.png");
        ASSERT_EQ(bg.size(), 1u);
        EXPECT_EQ(view->child(0), bg[0]);  // at the back of the screen's view
        EXPECT_DOUBLE_EQ(bg[0]->alpha, 0.5);
        ASSERT_EQ(boxes.size(), 8u);  // four from each show
        for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(boxes[i]->removed());

        // Chapters are 160 apart, so chapter 3 needs the strip at -320, and its box, boxes[6],
        // then has its centre at 160, the middle of the screen.
        EXPECT_DOUBLE_EQ(stripX(), -160.0 * (c.chapter - 1));
        EXPECT_DOUBLE_EQ(centre(*boxes[4 + c.chapter - 1]).x, 160);
        EXPECT_DOUBLE_EQ(boxes[4]->contentBounds().yMin, 20 + 30);
        std::vector<double> alphas(4, 0.5);
        alphas[c.chapter - 1] = 1;
        EXPECT_EQ(dotAlphas(), alphas);
        std::vector<double> xs;
        for (auto& d : scroll->dots) {
            xs.push_back(centre(*d.lock()).x);
            EXPECT_DOUBLE_EQ(centre(*d.lock()).y, 480 - 24);
        }
        // Dots are 17 apart, starting at 160 - 17 * 4 / 2 = 126.
        EXPECT_EQ(xs, (std::vector<double>{126, 143, 160, 177}));
    }
}

TEST_F(ChapterScroll, TappingADotGlidesToItsChapter) {
    writeChapterList(chapters(3));
    showBothPhases();
    ASSERT_DOUBLE_EQ(stripX(), 0);
    host.tap(151.5, 456);  // dot 2 of 3: 160 - 17 * 3 / 2 + 17
    // The dots change at the tap itself, before the strip has moved.
    EXPECT_EQ(dotAlphas(), (std::vector<double>{0.5, 1, 0.5}));
    host.advance(100);
    // Halfway through the 200 ms the strip must lie strictly between the two chapters, which tells
    // a glide from a jump.
    EXPECT_LT(stripX(), 0);
    EXPECT_GT(stripX(), -160);
    host.advance(120);  // the glide ends with the frame after 200 ms
    EXPECT_DOUBLE_EQ(stripX(), -160);

    scroll->setSelectedCircle(9);  // no such dot: unchanged
    EXPECT_EQ(dotAlphas(), (std::vector<double>{0.5, 1, 0.5}));
    scroll->setSelectedCircle(0);  // counts as 1
    EXPECT_EQ(dotAlphas(), (std::vector<double>{1, 0.5, 0.5}));
}

TEST_F(ChapterScroll, ReleaseSnapsToAWholeChapter) {
    writeChapterList(chapters(4));
    showBothPhases();
    struct Case {
        int startPage;
        double moved;  // negative: the strip moved left
        int page;
    };
    // A move of more than 5 goes at least one chapter in its direction, while 5 or less returns to
    // the start. Longer moves go to the nearest chapter: from 1 by -300 is 1.875 chapters, so
    // chapter 3; from 3 by 170 ends at -150, so chapter 2. The first and last chapters are the
    // limits.
    const std::vector<Case> cases = {
        {2, -6, 3}, {2, -5, 2},  {2, 6, 1},   {2, 5, 2},    {4, -6, 4},  // the last chapter stays
        {1, 6, 1},  {1, -80, 2}, {1, -79, 2}, {1, -300, 3}, {3, 170, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.startPage << " by " << c.moved);
        const double startX = -160.0 * (c.startPage - 1);
        // startX is the strip's resting place for startPage. The strip itself is not put there
        // first and still sits where the previous case left it, so the result has to come from the
        // x values of the events.
        scroll->chapterListScrollListener({.phase = TouchPhase::Began, .x = startX});
        scroll->chapterListScrollListener({.phase = TouchPhase::Moved, .x = startX + c.moved});
        scroll->chapterListScrollListener({.phase = TouchPhase::Ended, .x = startX + c.moved});
        host.advance(250);
        EXPECT_DOUBLE_EQ(stripX(), -160.0 * (c.page - 1));
        EXPECT_DOUBLE_EQ(scroll->dots[c.page - 1].lock()->alpha, 1);
    }
}

TEST_F(ChapterScroll, AFingerDragSnapsWithoutGlidingOn) {
    writeChapterList(chapters(4));
    showBothPhases();
    host.drag(250, 300, 150, 300, 5, 16);  // a quick flick to the left
    // The wait is far longer than a snap takes, so any leftover momentum would have carried the
    // strip past the second chapter by now.
    host.advance(2000);
    EXPECT_DOUBLE_EQ(stripX(), -160);
    EXPECT_EQ(dotAlphas(), (std::vector<double>{0.5, 1, 0.5, 0.5}));
}

TEST_F(ChapterScroll, AListWithoutSetsDrawsTitleAndBackButtonOnly) {
    // Two ways to have no chapters: no list file at all, and a list whose sets are empty but which
    // still asks for a background colour.
    for (const Value& list : {Value(), Value({{"sets", Value::array()}, {"background", {{"clr", "203040"}}}})}) {
        SCOPED_TRACE(list.dump());
        writeChapterList(list);
        showBothPhases();
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(scroll->dots.empty());
        EXPECT_NE(findText(*view, "Chapters"), nullptr);
        EXPECT_EQ(findImages(*view, kBackImage).size(), 1u);
        // The strip is still created without chapters, so code that uses it finds an empty view
        // and not a null one.
        auto strip = scroll->scrollView.lock();
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->content()->numChildren(), 0u);  // no end rectangle either
    }
}

}  // namespace
