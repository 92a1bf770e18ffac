// Rendering: pixels of the painted stage, PNG output, capture and blur.
#include <gtest/gtest.h>

#include <vector>

#include <filesystem>

#include "display_test_util.h"
#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"

namespace engine::display {
namespace {

void expectColor(const Color& c, double r, double g, double b, double tolerance = 0.03) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
}

TEST(DisplayRender, ShapesFillsAndAlpha) {
    host::TestHost host;
    Group& view = stage().scenes();
    auto bg = view.addRect(160, 240, 320, 480);
    bg->fill = Paint::gradient({0, 0, 1, 1}, {0, 1, 0, 1}, Paint::Direction::Down);
    auto red = view.addRect(50, 50, 40, 40);
    red->setFillColor(1, 0, 0);
    auto half = view.addRect(150, 50, 40, 40);
    half->setFillColor(1, 1, 1);
    half->alpha = 0.5;
    auto parent = view.addGroup();
    parent->alpha = 0.5;
    auto nested = parent->addRect(250, 50, 40, 40);
    nested->setFillColor(1, 1, 1, 0.5);  // 0.25 in all
    auto right = view.addRect(160, 200, 100, 20);
    right->fill = Paint::gradient({1, 0, 0, 1}, {0, 0, 1, 1}, Paint::Direction::Right);
    auto hidden = view.addRect(50, 150, 40, 40);
    hidden->visible = false;
    auto circle = view.addCircle(250, 150, 20);
    circle->setFillColor(1, 1, 0);

    expectColor(stagePixel(50, 50), 1, 0, 0);
    expectColor(stagePixel(71, 50), 0, 0.1, 0.9, 0.1);  // just outside: the background
    expectColor(stagePixel(160, 1), 0, 0, 1);           // gradient top
    expectColor(stagePixel(160, 479), 0, 1, 0);         // gradient bottom
    Color mid = stagePixel(150, 50);                    // white at 0.5 over the gradient's top
    EXPECT_NEAR(mid.r, 0.5, 0.03);
    EXPECT_GT(mid.b, 0.9);
    EXPECT_NEAR(stagePixel(250, 50).r, 0.25, 0.03);
    expectColor(stagePixel(111, 200), 1, 0, 0, 0.05);
    expectColor(stagePixel(209, 200), 0, 0, 1, 0.05);
    EXPECT_LT(stagePixel(50, 150).r, 0.1);  // invisible
    expectColor(stagePixel(250, 150), 1, 1, 0);
    EXPECT_LT(stagePixel(250 + 18, 150 + 18).r, 0.1);  // the circle's corner box is empty
}

// Still curved shapes are drawn from cached pictures, rotated ones directly:
// both must give the same pixels, at fractional positions and with strokes.
TEST(DisplayRender, CachedCurvesMatchDirectDrawing) {
    host::TestHost host;
    for (double offset : {0.0, 0.3, 0.55}) {
        stage().clear();
        auto cached = stage().scenes().addCircle(80 + offset, 100 + offset, 20);
        auto direct = stage().scenes().addCircle(240 + offset, 100 + offset, 20);
        direct->rotation = 45;
        direct->xScale = 1.0001;  // turned and (barely) stretched: not a plain similarity, drawn directly
        auto turned = stage().scenes().addCircle(160 + offset, 100 + offset, 20);
        turned->rotation = 30;  // turned only: still from the cache
        auto cachedBox = stage().scenes().addRoundedRect(80 + offset, 300, 100, 40, 12);
        auto directBox = stage().scenes().addRoundedRect(240 + offset, 300, 100, 40, 12);
        directBox->rotation = 360;  // a full turn: same place, but not a plain scale
        for (auto& o : std::vector<std::shared_ptr<DisplayObject>>{cached, direct, turned, cachedBox, directBox}) {
            o->setFillColor(1, 1, 0);
            o->setStrokeColor({0, 0, 1, 1});
            o->strokeWidth = 3;
        }
        // Edge pixels may differ a little: the cached picture sits up to 1/8 px off.
        for (double d = -26; d <= 26; d += 0.5) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " d " << d);
            Color a = stagePixel(80 + d, 100 + d * 0.3), b = stagePixel(240 + d, 100 + d * 0.3);
            EXPECT_NEAR(a.r, b.r, 0.3);
            EXPECT_NEAR(a.b, b.b, 0.3);
            Color t = stagePixel(160 + d, 100 + d * 0.3);
            EXPECT_NEAR(t.r, b.r, 0.3);
            EXPECT_NEAR(t.b, b.b, 0.3);
            Color c = stagePixel(80 + d * 2.2, 300 + d * 0.8), e = stagePixel(240 + d * 2.2, 300 + d * 0.8);
            EXPECT_NEAR(c.r, e.r, 0.3);
            EXPECT_NEAR(c.b, e.b, 0.3);
        }
    }
}

