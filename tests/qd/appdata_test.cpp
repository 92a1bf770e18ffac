// The app-data store.
#include <gtest/gtest.h>

#include <string>

#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/appdata.h"

namespace {

using namespace std::string_literals;
using qd::Value;

// Every test begins on a newly reset app. The store pointer is borrowed from that app object, so
// after another resetApp() it must be fetched again before use.
class AppDataStore : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        store = qd::app().appData.get();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->isOpen());
    }
    void TearDown() override { qd::resetApp(); }
    // Reads the type column by SQL, past get(), so a test can tell how a value was filed apart
    // from how it reads back. A key without a row gives "(none)".
    std::string storedType(const std::string& key) {
        auto st = store->db()->prepare("SELECT type FROM data WHERE key = ?1");
        st.bind(1, key);
        return st.step() ? st.getText(0) : "(none)";
    }
    engine::host::TestHost host;
    qd::AppData* store = nullptr;
};

TEST_F(AppDataStore, KindsAreRememberedAndConvertedBack) {
    struct Case {
        const char* key;
        Value value;
        const char* type;
        Value readBack;
    };
    // Only the booleans change on the way: true is filed as "boolean" but comes back as the text
    // "true". The s suffix gives "a\0b" its full three characters; a plain literal would end at
    // the zero byte.
    const Case cases[] = {
        {"lifemeter.current",
         {{"lives", 3}, {"next", 1700000000}, {"name", "it's"}},
         "table",
         {{"lives", 3}, {"next", 1700000000}, {"name", "it's"}}},
        {"list", {1, "two", nullptr}, "table", {1, "two", nullptr}},
        {"three", 3, "number", 3},
        {"half", 2.5, "number", 2.5},
        {"negative", -12, "number", -12},
        {"text", "\"quoted\" 'text'", "string", "\"quoted\" 'text'"},
        {"nul", "a\0b"s, "string", "a\0b"s},
        {"numeric text", "42", "string", "42"},
        {"flag", true, "boolean", "true"},
        {"off", false, "boolean", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(store->set(c.key, c.value));
        Value got = store->get(c.key);
        EXPECT_EQ(got, c.readBack);
        // Checked besides equality, so a changed kind shows even where two values of different
        // kinds compare equal.
        EXPECT_EQ(got.type(), c.readBack.type());
        EXPECT_EQ(storedType(c.key), c.type);
    }
    // And after a new run.
    qd::resetApp();
    store = qd::app().appData.get();
    EXPECT_EQ(store->get("three"), 3);
    EXPECT_EQ(store->get("lifemeter.current")["lives"], 3);
}

TEST_F(AppDataStore, ReplaceRemoveAndMissing) {
    store->set("k", {{"a", 1}});
    store->set("k", 7);
    EXPECT_EQ(store->get("k"), 7);
    EXPECT_EQ(storedType("k"), "number");
    // A number works as a key too: 1000 and "1000" name the same row.
    store->set(1000, "by number");
    EXPECT_EQ(store->get("1000"), "by number");
    // Setting null succeeds, and the key then reads like one that was never set.
    EXPECT_TRUE(store->set("k", nullptr));
    EXPECT_TRUE(store->get("k").is_null());
    EXPECT_TRUE(store->get("never").is_null());
}

TEST_F(AppDataStore, AStoredTableThatIsNotJsonReadsAsNothing) {
    // Written past set(), to get a row marked as a table whose text does not parse. get() must
    // answer null for it.
    auto st = store->db()->prepare("INSERT INTO data (key, value, timestamp, type) VALUES (?1, ?2, 0, 'table')");
    st.bind(1, "broken");
    st.bind(2, "{not json");
    ASSERT_TRUE(st.run());
    EXPECT_TRUE(store->get("broken").is_null());
}

TEST_F(AppDataStore, CloseAndReopen) {
    store->set("k", "v");
    store->close();
    EXPECT_TRUE(store->get("k").is_null());
    EXPECT_FALSE(store->set("k", "w"));
    // The file goes while the store is closed, so reopen() has to start from nothing; the old "v"
    // turning up afterwards would mean it came from somewhere other than the file.
    ASSERT_TRUE(engine::storage::removeFile(qd::AppData::kFile, engine::storage::Folder::ApplicationSupport));
    ASSERT_TRUE(store->reopen());
    EXPECT_TRUE(store->get("k").is_null());
    store->set("k", "fresh");
    EXPECT_EQ(store->get("k"), "fresh");
}

}  // namespace
