// Tile-map helpers: custom properties, image paths, tile images by global id,
// tile info of tilesets, sprite infos and host layer elements.
#include "qd/progresspath/pathutils.h"

#include <gtest/gtest.h>

#include "engine/host/test_host.h"
#include "qd/progresspath/layer.h"
#include "qd/progresspath/path_test_support.h"
#include "qd/progresspath/pathsceneinfinite.h"

namespace {

namespace pp = qd::progresspath;
namespace display = engine::display;
using pathtest::props;
using pathtest::writeJson;
using qd::Value;

// getprop scans the "properties" list of name/value records and stops at the first match, so the
// duplicate "a" yields 1 and not 2. A missing name, a missing or malformed list and a null record
// all give JSON null instead of an error.
TEST(PathUtils, GetpropReadsTheFirstPropertyOfThatName) {
    const Value withProps = {
        {"properties",
         {{{"name", "a"}, {"value", 1}}, {{"name", "a"}, {"value", 2}}, {{"name", "b"}, {"value", "x"}}}}};
    struct Case {
        Value record;
        const char* name;
        Value want;
    };
    const Case cases[] = {
        {withProps, "a", 1},
        {withProps, "b", "x"},
        {withProps, "c", nullptr},
        {Value{{"name", "layer"}}, "a", nullptr},      // no properties
        {Value{{"properties", "odd"}}, "a", nullptr},  // not a list
        {Value(), "a", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(pp::getprop(c.record, c.name), c.want) << c.record << " " << c.name;
}

TEST(PathUtils, ImagePathsAndTilesetNames) {
    // Leading ".." steps drop the map's folder as a whole instead of climbing one level each: one
    // step and two steps from "maps/a/" both end at "img/bg.png". A path without them is appended
    // to the folder.
    EXPECT_EQ(pp::imagePath("../img/bg.png", "maps/a/"), "img/bg.png");
    EXPECT_EQ(pp::imagePath("../../img/bg.png", "maps/a/"), "img/bg.png");
    EXPECT_EQ(pp::imagePath("bg.png", "maps/a/"), "maps/a/bg.png");
    // The folder part is cut off and the ".tsx" ending becomes ".json"; a name that already ends
    // in ".json" comes back unchanged.
    EXPECT_EQ(pp::tilesetFileName("../tiles/set.tsx"), "set.json");
    EXPECT_EQ(pp::tilesetFileName("set.tsx"), "set.json");
    EXPECT_EQ(pp::tilesetFileName("set.json"), "set.json");
}

TEST(PathUtils, ReverseInPlace) {
    struct Case {
        std::vector<int> in, want;
    };
    const Case cases[] = {{{}, {}}, {{1}, {1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{1, 2, 3}, {3, 2, 1}}};
    // Each case is taken by value because the table is const and reverse changes the vector it is
    // given.
    for (auto c : cases) {
        pp::reverse(c.in);
        EXPECT_EQ(c.in, c.want);
    }
}

// Fixture that writes one tile collection and one sheet as JSON files, then describes them through
// tileset entries. A tile's global id is the entry's firstgid plus the tile's own id within that
// tileset.
class PathTileSets : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the host exists before freshApp runs and is
    // destroyed after the fixture's other members.
    engine::host::TestHost host;
    qd::App& a = pathtest::freshApp();

    void SetUp() override {
        // The sheet cache outlives a single test, so it is emptied before the files are written
        // again.
        pp::clearSheetCache();
        // A collection and a sheet in the map's folder; the sheet also in "levels/".
        writeJson("maps/a/coll.json",
                  {{"tiles",
                    {{{"id", 0}, {"image", "../img/rock.png"}, {"imagewidth", 40}, {"imageheight", 30}},
                     {{"id", 2}, {"image", "bush.png"}, {"imagewidth", 20}, {"imageheight", 10}},
                     {{"id", 3},
                      {"type", "sprite"},
                      {"properties",
                       props({{"img", "coin.png"}, {"frames", 6}, {"size", 16}, {"time", 600}, {"scale", 2}})}}}}});
        // 128 by 64 pixels cut into 32 by 32 tiles gives 4 columns and 2 rows, which matches the
        // tilecount of 8.
        writeJson("levels/sheet.json", {{"image", "ground.png"},
                                        {"imagewidth", 128},
                                        {"imageheight", 64},
                                        {"tilewidth", 32},
                                        {"tileheight", 32},
                                        {"tilecount", 8}});
        writeJson("maps/a/sheet.json", {{"image", "ground.png"},
                                        {"imagewidth", 128},
                                        {"imageheight", 64},
                                        {"tilewidth", 32},
                                        {"tileheight", 32},
                                        {"tilecount", 8}});
    }
    // The collection's ids 0, 2 and 3 become global ids 5, 7 and 8, leaving 6 as a gap. The
    // sheet's eight tiles take 9 to 16. The entry at 40 has no file in either folder.
    const Value tilesets = {{{"firstgid", 5}, {"source", "coll.tsx"}},
                            {{"firstgid", 9}, {"source", "sheet.tsx"}},
                            {{"firstgid", 40}, {"source", "missing.tsx"}}};
};

TEST_F(PathTileSets, GetTileFindsCollectionTilesByGlobalId) {
    // The map names the collection with a folder of its own: the file is looked for by its name alone.
    Value sets = tilesets;
    sets[0]["source"] = "../tsx/coll.tsx";
    pp::PathMap map{.mapdir = "maps/a/", .map = {{"tilesets", sets}}};
    auto rock = pp::getTile(map, 5);  // firstgid 5 + id 0
    ASSERT_TRUE(rock);
    EXPECT_EQ(rock->path(), "img/rock.png");
    ASSERT_EQ(rock->frames().size(), 1u);
    EXPECT_DOUBLE_EQ(rock->frames()[0].width, 40);
    EXPECT_DOUBLE_EQ(rock->frames()[0].height, 30);
    // 7 is firstgid 5 plus id 2: ids are matched by value, not by position in the list, where this
    // tile is second.
    auto bush = pp::getTile(map, 7);
    ASSERT_TRUE(bush);
    EXPECT_NE(bush->path().find("maps/a/bush.png"), std::string::npos);
    EXPECT_FALSE(pp::getTile(map, 6));   // no tile of that id
    EXPECT_FALSE(pp::getTile(map, 10));  // sheet tilesets are passed over
    EXPECT_FALSE(pp::getTile(pp::PathMap{.mapdir = "maps/a/", .map = Value::object()}, 5));

    // A tileset missing from the map's folder is read from "levels/"; files are read anew on each call.
    writeJson("levels/other.json",
              {{"tiles", {{{"id", 1}, {"image", "x.png"}, {"imagewidth", 8}, {"imageheight", 8}}}}});
    map.map["tilesets"].push_back({{"firstgid", 50}, {"source", "other.tsx"}});
    // 51 is firstgid 50 plus id 1, found although the list also holds the entry whose file is
    // missing.
    EXPECT_TRUE(pp::getTile(map, 51));
}

TEST_F(PathTileSets, LoadTileSheetsKeysEveryTileByGlobalId) {
    const pp::TileContext context{.config = {{"tilesets", tilesets}}};
    auto info = pp::loadTileSheets("maps/a/", context);  // the missing tileset is passed over
    // Three tiles come from the collection and eight from the sheet; the gap at 6 gets no entry.
    ASSERT_EQ(info.size(), 3u + 8u);
    for (int gid = 9; gid <= 16; ++gid) {
        // Presence is asserted before indexing, since [] on a standard map would add an empty
        // entry for an absent key.
        ASSERT_TRUE(info.count(gid)) << gid;
        // Frames count from 1, so the frame is gid - firstgid + 1: 9 gives frame 1 and 16 gives
        // frame 8.
        EXPECT_EQ(info[gid].frame, gid - 8);
        ASSERT_TRUE(info[gid].sheet);
        EXPECT_EQ(info[gid].sheet->frames().size(), 8u);
    }
    EXPECT_FALSE(info.count(6));
    EXPECT_FALSE(info.count(17));

    const auto& rock = info.at(5);
    // Here the folder and the image name are simply joined, with ".." left in, whereas getTile
    // gives "img/rock.png" for the same tile.
    EXPECT_EQ(rock.image, "maps/a/../img/rock.png");
    EXPECT_EQ(rock.frame, 1);
    EXPECT_EQ(rock.numFrames, 1);
    EXPECT_EQ(rock.frames, 1);
    EXPECT_DOUBLE_EQ(rock.width, 40);
    EXPECT_FALSE(rock.sprite);
    const auto& coin = info.at(8);
    // The tile's type "sprite" makes it animated. Its picture, frame count and duration come from
    // its custom properties, and the single "size" of 16 serves as both width and height.
    EXPECT_TRUE(coin.sprite);
    EXPECT_EQ(coin.image, "maps/a/coin.png");
    EXPECT_DOUBLE_EQ(coin.width, 16);
    EXPECT_DOUBLE_EQ(coin.height, 16);
    EXPECT_EQ(coin.spriteSeq.name, "ani");
    EXPECT_EQ(coin.spriteSeq.start, 1);
    EXPECT_EQ(coin.spriteSeq.count, 6);
    EXPECT_DOUBLE_EQ(coin.spriteSeq.time, 600);
    // The loop count is set by the loader; the tile's properties hold no such value.
    EXPECT_EQ(coin.spriteSeq.loopCount, 5000);
    EXPECT_EQ(coin.scale, 2);

    EXPECT_TRUE(pp::loadTileSheets("maps/a/", pp::TileContext{.config = Value::object()}).empty());
}

TEST_F(PathTileSets, ResolveForKeyMakesTheTilesDisplayObject) {
    auto info = pp::loadTileSheets("maps/a/", pp::TileContext{.config = {{"tilesets", tilesets}}});

    auto coin = pp::resolveForKey(info.at(8));
    // The cast pointer does not own the object, so coin must stay alive while sprite is used.
    auto* sprite = dynamic_cast<display::Sprite*>(coin.imageRect.get());
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->playing());
    EXPECT_DOUBLE_EQ(sprite->xScale, 2);
    // The reported width stays the unscaled 16; the scale of 2 is applied on the display object
    // instead.
    EXPECT_DOUBLE_EQ(coin.width, 16);

    // Plain tiles of one image share the sheet made on first use.
    pp::TileInfo again = info.at(5);
    auto rock = pp::resolveForKey(info.at(5));
    auto* image = dynamic_cast<display::Image*>(rock.imageRect.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frame(), 1);
    pp::resolveForKey(again);
    EXPECT_EQ(again.sheet, info.at(5).sheet);

    pp::TileInfo debug;
    debug.text = true;
    debug.col = 3;
    debug.row = 4;
    debug.width = debug.height = 126;
    auto tile = pp::resolveForKey(debug);
    auto* group = dynamic_cast<display::Group*>(tile.imageRect.get());
    ASSERT_TRUE(group);
    // A text tile becomes a group with the filled rectangle first and the "column,row" label
    // second, so the label is drawn on top.
    ASSERT_EQ(group->numChildren(), 2u);
    EXPECT_EQ(group->child(0)->fill.color, (display::Color{1, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(group->child(0)->width(), 126);
    auto* label = dynamic_cast<display::Text*>(group->child(1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "3,4");
    EXPECT_DOUBLE_EQ(label->fontSize(), 24);
    EXPECT_FALSE(debug.sheet);

    // A marker: the host draws it, with the path record's map set first.
    pp::PathState path;
    path.mapdisplay = std::make_shared<pp::MapDisplay>();
    pp::PathMapPtr seen;
    // The callback notes the path's map at the moment it is called. The test never sets that field
    // itself, so a match with the marker's map shows it was assigned beforehand.
    path.mapdisplay->get = [&seen](const pp::MapObject&, pp::PathState& s) -> display::Handle {
        seen = s.levelDefinition;
        return std::make_shared<display::Group>();
    };
    pp::TileInfo marker;
    marker.marker = true;
    // This is a raw pointer, so path has to outlive the marker's use.
    marker.thepath = &path;
    marker.levelDefinition = std::make_shared<pp::PathMap>();
    marker.obj = std::make_shared<pp::MapObject>(pp::MapObject{.record = {{"width", 50}, {"height", 60}}});
    auto shown = pp::resolveForKey(marker);
    EXPECT_TRUE(shown.imageRect);
    EXPECT_EQ(seen, marker.levelDefinition);
    // The size comes from the map object's record, as the marker's own width and height are not
    // set here.
    EXPECT_DOUBLE_EQ(shown.width, 50);
    EXPECT_DOUBLE_EQ(shown.height, 60);
}

TEST(PathUtils, LoadLayersHandsEachLayerToTheHostsModule) {
    engine::host::TestHost host;
    pathtest::freshApp();
    std::vector<std::string> calls;
    auto module = std::make_shared<pp::HostLayerModule>();
    module->createMapElement = [&](const pp::HostObject& o, double offset, const std::any& handler) {
        calls.push_back("map:" + o.record["name"].get<std::string>() + ":" + std::any_cast<std::string>(handler) + ":" +
                        o.group->name + ":" + std::to_string(int(offset)));
        return std::any(1);
    };
    module->createImageElement = [&](const pp::HostObject& o, double, const Value& map) {
        calls.push_back("image:" + o.record["name"].get<std::string>() + ":" + map["name"].get<std::string>());
        return std::any(2);
    };
    // The number of layer groups is recorded at call time. It is already 3 for the first layer,
    // which shows that the groups of all layers exist before the first one is filled.
    module->createTileLayer = [&](const Value& layer, double, pp::TileContext& c, display::Group& g) {
        calls.push_back("tiles:" + layer["name"].get<std::string>() + ":" + g.name + ":" +
                        std::to_string(c.layerGroups.size()));
        return std::any(3);
    };
    pp::setHostLayerModule(module);

    pp::TileContext context{
        .config = {{"name", "m"},
                   {"layers",
                    {{{"type", "tilelayer"}, {"name", "ground"}},
                     {{"type", "imagelayer"}, {"name", "sky"}},
                     {{"type", "objectgroup"},
                      {"objects", {{{"name", "c1"}, {"type", "coin"}}, {{"name", "t1"}, {"type", "tree"}}}}}}}}};
    auto parent = std::make_shared<display::Group>();
    // An object whose type has a handler goes to createMapElement together with that handler;
    // "tree" has none, so t1 goes to createImageElement.
    const std::map<std::string, std::any> handlers{{"coin", std::string("coinHandler")}};
    auto elements = pp::loadLayers(context, *parent, handlers);
    // The module is held globally and its callbacks refer to this test's local list of calls, so
    // it is removed before that list goes away.
    pp::setHostLayerModule(nullptr);

    EXPECT_EQ(calls,
              (std::vector<std::string>{"tiles:ground:tilelayer:3", "map:c1:coinHandler:objectgroup:0", "image:t1:m"}));
    // The results follow call order: the tile layer, c1, then t1. The image layer gets a group but
    // adds no element.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(std::any_cast<int>(elements[1]), 1);
    ASSERT_EQ(parent->numChildren(), 3u);
    EXPECT_EQ(parent->child(1)->name, "imagelayer");
    // The context and the parent hold the same group object, at the layer's own index.
    EXPECT_EQ(context.layerGroups[2].get(), parent->child(2));

    pp::PathState state;
    // init fills in the record's function members, through which getprop is then called.
    pp::init(state);
    ASSERT_TRUE(state.getprop && state.loadTileSheets && state.loadLayers);
    EXPECT_EQ(state.getprop({{"properties", props({{"levelset", 100}})}}, "levelset"), 100);
}

}  // namespace
