// One painted frame of a busy screen: 500 display objects (40 texts, 20
// images, a gradient background, shapes in groups) at 640 x 960, painted by
// the engine's painter, side by side with the same primitives drawn by bare
// QPainter calls. Counters: median and p99 of the frame time in ms, and the
// ratio of the medians (tree / bare).
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"

namespace display = engine::display;

namespace {

// One primitive of the screen, in content units; both painters draw from this list.
struct Prim {
    enum Kind { Rect, Rounded, Circle, Text, Image } kind;
    double x, y, w, h;  // centre and size
    double rotation;
    display::Color color;
    double alpha;
    std::string text;
    int image;  // index into the picture files
};

struct Scene {
    QTemporaryDir dir;
    std::vector<std::string> files;  // absolute picture paths (the @2x variant is picked)
    std::vector<QImage> pictures;    // the same pictures for the bare painter
    std::string font;                // absolute font file
    std::vector<Prim> prims;
    int objects = 0;  // display objects in the tree, groups included
};

Scene& scene() {
    static Scene s = [] {
        Scene sc;
        const QColor colors[] = {QColor(220, 60, 60), QColor(60, 160, 220), QColor(250, 200, 40), QColor(90, 200, 120)};
        for (int i = 0; i < 4; ++i) {
            for (int scale : {1, 2}) {
                QImage img(32 * scale, 32 * scale, QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(colors[i]);
                p.setPen(Qt::NoPen);
                p.drawEllipse(QRectF(1, 1, 30 * scale, 30 * scale));
                p.end();
                std::string base = sc.dir.path().toStdString() + "/icon" + std::to_string(i);
                img.save(QString::fromStdString(base + (scale == 2 ? "@2x.png" : ".png")));
                if (scale == 2) sc.pictures.push_back(img);
            }
            sc.files.push_back(sc.dir.path().toStdString() + "/icon" + std::to_string(i) + ".png");
        }
        sc.font = display::resourceDir() + "/fonts/Kanit-Regular.ttf";

        // A list screen: 20 rows, each a group of a card, a badge, an icon or a
        // text, small marks; texts on every row.
        const char* words[] = {"Session 12", "03:45", "Golf - 18 holes", "Tuesday", "Uploaded", "Highlights 4"};
        int texts = 0, images = 0;
        for (int row = 0; row < 20; ++row) {
            double cy = 20 + row * 22.0;
            sc.prims.push_back({Prim::Rounded, 160, cy, 300, 20, 0, {0.1, 0.1, 0.15, 1}, 0.9, "", 0});
            sc.prims.push_back({Prim::Image, 24, cy, 16, 16, 0, {}, 1, "", row % 4});
            ++images;
            for (int k = 0; k < 2; ++k, ++texts)
                sc.prims.push_back(
                    {Prim::Text, 110 + k * 120.0, cy, 0, 0, 0, {1, 1, 1, 1}, 1, words[(row + k) % 6], 0});
            for (int m = 0; m < 17; ++m) {
                Prim::Kind kind = m % 3 == 0 ? Prim::Circle : m % 3 == 1 ? Prim::Rect : Prim::Rounded;
                double rot = m % 5 == 0 ? 30 : 0;
                sc.prims.push_back({kind,
                                    44 + m * 16.0,
                                    cy + 6,
                                    8,
                                    6,
                                    rot,
                                    {0.2 + 0.04 * m, 0.5, 0.9 - 0.04 * m, 1},
                                    m % 4 == 0 ? 0.6 : 1,
                                    "",
                                    0});
            }
        }
        (void)texts;
        (void)images;
        // 20 rows * (card + icon + 2 texts + 17 marks) = 420 leaves + 20 row groups,
        // the background, the 3 stage layers and the root: 445; 55 more shapes in a panel group.
        for (int i = 0; i < 54; ++i)
            sc.prims.push_back({i % 2 ? Prim::Rect : Prim::Circle,
                                20 + (i % 18) * 16.0,
                                460 - (i / 18) * 10.0,
                                6,
                                6,
                                0,
                                {0.9, 0.9, 0.9, 1},
                                1,
                                "",
                                0});
        return sc;
    }();
    return s;
}

void buildTree() {
    Scene& sc = scene();
    display::Stage& st = display::stage();
    st.clear();
    display::Group& view = st.scenes();
    auto bg = view.addRect(160, 240, 320, 480);
    bg->fill = display::Paint::gradient({0.15, 0.2, 0.4, 1}, {0.02, 0.02, 0.05, 1});
    sc.objects = 5 + 1;  // root, three layers, the view's background... and the panel group below
    std::shared_ptr<display::Group> row;
    auto panel = view.addGroup();
    for (std::size_t i = 0; i < sc.prims.size(); ++i) {
        const Prim& p = sc.prims[i];
        // Rows are groups: a new one at each card.
        display::Group* parent = panel.get();
        if (i < 20 * 21) {
            if (i % 21 == 0) {
                row = view.addGroup();
                row->y = p.y;
                ++sc.objects;
            }
            parent = row.get();
        }
        double ly = parent == row.get() ? p.y - row->y : p.y;
        std::shared_ptr<display::DisplayObject> o;
        switch (p.kind) {
            case Prim::Rect: o = parent->addRect(p.x, ly, p.w, p.h); break;
            case Prim::Rounded: o = parent->addRoundedRect(p.x, ly, p.w, p.h, 4); break;
            case Prim::Circle: o = parent->addCircle(p.x, ly, p.w / 2); break;
            case Prim::Text: {
                display::TextOptions t;
                t.text = p.text;
                t.font = sc.font;
                t.fontSize = 12;
                t.x = p.x, t.y = ly;
                o = parent->addText(t);
                break;
            }
            case Prim::Image: o = parent->addImage(sc.files[static_cast<std::size_t>(p.image)], p.w, p.h); break;
        }
        if (p.kind != Prim::Image) o->setFillColor(p.color);
        o->rotation = p.rotation;
        o->alpha = p.alpha;
        ++sc.objects;
    }
}

QColor qc(const display::Color& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

// The same frame with bare QPainter calls (positions worked out by hand).
void paintBare(QPainter& p, const QFont& font) {
    Scene& sc = scene();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRect(0, 0, 640, 960), Qt::black);
    const QTransform base = QTransform::fromScale(2, 2);
    p.setTransform(base);
    QLinearGradient g(QPointF(0, 0), QPointF(0, 480));
    g.setColorAt(0, QColor::fromRgbF(0.15f, 0.2f, 0.4f));
    g.setColorAt(1, QColor::fromRgbF(0.02f, 0.02f, 0.05f));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(0, 0, 320, 480));
    p.setFont(font);
    for (const Prim& q : sc.prims) {
        QTransform t = QTransform::fromTranslate(q.x, q.y);
        if (q.rotation != 0) t.rotate(q.rotation);
        p.setTransform(t * base);
        p.setOpacity(q.alpha);
        QRectF r(-q.w / 2, -q.h / 2, q.w, q.h);
        switch (q.kind) {
            case Prim::Rect: p.setPen(Qt::NoPen), p.setBrush(qc(q.color)), p.drawRect(r); break;
            case Prim::Rounded: p.setPen(Qt::NoPen), p.setBrush(qc(q.color)), p.drawRoundedRect(r, 4, 4); break;
            case Prim::Circle:
                p.setPen(Qt::NoPen), p.setBrush(qc(q.color)), p.drawEllipse(QPointF(0, 0), q.w / 2, q.w / 2);
                break;
            case Prim::Text: {
                p.setPen(qc(q.color));
                QString s = QString::fromStdString(q.text);
                QFontMetricsF m(font);
                p.drawText(QPointF(-m.horizontalAdvance(s) / 2, -m.height() / 2 + m.ascent()), s);
                break;
            }
            case Prim::Image: p.drawImage(r, sc.pictures[static_cast<std::size_t>(q.image)]); break;
        }
    }
}

QFont bareFont() {
    static QFont f = [] {
        QFontDatabase::addApplicationFont(QString::fromStdString(scene().font));
        QFont font("Kanit");
        font.setPixelSize(12);
        return font;
    }();
    return f;
}

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(std::min<double>(v.size() - 1, q * (v.size() - 1) + 0.5));
    return v[i];
}

