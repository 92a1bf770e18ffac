// Input dispatch: hit testing, bubbling, touch focus, pointer taps and the
// app-wide listeners.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"

namespace {

using namespace engine;
using display::DisplayObject;
using display::Group;
using input::TouchPhase;

// Shared ground for the dispatch tests: it resets the engine around each test and offers named
// rectangles and listeners that write to one log. The members are public because the table's build
// functions, which are not members, call them.
class InputTest : public ::testing::Test {
public:
    // Stage, scheduler, scenes and listeners are shared by the whole process, so anything left by
    // an earlier test would take part in this one. The scheduler is reset as well because some
    // tests compare absolute times such as 100 and 150.
    void SetUp() override {
        time::resetScheduler();
        display::stage().clear();
        scene::resetScenes();
        input::resetInput();
        input::removeAllListeners();
        removeAllErrorListeners();
    }
    // The listeners refer to the fixture and to locals of the test body, so they are dropped here,
    // before a later event could call them.
    void TearDown() override {
        display::stage().clear();
        input::removeAllListeners();
        removeAllErrorListeners();
    }

    // A listener that records "name" (or "name:wrong-target" when the event's
    // target is not the object) and returns `result`.
    void listen(DisplayObject& o, bool result = false) {
        // A plain pointer, because the object stores this listener: an owning pointer in it would
        // form a cycle and keep the object alive for good.
        DisplayObject* self = &o;
        o.addTouchListener([this, self, result](const input::TouchEvent& e) {
            // The name is read when the event arrives, so it may be set after the call to listen.
            log.push_back(e.target == self ? self->name : self->name + ":wrong-target");
            return result;
        });
    }
    std::shared_ptr<display::Rect> rect(Group& parent, const std::string& name, double x, double y, double w,
                                        double h) {
        // The new rectangle goes on top of the parent's earlier children. x and y are its centre:
        // 50 by 50 at (100, 100) covers 75 to 125 both ways.
        auto r = display::make<display::Rect>(&parent, w, h);
        r->x = x;
        r->y = y;
        r->name = name;
        return r;
    }

    // One entry for each delivery, in order. The pointer tests write phases and taps to it instead
    // of names.
    std::vector<std::string> log;
};

// ---- hit testing --------------------------------------------------------------

struct HitCase {
    // Also becomes the last part of the test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Builds the tree in the scenes layer; the touch goes to (100, 100).
    std::function<void(InputTest&, Group& layer)> build;
    // Names in the order of delivery. An empty list means that no listener ran.
    std::vector<std::string> expected;
    // The expected result of the dispatch: true when a listener returned true and so stopped the
    // event.
    bool handled = false;
};

// GoogleTest finds this by argument lookup. Without it, a failing case would be shown as raw
// bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the table, so that each case runs as a test of its own after a fresh
// SetUp.
class HitTest : public InputTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, DeliversToTheExpectedListenersInOrder) {
    const auto& c = GetParam();
    // Builds the tree first and then sends a single Began, so the log holds the deliveries of one
    // event only.
    c.build(*this, display::stage().scenes());
    EXPECT_EQ(input::dispatchTouch(TouchPhase::Began, 100, 100), c.handled);
    EXPECT_EQ(log, c.expected);
}

// Two overlapping rectangles at (100, 100): "below" and "above".
void pair(InputTest& t, Group& layer, bool aboveStops = false) {
    // "above" is added last and so lies on top. The two cover 75 to 125 and 85 to 135, and both
    // contain (100, 100).
    auto& ht = t;
    ht.listen(*ht.rect(layer, "below", 100, 100, 50, 50));
    ht.listen(*ht.rect(layer, "above", 110, 110, 50, 50), aboveStops);
}

