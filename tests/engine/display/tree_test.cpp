// Tree operations: order, moves, removal, weak handles, listeners, buttons and sprites.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/time/transitions.h"

namespace engine::display {
namespace {

// Gives the names in child order, from index 0 at the back to the last child at the front, so one
// comparison checks order and membership together.
std::vector<std::string> names(const Group& g) {
    std::vector<std::string> out;
    for (const auto& c : g.children()) out.push_back(c->name);
    return out;
}

using Names = std::vector<std::string>;

// Walks one group of three through each way of changing order. Child order is the z-order, so
// toFront and toBack show up as moves to the end and the start of the name list.
TEST(DisplayTree, InsertIndexAndZOrder) {
    auto g = std::make_shared<Group>();
    auto a = g->addRect(0, 0, 1, 1);
    auto b = g->addRect(0, 0, 1, 1);
    auto c = g->addRect(0, 0, 1, 1);
    a->name = "a", b->name = "b", c->name = "c";
    EXPECT_EQ(names(*g), (Names{"a", "b", "c"}));
    EXPECT_EQ(g->indexOf(c.get()), 2);

    a->toFront();
    EXPECT_EQ(names(*g), (Names{"b", "c", "a"}));
    a->toBack();
    EXPECT_EQ(names(*g), (Names{"a", "b", "c"}));
    // c already belongs to g, so the insert takes it from index 2 and puts it at 1. It must not
    // appear twice.
    g->insert(1, c);  // moving within the group
    EXPECT_EQ(names(*g), (Names{"a", "c", "b"}));
    // a leaves index 0, so c and b move down one place before a is put at the end.
    g->insert(99, a);  // an index past the end appends
    EXPECT_EQ(names(*g), (Names{"c", "b", "a"}));

    // Inserting into another group moves the child.
    auto other = std::make_shared<Group>();
    // An object has one parent at a time: b leaves g without a removal call, and g closes the gap.
    other->insert(0, b);
    EXPECT_EQ(names(*g), (Names{"c", "a"}));
    EXPECT_EQ(b->parent(), other.get());
    EXPECT_EQ(other->numChildren(), 1u);

    // A group cannot be inserted into its own subtree.
    auto inner = other->addGroup();
    // inner is a child of other, so this insert would make a cycle. It has to leave both groups as
    // they were.
    inner->insert(other);
    EXPECT_EQ(other->parent(), nullptr);
    EXPECT_EQ(inner->numChildren(), 0u);
}

TEST(DisplayTree, RemoveSelfMarksTheSubtreeAndEndsItsWork) {
    // The host starts a fresh engine, which the exact counts of children and transitions below
    // rely on.
    host::TestHost host;
    auto view = stage().scenes().addGroup();
    auto inner = view->addGroup();
    auto leaf = inner->addRect(10, 10, 10, 10);
    // The weak handles do not own their objects. view, inner and leaf keep those objects in memory
    // to the end of the test, so a handle that reports dead below does so because of the removal
    // and not because the object was destroyed.
    WeakHandle<Rect> weakLeaf = leaf;
    WeakHandle<Group> weakView = view;
    WeakHandle<DisplayObject> weakAny = leaf;  // from a handle of a derived type

    leaf->addTapListener([](const input::TapEvent&) { return true; });
    // The transitions sit on the two lower levels and none on view itself, so a count of 0 after
    // view's removal shows that the removal reaches down the subtree.
    time::transitionTo(leaf, {.values = {{time::Property::X, 100}}, .time = 1000});
    time::transitionTo(inner, {.values = {{time::Property::Alpha, 0}}, .time = 1000});
    ASSERT_EQ(time::transitionCount(), 2u);

    view->removeSelf();
    EXPECT_EQ(stage().scenes().numChildren(), 0u);
    EXPECT_TRUE(view->removed());
    EXPECT_TRUE(inner->removed());
    EXPECT_TRUE(leaf->removed());
    EXPECT_EQ(leaf->parent(), inner.get());  // the subtree stays whole
    EXPECT_FALSE(leaf->hasTapListeners());
    EXPECT_EQ(time::transitionCount(), 0u);
    EXPECT_FALSE(weakLeaf.alive());
    EXPECT_FALSE(weakView.alive());
    EXPECT_FALSE(weakAny.alive());

    // 500 ms is half the transition's time. Had it gone on, x would have left 10 on its way to
    // 100.
    host.advance(500);
    EXPECT_DOUBLE_EQ(leaf->x, 10);

    // The last owner going away: the weak handle reports nothing, without a crash.
    WeakHandle<Rect> gone;
    {
        auto r = stage().top().addRect(0, 0, 1, 1);
        gone = r;
        EXPECT_TRUE(gone.alive());
        r->removeSelf();  // the parent held the only other reference
    }
    // r went out of scope with the block, so the object itself is gone here, unlike the removed
    // but still owned objects above.
    EXPECT_EQ(gone.lock(), nullptr);
}

TEST(DisplayTree, ListenersRunThroughTheGuardAndMayRemoveThemselves) {
    host::TestHost host;
    std::vector<std::string> errors;
    addErrorListener([&](const ErrorEvent& e) { errors.push_back(e.message); });
    auto r = stage().scenes().addRect(0, 0, 10, 10);
    int calls = 0;
    int self = 0;
    // The listener needs its own id to remove itself, but the id is known only when addTapListener
    // returns. It therefore captures self by reference and reads it when the tap comes.
    self = r->addTapListener([&](const input::TapEvent& e) {
        ++calls;
        EXPECT_EQ(e.target, r.get());
        r->removeTapListener(self);
        return false;
    });
    // The return type is spelled out because a body that only throws would be deduced as void.
    r->addTapListener([](const input::TapEvent&) -> bool { throw std::runtime_error("boom"); });
    // The first tap runs both listeners, the second only the throwing one: one call and two
    // errors. A listener that throws does not count as having handled the tap.
    EXPECT_FALSE(r->deliverTap({}));
    EXPECT_FALSE(r->deliverTap({}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(errors, (std::vector<std::string>{"boom", "boom"}));

    // A listener that removes its object stops the rest.
    auto q = stage().scenes().addRect(0, 0, 10, 10);
    int later = 0;
    q->addTouchListener([&](const input::TouchEvent&) {
        // The test's own q keeps the object alive while its listener removes it.
        q->removeSelf();
        return true;
    });
    q->addTouchListener([&](const input::TouchEvent&) {
        ++later;
        return true;
    });
    EXPECT_TRUE(q->deliverTouch({}));
    EXPECT_EQ(later, 0);
}

TEST(DisplayTree, StageLayersAndClear) {
    host::TestHost host;
    Stage& s = stage();
    // An assertion that ends the test here, since the lines below read children 0 to 2. The order
    // is also the z-order: top is last and so in front.
    ASSERT_EQ(s.root().numChildren(), 3u);
    EXPECT_EQ(s.root().child(0), &s.scenes());
    EXPECT_EQ(s.root().child(1), &s.overlay());
    EXPECT_EQ(s.root().child(2), &s.top());
    auto a = s.scenes().addRect(0, 0, 1, 1);
    auto b = s.top().addGroup();
    // Clearing empties the layers but keeps the layers themselves, so references to them stay
    // usable.
    s.clear();
    EXPECT_TRUE(a->removed());
    EXPECT_TRUE(b->removed());
    EXPECT_EQ(s.top().numChildren(), 0u);
    EXPECT_FALSE(s.top().removed());
}

TEST(DisplayTree, NineSliceButtonPressesWhileTouched) {
    host::TestHost host;
    auto sheet = std::make_shared<ImageSheet>("no-such-button.png", std::vector<ImageSheet::Frame>(18, {0, 0, 4, 4}));
    // The sheet has 18 frames, and the look names 1 and 10: two runs of nine, 1 to 9 and 10 to 18.
    auto button = make<NineSlice>(&stage().scenes(), NineSlice::Look{sheet, 1, 10}, 100, 40);
    button->x = 160, button->y = 240;
    // The first colour is the label's normal one and the second is shown while the button is
    // pressed, as the checks below tell.
    button->setLabel("OK", "", 14, {1, 1, 1, 1}, {1, 0, 0, 1});
    // Ends the test if there is no label, because the next lines dereference it.
    ASSERT_TRUE(button->label());
    EXPECT_EQ(button->label()->parent(), button.get());
    EXPECT_NEAR(button->label()->localToContent(0, 0).x, 160, 1e-9);

    host.touch(input::TouchPhase::Began, 170, 245);
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(button->label()->fill.color, (Color{1, 0, 0, 1}));
    // The button hears of the move although the point is far from it, and a return to it presses
    // it again without a new Began.
    host.touch(input::TouchPhase::Moved, 10, 10);  // off the button
    EXPECT_FALSE(button->pressed());
    host.touch(input::TouchPhase::Moved, 165, 240);
    EXPECT_TRUE(button->pressed());
    host.touch(input::TouchPhase::Ended, 165, 240);
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(button->label()->fill.color, (Color{1, 1, 1, 1}));

    // A disabled button ignores the touch from its first phase on.
    button->buttonEnabled = false;
    host.touch(input::TouchPhase::Began, 170, 245);
    EXPECT_FALSE(button->pressed());
    host.touch(input::TouchPhase::Ended, 170, 245);
}

TEST(DisplayTree, SpritePlaysItsSequencesOnFrames) {
    host::TestHost host;
    auto sheet = std::make_shared<ImageSheet>("no-such-sheet.png", std::vector<ImageSheet::Frame>(8, {0, 0, 8, 8}));
    // A sequence gives its name, first frame, number of frames, milliseconds for one pass and
    // number of loops, 0 meaning endless. Frames count from 1, so walk covers 1 to 4 and jump 5 to
    // 8. The first sequence is the one selected at the start.
    auto sprite = make<Sprite>(&stage().scenes(), sheet,
                               std::vector<Sprite::Sequence>{{"walk", 1, 4, 400, 0}, {"jump", 5, 4, 400, 1}}, 8, 8);
    EXPECT_EQ(sprite->sequence(), "walk");
    EXPECT_EQ(sprite->frame(), 1);
    sprite->play();
    // 250 ms holds two whole frames of 100 ms, so the sprite goes from frame 1 to 3.
    host.advance(250);
    EXPECT_EQ(sprite->frame(), 3);  // 100 ms a frame
    // 450 ms in all is one pass of 400 ms and 50 ms into the next, hence frame 1 again.
    host.advance(200);
    EXPECT_EQ(sprite->frame(), 1);  // loops without end
    sprite->pause();
    host.advance(300);
    EXPECT_EQ(sprite->frame(), 1);

    // Changing the sequence goes straight to its first frame, even while paused.
    sprite->setSequence("jump");
    EXPECT_EQ(sprite->frame(), 5);
    sprite->play();
    host.advance(1000);  // one loop only: it stays on the last frame
    EXPECT_EQ(sprite->frame(), 8);
    EXPECT_FALSE(sprite->playing());

    sprite->play();  // plays again from the start
    // One whole frame has passed since the restart: 5 + 1 = 6.
    host.advance(150);
    EXPECT_EQ(sprite->frame(), 6);
    sprite->removeSelf();
    host.advance(100);  // the removed sprite's frame listener is gone
    EXPECT_EQ(sprite->frame(), 6);
}

}  // namespace
}  // namespace engine::display
