// Decoded pictures (with their tinted and blurred variants), fonts and text layouts.
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/display/textures_qt.h"

namespace engine::display {

// ---- blur and tint ------------------------------------------------------------------

namespace {

// One box-blur pass of radius r along rows (horizontal) or columns, edges clamped.
void boxPass(QImage& img, int r, bool horizontal) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w, len = horizontal ? w : h;
    const int stride = horizontal ? 1 : static_cast<int>(img.bytesPerLine() / 4);
    std::vector<quint32> line(static_cast<std::size_t>(len));
    const int div = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        quint32* p = horizontal ? reinterpret_cast<quint32*>(img.scanLine(l)) : reinterpret_cast<quint32*>(img.bits()) + l;
        for (int i = 0; i < len; ++i) line[static_cast<std::size_t>(i)] = p[i * stride];
        auto at = [&](int i) { return line[static_cast<std::size_t>(std::clamp(i, 0, len - 1))]; };
        int sa = 0, sr = 0, sg = 0, sb = 0;
        for (int i = -r; i <= r; ++i) {
            quint32 c = at(i);
            sa += c >> 24, sr += (c >> 16) & 0xff, sg += (c >> 8) & 0xff, sb += c & 0xff;
        }
        for (int i = 0; i < len; ++i) {
            p[i * stride] = (quint32(sa / div) << 24) | (quint32(sr / div) << 16) | (quint32(sg / div) << 8) | quint32(sb / div);
            quint32 in = at(i + r + 1), out = at(i - r);
            sa += int(in >> 24) - int(out >> 24);
            sr += int((in >> 16) & 0xff) - int((out >> 16) & 0xff);
            sg += int((in >> 8) & 0xff) - int((out >> 8) & 0xff);
            sb += int(in & 0xff) - int(out & 0xff);
        }
    }
}

// Three box passes approximate a Gaussian of the given sigma.
int boxRadius(double sigma) {
    if (sigma <= 0) return 0;
    double w = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    return std::max(0, static_cast<int>(std::lround((w - 1) / 2)));
}

// Blurs by shrinking the picture until sigma is a few pixels, then box passes.
// Returns the blurred picture (smaller) and its size relative to the source.
QImage blurred(const QImage& src, double sigmaX, double sigmaY, double& factor) {
    constexpr double kSigmaAtScale = 2.5;
    double fx = std::max(1.0, sigmaX / kSigmaAtScale), fy = std::max(1.0, sigmaY / kSigmaAtScale);
    // One factor keeps the picture's aspect so source rectangles map simply.
    double f = std::max(fx, fy);
    int w = std::max(1, static_cast<int>(std::lround(src.width() / f)));
    int h = std::max(1, static_cast<int>(std::lround(src.height() / f)));
    QImage img = (w == src.width() && h == src.height())
                     ? src.copy()
                     : src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    factor = static_cast<double>(w) / src.width();
    int rx = boxRadius(sigmaX * factor), ry = boxRadius(sigmaY * factor);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, rx, true);
        boxPass(img, ry, false);
    }
    return img;
}

QImage tinted(const QImage& src, quint32 tint) {
    QImage img = src.copy();
    const quint32 tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
    for (int yy = 0; yy < img.height(); ++yy) {
        auto* p = reinterpret_cast<quint32*>(img.scanLine(yy));
        for (int xx = 0; xx < img.width(); ++xx) {
            quint32 c = p[xx];
            p[xx] = (c & 0xff000000u) | ((((c >> 16) & 0xff) * tr / 255) << 16) | ((((c >> 8) & 0xff) * tg / 255) << 8) |
                    ((c & 0xff) * tb / 255);
        }
    }
    return img;
}

}  // namespace