const HitCase kHitCases[] = {
    {"TopFirstThenBeneath", [](InputTest& t, Group& l) { pair(t, l); }, {"above", "below"}},
    {"TrueStops", [](InputTest& t, Group& l) { pair(t, l, true); }, {"above"}, true},
    {"Miss",
     [](InputTest& t, Group& l) {
         // Covers 0 to 20 only, so nothing is hit and the dispatch reports false.
         auto& ht = t;
         ht.listen(*ht.rect(l, "far", 10, 10, 20, 20));
     },
     {}},
    {"AlphaZeroTakesNoHit",
     [](InputTest& t, Group& l) {
         pair(t, l);
         // child(1) is "above", the second one added. The event passes it by and still reaches
         // "below".
         l.child(1)->alpha = 0;
     },
     {"below"}},
    {"InvisibleTakesNoHit",
     [](InputTest& t, Group& l) {
         pair(t, l);
         // Hiding has the same effect as alpha 0: no hit here, but none blocked either.
         l.child(1)->visible = false;
     },
     {"below"}},
    {"HitTestableAtAlphaZeroTakesHits",
     [](InputTest& t, Group& l) {
         pair(t, l);
         l.child(1)->alpha = 0;
         // hitTestable lifts the alpha rule for this object, which hears the touch although it
         // cannot be seen.
         l.child(1)->hitTestable = true;
     },
     {"above", "below"}},
    {"UnderInvisibleParent",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         ht.listen(*ht.rect(l, "below", 100, 100, 50, 50));
         auto g = l.addGroup();
         // The child's own flag is still true; a hidden parent is enough to take its whole subtree
         // out of the hit test.
         g->visible = false;
         ht.listen(*ht.rect(*g, "child", 100, 100, 50, 50));
     },
     {"below"}},
    {"UnderParentAtAlphaZero",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         auto g = l.addGroup();
         // Alpha 0 on a parent counts for its children too, whatever their own alpha.
         g->alpha = 0;
         ht.listen(*ht.rect(*g, "child", 100, 100, 50, 50));
     },
     {}},
    {"HitTestableUnderInvisibleParent",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         auto g = l.addGroup();
         g->visible = false;
         auto c = ht.rect(*g, "child", 100, 100, 50, 50);
         // The flag on the child alone is enough to get past a hidden parent.
         c->hitTestable = true;
         ht.listen(*c);
     },
     {"child"}},
    {"TouchDisabledGroupTakesNothing",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         ht.listen(*ht.rect(l, "below", 100, 100, 50, 50));
         auto g = l.addGroup();
         g->name = "group";
         // Shuts out the group and its children together, both of which have listeners here. The
         // touch goes on to the object beneath instead of being swallowed.
         g->touchEnabled = false;
         ht.listen(*g);
         ht.listen(*ht.rect(*g, "child", 100, 100, 50, 50));
     },
     {"below"}},
    {"GroupHearsItsChildrenAfterThem",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         ht.listen(*ht.rect(l, "below", 100, 100, 50, 50));
         auto outer = l.addGroup();
         outer->name = "outer";
         ht.listen(*outer);
         auto inner = outer->addGroup();
         inner->name = "inner";
         ht.listen(*inner);
         // Traced from the top: child2 is hit first and passes the event up to inner and outer.
         // Then comes child1, whose parents have already heard it, and last "below". "silent" is
         // hit as well but has no listener to call.
         ht.listen(*ht.rect(*inner, "child1", 100, 100, 50, 50));
         ht.rect(*inner, "silent", 100, 100, 50, 50);  // no listener of its own
         ht.listen(*ht.rect(*inner, "child2", 100, 100, 50, 50));
     },
     // Each object once: the top child, then up the parents, then the objects beneath.
     {"child2", "inner", "outer", "child1", "below"}},
    {"GroupHearsAChildWithoutListeners",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         auto g = l.addGroup();
         g->name = "group";
         ht.listen(*g);
         // A group has no area of its own and is hit through this child, even though the child has
         // no listener.
         ht.rect(*g, "child", 100, 100, 50, 50);
         ht.rect(*g, "elsewhere", 10, 10, 5, 5);
     },
     {"group"}},
    {"GroupNotHitWithoutAHitChild",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         auto g = l.addGroup();
         g->name = "group";
         ht.listen(*g);
         // The two children cover 50 to 70 and 130 to 150. The point lies within the extent of the
         // group but on neither child, so the group hears nothing.
         ht.rect(*g, "a", 60, 60, 20, 20);
         ht.rect(*g, "b", 140, 140, 20, 20);  // the point lies between the children
     },
     {}},
    {"GroupStopsTheEvent",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         ht.listen(*ht.rect(l, "below", 100, 100, 50, 50));
         auto g = l.addGroup();
         g->name = "group";
         // The child still runs first and returns false; the group's true then keeps the event
         // from "below".
         ht.listen(*g, true);
         ht.listen(*ht.rect(*g, "child", 100, 100, 50, 50));
     },
     {"child", "group"},
     true},
    {"ContainerClipsItsChildren",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         ht.listen(*ht.rect(l, "below", 100, 100, 50, 50));
         auto box = l.addContainer(40, 40);
         box->x = 40;
         box->y = 40;  // spans 20..60: the point is outside
         // Centred on the box at (40, 40), this reaches from -160 to 240 and would contain the
         // point. Only the clipping to the box keeps it from being hit.
         ht.listen(*ht.rect(*box, "clipped", 0, 0, 400, 400));
     },
     {"below"}},
    {"ContainerPassesHitsInside",
     [](InputTest& t, Group& l) {
         auto& ht = t;
         auto box = l.addContainer(40, 40);
         box->x = 100;
         box->y = 100;
         // The box covers 80 to 120, so the point is inside both the box and this child.
         ht.listen(*ht.rect(*box, "inside", 0, 0, 400, 400));
     },
     {"inside"}},
    // The point is carried through positions, rotation, scale and child origins.
    {"RotatedShape",
     [](InputTest& t, Group& l) {
         auto r = t.rect(l, "bar", 100, 60, 100, 10);  // upright after the turn: 95..105 x 10..110
         // Without the turn the bar would cover 50 to 150 across but only 55 to 65 down, and the
         // point would miss it.
         r->rotation = 90;
         t.listen(*r);
     },
     {"bar"}},
    {"ScaledGroup",
     [](InputTest& t, Group& l) {
         auto g = l.addGroup();
         g->x = g->y = 50;
         // The child's centre lands at 50 + 2 * 25 = 100. Unscaled it would be at 75, covering 70
         // to 80, and be missed.
         g->xScale = g->yScale = 2;
         t.listen(*t.rect(*g, "child", 25, 25, 10, 10));  // 90..110 on the screen
     },
     {"child"}},
    {"RotatedGroup",
     [](InputTest& t, Group& l) {
         auto g = l.addGroup();
         g->x = 100;
         // The quarter turn takes the child's (100, 0) to (0, 100), and the group's x of 100
         // brings it to (100, 100).
         g->rotation = 90;
         t.listen(*t.rect(*g, "child", 100, 0, 10, 10));  // turned down to (100, 100)
     },
     {"child"}},
    {"ContainerChildrenFromItsCentre",
     [](InputTest& t, Group& l) {
         auto box = l.addContainer(200, 200);
         // The anchor moves the box but not the origin of its children, which stays at the centre.
         // Counted from the corner, the child would be at (0, 0) and missed.
         box->anchorX = box->anchorY = 0;  // spans 0..200; its centre is (100, 100)
         t.listen(*t.rect(*box, "child", 0, 0, 10, 10));
     },
     {"child"}},
    {"AnchoredChildren",
     [](InputTest& t, Group& l) {
         auto g = l.addGroup();
         g->anchorChildren = true;  // the extent -10..50 is centred on (80, 80)
         g->x = g->y = 80;
         // Has no listener but widens the extent: it spans -10 to 10 and the next child 30 to 50,
         // so the middle is 20. The child at 40 therefore lands at 80 + 40 - 20 = 100.
         t.rect(*g, "plain", 0, 0, 20, 20);
         t.listen(*t.rect(*g, "child", 40, 40, 20, 20));  // lands at (100, 100)
     },
     {"child"}},
    {"RemovedObjectTakesNothing",
     [](InputTest& t, Group& l) {
         pair(t, l);
         // The test removes "above" before the touch, which then finds only "below" in the tree.
         l.child(1)->removeSelf();
     },
     {"below"}},
    {"LayersTopOverlayScenes",
     [](InputTest& t, Group&) {
         auto& ht = t;
         auto& st = display::stage();
         // The objects are added in the order scenes, top, overlay, which is not the expected
         // order. The layers decide, not the time of adding.
         ht.listen(*ht.rect(st.scenes(), "scene", 100, 100, 50, 50));
         ht.listen(*ht.rect(st.top(), "top", 100, 100, 50, 50));
         ht.listen(*ht.rect(st.overlay(), "overlay", 100, 100, 50, 50));
     },
     {"top", "overlay", "scene"}},
};

