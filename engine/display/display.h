#pragma once
// The display-object tree.
//
// Coordinates are content units (the 320 x 480 design area, see stage.h).
// Every object has a position (x, y) in its parent's coordinates and an anchor
// point (0..1 of its own size, 0.5/0.5 = centred on the position). Groups have
// no size of their own: their origin is their position and their children are
// placed relative to it. Containers are groups with a size that clip their
// children; their children are placed relative to the container's centre.
//
// Ownership: a parent owns its children (shared_ptr). Anything else that keeps
// an object (a timer, a transition, a network callback) keeps a
// std::weak_ptr or a WeakHandle and checks it. removeSelf() detaches the object,
// ends its transitions and listeners and marks it (and its children) removed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/events.h"
#include "engine/time/transitions.h"

namespace engine::display {

struct Color {
    double r = 1, g = 1, b = 1, a = 1;  // 0..1
    bool operator==(const Color&) const = default;
};

struct Point {
    double x = 0, y = 0;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

// A fill: nothing, a colour, a linear gradient, or an image stretched (and scaled) over the shape.
struct Paint {
    enum class Kind { None, Solid, Gradient, Image };
    enum class Direction { Down, Up, Left, Right };  // gradient from `color` towards `color2`
    Kind kind = Kind::None;
    Color color;
    Color color2;
    Direction direction = Direction::Down;
    std::string image;  // resource path for Kind::Image
    double imageScaleX = 1, imageScaleY = 1;

    static Paint none() { return {}; }
    static Paint solid(Color c) {
        Paint p;
        p.kind = Kind::Solid;
        p.color = c;
        return p;
    }
    static Paint gradient(Color from, Color to, Direction d = Direction::Down) {
        Paint p;
        p.kind = Kind::Gradient;
        p.color = from;
        p.color2 = to;
        p.direction = d;
        return p;
    }
    static Paint imageFill(std::string path, double sx = 1, double sy = 1) {
        Paint p;
        p.kind = Kind::Image;
        p.image = std::move(path);
        p.imageScaleX = sx;
        p.imageScaleY = sy;
        return p;
    }
};

class Group;
struct TextLayout;  // private to the painter
struct Texture;     // private to the painter

using TouchListener = std::function<bool(const input::TouchEvent&)>;
using TapListener = std::function<bool(const input::TapEvent&)>;

// What an object is, for the painter and for code that walks the tree.
enum class ObjectKind { Group, Container, Rect, RoundedRect, Circle, Line, Text, Image, NineSlice };

class DisplayObject : public time::Animatable, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // ---- transform and appearance (plain fields; read every paint) ----------
    double x = 0, y = 0;
    double anchorX = 0.5, anchorY = 0.5;
    double rotation = 0;            // degrees, clockwise
    double xScale = 1, yScale = 1;  // negative mirrors
    double alpha = 1;
    bool visible = true;
    bool hitTestable = false;  // takes hits even when invisible or at opacity 0
    bool touchEnabled = true;  // false: takes no hits at all (children neither)

    // Fill: a shape's fill, a text's colour, an image's tint (multiplied).
    Paint fill;
    std::optional<Color> stroke;
    double strokeWidth = 0;

    std::string name;  // for debugging and tests
    // Free fields read by generic routers (e.g. the framework's tap router).
    nlohmann::json fields = nlohmann::json::object();

    void setFillColor(Color c) { fill = Paint::solid(c); }
    void setFillColor(double r, double g, double b, double a = 1) { setFillColor(Color{r, g, b, a}); }
    void setStrokeColor(Color c) { stroke = c; }

    // ---- size -------------------------------------------------------------
    // Unscaled size in local units. Groups report the extent of their children.
    virtual double width() const { return width_; }
    virtual double height() const { return height_; }
    virtual void setSize(double w, double h);
    void setWidth(double w) { setSize(w, height()); }
    void setHeight(double h) { setSize(width(), h); }

