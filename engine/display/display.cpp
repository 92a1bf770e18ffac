// The display-object tree: ownership, geometry, listeners and animation.
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/display/detail/textures_qt.h"
#include "engine/input/dispatch.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"

namespace engine::display {

namespace {
// One counter serves touch and tap listeners of all objects, so an id from one list never matches
// an entry in the other.
int nextListenerId = 1;

// The box around an origin that sits at the anchor: 100 by 40 with both anchors at 0.5 runs from
// (-50, -20) to (50, 20); with both at 0 it runs from (0, 0) to (100, 40).
Bounds anchoredRect(double w, double h, double ax, double ay) { return {-ax * w, -ay * h, (1 - ax) * w, (1 - ay) * h}; }

// mapRect() gives the upright box around the mapped corners, so a rotated rectangle yields a
// larger one.
Bounds mapBounds(const QTransform& t, const Bounds& b) { return geometry::bounds(t.mapRect(geometry::rect(b))); }
}  // namespace

// ---- geometry helpers ---------------------------------------------------------

namespace geometry {
// Qt applies the call made last to the point first: scale, then rotation, then translation. With
// scale 2, rotation 90 and position (100, 50), the local point (10, 0) becomes (20, 0), then (0,
// 20), then (100, 70).
QTransform local(const DisplayObject& o) {
    QTransform t = QTransform::fromTranslate(o.x, o.y);
    if (o.rotation != 0) t.rotate(o.rotation);
    if (o.xScale != 1 || o.yScale != 1) t.scale(o.xScale, o.yScale);
    return t;
}

QTransform parentToContent(const DisplayObject& o) {
    QTransform t;
    for (const Group* p = o.parent(); p; p = p->parent()) {
        Point origin = p->childOrigin();
        // The left factor acts first. A point moves from child coordinates into the ancestor's
        // local space by childOrigin(), then through the ancestor's own transform; swapping the
        // two would rotate and scale about the wrong point.
        t = t * QTransform::fromTranslate(origin.x, origin.y) * local(*p);
    }
    return t;
}

Bounds bounds(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }
}  // namespace geometry

// ---- DisplayObject -------------------------------------------------------------

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

void DisplayObject::setSize(double w, double h) {
    width_ = std::max(0.0, w);
    height_ = std::max(0.0, h);
}

Bounds DisplayObject::localBounds() const { return anchoredRect(width(), height(), anchorX, anchorY); }

Bounds DisplayObject::contentBounds() const { return mapBounds(geometry::toContent(*this), localBounds()); }

Point DisplayObject::localToContent(double lx, double ly) const {
    QPointF p = geometry::toContent(*this).map(QPointF(lx, ly));
    return {p.x(), p.y()};
}

Point DisplayObject::contentToLocal(double cx, double cy) const {
    bool invertible = false;
    QTransform inv = geometry::toContent(*this).inverted(&invertible);
    // A scale of 0 on the object or an ancestor leaves no inverse. The result is then (0, 0),
    // which a caller cannot tell from a real origin.
    if (!invertible) return {0, 0};
    QPointF p = inv.map(QPointF(cx, cy));
    return {p.x(), p.y()};
}

bool DisplayObject::hitsContentPoint(double cx, double cy) const {
    bool invertible = false;
    QTransform inv = geometry::toContent(*this).inverted(&invertible);
    if (!invertible) return false;
    // Takes the point into local space instead of comparing it with contentBounds(), so a rotated
    // object is not hit in the empty corners of its upright box.
    QPointF p = inv.map(QPointF(cx, cy));
    return localBounds().contains(p.x(), p.y());
}

void DisplayObject::markRemoved() {
    if (removed_) return;
    // Set before the clean-up, so a nested call returns at once. onRemoved() comes last and lets a
    // type finish its own part: a group marks its children, a sprite drops its frame listener.
    removed_ = true;
    time::dropTransitions(this);
    removeAllListeners();
    onRemoved();
}

void DisplayObject::removeSelf() {
    auto keep = weak_from_this().lock();  // the parent may hold the last reference
    // Unlinks first, so the object has left the parent's list by the time its removal hooks run.
    if (parent_) parent_->detach(this);
    markRemoved();
}

void DisplayObject::toFront() {
    if (!parent_) return;
    auto keep = weak_from_this().lock();
    if (!keep) return;
    Group* p = parent_;
    // insert() detaches the object before it clamps the index, so the old child count still means
    // the end: in a group of 3, index 3 is cut to 2, the last place. An object not owned by a
    // shared_ptr keeps its position.
    p->insert(p->numChildren(), keep);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    auto keep = weak_from_this().lock();
    if (!keep) return;
    parent_->insert(0, keep);
}

bool DisplayObject::effectivelyVisible() const {
    // One hidden or fully transparent ancestor is enough to hide the object, whatever its own
    // settings are.
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (!o->visible || o->alpha <= 0) return false;
    }
    return true;
}

