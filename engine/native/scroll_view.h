#pragma once
// A scroll view: a clipping container that moves a content group under the
// finger, within the content's bounds, and glides on after a flick, slowing
// down with its friction. Built from display objects; the same on every host.
//
// Scroll events: Began and Ended/Cancelled follow the finger; Moved comes for
// every change of the position by a drag or a glide (a glide goes on after
// Ended). Moves made by scrollToPosition raise no events; a listener that calls
// scrollToPosition on Ended (a snap) stops the glide from starting.
//
// Content coordinates: objects added with add() are placed relative to the
// content's top-left corner. The scroll position is the content's offset from
// the view's top-left corner: (0, 0) at the start, negative as it scrolls
// (down to width - contentWidth, height - contentHeight).
//
// The mouse wheel scrolls the view the way it can move: a view that moves
// only sideways takes the wheel's turns sideways. A turn that finds the view
// at its edge (or locked, or with nothing to scroll) goes on to a view
// beneath. Each turn raises a Moved event, as a drag's move does. A view that
// moves by pages (locked) can take the turns itself with a wheel listener.
//
// A touch becomes a drag once it has moved a few units; from then on the view
// has the touch focus (children see no more of that touch). Taps are a stream
// of their own, so a child's tap listener still runs for a short tap.

#include <functional>
#include <memory>
#include <optional>

#include "engine/display/display.h"
#include "engine/input/events.h"

namespace engine::native {

class ScrollView;

enum class ScrollDirection { None, Up, Down, Left, Right };  // the way the content moves

struct ScrollEvent {
    input::TouchPhase phase = input::TouchPhase::Began;  // of the finger
    ScrollDirection direction = ScrollDirection::None;
    bool limitReached = false;  // the content hit an edge (during a drag or a glide)
    double x = 0, y = 0;        // the scroll position after the change
    ScrollView* target = nullptr;
};

using ScrollListener = std::function<void(const ScrollEvent&)>;
// Takes a wheel turn in place of the view's own scrolling; true when it used it.
using WheelListener = std::function<bool(const input::WheelEvent&)>;

struct ScrollViewOptions {
    double left = 0, top = 0;  // the view's top-left corner in the parent
    double width = 320, height = 480;
    double contentWidth = 0, contentHeight = 0;  // 0: the view's size
    // How fast a glide slows down: the speed falls by e every 1/friction seconds.
    double friction = 2;
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    bool locked = false;                                                    // no scrolling by touch at all
    std::optional<display::Color> background = display::Color{1, 1, 1, 1};  // nullopt: none
    ScrollListener listener;
};

class ScrollView : public display::Container {
public:
    explicit ScrollView(ScrollViewOptions options);
    // Builds the inner objects; createScrollView calls it.
    void build();

    // The group that scrolls; add() inserts into it.
    std::shared_ptr<display::Group> content() const { return content_; }
    void add(const display::Handle& child);

    display::Point scrollPosition() const;
    // Jumps (time 0) or glides (over timeMs, eased out) to a position, kept within the bounds.
    void scrollToPosition(double x, double y, double timeMs = 0, std::function<void()> onComplete = {});
    // Stops a drag, a glide or a scrollToPosition where the content is.
    void stop();

    double contentWidth() const;
    double contentHeight() const;
    void setContentSize(double w, double h);  // 0: the view's size

    bool locked() const { return options_.locked; }
    void setLocked(bool locked) { options_.locked = locked; }
    void setHorizontalScrollDisabled(bool off) { options_.horizontalScrollDisabled = off; }
    void setVerticalScrollDisabled(bool off) { options_.verticalScrollDisabled = off; }
    void setFriction(double friction) { options_.friction = friction; }
    void setListener(ScrollListener listener) { options_.listener = std::move(listener); }
    void setWheelListener(WheelListener listener) { wheelListener_ = std::move(listener); }

    // A wheel turn over the view (the engine's dispatch calls it).
    bool takeWheel(const input::WheelEvent& event) override;

    // Hands a touch that a child took to the view (call it from the child's
    // touch listener on Moved to let the view drag from there).
    void takeFocus(const input::TouchEvent& event);

    bool dragging() const { return dragging_; }
    bool gliding() const { return glideFrame_ != 0; }

    ~ScrollView() override;

protected:
    void onRemoved() override;

private:
    bool onTouch(const input::TouchEvent& event);
    void beginTouch(const input::TouchEvent& event);
    void moveTo(double x, double y, input::TouchPhase phase, bool fromTouch);
    void startGlide();
    void stepGlide(double dt);
    void endGlide();
    void emit(input::TouchPhase phase, ScrollDirection dir, bool limit);
    double minX() const;
    double minY() const;

    ScrollViewOptions options_;
    WheelListener wheelListener_;
    std::shared_ptr<display::Group> content_;
    std::shared_ptr<display::Rect> backgroundRect_;
    bool tracking_ = false, dragging_ = false;
    int touchId_ = 0;
    double startX_ = 0, startY_ = 0;        // finger at the start
    double startPosX_ = 0, startPosY_ = 0;  // scroll position at the start
    struct Sample {
        double t, x, y;
    };
    Sample samples_[8]{};
    int sampleCount_ = 0;
    double vx_ = 0, vy_ = 0;  // glide speed, units per ms
    int glideFrame_ = 0;
    bool scrollingTo_ = false;
    unsigned placements_ = 0;  // scrollToPosition calls so far
};

std::shared_ptr<ScrollView> createScrollView(display::Group* parent, ScrollViewOptions options);

}  // namespace engine::native
