// Persisted object lists: the cache, the duplicate check and the files.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/codec/json.h"
#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/util/jsonList.h"

namespace {

using qd::Value;
using qd::jsonList::JsonList;
namespace storage = engine::storage;
using storage::Folder;

// Checks lists of JSON objects that are kept in memory by name and stored as "<name>.json". The
// tests place or delete files behind the list's back and compare what getList() returns with what
// is on disk, which tells cached answers from fresh reads. addObj() returns true when nothing was
// added, as for a duplicate id, and false otherwise. The helper here gives no value for a missing
// file, so "not written" can be told from "written empty".
std::optional<Value> file(const std::string& name, Folder folder = Folder::ApplicationSupport) {
    auto text = storage::readFile(name, folder);
    if (!text) return std::nullopt;
    return engine::codec::parseJson(*text);
}

void write(const std::string& name, Folder folder, const std::string& text) {
    ASSERT_TRUE(storage::writeFileAtomic(name, folder, text));
}

class JsonLists : public ::testing::Test {
protected:
    engine::host::TestHost host;
    // Declared after the host, so it is built later and destroyed earlier.
    JsonList lists;
};

TEST_F(JsonLists, AddingTheSameIdTwiceAddsAndWritesOnce) {
    EXPECT_EQ(lists.getList("friends"), Value::array());
    EXPECT_FALSE(lists.addObj("friends", {{"id", 7}, {"name", "Ann"}}));
    EXPECT_EQ(file("friends.json"), Value::array({{{"id", 7}, {"name", "Ann"}}}));

    // With the file gone, any write by the next addObj() would bring it back and be noticed.
    ASSERT_TRUE(storage::removeFile(*storage::pathFor("friends.json", Folder::ApplicationSupport)));
    EXPECT_TRUE(lists.addObj("friends", {{"id", 7}, {"name", "Other"}}));
    EXPECT_FALSE(file("friends.json")) << "a duplicate writes nothing";
    EXPECT_EQ(lists.getList("friends").size(), 1u);
}

TEST_F(JsonLists, IdsCompareAsJsonValues) {
    // The cases run in order on one list: 1 is new, 1.0 equals it, the string "1" is another id.
    // With the two objects without an id, four entries remain.
    const struct {
        Value object;
        bool duplicate;
    } cases[] = {
        {{{"id", 1}}, false},         {{{"id", 1.0}}, true},        {{{"id", "1"}}, false}, {{{"id", "1"}}, true},
        {{{"name", "no id"}}, false}, {{{"name", "no id"}}, false},  // without an id nothing matches
    };
    for (const auto& c : cases) EXPECT_EQ(lists.addObj("ids", c.object), c.duplicate) << c.object.dump();
    EXPECT_EQ(lists.getList("ids").size(), 4u);
    // A value that is no object is refused with true, like a duplicate.
    EXPECT_TRUE(lists.addObj("ids", "not an object"));
    EXPECT_EQ(file("ids.json")->size(), 4u);
}

TEST_F(JsonLists, ReadsThroughTheFolderSearchAndWritesToUserData) {
    write("scores.json", Folder::Caches, R"([{"id": "a"}])");
    EXPECT_EQ(lists.getList("scores"), Value::parse(R"([{"id": "a"}])"));
    EXPECT_TRUE(lists.addObj("scores", {{"id", "a"}}));
    EXPECT_FALSE(lists.addObj("scores", {{"id", "b"}}));
    // The list was read from the caches folder but is saved whole to user data; the copy in caches
    // stays as it was.
    EXPECT_EQ(file("scores.json"), Value::parse(R"([{"id": "a"}, {"id": "b"}])"));
    EXPECT_EQ(file("scores.json", Folder::Caches), Value::parse(R"([{"id": "a"}])"));
}

TEST_F(JsonLists, UncacheReadsTheFileAgain) {
    write("l.json", Folder::ApplicationSupport, R"([{"id": 1}])");
    EXPECT_EQ(lists.getList("l").size(), 1u);
    write("l.json", Folder::ApplicationSupport, R"([{"id": 1}, {"id": 2}])");
    // Still 1: the second write is not seen until uncache() drops the list from memory.
    EXPECT_EQ(lists.getList("l").size(), 1u);
    lists.uncache("l");
    EXPECT_EQ(lists.getList("l").size(), 2u);
    lists.uncache("never read");
}

TEST_F(JsonLists, FilesThatHoldNoListReadAsEmpty) {
    for (const char* text : {"{broken", R"({"id": 1})", "", "12"}) {
        write("bad.json", Folder::ApplicationSupport, text);
        // Without this, each round would get the list cached in the round before.
        lists.uncache("bad");
        EXPECT_EQ(lists.getList("bad"), Value::array()) << text;
    }
}

TEST_F(JsonLists, NamesCannotLeaveTheAppFolders) {
    const std::string outside = storage::folderPath(Folder::ApplicationSupport) + "/../escaped.json";
    EXPECT_EQ(lists.getList("../escaped"), Value::array());
    // False says only that no duplicate was found; the check below shows that nothing was written
    // outside the folder.
    EXPECT_FALSE(lists.addObj("../escaped", {{"id", 1}}));
    EXPECT_FALSE(storage::exists(outside));
}

}  // namespace