int DisplayObject::addTouchListener(TouchListener listener) {
    int id = nextListenerId++;
    touchListeners_.emplace_back(id, std::move(listener));
    return id;
}

int DisplayObject::addTapListener(TapListener listener) {
    int id = nextListenerId++;
    tapListeners_.emplace_back(id, std::move(listener));
    return id;
}

void DisplayObject::removeTouchListener(int id) {
    std::erase_if(touchListeners_, [id](const auto& l) { return l.first == id; });
}

void DisplayObject::removeTapListener(int id) {
    std::erase_if(tapListeners_, [id](const auto& l) { return l.first == id; });
}

void DisplayObject::removeAllListeners() {
    touchListeners_.clear();
    tapListeners_.clear();
}

namespace {
// Runs a copy of the listener list: listeners may add or remove listeners, or
// remove the object; a listener removed meanwhile does not run.
template <class Event, class Listener>
bool deliver(DisplayObject& self, const std::vector<std::pair<int, Listener>>& list, const Event& event,
             const char* where) {
    auto keep = self.weak_from_this().lock();
    // The copy is what gets walked, while list still refers to the live vector. That is how the
    // check below notices removals; a listener added during delivery waits for the next event.
    auto copy = list;
    Event e = event;
    // A target set by the sender is kept; otherwise the event names this object.
    if (!e.target) e.target = &self;
    bool handled = false;
    for (auto& entry : copy) {
        if (self.removed()) break;
        const auto id = entry.first;
        const auto& fn = entry.second;
        bool present = std::any_of(list.begin(), list.end(), [id](const auto& l) { return l.first == id; });
        if (!present || !fn) continue;
        bool result = false;
        // A listener that throws leaves result false, so it counts as not having handled the
        // event, and the ones after it still run.
        guard(where, [&] { result = fn(e); });
        // Handling does not stop delivery: the remaining listeners run, and one true makes the
        // whole result true.
        handled = handled || result;
    }
    return handled;
}
}  // namespace

bool DisplayObject::deliverTouch(const input::TouchEvent& event) {
    return deliver(*this, touchListeners_, event, "touch listener");
}

bool DisplayObject::deliverTap(const input::TapEvent& event) {
    return deliver(*this, tapListeners_, event, "tap listener");
}

double DisplayObject::animatedValue(time::Property p) const {
    using P = time::Property;
    switch (p) {
        case P::X: return x;
        case P::Y: return y;
        case P::Alpha: return alpha;
        case P::XScale: return xScale;
        case P::YScale: return yScale;
        case P::Rotation: return rotation;
        case P::Width: return width();
        case P::Height: return height();
        case P::AnchorX: return anchorX;
        case P::AnchorY: return anchorY;
        case P::BlurX:
            // The kind check is what makes the cast valid. A Sprite passes as well, since its
            // Image base sets this kind and the Sprite constructor does not change it.
            if (kind_ == ObjectKind::Image) return static_cast<const Image*>(this)->blurX;
            return 0;
        case P::BlurY:
            if (kind_ == ObjectKind::Image) return static_cast<const Image*>(this)->blurY;
            return 0;
        case P::Value: return 0;
    }
    return 0;
}