// Names each test after its case, so a failure points to its row in the table.
INSTANTIATE_TEST_SUITE_P(Input, HitTest, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, TapsAndTouchesAreSeparateStreams) {
    auto& layer = display::stage().scenes();
    auto touchOnly = rect(layer, "touchOnly", 100, 100, 50, 50);
    listen(*touchOnly, true);
    // Lies on top of touchOnly at the same place, so a touch has to pass through it to reach the
    // other.
    auto tapOnly = rect(layer, "tapOnly", 100, 100, 50, 50);
    int taps = 0, numTaps = 0;
    tapOnly->addTapListener([&](const input::TapEvent& e) {
        ++taps;
        numTaps = e.numTaps;
        EXPECT_EQ(e.target, tapOnly.get());
        return false;
    });
    // The tap passes the touch listener's object by; the touch passes the tap listener's.
    EXPECT_FALSE(input::dispatchTap(100, 100, 2));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(numTaps, 2);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(input::dispatchTouch(TouchPhase::Began, 100, 100));
    EXPECT_EQ(log, std::vector<std::string>{"touchOnly"});
    // Still 1: the touch did not count as a tap.
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, ListenerRemovingAnObjectBeneathDuringDispatch) {
    auto& layer = display::stage().scenes();
    // The test holds its own reference to this object, so only its removal, not its destruction,
    // can explain the missing delivery.
    auto below = rect(layer, "below", 100, 100, 50, 50);
    listen(*below);
    auto above = rect(layer, "above", 100, 100, 50, 50);
    above->addTouchListener([&](const input::TouchEvent&) {
        log.push_back("above");
        // "below" is under the point when the touch begins, but it is removed before its turn and
        // must not be called.
        below->removeSelf();
        return false;
    });
    EXPECT_FALSE(input::dispatchTouch(TouchPhase::Began, 100, 100));
    EXPECT_EQ(log, std::vector<std::string>{"above"});
}

