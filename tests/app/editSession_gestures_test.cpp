// Touch editing on the recording screen: the swipe recogniser's decisions,
// the target following the finger, the corner icons' opacities, the double
// touch and hold on the keep and marker buttons, the double tap on the
// good-take icon and the radial colour picker's geometry.
#include <cmath>

#include "editSession_input_support.h"

namespace {

using namespace editinput;
namespace display = engine::display;

// Measured from the first touch and not from the previous point: {0, -20} followed by {0, -50}
// ends 50 up, not 70.
struct Offset {
    double dx, dy;  // from the touch's start; dy < 0 is up
};

// Sends touches through the host and judges them by the entries they leave. appended() hands out
// what was added since it was last called, so each call also clears the way for the next check; an
// extra call changes what the following one sees.
class Gestures : public RecordingScreen {
protected:
    static constexpr double kStartX = 160, kStartY = 260;

    // A touch at the start, moves through the offsets, lifted at the last.
    void swipe(const std::vector<Offset>& path) {
        // The whole gesture in one go. The moves come 16 ms apart, about one frame at 60 Hz, and
        // the finger lifts 16 ms after the last one at the same place. An empty path lifts where
        // it began.
        host.touch(TouchPhase::Began, kStartX, kStartY);
        for (const Offset& p : path) {
            host.advance(16);
            host.touch(TouchPhase::Moved, kStartX + p.dx, kStartY + p.dy);
        }
        host.advance(16);
        const Offset end = path.empty() ? Offset{0, 0} : path.back();
        host.touch(TouchPhase::Ended, kStartX + end.dx, kStartY + end.dy);
    }
    // One step of a touch that stays down, for tests that look at the target or the icons between
    // moves. The caller sends the begin and the end.
    void move(Offset p) {
        host.advance(16);
        host.touch(TouchPhase::Moved, kStartX + p.dx, kStartY + p.dy);
    }
    static engine::display::Point at(const display::DisplayObject& o) { return apptest::centreOf(o); }
    void touchOn(const display::DisplayObject& o, TouchPhase phase) {
        // The centre is worked out at the moment of the touch, so a control that has moved is
        // still hit.
        const auto p = at(o);
        host.touch(phase, p.x, p.y);
    }
    // A short touch on a button: began, lifted 50 ms later over it.
    void press(const display::DisplayObject& o) {
        // Takes 50 ms of host time, which a test that measures from touch to touch has to subtract
        // from its wait.
        touchOn(o, TouchPhase::Began);
        host.advance(50);
        touchOn(o, TouchPhase::Ended);
    }
    // The target carries its resting place in its own fields, so the expectations follow the
    // layout instead of repeating its coordinates.
    double homeX() const { return s->swipeTarget->fields["startx"].get<double>(); }
    double homeY() const { return s->swipeTarget->fields["starty"].get<double>(); }
    // The controls have different types, so they are cast to their common base to fit one list.
    // Members that are null are skipped, and an unknown name gives null, which callers must check
    // before use.
    std::shared_ptr<display::DisplayObject> control(const std::string& name) const {
        for (const auto& c : {std::static_pointer_cast<display::DisplayObject>(s->keepButton),
                              std::static_pointer_cast<display::DisplayObject>(s->cutButton),
                              std::static_pointer_cast<display::DisplayObject>(s->markerButton),
                              std::static_pointer_cast<display::DisplayObject>(s->standbyButton),
                              std::static_pointer_cast<display::DisplayObject>(s->standbyPlay),
                              std::static_pointer_cast<display::DisplayObject>(s->goodTakeIcon),
                              std::static_pointer_cast<display::DisplayObject>(s->keepStandbyIcon),
                              std::static_pointer_cast<display::DisplayObject>(s->blooperIcon),
                              std::static_pointer_cast<display::DisplayObject>(s->cutStandbyIcon)}) {
            if (c && c->name == name) return c;
        }
        return nullptr;
    }
};

// Each row makes one swipe in a new recording and checks the decision in three ways: the entries,
// the state, and which control pulses as feedback. The target must be back at its resting place
// afterwards, whatever was decided.
TEST_F(Gestures, SwipeDecisions) {
    struct Case {
        const char* name;
        bool standby;  // the session in standby before the swipe
        std::vector<Offset> path;
        // The kind of the entry, with a slash and its tag where it has one: "m/take" is the marker
        // of a good take, "x/gag" a blooper.
        std::vector<std::string> appended;
        EditState after;
        std::vector<const char*> pulses;
    };
    // The rows sit on the limits. The place of the lift decides, not the furthest point: 50 up
    // keeps, but 150 up and back to 40 does nothing. With 60 up, 85 to the right is still a keep
    // and 90 a good take. On the horizontal axis 20 to the left is a marker and 50 a standby,
    // while 100 to the right remains a marker. A decision can pulse without an entry, as standby
    // and cut does when already in standby.
    const std::vector<Case> cases = {
        {"keep, exactly 50 up", false, {{0, -20}, {0, -50}}, {"*"}, EditState::Rolling, {"keepButton"}},
        {"150 up and back to 40", false, {{0, -20}, {0, -150}, {0, -40}}, {}, EditState::Rolling, {}},
        {"cut", false, {{0, 20}, {0, 60}}, {"x"}, EditState::Rolling, {"cutButton"}},
        {"good take without arming",
         false,
         {{0, -20}, {0, -60}, {90, -60}},
         {"m/take", "*/take"},
         EditState::Rolling,
         {"goodTakeIcon"}},
        {"exactly 85 to the right is a keep",
         false,
         {{0, -20}, {0, -60}, {85, -60}},
         {"*"},
         EditState::Rolling,
         {"keepButton"}},
        {"up and left: keep and standby",
         false,
         {{0, -20}, {0, -110}, {-100, -110}},
         {"*"},
         EditState::Standby,
         {"keepStandbyIcon"}},
        {"down and right: blooper",
         false,
         {{0, 20}, {0, 110}, {100, 110}},
         {"x/gag"},
         EditState::Rolling,
         {"blooperIcon"}},
        {"down and left: standby and cut",
         false,
         {{0, 20}, {0, 110}, {-100, 110}},
         {"x"},
         EditState::Standby,
         {"cutButton"}},
        {"down and left in standby", true, {{0, 20}, {0, 110}, {-100, 110}}, {}, EditState::Standby, {"cutButton"}},
        {"20 to the left: marker", false, {{-15, 0}, {-20, 0}}, {"m"}, EditState::Rolling, {"markerButton"}},
        {"100 to the right: marker", false, {{15, 0}, {100, 0}}, {"m"}, EditState::Rolling, {"markerButton"}},
        {"50 to the left: standby",
         false,
         {{-15, 0}, {-50, 0}},
         {"*"},
         EditState::Standby,
         {"standbyButton", "standbyPlay"}},
        {"both axes jump past 120", false, {{130, -130}}, {}, EditState::Rolling, {}},
        {"both axes past 10 at once lock vertically", false, {{30, -30}, {100, -30}}, {}, EditState::Rolling, {}},
        {"within 10", false, {{8, -9}}, {}, EditState::Rolling, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record();
        if (c.standby) {
            s->setEdit("pause");
            host.advance(500);
            // Discards the entry of the pause, so that the row lists only what the swipe adds.
            appended();
        }
        swipe(c.path);
        EXPECT_EQ(appended(), c.appended);
        EXPECT_EQ(s->editState, c.after);
        host.advance(250);  // mid-pulse: 100 ms delay, then half of 300 ms
        for (const char* name : c.pulses) {
            auto pulsed = control(name);
            // control() gives null for a name it does not find, and the next line dereferences it.
            ASSERT_TRUE(pulsed) << name;
            EXPECT_GT(pulsed->xScale, 1.2) << name;
        }
        // Together with the 250 ms above this is past the end of the pulse at 400 ms, and the
        // target has had time to slide home.
        host.advance(400);
        EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX());
        EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY());
        again();
    }
}

