#include "engine/input/dispatch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/time/clock.h"

namespace engine::input {
namespace {

using display::DisplayObject;
using display::Group;

// A pointer release counts as a tap when it stays this close to the press and
// is this short; two taps this close in time and place make a double tap.
constexpr double kTapSlop = 10;             // content units
constexpr double kTapMaxDuration = 500;     // ms
constexpr double kDoubleTapInterval = 350;  // ms
constexpr double kDoubleTapSlop = 20;       // content units

enum class Kind { Key, Axis, Motion, System };

struct Slot {
    int id = 0;
    Kind kind = Kind::Key;
    bool removed = false;
    KeyListener key;
    AxisListener axis;
    MotionListener motion;
    SystemListener system;
};

struct TouchRecord {
    double xStart = 0, yStart = 0;
};

struct PointerRecord {
    double downX = 0, downY = 0, downTime = 0;
    double maxDistance = 0;
};

struct LastTap {
    bool valid = false;
    double x = 0, y = 0, time = 0;
    int numTaps = 0;
};

struct InputState {
    std::vector<std::shared_ptr<Slot>> listeners;
    int nextId = 1;
    std::map<int, std::weak_ptr<DisplayObject>> focus;
    std::map<int, TouchRecord> touches;
    std::map<int, PointerRecord> pointers;
    LastTap lastTap;
};

InputState& state() {
    static InputState s;
    return s;
}

int addSlot(Slot slot) {
    auto& s = state();
    slot.id = s.nextId++;
    s.listeners.push_back(std::make_shared<Slot>(std::move(slot)));
    return s.listeners.back()->id;
}

// Runs fn on every live listener of `kind`, in the order they were added.
// Works on a copy of the list, so listeners may add or remove listeners; one
// removed before its turn does not run, one added does not run this time.
template <class Fn>
void forEachListener(Kind kind, Fn&& fn) {
    auto snapshot = state().listeners;
    for (auto& slot : snapshot) {
        if (slot->kind == kind && !slot->removed) fn(*slot);
    }
}

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// ---- hit testing --------------------------------------------------------------

// Collects, top-down, the objects whose listeners an event at (x, y) reaches:
// each hit object followed by those of its ancestors that have listeners of the
// stream, every object at most once.
//
// The walk carries the point down the tree in each group's child coordinates,
// so an object away from the point is rejected with a subtraction and a bounds
// test; the object's own hitsContentPoint decides for those that pass (every
// shape lies within its local bounds).
class HitWalk {
public:
    HitWalk(double x, double y, bool taps) : x_(x), y_(y), taps_(taps) {}

    void run() {
        auto& st = display::stage();
        Group& root = st.root();
        if (!root.touchEnabled || root.removed()) return;
        const bool hidden = !root.visible || root.alpha <= 0;
        const bool listenerAbove = listens(&root);
        double lx = 0, ly = 0;
        if (!toLocal(root, x_, y_, lx, ly)) return;
        const display::Point origin = root.childOrigin();
        // Top layer first, then the overlay, then the scenes.
        for (Group* layer : {&st.top(), &st.overlay(), &st.scenes()}) {
            visit(layer, lx - origin.x, ly - origin.y, hidden, listenerAbove);
        }
    }

    std::vector<DisplayObject*>& order() { return order_; }

private:
    bool listens(const DisplayObject* o) const { return taps_ ? o->hasTapListeners() : o->hasTouchListeners(); }

    // A point of the parent's child coordinates in the object's local
    // coordinates: the inverse of position, then rotation (degrees, clockwise
    // on screen), then scale. False when the object is scaled to nothing.
    static bool toLocal(const DisplayObject& o, double px, double py, double& lx, double& ly) {
        double dx = px - o.x, dy = py - o.y;
        if (o.rotation != 0) {
            const double r = o.rotation * (std::numbers::pi / 180.0);
            const double c = std::cos(r), s = std::sin(r);
            const double rx = c * dx + s * dy;
            dy = -s * dx + c * dy;
            dx = rx;
        }
        if (o.xScale != 1 || o.yScale != 1) {
            if (o.xScale == 0 || o.yScale == 0) return false;
            dx /= o.xScale;
            dy /= o.yScale;
        }
        lx = dx;
        ly = dy;
        return true;
    }

