#pragma once
// "qd.progresspath.pathutils": helpers for Tiled maps (JSON format): custom
// properties, image paths, tile images of tilesets, and the pieces a host
// game's own tile renderer uses (tile info by global id, sprite infos, host
// layer elements).
//
// Files are looked up in the first folder that holds them (application
// support, caches, resources), as the utilities' getFileDir does.

#include <algorithm>
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "qd/util/values.h"

namespace qd::progresspath {

struct PathMap;
struct PathState;
struct MapObject;

// The value of the first custom property {name, value} called `name`; null
// when there is none (also for a record without properties).
Value getprop(const Value& record, std::string_view name);

// Where an image a map names lies: a name holding "../" loses every "../" and
// is read from the resources' root; any other name lies inside the map's folder.
std::string imagePath(const std::string& name, const std::string& mapFolder);

// A name as the display opens it: resource-relative when the resources hold
// it, the full path when a writable folder does; nothing when none holds it.
std::optional<std::string> displayPath(std::string_view name);

// A tileset's file name as a map names it: ".tsx" read as ".json", the folders dropped.
std::string tilesetFileName(const std::string& source);

// A one-frame sheet of the image of the collection tile with global id `gid`
// among the map's tilesets (read anew on every call), or nothing.
std::shared_ptr<engine::display::ImageSheet> getTile(const PathMap& map, int gid);

// What a host renderer knows of one tile.
struct TileInfo {
    Value tile;                                          // collection tiles: the tileset's record
    std::shared_ptr<engine::display::ImageSheet> sheet;  // sheet tilesets (or cached on first resolve)
    int frame = 0;                                       // 1-based
    std::string image;                                   // collection tiles: folder + file
    double width = 0, height = 0;
    int frames = 0, numFrames = 0;
    bool sprite = false;
    engine::display::Sprite::Sequence spriteSeq;
    std::optional<double> scale;
    double time = 0;
    // Set by the host's renderer.
    bool text = false, marker = false;  // a debug tile with its column and row / a host-drawn marker
    int col = 0, row = 0;
    std::shared_ptr<MapObject> obj;
    PathState* thepath = nullptr;  // the host's path record while it renders
    std::shared_ptr<PathMap> levelDefinition;
};
using TileInfoMap = std::map<int, TileInfo>;

// A host renderer's context: the map record and the groups loadLayers made.
struct TileContext {
    Value config;                                                      // a map record
    std::vector<std::shared_ptr<engine::display::Group>> layerGroups;  // by layer index
};

// Tile info by global id for the tilesets of the context's map, read from `folder`
// (folder + source, ".tsx" read as ".json"); a file that cannot be read is passed over.
TileInfoMap loadTileSheets(const std::string& folder, const TileContext& context);

// The host tile engine's sprite info: a display object and its size.
struct SpriteInfo {
    engine::display::Handle imageRect;
    double width = 0, height = 0;
};

// The display object for one tile (made without a parent). Sheets made for
// collection tiles are kept by image path for later calls.
SpriteInfo resolveForKey(TileInfo& info);
// Drops the kept sheets.
void clearSheetCache();

// The host game's layer module. Elements are the host's own records.
struct HostObject {
    Value record;                                   // the Tiled object
    std::shared_ptr<engine::display::Group> group;  // its layer's group
};
struct HostLayerModule {
    std::function<std::any(const HostObject& object, double offset, const std::any& handler)> createMapElement;
    std::function<std::any(const HostObject& object, double offset, const Value& map)> createImageElement;
    std::function<std::any(const Value& layer, double offset, TileContext& context, engine::display::Group& group)>
        createTileLayer;
};
// Installs the host's module (an empty pointer removes it).
void setHostLayerModule(std::shared_ptr<HostLayerModule> module);

// One group per layer of the context's map (named after the layer's type) in
// `parent`, and the host's elements: object groups' objects through
// createMapElement (with the handler of the object's type) or
// createImageElement, tile layers through createTileLayer. Without a host
// module: the groups and no elements.
std::vector<std::any> loadLayers(TileContext& context, engine::display::Group& parent,
                                 const std::map<std::string, std::any>& handlers);

// Puts getprop, loadTileSheets and loadLayers into the state.
void init(PathState& state);

// Reverses the list in place.
template <class T>
void reverse(std::vector<T>& list) {
    std::reverse(list.begin(), list.end());
}

}  // namespace qd::progresspath
