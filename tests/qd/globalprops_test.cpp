// Properties, variables and table files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/codec/json.h"
#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/globalprops.h"

namespace {

namespace storage = engine::storage;
using storage::Folder;
using qd::Value;

// The JSON kind, telling whole numbers from fractions but not signed from unsigned.
std::string kind(const Value& v) {
    if (v.is_number()) return v.is_number_float() ? "fraction" : "whole";
    return v.type_name();
}

// The match is on a substring, so the hook works on a path with folders in front of the name. It
// also catches the same name with ".bad" behind it, while reads of unrelated files still succeed.
bool failPropertyReads(const std::string& path) { return path.find(qd::kPropertyFile) != std::string::npos; }

// Each test runs against its own TestHost and a freshly reset application object. Tests look at a
// property from two sides: getProp answers through the property cache, while fileContent reads the
// stored file itself, so a difference between cache and disk shows.
class GlobalProps : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the pointer is taken, so that app refers to the new object. A
        // test that resets again later has to go through qd::app(), since this pointer is not
        // refreshed.
        qd::resetApp();
        app = &qd::app();
    }
    void TearDown() override {
        // Both hooks are globals of the storage layer and would outlive the test. Clearing them
        // here also covers a test that a failed ASSERT ended before its own clearing line.
        storage::writeFailureBeforeRename = nullptr;
        storage::readFailure = nullptr;
        qd::resetApp();
    }
    // Goes past the cache on purpose: the result is what a later run would find on disk. It is
    // nullopt when the file cannot be read, which compares unequal to any table a test expects.
    static std::optional<Value> fileContent() {
        auto text = storage::readFile(qd::kPropertyFile, Folder::ApplicationSupport);
        if (!text) return std::nullopt;
        return engine::codec::parseJson(*text);
    }
    // ASSERT_TRUE needs a function returning void, and it leaves only this helper. After a failed
    // write the calling test is marked as failed but carries on.
    static void writeRaw(const std::string& name, Folder folder, const std::string& text) {
        ASSERT_TRUE(storage::writeFileAtomic(name, folder, text));
    }
    engine::host::TestHost host;
    qd::App* app = nullptr;
};

TEST_F(GlobalProps, FirstSetCreatesTheFileWithOnlyThatProperty) {
    EXPECT_TRUE(app->getProp("SYNCID").is_null());
    EXPECT_TRUE(app->setProp("SYNCID", "ab12"));
    // Comparing the whole table, not just the one key, proves that no default or bookkeeping entry
    // is written along with the property.
    EXPECT_EQ(fileContent(), Value({{"SYNCID", "ab12"}}));
}

TEST_F(GlobalProps, ValuesKeepTheirJsonKindAcrossRuns) {
    // The values cover what a text round trip could blur: a whole number beside a fraction, a
    // boolean beside the string "ON", nested quotes, and an empty string that must not read as
    // absent. The null inside "list" has to survive, although null as the whole value of a
    // property removes its key.
    const Value values = {{"appRun", 5},
                          {"ratio", 2.5},
                          {"optTag", false},
                          {"switch", "ON"},
                          {"rec", {{"a", {1, 2, 3}}, {"b", "it's \"quoted\""}}},
                          {"list", {"x", nullptr, 3}},
                          {"empty", ""}};
    for (auto it = values.begin(); it != values.end(); ++it) ASSERT_TRUE(app->setProp(it.key(), it.value()));

    qd::resetApp();  // a new run reads the file afresh
    qd::App& next = qd::app();
    for (auto it = values.begin(); it != values.end(); ++it) {
        Value got = next.getProp(it.key());
        EXPECT_EQ(got, it.value()) << it.key();
        // Equality alone is too weak here, because the JSON library compares numbers across kinds:
        // 5 equals 5.0. The kind check catches a whole number that comes back as a fraction.
        EXPECT_EQ(kind(got), kind(it.value())) << it.key();
    }
}

TEST_F(GlobalProps, NothingRemovesTheKeyFromTheFile) {
    app->setProp("a", 1);
    app->setProp("b", 2);
    // Null doubles as the delete request, so a stored null and a missing key cannot be told apart
    // through getProp. The file check below shows that the key itself is gone, not kept with a
    // null value.
    app->setProp("a", nullptr);
    EXPECT_TRUE(app->getProp("a").is_null());
    EXPECT_EQ(fileContent(), Value({{"b", 2}}));
    // Removing a key that is not there still rewrites the same table.
    EXPECT_TRUE(app->setProp("never", nullptr));
    EXPECT_EQ(fileContent(), Value({{"b", 2}}));
}