TEST_F(Gestures, TargetFollowsTheFingerOnItsAxisAndSlidesSidewaysOnceArmed) {
    record();
    host.touch(TouchPhase::Began, kStartX, kStartY);
    move({0, -40});
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY() - 40);
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX());
    move({0, -110});  // arms; the sideways reference comes with the next move
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY() - 110);
    // The first move after arming becomes the sideways reference, here 30, so the target does not
    // jump under the finger.
    move({30, -110});
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX());
    move({80, -110});
    // 80 less the reference of 30 gives 50.
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX() + 50);
    move({150, -115});  // 120 from the reference: the target stays sideways, follows up
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX() + 50);
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY() - 115);
    move({150, -160});  // beyond 120 up: stays where it last was
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY() - 115);
    move({150, -50});  // disarmed below 60: back over its home column
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX());
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY() - 50);
    // The decision measures from where the touch began, not from the sideways reference: 150 to
    // the right is beyond 85 and 50 up is just enough, so this is a good take although the target
    // was back on its home column.
    host.touch(TouchPhase::Ended, kStartX + 150, kStartY - 50);
    EXPECT_EQ(appended(), (std::vector<std::string>{"m/take", "*/take"})) << "50 up, far to the right";
    host.advance(300);
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX());
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY());

    // A horizontal lock keeps the target on its row.
    host.touch(TouchPhase::Began, kStartX, kStartY);
    // The first move settles the axis: 40 sideways against 5 down locks it horizontally for the
    // rest of the touch.
    move({-40, 5});
    EXPECT_DOUBLE_EQ(s->swipeTarget->x, homeX() - 40);
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY());
    move({-40, -60});  // locked: the vertical travel does not move it
    EXPECT_DOUBLE_EQ(s->swipeTarget->y, homeY());
    // 40 to the left is short of the 50 that standby needs, so the cancel leaves a marker. The 60
    // up would be a keep on the other axis, but the lock rules it out.
    host.touch(TouchPhase::Cancelled, kStartX - 40, kStartY - 60);
    EXPECT_EQ(appended(), (std::vector<std::string>{"m"})) << "a cancel decides like an end";
}

