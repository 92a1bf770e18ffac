// The level-progression model: saved progress, level files, moves and scene changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/game.h"
#include "qd/gamedata.h"

namespace {

namespace storage = engine::storage;
using qd::Value;

// A scene that remembers the parameters it was entered with.
struct RecordingScene : engine::scene::Scene {
    // The list is shared with the test because the scene object is made by a factory and belongs
    // to the scene system; what it saw must outlast it.
    explicit RecordingScene(std::shared_ptr<std::vector<Value>> seen) : seen(std::move(seen)) {}
    // Recording one phase only makes one entry into the scene count once.
    void show(const engine::scene::SceneEvent& e) override {
        if (e.phase == engine::scene::Phase::Will) seen->push_back(e.params);
    }
    std::shared_ptr<std::vector<Value>> seen;
};

// Resets the app around each test. Saved files outlast a reset within a test, which is how the
// tests play "the next run".
class GameModel : public ::testing::Test {
protected:
    void SetUp() override { qd::resetApp(); }
    void TearDown() override { qd::resetApp(); }

    // Looked up afresh on each use: a test that calls resetApp in the middle must not go on with
    // the game object from before.
    qd::Game& game() { return *qd::app().game; }
    std::optional<std::string> storedStatus() { return qd::app().gameData->getGameData("game", "status"); }

    // A chapter's level set "levels/<chapter>/levels.json" with `count` levels.
    static void writeChapter(int chapter, int count, Value extraFirst = Value::object()) {
        // Parent first, then the chapter's own directory, so that the file has a place to go.
        storage::makeDirectory("levels", storage::Folder::ApplicationSupport);
        storage::makeDirectory("levels/" + std::to_string(chapter), storage::Folder::ApplicationSupport);
        Value set = {{"id", chapter}, {"levels", Value::array()}};
        for (int i = 1; i <= count; ++i) {
            // Ids count up from the chapter: chapter 1000 with 3 levels gives 1001, 1002 and 1003.
            Value level = {{"id", chapter + i}};
            // Lets a test add fields such as saveProgress to the first level alone.
            if (i == 1) level.update(extraFirst);
            set["levels"].push_back(level);
        }
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(storage::writeFileAtomic("levels/" + std::to_string(chapter) + "/levels.json",
                                             storage::Folder::ApplicationSupport, set.dump()));
    }