void DisplayObject::setAnimatedValue(time::Property p, double value) {
    using P = time::Property;
    switch (p) {
        case P::X: x = value; break;
        case P::Y: y = value; break;
        // Kept within 0 to 1, so a value that overshoots, such as 1.1, is stored as 1.
        case P::Alpha: alpha = std::clamp(value, 0.0, 1.0); break;
        case P::XScale: xScale = value; break;
        case P::YScale: yScale = value; break;
        case P::Rotation: rotation = value; break;
        // The other side is read back and passed along, because setSize() takes both at once.
        case P::Width: setSize(value, height()); break;
        case P::Height: setSize(width(), value); break;
        case P::AnchorX: anchorX = value; break;
        case P::AnchorY: anchorY = value; break;
        case P::BlurX:
            if (kind_ == ObjectKind::Image) static_cast<Image*>(this)->blurX = std::max(0.0, value);
            break;
        case P::BlurY:
            if (kind_ == ObjectKind::Image) static_cast<Image*>(this)->blurY = std::max(0.0, value);
            break;
        case P::Value: break;
    }
}

// ---- Group ----------------------------------------------------------------------

Group::Group() { kind_ = ObjectKind::Group; }

Group::~Group() {
    // Children held by other handles outlive the group. Their raw parent pointer must be cleared
    // or it would dangle; they are not marked removed.
    for (auto& c : children_) c->parent_ = nullptr;
}

// The box around the children in child coordinates, before childOrigin() is applied. It is
// computed afresh on each call, through nested groups as well, and hidden children count too.
Bounds Group::childrenExtent() const {
    if (children_.empty()) return {};
    bool first = true;
    Bounds out;
    for (const auto& c : children_) {
        Bounds b = mapBounds(geometry::local(*c), c->localBounds());
        // The first child seeds the box. Starting from an empty one would stretch it to include
        // (0, 0) even when no child is near that point.
        if (first) {
            out = b;
            first = false;
        } else {
            out.xMin = std::min(out.xMin, b.xMin);
            out.yMin = std::min(out.yMin, b.yMin);
            out.xMax = std::max(out.xMax, b.xMax);
            out.yMax = std::max(out.yMax, b.yMax);
        }
    }
    return out;
}

Point Group::childOrigin() const {
    if (kind_ == ObjectKind::Container || kind_ == ObjectKind::NineSlice) {
        // Puts the children's zero at the centre of the box wherever the anchor is: width 200 with
        // anchorX 0 spans 0 to 200, and the shift is 100.
        return {(0.5 - anchorX) * width_, (0.5 - anchorY) * height_};
    }
    if (!anchorChildren || children_.empty()) return {0, 0};
    Bounds e = childrenExtent();
    // Moves the children so that the anchor point of their extent lands on the group's origin. For
    // an extent from 20 to 120 with anchorX 0.5 the shift is -70, which gives local bounds from
    // -50 to 50.
    return {-(e.xMin + anchorX * e.width()), -(e.yMin + anchorY * e.height())};
}

double Group::width() const { return childrenExtent().width(); }
double Group::height() const { return childrenExtent().height(); }

Bounds Group::localBounds() const {
    Bounds e = childrenExtent();
    Point o = childOrigin();
    return {e.xMin + o.x, e.yMin + o.y, e.xMax + o.x, e.yMax + o.y};
}

void Group::insert(const Handle& child) { insert(children_.size(), child); }

void Group::insert(std::size_t index, const Handle& child) {
    if (!child) return;
    // The walk starts at this group, so inserting a group into itself is refused along with
    // inserting an ancestor. Either would make the parent walks endless.
    for (const DisplayObject* g = this; g; g = g->parent_) {
        if (g == child.get()) return;  // would make a cycle
    }
    // child may refer to the very handle stored in the old parent's list, which detach() erases.
    // This copy keeps the object alive and is the one to use from there on.
    Handle keep = child;
    if (child->parent_) child->parent_->detach(child.get());
    // Clamped after detaching, since a move within the same group shortens the list. The index
    // therefore counts places without the child: inserting A at 2 in A, B, C gives B, C, A.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
}