TEST_F(InputTest, ThrowingListenerIsReportedAndTheEventGoesOn) {
    std::vector<ErrorEvent> errors;
    addErrorListener([&](const ErrorEvent& e) { errors.push_back(e); });
    auto& layer = display::stage().scenes();
    listen(*rect(layer, "below", 100, 100, 50, 50));
    // On top and so first to run: "below" in the log shows that the event went on after the
    // exception.
    rect(layer, "thrower", 100, 100, 50, 50)->addTouchListener([](const input::TouchEvent&) -> bool {
        throw std::runtime_error("boom");
    });
    // A listener that throws counts as one that did not handle the event.
    EXPECT_FALSE(input::dispatchTouch(TouchPhase::Began, 100, 100));
    EXPECT_EQ(log, std::vector<std::string>{"below"});
    // Ends the test unless there is exactly one error, since the next line reads the first.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "boom");
}

// ---- touch fields and focus ------------------------------------------------------

TEST_F(InputTest, TouchFieldsCarryStartTimeAndId) {
    std::vector<input::TouchEvent> seen;
    // Covers 0 to 200 both ways, so the three positions below hit it without any touch focus.
    rect(display::stage().scenes(), "r", 100, 100, 200, 200)->addTouchListener([&](const input::TouchEvent& e) {
        seen.push_back(e);
        return true;
    });
    // Moves the clock off 0 first, so that a time field left unset would not pass by chance.
    time::advance(100);
    // The start position is taken from this phase. The later events have to repeat 90 and 95 while
    // x and y follow the finger.
    input::dispatchTouch(TouchPhase::Began, 90, 95, 3);
    time::advance(50);
    input::dispatchTouch(TouchPhase::Moved, 120, 130, 3);
    input::dispatchTouch(TouchPhase::Ended, 125, 135, 3);
    ASSERT_EQ(seen.size(), 3u);
    // The time is the engine clock at the dispatch: 100, then 100 + 50.
    EXPECT_EQ(seen[0].time, 100);
    EXPECT_EQ(seen[1].time, 150);
    for (const auto& e : seen) {
        EXPECT_EQ(e.id, 3);
        EXPECT_EQ(e.xStart, 90);
        EXPECT_EQ(e.yStart, 95);
    }
    EXPECT_EQ(seen[1].x, 120);
    EXPECT_EQ(seen[2].phase, TouchPhase::Ended);
}