TEST(DisplayRender, GradientDirections) {
    host::TestHost host;
    auto r = stage().scenes().addRect(160, 240, 200, 200);
    struct Case {
        Paint::Direction d;
        double x0, y0, x1, y1;
    };  // where `from` and `to` show
    const Case cases[] = {{Paint::Direction::Down, 160, 141, 160, 339},
                          {Paint::Direction::Up, 160, 339, 160, 141},
                          {Paint::Direction::Right, 61, 240, 259, 240},
                          {Paint::Direction::Left, 259, 240, 61, 240}};
    for (const auto& c : cases) {
        r->fill = Paint::gradient({1, 0, 0, 1}, {0, 0, 1, 1}, c.d);
        SCOPED_TRACE(static_cast<int>(c.d));
        expectColor(stagePixel(c.x0, c.y0), 1, 0, 0, 0.05);
        expectColor(stagePixel(c.x1, c.y1), 0, 0, 1, 0.05);
        expectColor(stagePixel(160, 240), 0.5, 0, 0.5, 0.05);
    }
}

TEST(DisplayRender, ContainersClipAndStrokesDraw) {
    host::TestHost host;
    auto box = stage().scenes().addContainer(100, 100);
    box->x = 160, box->y = 240;
    auto wide = box->addRect(0, 0, 300, 20);
    wide->setFillColor(1, 0, 0);
    expectColor(stagePixel(160, 240), 1, 0, 0);
    expectColor(stagePixel(205, 240), 1, 0, 0);
    expectColor(stagePixel(215, 240), 0, 0, 0);  // clipped
    box->rotation = 90;                          // the clip turns with the box
    expectColor(stagePixel(160, 280), 1, 0, 0);
    expectColor(stagePixel(205, 240), 0, 0, 0);

    auto framed = stage().scenes().addRect(60, 400, 40, 40);
    framed->fill = Paint::none();
    framed->setStrokeColor({0, 1, 0, 1});
    framed->strokeWidth = 4;
    expectColor(stagePixel(40, 400), 0, 1, 0);
    expectColor(stagePixel(60, 400), 0, 0, 0);
    auto line = stage().scenes().addLine(200, 400, 300, 400);
    line->setStrokeColor({0, 0, 1, 1});
    line->strokeWidth = 4;
    expectColor(stagePixel(250, 400), 0, 0, 1);
}

TEST(DisplayRender, ImagesTintsSheetsAndNineSlices) {
    displaytest::ResourceFolder folder("display-render-images");
    host::TestHost host;
    displaytest::writePng(folder.dir(), "split.png", 20, 10, displaytest::kWhite, {{10, 0, 10, 10, displaytest::kRed}});
    auto img = stage().scenes().addImage("split.png", 80, 40);
    img->x = 100, img->y = 100;
    expectColor(stagePixel(80, 100), 1, 1, 1);
    expectColor(stagePixel(120, 100), 1, 0, 0);
    img->setFillColor(0, 1, 0);  // tint multiplies
    expectColor(stagePixel(80, 100), 0, 1, 0);
    expectColor(stagePixel(120, 100), 0, 0, 0);
    img->fill = Paint::none();
    img->xScale = -1;  // mirrored
    expectColor(stagePixel(80, 100), 1, 0, 0);
    img->xScale = 1;

    // The same picture as a shape's fill, stretched over it.
    auto filled = stage().scenes().addRoundedRect(100, 200, 80, 40, 6);
    filled->fill = Paint::imageFill("split.png");
    expectColor(stagePixel(80, 200), 1, 1, 1);
    expectColor(stagePixel(120, 200), 1, 0, 0);

    // A sheet frame shows only its part of the picture.
    auto sheet = std::make_shared<ImageSheet>("split.png",
                                              std::vector<ImageSheet::Frame>{{0, 0, 10, 10}, {10, 0, 10, 10}});
    auto second = make<Image>(&stage().scenes(), sheet, 2, 40, 40);
    second->x = 250, second->y = 100;
    expectColor(stagePixel(235, 100), 1, 0, 0);
    second->setFrame(1);
    expectColor(stagePixel(235, 100), 1, 1, 1);

    // A 9-slice box: a 12 x 12 picture, corners 4 x 4 red, the rest white.
    std::vector<displaytest::Patch> corners;
    for (double cx : {0, 8})
        for (double cy : {0, 8}) corners.push_back({cx, cy, 4, 4, displaytest::kRed});
    displaytest::writePng(folder.dir(), "nine.png", 12, 12, displaytest::kWhite, corners);
    std::vector<ImageSheet::Frame> frames;
    for (double fy : {0.0, 4.0, 8.0})
        for (double fx : {0.0, 4.0, 8.0}) frames.push_back({fx, fy, 4, 4});
    auto box = make<NineSlice>(&stage().scenes(), NineSlice::Look{std::make_shared<ImageSheet>("nine.png", frames)},
                               100, 60);
    box->x = 160, box->y = 300;
    expectColor(stagePixel(112, 272), 1, 0, 0);  // corner stays 4 x 4
    expectColor(stagePixel(118, 272), 1, 1, 1);  // top edge stretched
    expectColor(stagePixel(160, 300), 1, 1, 1);
    expectColor(stagePixel(208, 328), 1, 0, 0);
    ASSERT_TRUE(host.screenshot("display-images").size() > 0);
}