    // ---- geometry -----------------------------------------------------------
    // The object's axis-aligned bounds in content coordinates.
    Bounds contentBounds() const;
    // The object's own rectangle in local coordinates (before its transform).
    virtual Bounds localBounds() const;
    Point localToContent(double lx, double ly) const;
    Point contentToLocal(double cx, double cy) const;
    // Does a content point hit this object's own shape (children not included)?
    virtual bool hitsContentPoint(double cx, double cy) const;

    // ---- tree ---------------------------------------------------------------
    Group* parent() const { return parent_; }
    void removeSelf();
    bool removed() const { return removed_; }
    void toFront();
    void toBack();
    // Effective visibility: visible with alpha above 0 here and in every parent.
    bool effectivelyVisible() const;
    virtual bool isGroup() const { return false; }
    ObjectKind kind() const { return kind_; }

    // ---- listeners ----------------------------------------------------------
    int addTouchListener(TouchListener listener);
    int addTapListener(TapListener listener);
    void removeTouchListener(int id);
    void removeTapListener(int id);
    void removeAllListeners();
    bool hasTouchListeners() const { return !touchListeners_.empty(); }
    bool hasTapListeners() const { return !tapListeners_.empty(); }
    // Runs the listeners of this object; true when one returned true.
    bool deliverTouch(const input::TouchEvent& event);
    bool deliverTap(const input::TapEvent& event);
    // A wheel turn over the object: true when it used it (a scroll view
    // scrolls); plain objects let it go on to those beneath.
    virtual bool takeWheel(const input::WheelEvent&) { return false; }

    // ---- animation ----------------------------------------------------------
    double animatedValue(time::Property p) const override;
    void setAnimatedValue(time::Property p, double value) override;
    bool animatable() const override { return !removed_; }

    template <class T = DisplayObject>
    std::shared_ptr<T> handle() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

protected:
    friend class Group;
    virtual void onRemoved() {}
    void markRemoved();
    double width_ = 0, height_ = 0;
    ObjectKind kind_ = ObjectKind::Rect;

private:
    Group* parent_ = nullptr;
    bool removed_ = false;
    std::vector<std::pair<int, TouchListener>> touchListeners_;
    std::vector<std::pair<int, TapListener>> tapListeners_;
};

using Handle = std::shared_ptr<DisplayObject>;

// A weak handle that also reports objects that were removed from the display.
template <class T>
class WeakHandle {
public:
    WeakHandle() = default;
    WeakHandle(const std::shared_ptr<T>& p) : p_(p) {}  // NOLINT: implicit on purpose
    // From a handle of a derived type (a Rect into a WeakHandle<DisplayObject>).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    WeakHandle(const std::shared_ptr<U>& p) : p_(std::shared_ptr<T>(p)) {}  // NOLINT: implicit on purpose
    std::shared_ptr<T> lock() const {
        auto p = p_.lock();
        return (p && !p->removed()) ? p : nullptr;
    }
    bool alive() const { return lock() != nullptr; }
    void reset() { p_.reset(); }

private:
    std::weak_ptr<T> p_;
};

class Rect;
class RoundedRect;
class Circle;
class Line;
class Text;
class Image;
class Container;
struct TextOptions;

class Group : public DisplayObject {
public:
    Group();
    ~Group() override;
    bool isGroup() const override { return true; }
    // The extent of the children, in local units.
    double width() const override;
    double height() const override;
    Bounds localBounds() const override;
    bool hitsContentPoint(double, double) const override { return false; }
    // When true the group is placed by its anchor point like other objects
    // (the children's extent is anchored at the position). Off for plain groups.
    bool anchorChildren = false;

    // Inserts a child at the end (on top) or at index (0 = bottom); a child of
    // another group moves here.
    void insert(const Handle& child);
    void insert(std::size_t index, const Handle& child);
    std::size_t numChildren() const { return children_.size(); }
    DisplayObject* child(std::size_t index) const { return children_.at(index).get(); }
    const std::vector<Handle>& children() const { return children_; }
    // Index of a child, or -1.
    int indexOf(const DisplayObject* child) const;
    // Removes every child (each as removeSelf).
    void clear();
    // Where the children's origin lies in this group's local coordinates: (0, 0)
    // for plain groups, the centre for containers and 9-slice boxes, the
    // anchored extent with anchorChildren.
    Point childOrigin() const;
    // The extent of the children in their own coordinates (before childOrigin).
    Bounds childrenExtent() const;

