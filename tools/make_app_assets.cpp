// Renders the app's pictures from their SVG sources.
//
//   make_app_assets <assets-dir> [--sheet <file.png>]
//
// Every <assets-dir>/src/<path>.svg becomes <assets-dir>/<path>.png at the
// size its width and height give (content units), plus "@2x" and "@4x"
// variants at two and four times that size. A root attribute
// data-variants="1" (or "4", "1 2") limits the variants written; a source
// whose name already ends in "@4x" is written once, at four times its size,
// under its own name. The fonts of <assets-dir>/fonts are available to <text>.
//
// --sheet also writes a contact sheet of every picture on the app's dark
// background, for looking the set over.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Picture {
    QString name;   // output path relative to the assets folder, without ".png"
    QImage sample;  // the largest variant written, for the sheet
};

// The attribute is searched in the raw text, without parsing the XML, and the first match counts.
// "1 3" gives {1}, as factors other than 1, 2 and 4 are dropped; "3" leaves nothing and so falls
// back to all three.
std::vector<int> variantsOf(const QByteArray& svg, bool named4x) {
    if (named4x) return {4};
    static const QRegularExpression attr(QStringLiteral("data-variants=\"([0-9 ,]+)\""));
    auto m = attr.match(QString::fromUtf8(svg));
    if (!m.hasMatch()) return {1, 2, 4};
    std::vector<int> out;
    for (const QString& part : m.captured(1).split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
        if (int f = part.toInt(); f == 1 || f == 2 || f == 4) out.push_back(f);
    return out.empty() ? std::vector<int>{1, 2, 4} : out;
}

// Each variant is drawn from the vectors at its final size instead of enlarging a smaller image:
// 24 x 10 at factor 4 is painted straight into 96 x 40 pixels.
QImage render(QSvgRenderer& renderer, QSizeF size, int factor) {
    QSize px(int(std::lround(size.width() * factor)), int(std::lround(size.height() * factor)));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(px)));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Appends to done only when every variant was saved. After a failed write, the variants saved
// before it stay on disk, but the picture is missing from the sheet.
bool renderOne(const QString& srcDir, const QString& outDir, const QString& file, std::vector<Picture>& done) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return false;
    }
    QByteArray svg = in.readAll();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "not a valid SVG: %s\n", qPrintable(file));
        return false;
    }
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "no width/height: %s\n", qPrintable(file));
        return false;
    }
    // Both paths are made absolute so that the folder's length fits the file's prefix; the 1 skips
    // the slash. "assets/src/ui/back.svg" becomes "ui/back.svg", and "ui/back" after the chop.
    QString rel = QFileInfo(file).absoluteFilePath().mid(QFileInfo(srcDir).absoluteFilePath().size() + 1);
    rel.chop(4);  // ".svg"
    bool named4x = rel.endsWith(QStringLiteral("@4x"));
    Picture pic{rel, {}};
    for (int factor : variantsOf(svg, named4x)) {
        QString out = outDir + "/" + rel + (named4x || factor == 1 ? "" : "@" + QString::number(factor) + "x") + ".png";
        // Saving does not create folders, so the sub-folders of src are made here.
        QFileInfo(out).absoluteDir().mkpath(QStringLiteral("."));
        QImage img = render(renderer, size, factor);
        if (!img.save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            return false;
        }
        // The attribute may list factors in any order, so the widest image is kept, not the last.
        if (pic.sample.isNull() || img.width() > pic.sample.width()) pic.sample = img;
        std::printf("%s  %dx%d\n", qPrintable(out.mid(outDir.size() + 1)), img.width(), img.height());
    }
    done.push_back(std::move(pic));
    return true;
}

// Black pictures (tinted or shown on white in the app) get a white tile.
bool mostlyDark(const QImage& img) {
    // The mean brightness is weighted by alpha, so transparent pixels do not count as black.
    // Opaque pixels of (40, 40, 40) average 40, below the limit of 50, and are dark; a fully
    // transparent picture has weight 0 and is not.
    double lum = 0, weight = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            QRgb c = img.pixel(x, y);
            double a = qAlpha(c) / 255.0;
            lum += a * (0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c));
            weight += a;
        }
    return weight > 0 && lum / weight < 50;
}

