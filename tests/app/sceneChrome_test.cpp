// Scene chrome: the background and header band, the button builders' timing,
// the text splitter and the wall clock through the hidden web view.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "qd/app.h"
#include "qd/config.h"

namespace display = engine::display;
using brevola::shell;

namespace {

class SceneChrome : public ::testing::Test {
protected:
    // A screen taller than the design aspect: the visible area extends above and below it.
    engine::host::TestHost host{{.pixelWidth = 640, .pixelHeight = 1200}};
    std::shared_ptr<display::Group> group;

    void SetUp() override {
        apptest::freshAppAndShell();
        display::setSafeArea(display::contentArea().screenOriginX, display::contentArea().screenOriginY + 20,
                             display::contentArea().visibleWidth, display::contentArea().visibleHeight - 20);
        group = display::stage().scenes().addGroup();
    }
    void TearDown() override { apptest::dropAppAndShell(); }
};

TEST_F(SceneChrome, BackgroundAloneWithoutAHeader) {
    auto under = group->addRect(160, 240, 320, 480);  // laid down first, to take touches
    int taps = 0;
    under->addTapListener([&](const engine::input::TapEvent&) { return ++taps, true; });
    EXPECT_FALSE(shell().setupScene(*group).has_value());
    EXPECT_FALSE(shell().setupScene(*group, false, "Title").has_value());
    ASSERT_EQ(group->numChildren(), 3u);  // the rectangle, then two backgrounds on top of it

    const auto& area = display::contentArea();
    auto* bg = group->child(1);
    auto b = bg->contentBounds();
    EXPECT_DOUBLE_EQ(b.width(), area.visibleWidth);
    EXPECT_DOUBLE_EQ(b.height(), area.visibleHeight);
    EXPECT_DOUBLE_EQ(b.yMin, area.screenOriginY);
    EXPECT_DOUBLE_EQ(bg->x, area.centerX());
    EXPECT_EQ(bg->fill.kind, display::Paint::Kind::Gradient);
    EXPECT_EQ(bg->fill.direction, display::Paint::Direction::Down);
    EXPECT_EQ(bg->fill.color, shell().cc1);
    EXPECT_EQ(bg->fill.color2, shell().cc2);
    host.tap(160, 240);
    EXPECT_EQ(taps, 1);  // through the background to what lies beneath
}

TEST_F(SceneChrome, HeaderBandTitleSubtitleAndBack) {
    int backs = 0;
    auto header = shell().setupScene(*group, true, "HISTORY", "", [&](const engine::input::TapEvent&) {
        ++backs;
        return true;
    });
    ASSERT_TRUE(header.has_value());
    const auto& area = display::contentArea();
    const double safeTop = area.safeY;

    // At first the band is above its place, invisible; it comes down in 50 + 150 ms.
    EXPECT_EQ(header->band->alpha, 0);
    EXPECT_DOUBLE_EQ(header->band->y, safeTop - 50);
    host.advance(1000);
    auto b = header->band->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, area.screenOriginX);
    EXPECT_DOUBLE_EQ(b.yMin, safeTop);
    EXPECT_DOUBLE_EQ(b.width(), area.visibleWidth);
    EXPECT_DOUBLE_EQ(b.height(), 50);
    EXPECT_DOUBLE_EQ(header->band->alpha, 0.01);

    // Title and subtitle rest 2 units inside the title group's left edge.
    const double groupLeft = header->cc->contentBounds().xMin;
    EXPECT_DOUBLE_EQ(groupLeft, area.screenOriginX + 40);
    EXPECT_EQ(header->t1->text(), "HISTORY");
    EXPECT_EQ(header->t1->font(), shell().btnfont1);
    EXPECT_DOUBLE_EQ(header->t1->contentBounds().xMin, groupLeft + 2);
    EXPECT_DOUBLE_EQ(header->t1->alpha, 1);
    ASSERT_NE(header->t2, nullptr);  // an empty subtitle is still a subtitle
    EXPECT_EQ(header->sname, header->t2);
    EXPECT_DOUBLE_EQ(header->t2->alpha, 0.5);
    EXPECT_DOUBLE_EQ(header->t2->y, header->t1->y + 16);
    ASSERT_TRUE(header->gox.has_value());
    EXPECT_DOUBLE_EQ(header->t2->x, *header->gox);

    auto arrows = apptest::findAll(
        [](const display::DisplayObject& o) {
            return o.kind() == display::ObjectKind::Image &&
                   static_cast<const display::Image&>(o).path() == "img/circle-back.png";
        },
        group.get());
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_DOUBLE_EQ(arrows[0]->alpha, 0.65);
    EXPECT_DOUBLE_EQ(arrows[0]->x, area.screenOriginX + 20);

    // A tap anywhere on the band, the arrow included, runs onBack.
    auto p = apptest::centreOf(*arrows[0]);
    host.tap(p.x, p.y);
    host.tap(area.centerX() + 100, safeTop + 10);
    EXPECT_EQ(backs, 2);
}

TEST_F(SceneChrome, WithoutASubtitleItsFieldsAreAbsent) {
    auto header = shell().setupScene(*group, true, "SETTINGS");
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->t2, nullptr);
    EXPECT_EQ(header->sname, nullptr);
    EXPECT_FALSE(header->gox.has_value());
}

TEST_F(SceneChrome, BigButtonAppearsFrom200MsOn) {
    auto b = shell().createButtonBig(*group, "NEW RECORDING", 160, 300);
    ASSERT_NE(b->butt, nullptr);
    ASSERT_NE(b->tx, nullptr);
    EXPECT_EQ(b->tx->text(), "NEW RECORDING");
    EXPECT_DOUBLE_EQ(b->width(), display::contentArea().visibleWidth - 40);
    host.advance(199);
    EXPECT_EQ(b->alpha, 0);
    host.advance(200);
    EXPECT_DOUBLE_EQ(b->alpha, 1);
}

TEST_F(SceneChrome, SplitStringKeepsEmptyPieces) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text, sep;
        V pieces;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"time.htm?t=1798000000000", "=", {"time.htm?t", "1798000000000"}},
    };
    for (const auto& c : cases) EXPECT_EQ(brevola::Shell::splitString(c.text, c.sep), c.pieces) << c.text;
}

TEST_F(SceneChrome, WallClockFromTheTimePage) {
    namespace testing = engine::native::testing;
    shell().makeTimeWebView();
    auto view = shell().webView;
    ASSERT_NE(view, nullptr);

    std::vector<double> first, second;
    shell().getJavascriptTime([&](double ms) { first.push_back(ms); });
    shell().getJavascriptTime([&](double ms) { second.push_back(ms); });  // replaces the first
    EXPECT_EQ(testing::webLoads(*view).back(), engine::native::resourcePageUrl("time.htm"));

    const std::string page = engine::native::resourcePageUrl("time.htm");
    testing::fireUrlRequest(*view, page);             // no "=": ignored
    testing::fireUrlRequest(*view, page + "?t=1=2");  // two "=": ignored
    EXPECT_TRUE(second.empty());
    testing::fireUrlRequest(*view, page + "?t=1798000000123");  // the page's answer
    testing::fireUrlRequest(*view, page + "?t=1798000000999");  // nobody waits any more
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<double>{1798000000123.0});
}

}  // namespace
