// The match flow controller: requests, outcomes, invitations and the
// active-game check, with the test playing the server on the channel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/gameNet/lobby_support.h"
#include "support/alert_driver.h"

namespace {

using lobbytest::LobbyTest;
using qd::Value;

using GameControlTest = LobbyTest;

TEST_F(GameControlTest, ACreateSendsTheLocalPlayerAndHandsTheGameToTheHookOrTheScene) {
    for (const bool hooked : {true, false}) {
        SCOPED_TRACE(hooked ? "with the lobby's hook" : "without a hook");
        // GoogleTest calls SetUp and TearDown once per test and not per loop pass, so each pass
        // calls them itself to start afresh. The first TearDown undoes the SetUp that already ran.
        TearDown();
        SetUp();
        qd::GameControl& gc = qd::gameControl();
        int calls = 0;
        if (hooked) gc.newGameCreatedFunc = [&] { ++calls; };
        gc.createNewGame({{"type", "start"}});
        // The wait is up as soon as the request is made, before the server has said anything.
        EXPECT_TRUE(qd::activity().isOpen("matchup"));
        auto creates = sent("gamespace", "create");
        ASSERT_EQ(creates.size(), 1u);
        const Value& player = creates[0].body["players"][0];
        EXPECT_EQ(creates[0].body["players"].size(), 1u);
        EXPECT_EQ(player["id"], "u-ann");
        EXPECT_EQ(player["name"], "ann");
        EXPECT_EQ(player["dname"], "Ann");
        EXPECT_TRUE(player.contains("profile"));
        EXPECT_EQ(player["tile"], "plain");  // the host's own field
        EXPECT_EQ(creates[0].body["params"]["game"], "tiles");

        // The answer ends the wait at once, but the hook or the scene change comes later, which is
        // why the hook's count is still 0 here and is read again after the clock has moved.
        answer(creates[0], {{"result", "ok"}, {"data", game("g1", "abcd", Value::array({me()}))}});
        EXPECT_FALSE(qd::activity().isOpen("matchup"));
        EXPECT_EQ(calls, 0);  // the hand-over runs after the notification
        host.advance(600);
        ASSERT_NE(qd::gameModel().newMatchGame, nullptr);
        // Pointers are compared: the model shares the record in the list and holds no copy, so
        // changes made to the listed game show here too.
        EXPECT_EQ(qd::gameModel().newMatchGame, qd::gameList::getGameData("g1"));  // the listed record itself
        EXPECT_EQ(calls, hooked ? 1 : 0);
        // Both sides are bools: the start scene is entered exactly when no hook is set.
        EXPECT_EQ(engine::scene::currentSceneName() == "main-start", !hooked);
    }
}

// Whatever becomes of a request, the wait ends, and a failure is told once.
TEST_F(GameControlTest, TheMatchupWaitEndsWhateverBecomesOfTheRequest) {
    // One way a request can end. "matchup" picks which request is started, "outcome" then plays
    // the server or lets time pass, and "alert" tells whether the player must hear of a failure.
    struct Case {
        const char* name;
        bool matchup;
        std::function<void(LobbyTest&)> outcome;
        bool alert;
    };
    // The unanswered cases move the clock just over a minute, enough for either request to give
    // up. A pairing comes as a push and not as the answer to the matchup. In the last case a join
    // succeeds while the matchup is still unanswered, so the matchup's own time-out later must
    // stay silent.
    const std::vector<Case> cases = {
        {"create refused", false,
         [](LobbyTest& t) {
             t.answer(t.sent("gamespace", "create").at(0), {{"result", "err"}, {"reason", "full"}});
         },
         true},
        {"create unanswered", false, [](LobbyTest& t) { t.host.advance(61000); }, true},
        {"matchup unanswered", true, [](LobbyTest& t) { t.host.advance(60100); }, true},
        {"matchup paired", true,
         [](LobbyTest& t) {
             t.gamespace("gamecreated", game("m1", "mmmm", Value::array({me(), bo()})));
         },
         false},
        {"a join while the matchup waits", true,
         [](LobbyTest& t) {
             qd::gameSystem().joinMatchup("FRND1");
             t.answer(t.sent("gamespace", "join").at(0),
                      {{"result", "ok"}, {"data", game("m1", "frnd1", Value::array({bo(), me()}))}});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<std::string> alerts;
        // Alerts are collected as "title/text" instead of being drawn, so that their number can be
        // checked as well as their wording.
        qd::app().custui.showAlert = [&](const std::string& title, const std::string& text, const Value&,
                                         const Value&) -> std::shared_ptr<engine::display::Group> {
            alerts.push_back(title + "/" + text);
            return nullptr;
        };
        if (c.matchup) {
            qd::gameControl().createNewMatchup({{"type", "matchup"}});
            auto m = sent("matchup");
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].body["players"][0]["id"], "u-ann");
            EXPECT_EQ(m[0].body["params"]["game"], "tiles");
        } else {
            qd::gameControl().createNewGame({{"type", "start"}});
        }
        ASSERT_TRUE(qd::activity().isOpen("matchup"));
        c.outcome(*this);
        host.advance(20);
        EXPECT_FALSE(qd::activity().isOpen("matchup"));
        // Waiting well past the time-outs catches a late second report: a refused create that also
        // timed out would leave two entries, and the comparison of the whole list would fail.
        host.advance(65000);  // every time-out has passed
        EXPECT_EQ(alerts, c.alert ? std::vector<std::string>{"Game/Unable to start game"} : std::vector<std::string>{});
        if (!c.alert) {
            // In both successful cases the server's game is "m1", whichever request brought it.
            ASSERT_NE(qd::gameModel().newMatchGame, nullptr);
            EXPECT_EQ((*qd::gameModel().newMatchGame)["id"], "m1");
        }
    }
}

TEST_F(GameControlTest, AJoinGoesToTheJoinSceneAndAFailedOneSaysWhy) {
    // Called for its effect alone: the controller has to exist before the join, as it is what
    // reacts to the result.
    qd::gameControl();
    qd::gameSystem().joinMatchup("ZZ12");
    auto joins = sent("gamespace", "join");
    ASSERT_EQ(joins.size(), 1u);
    answer(joins[0], {{"result", "ok"}, {"data", game("j1", "zz12", Value::array({bo(), me()}))}});
    host.advance(600);
    EXPECT_EQ(engine::scene::currentSceneName(), "main-join");
    EXPECT_EQ(qd::gameModel().newMatchGame, qd::gameList::getGameData("j1"));

    // This join is never answered; the clock runs past its time-out instead.
    qd::gameSystem().joinMatchup("NOPE1");
    host.advance(61000);
    auto alerts = engine::native::testing::openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Match");
    // The alert joins a fixed lead to the failure's reason, and "Match Not Found" is the reason a
    // join gets when it times out.
    EXPECT_EQ(alerts[0].text, "Unable to join match..Match Not Found");
}

TEST_F(GameControlTest, InvitationsCarryTheUpperCasedCodeAndAreAcceptedOnce) {
    qd::GameControl& gc = qd::gameControl();
    // Sending: the code upper-cased, the local name; kept with the player.
    auto g = qd::gameList::putGameData(game("g1", "abCd", Value::array({me()})));
    // Without a game there is no code to send, so this call must send nothing; the single message
    // counted below comes from the second call.
    gc.sendGameInvite(nullptr, bo());
    gc.sendGameInvite(g, bo());
    ASSERT_EQ(messagesTo("u-bo").size(), 1u);
    // "abCd" goes out as "ABCD". The name is the account name "ann" and not the display name
    // "Ann".
    EXPECT_EQ(messagesTo("u-bo")[0], (Value{{"invite", true}, {"code", "ABCD"}, {"name", "ann"}}));
    ASSERT_EQ(gc.invites.sent.size(), 1u);
    EXPECT_EQ(gc.invites.sent[0]["player"], bo());

    // Receiving: a second invitation within 100 ms takes the slot; both
    // hand-overs present the later one.
    dmessage("u-cy", {{"invite", true}, {"code", "FIRST"}, {"name", "cy"}});
    dmessage("u-dee", {{"invite", true}, {"code", "zz12"}, {"name", "dee"}});
    // At most one invitation may have been shown by now; the rest follow once the clock moves.
    EXPECT_LE(hostGame->invitesShown.size(), 1u);
    host.advance(200);
    ASSERT_EQ(hostGame->invitesShown.size(), 2u);
    // Each hand-over reads the slot when it runs and not when its message came, so the first
    // invitation is never shown. The received code is passed on as it came, without upper-casing.
    for (const Value& shown : hostGame->invitesShown) {
        EXPECT_EQ(shown["id"], "u-dee");
        EXPECT_EQ(shown["code"], "zz12");
        EXPECT_EQ(shown["t"], 1798000000);
    }

    // Accepting joins with the invitation's code and befriends the inviter.
    hostGame->acceptLastInvite();
    auto joins = sent("gamespace", "join");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].body["code"], "zz12");
    EXPECT_EQ(joins[0].body["player"]["id"], "u-ann");
    bool befriended = false;
    // The inviter's id is looked for in the whole body of each friend request, so the check does
    // not depend on which field carries it.
    for (const auto& f : sent("friend")) befriended |= f.body.dump().find("u-dee") != std::string::npos;
    EXPECT_TRUE(befriended);
    // The order of these checks matters: asking for the invite list also empties the requests, so
    // they must be looked at before and again after.
    EXPECT_EQ(gc.invites.requests, (Value::array({"*"})));
    EXPECT_TRUE(gc.getInviteList().is_null());
    EXPECT_TRUE(gc.invites.requests.empty());
}