TEST_F(GlobalProps, PropertyFilesHoldingNoObjectGiveAnEmptyCacheAndAreSetAsideAtTheFirstWrite) {
    const std::string aside = std::string(qd::kPropertyFile) + ".bad";
    // The first text does not parse at all. The other three are valid JSON whose top level is an
    // array, a string and a number, so a successful parse is not enough for a file to count as a
    // property table.
    for (std::string bad : {"not json {", "[1, 2]", "\"text\"", "17"}) {
        SCOPED_TRACE(bad);
        // Every round must start clean. Without these two steps the copy from the round before
        // would fail the check that reads move nothing, and the cache would still hold appRun from
        // that round, so the new bad text would never be read.
        storage::removeFile(aside, Folder::ApplicationSupport);
        qd::dropPropertyCache();
        writeRaw(qd::kPropertyFile, Folder::ApplicationSupport, bad);
        EXPECT_TRUE(app->getProp("SYNCID").is_null());
        // The key "0" is aimed at the text [1, 2]: a lookup that treated it as an index into the
        // array would answer 1 here.
        EXPECT_TRUE(app->getProp("0").is_null());
        EXPECT_FALSE(storage::exists(aside, Folder::ApplicationSupport)) << "reads move nothing";
        app->setProp("appRun", 1);
        EXPECT_EQ(fileContent(), Value({{"appRun", 1}}));
        EXPECT_EQ(storage::readFile(aside, Folder::ApplicationSupport), bad) << "the old file, kept beside it";
        // By now the file in place is a proper object, so this write has nothing to set aside.
        // Moving it again would replace the bad text in the copy with {"appRun":1}, which the next
        // check would notice.
        app->setProp("appRun", 2);
        EXPECT_EQ(storage::readFile(aside, Folder::ApplicationSupport), bad) << "set aside once";
    }
}

// Unreadable is treated differently from badly formed. When the content is unknown, a write could
// destroy a pairing that is still there, so setProp reports false and leaves the disk alone, while
// the new value lives in the cache.
TEST_F(GlobalProps, AnUnreadablePropertyFileIsKeptAndNeverWritten) {
    const std::string paired = R"({"SYNCID":"paired","appRun":7})";
    const auto path = *storage::pathFor(qd::kPropertyFile, Folder::ApplicationSupport);
    struct Case {
        const char* name;
        bool ioError;         // reads of the file fail as an I/O error would
        bool folder;          // a folder stands in its place
        std::uintmax_t size;  // the file padded to this size (0: as it is)
    };
    const Case cases[] = {
        {"an I/O error", true, false, 0},
        {"a folder in its place", false, true, 0},
        {"larger than the bound", false, false, qd::kMaxTableFileBytes + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before may have left either a folder or a file at this path, so both removals
        // run. Their results are ignored because in the first round there may be nothing to
        // remove.
        storage::removeTree(path);
        storage::removeFile(path);
        if (c.folder) {
            ASSERT_TRUE(storage::makeDirectory(path));
        } else {
            writeRaw(qd::kPropertyFile, Folder::ApplicationSupport, paired);
            // Growing a file this way appends zero bytes, so the record stays intact at the front.
            // At one byte over the bound, this is the smallest size that has to be refused.
            if (c.size) std::filesystem::resize_file(path, c.size);
        }
        const auto before = std::filesystem::status(path).type();
        // A folder has no portable file size, so it gets 0 here and the size comparison further
        // down is skipped for it.
        const auto beforeSize = c.folder ? 0 : std::filesystem::file_size(path);
        // The hook goes in only after the file has been prepared and measured. The cache is
        // dropped next, so that the following getProp really has to read and meets the failure.
        storage::readFailure = c.ioError ? failPropertyReads : nullptr;
        qd::dropPropertyCache();

        EXPECT_TRUE(app->getProp("SYNCID").is_null());
        EXPECT_FALSE(app->setProp("appRun", 8));
        // Setting the very key that the hidden file holds must not force a write either: the
        // caller gets false, and the old pairing code stays on disk.
        EXPECT_FALSE(app->setProp("SYNCID", "new-code"));
        EXPECT_EQ(app->getProp("appRun"), 8) << "held for this run";
        EXPECT_EQ(std::filesystem::status(path).type(), before);
        if (!c.folder) {
            EXPECT_EQ(std::filesystem::file_size(path), beforeSize);
            // The hook would make the test's own read fail as well, so it is cleared first. The
            // padded file is then read with its own size as the limit, as it may exceed the
            // default one.
            storage::readFailure = nullptr;
            auto text = storage::readFile(path, c.size ? c.size : storage::kDefaultReadLimit);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->substr(0, paired.size()), paired) << "untouched";
        }
        // Setting aside is kept for files that were read and found to hold no object. An
        // unreadable file stays under its own name, where a later run can find it.
        EXPECT_FALSE(storage::exists(std::string(qd::kPropertyFile) + ".bad", Folder::ApplicationSupport));
    }
    // The I/O error passes: the next run has the pairing back.
    storage::readFailure = nullptr;
    storage::removeTree(path);
    writeRaw(qd::kPropertyFile, Folder::ApplicationSupport, paired);
    // This hook fails every read, whatever the path. The write of 8 below therefore starts from an
    // unknown table and stays in memory; once the hook and the cache are gone, appRun is 7 again,
    // as on disk.
    storage::readFailure = [](const std::string&) { return true; };
    qd::dropPropertyCache();
    app->setProp("appRun", 8);
    storage::readFailure = nullptr;
    qd::dropPropertyCache();
    EXPECT_EQ(app->getProp("SYNCID"), "paired");
    EXPECT_EQ(app->getProp("appRun"), 7);
}

