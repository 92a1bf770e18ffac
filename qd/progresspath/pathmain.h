#pragma once
// "qd.progresspath.pathmain": the entries into the progress path scenes.

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "qd/progresspath/pathsceneinfinite.h"

namespace qd::progresspath {

// Enters "qd.progresspath.pathsceneinfinite" with the stack of maps (the first
// the bottom), the host's map display and its record (currentLevel).
void loadinfinitepath(std::vector<PathMapPtr> path, std::shared_ptr<MapDisplay> mapdisplay, Value data);
// Enters "qd.progresspath.pathscene" with {level}; that scene shows nothing.
void loadpath(const Value& level, std::shared_ptr<MapDisplay> mapdisplay);

// The parameters of the latest loadinfinitepath (nullptr before the first).
const PathParams* pathParams();
// The map display of the latest loadpath (nullptr before the first).
std::shared_ptr<MapDisplay> pathSceneDisplay();

// Registers "qd.progresspath.pathscene" unless a scene of that name exists.
void registerPathScene();

}  // namespace qd::progresspath