TEST_F(InputTest, TouchFocusTakesEveryLaterPhaseUntilTheTouchEnds) {
    auto& layer = display::stage().scenes();
    // Covers 200 to 300, away from the knob, which covers 30 to 70.
    auto other = rect(layer, "other", 250, 250, 100, 100);
    listen(*other);
    auto knob = rect(layer, "knob", 50, 50, 40, 40);
    std::vector<std::string> phases;
    knob->addTouchListener([&](const input::TouchEvent& e) {
        // An exclamation mark shows up in the list if an event names another object as its target.
        phases.push_back(std::string(input::toString(e.phase)) + (e.target == knob.get() ? "" : "!"));
        // Claims the touch from inside its first phase, for this id only. The listener returns
        // false, so the later phases come to the knob through the focus and not because it handled
        // the first.
        if (e.phase == TouchPhase::Began) input::setTouchFocus(knob.get(), e.id);
        return false;
    });
    input::dispatchTouch(TouchPhase::Began, 50, 50);
    input::dispatchTouch(TouchPhase::Moved, 250, 250);  // over "other", off the knob
    input::dispatchTouch(TouchPhase::Ended, 250, 250);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(log.empty());
    // The focus ended with its touch: a new touch is hit-tested again.
    input::dispatchTouch(TouchPhase::Began, 250, 250);
    EXPECT_EQ(log, std::vector<std::string>{"other"});
}

TEST_F(InputTest, TouchFocusEndsWhenClearedOrRemoved) {
    auto& layer = display::stage().scenes();
    // Contains every point touched in this test, while "a" covers only 15 to 25. "a" can thus
    // appear in the log only through the focus.
    auto under = rect(layer, "under", 100, 100, 300, 300);
    listen(*under);
    auto a = rect(layer, "a", 20, 20, 10, 10);
    listen(*a);
    input::dispatchTouch(TouchPhase::Began, 100, 100, 1);
    input::setTouchFocus(a.get(), 1);
    input::dispatchTouch(TouchPhase::Moved, 100, 100, 1);
    // A null object gives up the focus of this id, and the next phase is hit-tested as usual.
    input::setTouchFocus(nullptr, 1);
    input::dispatchTouch(TouchPhase::Moved, 100, 100, 1);
    input::setTouchFocus(a.get(), 1);
    // The focus was set again just before. Removing the object has to end it without a call to
    // clear it.
    a->removeSelf();
    input::dispatchTouch(TouchPhase::Moved, 100, 100, 1);
    // One entry for each dispatch: hit test, focus, focus cleared, focus lost by the removal.
    EXPECT_EQ(log, (std::vector<std::string>{"under", "a", "under", "under"}));
}

TEST_F(InputTest, TouchFocusIsPerTouchId) {
    auto& layer = display::stage().scenes();
    auto under = rect(layer, "under", 100, 100, 300, 300);
    listen(*under);
    auto a = rect(layer, "a", 20, 20, 10, 10);
    listen(*a);
    input::dispatchTouch(TouchPhase::Began, 100, 100, 1);
    input::dispatchTouch(TouchPhase::Began, 100, 100, 2);
    // Both touches are down at the same point, but only the first is given to "a".
    input::setTouchFocus(a.get(), 1);
    // Drops the entries of the two Began phases, leaving only the moves to be compared.
    log.clear();
    input::dispatchTouch(TouchPhase::Moved, 100, 100, 2);
    input::dispatchTouch(TouchPhase::Moved, 100, 100, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"under", "a"}));
}

// ---- pointer: touch phases and taps ----------------------------------------------

struct PointerStep {
    // Wait advances the engine clock. The other kinds leave it alone, so steps with no Wait
    // between them happen at the same moment.
    enum Kind { Down, Move, Up, Wait } kind;
    double x = 0, y = 0;  // for Wait: the milliseconds
};

struct PointerCase {
    const char* name;
    // Run in order against one pad that fills the design area.
    std::vector<PointerStep> steps;
    std::vector<std::string> expected;  // touch phases and "tapN"
};

void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }

