// Content sync: version checks, the manifest, the downloads and their safety rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "fixtures/product_api.h"
#include "qd/app-sync.h"
#include "qd/app.h"
#include "qd/gamedata.h"

namespace {

namespace storage = engine::storage;
using storage::Folder;
using qd::Value;

// Drives AppSync from the version check to the stored files. Most tests use a fake HTTP layer: the
// fixture resets the app and gives it built-in sync settings, a test puts another version into
// appSettings and calls check(), then answers the sync.json request and after it the downloads.
// Results are read back from the user files, the sync-ver property, the sync state and a counter
// of returns home. The order matters, because check() reads the configuration as it stands and no
// download is asked for until the manifest is answered. The last test runs the same path over real
// loopback requests.
constexpr const char* kContent = "https://content.test/brv/";

// The factory makes a new, empty scene on each call, so a sync can switch to the scene by name
// without its real content.
void registerEmptyScene(const std::string& name) {
    engine::scene::registerScene(name, [] { return std::make_unique<engine::scene::Scene>(); });
}

// Two settings records play different parts here: settings["sync"] holds the built-in version and
// address, while appSettings["sync"], written by configure(), holds the version to compare
// against.
class SyncTest : public ::testing::Test {
protected:
    // The options reach the host at construction, which lets a derived fixture switch to the real
    // network.
    explicit SyncTest(engine::host::TestHostOptions options = {}) : host(options) {}
    void SetUp() override {
        qd::resetApp();
        // Taken after the reset, so the pointer belongs to the app that the test works with.
        app = &qd::app();
        // Version 1 is the fallback when neither a stored version nor a local manifest gives one.
        app->settings["sync"] = {{"on", true}, {"ver", 1}, {"url", kContent}};
        // Going home is only counted. It marks the end of a sync, after success and after a failed
        // manifest alike.
        app->custui.goHome = [this] { ++homeCount; };
        registerEmptyScene("qd.ui.scene-levelSync");
    }
    void TearDown() override { qd::resetApp(); }

    void configure(const Value& sync) { app->appSettings["sync"] = sync; }
    static engine::net::FakeHttp& http() { return *engine::net::fakeHttp(); }
    // Gives an empty optional when the file does not exist, which is how tests show that nothing
    // was written.
    static std::optional<std::string> userFile(const std::string& name) {
        return storage::readFile(name, Folder::ApplicationSupport);
    }

    // Answers every download with its own address as body (other requests,
    // such as usage events, with "{}"); the download URLs in the order asked.
    std::vector<std::string> serveDownloads() {
        std::vector<std::string> order;
        // Answering a request can make the sync ask for the next one, so the pending request is
        // looked up anew on each pass, until none is left.
        while (const auto* r = http().pending()) {
            std::size_t downloads = 0;
            for (const auto& q : http().requests()) {
                // Only downloads still waiting for an answer count; finished ones stay in the
                // request list.
                downloads += q.state == engine::net::FakeRequestState::Pending && q.download ? 1 : 0;
            }
            EXPECT_LE(downloads, 1u) << "downloads run one at a time";
            if (!r->download) {
                http().answer(r->id, 200, "{}");
                continue;
            }
            // The address is noted before the answer, because the answer lets the sync move on.
            order.push_back(r->url);
            // A body that names its own address shows later that each download ended up in the
            // right file.
            http().answer(r->id, 200, "body of " + r->url);
        }
        return order;
    }
    static void writeUserFile(const std::string& name, const std::string& text) {
        const auto slash = name.rfind('/');
        // The part before the last slash is created first, "sync" for "sync/sync.json"; a name
        // without a slash needs no folder.
        if (slash != std::string::npos) storage::makeDirectory(name.substr(0, slash), Folder::ApplicationSupport);
        ASSERT_TRUE(storage::writeFileAtomic(name, Folder::ApplicationSupport, text));
    }
    void answerManifest(const Value& manifest) {
        const auto* r = http().pending("sync.json");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->url, std::string(kContent) + "sync.json");
        http().answer(r->id, 200, manifest.dump());
    }

    engine::host::TestHost host;
    qd::App* app = nullptr;
    int homeCount = 0;
};

// --- when a sync runs ---------------------------------------------------------------

struct VersionCase {
    const char* name;
    Value storedSyncVer;  // null: not stored
    Value configSync;     // null: the configuration has no sync record
    // Sets both debug.on and debug.everSync, so the two are tried together and not one without the
    // other.
    bool everSync;
    bool syncs;
    // Compared only when a sync is expected; in the other cases it stays empty.
    std::optional<double> mySyncVer;
};

