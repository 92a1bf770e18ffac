/*
 * Runs the SQLite wrapper against a real database file in the test backend's application support
 * folder. Each test starts from two empty tables that the fixture creates, prepares statements on
 * the shared connection and takes them round the same cycle: reset, bind, then run for writes or
 * step and column getters for reads. Failures are expected as false results with readable error
 * text, not as exceptions. The connection has to be closed before the backend is reset, and a
 * statement has to be reset before new values are bound.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/storage/database.h"
#include "engine/storage/files.h"

using namespace engine::storage;

namespace {

class Sqlite : public ::testing::Test {
protected:
    void SetUp() override {
        installBackend(true);
        // The backend comes first because the path is resolved in the folder it has just set up.
        path = *pathFor("test.s3db", Folder::ApplicationSupport);
        auto opened = Database::open(path);
        // ASSERT_TRUE returns from SetUp on failure, so the move below is reached only with a
        // database to move from.
        ASSERT_TRUE(opened);
        db = std::move(*opened);
        ASSERT_TRUE(db.exec("CREATE TABLE data (k TEXT PRIMARY KEY, v, n INTEGER); CREATE TABLE other (x);"))
            << db.error();
    }
    void TearDown() override {
        // The file is let go before the reset empties the folder it lies in.
        db.close();
        resetBackend();
    }
    std::string path;
    Database db;
};

}  // namespace

TEST_F(Sqlite, TextAndBlobValuesRoundTripByteForByte) {
    // The second text is given an explicit length of 11 (3 letters, NUL, 6 letters, NUL); a plain
    // literal would end at the first NUL and test nothing about embedded ones.
    const std::string texts[] = {
        "it's a \"quote\"; DROP TABLE data; --",
        std::string("nul\0inside\0", 11),
        "h\xc3\xa9llo \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac",  // héllo ✓ 日本
        "",
        "?1 :k @v $n",  // parameter marks inside a value are just text
    };
    auto insert = db.prepare("INSERT INTO data (k, v) VALUES (?, ?)");
    ASSERT_TRUE(insert) << db.error();
    for (size_t i = 0; i < std::size(texts); ++i) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // stands at the top of the loop, harmless on the first pass.
        insert.reset();
        ASSERT_TRUE(insert.bind(1, "t" + std::to_string(i)));
        ASSERT_TRUE(insert.bind(2, texts[i]));
        ASSERT_TRUE(insert.run()) << insert.error();
    }
    const std::string blob("\0\xff\x01\0", 4);
    insert.reset();
    insert.bind(1, "blob");
    insert.bind(2, Blob{blob});
    ASSERT_TRUE(insert.run());

    auto select = db.prepare("SELECT v, typeof(v) AS kind FROM data WHERE k = ?1");
    for (size_t i = 0; i < std::size(texts); ++i) {
        select.reset();
        select.bind(1, "t" + std::to_string(i));
        ASSERT_TRUE(select.step()) << i;
        EXPECT_EQ(select.getText(0), texts[i]) << i;
        EXPECT_EQ(select.getText("kind"), "text");
        EXPECT_EQ(select.columnType(0), ColumnType::Text);
        // The key is unique, so a second step finds no row. It returns false as a failure would;
        // done() is what tells the end of the rows from an error.
        EXPECT_FALSE(select.step());
        EXPECT_TRUE(select.done());
    }
    select.reset();
    select.bind(1, "blob");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnType(0), ColumnType::Blob);
    EXPECT_EQ(select.getBlob("v"), blob);
    // The quote in a value did not end the statement: the table is still there.
    EXPECT_TRUE(db.exec("SELECT count(*) FROM data"));
}

TEST_F(Sqlite, NumbersNullsAndNamedParameters) {
    auto insert = db.prepare("INSERT INTO data (k, v, n) VALUES (:k, @v, $n)");
    ASSERT_TRUE(insert);
    // The three marks use the three different prefixes SQLite knows, and the bind calls below must
    // repeat the prefix as part of the name.
    EXPECT_EQ(insert.parameterCount(), 3);
    struct Row {
        const char* k;
        std::optional<double> v;
        std::optional<std::int64_t> n;
    } rows[] = {
        {"max", 2.5, std::numeric_limits<std::int64_t>::max()},
        {"min", -1e300, std::numeric_limits<std::int64_t>::min()},
        {"nulls", std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        insert.reset();
        ASSERT_TRUE(insert.bind(":k", r.k));
        ASSERT_TRUE(insert.bind("@v", r.v));
        ASSERT_TRUE(insert.bind("$n", r.n));
        ASSERT_TRUE(insert.run()) << insert.error();
        EXPECT_EQ(db.changes(), 1);
    }
    // Three rows went into an empty table, so the last one has rowid 3. The text primary key does
    // not replace the rowid, which also gives the insertion order used by the select.
    EXPECT_EQ(db.lastInsertRowId(), 3);

    auto select = db.prepare("SELECT k, v, n FROM data ORDER BY rowid");
    for (const auto& r : rows) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.getText("k"), r.k);
        EXPECT_EQ(select.isNull("v"), !r.v);
        EXPECT_EQ(select.isNull(2), !r.n);
        // A NULL column reads as 0 through the number getters, so only isNull can tell it from a
        // stored zero.
        EXPECT_EQ(select.getDouble("v"), r.v.value_or(0));
        EXPECT_EQ(select.getInt64("n"), r.n.value_or(0));
    }
    EXPECT_FALSE(select.step());
    EXPECT_TRUE(select.ok());
    EXPECT_TRUE(select.isNull("no such column"));
    EXPECT_EQ(select.columnName(1), "v");
    EXPECT_EQ(select.columnIndex("n"), 2);
    EXPECT_EQ(select.columnIndex("x"), -1);

    // Binding a name the statement does not have fails and keeps it from running.
    insert.reset();
    EXPECT_FALSE(insert.bind(":missing", 1));
    EXPECT_FALSE(insert.ok());
    // The failed bind is remembered: run() refuses rather than insert a row with parameters left
    // unset.
    EXPECT_FALSE(insert.run());
    EXPECT_FALSE(insert.bind(9, 1));
}

TEST_F(Sqlite, FailuresAreResultsWithText) {
    auto bad = db.prepare("SELEC nonsense");
    EXPECT_FALSE(bad.valid());
    EXPECT_FALSE(db.error().empty());
    // A statement that failed to prepare can still be called; each call answers false.
    EXPECT_FALSE(bad.step());
    EXPECT_FALSE(bad.bind(1, 1));
    EXPECT_FALSE(db.prepare("SELECT 1; DROP TABLE data").valid());  // one statement at a time
    EXPECT_TRUE(db.prepare("SELECT 1;  ").valid());
    EXPECT_FALSE(db.exec("INSERT INTO nowhere VALUES (1)"));
    EXPECT_NE(db.error().find("nowhere"), std::string::npos);

    auto insert = db.prepare("INSERT INTO data (k) VALUES (?)");
    insert.bind(1, "same");
    EXPECT_TRUE(insert.run());
    // Reset keeps the bound values, so the next run inserts "same" a second time and meets the
    // primary key.
    insert.reset();
    EXPECT_FALSE(insert.run());  // primary key taken
    EXPECT_FALSE(insert.ok());
    EXPECT_NE(insert.error().find("UNIQUE"), std::string::npos) << insert.error();
    insert.reset();
    insert.bind(1, "other");
    EXPECT_TRUE(insert.run()) << "a reset statement runs again";

    EXPECT_FALSE(Database::open(folderPath(Folder::Caches) + "/no/such/dir/x.db"));
    EXPECT_FALSE(Database::open(""));
}

TEST_F(Sqlite, DataOutlivesCloseAndTransactionsRollBack) {
    ASSERT_TRUE(db.exec("BEGIN"));
    auto insert = db.prepare("INSERT INTO other VALUES (?)");
    insert.bind(1, 1);
    ASSERT_TRUE(insert.run());
    ASSERT_TRUE(db.exec("ROLLBACK"));
    // The statement was prepared inside the transaction and outlives its rollback; only the
    // inserted row is undone.
    insert.reset();
    insert.bind(1, 2);
    ASSERT_TRUE(insert.run());
    // The statement is released first so that nothing still refers to the connection when it
    // closes.
    insert.finalize();
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.exec("SELECT 1"));
    EXPECT_FALSE(db.prepare("SELECT 1").valid());

    auto again = Database::open(path);
    ASSERT_TRUE(again);
    auto select = again->prepare("SELECT group_concat(x) FROM other");
    ASSERT_TRUE(select.step());
    // If the rolled back row had survived, the result would hold both 1 and 2.
    EXPECT_EQ(select.getText(0), "2");
}
