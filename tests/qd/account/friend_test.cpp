// The friends cache and the processing of "friends" pushes and list replies,
// and the user-data version push, without a server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/account/account.h"
#include "qd/account/friend.h"
#include "qd/account/userdata.h"
#include "qd/app.h"
#include "qd/globalprops.h"
#include "qd/qd_test_support.h"
#include "qd/servercomms.h"

namespace {

using qd::CommandReply;
using qd::Value;

class FriendsTest : public ::testing::Test {
protected:
    void SetUp() override { qd::resetApp(); }
    void TearDown() override { qd::resetApp(); }
    engine::host::TestHost host;
};

TEST_F(FriendsTest, PushesReportStatusAndKeepTheOnlineEntryWhileOnline) {
    qd::Friends& f = qd::friends();
    std::vector<const Value*> reported;
    std::vector<Value> values;
    f.registerStatusChanges([&](const Value& e) {
        reported.push_back(&e);
        values.push_back(e);
    });
    // Offline for a friend not online: reported, the map stays empty.
    f.internalFriendsData(CommandReply::ok(R"([{"id":"a","online":false}])"));
    EXPECT_EQ(values.back(), (Value{{"id", "a"}, {"online", false}}));
    EXPECT_TRUE(f.online.empty());
    // Online twice: the first entry object is kept and reported both times.
    f.internalFriendsData(CommandReply::ok(R"([{"id":"b","online":true,"lvl":3}])"));
    f.internalFriendsData(CommandReply::ok(R"([{"id":"b","online":true,"lvl":4}])"));
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[1], reported[2]);
    EXPECT_EQ(values[2]["lvl"], 3);
    EXPECT_EQ(f.online.count("b"), 1u);
    // Entries without `online` only reach the cache; objects, bad ids and texts are ignored.
    for (const char* body : {R"([{"id":"c"}])", R"({"list":[{"id":"d","online":true}]})", "not json",
                             R"([{"id":{"x":1}},{"online":true}])"}) {
        f.internalFriendsData(CommandReply::ok(body));
    }
    EXPECT_EQ(reported.size(), 3u);
    f.internalFriendsData(CommandReply::ok(R"([{"id":"b","online":"no"}])"));
    EXPECT_EQ(values.back()["online"], false);
    EXPECT_TRUE(f.online.empty());
    EXPECT_EQ(f.getList(), (Value{{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}));
}

// One push naming an id twice reports each of its states in turn.
TEST_F(FriendsTest, AnIdNamedTwiceInOnePushIsReportedOnlineThenOffline) {
    qd::Friends& f = qd::friends();
    std::vector<Value> values;
    f.registerStatusChanges([&](const Value& e) { values.push_back(e); });
    f.internalFriendsData(
        CommandReply::ok(R"([{"id":"a","online":true},{"id":"b","online":true},{"id":"a","online":false}])"));
    EXPECT_EQ(values, (std::vector<Value>{{{"id", "a"}, {"online", true}},
                                          {{"id", "b"}, {"online", true}},
                                          {{"id", "a"}, {"online", false}}}));
    EXPECT_EQ(f.online.count("a"), 0u);
    EXPECT_EQ(f.online.count("b"), 1u);
}

// A file that exists without the table gets it at load; nothing else in it changes.
TEST_F(FriendsTest, AFileWithoutTheTableGetsItAtLoad) {
    for (std::string_view kind : qdtest::kFilesWithoutTheTable) {
        SCOPED_TRACE(kind);
        qd::resetApp();
        const std::string path = engine::storage::folderPath(engine::storage::Folder::Documents) + "/" +
                                 qd::Friends::kDatabase;
        ASSERT_TRUE(qdtest::writeFileWithoutTheTable(path, kind));
        qd::friends().update("a", "Ann");
        qd::resetApp();
        EXPECT_EQ(qd::friends().getList(), (Value{{{"id", "a"}, {"name", "Ann"}}}));
    }
}

TEST_F(FriendsTest, TheCacheBindsItsValuesAndKeepsNamesOnAnInsert) {
    qd::Friends& f = qd::friends();
    const std::string odd = "x'); DROP TABLE list; --";
    f.update(odd, "O'Brien");
    f.insert(odd);  // already cached: the name stays
    f.insert("plain");
    f.block("plain", false);  // a false flag keeps the row
    EXPECT_EQ(f.getList(), (Value{{{"id", odd}, {"name", "O'Brien"}}, {{"id", "plain"}}}));
    f.block("plain", true);
    f.deleteFriend(odd);
    EXPECT_TRUE(f.getList().empty());
    EXPECT_TRUE(engine::storage::exists(f.databasePath()));
}

TEST_F(FriendsTest, AUserDataPushRunsTheCallbacksOnlyForANewVersion) {
    qd::UserData& data = qd::userdata();
    std::vector<std::string> calls;
    data.addCallback("one",
                     [&](const std::string& id, const Value& d) { calls.push_back(id + d.value("versionid", "")); });
    data.addCallback("two", [&](const std::string& id, const Value&) { calls.push_back(id); });
    for (const char* body :
         {R"({"versionid":"v1"})", R"({"versionid":"v1"})", R"({"other":1})", "[]", R"({"versionid":"v2"})"}) {
        data.update(CommandReply::ok(body));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"onev1", "two", "onev2", "two"}));
    EXPECT_EQ(qd::app().getProp("appSyncVersionId"), "v2");
}

TEST_F(FriendsTest, ProfileDataAndTheLoginRecordFollowTheProperties) {
    qd::App& a = qd::app();
    qd::Account& acc = qd::acc();
    EXPECT_EQ(acc.getProfileData(false), (Value{{"level", 1}}));
    a.setProp("profile", Value{{"city", "Oslo"}, {"img", "usr/1.jpg"}});
    a.setProp("myname", "");
    a.setProp("quendle.name", "ann");
    Value player = Value::object();
    a.settings["account"] = {{"myname", true}};
    acc.attachProfileData(player);
    EXPECT_EQ(player["myname"], "ann");  // an empty display name takes the user name
    EXPECT_EQ(
        player["profile"],
        (Value{{"myname", ""}, {"city", "Oslo"}, {"state", ""}, {"country", ""}, {"img", "usr/1.jpg"}, {"level", 1}}));
    a.setProp("recoveryemail", "");
    EXPECT_FALSE(acc.init().recoveryPending);  // an empty address is no pending recovery
    acc.setUserLoginData("u9", "ann", "s");
    acc.logoutUser();
    EXPECT_FALSE(acc.isUserLoggedIn());
    EXPECT_EQ(a.getProp("quendle.code"), "");
    // The property file holds the secret: its owner alone may read it.
    const auto path = engine::storage::pathFor(qd::kPropertyFile, engine::storage::Folder::ApplicationSupport);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(*path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
