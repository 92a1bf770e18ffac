// The painter: draws the display tree with one QPainter, to a window or an image.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "engine/display/detail/painter_qt.h"
#include "engine/display/detail/textures_qt.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"

namespace engine::display {

namespace {

// Values outside 0..1 saturate at the nearest end. The extra alpha multiplies the colour's own
// before clamping: 0.8 with alpha 0.5 gives 0.4.
QColor qcolor(const Color& c, double alpha = 1) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.a * alpha, 0.0, 1.0)));
}

// Packs a solid colour as 0xRRGGBB; (1, 0.5, 0) becomes 0xFF8000. Other fills give white, which
// drawImage takes as no tint. Alpha is left out because drawImage applies it as opacity.
quint32 tintOf(const Paint& p) {
    if (p.kind != Paint::Kind::Solid) return 0xFFFFFFu;
    auto channel = [](double v) { return static_cast<quint32>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (channel(p.color.r) << 16) | (channel(p.color.g) << 8) | channel(p.color.b);
}

QBrush brushFor(const Paint& paint, const QRectF& r) {
    switch (paint.kind) {
        case Paint::Kind::None: return Qt::NoBrush;
        case Paint::Kind::Solid: return QBrush(qcolor(paint.color));
        case Paint::Kind::Gradient: {
            QPointF from, to;
            switch (paint.direction) {
                case Paint::Direction::Down: from = r.topLeft(), to = r.bottomLeft(); break;
                case Paint::Direction::Up: from = r.bottomLeft(), to = r.topLeft(); break;
                case Paint::Direction::Right: from = r.topLeft(), to = r.topRight(); break;
                case Paint::Direction::Left: from = r.topRight(), to = r.topLeft(); break;
            }
            QLinearGradient g(from, to);
            g.setColorAt(0, qcolor(paint.color));
            g.setColorAt(1, qcolor(paint.color2));
            return QBrush(g);
        }
        case Paint::Kind::Image: {
            auto tex = textures::forPaint(paint.image);
            if (!tex || tex->image.isNull()) return Qt::NoBrush;
            QBrush brush(tex->image);
            // Stretched over the shape, scaled about its centre.
            QTransform t;
            // QTransform applies the last call first: the picture's centre moves to the origin, is
            // scaled, then moves to the centre of r. With a 200 px picture, a rectangle 100 wide
            // and imageScaleX 1 the factor is 0.5, so the picture's right edge lands 50 units
            // right of the centre. At a smaller scale the brush repeats the picture over the rest
            // of the shape.
            t.translate(r.center().x(), r.center().y());
            t.scale(r.width() * paint.imageScaleX / tex->image.width(),
                    r.height() * paint.imageScaleY / tex->image.height());
            t.translate(-tex->image.width() / 2.0, -tex->image.height() / 2.0);
            brush.setTransform(t);
            return brush;
        }
    }
    return Qt::NoBrush;
}

QPen penFor(const DisplayObject& o) {
    // Width 0 must give no pen at all, since Qt draws a zero-width pen as a one-pixel line.
    if (!o.stroke || o.strokeWidth <= 0) return Qt::NoPen;
    QPen pen(qcolor(*o.stroke), o.strokeWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void drawImage(QPainter& p, const Image& img, const QRectF& target) {
    const auto& tex = img.texture();
    if (!tex || tex->image.isNull()) return;
    QRectF source(0, 0, tex->image.width(), tex->image.height());
    if (const auto& sheet = img.sheet()) {
        int f = img.frame();
        // Frames count from 1; a number outside the sheet draws nothing.
        if (f < 1 || f > static_cast<int>(sheet->frames().size())) return;
        const auto& fr = sheet->frames()[static_cast<std::size_t>(f - 1)];
        // Frame rectangles are in the sheet's own units, and tex->scale turns them into pixels of
        // the loaded picture.
        source = QRectF(fr.x * tex->scale, fr.y * tex->scale, fr.width * tex->scale, fr.height * tex->scale);
    }
    quint32 tint = tintOf(img.fill);
    double tintAlpha = img.fill.kind == Paint::Kind::Solid ? img.fill.color.a : 1;
    if (tintAlpha <= 0) return;
    // Blur sizes are content units; sigma is half the size, in the picture's pixels.
    double sigmaX = img.blurX * 0.5 * (target.width() > 0 ? source.width() / target.width() : 1);
    // A blur of 10 on a 200 px source shown 100 units high gives 10 * 0.5 * 2 = 10 px. An empty
    // target uses a ratio of 1 to avoid dividing by zero.
    double sigmaY = img.blurY * 0.5 * (target.height() > 0 ? source.height() / target.height() : 1);
    const QImage* picture = &tex->image;
    // White with a sigma up to 0.1 uses the picture as it is. A variant can differ in size by its
    // factor, so the source rectangle is scaled with it to select the same part.
    if (tint != 0xFFFFFFu || sigmaX > 0.1 || sigmaY > 0.1) {
        const auto& v = tex->variant(tint, sigmaX > 0.1 ? sigmaX : 0, sigmaY > 0.1 ? sigmaY : 0);
        picture = &v.image;
        source = QRectF(source.x() * v.factor, source.y() * v.factor, source.width() * v.factor,
                        source.height() * v.factor);
    }
    // Multiplies the opacity set by paintNode. It isn't put back here because paintNode sets the
    // opacity anew before the next object draws.
    if (tintAlpha < 1) p.setOpacity(p.opacity() * tintAlpha);
    p.drawImage(target, *picture, source);
}

// Draws nine consecutive frames, row by row from the top-left corner, into a 3 by 3 grid over r.
// Corner frames 0, 2 and 6 alone give the border sizes; the other frames are stretched to fit.
void drawNineSlice(QPainter& p, const NineSlice& box, const QRectF& r) {
    const auto& look = box.look();
    if (!look.sheet) return;
    auto tex = textures::forPaint(look.sheet->path());
    if (!tex || tex->image.isNull()) return;
    int first = box.pressed() && look.pressedFirstFrame > 0 ? look.pressedFirstFrame : look.firstFrame;
    const auto& frames = look.sheet->frames();
    if (first < 1 || first + 8 > static_cast<int>(frames.size())) return;
    auto fr = [&](int i) { return frames[static_cast<std::size_t>(first - 1 + i)]; };
    // Corners keep their size (shrunk together when the box is smaller than two corners).
    double left = fr(0).width, right = fr(2).width, top = fr(0).height, bottom = fr(6).height;
    // Borders of 20 and 20 in a box 30 wide get k = 0.75 and become 15 each, which leaves a middle
    // column of width 0 that the loop skips.
    if (left + right > r.width() && left + right > 0) {
        double k = r.width() / (left + right);
        left *= k, right *= k;
    }
    if (top + bottom > r.height() && top + bottom > 0) {
        double k = r.height() / (top + bottom);
        top *= k, bottom *= k;
    }
    const double xs[4] = {r.left(), r.left() + left, r.right() - right, r.right()};
    const double ys[4] = {r.top(), r.top() + top, r.bottom() - bottom, r.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            auto f = fr(row * 3 + col);
            QRectF target(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            if (target.width() <= 0 || target.height() <= 0) continue;
            QRectF source(f.x * tex->scale, f.y * tex->scale, f.width * tex->scale, f.height * tex->scale);
            p.drawImage(target, tex->image, source);
        }
    }
}

void drawText(QPainter& p, const Text& text, const QRectF& box) {
    const TextLayout& layout = TextLayout::of(text);
    if (text.fill.kind == Paint::Kind::None) return;
    if (text.fill.kind == Paint::Kind::Solid) {
        QColor color = qcolor(text.fill.color);
        if (color.alpha() == 0) return;
        p.setPen(color);
    } else {
        // Gradients and pictures fill the glyphs through the pen, laid over the text's box.
        p.setPen(QPen(brushFor(text.fill, box), 1));
    }
    const double boxWidth = box.width();
    for (const auto& line : layout.lines) {
        // Each line is aligned on its own: 60 wide in a box of 100 shifts by 20 when centred and
        // 40 when right-aligned. A line wider than the box gets a negative shift and starts left
        // of it.
        double dx = 0;
        if (text.align == TextAlign::Center) dx = (boxWidth - line.width) / 2;
        else if (text.align == TextAlign::Right) dx = boxWidth - line.width;
        // Every line is drawn from the box's top, so its vertical place has to be in the glyph
        // positions of its runs.
        for (const auto& run : line.runs) p.drawGlyphRun(QPointF(box.left() + dx, box.top()), run);
    }
}

// A rounded rectangle or a circle, drawn directly.
void drawCurved(QPainter& p, const DisplayObject& o, const QRectF& r, double radius) {
    p.setPen(penFor(o));
    p.setBrush(brushFor(o.fill, r));
    if (o.kind() == ObjectKind::Circle) p.drawEllipse(r.center(), radius, radius);
    else p.drawRoundedRect(r, radius, radius);
}

// Small curved shapes with a plain fill are drawn once into a picture and then
// copied: the rasteriser's set-up for a curve costs far more than the copy.
// Pictures are kept per size, colours and quarter-pixel offset, so a shape that
// stays still hits the cache each frame and a moving one is off by at most 1/8 px.
class ShapeCache {
public:
    // Returns true when the shape is dealt with, including when it has no area, and false when the
    // caller must use drawCurved. The painter's opacity isn't part of the key: it acts when the
    // picture is copied, so a fading shape keeps using one picture.
    bool draw(QPainter& p, const DisplayObject& o, const QRectF& r, double radius) {
        // Device pixels (a high-density window scales the painter's device).
        const QTransform t = p.deviceTransform();
        // The key holds one fill colour, so it can't tell gradients or picture fills apart.
        if (o.fill.kind != Paint::Kind::Solid && o.fill.kind != Paint::Kind::None) return false;
        double sx = std::abs(t.m11()), sy = std::abs(t.m22());
        QRectF dev;
        if (t.type() <= QTransform::TxScale) {
            dev = t.mapRect(r);
        } else if (o.kind() == ObjectKind::Circle && isSimilarity(t)) {
            // A circle looks the same turned: only its centre and scale matter.
            sx = sy = std::hypot(t.m11(), t.m12());
            QPointF c = t.map(r.center());
            dev = QRectF(c.x() - r.width() * sx / 2, c.y() - r.height() * sy / 2, r.width() * sx, r.height() * sy);
        } else {
            return false;  // turned or sheared: drawn directly
        }
        const bool stroked = o.stroke && o.strokeWidth > 0;
        // Room for the half of the stroke outside the outline plus one pixel for smoothed edges:
        // width 3 at scale 2 gives 3 + 1 = 4.
        const double pad = std::ceil((stroked ? o.strokeWidth * std::max(sx, sy) / 2 : 0) + 1);
        // Leaving here for an empty shape also keeps a zero scale away from the matrix inversions
        // below.
        if (dev.width() <= 0 || dev.height() <= 0) return true;
        if (dev.width() > kMaxSide || dev.height() > kMaxSide || dev.width() * dev.height() > kMaxArea) return false;

        const double left = dev.left() - pad, top = dev.top() - pad;
        double ix = std::floor(left), iy = std::floor(top);
        // Splits the position into a whole pixel and a quarter step. A left of 10.37 gives ix 10
        // and qx 1; 10.9 rounds to 4 quarters, which becomes ix 11 and qx 0. The carry keeps qx
        // and qy within 0..3.
        int qx = static_cast<int>(std::lround((left - ix) * 4)), qy = static_cast<int>(std::lround((top - iy) * 4));
        if (qx == 4) qx = 0, ix += 1;
        if (qy == 4) qy = 0, iy += 1;
        // Sizes are kept in steps of 1/64 pixel, so tiny rounding differences between frames
        // rarely cause a new picture.
        auto q = [](double v) { return static_cast<qint64>(std::llround(v * 64)); };
        Key key{static_cast<int>(o.kind()),
                q(dev.width()),
                q(dev.height()),
                q(radius * std::min(sx, sy)),
                q(stroked ? o.strokeWidth * std::max(sx, sy) : 0),
                o.fill.kind == Paint::Kind::Solid ? qcolor(o.fill.color).rgba64() : QRgba64(),
                stroked ? qcolor(*o.stroke).rgba64() : QRgba64(),
                qx,
                qy};
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            // The budget is checked before the new picture is counted, so the total can pass it by
            // one picture.
            if (pixels_ > kBudget && !evict()) return false;
            QImage img(static_cast<int>(std::ceil(dev.width() + 2 * pad + 1)),
                       static_cast<int>(std::ceil(dev.height() + 2 * pad + 1)), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            // Read from the last call up: the shape's top-left goes to the origin, is scaled to
            // device pixels, then moves in by the padding and the quarter step.
            ip.translate(qx / 4.0 + pad, qy / 4.0 + pad);
            ip.scale(sx, sy);
            ip.translate(-r.left(), -r.top());  // the shape's own rectangle, unturned
            drawCurved(ip, o, r, radius);
            // Painting must end before the image is moved into the entry.
            ip.end();
            pixels_ += static_cast<qint64>(img.width()) * img.height();
            it = entries_.emplace(key, Entry{std::move(img), frame_}).first;
        }
        it->second.used = frame_;
        // What remains of t without the world transform is what Qt adds for the paint device, such
        // as a pixel ratio. With its inverse as the world transform, one unit is one device pixel:
        // at ratio 2 the inverse scales by 0.5, so (ix, iy) hits exactly that pixel and the
        // picture is copied unscaled.
        const QTransform world = p.worldTransform();
        const QTransform device = world.inverted() * t;  // logical -> device pixels
        p.setWorldTransform(device.inverted());
        p.drawImage(QPointF(ix, iy), it->second.image);
        p.setWorldTransform(world);
        return true;
    }

    void nextFrame() { ++frame_; }

    // Rotation and uniform scale (mirroring allowed), nothing else.
    static bool isSimilarity(const QTransform& t) {
        if (t.type() > QTransform::TxRotate) return false;
        // Compares the squared lengths of the two axes and their dot product, relative to size.
        // Scale 2 turned by 30 degrees gives 4, 4 and 0 and passes; scales 2 and 3 give 4 and 9
        // and fail.
        const double a = t.m11() * t.m11() + t.m12() * t.m12(), b = t.m21() * t.m21() + t.m22() * t.m22();
        const double dot = t.m11() * t.m21() + t.m12() * t.m22();
        return std::abs(a - b) <= 1e-9 * std::max(a, b) && std::abs(dot) <= 1e-9 * std::max(a, b);
    }

private:
    static constexpr double kMaxSide = 512, kMaxArea = 65536;
    static constexpr qint64 kBudget = 4 << 20;  // pixels (16 MB)

    // Whatever changes a picture's pixels belongs in here and in operator==, or shapes that look
    // different would share one picture.
    struct Key {
        int kind;
        qint64 w, h, radius, strokeWidth;
        QRgba64 fill, stroke;
        int qx, qy;
        bool operator==(const Key& k) const {
            return kind == k.kind && w == k.w && h == k.h && radius == k.radius && strokeWidth == k.strokeWidth &&
                   fill == k.fill && stroke == k.stroke && qx == k.qx && qy == k.qy;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<qint64>()(k.w * 1315423911LL ^ k.h * 2654435761LL ^ k.radius * 97 ^
                                                k.strokeWidth);
            h ^= std::hash<quint64>()(quint64(k.fill) * 31 + quint64(k.stroke)) + 0x9e3779b9 + (h << 6) + (h >> 2);
            return h ^ static_cast<std::size_t>(k.kind * 131 + k.qx * 7 + k.qy);
        }
    };
    struct Entry {
        QImage image;
        long long used;
    };

    // Drops pictures not used in the last frames; false when all are in use.
    bool evict() {
        qint64 before = pixels_;
        for (auto it = entries_.begin(); it != entries_.end();) {
            // At frame 10 this drops pictures last used in frame 7 or earlier. Keeping the recent
            // ones stops a frame from rebuilding what it just drew.
            if (frame_ - it->second.used > 2) {
                pixels_ -= static_cast<qint64>(it->second.image.width()) * it->second.image.height();
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        // False also when something was dropped but the total is still over budget.
        return pixels_ < before && pixels_ <= kBudget;
    }

    std::unordered_map<Key, Entry, KeyHash> entries_;
    qint64 pixels_ = 0;
    long long frame_ = 0;
};

// One cache serves windows, captures and files alike. It has no lock, so only one thread at a time
// may paint.
ShapeCache& shapes() {
    static ShapeCache cache;
    return cache;
}

// The parent transform maps the parent's units to the painter's, and parentAlpha is the product of
// the alphas above. Nodes set both absolutely, so siblings need no save and restore. Alpha reaches
// each leaf separately: overlapping children of a half-transparent group show through one another.
void paintNode(QPainter& p, const DisplayObject& o, const QTransform& parent, double parentAlpha) {
    if (!o.visible) return;
    const double a = parentAlpha * o.alpha;
    if (a <= 0) return;
    const QTransform t = geometry::local(o) * parent;
    const ObjectKind kind = o.kind();

    if (o.isGroup()) {
        const auto& g = static_cast<const Group&>(o);
        const bool clips = kind == ObjectKind::Container;
        // The box's own frames go down first, so its children appear on top of them.
        if (kind == ObjectKind::NineSlice) {
            p.setTransform(t);
            p.setOpacity(a);
            drawNineSlice(p, static_cast<const NineSlice&>(o), geometry::rect(o.localBounds()));
        }
        if (g.children().empty()) return;
        // The transform is set before the clip because the rectangle is in the group's own units.
        // Inside another container the clips intersect, so a child shows only where both allow it;
        // restore lifts just this one.
        if (clips) {
            p.save();
            p.setTransform(t);
            p.setClipRect(geometry::rect(o.localBounds()), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        Point origin = g.childOrigin();
        // The left factor applies first: children's coordinates shift by the child origin, then go
        // through the group's own transform.
        const QTransform ct = (origin.x != 0 || origin.y != 0) ? QTransform::fromTranslate(origin.x, origin.y) * t : t;
        for (const auto& c : g.children()) paintNode(p, *c, ct, a);
        if (clips) p.restore();
        return;
    }

    p.setTransform(t);
    p.setOpacity(a);
    const QRectF r = geometry::rect(o.localBounds());
    switch (kind) {
        case ObjectKind::Rect:
            p.setPen(penFor(o));
            p.setBrush(brushFor(o.fill, r));
            p.drawRect(r);
            break;
        case ObjectKind::RoundedRect: {
            // Limited to half the shorter side: a 100 by 20 box with radius 15 uses 10.
            double radius = std::min(static_cast<const RoundedRect&>(o).radius, std::min(r.width(), r.height()) / 2);
            if (!shapes().draw(p, o, r, radius)) drawCurved(p, o, r, radius);
            break;
        }
        case ObjectKind::Circle: {
            double radius = static_cast<const Circle&>(o).radius;
            if (!shapes().draw(p, o, r, radius)) drawCurved(p, o, r, radius);
            break;
        }
        case ObjectKind::Line: {
            const auto& pts = static_cast<const Line&>(o).points;
            if (pts.size() < 2) break;
            p.setPen(penFor(o));
            p.setBrush(Qt::NoBrush);
            QVarLengthArray<QPointF, 16> q;
            for (const auto& pt : pts) q.append(QPointF(pt.x, pt.y));
            p.drawPolyline(q.constData(), static_cast<int>(q.size()));
            break;
        }
        case ObjectKind::Text: drawText(p, static_cast<const Text&>(o), r); break;
        case ObjectKind::Image: drawImage(p, static_cast<const Image&>(o), r); break;
        default: break;
    }
}

void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// The stage's transform on a screen-sized device: content units -> pixels.
QTransform stageTransform() {
    const ContentArea& ca = contentArea();
    QTransform t;
    // The translation applies first. With origin x -20 and scale 2, content x -20 lands on pixel 0
    // and content x 0 on pixel 40.
    t.scale(ca.scale, ca.scale);
    t.translate(-ca.screenOriginX, -ca.screenOriginY);
    return t;
}

QImage renderStage() {
    const ContentArea& ca = contentArea();
    // At least one pixel each way, so a zero screen size still gives a picture. It needs no fill,
    // as paintStage covers it in black first.
    QImage img(std::max(1, static_cast<int>(std::lround(ca.pixelWidth))),
               std::max(1, static_cast<int>(std::lround(ca.pixelHeight))), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    qt::paintStage(p);
    p.end();
    return img;
}

// Paints an object alone into a transparent picture of its content bounds.
QImage renderObject(const DisplayObject& object, double scale, Bounds& bounds) {
    bounds = object.contentBounds();
    // The small subtraction absorbs rounding noise: 100.0000001 gives 100 pixels, not 101.
    int w = static_cast<int>(std::ceil(bounds.width() * scale - 1e-6));
    int h = static_cast<int>(std::ceil(bounds.height() * scale - 1e-6));
    // The bounds are already set here, which captureObject relies on when it gets a null image.
    if (w <= 0 || h <= 0) return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(scale, scale);
    p.translate(-bounds.xMin, -bounds.yMin);
    qt::paintObject(p, object);
    p.end();
    return img;
}

bool save(const QImage& img, const std::string& file) {
    if (img.isNull()) return false;
    std::error_code ec;
    auto dir = std::filesystem::path(file).parent_path();
    // An error is ignored here; if the folder is missing, the save below fails and reports it.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    return img.save(QString::fromStdString(file), "PNG");
}

bool saveJpeg(const QImage& img, const std::string& file, double quality) {
    if (img.isNull()) return false;
    std::error_code ec;
    auto dir = std::filesystem::path(file).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    // JPEG has no transparency: paint over white.
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, img);
    }
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    return flat.save(QString::fromStdString(file), "JPEG", q);
}

}  // namespace

namespace qt {

void paintStage(QPainter& painter) {
    prepare(painter);
    // The caller's transform is read before the reset and applied after the stage's own. The black
    // fill runs untransformed so that it covers the whole device.
    const QTransform device = painter.worldTransform();
    painter.save();
    painter.resetTransform();
    painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), Qt::black);
    // The frame advances before painting, so shapes drawn below count as used in this frame.
    shapes().nextFrame();
    textures::nextFrame();
    paintNode(painter, stage().root(), stageTransform() * device, 1);
    painter.restore();
}

// Draws over what is already there, without clearing. The object's own visibility and alpha count,
// but those of its ancestors don't, nor do their clips; their placement comes in through
// parentToContent.
void paintObject(QPainter& painter, const DisplayObject& object) {
    prepare(painter);
    textures::nextPaint();
    const QTransform device = painter.worldTransform();
    painter.save();
    paintNode(painter, object, geometry::parentToContent(object) * device, 1);
    painter.restore();
}

}  // namespace qt

struct StageFrame::Picture {
    QImage image;
};

StageFrame::StageFrame(int pixelWidth, int pixelHeight)
    : picture_(std::make_unique<Picture>(
          Picture{QImage(std::max(1, pixelWidth), std::max(1, pixelHeight), QImage::Format_ARGB32_Premultiplied)})) {}

// Has to come after Picture is complete, for unique_ptr to delete it.
StageFrame::~StageFrame() = default;

// The scale comes from contentArea(), not from this picture's size, so the two must match for the
// stage to fill the frame.
void StageFrame::paint() {
    QPainter p(&picture_->image);
    qt::paintStage(p);
}

bool writeStagePng(const std::string& file) { return save(renderStage(), file); }

bool writeObjectPng(const DisplayObject& object, const std::string& file, double scale) {
    Bounds b;
    return save(renderObject(object, scale > 0 ? scale : 2, b), file);
}

bool writeStageJpeg(const std::string& file, double quality) { return saveJpeg(renderStage(), file, quality); }

bool writeObjectJpeg(const DisplayObject& object, const std::string& file, double quality, double scale) {
    Bounds b;
    return saveJpeg(renderObject(object, scale > 0 ? scale : contentArea().scale, b), file, quality);
}

std::shared_ptr<Image> captureStage(Group* parent) {
    const ContentArea& ca = contentArea();
    auto tex = textures::addCapture(renderStage(), ca.scale);
    auto image = Image::fromTexture(tex->key, ca.visibleWidth, ca.visibleHeight);
    // The position is the image's centre: a visible width of 360 starting at x -20 gives -20 + 180
    // = 160.
    image->x = ca.screenOriginX + ca.visibleWidth / 2;
    image->y = ca.screenOriginY + ca.visibleHeight / 2;
    if (parent) parent->insert(image);
    return image;
}

std::shared_ptr<Image> captureObject(const DisplayObject& object, Group* parent) {
    const ContentArea& ca = contentArea();
    Bounds b;
    QImage img = renderObject(object, ca.scale, b);
    if (img.isNull()) {  // nothing to see: an empty picture keeps the result usable
        img = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
    }
    auto tex = textures::addCapture(img, ca.scale);
    auto image = Image::fromTexture(tex->key, b.width(), b.height());
    // These are content coordinates and aren't converted here, so the capture covers the original
    // where the parent's coordinates match the content's.
    image->x = (b.xMin + b.xMax) / 2;
    image->y = (b.yMin + b.yMax) / 2;
    if (parent) parent->insert(image);
    return image;
}

Color stagePixel(double x, double y) {
    const ContentArea& ca = contentArea();
    QImage img = renderStage();
    // Floor rather than a plain cast: with origin -20 and scale 2, x -20.3 gives -0.6, which
    // floors to -1 and counts as outside, while a cast would give pixel 0. Outside points return
    // alpha 0, which no painted pixel has over the opaque black background.
    int px = static_cast<int>(std::floor((x - ca.screenOriginX) * ca.scale));
    int py = static_cast<int>(std::floor((y - ca.screenOriginY) * ca.scale));
    if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) return {0, 0, 0, 0};
    QColor c = img.pixelColor(px, py);
    return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

}  // namespace engine::display