    // Builders: create a child at the top of this group.
    std::shared_ptr<Group> addGroup();
    std::shared_ptr<Container> addContainer(double w, double h);
    std::shared_ptr<Rect> addRect(double x, double y, double w, double h);
    std::shared_ptr<RoundedRect> addRoundedRect(double x, double y, double w, double h, double radius);
    std::shared_ptr<Circle> addCircle(double x, double y, double radius);
    std::shared_ptr<Line> addLine(double x1, double y1, double x2, double y2);
    std::shared_ptr<Text> addText(const TextOptions& options);
    // An image from the resource folder (or an absolute path) at w x h; 0 x 0 = its natural size.
    std::shared_ptr<Image> addImage(const std::string& path, double w = 0, double h = 0);

protected:
    void onRemoved() override;

private:
    friend class DisplayObject;
    void detach(DisplayObject* child);
    std::vector<Handle> children_;
};

// Clips its children to its width x height; children are relative to its centre.
class Container : public Group {
public:
    Container(double w, double h);
    double width() const override { return width_; }
    double height() const override { return height_; }
    Bounds localBounds() const override;
    bool hitsContentPoint(double cx, double cy) const override;
};

class Rect : public DisplayObject {
public:
    Rect(double w, double h);
};

class RoundedRect : public DisplayObject {
public:
    RoundedRect(double w, double h, double radius);
    double radius;
};

class Circle : public DisplayObject {
public:
    explicit Circle(double radius);
    void setSize(double w, double h) override;
    bool hitsContentPoint(double cx, double cy) const override;
    double radius;
};

// A polyline; points are relative to the first point, which lies at (x, y).
class Line : public DisplayObject {
public:
    Line(double x1, double y1, double x2, double y2);
    void append(double px, double py);
    Bounds localBounds() const override;
    std::vector<Point> points;  // local, points[0] is (0, 0)
};

enum class TextAlign { Left, Center, Right };

// The platform's own faces: "" names the system font, kSystemBoldFont its bold face.
inline constexpr const char* kSystemBoldFont = "system:bold";

struct TextOptions {
    std::string text;
    double x = 0, y = 0;
    // A font file of the resource folder ("Kanit-Regular.ttf"), a family name,
    // "" (the system font) or kSystemBoldFont.
    std::string font;
    double fontSize = 14;
    double width = 0;   // wrap width; 0 = one line per "\n"
    double height = 0;  // 0 = as tall as the text
    TextAlign align = TextAlign::Left;
};

// The width of a text set on one line in a font (as Text measures it), content units.
double textWidth(const std::string& text, const std::string& font, double fontSize);
// The text as it fits on one line in maxWidth: itself when it fits, else cut
// after a whole letter (never inside a character or between a letter and its
// marks), trailing spaces dropped, with "…" after it; "" when not even
// the ellipsis fits.
std::string fitText(const std::string& text, const std::string& font, double fontSize, double maxWidth);

class Text : public DisplayObject {
public:
    explicit Text(const TextOptions& options);
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& font() const { return font_; }
    void setFont(const std::string& font, double size);
    double fontSize() const { return fontSize_; }
    TextAlign align = TextAlign::Left;
    double wrapWidth() const { return wrapWidth_; }
    // Measured size (wrapped), or the given size.
    double width() const override;
    double height() const override;
    void setSize(double w, double h) override;

private:
    friend struct TextLayout;
    void measure() const;
    std::string text_, font_;
    double fontSize_ = 14, wrapWidth_ = 0, fixedHeight_ = 0;
    mutable bool measured_ = false;
    mutable double measuredW_ = 0, measuredH_ = 0;

public:
    // Internal: the cached layout (lines and glyphs), built on first use.
    mutable std::shared_ptr<TextLayout> layout_;
};

// An image file, or a frame of an image sheet, or a captured picture.
class ImageSheet;

class Image : public DisplayObject {
public:
    // path: resource-relative or absolute. w x h = 0 x 0 takes the natural size.
    Image(const std::string& path, double w, double h);
    // A frame (1-based) of a sheet.
    Image(std::shared_ptr<ImageSheet> sheet, int frame, double w, double h);
    const std::string& path() const { return path_; }
    bool loaded() const;  // false when the file was missing
    // The blur filter (Gaussian-like): blur sizes in content units (about twice
    // the Gaussian's sigma); 0 = none. Animatable as BlurX / BlurY.
    double blurX = 0, blurY = 0;
    // Internal: the picture's key in the texture cache.
    const std::string& textureKey() const { return key_; }
    const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
    int frame() const { return frame_; }
    void setFrame(int frame) { frame_ = frame; }
    // Used by capture: wraps an already cached picture.
    static std::shared_ptr<Image> fromTexture(const std::string& key, double w, double h);
    // Internal: the decoded picture (nullptr when missing).
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    Image();
    std::string path_, key_;
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<ImageSheet> sheet_;
    int frame_ = 0;
};

// An image cut into frames (pixel rectangles of the file at 1x).
class ImageSheet {
public:
    struct Frame {
        double x, y, width, height;
    };
    ImageSheet(std::string path, std::vector<Frame> frames);
    // A grid of equal frames, row by row.
    static std::shared_ptr<ImageSheet> grid(const std::string& path, double frameW, double frameH, int count);
    const std::string& path() const { return path_; }
    const std::vector<Frame>& frames() const { return frames_; }

private:
    std::string path_;
    std::vector<Frame> frames_;
};

// A sprite plays named frame sequences of a sheet.
class Sprite : public Image {
public:
    struct Sequence {
        std::string name;
        int start = 1, count = 1;  // frames start .. start+count-1
        double time = 1000;        // ms for the whole sequence
        int loopCount = 0;         // 0 = forever
    };
    Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<Sequence> sequences, double w, double h);
    void setSequence(const std::string& name);
    void play();
    void pause();
    bool playing() const { return playing_; }
    const std::string& sequence() const { return current_; }
    // Advances the animation to engine time `now` (called every frame).
    void step(double now);

protected:
    void onRemoved() override;

private:
    const Sequence* current() const;
    void listenToFrames();
    std::vector<Sequence> sequences_;
    std::string current_;
    bool playing_ = false;
    double startedAt_ = 0;
    int frameListener_ = 0;
    double listenerSince_ = 0;  // engine time the frame listener was added
};