    // Registers the recording scene under the given name. Call it before the model goes to that
    // scene; the list returned fills with the parameters of each entry.
    std::shared_ptr<std::vector<Value>> recordScene(const std::string& name) {
        auto seen = std::make_shared<std::vector<Value>>();
        engine::scene::registerScene(name, [seen] { return std::make_unique<RecordingScene>(seen); });
        return seen;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both resets run with a
    // host present.
    engine::host::TestHost host;
};

TEST_F(GameModel, ProgressIsSavedAndReadBackByTheNextLoad) {
    // A fresh install starts at 1001 with nothing completed.
    EXPECT_EQ(game().getCurrentLevel(), 1001);
    EXPECT_EQ(game().getMaxLevel(), 1001);
    EXPECT_EQ(game().getLastLevelComplete(), 1000);
    EXPECT_EQ(game().getLastChapter(), 1000);

    game().setCurrentLevel(1003);
    game().setCurrentLevel(Value("1010"));  // text is read as a number and raises the highest level
    EXPECT_EQ(game().getMaxLevel(), 1010);
    // Going back to 1003 lowers the current level while the highest stays at 1010.
    game().setCurrentLevel(1003);
    EXPECT_EQ(game().getMaxLevel(), 1010);
    // Text that is no number is refused and the current level stays 1003, as the reload below
    // confirms.
    EXPECT_FALSE(game().setCurrentLevel(Value("abc")));
    game().setLastLevel(1002);
    game().setLastChapter(2000);  // saves, the last level with it

    // Parses without exceptions, and missing data becomes null, so a failed save shows as a failed
    // comparison.
    Value stored = Value::parse(storedStatus().value_or("null"), nullptr, false);
    EXPECT_EQ(stored["levelMax"], 1010);
    // The level was given as the text "1010" but must be stored as a number.
    EXPECT_TRUE(stored["levelMax"].is_number());

    qd::resetApp();  // the next run
    EXPECT_EQ(game().getCurrentLevel(), 1003);
    EXPECT_EQ(game().getMaxLevel(), 1010);
    EXPECT_EQ(game().getLastLevel(), 1002);
    EXPECT_EQ(game().getLastChapter(), 2000);
}

TEST_F(GameModel, StoredStatusFillsMissingFieldsAndIgnoresBadText) {
    struct Case {
        const char* stored;
        int cur, max, complete, chapter;
        // Without "levelLast" in the record there is no last level at all, which is different from
        // 0.
        std::optional<int> last;
    } cases[] = {
        {R"({"levelMax":1005})", 0, 1005, 0, 1000, std::nullopt},
        {R"({"levelCur":2003,"levelLast":2002,"levelMax":2003,"levelComplete":2002,"chapterLast":2000})", 2003, 2003,
         2002, 2000, 2002},
        {"not json {", 1001, 1001, 1000, 1000, 1001},
        {"[1,2]", 1001, 1001, 1000, 1000, 1001},
    };
    // A record that can be read but lacks fields gives 0 for the current and completed level and
    // 1000 for the chapter. Text that is not JSON, or an array, gives the values of a fresh
    // install, 1001 and 1000.
    for (const Case& c : cases) {
        ASSERT_TRUE(qd::app().gameData->setGameData("game", "status", c.stored));
        // Reads the stored text again without replacing the app.
        game().init();
        EXPECT_EQ(game().getCurrentLevel(), c.cur) << c.stored;
        EXPECT_EQ(game().getMaxLevel(), c.max) << c.stored;
        EXPECT_EQ(game().getLastLevelComplete(), c.complete) << c.stored;
        EXPECT_EQ(game().getLastChapter(), c.chapter) << c.stored;
        EXPECT_EQ(game().getLastLevel(), c.last) << c.stored;
    }
    // Keys the model does not know survive a save.
    ASSERT_TRUE(qd::app().gameData->setGameData("game", "status", R"({"levelCur":1002,"stars":7})"));
    game().init();
    game().saveGameStatus();
    EXPECT_EQ(Value::parse(*storedStatus())["stars"], 7);
}

TEST_F(GameModel, ChapterIdsAndLevelData) {
    // The chapter is the level rounded down to a whole thousand, so 2034 gives 2000, 1000 is its
    // own chapter, and 999 gives 0.
    for (auto [level, chapter] : std::vector<std::pair<int, int>>{{2034, 2000}, {1000, 1000}, {1001, 1000}, {999, 0}}) {
        EXPECT_EQ(qd::Game::getChapterId(level), chapter) << level;
    }
    // A level with no data reads as an empty object, not as null.
    EXPECT_EQ(game().getLevelData(1001), Value::object());
    game().setLevelData(1001, {{"stars", 3}});
    game().setLevelData(1003, {{"stars", 1}});
    game().setLevelData(2001, {{"stars", 2}});
    EXPECT_EQ(game().getLevelData(1001), (Value{{"stars", 3}}));
    EXPECT_EQ(game().getLevelData(1003), (Value{{"stars", 1}}));
    Value chapter = Value::parse(qd::app().gameData->getGameData("chapter", 1000).value_or("null"));
    // Levels 1001 and 1003 share the record of chapter 1000, while 2001 goes into another one;
    // hence two entries.
    EXPECT_EQ(chapter.size(), 2u);
}

TEST_F(GameModel, CompletingTheLastLevelOfAChapterMovesToTheNextChapter) {
    // Ten levels make 1010 the last of the chapter, so completing it has to look for chapter 2000.
    writeChapter(1000, 10);
    game().setCurrentLevel(1010);
    // No chapter 2000 yet: nothing to move to, the progress stays.
    EXPECT_FALSE(game().levelComplete());
    EXPECT_EQ(game().getCurrentLevel(), 1010);
    // The call returned false, yet the completion itself is recorded.
    EXPECT_EQ(game().getLastLevelComplete(), 1010);

    writeChapter(2000, 3);
    game().setCurrentLevel(1010);
    EXPECT_TRUE(game().levelComplete());
    // From 1010 the game moves to the first level of the next chapter, 2001, which raises the
    // highest level as well, and 1010 becomes the last level.
    EXPECT_EQ(game().getCurrentLevel(), 2001);
    EXPECT_EQ(game().getMaxLevel(), 2001);
    EXPECT_EQ(game().getLastLevel(), 1010);
    EXPECT_EQ(Value::parse(*storedStatus())["levelCur"], 2001);
}

TEST_F(GameModel, LevelScenesAreEnteredWithTheirParameters) {
    // The extra field lands on level 1001; 1002 and 1003 do not have it.
    writeChapter(1000, 3, {{"saveProgress", false}});
    auto levelset = recordScene("qd.ui.scene-levelset");
    auto levelScene = recordScene("qd.ui.scene-level");

    game().loadLevelSet(1000);
    // Lets the host's time run so that the scene change is over before the checks.
    host.advance(500);
    ASSERT_EQ(levelset->size(), 1u);
    EXPECT_EQ((*levelset)[0]["levelset"]["id"], 1000);
    EXPECT_EQ(qd::app().lastScene, "qd.ui.scene-levelset");
    EXPECT_EQ(game().getLastChapter(), 1000);

    // A level with saveProgress false is played without touching the progress.
    game().setCurrentLevel(1002);
    // The current level was set to 1002 first, so a wrongly saved start of 1001 would be noticed
    // below.
    game().loadLevel(1001);
    host.advance(500);
    EXPECT_EQ(levelScene->size(), 1u);
    ASSERT_TRUE(game().level);
    EXPECT_EQ(game().level->id, 1001);
    EXPECT_EQ(game().level->set, 1000);
    EXPECT_EQ(game().getCurrentLevel(), 1002);

    // This level lacks the saveProgress field, so starting it moves both the current and the
    // highest level to 1003.
    game().loadLevel(1003);
    host.advance(500);
    EXPECT_EQ(game().getCurrentLevel(), 1003);
    EXPECT_EQ(game().getMaxLevel(), 1003);

    // The chapter list is the framework's own scene.
    game().showChapterList();
    host.advance(500);
    // No recording scene is registered for this one, so the check goes by the name of the scene
    // shown.
    EXPECT_EQ(engine::scene::currentSceneName(), "qd.ui.scene-levelmap");
}

TEST_F(GameModel, LevelStartHookGetsTheLevelBeingStarted) {
    writeChapter(2000, 2);
    recordScene("qd.ui.scene-level");
    std::vector<Value> seen;
    // The hook sees the level's id, its chapter as "set", and its record from the level file as
    // "json".
    qd::app().custui.getLevelStartLogData = [&](const Value& level) {
        seen.push_back(level);
        return Value("extra");
    };
    game().loadLevel(2002);
    // No host time has passed, so the hook must have been called inside loadLevel itself.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["id"], 2002);
    EXPECT_EQ(seen[0]["set"], 2000);
    ASSERT_TRUE(game().level);
    EXPECT_EQ(seen[0]["json"], game().level->json);
    EXPECT_EQ(seen[0]["json"]["id"], 2002);
}

// Pins the effect and time of the named scene changes.
TEST_F(GameModel, TransitionTable) {
    const qd::TransTable& t = game().trans;
    struct Entry {
        // Refers to the model's own entry, so the checks read the table itself and not a copy.
        const qd::SceneOptions& o;
        double time;
    } entries[] = {{t.fade, 2}, {t.flip, 90}, {t.panel, 90}, {t.level, 90}, {t.levelback, 90}, {t.gohome, 90}};
    for (const Entry& e : entries) {
        // The effect is "fade" even for entries with names such as flip or panel; the time is 2
        // for fade and 90 for the others.
        EXPECT_EQ(e.o.effect, "fade");
        EXPECT_EQ(e.o.time, e.time);
    }
}

}  // namespace