// Takes the same fixture as the hit tests, so each case starts with a reset engine and no earlier
// tap to count on from.
class PointerTest : public InputTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerTest, YieldsTouchPhasesAndTaps) {
    // Covers 320 by 480 from the top left corner, so all positions in the table hit it and only
    // distance and time decide about taps.
    auto r = rect(display::stage().scenes(), "pad", 160, 240, 320, 480);
    r->addTouchListener([&](const input::TouchEvent& e) {
        // Phases and taps share one log, so the order between them is checked too: a tap comes
        // after the "ended" of its touch.
        log.push_back(input::toString(e.phase));
        return true;
    });
    r->addTapListener([&](const input::TapEvent& e) {
        log.push_back("tap" + std::to_string(e.numTaps));
        return true;
    });
    // Plays the steps without checks in between; the log is compared once at the end.
    for (const auto& s : GetParam().steps) {
        switch (s.kind) {
            case PointerStep::Down: input::pointerDown(s.x, s.y); break;
            case PointerStep::Move: input::pointerMove(s.x, s.y); break;
            case PointerStep::Up: input::pointerUp(s.x, s.y); break;
            case PointerStep::Wait: time::advance(s.x); break;
        }
    }
    EXPECT_EQ(log, GetParam().expected);
}

using S = PointerStep;
// The cases lie on both sides of each limit. A release 5 away, at (3, 4), is still a tap, but a
// move of 12 is not, nor is one of 15 that comes back. Holding for 80 ms is a tap, 600 ms is too
// long. A second tap counts as a double after 200 ms and about 7 away, but not after 400 ms or 30
// away. After a double the count starts again at 1, and a move or release without a press gives
// nothing.
const PointerCase kPointerCases[] = {
    {"Click", {{S::Down, 100, 100}, {S::Wait, 80}, {S::Up, 103, 104}}, {"began", "ended", "tap1"}},
    {"HoverIsNoTouch", {{S::Move, 100, 100}, {S::Up, 100, 100}}, {}},
    {"MovedTooFar", {{S::Down, 100, 100}, {S::Move, 112, 100}, {S::Up, 112, 100}}, {"began", "moved", "ended"}},
    {"MovedAwayAndBack",
     {{S::Down, 100, 100}, {S::Move, 100, 115}, {S::Move, 100, 101}, {S::Up, 100, 100}},
     {"began", "moved", "moved", "ended"}},
    {"HeldTooLong", {{S::Down, 100, 100}, {S::Wait, 600}, {S::Up, 100, 100}}, {"began", "ended"}},
    {"DoubleTap",
     {{S::Down, 100, 100},
      {S::Wait, 50},
      {S::Up, 100, 100},
      {S::Wait, 200},
      {S::Down, 105, 105},
      {S::Wait, 50},
      {S::Up, 105, 105}},
     {"began", "ended", "tap1", "began", "ended", "tap2"}},
    {"SecondTapTooLate",
     {{S::Down, 100, 100}, {S::Up, 100, 100}, {S::Wait, 400}, {S::Down, 100, 100}, {S::Up, 100, 100}},
     {"began", "ended", "tap1", "began", "ended", "tap1"}},
    {"SecondTapTooFarAway",
     {{S::Down, 100, 100}, {S::Up, 100, 100}, {S::Wait, 100}, {S::Down, 130, 100}, {S::Up, 130, 100}},
     {"began", "ended", "tap1", "began", "ended", "tap1"}},
    {"ThirdTapStartsAgain",
     {{S::Down, 100, 100},
      {S::Up, 100, 100},
      {S::Wait, 100},
      {S::Down, 100, 100},
      {S::Up, 100, 100},
      {S::Wait, 100},
      {S::Down, 100, 100},
      {S::Up, 100, 100}},
     {"began", "ended", "tap1", "began", "ended", "tap2", "began", "ended", "tap1"}},
};