// The code exists to be shared: whoever asks while we gather gets it. The
// check asks nothing of the server (not even the names of cached friends).
TEST_F(GameControlTest, TheMatchCodeGoesToAnyoneWhoAsksWhileWeGather) {
    // The code is given out only when we are gathering and have a game. Whether the asker is a
    // friend makes no difference, which the first two cases show.
    struct Case {
        const char* name;
        const char* asker;
        bool gathering, hasGame;
        const char* code;  // nullptr: no code in the answer
    };
    const std::vector<Case> cases = {
        {"a friend asks while gathering", "u-bo", true, true, "ABCD"},
        {"another player asks while gathering", "u-zed", true, true, "ABCD"},
        {"not gathering", "u-bo", false, true, nullptr},
        {"no game yet", "u-zed", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A nameless friend is where a name lookup would be tempting; the check at the end that no
        // friend request went out proves that none was made.
        qd::friends().insert("u-nameless");  // a cached friend whose name is not known yet
        qd::GameControl& gc = qd::gameControl();
        gc.startMatchMe = c.gathering;
        if (c.hasGame) qd::gameModel().newMatchGame = qd::gameList::putGameData(game("g1", "abcd", Value::array()));
        // Counted only after the set-up, so that requests made on the way here are not mistaken
        // for part of the answer.
        const std::size_t before = sent().size();
        dmessage(c.asker, {{"type", "activeGameCheck"}});
        auto answers = messagesTo(c.asker);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["type"], "activeGameResponse");
        EXPECT_EQ(answers[0]["player"], "u-ann");
        if (c.code) {
            EXPECT_EQ(answers[0]["code"], c.code);
        } else {
            // Without a code the key is left out altogether, not sent as null.
            EXPECT_FALSE(answers[0].contains("code"));
        }
        EXPECT_EQ(sent().size(), before + 1) << "only the answer goes out";
        EXPECT_TRUE(sent("friend").empty());
    }
}