TEST_F(SyncTest, CheckComparesTheLocalVersionWithTheConfiguration) {
    // A sync starts when the local version is below the configured one: 3 against "4" syncs, 4
    // against 4 does not unless everSync is set, and 6 against 5 does not. Texts such as "true"
    // and "4" count like the boolean and the number. With nothing stored, the built-in 1 is
    // compared with 2.
    const VersionCase cases[] = {
        {"older local version", 3, {{"on", "true"}, {"ver", "4"}}, false, true, 3},
        {"same version", 4, {{"on", "true"}, {"ver", 4}}, false, false, std::nullopt},
        {"same version, everSync", 4, {{"on", true}, {"ver", 4}}, true, true, 4},
        {"built-in version only", nullptr, {{"on", true}, {"ver", 2}}, false, true, 1},
        {"configuration without on", nullptr, {{"ver", 5}}, false, false, std::nullopt},
        {"no configuration record", nullptr, nullptr, false, false, std::nullopt},
        {"newer local version", 6, {{"on", true}, {"ver", 5}}, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http().clear();
        // A sync begun by the previous case is never answered, and a check during a running sync
        // is passed over, so each case needs a new AppSync.
        app->sync = std::make_unique<qd::AppSync>(*app);
        app->setProp("sync-ver", c.storedSyncVer);
        // Removes the previous case's sync record, which the case without a configuration depends
        // on.
        app->appSettings = Value::object();
        if (!c.configSync.is_null()) configure(c.configSync);
        app->settings["debug"] = {{"on", c.everSync}, {"everSync", c.everSync}};

        app->sync->check();
        EXPECT_EQ(http().pending("sync.json") != nullptr, c.syncs);
        if (c.syncs) {
            EXPECT_EQ(app->sync->mySyncVer, c.mySyncVer);
        }
    }
}

TEST_F(SyncTest, LocalVersionFromManifestAndStoredProperty) {
    // No stored version: the largest of the built-in version and the local manifest.
    writeUserFile(
        "sync/sync.json",
        Value{{"files", {{{"d", "a"}, {"f", "x"}, {"ver", 3}}}}, {"modules", {{{"id", "m"}, {"version", 7}}}}}.dump());
    // The candidates are 1 from the settings, 3 from the file entry and 7 from the module, so a
    // module's version counts as well.
    EXPECT_EQ(app->sync->getSyncVer(), 7);
    EXPECT_EQ(app->sync->ver, 7);
    // A stored "sync-ver" wins, even when lower.
    app->setProp("sync-ver", 2);
    EXPECT_EQ(app->sync->getSyncVer(), 2);
    // Sync off: nothing.
    app->settings["sync"]["on"] = "no";
    // The switch is tested before the versions: the stored 2 is still there, yet no version is
    // returned.
    EXPECT_EQ(app->sync->getSyncVer(), std::nullopt);
}

// --- a whole sync -----------------------------------------------------------------------

TEST_F(SyncTest, DownloadsChangedFilesAndModulesInOrderAndStoresTheVersions) {
    app->setProp("sync-ver", 3);
    // The same version as m2 has in the manifest below, so that module counts as up to date.
    app->gameData->setGameData("moduleversions", "m2", "2");
    configure({{"on", "true"}, {"ver", "4"}});
    app->sync->check();
    // The scene change needs time to pass, while the manifest request is already waiting to be
    // answered.
    host.advance(1000);
    EXPECT_EQ(engine::scene::currentSceneName(), "qd.ui.scene-levelSync");

    // Against the stored version 3, a.json (4) and b.png (5) are newer and old.json (3) is not.
    // Module m1 has no stored version and is fetched; m2 matches its stored "2" and is skipped.
    answerManifest({{"files",
                     {{{"d", "data"}, {"f", "a.json"}, {"ver", 4}},
                      {{"d", "data"}, {"f", "old.json"}, {"ver", 3}},
                      {{"d", "img"}, {"f", "b.png"}, {"ver", 5}}}},
                    {"modules",
                     {{{"id", "m1"}, {"version", 2}, {"root", "img/set1"}, {"files", {"a.png", "b.png"}}},
                      {{"id", "m2"}, {"version", 2}, {"root", "img/set2"}, {"files", {"c.png"}}}}}});
    EXPECT_EQ(app->sync->state(), qd::AppSync::State::Downloading);

    const std::vector<std::string> order = serveDownloads();
    const std::string base = kContent;
    // Plain files come first, then the files of the module, each group in manifest order. A module
    // file's address is its root plus its name.
    EXPECT_EQ(order, (std::vector<std::string>{base + "data/a.json", base + "img/b.png", base + "img/set1/a.png",
                                               base + "img/set1/b.png"}));
    EXPECT_EQ(userFile("data/a.json"), "body of " + base + "data/a.json");
    EXPECT_EQ(userFile("img/b.png"), "body of " + base + "img/b.png");
    // Module files are stored under a name with backslashes, although their address uses forward
    // slashes.
    EXPECT_EQ(userFile("img\\set1\\a.png"), "body of " + base + "img/set1/a.png");
    EXPECT_FALSE(userFile("data/old.json"));
    // The configured version is stored, not the highest in the manifest, which is 5 for b.png.
    EXPECT_EQ(app->getProp("sync-ver"), 4);
    EXPECT_EQ(app->sync->ver, 4);
    // Module versions are kept as text, one for each module id.
    EXPECT_EQ(app->gameData->getGameData("moduleversions", "m1"), "2");
    EXPECT_EQ(app->sync->state(), qd::AppSync::State::Idle);
    EXPECT_EQ(homeCount, 1);

    // The stored version ends the matter: a later check with the same configuration does nothing.
    http().clear();
    app->sync->check();
    EXPECT_EQ(http().pendingCount(), 0u);
}

TEST_F(SyncTest, FailedManifestGoesHomeAndStoresNothing) {
    struct Case {
        const char* name;
        int status;  // 0: no answer at all
        std::string body;
    };
    // The 404 carries a valid manifest, so the status alone must make it fail. A manifest with
    // modules but no files list counts as failed too.
    const Case cases[] = {
        {"not found", 404, R"({"files":[]})"},  {"no answer", 0, ""},    {"not JSON", 200, "<html>oops</html>"},
        {"no files", 200, R"({"modules":[]})"}, {"empty body", 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http().clear();
        // All cases share one app, so the count starts again to show exactly one return home for
        // each.
        homeCount = 0;
        app->setProp("sync-ver", 3);
        configure({{"on", true}, {"ver", 4}});
        app->sync->check();
        const auto* r = http().pending("sync.json");
        ASSERT_NE(r, nullptr);
        if (c.status == 0) {
            http().fail(r->id);
        } else {
            http().answer(r->id, c.status, c.body);
        }
        EXPECT_EQ(homeCount, 1);
        EXPECT_EQ(http().pendingCount(), 0u);
        // Keeping 3 means that the next check still finds version 4 newer and tries again.
        EXPECT_EQ(app->getProp("sync-ver"), 3);
        // The next case calls check() on the same AppSync, which starts a sync only when none is
        // running.
        EXPECT_EQ(app->sync->state(), qd::AppSync::State::Idle);
    }
}

// --- names from the manifest ----------------------------------------------------------

TEST(SyncNames, NamesLeavingTheUserDataFolderAreRefused) {
    using E = qd::SyncFileEntry;
    // The length is given because a plain literal would end at the zero byte and leave just "a".
    const std::string nul("a\0b", 3);
    struct Case {
        E entry;
        std::optional<std::string> name;
    };
    // Folder and file are joined with a slash, and an empty folder gives the file name alone.
    // Parent steps with either kind of slash, absolute paths, a drive prefix, a zero byte and an
    // empty file name give no name at all.
    const Case files[] = {
        {{"data", "a.json", 1}, "data/a.json"},
        {{"", "top.json", 1}, "top.json"},
        {{"data/sub", "a.json", 1}, "data/sub/a.json"},
        {{"..", "x", 1}, std::nullopt},
        {{"data", "../../x", 1}, std::nullopt},
        {{"/etc", "passwd", 1}, std::nullopt},
        {{"data", "/etc/passwd", 1}, std::nullopt},
        {{"a\\..\\..", "x", 1}, std::nullopt},
        {{"data", nul, 1}, std::nullopt},
        {{"C:", "x", 1}, std::nullopt},
        {{"data", "", 1}, std::nullopt},
    };
    for (const auto& c : files) EXPECT_EQ(qd::AppSync::fileName(c.entry), c.name) << c.entry.d << " " << c.entry.f;

    struct ModuleCase {
        std::string root, file;
        std::optional<std::string> name;
    };
    // The same refusals hold for modules, where root and file are joined and every slash becomes a
    // backslash: "img/set1" and "a.png" give img\set1\a.png.
    const ModuleCase modules[] = {
        {"img/set1", "a.png", "img\\set1\\a.png"},
        {"img", "a.png", "img\\a.png"},
        {"../img", "a.png", std::nullopt},
        {"img", "..", std::nullopt},
        {"img", "..\\..\\x", std::nullopt},
        {"/abs", "a.png", std::nullopt},
        {"img", nul, std::nullopt},
    };
    for (const auto& c : modules) {
        qd::SyncModule m;
        m.root = c.root;
        EXPECT_EQ(qd::AppSync::moduleFileName(m, c.file), c.name) << c.root << " " << c.file;
    }
}

TEST_F(SyncTest, UnsafeEntriesAreNotFetchedAndTheSyncCompletes) {
    configure({{"on", true}, {"ver", 2}});
    app->sync->check();
    // Three of the four entries point outside the user folder, one by its folder, one by its file
    // name and one by its module root.
    answerManifest({{"files",
                     {{{"d", ".."}, {"f", "escape.txt"}, {"ver", 2}},
                      {{"d", "data"}, {"f", "../../escape.txt"}, {"ver", 2}},
                      {{"d", "data"}, {"f", "ok.txt"}, {"ver", 2}}}},
                    {"modules", {{{"id", "bad"}, {"version", 1}, {"root", "../up"}, {"files", {"a.png"}}}}}});
    const std::vector<std::string> order = serveDownloads();
    EXPECT_EQ(order, std::vector<std::string>{std::string(kContent) + "data/ok.txt"});
    EXPECT_TRUE(userFile("data/ok.txt"));
    // The version is stored although entries were refused, so they do not start the same sync
    // again on the next check.
    EXPECT_EQ(app->getProp("sync-ver"), 2);
    EXPECT_EQ(homeCount, 1);
}

// --- while an edit session records ------------------------------------------------------

TEST_F(SyncTest, ChecksWaitWhileDeferredAndRunOnceWhenReleased) {
    configure({{"on", true}, {"ver", 2}});
    app->sync->setDeferred(true);
    app->sync->check();
    // A second check while deferred adds nothing; one check stays due, and the release below sends
    // a single request.
    app->sync->check();
    host.advance(1000);
    EXPECT_EQ(http().requests().size(), 0u);
    EXPECT_TRUE(app->sync->checkPending());
    EXPECT_NE(engine::scene::currentSceneName(), "qd.ui.scene-levelSync");

    // The release itself runs the due check: the request is there without any time passing.
    app->sync->setDeferred(false);
    EXPECT_FALSE(app->sync->checkPending());
    EXPECT_EQ(http().requests().size(), 1u);
    EXPECT_NE(http().pending("sync.json"), nullptr);

    // A check while that sync runs is passed over.
    app->sync->check();
    EXPECT_EQ(http().requests().size(), 1u);
}

TEST_F(SyncTest, ReleasingWithoutADueCheckDoesNothing) {
    configure({{"on", true}, {"ver", 2}});
    app->sync->setDeferred(true);
    app->sync->setDeferred(false);
    // Deferring alone does not make a check due, even though version 2 is newer than the built-in
    // 1.
    EXPECT_EQ(http().requests().size(), 0u);
}

// --- against the content host on loopback ----------------------------------------------

class SyncLoopback : public SyncTest {
protected:
    // Real requests replace the fake ones here, so http() and serveDownloads() play no part in
    // this fixture.
    SyncLoopback() : SyncTest(engine::host::TestHostOptions{.realNetwork = true}) {}
};

TEST_F(SyncLoopback, FailedDownloadsKeepTheOldFileAndLeaveNoPartialFile) {
    fixtures::ContentHostStandIn content;
    app->settings["sync"]["url"] = content.contentUrl();
    // All three files start with old content, which shows for each whether its download replaced
    // it.
    writeUserFile("data/cut.json", "old cut");
    writeUserFile("data/gone.json", "old gone");
    writeUserFile("data/new.json", "old new");
    content.setManifest({{"files",
                          {{{"d", "data"}, {"f", "cut.json"}, {"ver", 2}},
                           {{"d", "data"}, {"f", "gone.json"}, {"ver", 2}},
                           {{"d", "data"}, {"f", "new.json"}, {"ver", 2}}}}});
    // The connection ends before the reply is complete, so the transfer breaks off after it has
    // begun.
    content.server().on("GET", "/brv/data/cut.json", fixtures::LoopbackReply::text(std::string(4096, 'x')).cutOff());
    content.setFile("data/new.json", "fresh");
    // "gone.json" is not on the host: 404.

    configure({{"on", true}, {"ver", 2}});
    app->sync->check();
    // Real transfers take real time; the return home is the sign that all three downloads are
    // over, with a limit of ten seconds.
    ASSERT_TRUE(host.pumpUntil([&] { return homeCount > 0; }, 10000));

    EXPECT_EQ(userFile("data/cut.json"), "old cut");
    EXPECT_EQ(userFile("data/gone.json"), "old gone");
    EXPECT_EQ(userFile("data/new.json"), "fresh");
    // The full listing is compared, so a leftover temporary file under any name would show up.
    EXPECT_EQ(storage::listDirectory("data", Folder::ApplicationSupport),
              (std::vector<std::string>{"cut.json", "gone.json", "new.json"}));
    EXPECT_EQ(app->getProp("sync-ver"), 2);  // stored although two downloads failed
}

}  // namespace