INSTANTIATE_TEST_SUITE_P(Input, PointerTest, ::testing::ValuesIn(kPointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- app-wide listeners -----------------------------------------------------------

TEST_F(InputTest, KeyHandledWhenAnyListenerSaysSo) {
    std::vector<std::string> calls;
    input::addKeyListener([&](const input::KeyEvent& e) {
        calls.push_back("first:" + e.keyName);
        return false;
    });
    // The id is kept so that this one listener can be removed later while the other stays.
    int second = input::addKeyListener([&](const input::KeyEvent& e) {
        calls.push_back("second:" + e.keyName);
        return e.keyName == "back";
    });
    // One event is used three times with its name changed, so only the name and the set of
    // listeners can alter the result.
    input::KeyEvent key;
    key.keyName = "space";
    EXPECT_FALSE(input::dispatchKey(key));
    key.keyName = "back";
    EXPECT_TRUE(input::dispatchKey(key));
    // Listeners run in the order they were added, and the first one's false does not end the
    // dispatch.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:space", "second:space", "first:back", "second:back"}));
    input::removeListener(second);
    // The same key as before, but the listener that accepted it is gone, so the result turns to
    // false.
    EXPECT_FALSE(input::dispatchKey(key));
    // An event with no name is still dispatched; here nobody handles it.
    EXPECT_FALSE(input::dispatchKey({}));
}

TEST_F(InputTest, ListenersAddedOrRemovedDuringDispatch) {
    std::vector<std::string> calls;
    // Captured by reference, because the first listener is added before the victim's id exists.
    int victim = 0;
    input::addKeyListener([&](const input::KeyEvent&) {
        calls.push_back("a");
        // The victim is next in line when it is removed and must not run any more.
        input::removeListener(victim);
        // A listener added during a dispatch waits for the next event, so "late" is missing from
        // the calls.
        input::addKeyListener([&](const input::KeyEvent&) {
            calls.push_back("late");
            return false;
        });
        return false;
    });
    victim = input::addKeyListener([&](const input::KeyEvent&) {
        calls.push_back("victim");
        return false;
    });
    // Stands between the removal and the last listener: its exception is reported once, and "z"
    // still runs and gives the result true.
    input::addKeyListener([&](const input::KeyEvent&) -> bool { throw std::runtime_error("key boom"); });
    input::addKeyListener([&](const input::KeyEvent&) {
        calls.push_back("z");
        return true;
    });
    int errors = 0;
    addErrorListener([&](const ErrorEvent&) { ++errors; });
    EXPECT_TRUE(input::dispatchKey({}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "z"}));
    EXPECT_EQ(errors, 1);
}

TEST_F(InputTest, EachKindReachesItsOwnListeners) {
    std::vector<std::string> calls;
    // Four kinds of listener write to one list, so an event that reached the wrong kind would add
    // an entry. The key listener has to stay silent, as no key is sent.
    input::addAxisListener([&](const input::AxisEvent& e) { calls.push_back("axis" + std::to_string(e.axis)); });
    input::addMotionListener([&](const input::MotionEvent& e) { calls.push_back(e.isShake ? "shake" : "motion"); });
    input::addSystemListener([&](const input::SystemEvent& e) { calls.push_back(input::toString(e.type)); });
    input::addKeyListener([&](const input::KeyEvent&) {
        calls.push_back("key");
        return false;
    });
    input::dispatchAxis({2, 0.5, ""});
    // The first field marks the motion as a shake; the rest are zero.
    input::dispatchMotion({true, 0, 0, 0});
    input::dispatchSystem({input::SystemEventType::Suspend, ""});
    EXPECT_EQ(calls, (std::vector<std::string>{"axis2", "shake", "applicationSuspend"}));
    input::removeAllListeners();
    // Nothing is left to hear this event, so the list keeps its three entries.
    input::dispatchAxis({});
    EXPECT_EQ(calls.size(), 3u);
}

// Fixes the exact texts, which other tests here rely on when they log phases and events.
// EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
TEST(InputNames, PhasesAndSystemEvents) {
    EXPECT_STREQ(input::toString(TouchPhase::Began), "began");
    EXPECT_STREQ(input::toString(TouchPhase::Moved), "moved");
    EXPECT_STREQ(input::toString(TouchPhase::Ended), "ended");
    EXPECT_STREQ(input::toString(TouchPhase::Cancelled), "cancelled");
    EXPECT_STREQ(input::toString(input::KeyPhase::Down), "down");
    EXPECT_STREQ(input::toString(input::KeyPhase::Up), "up");
    EXPECT_STREQ(input::toString(input::SystemEventType::Start), "applicationStart");
    EXPECT_STREQ(input::toString(input::SystemEventType::Suspend), "applicationSuspend");
    EXPECT_STREQ(input::toString(input::SystemEventType::Resume), "applicationResume");
    EXPECT_STREQ(input::toString(input::SystemEventType::Exit), "applicationExit");
}

}  // namespace