// A box drawn from nine frames of a sheet (corners kept, edges and centre
// stretched), with an optional label; as a button it shows a second set of
// nine frames and the label's pressed colour while pressed.
class NineSlice : public Group {
public:
    struct Look {
        std::shared_ptr<ImageSheet> sheet;
        int firstFrame = 1;         // frames firstFrame .. firstFrame+8, row by row
        int pressedFirstFrame = 0;  // 0 = no pressed look
    };
    NineSlice(Look look, double w, double h);
    double width() const override { return width_; }
    double height() const override { return height_; }
    Bounds localBounds() const override;
    bool hitsContentPoint(double cx, double cy) const override;
    void setSize(double w, double h) override;
    void setLabel(const std::string& text, const std::string& font, double size, Color rest, Color pressed);
    std::shared_ptr<Text> label() const { return label_; }
    bool pressed() const { return pressed_; }
    void setPressed(bool pressed);
    const Look& look() const { return look_; }
    // false: the box does not react to touches (a plain 9-slice box).
    bool buttonEnabled = true;

private:
    bool onTouch(const input::TouchEvent& event);
    Look look_;
    bool pressed_ = false;
    int activeTouch_ = -1;  // the touch that pressed the button, -1 = none
    std::shared_ptr<Text> label_;
    Color rest_, pressedColor_;
};

// Creates an object; with a parent, it is inserted at the top of the parent.
template <class T, class... Args>
std::shared_ptr<T> make(Group* parent, Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    if (parent) parent->insert(object);
    return object;
}

}  // namespace engine::display
