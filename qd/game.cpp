/*
 * Keeps a player's level progress and moves the app between the chapter, level and result screens.
 * One in-memory status says which level is current, last, highest and completed; it is stored as
 * JSON text under a namespace that depends on the level group, while results of single levels sit
 * in one stored record per chapter. Level ids carry their chapter in the thousands, so 2017
 * belongs to chapter 2000. Loading a level updates the status and fills the current level before
 * the scene opens; completing one stores its result, then advances the status.
 */
#include "qd/game.h"

#include <cmath>

#include "engine/codec/json.h"
#include "engine/scene/scenes.h"
#include "qd/gamedata.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace qd {
namespace {

std::optional<int> wholeNumber(const Value& v) { return values::toInteger<int>(v); }

}  // namespace

// ---- status record -------------------------------------------------------------

GameStatus GameStatus::fromJson(const Value& v) {
    GameStatus s;
    s.extra = Value::object();
    if (!v.is_object()) return s;
    // An absent key and a value that is not a whole number both give the fallback, so one bad
    // field does not discard the rest of the record.
    auto field = [&](const char* key, int fallback) {
        auto it = v.find(key);
        if (it == v.end()) return fallback;
        return wholeNumber(*it).value_or(fallback);
    };
    s.levelCur = field("levelCur", 0);
    s.levelComplete = field("levelComplete", 0);
    s.levelMax = field("levelMax", 0);
    s.chapterLast = field("chapterLast", 1000);
    if (auto it = v.find("levelLast"); it != v.end()) {
        s.levelLast = wholeNumber(*it);
    } else {
        s.levelLast.reset();
    }
    // Keys not modelled here are kept in extra, and toJson starts from them, so loading and saving
    // does not lose them.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        if (k != "levelCur" && k != "levelLast" && k != "levelMax" && k != "levelComplete" && k != "chapterLast") {
            s.extra[k] = it.value();
        }
    }
    return s;
}

Value GameStatus::toJson() const {
    Value v = extra.is_object() ? extra : Value::object();
    v["levelCur"] = levelCur;
    // An empty levelLast is left out, which fromJson reads back as empty.
    if (levelLast) v["levelLast"] = *levelLast;
    v["levelMax"] = levelMax;
    v["levelComplete"] = levelComplete;
    v["chapterLast"] = chapterLast;
    return v;
}

// ---- load ------------------------------------------------------------------------

Game::Game(App& app) : app_(&app) {
    levelmgr.setApp(app);
    init();
}

void Game::setApp(App& app) {
    app_ = &app;
    levelmgr.setApp(app);
}

// The group id goes in front: group "b" gives "bgame", no group gives "game". Chapter records
// follow the same pattern, so groups keep separate progress.
std::string Game::statusNamespace(const std::optional<LevelGroup>& group) const {
    return group ? group->id + "game" : std::string("game");
}

std::string Game::chapterNamespace(const std::optional<LevelGroup>& group) const {
    return group ? group->id + "chapter" : std::string("chapter");
}

// Switches to the given group, or to none, and replaces the status in memory. The reset comes
// first, so without a data store or a usable stored record the defaults remain instead of the
// previous group's progress.
void Game::init(std::optional<LevelGroup> group) {
    levGroup = std::move(group);
    status = GameStatus{};
    if (!app_->gameData) return;
    std::optional<std::string> stored = app_->gameData->getGameData(statusNamespace(levGroup), "status");
    if (!stored) return;
    Value v = engine::codec::parseJson(*stored).value_or(nullptr);
    // Text that is not a JSON record counts as no stored status.
    if (!v.is_object()) return;
    status = GameStatus::fromJson(v);
}

// ---- progress ------------------------------------------------------------------------

bool Game::setCurrentLevel(const Value& levelId) {
    std::optional<int> id = wholeNumber(levelId);
    if (!id) return false;
    // levelMax only rises here: going back from 1013 to 1005 changes levelCur but leaves levelMax
    // at 1013.
    if (*id > status.levelMax) status.levelMax = *id;
    status.levelCur = *id;
    saveGameStatus();
    return true;
}

// Changes memory only; the value reaches storage with the next status save.
void Game::setLastLevel(int levelId) { status.levelLast = levelId; }

void Game::setLastChapter(int chapterId) {
    status.chapterLast = chapterId;
    saveGameStatus();
}

