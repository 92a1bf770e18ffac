// The game-data store.
#include <gtest/gtest.h>

#include <string>

#include "engine/host/test_host.h"
#include "engine/input/events.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/gamedata.h"

namespace {

using namespace std::string_literals;
namespace storage = engine::storage;

class GameDataStore : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        // A borrowed pointer: the application object owns the store. After `resetApp` it must not
        // be used, so the tests that start a new run go through `qd::app()` again.
        store = qd::app().gameData.get();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->isOpen());
    }
    void TearDown() override { qd::resetApp(); }
    // Counts the rows of all namespaces. The -1 for a query that gives no row cannot be mistaken
    // for a real count.
    int rows() {
        auto st = store->db()->prepare("SELECT COUNT(*) FROM data");
        return st.step() ? static_cast<int>(st.getInt64(0)) : -1;
    }
    engine::host::TestHost host;
    qd::GameData* store = nullptr;
};

TEST_F(GameDataStore, AnyTextRoundTripsUnchanged) {
    // The value with NUL bytes needs the `s` suffix: as a plain literal it would end at the first
    // NUL and only "with" would be tested.
    const std::string values[] = {
        "",
        "it's",
        "\"double\" and 'single'",
        "'); DROP TABLE data; --",
        "with\0nul\0bytes"s,
        "{\"level\":3,\"stars\":[1,2]}",
        "ünïcødé ✓",
        std::string(10000, 'x'),
    };
    int i = 0;
    for (const auto& v : values) {
        std::string key = "k" + std::to_string(i++);
        // The namespace holds a quote as well, so names have to survive the SQL just as values do.
        ASSERT_TRUE(store->setGameData("ns'1", key, v));
        EXPECT_EQ(store->getGameData("ns'1", key), v) << key;
    }
    // Eight values under eight keys leave eight rows, which also shows that the DROP TABLE text
    // was stored as data and not run.
    EXPECT_EQ(rows(), i);
}

TEST_F(GameDataStore, SetReplacesTheRowOfTheSameNamespaceAndKey) {
    // The wall clock is in milliseconds and the column in whole seconds: the second write at
    // 1700000100000 is stored as 1700000100. Reading that value shows that replacing a row renews
    // its timestamp too.
    host.setWallClock(1700000000500.0);
    store->setGameData("game", "status", R"({"lev":1})");
    host.setWallClock(1700000100000.0);
    store->setGameData("game", "status", R"({"lev":2})");
    EXPECT_EQ(store->getGameData("game", "status"), R"({"lev":2})");
    EXPECT_EQ(rows(), 1);
    auto st = store->db()->prepare("SELECT timestamp FROM data");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt64(0), 1700000100);
}

// A number used as a key is the same key as its text, so the two writes to "chapter" share one
// row. With "1game", "game" and "moduleversions" that makes four.
TEST_F(GameDataStore, NamespacesKeysAndNumbers) {
    store->setGameData("chapter", 1000, "by number");
    EXPECT_EQ(store->getGameData("chapter", "1000"), "by number");
    store->setGameData("chapter", "1000", "by text");
    EXPECT_EQ(store->getGameData("chapter", 1000), "by text");
    store->setGameData("1game", "status", "other namespace");
    store->setGameData("game", "status", "this namespace");
    EXPECT_EQ(store->getGameData("1game", "status"), "other namespace");
    EXPECT_EQ(store->getGameData("game", "status"), "this namespace");
    store->setGameData("moduleversions", "m1", 2.5);
    EXPECT_EQ(store->getGameData("moduleversions", "m1"), "2.5");
    EXPECT_EQ(rows(), 4);
    // A missing row gives `nullopt` and not an empty text, since an empty text is a value that can
    // be stored.
    EXPECT_EQ(store->getGameData("game", "missing"), std::nullopt);
    EXPECT_EQ(store->getGameData("nothing", "status"), std::nullopt);
}

TEST_F(GameDataStore, ValuesOutliveTheRun) {
    store->setGameData("muted", "player'1", "yes");
    qd::resetApp();
    EXPECT_EQ(qd::app().gameData->getGameData("muted", "player'1"), "yes");
}

TEST_F(GameDataStore, CloseAndReopenAroundAWipedFolder) {
    store->setGameData("game", "status", "old");
    // The store is closed before its file is deleted, so that no open connection holds on to the
    // old database. While closed, reads find nothing and writes report false.
    store->close();
    EXPECT_FALSE(store->isOpen());
    EXPECT_EQ(store->db(), nullptr);
    EXPECT_EQ(store->getGameData("game", "status"), std::nullopt);
    EXPECT_FALSE(store->setGameData("game", "status", "while closed"));

    // Account deletion: every file of the user-data folder goes.
    auto names = storage::listDirectory("", storage::Folder::ApplicationSupport);
    ASSERT_TRUE(names);
    for (const auto& n : *names) {
        std::string path = storage::folderPath(storage::Folder::ApplicationSupport) + "/" + n;
        // The listing gives bare names, hence the folder path in front. Directories need
        // `removeTree`, which takes their contents along.
        storage::isDirectory(path) ? storage::removeTree(path) : storage::removeFile(path);
    }
    EXPECT_FALSE(storage::exists(qd::GameData::kFile, storage::Folder::ApplicationSupport));

    // Reopening creates the file anew, so the old row is gone and writing works again through the
    // same store object.
    ASSERT_TRUE(store->reopen());
    EXPECT_EQ(store->getGameData("game", "status"), std::nullopt);
    EXPECT_TRUE(store->setGameData("game", "status", "new"));
    EXPECT_EQ(store->getGameData("game", "status"), "new");
    EXPECT_TRUE(storage::exists(qd::GameData::kFile, storage::Folder::ApplicationSupport));
}

TEST_F(GameDataStore, TheExitEventClosesTheStore) {
    store->setGameData("game", "status", "saved");
    // The event closes the store but keeps the application object, so `store` is still valid for
    // the next check.
    host.system(engine::input::SystemEventType::Exit);
    EXPECT_FALSE(store->isOpen());
    qd::resetApp();
    EXPECT_EQ(qd::app().gameData->getGameData("game", "status"), "saved");
}

TEST_F(GameDataStore, AStoreThatCannotOpenStoresAndFindsNothing) {
    // The store was open from `SetUp`. A failed init leaves it closed instead of falling back to
    // the database it had before.
    EXPECT_FALSE(store->gamedatainit("/nonexistent-folder/for/sure"));
    EXPECT_FALSE(store->isOpen());
    EXPECT_FALSE(store->setGameData("a", "b", "c"));
    EXPECT_EQ(store->getGameData("a", "b"), std::nullopt);
}

}  // namespace
