// Scroll views driven by touches and a hand-moved clock.
#include <cmath>

#include "engine/native/scroll_view.h"
#include "engine/time/clock.h"
#include "native_fixture.h"

namespace native = engine::native;
namespace input = engine::input;
using engine::time::advance;

namespace {

class ScrollViewTest : public NativeTest {
protected:
    // A 320 x 200 view 100 below the top, content 1000 high, scrolling up and down only.
    std::shared_ptr<native::ScrollView> makeView(double contentHeight = 1000, double friction = 2) {
        native::ScrollViewOptions o;
        o.left = 0;
        o.top = 100;
        o.width = 320;
        o.height = 200;
        o.contentHeight = contentHeight;
        o.friction = friction;
        o.horizontalScrollDisabled = true;
        o.listener = [this](const native::ScrollEvent& e) { events.push_back(e); };
        return native::createScrollView(&layer(), o);
    }
    // A drag in `steps` moves `stepMs` apart; `holdMs` of stillness before the release.
    void drag(double x1, double y1, double x2, double y2, int steps, double stepMs, double holdMs) {
        input::pointerDown(x1, y1);
        for (int i = 1; i <= steps; ++i) {
            advance(stepMs);
            input::pointerMove(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        }
        if (holdMs > 0) advance(holdMs);
        input::pointerUp(x2, y2);
    }
    std::vector<native::ScrollEvent> events;
};

}  // namespace

TEST_F(ScrollViewTest, DragMovesTheContentWithinItsBounds) {
    struct Case {
        double dx, dy, expectedY;
        bool limit;
    } cases[] = {
        {0, -100, -100, false},   // up: the content follows the finger
        {40, -100, -100, false},  // sideways movement is ignored with horizontal scrolling off
        {0, 100, 0, true},        // down at the top: held at the edge
        {0, -950, -800, true},    // past the end: held at contentHeight - height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        layer().clear();
        events.clear();
        auto view = makeView();
        drag(160, 250, 160 + c.dx, 250 + c.dy, 20, 16, 200);
        EXPECT_EQ(view->scrollPosition().x, 0);
        EXPECT_DOUBLE_EQ(view->scrollPosition().y, c.expectedY);
        EXPECT_FALSE(view->dragging());
        advance(1000);
        EXPECT_DOUBLE_EQ(view->scrollPosition().y, c.expectedY);  // a slow release does not glide
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front().phase, input::TouchPhase::Began);
        EXPECT_EQ(events.back().phase, input::TouchPhase::Ended);
        bool limit = false;
        for (const auto& e : events) limit = limit || e.limitReached;
        EXPECT_EQ(limit, c.limit);
    }
}

TEST_F(ScrollViewTest, FlickGlidesOnAndSlowsDownByItsFriction) {
    double distance[2];
    const double frictions[2] = {2, 8};
    for (int i = 0; i < 2; ++i) {
        layer().clear();
        auto view = makeView(20000, frictions[i]);
        drag(160, 280, 160, 160, 6, 16, 0);  // 20 units per 16 ms, released while moving
        const double atRelease = view->scrollPosition().y;
        EXPECT_DOUBLE_EQ(atRelease, -120);
        EXPECT_TRUE(view->gliding());
        advance(100);
        EXPECT_LT(view->scrollPosition().y, atRelease);  // goes on the way it was flung
        advance(20000);
        EXPECT_FALSE(view->gliding());
        distance[i] = atRelease - view->scrollPosition().y;
    }
    EXPECT_GT(distance[0], 2 * distance[1]);
    EXPECT_GT(distance[1], 0);
}

TEST_F(ScrollViewTest, FlickIntoTheEndStopsThereAndATouchStopsAGlide) {
    auto view = makeView(600);
    drag(160, 280, 160, 160, 6, 16, 0);
    advance(5000);
    EXPECT_DOUBLE_EQ(view->scrollPosition().y, -400);
    EXPECT_FALSE(view->gliding());
    EXPECT_TRUE(events.back().limitReached);
    EXPECT_EQ(events.back().direction, native::ScrollDirection::Up);

    drag(160, 160, 160, 280, 6, 16, 0);  // back down, and catch it mid-glide
    ASSERT_TRUE(view->gliding());
    input::pointerDown(160, 200);
    EXPECT_FALSE(view->gliding());
    const double caught = view->scrollPosition().y;
    advance(500);
    EXPECT_DOUBLE_EQ(view->scrollPosition().y, caught);
    input::pointerUp(160, 200);
}

TEST_F(ScrollViewTest, ScrollToPositionMovesOverTimeThenCallsBack) {
    auto view = makeView();
    int done = 0;
    view->scrollToPosition(0, -300, 200, [&] { ++done; });
    advance(100);
    const double mid = view->scrollPosition().y;
    EXPECT_LT(mid, 0);
    EXPECT_GT(mid, -300);
    EXPECT_EQ(done, 0);
    advance(150);
    EXPECT_NEAR(view->scrollPosition().y, -300, 1e-9);
    EXPECT_EQ(done, 1);

    view->scrollToPosition(0, -5000, 0, [&] { ++done; });  // kept within the bounds, at once
    EXPECT_DOUBLE_EQ(view->scrollPosition().y, -800);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(events.empty());  // the program's own moves raise no scroll events
}