// Counts from levelComplete, not levelCur, so a repeated call does not skip a level. With 1012
// completed it tries 1013; if that does not exist, it tries the first level of the next chapter,
// 1000 + 1001 = 2001. If neither exists it returns false and the status stays unchanged.
bool Game::moveToNextLevel() {
    int candidate = status.levelComplete + 1;
    if (levelmgr.getLevel(candidate, levGroup).is_null()) {
        candidate = getChapterId(candidate) + 1001;
        if (levelmgr.getLevel(candidate, levGroup).is_null()) return false;
    }
    status.levelLast = status.levelCur;
    status.levelCur = candidate;
    if (status.levelMax < candidate) status.levelMax = candidate;
    saveGameStatus();
    return true;
}

bool Game::hasLevel(int levelId) const {
    Value record = levelmgr.getLevel(levelId, levGroup);
    return record.is_object() && record.contains("id") && !record["id"].is_null();
}

bool Game::saveGameStatus() { return saveGameStatusGroup(levGroup, status); }

bool Game::saveGameStatusGroup(const std::optional<LevelGroup>& group, const GameStatus& record) {
    if (!app_->gameData) return false;
    return app_->gameData->setGameData(statusNamespace(group), "status", record.toJson().dump());
}

int Game::getChapterId(int levelId) {
    // Rounded down to a multiple of 1000 (floored, so a negative id stays below its chapter).
    return static_cast<int>(std::floor(levelId / 1000.0)) * 1000;
}

// Gives an empty object, never null, when nothing usable is stored for the level.
Value Game::getLevelData(int levelId) const {
    if (!app_->gameData) return Value::object();
    std::optional<std::string> stored = app_->gameData->getGameData(chapterNamespace(levGroup), getChapterId(levelId));
    if (!stored) return Value::object();
    Value chapter = engine::codec::parseJson(*stored).value_or(nullptr);
    const std::string key = std::to_string(levelId);
    if (!chapter.is_object() || !chapter.contains(key) || chapter[key].is_null()) return Value::object();
    return chapter[key];
}

bool Game::setLevelData(int levelId, const Value& record) { return setLevelDataGroup(levelId, record, levGroup); }

bool Game::setLevelDataGroup(int levelId, const Value& record, const std::optional<LevelGroup>& group) {
    if (record.is_null() || !app_->gameData) return false;
    const std::string ns = chapterNamespace(group);
    const int chapterId = getChapterId(levelId);
    Value chapter = Value::object();
    // The chapter's levels share one stored record, so it is read first and only this level's key
    // is replaced; writing the new entry alone would erase its neighbours. Stored text that is not
    // a JSON object is replaced by a fresh record.
    if (std::optional<std::string> stored = app_->gameData->getGameData(ns, chapterId)) {
        Value v = engine::codec::parseJson(*stored).value_or(nullptr);
        if (v.is_object()) chapter = std::move(v);
    }
    chapter[std::to_string(levelId)] = record;
    return app_->gameData->setGameData(ns, chapterId, chapter.dump());
}

// ---- game events ------------------------------------------------------------------------

void Game::registerGameEventListener(GameEventListener listener) { listener_ = std::move(listener); }

void Game::publishGameEvent(const std::string& name, const Value& data) {
    if (listener_) listener_(name, data);
}

// ---- moves and scenes ------------------------------------------------------------------------

Value Game::levelLabel(int levelId) const {
    if (levGroup) return std::to_string(levelId) + "|" + levGroup->id;
    return levelId;
}

// Starts from the default level transition. A gotoSceneOptions object on the tapped target
// replaces effect and time together; its other options are not taken over.
SceneOptions Game::tapOptions(const engine::input::TapEvent* event) const {
    SceneOptions o;
    o.effect = trans.level.effect;
    o.time = trans.level.time;
    if (event && event->target) {
        const Value& fields = event->target->fields;
        if (auto it = fields.find("gotoSceneOptions"); it != fields.end() && it->is_object()) {
            SceneOptions from = SceneOptions::fromJson(*it);
            o.effect = from.effect;
            o.time = from.time;
        }
    }
    return o;
}

void Game::showChapterList(const engine::input::TapEvent* event) { app_->gotoScene(kSceneLevelmap, tapOptions(event)); }

void Game::loadLevelTrail(const engine::input::TapEvent* event) {
    SceneOptions o = tapOptions(event);
    o.params = Value::object();
    o.params["chapterList"] = levelmgr.getChapterList(levGroup);
    app_->gotoScene(kSceneLeveltrail, o);
}

void Game::showCurrentLevelSet() { loadLevelSet(getChapterId(status.levelCur)); }

void Game::loadLevelSet(int chapterId) {
    Value set = levelmgr.getLevelSet(chapterId, levGroup);
    setLastChapter(chapterId);
    SceneOptions o;
    o.effect = trans.level.effect;
    o.time = trans.level.time;
    o.params = Value::object();
    o.params["levelset"] = set;
    app_->gotoScene(kSceneLevelset, o);
}