    // (px, py): the point in the parent's child coordinates.
    void visit(DisplayObject* o, double px, double py, bool hiddenAbove, bool listenerAbove) {
        if (!o->touchEnabled || o->removed()) return;
        double lx = 0, ly = 0;
        if (!toLocal(*o, px, py, lx, ly)) return;
        const bool hidden = hiddenAbove || !o->visible || o->alpha <= 0;
        const bool own = listens(o);
        const bool plainGroup = o->kind() == display::ObjectKind::Group;
        if (o->isGroup()) {
            auto* g = static_cast<Group*>(o);
            // A container clips hits on its children to its rectangle.
            if (g->kind() == display::ObjectKind::Container &&
                !(g->localBounds().contains(lx, ly) && g->hitsContentPoint(x_, y_))) {
                return;
            }
            const display::Point origin = g->childOrigin();
            const auto& kids = g->children();
            for (std::size_t i = kids.size(); i-- > 0;) {
                // No listener runs during the walk, so the list stays as it is.
                visit(kids[i].get(), lx - origin.x, ly - origin.y, hidden, listenerAbove || own);
            }
        }
        // An object whose hit reaches no listener needs no shape test.
        if (!(own || listenerAbove)) return;
        if (hidden && !o->hitTestable) return;
        // A plain group has no shape of its own: it answers at once.
        if (!plainGroup && !o->localBounds().contains(lx, ly)) return;
        if (!o->hitsContentPoint(x_, y_)) return;
        for (DisplayObject* p = o; p; p = p->parent()) {
            if (!listens(p)) continue;
            // Once one is listed, its listening ancestors were listed with it.
            if (std::find(order_.begin(), order_.end(), p) != order_.end()) break;
            order_.push_back(p);
        }
    }