void report(benchmark::State& state, const std::string& prefix, const std::vector<double>& times) {
    state.counters[prefix + "median_ms"] = percentile(times, 0.5);
    state.counters[prefix + "p99_ms"] = percentile(times, 0.99);
}

void setUp() {
    display::setDesignSize(320, 480);
    display::setScreenSize(640, 960);
    buildTree();
}

void BM_TreeFrame(benchmark::State& state) {
    setUp();
    display::StageFrame frame(640, 960);
    std::vector<double> times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        frame.paint();
        times.push_back(ms(Clock::now() - t0));
    }
    report(state, "", times);
    state.counters["objects"] = scene().objects;
}

void BM_BareFrame(benchmark::State& state) {
    setUp();
    QImage frame(640, 960, QImage::Format_ARGB32_Premultiplied);
    QFont font = bareFont();
    std::vector<double> times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        QPainter p(&frame);
        paintBare(p, font);
        p.end();
        times.push_back(ms(Clock::now() - t0));
    }
    report(state, "", times);
}

// Both painters in turns in the same loop, so that both see the same machine state.
void BM_SideBySide(benchmark::State& state) {
    setUp();
    display::StageFrame treeFrame(640, 960);
    QImage frame(640, 960, QImage::Format_ARGB32_Premultiplied);
    QFont font = bareFont();
    std::vector<double> tree, bare;
    for (auto _ : state) {
        auto t0 = Clock::now();
        treeFrame.paint();
        auto t1 = Clock::now();
        {
            QPainter p(&frame);
            paintBare(p, font);
        }
        auto t2 = Clock::now();
        tree.push_back(ms(t1 - t0));
        bare.push_back(ms(t2 - t1));
    }
    report(state, "tree_", tree);
    report(state, "bare_", bare);
    double b = percentile(bare, 0.5);
    state.counters["ratio"] = b > 0 ? percentile(tree, 0.5) / b : 0;
}

// A frame of an alert opening: the screen captured and its blur growing, so
// every frame blurs anew (0 to 30 over the frames, as an animated blur does).
void BM_BlurGrowingFrame(benchmark::State& state) {
    setUp();
    auto shot = display::captureStage(&display::stage().top());
    display::StageFrame frame(640, 960);
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        shot->blurX = shot->blurY = 1 + (step++ % 60) * 0.5;
        auto t0 = Clock::now();
        frame.paint();
        times.push_back(ms(Clock::now() - t0));
    }
    report(state, "", times);
    shot->removeSelf();
}

BENCHMARK(BM_TreeFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BlurGrowingFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
