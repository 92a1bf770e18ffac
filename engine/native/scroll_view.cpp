/*
 * Scrolls by moving one content group inside a clipping container; the group's position is the
 * only record of how far the view has scrolled. Drags, wheel turns and glides go through moveTo(),
 * which applies the disabled axes, holds the content within its bounds and raises events. A new
 * touch, a wheel turn the view uses and scrollToPosition() call stop() first, so that two
 * movements do not compete for the content. A release turns recent finger samples into a speed,
 * and a frame listener then steps the glide until it is slow enough to end.
 */
#include "engine/native/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/input/dispatch.h"
#include "engine/time/scheduler.h"
#include "engine/time/transitions.h"

namespace engine::native {

namespace {
constexpr double kDragThreshold = 6;     // content units before a touch becomes a drag
constexpr double kVelocityWindow = 100;  // ms of finger samples that make the release speed
constexpr double kStopSpeed = 0.01;      // units per ms under which a glide ends
constexpr double kMaxSpeed = 8;          // units per ms

ScrollDirection directionOf(double dx, double dy) {
    if (dx == 0 && dy == 0) return ScrollDirection::None;
    // Equal distances count as vertical: (3, -3) gives Up.
    if (std::abs(dy) >= std::abs(dx)) return dy < 0 ? ScrollDirection::Up : ScrollDirection::Down;
    return dx < 0 ? ScrollDirection::Left : ScrollDirection::Right;
}
}  // namespace

ScrollView::ScrollView(ScrollViewOptions options)
    : display::Container(options.width, options.height), options_(std::move(options)) {
    x = options_.left + options_.width / 2;
    y = options_.top + options_.height / 2;
}

// The frame listener is registered outside the view, so it has to be removed here.
ScrollView::~ScrollView() { endGlide(); }

// A view taken out of the display stops gliding, so no more steps or Moved events come from it.
void ScrollView::onRemoved() {
    endGlide();
    display::Container::onRemoved();
}

void ScrollView::build() {
    const double w = options_.width, h = options_.height;
    backgroundRect_ = addRect(0, 0, w, h);
    if (options_.background) {
        backgroundRect_->setFillColor(*options_.background);
    } else {
        backgroundRect_->fill = display::Paint::none();
        backgroundRect_->hitTestable = true;  // the empty parts of the view still take drags
    }
    content_ = addGroup();
    // The container's origin is its centre; this puts the content's origin at the view's top-left
    // corner, which is scroll position (0, 0).
    content_->x = -w / 2;
    content_->y = -h / 2;
    addTouchListener([this](const input::TouchEvent& e) { return onTouch(e); });
}

void ScrollView::add(const display::Handle& child) { content_->insert(child); }

display::Point ScrollView::scrollPosition() const {
    // Undoes the half-size shift: in a view 320 wide, a content x of -260 is scroll position -100.
    return {content_->x + options_.width / 2, content_->y + options_.height / 2};
}

double ScrollView::contentWidth() const { return std::max(options_.contentWidth, options_.width); }
double ScrollView::contentHeight() const { return std::max(options_.contentHeight, options_.height); }
// The lowest allowed position: 320 - 1000 = -680 for content 1000 wide in a view of 320. Content
// that fits gives 0, which leaves no room to move.
double ScrollView::minX() const { return options_.width - contentWidth(); }
double ScrollView::minY() const { return options_.height - contentHeight(); }

void ScrollView::setContentSize(double w, double h) {
    options_.contentWidth = w;
    options_.contentHeight = h;
    // Shrinking the content can leave the position out of bounds, so it is clamped again, without
    // an event.
    auto p = scrollPosition();
    content_->x = std::clamp(p.x, minX(), 0.0) - options_.width / 2;
    content_->y = std::clamp(p.y, minY(), 0.0) - options_.height / 2;
}

void ScrollView::emit(input::TouchPhase phase, ScrollDirection dir, bool limit) {
    if (!options_.listener) return;
    auto p = scrollPosition();
    ScrollEvent event{phase, dir, limit, p.x, p.y, this};
    // The copy keeps the running function alive if the listener calls setListener().
    auto listener = options_.listener;
    guard("scroll listener", [&] { listener(event); });
}

void ScrollView::moveTo(double tx, double ty, input::TouchPhase phase, bool notify) {
    auto p = scrollPosition();
    // A disabled axis takes its present position as target, before the limit test, so a request
    // along it does not count as hitting an edge.
    if (options_.horizontalScrollDisabled) tx = p.x;
    if (options_.verticalScrollDisabled) ty = p.y;
    double cx = std::clamp(tx, minX(), 0.0), cy = std::clamp(ty, minY(), 0.0);
    bool limit = cx != tx || cy != ty;
    content_->x = cx - options_.width / 2;
    content_->y = cy - options_.height / 2;
    // Pushing against an edge raises an event even when nothing moves: at -680 with a minimum of
    // -680, a target of -700 reports limitReached with direction None.
    if (notify && (cx != p.x || cy != p.y || limit)) emit(phase, directionOf(cx - p.x, cy - p.y), limit);
}

void ScrollView::beginTouch(const input::TouchEvent& e) {
    // Must come before the flags are set, since stop() clears them, and before the position is
    // read, since it ends whatever was moving the content.
    stop();
    tracking_ = true;
    dragging_ = false;
    touchId_ = e.id;
    // The touch's own start is used, not its present point, so a touch joined late still counts
    // its whole travel.
    startX_ = e.xStart;
    startY_ = e.yStart;
    auto p = scrollPosition();
    startPosX_ = p.x;
    startPosY_ = p.y;
    sampleCount_ = 0;
}

bool ScrollView::onTouch(const input::TouchEvent& e) {
    if (options_.locked) return false;
    auto record = [&] {
        // A ring of the last eight samples; sampleCount_ keeps counting past eight and the
        // remainder picks the slot.
        samples_[sampleCount_ % 8] = {e.time, e.x, e.y};
        ++sampleCount_;
    };
    switch (e.phase) {
        case input::TouchPhase::Began:
            beginTouch(e);
            record();
            emit(input::TouchPhase::Began, ScrollDirection::None, false);
            return true;
        case input::TouchPhase::Moved: {
            if (!tracking_) {  // a child took the touch's start; drag from where it began
                beginTouch(e);
                emit(input::TouchPhase::Began, ScrollDirection::None, false);
            }
            // A second finger is ignored while the first is tracked.
            if (e.id != touchId_) return false;
            record();
            double dx = options_.horizontalScrollDisabled ? 0 : e.x - startX_;
            double dy = options_.verticalScrollDisabled ? 0 : e.y - startY_;
            // Disabled axes count as 0, so a sideways move never starts a drag in a view that
            // scrolls only vertically. A travel of (3, 4) is 5 and too short; (5, 4) is about 6.4
            // and starts one.
            if (!dragging_ && std::hypot(dx, dy) > kDragThreshold) {
                dragging_ = true;
                input::setTouchFocus(this, e.id);
            }
            // The target comes from the start position plus the whole travel, so a finger that
            // went past an edge must come back before the content moves again.
            if (dragging_) moveTo(startPosX_ + dx, startPosY_ + dy, input::TouchPhase::Moved, true);
            return dragging_;
        }
        case input::TouchPhase::Ended:
        case input::TouchPhase::Cancelled: {
            if (!tracking_ || e.id != touchId_) return false;
            record();
            bool wasDrag = dragging_;
            // The flags are cleared before the event, so a listener that calls scrollToPosition()
            // finds no drag for stop() to release.
            tracking_ = false;
            dragging_ = false;
            if (wasDrag) input::setTouchFocus(nullptr, e.id);
            const unsigned placedBefore = placements_;
            emit(e.phase, ScrollDirection::None, false);
            // A listener that placed the content on release (a snap) gets no glide.
            if (wasDrag && e.phase == input::TouchPhase::Ended && placements_ == placedBefore) {
                // Release speed from the samples of the last moments.
                int n = std::min(sampleCount_, 8);
                const Sample& last = samples_[(sampleCount_ - 1) % 8];
                const Sample* first = &last;
                // Walks back from the newest sample to the oldest within the window. For times
                // 100, 150, 210 and 240 it stops at 150. After a long hold the release sample
                // stands alone, dt is 0 and no glide starts.
                for (int i = 2; i <= n; ++i) {
                    const Sample& s = samples_[(sampleCount_ - i) % 8];
                    if (last.t - s.t > kVelocityWindow) break;
                    first = &s;
                }
                double dt = last.t - first->t;
                vx_ = vy_ = 0;
                if (dt > 0) {
                    vx_ = options_.horizontalScrollDisabled ? 0 : (last.x - first->x) / dt;
                    vy_ = options_.verticalScrollDisabled ? 0 : (last.y - first->y) / dt;
                    vx_ = std::clamp(vx_, -kMaxSpeed, kMaxSpeed);
                    vy_ = std::clamp(vy_, -kMaxSpeed, kMaxSpeed);
                }
                if (std::hypot(vx_, vy_) >= kStopSpeed) startGlide();
            }
            return wasDrag;
        }
    }
    return false;
}

bool ScrollView::takeWheel(const input::WheelEvent& e) {
    // A wheel listener replaces the view's own scrolling entirely, even when the view is locked.
    if (wheelListener_) {
        auto listener = wheelListener_;
        bool taken = false;
        guard("wheel listener", [&] { taken = listener(e); });
        return taken;
    }
    if (options_.locked || dragging_) return false;
    const bool acrossOnly = options_.verticalScrollDisabled || contentHeight() <= options_.height;
    double dx = options_.horizontalScrollDisabled ? 0 : e.dx;
    double dy = options_.verticalScrollDisabled ? 0 : e.dy;
    // A view that moves only sideways takes the wheel's turns sideways.
    if (acrossOnly && !options_.horizontalScrollDisabled && e.dx == 0) {
        dx = e.dy;
        dy = 0;
    }
    const auto p = scrollPosition();
    const double tx = std::clamp(p.x + dx, minX(), 0.0), ty = std::clamp(p.y + dy, minY(), 0.0);
    if (tx == p.x && ty == p.y) return false;  // at its edge: a view beneath may move
    // Called only once the turn is known to move the view, so a turn at the edge leaves a running
    // glide alone.
    stop();
    moveTo(p.x + dx, p.y + dy, input::TouchPhase::Moved, true);  // held at the edge, which it reports
    return true;
}

void ScrollView::takeFocus(const input::TouchEvent& e) {
    if (options_.locked) return;
    beginTouch(e);
    emit(input::TouchPhase::Began, ScrollDirection::None, false);
    // The drag starts at once, without the threshold. Travel already made is applied in the same
    // call: a finger down at y 200 and now at 170 moves the content by -30 if the bounds allow.
    dragging_ = true;
    input::setTouchFocus(this, e.id);
    moveTo(startPosX_ + (options_.horizontalScrollDisabled ? 0 : e.x - startX_),
           startPosY_ + (options_.verticalScrollDisabled ? 0 : e.y - startY_), input::TouchPhase::Moved, true);
}

void ScrollView::startGlide() {
    endGlide();
    // The weak handle keeps the frame listener from holding the view alive.
    display::WeakHandle<ScrollView> weak(handle<ScrollView>());
    glideFrame_ = time::addFrameListener([weak](const time::FrameEvent& frame) {
        if (auto self = weak.lock()) self->stepGlide(frame.frameTime);
    });
}

void ScrollView::stepGlide(double dt) {
    if (glideFrame_ == 0 || dt <= 0) return;
    // Exponential decay makes the slowdown independent of the frame rate: two steps of 8 ms slow
    // it as much as one of 16. With friction 2, a 16 ms step takes speed 1 to about 0.969 and
    // moves about 15.5 units. Negative friction counts as 0.
    const double decay = std::exp(-std::max(options_.friction, 0.0) * dt / 1000);
    vx_ *= decay;
    vy_ *= decay;
    auto p = scrollPosition();
    double tx = p.x + vx_ * dt, ty = p.y + vy_ * dt;
    bool hitX = tx > 0 || tx<minX(), hitY = ty> 0 || ty < minY();
    // Only the axis that hit its edge stops; the other glides on. moveTo() still gets the target
    // past the edge, so that it can report the limit.
    if (hitX) vx_ = 0;
    if (hitY) vy_ = 0;
    moveTo(tx, ty, input::TouchPhase::Moved, true);
    if (std::hypot(vx_, vy_) < kStopSpeed) endGlide();
}

void ScrollView::endGlide() {
    if (glideFrame_ != 0) time::removeFrameListener(glideFrame_);
    glideFrame_ = 0;
}

void ScrollView::stop() {
    endGlide();
    // The flag limits the cancelling to this view's own scrolling; other transitions on the
    // content group are left running.
    if (scrollingTo_) time::cancelTransitions(content_.get());
    scrollingTo_ = false;
    if (dragging_) input::setTouchFocus(nullptr, touchId_);
    tracking_ = dragging_ = false;
}

void ScrollView::scrollToPosition(double tx, double ty, double timeMs, std::function<void()> onComplete) {
    stop();
    // onTouch() compares this count before and after its release event to see whether the listener
    // placed the content.
    ++placements_;
    tx = std::clamp(tx, minX(), 0.0);
    ty = std::clamp(ty, minY(), 0.0);
    if (timeMs <= 0) {
        moveTo(tx, ty, input::TouchPhase::Moved, false);
        // For a jump the completion runs before this function returns.
        if (onComplete) guard("scroll completion", onComplete);
        return;
    }
    time::TransitionSpec anim;
    anim.values = {{time::Property::X, tx - options_.width / 2}, {time::Property::Y, ty - options_.height / 2}};
    anim.time = timeMs;
    anim.easing = time::easing::outQuad;
    display::WeakHandle<ScrollView> weak(handle<ScrollView>());
    anim.onComplete = [weak, onComplete] {
        // The flag is cleared only if the view still exists, but the caller's completion runs
        // either way.
        if (auto self = weak.lock()) self->scrollingTo_ = false;
        if (onComplete) guard("scroll completion", onComplete);
    };
    scrollingTo_ = true;
    time::transitionTo(content_, std::move(anim));
}

std::shared_ptr<ScrollView> createScrollView(display::Group* parent, ScrollViewOptions options) {
    auto view = std::make_shared<ScrollView>(std::move(options));
    view->build();
    // A null parent gives a built but unattached view.
    if (parent) parent->insert(view);
    return view;
}

}  // namespace engine::native