TEST_F(Gestures, CornerIconsLightWhileArmed) {
    record();
    // Lets 250 ms pass before reading, so that a fade has reached its end. A call therefore moves
    // the clock, and the order of the four values is good take, keep and standby, blooper, standby
    // and cut.
    auto alphas = [&] {
        host.advance(250);
        return std::vector<double>{s->goodTakeIcon->alpha, s->keepStandbyIcon->alpha, s->blooperIcon->alpha,
                                   s->cutStandbyIcon->alpha};
    };
    auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << "icon " << i;
    };
    near(alphas(), {0.1, 0.1, 0.1, 0.1});
    host.touch(TouchPhase::Began, kStartX, kStartY);
    move({0, -60});
    // Just over 100 up the good-take icon goes to 0.4 while its neighbour for keep and standby
    // stays dim. Back at 90 it drops to 0.2, not to the resting 0.1, which returns only with the
    // lift.
    move({0, -101});
    near(alphas(), {0.4, 0.1, 0.1, 0.1});
    move({0, -90});
    near(alphas(), {0.2, 0.1, 0.1, 0.1});
    host.touch(TouchPhase::Ended, kStartX, kStartY - 90);
    near(alphas(), {0.1, 0.1, 0.1, 0.1});

    host.touch(TouchPhase::Began, kStartX, kStartY);
    move({0, 60});
    // Downwards both lower icons light together, and at 80 they are at the resting 0.1 again,
    // without the middle step of the good-take icon.
    move({0, 120});
    near(alphas(), {0.1, 0.1, 0.4, 0.4});
    move({0, 80});
    near(alphas(), {0.1, 0.1, 0.1, 0.1});
    move({0, 120});
    // Lifted at once: the end's dimming wins over the fade still running.
    host.touch(TouchPhase::Ended, kStartX, kStartY + 120);
    near(alphas(), {0.1, 0.1, 0.1, 0.1});
}