// Just unlinks the child. Listeners and transitions stay, which lets insert() use it to move an
// object between groups.
void Group::detach(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](const Handle& h) { return h.get() == child; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    // Comes after parent_ is cleared, because erasing may destroy the child.
    children_.erase(it);
}

int Group::indexOf(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

void Group::clear() {
    // removeSelf() erases from children_ through detach(), which would invalidate a loop over the
    // list itself.
    auto copy = children_;
    for (auto& c : copy) c->removeSelf();
}

void Group::onRemoved() {
    auto copy = children_;
    // Marks the children without detaching them: a removed group keeps its list, and its children
    // still point to it.
    for (auto& c : copy) c->markRemoved();
}

std::shared_ptr<Group> Group::addGroup() { return make<Group>(this); }

std::shared_ptr<Container> Group::addContainer(double w, double h) { return make<Container>(this, w, h); }

std::shared_ptr<Rect> Group::addRect(double px, double py, double w, double h) {
    auto r = make<Rect>(this, w, h);
    // The position is where the anchor point goes, which is the top-left corner only when both
    // anchors are 0.
    r->x = px;
    r->y = py;
    return r;
}

std::shared_ptr<RoundedRect> Group::addRoundedRect(double px, double py, double w, double h, double radius) {
    auto r = make<RoundedRect>(this, w, h, radius);
    r->x = px;
    r->y = py;
    return r;
}

std::shared_ptr<Circle> Group::addCircle(double px, double py, double radius) {
    auto c = make<Circle>(this, radius);
    c->x = px;
    c->y = py;
    return c;
}

std::shared_ptr<Line> Group::addLine(double x1, double y1, double x2, double y2) {
    return make<Line>(this, x1, y1, x2, y2);
}

std::shared_ptr<Text> Group::addText(const TextOptions& options) { return make<Text>(this, options); }

std::shared_ptr<Image> Group::addImage(const std::string& path, double w, double h) {
    return make<Image>(this, path, w, h);
}

// ---- Container and shapes --------------------------------------------------------

Container::Container(double w, double h) {
    kind_ = ObjectKind::Container;
    setSize(w, h);
}

// The fixed size alone decides the box, so children that stick out do not enlarge it and an empty
// container still has an area.
Bounds Container::localBounds() const { return anchoredRect(width_, height_, anchorX, anchorY); }

bool Container::hitsContentPoint(double cx, double cy) const { return DisplayObject::hitsContentPoint(cx, cy); }

Rect::Rect(double w, double h) {
    kind_ = ObjectKind::Rect;
    fill = Paint::solid({1, 1, 1, 1});
    setSize(w, h);
}

RoundedRect::RoundedRect(double w, double h, double r) : radius(r) {
    kind_ = ObjectKind::RoundedRect;
    fill = Paint::solid({1, 1, 1, 1});
    setSize(w, h);
}

Circle::Circle(double r) : radius(std::max(0.0, r)) {
    kind_ = ObjectKind::Circle;
    fill = Paint::solid({1, 1, 1, 1});
    width_ = height_ = 2 * radius;
}

void Circle::setSize(double w, double h) {
    // The smaller side becomes the diameter: 40 by 30 gives radius 15 and a size of 30 by 30.
    radius = std::max(0.0, std::min(w, h) / 2);
    width_ = height_ = 2 * radius;
}

bool Circle::hitsContentPoint(double cx, double cy) const {
    Bounds b = localBounds();
    bool invertible = false;
    QTransform inv = geometry::toContent(*this).inverted(&invertible);
    if (!invertible) return false;
    QPointF p = inv.map(QPointF(cx, cy));
    // The centre comes from the bounds because the anchor can shift it away from (0, 0). Measuring
    // in local space also makes an unevenly scaled circle hit as the ellipse it appears to be.
    double dx = p.x() - (b.xMin + b.xMax) / 2, dy = p.y() - (b.yMin + b.yMax) / 2;
    return dx * dx + dy * dy <= radius * radius;
}

Line::Line(double x1, double y1, double x2, double y2) {
    kind_ = ObjectKind::Line;
    x = x1;
    y = y1;
    stroke = Color{1, 1, 1, 1};
    strokeWidth = 1;
    // Points are stored relative to the first one, which becomes the position: (10, 10) to (40,
    // 50) is kept as (0, 0) and (30, 40).
    points = {{0, 0}, {x2 - x1, y2 - y1}};
    Bounds b = localBounds();
    width_ = b.width();
    height_ = b.height();
}

void Line::append(double px, double py) {
    // Takes the point in the same coordinates as the constructor and subtracts the current
    // position, so after the line has moved, the new x and y count.
    points.push_back({px - x, py - y});
    Bounds b = localBounds();
    width_ = b.width();
    height_ = b.height();
}

Bounds Line::localBounds() const {
    if (points.empty()) return {};
    // Neither the anchors nor strokeWidth enter here: a horizontal line has height 0.
    Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const auto& p : points) {
        b.xMin = std::min(b.xMin, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.xMax = std::max(b.xMax, p.x);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

// ---- Text ---------------------------------------------------------------------------

Text::Text(const TextOptions& o)
    : align(o.align),
      text_(o.text),
      font_(o.font),
      fontSize_(o.fontSize),
      wrapWidth_(std::max(0.0, o.width)),
      fixedHeight_(std::max(0.0, o.height)) {
    kind_ = ObjectKind::Text;
    x = o.x;
    y = o.y;
    fill = Paint::solid({1, 1, 1, 1});
}

void Text::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    // The measured size and the layout both depend on the text, so they are dropped together;
    // keeping either would leave the old text's result in use.
    measured_ = false;
    layout_.reset();
}

void Text::setFont(const std::string& font, double size) {
    if (font == font_ && size == fontSize_) return;
    font_ = font;
    fontSize_ = size;
    measured_ = false;
    layout_.reset();
}

// Lays the text out when a size is first asked for and keeps the result until a setter clears
// measured_, so several changes in a row cost one layout.
void Text::measure() const {
    if (measured_) return;
    const TextLayout& l = TextLayout::of(*this);
    measuredW_ = l.width;
    measuredH_ = l.height;
    measured_ = true;
}

double Text::width() const {
    // A wrap width is reported as the width even when the lines are shorter; 0 means the natural
    // width.
    if (wrapWidth_ > 0) return wrapWidth_;
    measure();
    return measuredW_;
}

double Text::height() const {
    if (fixedHeight_ > 0) return fixedHeight_;
    measure();
    return measuredH_;
}

void Text::setSize(double w, double h) {
    // Compared with the width in effect, so passing back the current width does not turn a natural
    // width into a wrap width. A value of 0 or less returns that side to its natural size.
    if (w != width()) {
        wrapWidth_ = std::max(0.0, w);
        measured_ = false;
        layout_.reset();
    }
    if (h != height()) fixedHeight_ = std::max(0.0, h);
}

// ---- Images ---------------------------------------------------------------------------

Image::Image() { kind_ = ObjectKind::Image; }

Image::Image(const std::string& path, double w, double h) : path_(path) {
    kind_ = ObjectKind::Image;
    texture_ = textures::forPath(path);
    if (texture_) key_ = texture_->key;
    // The natural size is used when neither side is given: a 200-pixel-wide picture at scale 2
    // becomes 100 units wide. If the file is missing, the object still exists, with the size
    // passed in.
    if (w <= 0 && h <= 0 && texture_) {
        w = texture_->image.width() / texture_->scale;
        h = texture_->image.height() / texture_->scale;
    }
    setSize(w, h);
}

Image::Image(std::shared_ptr<ImageSheet> sheet, int frame, double w, double h)
    : sheet_(std::move(sheet)), frame_(frame) {
    kind_ = ObjectKind::Image;
    if (sheet_) {
        path_ = sheet_->path();
        texture_ = textures::forPath(path_);
        if (texture_) key_ = texture_->key;
        // Frame numbers start at 1, hence the - 1 below. A number outside the sheet leaves the
        // missing size at 0.
        if (w <= 0 && h <= 0 && frame_ >= 1 && frame_ <= static_cast<int>(sheet_->frames().size())) {
            w = sheet_->frames()[frame_ - 1].width;
            h = sheet_->frames()[frame_ - 1].height;
        }
    }
    setSize(w, h);
}

bool Image::loaded() const { return texture_ != nullptr; }

std::shared_ptr<Image> Image::fromTexture(const std::string& key, double w, double h) {
    std::shared_ptr<Image> image(new Image());
    image->key_ = key;
    // An unknown key leaves the texture null, but the image keeps its key and size.
    image->texture_ = textures::find(key);
    image->setSize(w, h);
    return image;
}

ImageSheet::ImageSheet(std::string path, std::vector<Frame> frames)
    : path_(std::move(path)), frames_(std::move(frames)) {}

std::shared_ptr<ImageSheet> ImageSheet::grid(const std::string& path, double frameW, double frameH, int count) {
    std::vector<Frame> frames;
    int columns = std::max(1, count);
    if (auto tex = textures::forPath(path); tex && frameW > 0) {
        // The small addition absorbs rounding: 0.3 / 0.1 comes out just below 3 and would floor to
        // 2. At least one column is kept, since the loop divides by it. Without a picture, all
        // frames stay in one row.
        columns = std::max(1, static_cast<int>(std::floor(tex->image.width() / tex->scale / frameW + 1e-6)));
    }
    for (int i = 0; i < count; ++i) {
        // Row by row from the left: with 4 columns, i = 5 lands in the second column of the second
        // row. i / columns is an integer division.
        frames.push_back({(i % columns) * frameW, (i / columns) * frameH, frameW, frameH});
    }
    return std::make_shared<ImageSheet>(path, std::move(frames));
}

// ---- Sprite -----------------------------------------------------------------------------

Sprite::Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<Sequence> sequences, double w, double h)
    : Image(std::move(sheet), sequences.empty() ? 1 : sequences.front().start, w, h), sequences_(std::move(sequences)) {
    if (!sequences_.empty()) current_ = sequences_.front().name;
}

const Sprite::Sequence* Sprite::current() const {
    for (const auto& s : sequences_) {
        if (s.name == current_) return &s;
    }
    return nullptr;
}

// Shows the first frame of the named sequence and stops there until play() is called. An unknown
// name changes nothing, and a running sequence goes on.
void Sprite::setSequence(const std::string& name) {
    for (const auto& s : sequences_) {
        if (s.name == name) {
            current_ = name;
            setFrame(s.start);
            playing_ = false;
            return;
        }
    }
}

void Sprite::play() {
    const Sequence* s = current();
    if (!s || removed()) return;
    int count = std::max(1, s->count);
    // time covers one pass through the sequence: 800 ms over 8 frames is 100 ms each. The lower
    // bound keeps the division in step() away from zero.
    double frameMs = std::max(1e-3, s->time / count);
    int index = frame() - s->start;
    // Resumes from the frame being shown, but starts over when that frame is outside the sequence
    // or a finite run stands on its last one.
    if (index < 0 || index >= count || (s->loopCount > 0 && index == count - 1)) index = 0;
    setFrame(s->start + index);
    // Dated back so that step() computes the current frame again: at index 3 with 100 ms per frame
    // the start lies 300 ms in the past.
    startedAt_ = time::now() - index * frameMs;
    playing_ = true;
    listenToFrames();
}

void Sprite::pause() { playing_ = false; }

void Sprite::step(double now) {
    if (!playing_) return;
    const Sequence* s = current();
    if (!s) return;
    int count = std::max(1, s->count);
    double frameMs = std::max(1e-3, s->time / count);
    // Counts frames since the start across all passes, so a late call skips ahead instead of
    // slowing down. At 950 ms with 100 ms frames it is 9, and in a sequence of 4 that shows offset
    // 1.
    auto index = static_cast<long long>(std::floor(std::max(0.0, now - startedAt_) / frameMs));
    // A loopCount of 0 or less repeats without end. With 2 passes of 4 frames, index 8 ends the
    // run and the last frame stays.
    if (s->loopCount > 0 && index >= static_cast<long long>(s->loopCount) * count) {
        setFrame(s->start + count - 1);
        playing_ = false;
        return;
    }
    setFrame(s->start + static_cast<int>(index % count));
}

void Sprite::listenToFrames() {
    // A scheduler reset (the clock back at 0) drops every frame listener.
    if (frameListener_ != 0 && time::now() >= listenerSince_) return;
    auto owner = weak_from_this().lock();
    if (!owner) return;  // not held by a shared_ptr: the owner steps it by hand
    // Held weakly, so the registered callback does not keep the sprite alive.
    auto weak = std::weak_ptr<Sprite>(std::static_pointer_cast<Sprite>(owner));
    // The callback needs its own id to unregister, but the id is known only after registration;
    // the shared int carries it in.
    auto id = std::make_shared<int>(0);
    *id = time::addFrameListener([weak, id](const time::FrameEvent& e) {
        auto self = weak.lock();
        if (!self || self->removed()) {
            time::removeFrameListener(*id);
            return;
        }
        self->step(e.time);
    });
    frameListener_ = *id;
    listenerSince_ = time::now();
}

void Sprite::onRemoved() {
    // If the clock has gone back since registration, the listener was already dropped with the
    // reset, so the stored id is not used.
    if (frameListener_ != 0 && time::now() >= listenerSince_) time::removeFrameListener(frameListener_);
    frameListener_ = 0;
    playing_ = false;
}

// ---- NineSlice ----------------------------------------------------------------------------

NineSlice::NineSlice(Look look, double w, double h) : look_(std::move(look)) {
    kind_ = ObjectKind::NineSlice;
    setSize(w, h);
    // Pressing works through an ordinary touch listener, so removeAllListeners() also ends the
    // button's reaction. The list belongs to this object, which is why capturing this is enough.
    addTouchListener([this](const input::TouchEvent& e) { return onTouch(e); });
}

Bounds NineSlice::localBounds() const { return anchoredRect(width_, height_, anchorX, anchorY); }

bool NineSlice::hitsContentPoint(double cx, double cy) const { return DisplayObject::hitsContentPoint(cx, cy); }

void NineSlice::setSize(double w, double h) { DisplayObject::setSize(w, h); }

void NineSlice::setLabel(const std::string& text, const std::string& font, double size, Color rest, Color pressed) {
    rest_ = rest;
    pressedColor_ = pressed;
    if (!label_) {
        TextOptions o;
        o.text = text;
        o.font = font;
        o.fontSize = size;
        o.align = TextAlign::Center;
        label_ = make<Text>(this, o);
    } else {
        label_->setText(text);
        label_->setFont(font, size);
    }
    // Follows the current state, so a label changed while the button is held keeps its pressed
    // colour.
    label_->setFillColor(pressed_ ? pressedColor_ : rest_);
}

void NineSlice::setPressed(bool pressed) {
    pressed_ = pressed;
    if (label_) label_->setFillColor(pressed_ ? pressedColor_ : rest_);
}

// Pressed from the touch's start to its end; while the finger is off the box it
// shows at rest. The button keeps the touch (touch focus) until it ends.
bool NineSlice::onTouch(const input::TouchEvent& e) {
    if (!buttonEnabled) return false;
    switch (e.phase) {
        case input::TouchPhase::Began:
            activeTouch_ = e.id;
            setPressed(true);
            input::setTouchFocus(this, e.id);
            return true;
        case input::TouchPhase::Moved:
            // Touches other than the one that pressed the button are left unhandled, so a second
            // finger moving or lifting does not change its look.
            if (activeTouch_ != e.id) return false;
            setPressed(hitsContentPoint(e.x, e.y));
            return true;
        case input::TouchPhase::Ended:
        case input::TouchPhase::Cancelled:
            if (activeTouch_ != e.id) return false;
            // Back to -1, meaning no touch holds the button; later moves with the old id are then
            // ignored.
            activeTouch_ = -1;
            setPressed(false);
            input::setTouchFocus(nullptr, e.id);
            return true;
    }
    return false;
}

}  // namespace engine::display
