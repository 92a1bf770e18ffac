// The lobby's add-player panel and friend list: the friends offered, typed
// codes, looking a friend up, the active-game check of an online friend with
// its 5 s wait, and the friend list's rows.
#include <gtest/gtest.h>

#include "engine/time/timers.h"
#include "lobby_panels_support.h"

namespace {

using namespace panelstest;
using qd::Value;

// Each helper drives the panel as a user would, through taps and typed text sent to the host, so a
// test covers the handlers and not only the state behind them.
class LobbyAdd : public LobbyPanels {
protected:
    // An ASSERT in a helper returns from that helper alone. If the lobby opens on another panel,
    // the failure is recorded but the calling test runs on.
    void openAdd() {
        openLobby({{"type", "start"}, {"start", {{"players", 2}}}, {"invite", true}});
        ASSERT_EQ(mode(), "playerAdd");
    }
    // Ids of the players in the group.
    std::vector<std::string> group() {
        std::vector<std::string> ids;
        for (const Value& p : lobby().players()) ids.push_back(qd::values::toText(p["id"]));
        return ids;
    }
    // Needs the add-player panel open: the field is held weakly by the lobby's UI, and the lock
    // fails once the panel is gone.
    void typeCode(const std::string& code) {
        auto field = ui().playercode.lock();
        ASSERT_TRUE(field);
        nt::typeText(*field, code);
        tapButton(addView(), "Enter Player Code");
    }
    // Tiles are found by player id and not by position, so a test does not depend on the order of
    // the friends. It returns right after the tap, so no tile pointer is used once the tap's
    // handlers have run.
    void tapTile(const std::string& id) {
        for (auto* t : tiles(addView())) {
            if (tileId(*t) == id) {
                auto c = centre(*t);
                host.tap(c.x, c.y);
                return;
            }
        }
        ADD_FAILURE() << "no tile for " << id;
    }
    void dismissAlert() { pressModal("OK"); }
};

TEST_F(LobbyAdd, TheTilesOfferSevenFriendsButNeverTheLocalPlayerAndTheListShowsEveryone) {
    std::vector<std::string> named;
    for (int i = 0; i < 10; ++i) named.push_back(befriend("friend" + std::to_string(i)).id);
    befriend("nameless", false);
    qd::friends().update(ann.id, ann.name);  // the list may hold the local player
    openAdd();
    const auto t = tiles(addView());
    ASSERT_EQ(t.size(), 7u);
    // Tiles keep the order of befriending: friend0 to friend6 fill the seven places and friend7 to
    // friend9 are left to the list.
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(tileId(*t[i]), named[i]);
    // Index 4 ends the first row and index 5 begins the second, so their y values must differ.
    EXPECT_GT(t[5]->y, t[4]->y);  // five to a row
    EXPECT_TRUE(findText(*addView(), "More Players (10)"));
    EXPECT_FALSE(findText(*addView(), "Player from List (15)"));

    tapButton(addView(), "More Players (10)");
    EXPECT_EQ(mode(), "playerList");
    // The list draws names in capitals, hence the upper-case searches. Here ann does appear,
    // although the tiles left her out.
    const auto texts = textsIn(*listView());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ANN"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "FRIEND9"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "NAMELESS"), texts.end());
}

TEST_F(LobbyAdd, WithoutFriendsThePanelOffersTheListButtonInstead) {
    openAdd();
    EXPECT_TRUE(tiles(addView()).empty());
    // The 15 stands in the caption though no friend exists, so it is not a count of the friends at
    // hand.
    EXPECT_TRUE(findText(*addView(), "Player from List (15)"));
    for (const char* caption : {"Enter Player Code", "Invite New Player", "Cancel"}) {
        EXPECT_TRUE(findText(*addView(), caption)) << caption;
    }
    EXPECT_EQ(qd::values::toText(ui().playercode.lock()->look().placeholder), "Player Code");
    tapButton(addView(), "Invite New Player");
    EXPECT_EQ(hostGame->friendInviteHides, (std::vector<std::size_t>{1}));
    // Cancel leads to the group even when nobody was added.
    tapButton(addView(), "Cancel");
    EXPECT_EQ(mode(), "playerGroup");
}

// The table pins the order of the checks. Four characters ("abcd") are refused at once; five plain
// ones ("abcde") go to the server. With a hyphen, "ab-cd" is taken as an id without a lookup,
// while "../x-y" and "a/bcdef" hold characters no id may have and are refused, also without a
// lookup.
TEST_F(LobbyAdd, TypedCodesAreCheckedLookedUpOrTakenAsIds) {
    struct Case {
        const char* code;
        std::string alert;  // "" = none
        bool lookedUp;      // a lookup reached the server
        bool addedAsIs;     // joined the group as {id, name} = the code
    };
    const Case cases[] = {
        {"abcd", "Please enter your friends player code!", false, false},
        {"abcde", "Player Code not Found!", true, false},  // no such player
        {"ab-cd", "", false, true},
        {"../x-y", "Player Code not Found!", false, false},  // not an id
        {"a/bcdef", "Player Code not Found!", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        openAdd();
        // The recorded requests pile up over the cases, so each case compares with the count at
        // its own start.
        const std::size_t lookups = friendOps("lookup").size();
        typeCode(c.code);
        if (c.lookedUp) {
            // Only a looked-up code needs pumping, as its alert waits for the server's answer; the
            // other alerts must be there right after the tap.
            ASSERT_TRUE(pump([&] { return modalAlert().has_value(); }));
            EXPECT_EQ(friendOps("lookup").size(), lookups + 1);
            EXPECT_EQ(friendOps("lookup").back()["friendid"], c.code);
        }
        // Checked for every case, so that a code refused or taken as an id is also shown to have
        // sent no lookup.
        EXPECT_EQ(friendOps("lookup").size(), lookups + (c.lookedUp ? 1 : 0));
        auto alert = modalAlert();
        EXPECT_EQ(alert ? alert->text : "", c.alert);
        if (alert) {
            EXPECT_EQ(alert->title, "Brevola Mobile");
            // The panel is back in full and its field in sight.
            EXPECT_DOUBLE_EQ(addView()->alpha, 1);
            // rfind with position 0 is a prefix test. It picks the too-short code, the one case
            // where the keyboard focus must be back in the field while the alert shows.
            if (c.alert.rfind("Please", 0) == 0) {
                EXPECT_EQ(native::keyboardFocus(), ui().playercode.lock().get());
            }
            dismissAlert();
            EXPECT_TRUE(onScreen(*ui().playercode.lock()));
        }
        if (c.addedAsIs) {
            EXPECT_EQ(mode(), "playerGroup");
            // The group begins with the local player and new players go to the end, so back() is
            // the one just typed.
            EXPECT_EQ(lobby().players().back()["id"], c.code);
            EXPECT_EQ(lobby().players().back()["name"], c.code);
            // A second player makes the lobby request a game. Waiting for that answer keeps it
            // from landing in the next case.
            EXPECT_TRUE(waitIdle());
        }
        // Each case opens a lobby of its own, so this one is closed and given 300 ms to go.
        qd::app().hideOverlay();
        settle(300);
    }
}

TEST_F(LobbyAdd, AnOfflineFriendIsAskedForOnceThenAddedToTheFriendListAndTheGroup) {
    // Bob is never reported online, which is what sends the tap down the look-up path and not the
    // active-game check.
    const auto bob = befriend("bob");
    openAdd();
    tapTile(bob.id);
    tapTile(bob.id);  // a second tap before the answer asks nothing more
    host.advance(10);
    EXPECT_DOUBLE_EQ(addView()->alpha, 0.1);  // parked while the look-up runs
    EXPECT_FALSE(onScreen(*ui().playercode.lock()));
    // Both conditions are awaited together, because the change of panel and the add request need
    // not happen in the same step.
    ASSERT_TRUE(pump([&] { return mode() == "playerGroup" && friendOps("add").size() == 1; }));
    // One by the tap, one by the friend service's add; none by the second tap.
    EXPECT_EQ(friendOps("getdetails").size(), 2u);
    EXPECT_EQ(group(), (std::vector<std::string>{ann.id, bob.id}));
    // No direct message went out: an offline friend is not asked about a match.
    EXPECT_TRUE(directMessages().empty());
}

// An online friend is asked whether they gather a match of their own; the
// answer or the 5 s wait decides what happens, whether or not the panel that
// asked is still there. Only the lobby's closing ends the check unanswered.
enum class Then { AnswerWithoutCode, NoAnswer, PanelGoesThenAnswer, PanelGoesNoAnswer, LobbyCloses, AnswerWithCode };

// Each outcome runs the same test body on a fresh fixture, so no timer or pending check passes
// from one to the next.
class LobbyActiveCheck : public LobbyAdd, public ::testing::WithParamInterface<Then> {};

// The part before the switch brings every outcome to the same point: one question sent, one timer
// running. Each case then ends the wait in its own way, and the checks after the switch hold for
// all of them.
TEST_P(LobbyActiveCheck, TheWaitEndsOnceAndALateTimerChangesNothing) {
    const Then then = GetParam();
    const auto bob = befriend("bob");
    reportOnline({bob.id});
    openAdd();
    tapTile(bob.id);
    ASSERT_TRUE(pump([&] { return directMessages().size() == 1; }));
    EXPECT_EQ(directMessages()[0]["to"], bob.id);
    EXPECT_EQ(directMessages()[0]["msg"], (Value{{"type", "activeGameCheck"}}));
    ASSERT_TRUE(lobby().playerAdd->checkWaiting());
    ASSERT_TRUE(qd::gameControl().waitingFriendActiveCheck);
    // The id is copied out because the pending check is cleared when the wait ends, and the cases
    // still need to ask about its timer after that.
    const engine::time::TimerId wait = qd::gameControl().waitingFriendActiveCheck->timer;
    EXPECT_TRUE(engine::time::isTimerActive(wait));

    switch (then) {
        case Then::AnswerWithoutCode:
            pushDirectMessage(bob.id, {{"type", "activeGameResponse"}, {"player", bob.id}});
            ASSERT_TRUE(pump([&] { return mode() == "playerGroup"; }));
            EXPECT_EQ(group(), (std::vector<std::string>{ann.id, bob.id}));
            EXPECT_FALSE(engine::time::isTimerActive(wait));  // the wait was cancelled
            break;
        case Then::NoAnswer:
            // 4900 ms stays just short of the 5 s wait; the next 200 ms carry the clock past it,
            // to 5100.
            host.advance(4900);
            EXPECT_EQ(mode(), "playerAdd");
            host.advance(200);
            EXPECT_EQ(mode(), "playerGroup");
            EXPECT_EQ(group(), (std::vector<std::string>{ann.id, bob.id}));
            // This differs from the offline friend above, where joining the group comes with an
            // add request.
            EXPECT_TRUE(friendOps("add").empty());  // not made a friend on the server
            break;
        case Then::PanelGoesThenAnswer:
        case Then::PanelGoesNoAnswer:
            tapButton(addView(), "Cancel");
            EXPECT_EQ(mode(), "playerGroup");
            EXPECT_EQ(group(), (std::vector<std::string>{ann.id}));
            EXPECT_TRUE(engine::time::isTimerActive(wait));  // the check still waits
            ASSERT_TRUE(qd::gameControl().waitingFriendActiveCheck);
            // With the panel gone, the answer and the timeout must lead to the same end: bob joins
            // the group behind the panel now shown.
            if (then == Then::PanelGoesThenAnswer) {
                pushDirectMessage(bob.id, {{"type", "activeGameResponse"}, {"player", bob.id}});
                ASSERT_TRUE(pump([&] { return group().size() == 2; }));
            } else {
                host.advance(5100);
            }
            EXPECT_EQ(mode(), "playerGroup");
            EXPECT_EQ(group(), (std::vector<std::string>{ann.id, bob.id}));
            break;
        case Then::LobbyCloses:
            tapButton(addView(), "Cancel");
            // Cancel has already led to the group, and closing from the group closes the lobby
            // itself.
            lobby().closePanel();
            settle(500);
            EXPECT_FALSE(engine::time::isTimerActive(wait));
            // The answer comes after the check has ended. It gets 500 ms to arrive, so that the
            // group check at the end really covers it.
            pushDirectMessage(bob.id, {{"type", "activeGameResponse"}, {"player", bob.id}});
            settle(500);
            break;
        case Then::AnswerWithCode:
            // A code means bob has a match of his own, so the client sends a join request and bob
            // is not put into this group.
            pushDirectMessage(bob.id, {{"type", "activeGameResponse"}, {"player", bob.id}, {"code", "BOBS1"}});
            ASSERT_TRUE(pump([&] { return !gamespace("join").empty(); }));
            EXPECT_DOUBLE_EQ(addView()->alpha, 1);  // the wait is over: the panel is back
            EXPECT_FALSE(engine::time::isTimerActive(wait));
            break;
    }
    // The panel and the game control must agree that nothing is pending, whichever of the endings
    // was taken.
    EXPECT_FALSE(lobby().playerAdd->checkWaiting());
    EXPECT_FALSE(qd::gameControl().waitingFriendActiveCheck);
    // Whatever fires later changes nothing.
    const auto before = group();
    const std::string modeBefore = mode();
    // 6000 ms is longer than the whole 5 s wait, so a timer still running would fire within it and
    // show up as a change of group or mode.
    host.advance(6000);
    EXPECT_EQ(group(), before);
    EXPECT_EQ(mode(), modeBefore);
    if (then == Then::LobbyCloses || then == Then::AnswerWithCode) {
        EXPECT_EQ(group(), (std::vector<std::string>{ann.id}));
    }
}

// The same from the friend list: leaving the list keeps the check it opened.
TEST_F(LobbyAdd, LeavingTheFriendListKeepsItsActiveGameCheck) {
    const auto bob = befriend("bob");
    reportOnline({bob.id});
    openAdd();
    lobby().showPlayerList();
    settle(100);
    tapOn(findText(*listView(), "BOB"));
    ASSERT_TRUE(pump([&] { return directMessages().size() == 1; }));
    EXPECT_EQ(directMessages()[0]["msg"], (Value{{"type", "activeGameCheck"}}));
    lobby().closePanel();  // the friend list goes back to the group
    settle(100);
    EXPECT_EQ(mode(), "playerGroup");
    ASSERT_TRUE(qd::gameControl().waitingFriendActiveCheck);
    // No answer is ever sent here, so bob can only join through the timeout, after the list that
    // asked has gone.
    host.advance(5100);
    EXPECT_EQ(group(), (std::vector<std::string>{ann.id, bob.id}));
    EXPECT_FALSE(qd::gameControl().waitingFriendActiveCheck);
}

// A value runs only if it is listed here: a new outcome needs an entry in this list as well as its
// case in the switch.
INSTANTIATE_TEST_SUITE_P(Outcomes, LobbyActiveCheck,
                         ::testing::Values(Then::AnswerWithoutCode, Then::NoAnswer, Then::PanelGoesThenAnswer,
                                           Then::PanelGoesNoAnswer, Then::LobbyCloses, Then::AnswerWithCode));

TEST_F(LobbyAdd, TheFriendListShowsTheCodeAndOnlineFriendsFirstAndAddsATappedOne) {
    const auto bob = befriend("bob"), cat = befriend("cat"), dan = befriend("dan");
    // Cat was befriended between bob and dan, so finding cat first shows that being online decides
    // the place.
    qd::friends().online[cat.id] = std::make_shared<Value>(Value{{"id", cat.id}, {"online", true}});
    openAdd();
    lobby().showPlayerList();
    settle(100);
    EXPECT_EQ(mode(), "playerList");
    std::vector<std::string> shown;
    for (const auto& text : textsIn(*listView())) {
        // PLAY captions are left out here because their visibility is checked row by row below.
        if (text != "PLAY") shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Play Friend", "My Code: ???", "Add Player Code / Invite Friends",
                                               "On Line", "CAT", "Off Line", "BOB", "DAN"}));
    // PLAY shows for online friends only.
    std::vector<bool> play;
    // The walk meets the rows in the order CAT, BOB, DAN. Offline rows hold the caption too, but
    // hidden, so three entries are found and just the first is true.
    walk(*listView(), [&](display::DisplayObject& o) {
        if (auto* t = dynamic_cast<display::Text*>(&o); t && t->text() == "PLAY") play.push_back(t->visible);
    });
    EXPECT_EQ(play, (std::vector<bool>{true, false, false}));