TEST_F(Gestures, SecondTouchOnTheKeepButtonUnderASecondOpensThePicker) {
    struct Case {
        double gap;
        bool opens;
    };
    // The gap runs from the start of one touch to the start of the next: press() uses 50 ms of it
    // and the wait below the rest. 999 ms is still a double touch, 1000 ms is two single ones.
    for (const Case c : {Case{999, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.gap);
        record();
        press(*s->keepButton);
        host.advance(c.gap - 50);
        touchOn(*s->keepButton, TouchPhase::Began);
        // The touch that opens the picker adds no entry of its own; the one that comes too late is
        // an ordinary keep, hence the second "*".
        EXPECT_EQ(appended(), (c.opens ? std::vector<std::string>{"*"} : std::vector<std::string>{"*", "*"}));
        EXPECT_EQ(s->pickerItems.has_value(), c.opens);
        if (c.opens) {
            EXPECT_EQ(s->pickerAnchor, s->keepButton);
        }
        touchOn(*s->keepButton, TouchPhase::Ended);
        // Longer than the 500 ms of a hold. A touch lifted on the button must have called its hold
        // off, so the late touch opens no picker afterwards.
        host.advance(600);
        EXPECT_EQ(s->pickerItems.has_value(), c.opens) << "no hold after a lifted touch";
        again();
    }
}

// The action is recorded when the finger lands, without waiting to see whether it becomes a hold.
// The picker follows at exactly 500 ms, which the steps of 499 and 1 ms pin down.
TEST_F(Gestures, HoldActsAtOnceThenOpensThePicker) {
    struct Case {
        const char* button;
        std::vector<std::string> appended;
        std::size_t items;
    };
    for (const Case& c : {Case{"keepButton", {"*"}, 10}, Case{"markerButton", {"m"}, 9}}) {
        SCOPED_TRACE(c.button);
        record();
        auto button = control(c.button);
        touchOn(*button, TouchPhase::Began);
        EXPECT_EQ(appended(), c.appended);
        host.advance(499);
        EXPECT_FALSE(s->pickerItems);
        host.advance(1);
        ASSERT_TRUE(s->pickerItems);
        EXPECT_EQ(s->pickerItems->size(), c.items);
        EXPECT_EQ(s->pickerAnchor, button);
        // Lifting the finger leaves the picker open; it is the next touch that closes it.
        touchOn(*button, TouchPhase::Ended);

        // With the picker open, a touch on the button only closes it; the next one acts.
        press(*button);
        EXPECT_FALSE(s->pickerItems);
        EXPECT_TRUE(appended().empty());
        // The next press on the keep button starts 150 ms after the closing one and 650 ms after
        // the hold began, both under a second. It must still record and not open the picker, so
        // neither of those touches may count as the first half of a double touch.
        host.advance(100);
        press(*button);
        EXPECT_EQ(appended(), c.appended);
        again();
    }
}

// One touch feeds both the button and the swipe: the first "*" comes when it lands on the button,
// the second from the 70 up at the lift.
TEST_F(Gestures, TouchSlidingOffTheKeepButtonStillHoldsAndSwipes) {
    record();
    const auto keep = at(*s->keepButton);
    host.touch(TouchPhase::Began, keep.x, keep.y);
    host.advance(100);
    host.touch(TouchPhase::Moved, keep.x, keep.y - 30);
    host.touch(TouchPhase::Moved, keep.x, keep.y - 70);
    host.advance(200);
    // The finger lifts 300 ms in, but away from the button, so the hold is not called off as it is
    // by a lift on the button. The 200 ms below bring it to 500 ms and the picker opens with no
    // finger down.
    host.touch(TouchPhase::Ended, keep.x, keep.y - 70);
    EXPECT_EQ(appended(), (std::vector<std::string>{"*", "*"})) << "the touch and its swipe up";
    EXPECT_FALSE(s->pickerItems);
    host.advance(200);
    ASSERT_TRUE(s->pickerItems);
    EXPECT_EQ(s->pickerAnchor, s->keepButton);
}

TEST_F(Gestures, DoubleTapOnTheGoodTakeIconOpensTheClipPickerAtTheKeepButton) {
    record();
    const auto icon = at(*s->goodTakeIcon);
    host.tap(icon.x, icon.y);
    host.advance(300);
    host.tap(icon.x, icon.y);
    // One pair of entries for two taps: the first tap records the good take, the second only opens
    // the picker.
    EXPECT_EQ(appended(), (std::vector<std::string>{"m/take", "*/take"}));
    ASSERT_TRUE(s->pickerItems);
    EXPECT_EQ(s->pickerAnchor, s->keepButton);
    EXPECT_EQ(s->pickerItems->size(), 10u);
    // A tap on a tap button closes the open picker and does nothing else.
    host.advance(1000);
    host.tap(icon.x, icon.y);
    EXPECT_FALSE(s->pickerItems);
    EXPECT_TRUE(appended().empty());

    // The other tap buttons act at once.
    const auto cut = at(*s->cutButton);
    host.tap(cut.x, cut.y);
    const auto blooper = at(*s->blooperIcon);
    host.tap(blooper.x, blooper.y);
    EXPECT_EQ(appended(), (std::vector<std::string>{"x", "x/gag"}));
    const auto cutStandby = at(*s->cutStandbyIcon);
    host.tap(cutStandby.x, cutStandby.y);
    EXPECT_EQ(appended(), (std::vector<std::string>{"x"}));
    EXPECT_EQ(s->editState, EditState::Standby);
    // Now in standby, the same icon is tapped again at the same place and must add nothing; the
    // entry of the first tap has already been taken by the check above.
    host.advance(500);
    host.tap(cutStandby.x, cutStandby.y);
    EXPECT_TRUE(appended().empty()) << "standby and cut acts while rolling only";
}

// The circles stand 60 from the anchor in steps of 30 degrees, counterclockwise on the screen: 60
// * cos 30° is about 52 and 60 * sin 30° is 30. The marker button's nine start at the upper right
// and span 240 degrees; the keep button's ten start at the left and span 270.
TEST_F(Gestures, PickerFansOutAroundItsAnchor) {
    struct Item {
        const char* name;
        double dx, dy;
        int idx;
    };
    struct Case {
        const char* button;
        std::vector<Item> items;
    };
    // The order is that of the picker's list, since the test compares by position. CHAPTER and
    // Blue both carry index 1, so the index alone does not tell them apart.
    const std::vector<Case> cases = {
        {"markerButton",
         {{"CHAPTER", 30, -52, 1},
          {"Blue", 0, -60, 1},
          {"Cyan", -30, -52, 2},
          {"Green", -52, -30, 3},
          {"Yellow", -60, 0, 4},
          {"Red", -52, 30, 5},
          {"Pink", -30, 52, 6},
          {"Purple", 0, 60, 7},
          {"Fuchsia", 30, 52, 8}}},
        {"keepButton",
         {{"Orange", -60, 0, 1},
          {"Yellow", -52, 30, 2},
          {"Lime", -30, 52, 3},
          {"Green", 0, 60, 4},
          {"Teal", 30, 52, 5},
          {"Blue", 52, 30, 6},
          {"Purple", 60, 0, 7},
          {"Pink", 52, -30, 8},
          {"Brown", 30, -52, 9},
          {"Tan", 0, -60, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        record();
        auto anchor = control(c.button);
        touchOn(*anchor, TouchPhase::Began);
        host.advance(500);
        ASSERT_TRUE(s->pickerItems);
        const auto& items = *s->pickerItems;
        ASSERT_EQ(items.size(), c.items.size());
        // At the moment of opening, the circles lie on top of each other on the anchor and are
        // invisible; the fan starts from there.
        for (const auto& item : items) {
            EXPECT_DOUBLE_EQ(item.group->x, anchor->x);
            EXPECT_DOUBLE_EQ(item.group->y, anchor->y);
            EXPECT_DOUBLE_EQ(item.group->alpha, 0);
        }
        // Time for the slowest of ten circles: nine delays of 25 ms, 300 ms of movement and 50 ms
        // to spare, 575 ms in all.
        host.advance(25 * 9 + 300 + 50);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& want = c.items[i];
            SCOPED_TRACE(want.name);
            const bool chapter = std::string(want.name) == "CHAPTER";
            const auto& cir = *items[i].cir;
            EXPECT_NEAR(items[i].group->x - anchor->x, want.dx, 0.5);
            EXPECT_NEAR(items[i].group->y - anchor->y, want.dy, 0.5);
            EXPECT_DOUBLE_EQ(items[i].group->alpha, 1);
            EXPECT_EQ(cir.fields["idx"], want.idx);
            // The chapter circle is a blue marker with something added: it stores the colour name
            // "Blue" and differs from the plain blue one by the "extype" field, which the others
            // must not have.
            EXPECT_EQ(cir.fields["color"]["name"], chapter ? "Blue" : want.name);
            EXPECT_EQ(cir.fields.contains("extype"), chapter);
            EXPECT_NEAR(cir.width(), 27, 0.01);
        }
        host.screenshot(std::string("editSession_picker_") + c.button);
        // Picking a colour folds the picker away.
        // The picker's list goes with the pick: keep the circle's own handle.
        const auto picked = items[1].group;
        // Worked out before the tap, because the reference to the items is no longer valid once
        // the pick has dropped the list. The list goes at once, while the circles themselves get
        // 300 ms to fold away.
        const auto pick = at(*items[1].cir);
        host.tap(pick.x, pick.y);
        EXPECT_FALSE(s->pickerItems);
        host.advance(300);
        EXPECT_TRUE(picked->removed());
        again();
    }
}

}  // namespace
