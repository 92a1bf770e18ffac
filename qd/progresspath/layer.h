#pragma once
// "qd.progresspath.layer": the layers and objects of a stacked Tiled map as
// elements that know their vertical extent (map pixels from the top of the
// stack) and draw themselves on demand.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/storage/files.h"
#include "qd/util/values.h"

namespace qd::progresspath {

struct PathState;

// One map of a stack.
struct PathMap {
    std::string mapdir;                             // the map's folder ("/"-terminated once scanned)
    Value map;                                      // its "map.json", null until the scene loads it
    std::optional<engine::storage::Folder> folder;  // where "map.json" was found
};
using PathMapPtr = std::shared_ptr<PathMap>;

// An object of a map's object group as the scene and the host see it.
struct MapObject {
    Value record;                 // the Tiled object
    PathMapPtr levelDefinition;   // the map it lies on
    std::optional<double> level;  // level markers ("leveldisp"): the level they stand for
    std::string mapdir;           // objects the scene draws: their map's folder
};
using MapObjectPtr = std::shared_ptr<MapObject>;

struct PathElement;
// Draws an element: (element, map group, entity group, state) -> its display object.
using RenderFn = std::function<engine::display::Handle(PathElement& element, engine::display::Group& mapGroup,
                                                       engine::display::Group& entityGroup, PathState& state)>;

struct PathElement {
    MapObjectPtr object;                                        // objects
    Value layer;                                                // image layers
    std::string mapdir;                                         // image layers: their map's folder
    engine::display::WeakHandle<engine::display::Group> group;  // host-drawn objects: the group to draw into
    double x = 0, top = 0, bottom = 0;
    double w = 0;  // image layers
    RenderFn render;
    engine::display::WeakHandle<engine::display::DisplayObject> displayElem;  // while drawn
};
using PathElementPtr = std::shared_ptr<PathElement>;

// Elements. `offset` is the y offset of the element's map in the stack.
PathElementPtr createImageLayer(const Value& layer, double offset, const std::string& mapdir);
PathElementPtr createMapElement(MapObjectPtr object, double offset,
                                const std::shared_ptr<engine::display::Group>& group);
PathElementPtr createImageElement(MapObjectPtr object, double offset);

// Render operations.
// An image of the layer's width x height properties, its top-left corner at (0, top) of the map group.
engine::display::Handle renderBkImage(PathElement& element, engine::display::Group& mapGroup,
                                      engine::display::Group& entityGroup, PathState& state);
// The host's object (MapDisplay::get, the state's levelDefinition set first) at (x, top) of the element's group.
engine::display::Handle renderMapElem(PathElement& element, engine::display::Group& mapGroup,
                                      engine::display::Group& entityGroup, PathState& state);
// A "sprite" object as an animated sprite, any other object as its tile image, in the entity group.
engine::display::Handle renderImageElem(PathElement& element, engine::display::Group& mapGroup,
                                        engine::display::Group& entityGroup, PathState& state);

// A file looked for as folder + name, else as the name alone.
struct FoundFile {
    std::string name;  // the name that was found (folder + name or the name)
    std::string path;  // as the display opens it
    engine::storage::Folder base = engine::storage::Folder::Resource;
};
std::optional<FoundFile> findfile(const std::string& name, const std::string& folder);

}  // namespace qd::progresspath