const Texture::Derived& Texture::variant(quint32 tint, double sigmaX, double sigmaY) {
    int bx = static_cast<int>(std::lround(sigmaX * 4)), by = static_cast<int>(std::lround(sigmaY * 4));
    for (std::size_t i = 0; i < derived.size(); ++i) {
        if (derived[i].tint == tint && derived[i].blurX == bx && derived[i].blurY == by) {
            if (i != 0) std::rotate(derived.begin(), derived.begin() + static_cast<std::ptrdiff_t>(i), derived.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return derived.front();
        }
    }
    Derived d{tint, bx, by, {}, 1};
    const QImage* base = &image;
    QImage tintedImage;
    if (tint != 0xFFFFFFu) {
        // The tinted picture without blur is kept as its own entry (used again as the blur's source).
        if (bx != 0 || by != 0) {
            tintedImage = variant(tint, 0, 0).image;
            base = &tintedImage;
        } else {
            d.image = tinted(image, tint);
        }
    }
    if (bx != 0 || by != 0) d.image = blurred(*base, bx / 4.0, by / 4.0, d.factor);
    derived.insert(derived.begin(), std::move(d));
    constexpr std::size_t kKeep = 6;  // an animated blur makes a new entry per frame
    if (derived.size() > kKeep) derived.resize(kKeep);
    return derived.front();
}

// ---- texture registry -------------------------------------------------------------------

namespace {
struct Registry {
    std::unordered_map<std::string, std::shared_ptr<Texture>> files;    // by absolute file
    std::unordered_map<std::string, std::shared_ptr<Texture>> byRequest;  // by requested path and tier
    std::unordered_map<std::string, std::weak_ptr<Texture>> captures;
    std::set<std::string> missingLogged;
    std::set<std::string> fontsLogged;
    long long nextCapture = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string absolutePath(const std::string& resourcePath) {
    std::filesystem::path p(resourcePath);
    if (p.is_relative()) p = std::filesystem::path(resourceDir()) / p;
    return p.lexically_normal().string();
}

void logMissing(const std::string& path) {
    if (registry().missingLogged.insert(path).second) engine::log("display: image not found: " + path);
}
}  // namespace

namespace textures {

std::shared_ptr<Texture> forPath(const std::string& path) {
    if (path.empty()) return nullptr;
    Registry& r = registry();
    double scale = contentArea().imageScale();
    std::string request = path + (scale >= 3 ? "|4" : scale >= 2 ? "|2" : "|1");
    if (auto it = r.byRequest.find(request); it != r.byRequest.end()) return it->second;

    std::string resolved = resolveImagePath(path);
    if (resolved.empty()) {
        logMissing(path);
        return nullptr;
    }
    std::string file = absolutePath(resolved);
    std::shared_ptr<Texture> tex;
    if (auto it = r.files.find(file); it != r.files.end()) {
        tex = it->second;
    } else {
        QImage img(QString::fromStdString(file));
        if (img.isNull()) {
            logMissing(path);
            return nullptr;
        }
        tex = std::make_shared<Texture>();
        tex->key = file;
        tex->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        tex->scale = resolved == path ? 1 : resolved.find("@4x") != std::string::npos ? 4 : 2;
        r.files[file] = tex;
    }
    r.byRequest[request] = tex;
    return tex;
}

std::shared_ptr<Texture> addCapture(QImage image, double scale) {
    Registry& r = registry();
    auto tex = std::make_shared<Texture>();
    tex->key = "capture:" + std::to_string(r.nextCapture++);
    tex->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    tex->scale = scale > 0 ? scale : 1;
    std::erase_if(r.captures, [](const auto& e) { return e.second.expired(); });
    r.captures[tex->key] = tex;
    return tex;
}

std::shared_ptr<Texture> find(const std::string& key) {
    Registry& r = registry();
    if (auto it = r.files.find(key); it != r.files.end()) return it->second;
    if (auto it = r.captures.find(key); it != r.captures.end()) return it->second.lock();
    return nullptr;
}

void clear() {
    Registry& r = registry();
    r.files.clear();
    r.byRequest.clear();
}

}  // namespace textures

// ---- fonts ---------------------------------------------------------------------------------

namespace {
struct Face {
    QString family;  // empty: the default font
    int weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;
};

bool isFontFile(const std::string& name) {
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

Face loadFace(const std::string& name) {
    Face face;
    if (name.empty()) return face;
    if (!isFontFile(name)) {
        face.family = QString::fromStdString(name);
        return face;
    }
    std::error_code ec;
    std::string file;
    for (const auto& candidate : {absolutePath(name), absolutePath("fonts/" + name)}) {
        if (std::filesystem::is_regular_file(candidate, ec)) {
            file = candidate;
            break;
        }
    }
    int id = file.empty() ? -1 : QFontDatabase::addApplicationFont(QString::fromStdString(file));
    QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        if (registry().fontsLogged.insert(name).second) engine::log("display: font not found: " + name);
        return face;
    }
    face.family = families.front();
    // One family holds several files (Kanit Regular and ExtraBold): the file's own weight picks it.
    // The file's style name ("ExtraBold") is reliable; the database knows its weight (800).
    QRawFont raw(QString::fromStdString(file), 12);
    if (raw.isValid()) {
        int weight = QFontDatabase::weight(face.family, raw.styleName());
        face.weight = weight > 0 ? weight : raw.weight();
        face.style = QFontDatabase::italic(face.family, raw.styleName()) ? QFont::StyleItalic : raw.style();
    }
    return face;
}

double logicalDpi() {
    if (auto* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchY();
    return 96;
}
}  // namespace

QFont fontFor(const std::string& name, double size) {
    static std::map<std::string, Face> faces;
    auto it = faces.find(name);
    if (it == faces.end()) it = faces.emplace(name, loadFace(name)).first;
    QFont font;
    if (!it->second.family.isEmpty()) font.setFamily(it->second.family);
    font.setWeight(static_cast<QFont::Weight>(it->second.weight));
    font.setStyle(it->second.style);
    // Sizes are content units; a point size keeps fractions (pixel sizes are whole).
    font.setPointSizeF(std::max(0.5, size) * 72.0 / logicalDpi());
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// ---- text layout ----------------------------------------------------------------------------

const TextLayout& TextLayout::of(const Text& text) {
    if (text.layout_) return *text.layout_;
    auto layout = std::make_shared<TextLayout>();
    layout->font = fontFor(text.font(), text.fontSize());
    const QString all = QString::fromStdString(text.text());
    const double wrap = text.wrapWidth();
    QTextOption option;
    option.setWrapMode(wrap > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    double y = 0;
    for (const QString& paragraph : all.split(QLatin1Char('\n'))) {
        QTextLayout tl(paragraph, layout->font);
        tl.setTextOption(option);
        tl.setCacheEnabled(true);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            line.setLeadingIncluded(true);
            line.setLineWidth(wrap > 0 ? wrap : 1e6);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        tl.endLayout();
        for (int i = 0; i < tl.lineCount(); ++i) {
            QTextLine line = tl.lineAt(i);
            Line out;
            out.width = line.naturalTextWidth();
            const QList<QGlyphRun> runs = line.glyphRuns();
            out.runs.assign(runs.begin(), runs.end());
            layout->width = std::max(layout->width, out.width);
            layout->lines.push_back(std::move(out));
        }
    }
    layout->height = y;
    text.layout_ = std::move(layout);
    return *text.layout_;
}

}  // namespace engine::display
