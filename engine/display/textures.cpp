// Decoded pictures (with their tinted and blurred variants), fonts and text layouts.
#include <sys/stat.h>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QRawFont>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/detail/textures_qt.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"

namespace engine::display {

// ---- blur and tint ------------------------------------------------------------------

namespace {

// Sums of 2r+1 channel values divided by 2r+1, as a multiply.
quint64 reciprocal(int div) { return ((quint64(1) << 32) + quint64(div) - 1) / quint64(div); }
inline quint32 pack(int a, int r, int g, int b, quint64 mul) {
    auto d = [mul](int v) { return static_cast<quint32>((quint64(v) * mul) >> 32); };
    return (d(a) << 24) | (d(r) << 16) | (d(g) << 8) | d(b);
}

// One box-blur pass of radius r along the rows, edges clamped.
void boxPassRows(QImage& img, int r) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const quint64 mul = reciprocal(2 * r + 1);
    std::vector<quint32> line(static_cast<std::size_t>(w));
    for (int yy = 0; yy < h; ++yy) {
        auto* p = reinterpret_cast<quint32*>(img.scanLine(yy));
        std::copy(p, p + w, line.begin());
        auto at = [&](int i) { return line[static_cast<std::size_t>(std::clamp(i, 0, w - 1))]; };
        int sa = 0, sr = 0, sg = 0, sb = 0;
        for (int i = -r; i <= r; ++i) {
            quint32 c = at(i);
            sa += c >> 24, sr += (c >> 16) & 0xff, sg += (c >> 8) & 0xff, sb += c & 0xff;
        }
        for (int i = 0; i < w; ++i) {
            p[i] = pack(sa, sr, sg, sb, mul);
            quint32 in = at(i + r + 1), out = at(i - r);
            sa += int(in >> 24) - int(out >> 24);
            sr += int((in >> 16) & 0xff) - int((out >> 16) & 0xff);
            sg += int((in >> 8) & 0xff) - int((out >> 8) & 0xff);
            sb += int(in & 0xff) - int(out & 0xff);
        }
    }
}

// The same along the columns, a row at a time (running sums per column) to stay cache-friendly.
void boxPassColumns(QImage& img, int r) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const quint64 mul = reciprocal(2 * r + 1);
    const QImage src = img.copy();
    auto row = [&](int yy) { return reinterpret_cast<const quint32*>(src.constScanLine(std::clamp(yy, 0, h - 1))); };
    std::vector<int> sums(static_cast<std::size_t>(w) * 4, 0);
    for (int i = -r; i <= r; ++i) {
        const quint32* p = row(i);
        for (int x = 0; x < w; ++x) {
            int* s = &sums[static_cast<std::size_t>(x) * 4];
            s[0] += p[x] >> 24, s[1] += (p[x] >> 16) & 0xff, s[2] += (p[x] >> 8) & 0xff, s[3] += p[x] & 0xff;
        }
    }
    for (int yy = 0; yy < h; ++yy) {
        auto* outRow = reinterpret_cast<quint32*>(img.scanLine(yy));
        const quint32* in = row(yy + r + 1);
        const quint32* out = row(yy - r);
        for (int x = 0; x < w; ++x) {
            int* s = &sums[static_cast<std::size_t>(x) * 4];
            outRow[x] = pack(s[0], s[1], s[2], s[3], mul);
            s[0] += int(in[x] >> 24) - int(out[x] >> 24);
            s[1] += int((in[x] >> 16) & 0xff) - int((out[x] >> 16) & 0xff);
            s[2] += int((in[x] >> 8) & 0xff) - int((out[x] >> 8) & 0xff);
            s[3] += int(in[x] & 0xff) - int(out[x] & 0xff);
        }
    }
}

// Three box passes approximate a Gaussian of the given sigma.
int boxRadius(double sigma) {
    if (sigma <= 0) return 0;
    double w = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    return std::max(0, static_cast<int>(std::lround((w - 1) / 2)));
}

// Halves a picture (each pixel the mean of a 2 x 2 block).
QImage halve(const QImage& src) {
    const int w = std::max(1, src.width() / 2), h = std::max(1, src.height() / 2);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    for (int yy = 0; yy < h; ++yy) {
        const auto* r0 = reinterpret_cast<const quint32*>(src.constScanLine(std::min(2 * yy, sh - 1)));
        const auto* r1 = reinterpret_cast<const quint32*>(src.constScanLine(std::min(2 * yy + 1, sh - 1)));
        auto* o = reinterpret_cast<quint32*>(out.scanLine(yy));
        for (int xx = 0; xx < w; ++xx) {
            const int x0 = std::min(2 * xx, sw - 1), x1 = std::min(2 * xx + 1, sw - 1);
            const quint32 a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            // Two channels at a time: 0x00AA00GG and 0x00RR00BB lanes.
            quint32 hi = ((a >> 8) & 0x00ff00ff) + ((b >> 8) & 0x00ff00ff) + ((c >> 8) & 0x00ff00ff) +
                         ((d >> 8) & 0x00ff00ff);
            quint32 lo = (a & 0x00ff00ff) + (b & 0x00ff00ff) + (c & 0x00ff00ff) + (d & 0x00ff00ff);
            o[xx] = (((hi >> 2) & 0x00ff00ff) << 8) | ((lo >> 2) & 0x00ff00ff);
        }
    }
    return out;
}

