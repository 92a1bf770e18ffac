// Progress path elements: extents in the stack and drawing on demand.
#include "qd/progresspath/layer.h"

#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "qd/progresspath/path_test_support.h"
#include "qd/progresspath/pathsceneinfinite.h"

namespace {

namespace pp = qd::progresspath;
namespace display = engine::display;
using pathtest::props;
using pathtest::writeJson;
using qd::Value;

pp::MapObjectPtr object(Value record, pp::PathMapPtr map = nullptr, std::string mapdir = "") {
    return std::make_shared<pp::MapObject>(
        pp::MapObject{.record = std::move(record), .levelDefinition = std::move(map), .mapdir = std::move(mapdir)});
}

TEST(PathLayer, ElementsKnowTheirExtentInTheStack) {
    // With the stack offset 1000 used below, the unrotated cases give x = 100 + 40/2 = 120, top =
    // 1000 + 300 - 60/2 = 1270 and bottom = 1000 + 300 = 1300. So y marks the lower edge of the
    // box, and top is its middle, not its upper edge.
    const Value box = {{"x", 100}, {"y", 300}, {"width", 40}, {"height", 60}};
    Value rotated = box;
    // The presence of the key decides, not its value. With it the element keeps the raw corner: x
    // = 100, top = 1000 + 300 = 1300 and bottom = 1300 + 60 = 1360.
    rotated["rotation"] = 0;  // present, even at 0
    struct Case {
        const char* what;
        pp::PathElementPtr e;
        double x, top, bottom;
    };
    // An image layer starts at the stack offset plus its offsety, which counts as 0 when absent,
    // and reaches down by its height property: 1000 + 20 = 1020, then 1020 + 500 = 1520.
    const Case cases[] = {
        {"image layer", pp::createImageLayer({{"offsety", 20}, {"properties", props({{"height", 500}})}}, 1000, ""), 0,
         1020, 1520},
        {"image layer without offsety", pp::createImageLayer({{"properties", props({{"height", 500}})}}, 1000, ""), 0,
         1000, 1500},
        {"host-drawn object", pp::createMapElement(object(box), 1000, nullptr), 120, 1270, 1300},
        {"tile with rotation", pp::createImageElement(object(rotated), 1000), 100, 1300, 1360},
        {"tile without rotation", pp::createImageElement(object(box), 1000), 120, 1270, 1300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.e->x, c.x);
        EXPECT_DOUBLE_EQ(c.e->top, c.top);
        EXPECT_DOUBLE_EQ(c.e->bottom, c.bottom);
        EXPECT_TRUE(c.e->render);
    }
}

// Members are built in this order: the host first, then the application with its home scene, then
// the groups on the stage. Having two separate groups lets a test tell which of them render chose
// as the parent.
class PathLayerDraw : public ::testing::Test {
protected:
    engine::host::TestHost host;
    qd::App& a = pathtest::freshApp();
    std::shared_ptr<display::Group> mapGroup = display::stage().scenes().addGroup();
    std::shared_ptr<display::Group> entities = display::stage().scenes().addGroup();
    pp::PathState state;
};

TEST_F(PathLayerDraw, BackgroundImageAtItsTopLeftCorner) {
    auto e = pp::createImageLayer({{"image", "../img/3dots.png"},
                                   {"properties", props({{"width", 640}, {"height", 900}})}},
                                  1920, "maps/a/");
    auto shown = e->render(*e, *mapGroup, *entities, state);
    auto* image = dynamic_cast<display::Image*>(shown.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->parent(), mapGroup.get());
    // The leading "../" is gone and the map folder is not part of the path.
    EXPECT_EQ(image->path(), "img/3dots.png");
    EXPECT_TRUE(image->loaded());
    // With both anchors at 0, x and y name the image's top left corner, so y can be the layer's
    // offset 1920 unchanged. Width and height come from the layer's properties.
    EXPECT_DOUBLE_EQ(image->anchorX, 0);
    EXPECT_DOUBLE_EQ(image->anchorY, 0);
    EXPECT_DOUBLE_EQ(image->x, 0);
    EXPECT_DOUBLE_EQ(image->y, 1920);
    EXPECT_DOUBLE_EQ(image->width(), 640);
    EXPECT_DOUBLE_EQ(image->height(), 900);
}

TEST_F(PathLayerDraw, HostDrawsItsObjectsIntoTheElementsGroup) {
    // This group is handed over when the element is created, and it wins over both groups passed
    // to render later.
    auto markers = display::stage().scenes().addGroup();
    auto map = std::make_shared<pp::PathMap>(pp::PathMap{.mapdir = "maps/a/"});
    state.mapdisplay = std::make_shared<pp::MapDisplay>();
    pp::PathMapPtr seen;
    bool draw = true;
    state.mapdisplay->get = [&](const pp::MapObject& o, pp::PathState& s) -> display::Handle {
        // Records the state as the host's callback sees it. Render has to put the object's own map
        // into the state before calling, because nothing else in this test sets levelDefinition.
        seen = s.levelDefinition;
        EXPECT_EQ(o.record["name"], "7");
        return draw ? display::make<display::Circle>(nullptr, 10.0) : nullptr;
    };
    auto e = pp::createMapElement(object({{"name", "7"}, {"x", 10}, {"y", 100}, {"width", 20}, {"height", 20}}, map),
                                  500, markers);
    auto shown = e->render(*e, *mapGroup, *entities, state);
    ASSERT_TRUE(shown);
    EXPECT_EQ(seen, map);
    EXPECT_EQ(shown->parent(), markers.get());
    // The host returns a circle without a position, and render places it at the element's spot: x
    // = 10 + 20/2 = 20, y = 500 + 100 - 20/2 = 590.
    EXPECT_DOUBLE_EQ(shown->x, 20);
    EXPECT_DOUBLE_EQ(shown->y, 590);

    // A null handle from the host is a valid answer meaning "not drawn". Render passes it on, and
    // the group still holds just the circle from the first call.
    draw = false;
    EXPECT_FALSE(e->render(*e, *mapGroup, *entities, state));
    EXPECT_EQ(markers->numChildren(), 1u);
}

TEST_F(PathLayerDraw, SpritesAndTilesGoToTheEntityGroup) {
    // The content is a JSON string, not image data, so what is checked of the sprite below rests
    // on its properties and not on decoded pixels.
    writeJson("maps/a/coin.png", "not really a picture");
    writeJson("maps/a/coll.json",
              {{"tiles", {{{"id", 0}, {"image", "rock.png"}, {"imagewidth", 40}, {"imageheight", 30}}}}});
    // The tileset is named coll.tsx, while the test writes only coll.json, so the lookup must
    // reach the JSON form of the same name. Its firstgid 3 makes gid 3 the tile with id 3 - 3 = 0,
    // the rock.
    auto map = std::make_shared<pp::PathMap>(
        pp::PathMap{.mapdir = "maps/a/", .map = {{"tilesets", {{{"firstgid", 3}, {"source", "coll.tsx"}}}}}});
    const Value spriteProps = props({{"img", "coin.png"}, {"frames", 4}, {"size", 16}, {"time", 400}, {"scale", 2}});

    auto coin = pp::createImageElement(
        object({{"type", "sprite"}, {"x", 50}, {"y", 80}, {"width", 16}, {"height", 16}, {"properties", spriteProps}},
               map, "maps/a/"),
        0);
    auto* sprite = dynamic_cast<display::Sprite*>(coin->render(*coin, *mapGroup, *entities, state).get());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->parent(), entities.get());
    EXPECT_TRUE(sprite->playing());
    EXPECT_EQ(sprite->sequence(), "ani");
    EXPECT_EQ(sprite->sheet()->frames().size(), 4u);
    EXPECT_DOUBLE_EQ(sprite->xScale, 2);
    EXPECT_DOUBLE_EQ(sprite->x, coin->x);
    EXPECT_DOUBLE_EQ(sprite->y, coin->top);