TEST(DisplayRender, TextPaintsInItsColourAndAlignment) {
    host::TestHost host({.pixelWidth = 320, .pixelHeight = 480});
    TextOptions o;
    o.text = "MMMM";
    o.font = "Kanit-Regular.ttf";
    o.fontSize = 30;
    o.width = 300;
    auto t = stage().scenes().addText(o);
    t->x = 160, t->y = 100;
    t->setFillColor(1, 0, 0);
    // Red pixels along the text's middle line, left and right of the box's centre.
    auto redSides = [&] {
        std::pair<int, int> n{0, 0};
        for (double x = 12; x < 308; x += 1) {
            Color c = stagePixel(x + 0.5, 100.5);
            if (c.r > 0.5 && c.g < 0.3) (x < 160 ? n.first : n.second)++;
        }
        return n;
    };
    auto left = redSides();
    EXPECT_GT(left.first, 5);
    EXPECT_EQ(left.second, 0);
    t->align = TextAlign::Right;
    auto right = redSides();
    EXPECT_EQ(right.first, 0);
    EXPECT_GT(right.second, 5);
    // A gradient runs across the text's box: red at its left, blue at its right.
    t->align = TextAlign::Center;
    t->fill = Paint::gradient({1, 0, 0, 1}, {0, 0, 1, 1}, Paint::Direction::Right);
    std::vector<Color> glyph;
    for (double x = 12; x < 308; x += 1) {
        Color c = stagePixel(x + 0.5, 100.5);
        if (c.r + c.b > 0.6) glyph.push_back(c);
    }
    ASSERT_GT(glyph.size(), 10u);
    EXPECT_GT(glyph.front().r, glyph.front().b + 0.15);
    EXPECT_GT(glyph.back().b, glyph.back().r + 0.15);
    ASSERT_TRUE(writeStagePng(testsupport::outputDir() + "/display-text.png"));
}

TEST(DisplayRender, CaptureAndBlur) {
    host::TestHost host({.pixelWidth = 750, .pixelHeight = 1334});
    auto red = stage().scenes().addRect(160, 240, 160, 480);
    red->setFillColor(1, 0, 0);
    const ContentArea& a = contentArea();

    auto shot = captureStage(&stage().top());
    ASSERT_TRUE(shot->loaded());
    EXPECT_DOUBLE_EQ(shot->width(), a.visibleWidth);
    EXPECT_DOUBLE_EQ(shot->height(), a.visibleHeight);
    EXPECT_NEAR(shot->x, 160, 1e-9);
    EXPECT_NEAR(shot->y, 240, 1e-9);
    EXPECT_EQ(shot->parent(), &stage().top());
    red->setFillColor(0, 0, 1);  // the capture keeps what it saw
    expectColor(stagePixel(150, 240), 1, 0, 0);
    expectColor(stagePixel(70, 240), 0, 0, 0);

    // Blurred, the sharp edge at x = 80 spreads out both ways.
    shot->blurX = shot->blurY = 30;
    Color inside = stagePixel(84, 240), outside = stagePixel(76, 240);
    EXPECT_LT(inside.r, 0.9);
    EXPECT_GT(outside.r, 0.1);
    EXPECT_GT(inside.r, outside.r);
    expectColor(stagePixel(160, 240), 1, 0, 0, 0.05);  // far from the edge
    host.screenshot("display-blur");
    shot->blurX = shot->blurY = 0;
    expectColor(stagePixel(84, 240), 1, 0, 0);

    // An object capture is its bounds' size, centred where it was.
    auto box = stage().scenes().addRect(40, 60, 30, 20);
    box->rotation = 90;
    auto piece = captureObject(*box, nullptr);
    EXPECT_EQ(piece->parent(), nullptr);
    EXPECT_NEAR(piece->width(), 20, 1e-6);
    EXPECT_NEAR(piece->height(), 30, 1e-6);
    EXPECT_NEAR(piece->x, 40, 1e-6);
    EXPECT_NEAR(piece->y, 60, 1e-6);
    ASSERT_TRUE(writeObjectPng(*piece, testsupport::outputDir() + "/display-capture-object.png"));
}

}  // namespace
}  // namespace engine::display
