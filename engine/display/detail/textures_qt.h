#pragma once
// Private to the display layer: decoded pictures, fonts, text layouts and the
// transforms of the tree, shared by the object code and the painter.
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QTransform>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"

namespace engine::display {

// A decoded picture. `scale` is the number of pixels per content unit it was
// made for (2 for an "@2x" file, the screen scale for a capture).
struct Texture {
    std::string key;
    QImage image;  // Format_ARGB32_Premultiplied
    double scale = 1;

    // Derived pictures, made on first use and kept for the next frames.
    struct Derived {
        quint32 tint;      // 0xRRGGBB of the tint, 0xFFFFFF = none
        int blurX, blurY;  // blur sigma in pixels of `image` (times 4, rounded)
        QImage image;
        double factor;  // derived pixels per pixel of `image`
    };
    std::vector<Derived> derived;  // most recent first, a few entries
    // The picture to draw for a tint and a blur (sigma in pixels of `image`).
    const Derived& variant(quint32 tint, double sigmaX, double sigmaY);
};

namespace textures {
// The texture of a resource image (variant resolved for the current scale),
// decoded once and again when the file has changed since (rewritten,
// replaced, removed); nullptr when missing (logged once per path). Images
// made before a change keep the picture they were made with.
std::shared_ptr<Texture> forPath(const std::string& path);
// The same for a paint's fills and 9-slice boxes, looked up on every paint: a
// file is checked for a change once per paint (nextPaint), not per look-up.
std::shared_ptr<Texture> forPaint(const std::string& path);
// A paint of the stage (nextFrame) or of an object alone begins.
void nextPaint();
// A stage paint begins: decoded files that no image holds and that neither
// this paint nor the one before looked up are dropped, least recently used
// first, until those left take at most the budget (setKeptUnusedTextureBytes).
// A new decode drops the same way.
void nextFrame();
// Registers a captured picture; the registry holds it only while an image uses it.
std::shared_ptr<Texture> addCapture(QImage image, double scale);
// A file texture or a capture by key, or nullptr.
std::shared_ptr<Texture> find(const std::string& key);
// Forgets decoded files (tests and resource folder changes).
void clear();
}  // namespace textures

// A text's laid-out lines; glyph positions are relative to the text box's
// top-left corner, lines start at x = 0 (alignment is applied when painting).
struct TextLayout {
    struct Line {
        std::vector<QGlyphRun> runs;
        double width = 0;
    };
    QFont font;
    std::vector<Line> lines;
    double width = 0, height = 0;  // natural size

    static const TextLayout& of(const Text& text);
};

// The QFont of a font name (file of the resource folder or family) at a size in content units.
QFont fontFor(const std::string& font, double size);

namespace geometry {
// The object's own transform: its local coordinates -> its parent's child coordinates.
QTransform local(const DisplayObject& object);
// The parent's child coordinates -> content coordinates (identity without a parent).
QTransform parentToContent(const DisplayObject& object);
inline QTransform toContent(const DisplayObject& object) { return local(object) * parentToContent(object); }
inline QRectF rect(const Bounds& b) { return QRectF(b.xMin, b.yMin, b.width(), b.height()); }
Bounds bounds(const QRectF& r);
}  // namespace geometry

}  // namespace engine::display