TEST_F(GlobalProps, ReadsComeFromTheCacheUntilItIsDropped) {
    app->setProp("SYNCID", "first");
    // The file goes behind the cache's back: reads do not notice.
    ASSERT_TRUE(storage::removeFile(qd::kPropertyFile, Folder::ApplicationSupport));
    EXPECT_EQ(app->getProp("SYNCID"), "first");
    writeRaw(qd::kPropertyFile, Folder::ApplicationSupport, R"({"SYNCID":"other"})");
    EXPECT_EQ(app->getProp("SYNCID"), "first");
    EXPECT_EQ(qd::getProperty("SYNCID"), "first");  // the folderless functions share the cache
    EXPECT_EQ(qd::getPropertyTable(), Value({{"SYNCID", "first"}}));

    // Account deletion: files wiped, cache dropped; nothing comes back.
    ASSERT_TRUE(storage::removeFile(qd::kPropertyFile, Folder::ApplicationSupport));
    // Removing the file is not enough: the cache still holds SYNCID, and the next setProp would
    // write it back with the rest of the table. Dropping the cache is what lets the file below
    // contain x alone.
    qd::dropPropertyCache();
    EXPECT_TRUE(app->getProp("SYNCID").is_null());
    app->setProp("x", 1);
    EXPECT_EQ(fileContent(), Value({{"x", 1}}));
}

TEST_F(GlobalProps, AFailedWriteKeepsTheOldFileWholeAndTheValueForTheRun) {
    app->setProp("SYNCID", "kept");
    storage::writeFailureBeforeRename = [](const std::string& path) {
        return path.find(qd::kPropertyFile) != std::string::npos;
    };
    // False means "not stored", not "not set". Both values stay readable through getProp until the
    // application is reset, while the file keeps its earlier content.
    EXPECT_FALSE(app->setProp("SYNCID", "lost"));
    EXPECT_FALSE(app->setProp("more", 1));
    storage::writeFailureBeforeRename = nullptr;

    EXPECT_EQ(fileContent(), Value({{"SYNCID", "kept"}}));
    EXPECT_EQ(app->getProp("SYNCID"), "lost");  // holds for this run
    auto names = storage::listDirectory("", Folder::ApplicationSupport);
    ASSERT_TRUE(names);
    // A failed write must also clean up after itself, so no name in the folder may contain ".tmp".
    for (const auto& n : *names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;

    qd::resetApp();  // the next run sees the old file
    EXPECT_EQ(qd::app().getProp("SYNCID"), "kept");
    EXPECT_TRUE(qd::app().getProp("more").is_null());
}

// The table separates two kinds of "no data". An empty object means that a table may start there,
// as for an empty file or a name missing from a writable folder; null means that there is nothing
// usable, as for bad JSON, a refused name or a missing resource.
TEST_F(GlobalProps, LoadTableOutcomes) {
    writeRaw("empty.json", Folder::ApplicationSupport, "");
    writeRaw("bad.json", Folder::ApplicationSupport, "{nope");
    writeRaw("list.json", Folder::ApplicationSupport, R"([1,"two",{"3":3}])");
    writeRaw("deep.json", Folder::ApplicationSupport,
             R"({"a":)" + std::string(30000, '[') + std::string(30000, ']') +
                 "}");  // bad: deeper than any decoder goes
    struct Case {
        const char* name;
        std::optional<Folder> folder;
        Value expected;  // null: nothing
    };
    const Case cases[] = {
        {"missing.json", std::nullopt, nullptr},                        // in no folder
        {"missing.json", Folder::ApplicationSupport, Value::object()},  // missing in a writable folder
        {"missing.json", Folder::Caches, Value::object()},
        {"missing.json", Folder::Resource, nullptr},  // not among the resources
        {"empty.json", std::nullopt, Value::object()},
        {"bad.json", Folder::ApplicationSupport, nullptr},
        {"deep.json", Folder::ApplicationSupport, nullptr},
        {"list.json", std::nullopt, Value::parse(R"([1,"two",{"3":3}])")},
        {"../outside.json", Folder::ApplicationSupport, nullptr},  // a refused name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value got = app->loadTable(c.name, c.folder);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(kind(got), kind(c.expected));
    }
}

TEST_F(GlobalProps, PropertyFilesLargerThanTheBoundAreNotRead) {
    const std::string record = R"({"k":1})";
    // The first two sizes pin the bound from both sides: exactly at it the file is read, one byte
    // more and it is not. The third is 200 GiB, which must be turned down without loading the
    // content.
    const struct {
        std::uintmax_t size;
        bool read;
    } cases[] = {{qd::kMaxTableFileBytes, true}, {qd::kMaxTableFileBytes + 1, false}, {200ull << 30, false}};
    const auto path = *storage::pathFor(qd::kPropertyFile, Folder::ApplicationSupport);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        qd::dropPropertyCache();
        // The record is 7 bytes long and the padding is the wanted size less those 7, so the file
        // is exactly c.size bytes. Blanks after the object are valid JSON and leave only the size
        // to decide.
        if (c.size < (1ull << 30)) {  // the record padded with blanks
            writeRaw(qd::kPropertyFile, Folder::ApplicationSupport, record + std::string(c.size - record.size(), ' '));
        } else {  // a sparse giant behind the record
            writeRaw(qd::kPropertyFile, Folder::ApplicationSupport, record);
            std::filesystem::resize_file(path, c.size);
        }
        EXPECT_EQ(app->getProp("k"), c.read ? Value(1) : Value());
    }
}

