#pragma once
// Reading the level files: the chapter list "map.json", a chapter's level set
// and single level records, in the level folder ("levels" or a level group's
// own folder).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd {

class App;
// A level group: its id prefixes the storage namespaces, `loc` is the folder of its level files.
struct LevelGroup {
    std::string id;
    std::string loc;
};

class GameLevels {
public:
    void setApp(App& app) { app_ = &app; }

    // The results are null when the file (or the entry) is not there.
    Value getChapterList(const std::optional<LevelGroup>& group = std::nullopt) const;
    Value getChapter(int chapterId, const std::optional<LevelGroup>& group = std::nullopt) const;
    Value getLevelSet(int chapterId, const std::optional<LevelGroup>& group = std::nullopt) const;
    Value getLevel(int levelId, const std::optional<LevelGroup>& group = std::nullopt) const;

    static std::string folder(const std::optional<LevelGroup>& group);

private:
    Value load(const std::string& name) const;
    App* app_ = nullptr;
};

}  // namespace qd