// Blurs by halving the picture until sigma is a pixel or two (a box pass costs
// the same for any radius, so fewer pixels is what saves time), then three box
// passes. Returns the smaller blurred picture and its size relative to the source.
QImage blurred(const QImage& src, double sigmaX, double sigmaY, double& factor) {
    const double sigma = std::max(sigmaX, sigmaY);
    int halvings = sigma < 0.75 ? 0 : std::max(1, static_cast<int>(std::floor(std::log2(sigma / 1.5))));
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < halvings && img.width() > 1 && img.height() > 1; ++i) img = halve(img);
    if (img.constBits() == src.constBits()) img = src.copy();
    factor = static_cast<double>(img.width()) / src.width();
    int rx = boxRadius(sigmaX * factor), ry = boxRadius(sigmaY * factor);
    for (int pass = 0; pass < 3; ++pass) {
        boxPassRows(img, rx);
        boxPassColumns(img, ry);
    }
    return img;
}

// Reads a picture file as its name's suffix says, so that the common formats
// Qt reads itself need none of its image plugins loaded; a file whose content
// is of another format is read by looking at its content.
QImage readImage(const QString& file) {
    QImageReader reader(file, QFileInfo(file).suffix().toLower().toLatin1());
    QImage image = reader.read();
    if (image.isNull()) image = QImage(file);
    return image;
}

QImage tinted(const QImage& src, quint32 tint) {
    QImage img = src.copy();
    const quint32 tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
    for (int yy = 0; yy < img.height(); ++yy) {
        auto* p = reinterpret_cast<quint32*>(img.scanLine(yy));
        for (int xx = 0; xx < img.width(); ++xx) {
            quint32 c = p[xx];
            p[xx] = (c & 0xff000000u) | ((((c >> 16) & 0xff) * tr / 255) << 16) |
                    ((((c >> 8) & 0xff) * tg / 255) << 8) | ((c & 0xff) * tb / 255);
        }
    }
    return img;
}

}  // namespace

