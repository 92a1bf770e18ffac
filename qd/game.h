#pragma once
// The level-progression model: levels grouped in chapters (chapter id = a
// multiple of 1000, its first level = chapter id + 1), the player's progress
// kept in the game-data store, the moves between levels and the scene changes
// they cause, the one game-event listener, and the transition table `trans`
// that every screen change with the framework's standard transitions reads.
//
// The application object constructs it while it loads (the constructor reads
// the saved progress) and then hands itself over with setApp.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/events.h"
#include "qd/app.h"
#include "qd/game-levels.h"

namespace qd {

// A scene change with an effect and a time (ms).
inline SceneOptions transition(const std::string& effect, double time) {
    SceneOptions o;
    o.effect = effect;
    o.time = time;
    return o;
}

// The framework's standard scene transitions.
struct TransTable {
    SceneOptions fade = transition("fade", 2);
    SceneOptions flip = transition("fade", 90);
    SceneOptions panel = transition("fade", 90);
    SceneOptions level = transition("fade", 90);
    SceneOptions levelback = transition("fade", 90);
    SceneOptions gohome = transition("fade", 90);
};

// The player's progress, stored as JSON under the key "status".
struct GameStatus {
    int levelCur = 1001;                  // the level being played or last entered
    std::optional<int> levelLast = 1001;  // the level replayLevel plays
    int levelMax = 1001;                  // the highest level reached
    int levelComplete = 1000;             // the last level completed (1000 = none)
    int chapterLast = 1000;               // the last chapter entered
    Value extra = Value::object();        // stored keys this model does not know, written back as read

    // A stored record: missing levelCur, levelMax and levelComplete read as 0,
    // a missing chapterLast as 1000, a missing levelLast stays missing.
    static GameStatus fromJson(const Value& v);
    Value toJson() const;
};

// The level last loaded, for the level screen to read.
struct CurrentLevel {
    Value json;   // the level record (null when none was found)
    int set = 0;  // its chapter id
    int id = 0;   // the level id
};

class Game {
public:
    explicit Game(App& app);

    // Keeps the application object and passes it to the level files' reader.
    void setApp(App& app);

    TransTable trans;
    GameStatus status;
    std::optional<LevelGroup> levGroup;
    std::optional<CurrentLevel> level;
    GameLevels levelmgr;

    // ---- progress ----------------------------------------------------------------
    // Sets the level group and reads its stored progress (defaults when none,
    // or when the stored text is not JSON).
    void init(std::optional<LevelGroup> group = std::nullopt);
    int getCurrentLevel() const { return status.levelCur; }
    int getMaxLevel() const { return status.levelMax; }
    std::optional<int> getLastLevel() const { return status.levelLast; }
    int getLastLevelComplete() const { return status.levelComplete; }
    int getLastChapter() const { return status.chapterLast; }
    // Takes a number or a text holding one; raises levelMax; saves. False
    // (and nothing changes) when the value is no number.
    bool setCurrentLevel(const Value& levelId);
    void setLastLevel(int levelId);  // not saved by itself
    void setLastChapter(int chapterId);
    bool moveToNextLevel();
    bool hasLevel(int levelId) const;
    bool saveGameStatus();
    bool saveGameStatusGroup(const std::optional<LevelGroup>& group, const GameStatus& record);
    static int getChapterId(int levelId);
    Value getLevelData(int levelId) const;  // an empty record when none is stored
    bool setLevelData(int levelId, const Value& record);
    bool setLevelDataGroup(int levelId, const Value& record, const std::optional<LevelGroup>& group);

    // ---- game events ---------------------------------------------------------------
    using GameEventListener = std::function<void(const std::string& name, const Value& data)>;
    void registerGameEventListener(GameEventListener listener);
    void publishGameEvent(const std::string& name, const Value& data = Value::object());

    // ---- moves and scenes ------------------------------------------------------------
    // The tap versions read the tapped object's fields: `gotoSceneOptions`,
    // `levelset` (a chapter id) and `levelId`.
    void showChapterList(const engine::input::TapEvent* event = nullptr);
    void loadLevelTrail(const engine::input::TapEvent* event = nullptr);
    void showCurrentLevelSet();
    void loadLevelSet(int chapterId);
    bool loadLevelSetEv(const engine::input::TapEvent& event);
    void loadLevelSetForCurLevel(int levelId);
    void loadLevel(int levelId);
    bool loadLevelEv(const engine::input::TapEvent& event);
    Value getLevel(int levelId);  // sets the current level, no scene change
    void pauseGame();
    void resumeGame();
    bool levelComplete(const Value& record = Value(), bool show = false, const std::string& extra = "");
    void levelFail();
    void gameOver();
    bool gotoNextLevel();
    bool gotoCurrentLevel();
    bool replayLevel();

private:
    std::string statusNamespace(const std::optional<LevelGroup>& group) const;
    std::string chapterNamespace(const std::optional<LevelGroup>& group) const;
    Value levelLabel(int levelId) const;
    SceneOptions tapOptions(const engine::input::TapEvent* event) const;

    App* app_;
    GameEventListener listener_;
};

}  // namespace qd