bool Game::loadLevelSetEv(const engine::input::TapEvent& event) {
    if (event.target) {
        const Value& fields = event.target->fields;
        if (auto it = fields.find("levelset"); it != fields.end()) {
            if (std::optional<int> id = wholeNumber(*it)) loadLevelSet(*id);
        }
    }
    // True is returned even when the target has no usable chapter id and nothing was loaded.
    return true;
}

void Game::loadLevelSetForCurLevel(int levelId) { loadLevelSet(getChapterId(levelId)); }

void Game::loadLevel(int levelId) {
    Value record = levelmgr.getLevel(levelId, levGroup);
    if (record.is_object()) {
        auto save = record.find("saveProgress");
        // Only a literal false in saveProgress keeps the level out of the progress; a missing or
        // null value counts as saving.
        if (save == record.end() || save->is_null() || *save != false) {
            setCurrentLevel(levelId);
            setLastLevel(levelId);
        }
    }
    level = CurrentLevel{record, getChapterId(levelId), levelId};
    // The old level scene is removed first, so that entering it builds the scene for the new
    // record, also when the same level is replayed.
    engine::scene::removeScene(kSceneLevel);
    app_->gotoScene(kSceneLevel, trans.level);
    std::string extra;
    if (app_->custui.getLevelStartLogData) {
        const Value current = {{"json", level->json}, {"set", level->set}, {"id", level->id}};
        extra = values::toText(app_->custui.getLevelStartLogData(current));
    }
    app_->logEvent("game", "level-start", levelLabel(levelId), extra);
}

bool Game::loadLevelEv(const engine::input::TapEvent& event) {
    if (event.target) {
        const Value& fields = event.target->fields;
        if (auto it = fields.find("levelId"); it != fields.end()) {
            if (std::optional<int> id = wholeNumber(*it)) loadLevel(*id);
        }
    }
    return true;
}

// More than a lookup: it makes the level current and last, saves the status without checking
// saveProgress, and opens no scene.
Value Game::getLevel(int levelId) {
    setCurrentLevel(levelId);
    setLastLevel(levelId);
    Value record = levelmgr.getLevel(levelId, levGroup);
    level = CurrentLevel{record, getChapterId(levelId), levelId};
    return record;
}

void Game::pauseGame() {
    publishGameEvent("pause");
    app_->showOverlay(kOverlayPause);
}

void Game::resumeGame() {
    app_->hideOverlay();
    publishGameEvent("resume");
}

bool Game::levelComplete(const Value& record, bool show, const std::string& extra) {
    // Taken before moveToNextLevel changes levelCur; the result, the log entry and levelLast below
    // must refer to the finished level.
    const int completed = status.levelCur;
    status.levelComplete = completed;
    const Value& boards = app_->settings.is_object() ? app_->settings.value("leaderboards", Value()) : Value();
    if (boards.is_object() && boards.contains("levels") && !boards["levels"].is_null() && boards["levels"] != "") {
        app_->updateLeaderBoard(boards["levels"], completed);
    }
    publishGameEvent("levelComplete");
    if (show) app_->showOverlay(kOverlayLevelComplete);
    if (!record.is_null()) setLevelData(completed, record);
    app_->logEvent("game", "level-complete", levelLabel(completed), extra);
    const bool moved = moveToNextLevel();
    // moveToNextLevel leaves levelLast alone when there is no next level, and replayLevel depends
    // on it.
    status.levelLast = completed;
    return moved;
}

void Game::levelFail() {
    app_->showOverlay(kOverlayLevelFail, transition("zoomOutInFade", 250));
    publishGameEvent("levelFail");
}

void Game::gameOver() {
    app_->showOverlay(kOverlayGameOver, transition("zoomOutInFade", 250));
    publishGameEvent("gameOver");
}

bool Game::gotoNextLevel() {
    app_->hideOverlay();
    // After levelComplete has already advanced, this finds the same candidate again. Without a
    // next level, the current one is loaded once more.
    moveToNextLevel();
    loadLevel(status.levelCur);
    publishGameEvent("levelNext");
    return true;
}

bool Game::gotoCurrentLevel() {
    app_->hideOverlay();
    // After a completed level that had a successor, levelCur already names that successor, so this
    // opens the next level.
    loadLevel(status.levelCur);
    publishGameEvent("levelNext");
    return true;
}

bool Game::replayLevel() {
    app_->hideOverlay();
    // With no last level, only the overlay is hidden and no event is published.
    if (!status.levelLast) return true;
    loadLevel(*status.levelLast);
    publishGameEvent("levelReplay");
    return true;
}

}  // namespace qd
