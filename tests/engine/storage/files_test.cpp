/*
 * Checks the file layer against the real file system: where each folder lies, which names are
 * accepted, and how reads, atomic writes, removals and cleanup behave at their edges. The fixture
 * installs the private test backend before each test and resets it afterwards, which empties its
 * folders. Most calls come in two forms, a name with a folder or a full path, and pathFor leads
 * from the first to the second. Folder locations follow environment variables, so tests that
 * change those install the backend again before looking. Failure shows as false or an empty
 * optional.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace engine::storage;

namespace {

// Resource is left out: it is read-only and holds files that exist before the test, so the checks
// for fresh, empty folders do not apply to it.
constexpr Folder kWritable[] = {Folder::Documents, Folder::ApplicationSupport, Folder::Caches, Folder::Temporary};

class Storage : public ::testing::Test {
protected:
    void SetUp() override { installBackend(true); }
    void TearDown() override {
        // The hook is a global. Clearing it here covers a test that an ASSERT ended early, which
        // would otherwise make the atomic writes of later tests fail.
        writeFailureBeforeRename = nullptr;
        resetBackend();
    }
};

// Compares the paths as text and follows no links. "/a/b/c" relative to "/a/b" is "c", so it is
// under; "/a/x" gives "../x", so it is not. Equal paths give "." and count as under. An empty
// result means no relative path exists, and it must be tested first because begin() of an empty
// path cannot be read.
bool under(const std::string& path, const std::string& dir) {
    auto rel = fs::path(path).lexically_relative(dir);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

TEST_F(Storage, TestFoldersArePrivateFreshAndSeparate) {
    std::set<std::string> seen;
    const char* home = std::getenv("HOME");
    const char* brevolaHome = std::getenv("BREVOLA_HOME");
    for (Folder f : kWritable) {
        std::string dir = folderPath(f);
        // insert() reports false in second for a value already in the set, which would mean two
        // folders share one directory.
        EXPECT_TRUE(seen.insert(dir).second) << dir;
        EXPECT_TRUE(isDirectory(dir)) << dir;
        EXPECT_EQ(listDirectory(dir), std::vector<std::string>{}) << dir;
        EXPECT_NE(fs::path(dir), fs::temp_directory_path());
        if (home) {
            EXPECT_FALSE(under(dir, (fs::path(home) / "Documents").string())) << dir;
        }
        // The variable may be unset or empty on the machine running the tests; the folders are
        // held to it only when it names a place.
        if (brevolaHome && *brevolaHome) {
            EXPECT_TRUE(under(dir, brevolaHome)) << dir;
        }
        EXPECT_TRUE(isInsideAppFolders(dir));
    }
    // What one test writes, the next does not see.
    ASSERT_TRUE(writeFileAtomic("left.txt", Folder::Caches, "x"));
    ASSERT_TRUE(makeDirectory("sub/dir", Folder::Documents));
    // Reset removes both plain files and nested directories, but the folder itself must remain
    // usable, as the check on Documents shows.
    resetBackend();
    EXPECT_FALSE(exists("left.txt", Folder::Caches));
    EXPECT_FALSE(exists("sub", Folder::Documents));
    EXPECT_TRUE(isDirectory(folderPath(Folder::Documents)));
    // Installing again keeps the same per-process folder and empties it.
    std::string before = folderPath(Folder::Temporary);
    ASSERT_TRUE(writeFileAtomic("t", Folder::Temporary, "x"));
    installBackend(true);
    EXPECT_EQ(folderPath(Folder::Temporary), before);
    EXPECT_FALSE(exists("t", Folder::Temporary));
}

TEST_F(Storage, RealFoldersLiveUnderXdgOrBrevolaHome) {
    // An empty optional records that the variable was not set at all. That differs from set but
    // empty, and the restore below needs the difference to choose between setenv and unsetenv.
    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"BREVOLA_HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_CACHE_HOME", {}}};
    for (auto& e : saved) {
        // The value is copied into a string because the pointer from getenv may no longer hold the
        // old text once setenv has run.
        if (const char* v = std::getenv(e.name)) e.value = v;
    }
    std::string base = testsupport::freshDir("storage-real");
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    // BREVOLA_HOME wins over the XDG variables, as the second half of this test shows with all of
    // them set, so it has to be absent while the XDG paths are checked.
    unsetenv("BREVOLA_HOME");
    installBackend(false);
    EXPECT_EQ(folderPath(Folder::Documents), base + "/data/brevola/documents");
    EXPECT_EQ(folderPath(Folder::ApplicationSupport), base + "/data/brevola/support");
    EXPECT_EQ(folderPath(Folder::Caches), base + "/cache/brevola/caches");
    EXPECT_EQ(folderPath(Folder::Temporary), base + "/cache/brevola/tmp");
    EXPECT_TRUE(isDirectory(base + "/cache/brevola/tmp"));
    ASSERT_TRUE(writeFileAtomic("kept", Folder::Documents, "x"));
    resetBackend();  // the real folders are never emptied
    EXPECT_TRUE(exists("kept", Folder::Documents));

    // The XDG variables stay set here on purpose: all four folders must move under the new home
    // all the same.
    setenv("BREVOLA_HOME", (base + "/home").c_str(), 1);
    installBackend(false);
    for (Folder f : kWritable) EXPECT_TRUE(under(folderPath(f), base + "/home")) << folderPath(f);

    // The environment goes back before the test backend is installed. Its folders lie under
    // BREVOLA_HOME when that is set, so the other order would put them inside base and fail the
    // last check.
    for (const auto& e : saved) {
        if (e.value) {
            setenv(e.name, e.value->c_str(), 1);
        } else {
            unsetenv(e.name);
        }
    }
    installBackend(true);
    EXPECT_FALSE(under(folderPath(Folder::Documents), base));
}

TEST_F(Storage, ResourceFolderHoldsTheAppsFilesAndIsReadOnly) {
    auto readme = pathFor("fonts/README.md", Folder::Resource);
    ASSERT_TRUE(readme);
    EXPECT_TRUE(under(*readme, folderPath(Folder::Resource)));
    EXPECT_TRUE(readFile("fonts/README.md", Folder::Resource).has_value());
    // In the read-only folder pathFor answers only for files that exist, which lets a caller use
    // it as a lookup. The writable folders behave differently, as the last check of this test
    // shows.
    EXPECT_FALSE(pathFor("fonts/missing.ttf", Folder::Resource));
    EXPECT_FALSE(writeFileAtomic("new.txt", Folder::Resource, "x"));
    EXPECT_FALSE(removeFile("fonts/README.md", Folder::Resource));
    EXPECT_FALSE(removeTree("fonts", Folder::Resource));
    EXPECT_TRUE(exists("fonts/README.md", Folder::Resource));
    // Writable folders give a path for a file that is not there yet.
    EXPECT_TRUE(pathFor("not/yet.txt", Folder::Caches));
}

TEST_F(Storage, ResourceFolderFollowsTheEnvironment) {
    std::string dir = testsupport::freshDir("storage-resources");
    ASSERT_TRUE(writeFileAtomic(dir + "/only-here.txt", "r"));
    const char* old = std::getenv("BREVOLA_RESOURCES");
    // Keeps the text itself, since the setenv below may invalidate what old points to. After that
    // old is only tested for null.
    std::string saved = old ? old : "";
    setenv("BREVOLA_RESOURCES", dir.c_str(), 1);
    // Installing again makes the backend take up the changed variable; the same is needed after
    // restoring it.
    installBackend(true);
    EXPECT_EQ(readFile("only-here.txt", Folder::Resource), "r");
    if (old) setenv("BREVOLA_RESOURCES", saved.c_str(), 1);
    else unsetenv("BREVOLA_RESOURCES");
    installBackend(true);
    EXPECT_FALSE(pathFor("only-here.txt", Folder::Resource));
}

TEST_F(Storage, NamesFromOutsideAreRefused) {
    // The names with a NUL carry explicit lengths, or they would shrink to "a" and the empty
    // string, which are both acceptable. The backslash form is refused too, though on Linux a
    // backslash is an ordinary character in file names.
    const std::string refused[] = {
        "..", "../x", "a/../b", "a/..", "/etc/passwd", "/", std::string("a\0b", 3), std::string("\0", 1), "..\\x"};
    for (const auto& name : refused) {
        // Documents and Caches are writable, so a refused write there is down to the name; with
        // Resource alone the read-only rule could hide a missing name check.
        for (Folder f : {Folder::Resource, Folder::Documents, Folder::Caches}) {
            EXPECT_FALSE(isSafeName(name)) << name;
            EXPECT_FALSE(pathFor(name, f)) << name;
            EXPECT_FALSE(readFile(name, f)) << name;
            EXPECT_FALSE(exists(name, f)) << name;
            EXPECT_FALSE(writeFileAtomic(name, f, "x")) << name;
            EXPECT_FALSE(makeDirectory(name, f)) << name;
            EXPECT_FALSE(removeTree(name, f)) << name;
        }
    }
    EXPECT_FALSE(exists("/etc/passwd", Folder::Documents));
    // The length of 13 is 11 characters of path, a NUL and an x. A C call would stop at the NUL
    // and open the existing file, so the refusal has to look at the whole string.
    EXPECT_FALSE(readFile(std::string("/etc/passwd\0x", 13)));
    // Dots that are not a ".." component are ordinary names.
    for (const char* ok : {"a..b", "..a", "a..", ".hidden", "./a", "a/b/c.txt"}) {
        EXPECT_TRUE(isSafeName(ok)) << ok;
        auto p = pathFor(ok, Folder::Documents);
        ASSERT_TRUE(p) << ok;
        EXPECT_TRUE(under(*p, folderPath(Folder::Documents))) << *p;
    }
    // An empty name stands for the folder itself, which is how other tests list a folder's top
    // level.
    EXPECT_EQ(pathFor("", Folder::Caches), folderPath(Folder::Caches));
}

TEST_F(Storage, FileOperations) {
    // The five bytes include a NUL, a byte that is not valid UTF-8 and a newline, so any text
    // handling on the way would change the content or its size.
    const std::string bytes("a\0b\xff\n", 5);
    ASSERT_TRUE(makeDirectory("img/usr/deep", Folder::Caches));
    ASSERT_TRUE(makeDirectory("img/usr/deep", Folder::Caches));  // already there
    ASSERT_TRUE(writeFileAtomic("img/b.bin", Folder::Caches, bytes));
    ASSERT_TRUE(writeFileAtomic("img/a.txt", Folder::Caches, ""));
    EXPECT_EQ(readFile("img/b.bin", Folder::Caches), bytes);
    // An empty file reads as a present, empty string; a missing one gives no value.
    EXPECT_EQ(readFile("img/a.txt", Folder::Caches), "");
    EXPECT_EQ(fileSize("img/b.bin", Folder::Caches), 5u);
    // The listing is sorted, gives bare names and does not descend: usr appears, the deep folder
    // within it does not.
    EXPECT_EQ(listDirectory("img", Folder::Caches), (std::vector<std::string>{"a.txt", "b.bin", "usr"}));
    EXPECT_TRUE(isDirectory("img/usr", Folder::Caches));
    EXPECT_FALSE(isDirectory("img/b.bin", Folder::Caches));
    // No value here means the path cannot be listed, as opposed to the empty list an empty folder
    // gives.
    EXPECT_FALSE(listDirectory("img/b.bin", Folder::Caches));
    EXPECT_FALSE(readFile("img", Folder::Caches));  // a folder is not a file
    EXPECT_FALSE(readFile("none", Folder::Caches));
    EXPECT_FALSE(fileSize("none", Folder::Caches));
    // A write does not create missing parent folders; makeDirectory has to come first.
    EXPECT_FALSE(writeFileAtomic("no/such/folder/f", Folder::Caches, "x"));

    // Modification times: a given time, and creation of a missing file.
    ASSERT_TRUE(touch("img/b.bin", Folder::Caches, 1000000000));
    // Times are whole seconds since the epoch, both when set and when read back.
    EXPECT_EQ(modificationTime("img/b.bin", Folder::Caches), 1000000000);
    EXPECT_EQ(readFile("img/b.bin", Folder::Caches), bytes);  // touching keeps the content
    ASSERT_TRUE(touch("img/new", Folder::Caches, 5));
    EXPECT_EQ(fileSize("img/new", Folder::Caches), 0u);
    EXPECT_EQ(modificationTime("img/new", Folder::Caches), 5);
    EXPECT_FALSE(modificationTime("none", Folder::Caches));

    // moveFile takes full paths, so both names are resolved first. The target need not exist yet
    // for pathFor to answer in a writable folder.
    auto a = *pathFor("img/a.txt", Folder::Caches);
    auto moved = *pathFor("img/usr/a.txt", Folder::Caches);
    EXPECT_TRUE(moveFile(a, moved));
    EXPECT_FALSE(exists(a));
    EXPECT_TRUE(isFile(moved));

    EXPECT_TRUE(removeFile("img/b.bin", Folder::Caches));
    // Removing what is already gone is reported as false, so a caller can tell whether this call
    // did the removal.
    EXPECT_FALSE(removeFile("img/b.bin", Folder::Caches));
    EXPECT_FALSE(removeFile("img/usr", Folder::Caches));  // not empty
    EXPECT_TRUE(removeTree("img", Folder::Caches));
    EXPECT_FALSE(exists("img", Folder::Caches));
    EXPECT_TRUE(isDirectory(folderPath(Folder::Caches)));
}

TEST_F(Storage, ReadFileRefusesFilesLargerThanItsBound) {
    auto path = *pathFor("big.bin", Folder::ApplicationSupport);
    ASSERT_TRUE(writeFileAtomic(path, ""));
    // The limit is inclusive: 10 bytes pass a limit of 10 and 11 do not. The pairs around
    // kDefaultReadLimit check the same edge for calls that give no limit, and a limit of 0 still
    // admits an empty file.
    const struct {
        std::uintmax_t size;
        std::optional<std::uint64_t> limit;  // none: the default
        bool readable;
    } cases[] = {
        {0, 0, true},
        {10, 10, true},
        {11, 10, false},
        {kDefaultReadLimit, std::nullopt, true},
        {kDefaultReadLimit + 1, std::nullopt, false},
        {200ull << 30, std::nullopt, false},  // sparse: 200 GB promised, nothing behind it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes");
        // Growing a file this way changes its recorded size without writing data, so the largest
        // case costs almost no disk. The refusal then has to come from the size, before a buffer
        // of that length is asked for.
        fs::resize_file(path, c.size);
        auto got = c.limit ? readFile(path, *c.limit) : readFile(path);
        EXPECT_EQ(got.has_value(), c.readable);
        if (got) {
            EXPECT_EQ(got->size(), c.size);
        }
    }
    fs::resize_file(path, 5);
    EXPECT_FALSE(readFile("big.bin", Folder::ApplicationSupport, 4));
    // Bytes added by resizing read as zero, hence five NULs. The folder form of readFile keeps the
    // same inclusive limit as the path form.
    EXPECT_EQ(readFile("big.bin", Folder::ApplicationSupport, 5), std::string(5, '\0'));
}

// What an interrupted atomic write leaves is removed, unless its writer still runs.
TEST_F(Storage, LeftoversOfInterruptedWritesAreRemoved) {
    const std::string dead = "4194305";  // above the largest process id Linux hands out
    // The parent process is used beside our own id to show that any running writer protects its
    // file, not just this process.
    const std::string self = std::to_string(::getpid()), running = std::to_string(::getppid());
    ASSERT_TRUE(makeDirectory("sessions/old", Folder::Documents));
    // A leftover is a hidden name ending in ".tmp-", a process id in digits, a dash and a counter
    // in digits. The kept rows each miss one condition: the writer still runs, the leading dot is
    // absent, the counter is empty, the id holds a letter, or something follows the counter. The
    // second row lies two folders deep, so the search must descend.
    const struct {
        std::string name;
        Folder folder;
        bool removed;
    } cases[] = {
        {".globalProperties.json.tmp-" + dead + "-0", Folder::ApplicationSupport, true},
        {"sessions/old/.rq1-202301010000-a.kstv.tmp-" + dead + "-12", Folder::Documents, true},
        {".x.tmp-" + self + "-3", Folder::Caches, false},
        {".x.tmp-" + running + "-4", Folder::Caches, false},
        {"x.tmp-" + dead + "-0", Folder::Caches, false},  // not hidden: not ours
        {".x.tmp-" + dead + "-", Folder::Caches, false},
        {".x.tmp-1a-0", Folder::Temporary, false},
        {".x.tmp-" + dead + "-0.bak", Folder::Temporary, false},
        {"globalProperties.json", Folder::ApplicationSupport, false},
    };
    for (const auto& c : cases) ASSERT_TRUE(writeFileAtomic(c.name, c.folder, "x")) << c.name;
    // A link to a leftover-looking file elsewhere is neither followed nor removed through.
    const std::string outside = testsupport::freshDir("leftovers-outside");
    const std::string target = outside + "/.y.tmp-" + dead + "-0";
    ASSERT_TRUE(writeFileAtomic(target, "x"));
    // The file behind the link has a dead writer's id and a matching name, so a search that
    // followed links would remove it and count 3.
    fs::create_directory_symlink(outside, *pathFor("linked", Folder::Caches));

    // Two rows are marked as removed, one in each of two different folders, so a single call
    // covers more than one folder.
    EXPECT_EQ(removeInterruptedWrites(), 2);
    for (const auto& c : cases) EXPECT_EQ(exists(c.name, c.folder), !c.removed) << c.name;
    EXPECT_TRUE(exists(target));
    EXPECT_EQ(removeInterruptedWrites(), 0);
}

TEST_F(Storage, TouchWithoutTimeUsesTheEngineWallClock) {
    engine::host::TestHost host;  // fixed wall clock
    ASSERT_TRUE(touch("seen.png", Folder::Caches));
    // The host's clock counts milliseconds while file times are whole seconds, so the division
    // drops the fraction.
    EXPECT_EQ(modificationTime("seen.png", Folder::Caches), static_cast<std::int64_t>(host.wallClock() / 1000));
    // Seven days are 604,800,000 ms, so the second touch must move the time on by 604,800 seconds.
    // It also shows that touching an existing file renews its time.
    host.advanceWallClock(7 * 86400 * 1000.0);
    ASSERT_TRUE(touch("seen.png", Folder::Caches));
    EXPECT_EQ(modificationTime("seen.png", Folder::Caches), static_cast<std::int64_t>(host.wallClock() / 1000));
}

TEST_F(Storage, RemoveTreeStaysInsideTheAppFolders) {
    std::string outside = testsupport::freshDir("storage-outside");
    ASSERT_TRUE(writeFileAtomic(outside + "/keep.txt", "k"));
    std::string caches = folderPath(Folder::Caches);
    ASSERT_TRUE(writeFileAtomic("keep.txt", Folder::Caches, "k"));
    // The caches folder itself is refused with or without a trailing slash: only what lies below
    // an app folder may go. The paths with ".." begin inside the caches and climb out, so
    // comparing the start of the string would not be enough.
    const std::string refused[] = {outside,
                                   outside + "/keep.txt",
                                   caches,
                                   caches + "/",
                                   caches + "/..",
                                   caches + "/../../" + fs::path(outside).filename().string(),
                                   "/",
                                   "",
                                   "relative"};
    for (const auto& p : refused) EXPECT_FALSE(removeTree(p)) << p;
    // A link inside the caches that points outside does not lead the removal out.
    fs::create_directory_symlink(outside, caches + "/link");
    // By its text this path lies in the caches, but its parent is a link leading outside, so links
    // on the way have to be resolved. The link itself, the last component, is removed in the next
    // line without touching what it points to.
    EXPECT_FALSE(removeTree(caches + "/link/keep.txt"));
    EXPECT_TRUE(removeTree(caches + "/link"));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    EXPECT_TRUE(exists(caches + "/keep.txt"));
    EXPECT_FALSE(isInsideAppFolders(outside));
}

TEST_F(Storage, AtomicWriteReplacesWholeOrNotAtAll) {
    auto path = *pathFor("settings.json", Folder::ApplicationSupport);
    ASSERT_TRUE(writeFileAtomic(path, "old contents"));
    ASSERT_TRUE(writeFileAtomic(path, "new"));
    EXPECT_EQ(readFile(path), "new");

    // Returning true makes the write fail after the temporary file is written and before it takes
    // the final name, the moment when old and new content both exist.
    writeFailureBeforeRename = [](const std::string&) { return true; };
    EXPECT_FALSE(writeFileAtomic(path, std::string(100000, 'z')));
    EXPECT_FALSE(writeFileAtomic("fresh.json", Folder::ApplicationSupport, "x"));
    // The old content survives because the target is replaced only by the rename, which was not
    // reached.
    EXPECT_EQ(readFile(path), "new");
    // No temporary file is left beside it; a new file never appeared.
    EXPECT_EQ(listDirectory("", Folder::ApplicationSupport), std::vector<std::string>{"settings.json"});
    writeFailureBeforeRename = nullptr;
    EXPECT_TRUE(writeFileAtomic("fresh.json", Folder::ApplicationSupport, "x"));
    EXPECT_EQ(listDirectory("", Folder::ApplicationSupport), (std::vector<std::string>{"fresh.json", "settings.json"}));
    // A folder in the way fails cleanly too.
    ASSERT_TRUE(makeDirectory("dir", Folder::Documents));
    // A file cannot be renamed over a directory, so this fails at the last step without the hook,
    // and the temporary file still has to be cleaned up.
    EXPECT_FALSE(writeFileAtomic("dir", Folder::Documents, "x"));
    EXPECT_EQ(listDirectory("", Folder::Documents), std::vector<std::string>{"dir"});
}