// The Caches copy is written first and found on its own. Adding the second copy then changes the
// answer, which proves an order of search and not merely that both folders are looked at.
TEST_F(GlobalProps, LoadTableWithoutAFolderPrefersApplicationSupportThenCaches) {
    writeRaw("t.json", Folder::Caches, R"({"from":"caches"})");
    EXPECT_EQ(app->loadTable("t.json"), Value({{"from", "caches"}}));
    writeRaw("t.json", Folder::ApplicationSupport, R"({"from":"support"})");
    EXPECT_EQ(app->loadTable("t.json"), Value({{"from", "support"}}));
}

TEST_F(GlobalProps, SaveTableWritesJsonAndRefusesWhatItCannotWrite) {
    const Value table = {{"name", "a \"b\" 'c'"}, {"n", 3}, {"list", {1, 2}}};
    EXPECT_TRUE(app->saveTable(table, "s.json"));  // default: the user-data folder
    EXPECT_EQ(app->loadTable("s.json", Folder::ApplicationSupport), table);
    EXPECT_TRUE(app->saveTable(table, "c.json", Folder::Caches));
    EXPECT_EQ(app->loadTable("c.json", Folder::Caches), table);

    // Three refusals with different causes: a folder that is not written to, a name that climbs
    // out of its folder, and a subfolder that does not exist. The last shows that saveTable
    // creates no folders; once "levels" is made, a name of the same shape works.
    EXPECT_FALSE(app->saveTable(table, "x.json", Folder::Resource));
    EXPECT_FALSE(app->saveTable(table, "../x.json"));
    EXPECT_FALSE(app->saveTable(table, "no-such-dir/x.json"));
    ASSERT_TRUE(storage::makeDirectory("levels", Folder::ApplicationSupport));
    EXPECT_TRUE(app->saveTable(table, "levels/1.json"));
    EXPECT_EQ(app->loadTable("levels/1.json"), table);
}

TEST_F(GlobalProps, VariablesLiveForTheRun) {
    EXPECT_TRUE(app->getVariable("sessionName").is_null());
    app->setVariable("sessionName", "Take-1");
    app->setVariable("sessionContinue", true);
    EXPECT_EQ(app->getVariable("sessionName"), "Take-1");
    EXPECT_EQ(app->getVariable("sessionContinue"), true);
    app->setVariable("sessionName", nullptr);
    EXPECT_TRUE(app->getVariable("sessionName").is_null());
    // Variables are not properties.
    EXPECT_TRUE(app->getProp("sessionContinue").is_null());
    // Variables have no file behind them, so the reset ends them, whereas properties come back
    // from disk. The check goes through qd::app() because the object behind the app pointer has
    // been replaced.
    qd::resetApp();
    EXPECT_TRUE(qd::app().getVariable("sessionContinue").is_null());
}

}  // namespace