TEST_F(ScrollViewTest, ShortTapsReachChildrenAndDragsTakeTheTouch) {
    auto view = makeView();
    auto button = view->content()->addRect(160, 50, 100, 40);  // content top-left coordinates
    int taps = 0, buttonTouches = 0;
    button->addTapListener([&](const input::TapEvent&) { return ++taps, true; });
    button->addTouchListener([&](const input::TouchEvent& e) {
        ++buttonTouches;
        return e.phase == input::TouchPhase::Began;  // a button keeps the start of its touch
    });

    input::pointerDown(160, 150);
    input::pointerUp(160, 150);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(view->scrollPosition().y, 0);

    buttonTouches = 0;
    drag(160, 150, 160, 50, 5, 16, 200);
    EXPECT_EQ(taps, 1);  // a drag is no tap
    EXPECT_DOUBLE_EQ(view->scrollPosition().y, -100);
    EXPECT_LE(buttonTouches, 2);  // Began, and at most the move that passed the threshold
}

TEST_F(ScrollViewTest, LockedViewIgnoresTouchesButStillScrollsByProgram) {
    auto view = makeView();
    view->setLocked(true);
    drag(160, 250, 160, 150, 5, 16, 200);
    EXPECT_EQ(view->scrollPosition().y, 0);
    EXPECT_TRUE(events.empty());
    view->scrollToPosition(0, -50);
    EXPECT_EQ(view->scrollPosition().y, -50);
}

TEST_F(ScrollViewTest, WheelScrollsTheWayTheViewMovesAndPassesAtItsEdge) {
    const double notch = input::kWheelNotchUnits;
    // Vertical: a notch towards the user moves the content up; none past the end.
    auto list = makeView(1000);
    EXPECT_TRUE(input::dispatchWheel(160, 200, 0, -notch));
    EXPECT_DOUBLE_EQ(list->scrollPosition().y, -notch);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().phase, input::TouchPhase::Moved);
    EXPECT_EQ(events.back().direction, native::ScrollDirection::Up);
    EXPECT_TRUE(input::dispatchWheel(160, 200, 0, notch * 2));  // back to the top, held there
    EXPECT_DOUBLE_EQ(list->scrollPosition().y, 0);
    EXPECT_TRUE(events.back().limitReached);
    EXPECT_FALSE(input::dispatchWheel(160, 200, 0, notch));  // at the edge: not taken
    EXPECT_FALSE(input::dispatchWheel(160, 50, 0, -notch));  // outside the view
    for (int i = 0; i < 30; ++i) input::dispatchWheel(160, 200, 0, -notch);
    EXPECT_DOUBLE_EQ(list->scrollPosition().y, -800);
    layer().clear();

    // A strip that moves only sideways takes the wheel's turns sideways.
    native::ScrollViewOptions o;
    o.top = 100;
    o.width = 320;
    o.height = 100;
    o.contentWidth = 2000;
    o.verticalScrollDisabled = true;
    auto strip = native::createScrollView(&layer(), o);
    EXPECT_TRUE(input::dispatchWheel(160, 150, 0, -notch));
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, -notch);
    EXPECT_DOUBLE_EQ(strip->scrollPosition().y, 0);

    // A locked view takes nothing, unless its wheel listener does.
    strip->setLocked(true);
    EXPECT_FALSE(input::dispatchWheel(160, 150, 0, -notch));
    std::vector<double> turns;
    strip->setWheelListener([&](const input::WheelEvent& e) {
        turns.push_back(e.dy);
        return true;
    });
    EXPECT_TRUE(input::dispatchWheel(160, 150, 0, -notch));
    EXPECT_EQ(turns, std::vector<double>{-notch});
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, -notch);
}

TEST_F(ScrollViewTest, WheelGoesToTheInnermostViewThatCanStillMove) {
    auto outer = makeView(1000);
    native::ScrollViewOptions o;
    o.top = 20;
    o.width = 320;
    o.height = 100;
    o.contentHeight = 180;
    o.horizontalScrollDisabled = true;
    auto inner = native::createScrollView(nullptr, o);
    outer->add(inner);
    // The inner list lies at y 120..220 of the stage; its button takes taps only.
    auto button = inner->content()->addRect(160, 20, 100, 30);
    button->addTapListener([](const input::TapEvent&) { return true; });
    const double notch = input::kWheelNotchUnits;
    EXPECT_TRUE(input::dispatchWheel(160, 130, 0, -notch));
    EXPECT_DOUBLE_EQ(inner->scrollPosition().y, -notch);
    EXPECT_DOUBLE_EQ(outer->scrollPosition().y, 0);
    input::dispatchWheel(160, 130, 0, -notch);  // the inner list reaches its end (-80)
    EXPECT_DOUBLE_EQ(inner->scrollPosition().y, -80);
    EXPECT_TRUE(input::dispatchWheel(160, 130, 0, -notch));  // then the outer one moves
    EXPECT_DOUBLE_EQ(inner->scrollPosition().y, -80);
    EXPECT_DOUBLE_EQ(outer->scrollPosition().y, -notch);
}