    qd::app().setProp("quendle.referralId", "rANN7");
    lobby().showPlayerList();
    settle(100);
    EXPECT_TRUE(findText(*listView(), "My Code: rANN7"));
    tapOn(findText(*listView(), "DAN"));
    ASSERT_TRUE(pump([&] { return mode() == "playerGroup"; }));
    EXPECT_EQ(group(), (std::vector<std::string>{ann.id, dan.id}));
    ASSERT_TRUE(waitIdle());  // the game the second player asked for has come
    lobby().showPlayerList();
    settle(100);
    tapButton(listView(), "Add Player Code / Invite Friends");
    EXPECT_EQ(mode(), "playerAdd");
}

TEST_F(LobbyAdd, TheWheelScrollsALongFriendList) {
    for (int i = 0; i < 14; ++i) befriend("f" + std::to_string(10 + i));
    openAdd();
    lobby().showPlayerList();
    settle(100);
    ASSERT_EQ(mode(), "playerList");
    // The walk keeps the last scroll view it meets, and null if there is none.
    engine::native::ScrollView* list = nullptr;
    walk(*listView(), [&](display::DisplayObject& o) {
        if (auto* v = dynamic_cast<engine::native::ScrollView*>(&o)) list = v;
    });
    ASSERT_NE(list, nullptr);
    // Without content taller than the view the wheel would have nothing to scroll, and the
    // positions below would prove nothing.
    ASSERT_GT(list->contentHeight(), list->height());
    const display::Point over = centre(*list);
    EXPECT_TRUE(host.wheel(over.x, over.y, -2));  // towards the user: further down the list
    // The position goes negative as the list moves down: two notches give -2 units, and one notch
    // back leaves -1.
    EXPECT_DOUBLE_EQ(list->scrollPosition().y, -2 * engine::input::kWheelNotchUnits);
    EXPECT_TRUE(host.wheel(over.x, over.y, 1));
    EXPECT_DOUBLE_EQ(list->scrollPosition().y, -engine::input::kWheelNotchUnits);
}

}  // namespace
