/*
 * Finds level data in JSON tables, which are loaded through the application object from a group's
 * folder or from "levels". Sets and single levels are looked up in their own file first and then
 * in a broader one, so getLevel falls back on getLevelSet. No result is cached here: a repeated
 * call asks the application object again. Until setApp has been called, lookups give null.
 */
#include "qd/game-levels.h"

#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {

std::string GameLevels::folder(const std::optional<LevelGroup>& group) {
    return group && !group->loc.empty() ? group->loc : std::string("levels");
}

Value GameLevels::load(const std::string& name) const {
    if (!app_) return Value();
    return app_->loadTable(name);
}

Value GameLevels::getChapterList(const std::optional<LevelGroup>& group) const {
    return load(folder(group) + "/map.json");
}

Value GameLevels::getChapter(int chapterId, const std::optional<LevelGroup>& group) const {
    Value list = getChapterList(group);
    if (!list.is_object() || !list.contains("sets") || !list["sets"].is_array()) return Value();
    for (const Value& set : list["sets"]) {
        if (!set.is_object() || !set.contains("id")) continue;
        // Chapter ids compare as numbers, whether the file writes them as numbers or texts.
        std::optional<double> n = values::toNumber(set["id"]);
        if (!n) continue;
        if (*n == chapterId) return set;
    }
    return Value();
}

Value GameLevels::getLevelSet(int chapterId, const std::optional<LevelGroup>& group) const {
    const std::string loc = folder(group);
    const std::string cid = std::to_string(chapterId);
    Value set = load(loc + "/" + cid + "/levels.json");
    if (!set.is_null()) return set;
    const std::string flat = loc + "/levels-" + cid + ".json";
    set = load(flat);
    // The flat file counts only as an object with an `id`; anything else is replaced by whatever
    // the resource folder holds under the same name.
    if (set.is_null() || !set.is_object() || !set.contains("id")) {
        if (app_) set = app_->loadTable(flat, engine::storage::Folder::Resource);
    }
    return set;
}

Value GameLevels::getLevel(int levelId, const std::optional<LevelGroup>& group) const {
    // Integer division finds the chapter: level 3007 belongs to chapter 3000 and, without a file
    // of its own, is the seventh entry, index 6. Level 3000 itself has position 0 and gives null.
    const int chapterId = levelId / 1000 * 1000;
    Value level = load(folder(group) + "/" + std::to_string(chapterId) + "/" + std::to_string(levelId) + ".json");
    if (!level.is_null()) return level;
    Value set = getLevelSet(chapterId, group);
    if (!set.is_object() || !set.contains("levels") || !set["levels"].is_array()) return Value();
    const Value& levels = set["levels"];
    const int position = levelId - chapterId;  // 1-based
    if (position < 1 || static_cast<std::size_t>(position) > levels.size()) return Value();
    return levels[static_cast<std::size_t>(position - 1)];
}

}  // namespace qd