const Texture::Derived& Texture::variant(quint32 tint, double sigmaX, double sigmaY) {
    int bx = static_cast<int>(std::lround(sigmaX * 4)), by = static_cast<int>(std::lround(sigmaY * 4));
    for (std::size_t i = 0; i < derived.size(); ++i) {
        if (derived[i].tint == tint && derived[i].blurX == bx && derived[i].blurY == by) {
            if (i != 0)
                std::rotate(derived.begin(), derived.begin() + static_cast<std::ptrdiff_t>(i),
                            derived.begin() + static_cast<std::ptrdiff_t>(i) + 1);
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
// What says that a file is still the one that was decoded: a rewrite changes
// its size or its times, a replacement (rename over it) also its inode.
struct FileStamp {
    std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
    std::uint64_t inode = 0, device = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
                     static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

struct FileTexture {
    std::shared_ptr<Texture> texture;
    FileStamp stamp;
    std::uint64_t lastUse = 0;       // the registry's use count at the last look-up
    std::uint64_t lastFrame = 0;     // the stage paint of the last look-up
    std::uint64_t checkedPaint = 0;  // the paint during which the stamp was last taken
};

struct Registry {
    std::unordered_map<std::string, FileTexture> files;  // by absolute file
    struct Resolved {
        std::string file;  // absolute
        double scale;      // pixels per unit of the variant found
    };
    std::unordered_map<std::string, Resolved> byRequest;  // by requested path and tier
    std::unordered_map<std::string, std::weak_ptr<Texture>> captures;
    std::set<std::string> missingLogged;
    std::set<std::string> fontsLogged;
    long long nextCapture = 1;
    std::uint64_t uses = 0, frame = 0, paint = 0;
    double keptUnusedBytes = 32 << 20;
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

double bytesOf(const Texture& t) {
    double sum = static_cast<double>(t.image.sizeInBytes());
    for (const auto& d : t.derived) sum += static_cast<double>(d.image.sizeInBytes());
    return sum;
}

// Decoded files that no image holds and that neither this stage paint nor the
// one before drew (fills and 9-slice boxes look their picture up as they are
// painted) are kept up to a budget, the least recently used dropped first.
void dropUnused() {
    Registry& r = registry();
    std::vector<std::pair<std::uint64_t, std::string>> unused;
    double bytes = 0;
    for (const auto& [file, entry] : r.files) {
        if (entry.texture.use_count() > 1 || (r.frame > 0 && entry.lastFrame + 1 >= r.frame)) continue;
        unused.emplace_back(entry.lastUse, file);
        bytes += bytesOf(*entry.texture);
    }
    std::sort(unused.begin(), unused.end());
    for (const auto& [use, file] : unused) {
        if (bytes <= r.keptUnusedBytes) break;
        auto it = r.files.find(file);
        bytes -= bytesOf(*it->second.texture);
        r.files.erase(it);
    }
}

// A paint's look-ups (`inPaint`) take a file's stamp once per paint; others each time.
std::shared_ptr<Texture> lookUp(const std::string& path, bool inPaint) {
    if (path.empty()) return nullptr;
    Registry& r = registry();
    double scale = contentArea().imageScale();
    std::string request = path + (scale >= 3 ? "|4" : scale >= 2 ? "|2" : "|1");
    Registry::Resolved found;
    if (auto it = r.byRequest.find(request); it != r.byRequest.end()) {
        found = it->second;
    } else {
        std::string resolved = resolveImagePath(path);
        if (resolved.empty()) {
            logMissing(path);
            return nullptr;
        }
        found = {absolutePath(resolved), resolved == path ? 1 : resolved.find("@4x") != std::string::npos ? 4.0 : 2.0};
    }
    const std::string& file = found.file;
    auto it = r.files.find(file);
    std::optional<FileStamp> stamp;
    if (it != r.files.end() && inPaint && it->second.checkedPaint == r.paint) {
        stamp = it->second.stamp;
    } else {
        // The stamp is taken before the file is read: a change while it is read shows at the next look-up.
        stamp = stampOf(file);
        if (it != r.files.end() && (!stamp || it->second.stamp != *stamp)) {
            r.files.erase(it);  // images made from the old picture keep it
            it = r.files.end();
        }
    }
    std::shared_ptr<Texture> tex;
    if (it != r.files.end()) {
        tex = it->second.texture;
    } else {
        QImage img = stamp ? readImage(QString::fromStdString(file)) : QImage();
        if (img.isNull()) {
            r.byRequest.erase(request);
            logMissing(path);
            return nullptr;
        }
        tex = std::make_shared<Texture>();
        tex->key = file;
        tex->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        tex->scale = found.scale;
        it = r.files.emplace(file, FileTexture{tex, *stamp}).first;
        dropUnused();  // keeps `tex`, held here
    }
    it->second.lastUse = ++r.uses;
    it->second.lastFrame = r.frame;
    it->second.checkedPaint = r.paint;
    r.byRequest[request] = found;
    return tex;
}
}  // namespace

namespace textures {

std::shared_ptr<Texture> forPath(const std::string& path) { return lookUp(path, false); }

std::shared_ptr<Texture> forPaint(const std::string& path) { return lookUp(path, true); }

void nextPaint() { ++registry().paint; }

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
    if (auto it = r.files.find(key); it != r.files.end()) return it->second.texture;
    if (auto it = r.captures.find(key); it != r.captures.end()) return it->second.lock();
    return nullptr;
}

void nextFrame() {
    ++registry().frame;
    nextPaint();
    dropUnused();
}

void clear() {
    Registry& r = registry();
    r.files.clear();
    r.byRequest.clear();
}

}  // namespace textures

double setKeptUnusedTextureBytes(double bytes) { return std::exchange(registry().keptUnusedBytes, bytes); }

double textureBytes() {
    const Registry& r = registry();
    double sum = 0;
    for (const auto& [key, entry] : r.files) sum += bytesOf(*entry.texture);
    for (const auto& [key, weak] : r.captures)
        if (auto tex = weak.lock()) sum += bytesOf(*tex);
    return sum;
}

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
    if (name == kSystemBoldFont) {
        face.weight = QFont::Bold;
        return face;
    }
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

namespace {
// One line, laid out as TextLayout::of lays out an unwrapped paragraph.
double lineWidth(const QFont& font, const QString& text) {
    QTextLayout tl(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    tl.setTextOption(option);
    tl.beginLayout();
    QTextLine line = tl.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    tl.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}
}  // namespace

double textWidth(const std::string& text, const std::string& font, double fontSize) {
    return lineWidth(fontFor(font, fontSize), QString::fromStdString(text));
}

std::string fitText(const std::string& text, const std::string& fontName, double fontSize, double maxWidth) {
    const QFont font = fontFor(fontName, fontSize);
    const QString all = QString::fromStdString(text);
    if (lineWidth(font, all) <= maxWidth) return text;
    const QString ellipsis(QChar(0x2026));
    // The ends of the letters (grapheme clusters), short of the whole text.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, all);
    for (qsizetype at = letters.toNextBoundary(); at > 0 && at < all.size(); at = letters.toNextBoundary())
        ends.push_back(at);
    auto cutAt = [&](std::size_t i) {
        QString head = all.left(ends[i]);
        while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
        return head + ellipsis;
    };
    // The longest head that fits: widths grow with the head.
    std::size_t lo = 0, hi = ends.size();
    std::optional<QString> best;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        QString candidate = cutAt(mid);
        if (lineWidth(font, candidate) <= maxWidth) {
            best = std::move(candidate);
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (best) return best->toStdString();
    return lineWidth(font, ellipsis) <= maxWidth ? ellipsis.toStdString() : std::string();
}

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