bool writeSheet(const std::vector<Picture>& pictures, const QString& out) {
    const int cell = 150, art = 112, cols = 8;
    // Rounds up: 9 pictures need (9 + 7) / 8 = 2 rows.
    int rows = int((pictures.size() + cols - 1) / cols);
    QImage sheet(cols * cell, rows * cell, QImage::Format_ARGB32);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient bg(0, 0, 0, sheet.height());
    bg.setColorAt(0, QColor(0x1f, 0x20, 0x28));
    bg.setColorAt(1, QColor(0x1f, 0x20, 0x37));
    p.fillRect(sheet.rect(), bg);
    // Comes from the registered fonts or the system; if neither has it, Qt picks another family.
    QFont label(QStringLiteral("Roboto"));
    label.setPixelSize(10);
    p.setFont(label);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& pic = pictures[i];
        QRect box(int(i % cols) * cell, int(i / cols) * cell, cell, cell);
        // The tile has (150 - 112) / 2 = 19 pixels on either side and 8 above, which leaves 30
        // below it for the name.
        QRect tile(box.x() + (cell - art) / 2, box.y() + 8, art, art);
        p.setPen(Qt::NoPen);
        // The alpha makes the difference: 200 gives a nearly white tile, 14 a faint lift of the
        // background.
        p.setBrush(mostlyDark(pic.sample) ? QColor(255, 255, 255, 200) : QColor(255, 255, 255, 14));
        p.drawRoundedRect(tile, 6, 6);
        // Fits the picture into 100 x 100 with its proportions kept, enlarging small ones too: 50
        // x 20 becomes 100 x 40.
        QSizeF s = QSizeF(pic.sample.size()).scaled(QSizeF(art - 12, art - 12), Qt::KeepAspectRatio);
        // QRect::center() rounds down for even sizes: a tile from x = 19 with width 112 gives 74
        // where the middle is 75, hence the added 1.
        QRectF target(tile.center().x() + 1 - s.width() / 2, tile.center().y() + 1 - s.height() / 2, s.width(),
                      s.height());
        p.drawImage(target, pic.sample);
        p.setPen(QColor(200, 202, 212));
        QString name = pic.name.section('/', -1);
        p.drawText(QRect(box.x() + 2, tile.bottom() + 4, cell - 4, 24),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
    }
    p.end();
    return sheet.save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object, which loads its platform plugin when constructed.
    // "offscreen" needs no display; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString sheet;
    // The option and its value are removed wherever they stand, so that only the folder remains. A
    // final "--sheet" without a value stays in the list and, next to a folder, leads to the usage
    // text.
    if (int i = int(args.indexOf(QStringLiteral("--sheet"))); i >= 0 && i + 1 < args.size()) {
        sheet = args[i + 1];
        args.remove(i, 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: make_app_assets <assets-dir> [--sheet <file.png>]\n");
        return 2;
    }
    const QString assets = args[0];
    const QString src = assets + "/src";

    // Fonts must be registered before the first picture with text is rendered.
    for (QDirIterator it(assets + "/fonts", {QStringLiteral("*.ttf")}, QDir::Files); it.hasNext();)
        QFontDatabase::addApplicationFont(it.next());

    QStringList files;
    for (QDirIterator it(src, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    // Directory order depends on the file system; sorting keeps the log and the sheet in the same
    // order on each run.
    files.sort();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no SVG sources under %s\n", qPrintable(src));
        return 1;
    }

    std::vector<Picture> done;
    bool ok = true;
    // renderOne stands left of && so that it runs even after a failure: one bad source does not
    // stop the rest.
    for (const QString& f : files) ok = renderOne(src, assets, f, done) && ok;
    if (!sheet.isEmpty() && !writeSheet(done, sheet)) {
        std::fprintf(stderr, "cannot write the sheet %s\n", qPrintable(sheet));
        ok = false;
    }
    return ok ? 0 : 1;
}
