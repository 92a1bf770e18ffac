// File helpers, the clean-up of old files, the count-up, system events and reachability.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/system.h"
#include "engine/net/fake.h"
#include "engine/storage/files.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"

namespace {

namespace storage = engine::storage;
using storage::Folder;

// The host is a member, so it is constructed before SetUp runs and the app is reset with a test
// host already in place. The utils pointer is borrowed from the app: it has to be read again after
// each reset and must not be deleted here.
class AppUtilsFiles : public ::testing::Test {
protected:
    engine::host::TestHost host;
    qd::AppUtils* utils = nullptr;
    void SetUp() override {
        qd::resetApp();
        utils = qd::app().utils.get();
        ASSERT_NE(utils, nullptr);
    }
    // The parent folders are made first: "usr/deep/old.png" needs "usr/deep", while "both.json"
    // has no slash and skips that step. An ASSERT returns from this helper alone, so a failed
    // write marks the test as failed but the test's body still runs on.
    static void write(const std::string& name, Folder folder, const std::string& bytes) {
        auto slash = name.rfind('/');
        if (slash != std::string::npos) {
            ASSERT_TRUE(storage::makeDirectory(name.substr(0, slash), folder));
        }
        ASSERT_TRUE(storage::writeFileAtomic(name, folder, bytes));
    }
    // The host's clock counts in milliseconds, whereas file times and ages are given in seconds;
    // the cast drops the fraction.
    std::int64_t nowSeconds() const { return static_cast<std::int64_t>(host.wallClock() / 1000); }
};

TEST_F(AppUtilsFiles, FileExistsAndGetFileDir) {
    // With both.json in two folders and the other names in one each, the lookups below tell the
    // search order apart from mere presence.
    write("only-support.json", Folder::ApplicationSupport, "{}");
    write("both.json", Folder::ApplicationSupport, "{}");
    write("both.json", Folder::Caches, "{}");
    write("only-cache.json", Folder::Caches, "{}");
    ASSERT_TRUE(storage::makeDirectory("adir", Folder::Caches));

    EXPECT_TRUE(utils->fileExists("only-cache.json", Folder::Caches));
    EXPECT_FALSE(utils->fileExists("only-cache.json", Folder::ApplicationSupport));
    EXPECT_FALSE(utils->fileExists("adir", Folder::Caches));            // a folder is no file
    EXPECT_FALSE(utils->fileExists("../escape.json", Folder::Caches));  // a refused name

    EXPECT_EQ(utils->getFileDir("both.json"), Folder::ApplicationSupport);  // the first folder wins
    EXPECT_EQ(utils->getFileDir("only-cache.json"), Folder::Caches);
    EXPECT_EQ(utils->getFileDir("img/sample.png"), Folder::Resource);  // only among the resources
    EXPECT_EQ(utils->getFileDir("nowhere.json"), Folder::Resource);
    // The second argument turns off the fallback: an unknown name then gives no folder at all
    // instead of the resource folder, so a caller can tell "not found" from "among the resources".
    EXPECT_EQ(utils->getFileDir("nowhere.json", true), std::nullopt);
    EXPECT_EQ(utils->getFileDir(""), std::nullopt);
}

TEST_F(AppUtilsFiles, LoadJsonFile) {
    // The files lie in different folders and loadJsonFile is given no folder, so each load depends
    // on the folder search as well as on the parsing.
    write("good.json", Folder::ApplicationSupport, R"({"a": [1, 2], "b": "x"})");
    write("empty.json", Folder::ApplicationSupport, "");
    write("broken.json", Folder::Caches, "{not json");
    // The extra parentheses keep the preprocessor from splitting the braced value at its commas
    // into several macro arguments.
    EXPECT_EQ(utils->loadJsonFile("good.json"), (qd::Value{{"a", {1, 2}}, {"b", "x"}}));
    // Empty, malformed and missing files all come back as a null value, without an exception, so
    // callers have a single failure to test for.
    EXPECT_TRUE(utils->loadJsonFile("empty.json").is_null());
    EXPECT_TRUE(utils->loadJsonFile("broken.json").is_null());
    EXPECT_TRUE(utils->loadJsonFile("missing.json").is_null());
}

TEST_F(AppUtilsFiles, MakeFolderNestsInWritableFoldersOnly) {
    for (Folder f : {Folder::Caches, Folder::Documents, Folder::Temporary}) {
        // Leading, doubled and trailing slashes add no level of their own: "/a//b/c/" makes a, a/b
        // and a/b/c, each checked below.
        utils->makeFolder("/a//b/c/", f);
        EXPECT_TRUE(storage::isDirectory("a", f));
        EXPECT_TRUE(storage::isDirectory("a/b", f));
        EXPECT_TRUE(storage::isDirectory("a/b/c", f));
    }
    // The application support folder is not one that makeFolder writes to. The check is on "a",
    // the first level, so a chain that was only partly made would be noticed too.
    utils->makeFolder("a/b", Folder::ApplicationSupport);
    EXPECT_FALSE(storage::isDirectory("a", Folder::ApplicationSupport));
    utils->makeFolder("../out", Folder::Caches);  // refused: nothing outside the folder
    // The full path is joined by hand so that the check looks beside the caches folder and not
    // inside it.
    EXPECT_FALSE(storage::exists(storage::folderPath(Folder::Caches) + "/../out"));
}

TEST_F(AppUtilsFiles, ClearsFilesOlderThanTheAgeByTheWallClock) {
    const std::int64_t now = nowSeconds();
    const std::int64_t week = 604800;
    write("usr/old.png", Folder::Caches, "x");
    write("usr/new.png", Folder::Caches, "x");
    write("usr/deep/old.png", Folder::Caches, "x");
    write("usr/deep/edge.png", Folder::Caches, "x");
    write("keep/old.png", Folder::Caches, "x");  // outside the path
    // The files have just been written, so their ages are set by hand from the host's clock. With
    // a limit of 604800 seconds, an age of 604801 is removed and an age of exactly 604800 is kept:
    // the comparison is strict.
    storage::touch("usr/old.png", Folder::Caches, now - week - 1);
    storage::touch("usr/new.png", Folder::Caches, now - 10);
    storage::touch("usr/deep/old.png", Folder::Caches, now - 2 * week);
    storage::touch("usr/deep/edge.png", Folder::Caches, now - week);  // exactly the age: kept
    storage::touch("keep/old.png", Folder::Caches, now - 2 * week);

    utils->checkClearCacheDir("usr", week);
    EXPECT_FALSE(storage::exists("usr/old.png", Folder::Caches));
    EXPECT_FALSE(storage::exists("usr/deep/old.png", Folder::Caches));
    EXPECT_TRUE(storage::exists("usr/new.png", Folder::Caches));
    EXPECT_TRUE(storage::exists("usr/deep/edge.png", Folder::Caches));
    EXPECT_TRUE(storage::isDirectory("usr/deep", Folder::Caches));  // folders stay
    EXPECT_TRUE(storage::exists("keep/old.png", Folder::Caches));

    // The wall clock moves on: a day later the edge file is old too.
    host.advanceWallClock(86400.0 * 1000);
    // The edge file is now 604800 + 86400 = 691200 seconds old and goes, while new.png is 10 +
    // 86400 = 86410 seconds old and stays.
    utils->checkClearCacheDir("usr", week);
    EXPECT_FALSE(storage::exists("usr/deep/edge.png", Folder::Caches));
    EXPECT_TRUE(storage::exists("usr/new.png", Folder::Caches));

    // The whole temporary folder, and a path that is no folder.
    write("t1.tmp", Folder::Temporary, "x");
    write("sub/t2.tmp", Folder::Temporary, "x");
    // The time is read afresh because the clock has moved a day since "now" was taken. An age of
    // 86401 is one second over the limit passed below.
    storage::touch("t1.tmp", Folder::Temporary, nowSeconds() - 86401);
    storage::touch("sub/t2.tmp", Folder::Temporary, nowSeconds() - 100);
    utils->checkClearTempDir("", 86400);
    EXPECT_FALSE(storage::exists("t1.tmp", Folder::Temporary));
    EXPECT_TRUE(storage::exists("sub/t2.tmp", Folder::Temporary));
    // With a limit of 0 the file's age of 100 seconds would be too old, so it can only survive
    // because the path names a file.
    utils->checkClearTempDir("sub/t2.tmp", 0);  // a file, not a folder: nothing happens
    EXPECT_TRUE(storage::exists("sub/t2.tmp", Folder::Temporary));
}

TEST_F(AppUtilsFiles, CleanUpNeverFollowsALinkOutOfTheFolder) {
    namespace fs = std::filesystem;
    const std::int64_t old = nowSeconds() - 30 * 86400;
    // A folder of the user's outside the app's folders, holding an old file.
    const fs::path outside = fs::path(storage::folderPath(Folder::Caches)).parent_path().parent_path() /
                             ("outside-" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test processes that run side by side from sharing
    // it. The tree lies outside the app's folders, so the test removes it itself at the end.
    fs::create_directories(outside / "deep");
    for (const char* f : {"old.txt", "deep/old.txt"}) {
        // These forms take a full path, since the file belongs to none of the storage folders. At
        // 30 days the files are far over the 7-day limit used below, so their age cannot be what
        // saves them.
        ASSERT_TRUE(storage::writeFileAtomic((outside / f).string(), "mine"));
        ASSERT_TRUE(storage::touch((outside / f).string(), old));
    }
    const fs::path caches = storage::folderPath(Folder::Caches);
    struct Case {
        const char* name;
        fs::path link, target;  // the link made in the caches folder
        const char* cleaned;    // the path cleaned
    };
    // The links cover a folder, a single file, the starting folder itself and a deeper level. The
    // third matters on its own, because a check made only on entries found during the walk would
    // miss a link at its root.
    const Case cases[] = {
        {"a link to a folder inside the cleaned folder", caches / "usr/elsewhere", outside, "usr"},
        {"a link to a file", caches / "usr/file.txt", outside / "old.txt", "usr"},
        {"the cleaned folder itself a link", caches / "usr", outside, "usr"},
        {"a link deeper down", caches / "usr/a/b", outside / "deep", "usr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removing a symbolic link this way deletes the link and not what it points to, so
        // clearing up after the third case leaves the outside files alone for the fourth.
        fs::remove_all(caches / "usr", ec);
        // Only the parent is made, because the link's own name must still be free when the link is
        // created.
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(c.target, c.link);
        write("usr/own-old.png", Folder::Caches, "x");
        storage::touch("usr/own-old.png", Folder::Caches, old);

        utils->checkClearCacheDir(c.cleaned, 604800);
        EXPECT_TRUE(fs::exists(outside / "old.txt"));
        EXPECT_TRUE(fs::exists(outside / "deep/old.txt"));
        // This looks at the link itself without following it, so it shows that the entry in the
        // caches folder survived, which the two checks on the target cannot.
        EXPECT_TRUE(fs::is_symlink(c.link)) << "a new link stays";
    }
    // The app's own old files are still cleaned next to a link.
    std::error_code ec;
    // The last case left its own tree, so the folder is emptied once more. The loop never asked
    // whether own-old.png was removed; this part does, so a clean-up that did nothing at all would
    // fail here.
    fs::remove_all(caches / "usr", ec);
    write("usr/own-old.png", Folder::Caches, "x");
    storage::touch("usr/own-old.png", Folder::Caches, old);
    fs::create_symlink(outside, caches / "usr/elsewhere");
    utils->checkClearCacheDir("usr", 604800);
    EXPECT_FALSE(storage::exists("usr/own-old.png", Folder::Caches));
    EXPECT_TRUE(fs::exists(outside / "old.txt"));
    fs::remove_all(outside, ec);
}

TEST_F(AppUtilsFiles, ShowingACachedImageKeepsItFromTheCleanUp) {
    write("usr/pic.png", Folder::Caches, "x");
    // At 30 days the picture is due for removal by the 7-day limit below, so it lasts only if
    // showing it takes it out of the clean-up's reach.
    storage::touch("usr/pic.png", Folder::Caches, nowSeconds() - 30 * 86400);
    auto rect = engine::display::make<engine::display::Rect>(&engine::display::stage().top(), 50, 50);
    rect->alpha = 0;
    auto photo = qd::PhotoRect::of(rect);
    utils->insertPhoto(photo, std::string("http://127.0.0.1:9/"), "usr/pic.png");
    // No time has been advanced since the call: a cached picture is put in place within
    // insertPhoto itself, and the alpha of 0 set above has already become 1.
    EXPECT_TRUE(photo->pic);
    EXPECT_EQ(rect->alpha, 1);
    EXPECT_EQ(engine::net::fakeHttp()->requests().size(), 0u);  // there already: nothing fetched
    utils->checkClearCacheDir("usr", 604800);
    EXPECT_TRUE(storage::exists("usr/pic.png", Folder::Caches));
}

TEST_F(AppUtilsFiles, CountUpInStepsOfThreePercent) {
    auto t = engine::display::make<engine::display::Text>(&engine::display::stage().top(),
                                                          engine::display::TextOptions{});
    utils->countup(t, 1000, 1000);  // 20 ms a step
    // The first step of 1000 * 0.03 = 30 is shown by the call itself, before any time passes.
    EXPECT_EQ(t->text(), "30");
    host.advance(20);
    EXPECT_EQ(t->text(), "60");
    // Two steps are done, and 31 more make 33, which gives 33 * 30 = 990. A 34th would give 1020,
    // beyond the total, so the total is shown instead.
    host.advance(20 * 31);
    EXPECT_EQ(t->text(), "990");  // the 33rd step
    host.advance(20);
    EXPECT_EQ(t->text(), "1,000");  // the 34th ends the count with the formatted total
    host.advance(1000);
    EXPECT_EQ(t->text(), "1,000");

    auto gone = engine::display::make<engine::display::Text>(&engine::display::stage().top(),
                                                             engine::display::TextOptions{});
    utils->countup(gone, 100, 500);
    // The value shown right after the call is kept for comparison. The text is still held here by
    // its shared pointer after its removal, so it can be read once the time has passed.
    std::string shown = gone->text();
    gone->removeSelf();
    host.advance(1000);
    EXPECT_EQ(gone->text(), shown);  // a removed text stops the count
}

TEST_F(AppUtilsFiles, ResumeRestoresFullScreenThenFansOut) {
    struct Case {
        std::string platform;
        std::optional<int> api;
        engine::native::SystemUiMode mode;
    };
    // An unknown API level is treated like a recent one, and the iOS case expects the mode to stay
    // at the default set before the event.
    const Case cases[] = {
        {"android", 18, engine::native::SystemUiMode::LowProfile},
        {"android", 30, engine::native::SystemUiMode::ImmersiveSticky},
        {"android", std::nullopt, engine::native::SystemUiMode::ImmersiveSticky},
        {"ios", std::nullopt, engine::native::SystemUiMode::Default},
    };
    // An added function sees the event after the module's own handling.
    std::vector<engine::native::SystemUiMode> seen;
    // The function is added once for all the cases and reads the mode at the moment it is called,
    // which is how the order of the two steps can be seen.
    utils->addSystemEventFunction([&](const engine::input::SystemEvent& e) {
        if (e.type == engine::input::SystemEventType::Resume) seen.push_back(engine::native::systemUiMode());
    });
    for (const auto& c : cases) {
        // Both settings are put back before each case, so that a value left by the previous one
        // cannot pass for the effect of this resume.
        engine::native::setSystemUiMode(engine::native::SystemUiMode::Default);
        engine::native::setStatusBarHidden(false);
        engine::device::fake()->edit().platform = c.platform;
        engine::device::fake()->edit().androidApiLevel = c.api;
        seen.clear();
        host.system(engine::input::SystemEventType::Resume);
        EXPECT_TRUE(engine::native::statusBarHidden()) << c.platform;
        // This has to be an ASSERT, because calling back() on an empty vector is undefined.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen.back(), c.mode) << c.platform << " " << c.api.value_or(-1);
    }
}

TEST_F(AppUtilsFiles, NetworkChangeListenersRunOnlyOnAChange) {
    auto* reach = engine::net::fakeReachability();
    ASSERT_NE(reach, nullptr);
    int calls = 0;
    // The throwing listener is added first, so that an exception escaping from it would keep the
    // counting one from running.
    utils->addNetworkChangeListener([] { throw std::runtime_error("listener fails"); });
    utils->addNetworkChangeListener([&] { ++calls; });
    EXPECT_TRUE(utils->isReachable);  // checkNet ran at load
    reach->set({.isReachable = false});
    EXPECT_FALSE(utils->isReachable);
    EXPECT_EQ(calls, 1);  // the failing listener did not stop the next one
    // Only the Wi-Fi flag differs from the last state. The fields are updated, but the listeners
    // stay quiet because isReachable is still false.
    reach->set({.isReachable = false, .viaWiFi = true});
    EXPECT_TRUE(utils->isReachableViaWiFi);
    EXPECT_EQ(calls, 1);
    // The state is replaced as a whole: viaWiFi is not named here, so it falls back to false.
    reach->set({.isReachable = true, .viaCellular = true});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(utils->isReachableViaCellular);
    EXPECT_FALSE(utils->isReachableViaWiFi);
}

TEST(AppUtilsReachability, WithoutChangeReportsTheNetworkCountsAsReachable) {
    engine::host::TestHost host;
    // The fake is set up before resetApp, since the utils settle their first state while being
    // built. That is why this test does without the fixture, whose SetUp would have built them too
    // early.
    engine::net::fakeReachability()->setReportsChanges(false);
    engine::net::fakeReachability()->set({.isReachable = false});
    qd::resetApp();
    EXPECT_TRUE(qd::app().utils->isReachable);
}

TEST_F(AppUtilsFiles, ReachabilityIsWatchedForTheServiceHost) {
    // The destructor reloads the configuration even when an ASSERT leaves the test early, so the
    // settings made here do not reach later tests.
    struct Restore {
        ~Restore() { qd::config::reload(); }
    } restore;
    struct Case {
        const char* service;
        const char* host;
    };
    const Case cases[] = {{"https://svc.example.com/quendle", "svc.example.com"},
                          {"http://user@svc.example.com:8443/x?y=1", "svc.example.com"},
                          {"http://[::1]:9000/", "::1"},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        qd::config::setServerSettings({{"web", {{"service", c.service}}}});
        EXPECT_EQ(qd::AppUtils::serviceHost(), c.host);
    }

    qd::config::setServerSettings({{"web", {{"service", "https://svc.example.com/quendle"}}}});
    auto* reach = engine::net::fakeReachability();
    ASSERT_NE(reach, nullptr);
    // A second instance is built after the service address is set, because the fixture's own was
    // made in SetUp, before that setting.
    qd::AppUtils watcher(qd::app());
    ASSERT_TRUE(watcher.isReachable);
    reach->setHost("elsewhere.example.com", {.isReachable = false});
    EXPECT_TRUE(watcher.isReachable) << "another host's change is not heard";
    // Host names are matched without regard to case, so the upper-case "SVC" still reaches the
    // watcher for "svc.example.com".
    reach->setHost("SVC.example.com", {.isReachable = false});
    EXPECT_FALSE(watcher.isReachable);
    reach->set({.isReachable = false, .viaWiFi = true});
    EXPECT_TRUE(watcher.isReachableViaWiFi) << "the whole network's changes are heard too";
}

}  // namespace
