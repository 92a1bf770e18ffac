// The remote on the recording screen: each logical button of a profile, the
// key echo, the segment key's press timing, the stick's single report per
// push, the shake switch, and keys before the session starts.
#include "editSession_input_support.h"

namespace {

using namespace editinput;

// Keys, stick moves and shakes go in through the host, and each test compares the entries they
// append, in short form, with what the button should do. The profile has to be set before record()
// enters the screen, because the listeners are put in place when it shows. appended() hands out
// only what is new since its last call, so calling it also clears the slate between steps. Table
// cases end with again(), which gives the next one a fresh entry.
class Remote : public RecordingScreen {
protected:
    // The profile made current (the remote on) before the screen shows.
    EditScreen& recordWith(const char* profile) {
        // This is an EXPECT because gtest's ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(brevola::shell().setRemoteType(profile, false));
        return record();
    }
    // Returns at the moment of the release, so any wait the caller adds counts from there.
    void hold(const char* key, double ms) {
        host.key(key, KeyPhase::Down);
        host.advance(ms);
        host.key(key, KeyPhase::Up);
    }
    std::string echo() const { return s->keyEchoText->text(); }
};

TEST_F(Remote, LogicalButtonsOfAProfile) {
    struct Case {
        const char* profile;
        const char* key;
        std::vector<std::string> appended;
        EditState after;
        const char* echo;
    };
    // A good take appends its marker first and its keep second, and a blooper is a cut with the
    // gag set. Left on zkey records a keep and goes to standby. The q key has no button in that
    // profile: it adds nothing, yet it is echoed under its own name.
    const Case cases[] = {
        {"zkey", "up", {"*"}, EditState::Rolling, "btn1 - up"},
        {"zkey", "right", {"m"}, EditState::Rolling, "btn2 - right"},
        {"zkey", "down", {"x"}, EditState::Rolling, "btn3 - down"},
        {"zkey", "left", {"*"}, EditState::Standby, "btn4 - left"},
        {"zkey", "space", {"m/h"}, EditState::Rolling, "highlight - space"},
        {"zkey", "q", {}, EditState::Rolling, "q - q"},
        {"zps4", "buttonY", {"*"}, EditState::Rolling, "btn1 - buttonY"},
        {"zps4", "buttonA", {"x"}, EditState::Rolling, "btn3 - buttonA"},
        {"zps4", "up", {"m/take", "*/take"}, EditState::Rolling, "goodtake - up"},
        {"zps4", "down", {"x/gag"}, EditState::Rolling, "blooper - down"},
        {"zps4", "rightShoulderButton1", {"m/take", "*/take"}, EditState::Rolling, "goodtake - rightShoulderButton1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.key);
        recordWith(c.profile);
        EXPECT_FALSE(host.key(c.key, KeyPhase::Down)) << "no key is claimed";
        EXPECT_EQ(appended(), c.appended);
        EXPECT_EQ(s->editState, c.after);
        EXPECT_EQ(echo(), c.echo);
        EXPECT_DOUBLE_EQ(s->keyEchoText->alpha, 1);
        host.key(c.key, KeyPhase::Up);
        EXPECT_TRUE(appended().empty()) << "a release does nothing";
        // No time passed between press and release, so the echo's age counts from the press: still
        // clearly visible after 1000 ms, fully gone by 1150.
        host.advance(1000);
        EXPECT_GT(s->keyEchoText->alpha, 0.5);
        host.advance(150);
        EXPECT_DOUBLE_EQ(s->keyEchoText->alpha, 0);
        again();
    }
}

TEST_F(Remote, SegmentKeyPressPatterns) {
    // Each step: press for `down` ms, then wait `after` ms before the next step.
    struct Press {
        double down, after;
    };
    struct Case {
        const char* name;
        bool segmentOpen;  // a segment is open before the presses
        std::vector<Press> presses;
        std::vector<std::string> appended;
        bool openAfter;
    };
    // A hold below 450 ms is a short press, and at 450 it appends nothing at all. A short press
    // waits 300 ms for a second one: after 250 ms the two make a double press that closes the open
    // segment, while after 350 ms the first has already acted and each starts a segment.
    const Case cases[] = {
        {"single short", false, {{200, 300}}, {"*", "m/seg"}, true},
        {"held 449 ms", false, {{449, 300}}, {"*", "m/seg"}, true},
        {"held 450 ms", false, {{450, 400}}, {}, false},
        {"double, second press 250 ms after the first release", true, {{100, 250}, {100, 400}}, {"*", "m/segx"}, false},
        {"second press 350 ms after the first release",
         false,
         {{100, 350}, {100, 400}},
         {"*", "m/seg", "*", "m/seg"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordWith("zkey");
        if (c.segmentOpen) {
            s->addSegment(nullptr, "new");
            // Throws away the entries made by opening the segment, so the check below sees those
            // of the presses alone.
            appended();
        }
        for (const Press& p : c.presses) {
            hold("enter", p.down);
            host.advance(p.after);
        }
        EXPECT_EQ(appended(), c.appended);
        EXPECT_EQ(s->openSegment.has_value(), c.openAfter);
        // A key left in this state would be taken for one still being pressed.
        EXPECT_TRUE(s->keyState.keys.empty());
        again();
    }
}

TEST_F(Remote, ShortSegmentPressStartsItsSegment300MsAfterTheRelease) {
    recordWith("zkey");
    hold("enter", 200);
    // The wait runs from the release and not from the press: 299 ms give nothing, and one more
    // completes the 300.
    host.advance(299);
    EXPECT_TRUE(appended().empty());
    host.advance(1);
    EXPECT_EQ(appended(), (std::vector<std::string>{"*", "m/seg"}));
    // A repeated press while the key is held is the same press.
    host.key("enter", KeyPhase::Down);
    // The two waits make one hold of 200 ms, below the 450 limit. Were the second press taken as a
    // new one, the pair could count as a double press and close the open segment.
    host.advance(100);
    host.key("enter", KeyPhase::Down);
    host.advance(100);
    host.key("enter", KeyPhase::Up);
    host.advance(300);
    EXPECT_EQ(appended(), (std::vector<std::string>{"*", "m/seg"}));
    EXPECT_TRUE(s->keyState.keys.empty());
}

TEST_F(Remote, StickReportsOncePerPushAndTogglesTheSegment) {
    recordWith("zpcps4");
    host.axis(2, -0.8);  // up: good take
    // Pushing further the same way must not report again; the single good take below covers both
    // moves.
    host.axis(2, -0.95);
    EXPECT_EQ(appended(), (std::vector<std::string>{"m/take", "*/take"}));
    host.axis(2, -0.1);  // both axes back near the centre: re-armed
    host.axis(1, 0.9);   // right: segment
    EXPECT_EQ(appended(), (std::vector<std::string>{"*", "m/seg"}));
    // Falling back to 0.5 neither reports nor re-arms the stick. Only 0.1 is near enough to the
    // centre, so the following 0.7 counts as a new push and closes the segment that 0.9 opened.
    host.axis(1, 0.5);
    host.axis(1, 0.1);
    host.axis(1, 0.7);
    EXPECT_EQ(appended(), (std::vector<std::string>{"*", "m/segx"}));
    host.axis(1, 0);
    host.axis(1, -0.7);  // left: highlight
    EXPECT_EQ(appended(), (std::vector<std::string>{"m/h"}));
    EXPECT_EQ(echo(), "") << "the stick has no echo";
}

TEST_F(Remote, NothingRecordsBeforeTheSessionStarts) {
    ASSERT_TRUE(brevola::shell().setRemoteType("zpcps4", false));
    // The screen is entered without begin(), so there is no session to read entries from, and the
    // checks look at the screen itself.
    EditScreen& screen = app.enter();
    host.key("down", KeyPhase::Down);
    host.key("down", KeyPhase::Up);
    host.axis(2, -0.9);
    host.advance(500);
    EXPECT_FALSE(screen.currentSession);
    EXPECT_FALSE(screen.recordingActive);
}

TEST_F(Remote, KeysAndSticksNeedTheRemoteOnWhenTheScreenShows) {
    brevola::shell().remoteEnabled = false;
    record();
    brevola::shell().setRemoteType("zpcps4", false);  // on once the screen is up: no listener
    host.key("up", KeyPhase::Down);
    host.axis(2, -0.9);
    EXPECT_TRUE(appended().empty());
    // With the listeners in place, switching the remote off mutes them.
    again();
    recordWith("zkey");
    // The remote is checked at each key too, not only when the screen shows: the key is dropped
    // before the echo, which stays empty.
    brevola::shell().remoteEnabled = false;
    host.key("up", KeyPhase::Down);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(echo(), "");
}

TEST_F(Remote, ShakeCutsWhileTheSwitchIsOn) {
    brevola::shell().shake = true;
    record();
    host.shake();
    EXPECT_EQ(appended(), (std::vector<std::string>{"x"}));
    s->setEdit("pause");
    // Pausing appends an entry of its own, which is taken out here so that the next check sees the
    // shake alone.
    appended();
    host.advance(500);
    host.shake();
    EXPECT_EQ(appended(), (std::vector<std::string>{"x"})) << "in standby: a cut entry only";
    EXPECT_EQ(s->editState, EditState::Standby);
    brevola::shell().shake = false;
    host.shake();
    EXPECT_TRUE(appended().empty());

    again();
    record();  // the switch was off when the screen showed
    // Switching on late does not help: the shake has to be on both when the screen shows and when
    // the phone is shaken.
    brevola::shell().shake = true;
    host.shake();
    EXPECT_TRUE(appended().empty());
}

}  // namespace