    double x_, y_;
    bool taps_;
    std::vector<DisplayObject*> order_;
};

std::vector<std::shared_ptr<DisplayObject>> hitTargets(double x, double y, bool taps) {
    HitWalk walk(x, y, taps);
    walk.run();
    std::vector<std::shared_ptr<DisplayObject>> targets;
    targets.reserve(walk.order().size());
    for (DisplayObject* o : walk.order()) {
        if (auto h = o->weak_from_this().lock()) targets.push_back(std::move(h));
    }
    return targets;
}

bool deliverTouchTo(DisplayObject& target, TouchEvent event) {
    event.target = &target;
    bool handled = false;
    guard("touch listener", [&] { handled = target.deliverTouch(event); });
    return handled;
}

bool deliverTapTo(DisplayObject& target, TapEvent event) {
    event.target = &target;
    bool handled = false;
    guard("tap listener", [&] { handled = target.deliverTap(event); });
    return handled;
}

std::shared_ptr<DisplayObject> focusFor(int touchId) {
    auto& focus = state().focus;
    auto it = focus.find(touchId);
    if (it == focus.end()) return nullptr;
    auto object = it->second.lock();
    if (!object || object->removed()) {
        focus.erase(it);
        return nullptr;
    }
    return object;
}

}  // namespace

int addKeyListener(KeyListener listener) {
    Slot s;
    s.kind = Kind::Key;
    s.key = std::move(listener);
    return addSlot(std::move(s));
}

int addAxisListener(AxisListener listener) {
    Slot s;
    s.kind = Kind::Axis;
    s.axis = std::move(listener);
    return addSlot(std::move(s));
}

int addMotionListener(MotionListener listener) {
    Slot s;
    s.kind = Kind::Motion;
    s.motion = std::move(listener);
    return addSlot(std::move(s));
}

int addSystemListener(SystemListener listener) {
    Slot s;
    s.kind = Kind::System;
    s.system = std::move(listener);
    return addSlot(std::move(s));
}

void removeListener(int id) {
    auto& list = state().listeners;
    auto it = std::find_if(list.begin(), list.end(), [id](const auto& s) { return s->id == id; });
    if (it == list.end()) return;
    (*it)->removed = true;
    list.erase(it);
}

void removeAllListeners() {
    auto& list = state().listeners;
    for (auto& s : list) s->removed = true;
    list.clear();
}

void setTouchFocus(display::DisplayObject* object, int touchId) {
    auto& focus = state().focus;
    if (!object) {
        focus.erase(touchId);
        return;
    }
    auto weak = object->weak_from_this();
    if (weak.expired()) {
        engine::log("setTouchFocus: the object is not held by the display tree");
        return;
    }
    focus[touchId] = std::move(weak);
}

bool dispatchTouch(TouchPhase phase, double x, double y, int touchId) {
    auto& s = state();
    TouchEvent event;
    event.phase = phase;
    event.x = x;
    event.y = y;
    event.id = touchId;
    event.time = time::now();
    if (phase == TouchPhase::Began) {
        // A new touch: a focus left over from an earlier touch with this id does not apply.
        s.focus.erase(touchId);
        s.touches[touchId] = TouchRecord{x, y};
    }
    auto rec = s.touches.find(touchId);
    event.xStart = rec != s.touches.end() ? rec->second.xStart : x;
    event.yStart = rec != s.touches.end() ? rec->second.yStart : y;
    const bool finished = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    if (finished) s.touches.erase(touchId);

    bool handled = false;
    if (auto focused = focusFor(touchId)) {
        handled = deliverTouchTo(*focused, event);
    } else {
        for (auto& target : hitTargets(x, y, false)) {
            if (target->removed()) continue;  // removed by an earlier listener of this event
            if (deliverTouchTo(*target, event)) {
                handled = true;
                break;
            }
        }
    }
    // The touch is over, and its focus with it.
    if (finished) state().focus.erase(touchId);
    return handled;
}

bool dispatchTap(double x, double y, int numTaps) {
    TapEvent event;
    event.x = x;
    event.y = y;
    event.numTaps = numTaps;
    event.time = time::now();
    for (auto& target : hitTargets(x, y, true)) {
        if (target->removed()) continue;
        if (deliverTapTo(*target, event)) return true;
    }
    return false;
}

bool dispatchWheel(double x, double y, double dx, double dy) {
    WheelEvent event;
    event.x = x;
    event.y = y;
    event.dx = dx;
    event.dy = dy;
    event.time = time::now();
    for (auto& target : hitTargets(x, y, false)) {
        if (target->removed()) continue;
        event.target = target.get();
        bool taken = false;
        guard("wheel", [&] { taken = target->takeWheel(event); });
        if (taken) return true;
    }
    return false;
}

void pointerDown(double x, double y, int touchId) {
    state().pointers[touchId] = PointerRecord{x, y, time::now(), 0};
    dispatchTouch(TouchPhase::Began, x, y, touchId);
}

void pointerMove(double x, double y, int touchId) {
    auto& pointers = state().pointers;
    auto it = pointers.find(touchId);
    if (it == pointers.end()) return;  // not pressed: a hover is no touch
    it->second.maxDistance = std::max(it->second.maxDistance, distance(it->second.downX, it->second.downY, x, y));
    dispatchTouch(TouchPhase::Moved, x, y, touchId);
}

void pointerUp(double x, double y, int touchId) {
    auto& pointers = state().pointers;
    auto it = pointers.find(touchId);
    if (it == pointers.end()) return;
    PointerRecord p = it->second;
    pointers.erase(it);
    p.maxDistance = std::max(p.maxDistance, distance(p.downX, p.downY, x, y));
    dispatchTouch(TouchPhase::Ended, x, y, touchId);

    const double t = time::now();
    if (p.maxDistance >= kTapSlop || t - p.downTime >= kTapMaxDuration) return;
    auto& last = state().lastTap;
    int numTaps = 1;
    if (last.valid && last.numTaps == 1 && t - last.time <= kDoubleTapInterval &&
        distance(last.x, last.y, x, y) < kDoubleTapSlop) {
        numTaps = 2;
    }
    last = LastTap{true, x, y, t, numTaps};
    dispatchTap(x, y, numTaps);
}

bool dispatchKey(const KeyEvent& event) {
    bool handled = false;
    forEachListener(Kind::Key, [&](Slot& slot) {
        bool result = false;
        guard("key listener", [&] { result = slot.key(event); });
        handled = handled || result;
    });
    return handled;
}

void dispatchAxis(const AxisEvent& event) {
    forEachListener(Kind::Axis, [&](Slot& slot) { guard("axis listener", [&] { slot.axis(event); }); });
}

void dispatchMotion(const MotionEvent& event) {
    forEachListener(Kind::Motion, [&](Slot& slot) { guard("motion listener", [&] { slot.motion(event); }); });
}

void dispatchSystem(const SystemEvent& event) {
    forEachListener(Kind::System, [&](Slot& slot) { guard("system listener", [&] { slot.system(event); }); });
}

void resetInput() {
    auto& s = state();
    s.focus.clear();
    s.touches.clear();
    s.pointers.clear();
    s.lastTap = {};
}

}  // namespace engine::input
