#pragma once
// "qd.progresspath.pathsceneinfinite": a vertically scrolling level map made
// of several Tiled maps stacked one above the other, scaled to the screen's
// width, dragged with inertia after a fling and an elastic bounce past the
// bottom. Only the elements near the visible window have display objects.
//
// Units: map pixels for the elements and the window (visibleRectTop/Bottom,
// bottomy); screen pixels (content units) for the scroll position posy, where
// 0 shows the top of the stack and maxy the bottom.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "qd/progresspath/layer.h"
#include "qd/progresspath/pathutils.h"

namespace qd::progresspath {

// The host game's side of the map.
struct MapDisplay {
    // Whether the host draws this map object itself.
    std::function<bool(const MapObject& object, PathState& state)> testGet;
    // The host's display object for a map object (the state's levelDefinition is its map).
    std::function<engine::display::Handle(const MapObject& object, PathState& state)> get;
    // Builds the host's screen layer on top of the map.
    std::function<void(engine::display::Group& group)> initScreen;
    // Called when the scene hides.
    std::function<void()> cleanup;
    // Put in by the scene: centres the marker of a level.
    std::function<void(double level)> scrollToLevel;
};

// The entry parameters.
struct PathParams {
    std::vector<PathMapPtr> path;  // the first is the bottom of the stack
    std::shared_ptr<MapDisplay> mapdisplay;
    Value data;  // the host's record; the scene reads currentLevel
};

// One build of the scene; handed to the host's operations as their state.
struct PathState {
    std::shared_ptr<MapDisplay> mapdisplay;
    Value data;
    std::optional<double> currentLevel;
    std::vector<PathMapPtr> paths;  // top of the stack first
    // Bottom to top: image layers, sprites and tiles, host-drawn objects.
    std::shared_ptr<engine::display::Group> group, entitygroup, mapElemGroup;
    std::vector<PathElementPtr> alllayers;       // sorted by top
    std::vector<PathMapPtr> rowmap;              // rowmap[r - 1]: the map of tile row r from the top
    double tilesize = 0, width = 0, height = 0;  // height: rows of the stack
    PathElementPtr currentLevelObj;
    double scale = 1;
    double bottomy = 0;  // the safe screen height in map pixels
    double maxy = 0;     // largest scroll position
    double posy = 0;
    double visibleRectTop = 0, visibleRectBottom = 0;
    // Drag and inertia.
    double ydelta = 0, xdelta = 0, y = 0, lastMove = 0;
    bool trackvelocity = false, scrolling = false;
    double _velocity = 0, _prevTime = 0;
    std::optional<double> _prevY, lastTime;
    // Bounce: start time, from, to.
    std::optional<double> bounce;
    double starty = 0, moveto = 0;
    // Set to an object's map before the host's get runs.
    PathMapPtr levelDefinition;
    // Helpers put in by init.
    std::function<Value(const Value& record, std::string_view name)> getprop;
    std::function<TileInfoMap(const std::string& folder, const TileContext& context)> loadTileSheets;
    std::function<std::vector<std::any>(TileContext& context, engine::display::Group& parent,
                                        const std::map<std::string, std::any>& handlers)>
        loadLayers;
};

// A touch as the scene reads it; yDelta is the vertical distance from where the touch began.
struct PathTouch {
    engine::input::TouchPhase phase = engine::input::TouchPhase::Began;
    double y = 0, time = 0, yDelta = 0;
    static PathTouch from(const engine::input::TouchEvent& event);
};

struct ScanResult {
    double width = 0, height = 0, tilesize = 0;
    int layers = 0;  // most layers in one map
};

// The level base of a map without "levelset".
inline constexpr double kNoLevelSet = 10000000000.0;

// Loads the maps (top first) and makes the stack's elements.
ScanResult scanmaps(PathState& state, std::vector<PathMapPtr>& path);
// Builds the state into `view`: groups, maps, scale, scroll range, start position, window.
void buildPath(const std::shared_ptr<PathState>& state, const PathParams& params, engine::display::Group& view);
// The position within 0..maxy (strict) or 0..maxy + half a screen (lenient); a stack shorter
// than the screen (maxy < 0) starts at maxy. Second: whether it changed.
std::pair<double, bool> clampScroll(const PathState& state, double position, bool strict);
void moveCamera(PathState& state, double position);
void render(PathState& state);
bool checkRectVisible(const PathState& state, const PathElement& element, double top, double bottom);
void scrollToLevel(PathState& state, double level);
void checkbounce(PathState& state, double position, double time);
bool touchHandler(PathState& state, const PathTouch& event);
void onFrame(PathState& state, double time);
bool checkOverlap(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2);

void registerPathSceneInfinite();

}  // namespace qd::progresspath