TEST_F(GameControlTest, AnActiveGameAnswerCountsOnlyFromTheFriendAskedWhileTheCheckWaits) {
    qd::GameControl& gc = qd::gameControl();
    // Nobody was asked: an answer with a code pulls the player nowhere.
    dmessage("u-bo", {{"type", "activeGameResponse"}, {"player", "u-bo"}, {"code", "q7"}});
    EXPECT_TRUE(sent("gamespace", "join").empty());

    int ended = 0, timedOut = 0;
    // The timer is started here and handed to the check, which has to cancel it when the friend
    // answers; otherwise it would fire at 5000 ms and count.
    const auto timer = engine::time::after(5000, [&] { ++timedOut; });
    gc.openActiveGameCheck(bo(), qd::matchSysHandle(), timer, [&] { ++ended; });
    // Someone else answers: ignored, the check still waits.
    dmessage("u-cy", {{"type", "activeGameResponse"}, {"player", "u-bo"}, {"code", "q7"}});
    // The body names the friend, but the message came from "u-cy". The sender decides and not the
    // player named inside.
    EXPECT_TRUE(sent("gamespace", "join").empty());
    EXPECT_TRUE(gc.waitingFriendActiveCheck.has_value());
    // The friend answers with a code: the local player joins that match.
    dmessage("u-bo", {{"type", "activeGameResponse"}, {"player", "u-bo"}, {"code", "q7"}});
    auto joins = sent("gamespace", "join");
    ASSERT_EQ(joins.size(), 1u);
    // "q7" is upper-cased on this path, unlike the code of an accepted invitation, which is sent
    // as received.
    EXPECT_EQ(joins[0].body["code"], "Q7");
    EXPECT_FALSE(gc.waitingFriendActiveCheck.has_value());
    EXPECT_EQ(ended, 1);
    host.advance(6000);
    EXPECT_EQ(timedOut, 0);  // the wait was cancelled
    // A second answer finds no check.
    dmessage("u-bo", {{"type", "activeGameResponse"}, {"player", "u-bo"}, {"code", "q8"}});
    // The sent requests add up over the test, so a count of 1 means that no second join followed.
    EXPECT_EQ(sent("gamespace", "join").size(), 1u);
}

}  // namespace