    // Because a rotation is given, the tile is placed by its lower left corner, anchor (0, 1), at
    // x = 10 and y = 100 + 200 = 300, and turns around that point. Its width is the object's 80,
    // not the picture's 40.
    auto rock = pp::createImageElement(
        object({{"gid", 3}, {"x", 10}, {"y", 200}, {"width", 80}, {"height", 60}, {"rotation", 45}}, map, "maps/a/"),
        100);
    auto* image = dynamic_cast<display::Image*>(rock->render(*rock, *mapGroup, *entities, state).get());
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image->anchorX, 0);
    EXPECT_DOUBLE_EQ(image->anchorY, 1);
    EXPECT_DOUBLE_EQ(image->rotation, 45);
    EXPECT_DOUBLE_EQ(image->width(), 80);
    EXPECT_DOUBLE_EQ(image->x, 10);
    EXPECT_DOUBLE_EQ(image->y, 300);

    // Undrawn: a sprite whose sheet is nowhere, a tile whose gid no tileset has.
    Value lost = {{"type", "sprite"}, {"properties", props({{"img", "gone.png"}, {"frames", 2}, {"size", 8}})}};
    auto ghost = pp::createImageElement(object(lost, map, "maps/a/"), 0);
    EXPECT_FALSE(ghost->render(*ghost, *mapGroup, *entities, state));
    auto blank = pp::createImageElement(object({{"gid", 99}}, map, "maps/a/"), 0);
    EXPECT_FALSE(blank->render(*blank, *mapGroup, *entities, state));
    // Only the coin and the rock count: the two failed renders must leave no half-built object
    // behind in the group.
    EXPECT_EQ(entities->numChildren(), 2u);
}

TEST_F(PathLayerDraw, FindfileTriesTheFolderThenTheNameAlone) {
    writeJson("maps/a/here.png", "x");
    writeJson("there.png", "x");
    auto here = pp::findfile("here.png", "maps/a/");
    ASSERT_TRUE(here);
    EXPECT_EQ(here->name, "maps/a/here.png");
    EXPECT_EQ(here->base, engine::storage::Folder::ApplicationSupport);
    // This file exists only at the top of the application-support folder, so the attempt under
    // maps/a/ misses and the bare name is found.
    auto there = pp::findfile("there.png", "maps/a/");
    ASSERT_TRUE(there);
    EXPECT_EQ(there->name, "there.png");
    auto asset = pp::findfile("img/3dots.png", "maps/a/");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->path, "img/3dots.png");
    // The same fallback also reaches the bundled resources. The base tells the caller which folder
    // the name belongs to, as the name alone does not.
    EXPECT_EQ(asset->base, engine::storage::Folder::Resource);
    EXPECT_FALSE(pp::findfile("nowhere.png", "maps/a/"));
}

}  // namespace
