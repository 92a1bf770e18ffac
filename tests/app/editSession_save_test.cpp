// The end of a session: the summary's figures and texts, the save (closing
// entries, usage event, the setup screen's options, the file under the
// record's name, the in-progress file gone) and the hand-over to the upload
// against the stand-in gateway ending in the summary; the alerts of the save
// and the cancel; the in-progress file written only while recording; a camera
// driver handed in is stopped by the save, the cancel and the way back to setup.
#include <functional>

#include "app/cameraModule.h"
#include "editSession_session_support.h"
#include "gateway_test_support.h"

namespace {

using namespace editsession;
using brevola::CutEntry;
using Fault = fixtures::SyncGatewayStandIn::Fault;
using Route = fixtures::SyncGatewayStandIn::Route;

// Builds a record that holds nothing but the time and kind of its cut entries, in the order given.
// Other fields keep their defaults, since the summary cases below vary nothing else.
EditSession withEntries(const std::vector<std::pair<double, const char*>>& entries) {
    EditSession r;
    for (const auto& [t, e] : entries) {
        CutEntry c;
        c.t = t;
        c.e = e;
        r.cuts.push_back(c);
    }
    return r;
}

TEST(SaveSummary, FiguresAndTheirTexts) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, const char*>> entries;
        const char *total, *removed, *remaining;
        // Number of "x" entries, the closing one included: 3 in the first row, where two cuts come
        // before the closing pair.
        int cuts;
    };
    // The first row traced: the cut at 15 s removes the 5 s since the keep at 10 s, the cut at 25
    // s removes the 5 s since the marker at 20 s, and the closing cut at 30 s removes nothing
    // because the closing keep has the same time. That gives 10 s removed and 20 s remaining. In
    // the highlights row, sections measured from 0 would add up to 102 s + 105 s = 207 s for a
    // session of 105 s; the removed time must not pass the total.
    const Case cases[] = {
        {"keep, cut, marker, cut, closing pair",
         {{10000, "*"}, {15000, "x"}, {20000, "m"}, {25000, "x"}, {30000, "*"}, {30000, "x"}},
         "30s",
         "10s",
         "20s",
         3},
        {"saved in standby: the standby counts as removed",
         {{10000, "*"}, {40000, "x"}, {40000, "x"}},
         "40s",
         "30s",
         "10s",
         2},
        {"minutes", {{125400, "*"}, {125400, "x"}}, "2m 5s", "0s", "2m 5s", 1},
        // Highlights lie in the past; counted as section starts they would
        // remove more than the session lasted.
        {"highlights before cuts",
         {{100000, "*"}, {0, "m"}, {102000, "x"}, {0, "m"}, {105000, "x"}},
         "1m 45s",
         "1m 45s",
         "0s",
         2},
        {"no entries", {}, "0s", "0s", "0s", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = EditScreen::summarize(withEntries(c.entries));
        EXPECT_EQ(brevola::formatDuration(s.total), c.total);
        EXPECT_EQ(brevola::formatDuration(s.removed), c.removed);
        EXPECT_EQ(brevola::formatDuration(s.remaining), c.remaining);
        // The number itself is checked because formatDuration() shows a negative duration as "0s",
        // so the text alone could hide a remainder below zero.
        EXPECT_GE(s.remaining, 0);
        EXPECT_EQ(s.cuts, c.cuts);
    }
    // Durations are cut down to whole seconds, not rounded: 42999 ms shows as 42 s. Negative input
    // shows as zero, and minutes run on past 59 without hours, so 3600000 ms is "60m 0s".
    EXPECT_EQ(brevola::formatDuration(42999), "42s");
    EXPECT_EQ(brevola::formatDuration(-5000), "0s");
    EXPECT_EQ(brevola::formatDuration(3600000), "60m 0s");
}

// ---- the save, on loopback ------------------------------------------------------------------

class SessionSave : public gwtest::GatewayTest {
protected:
    ScreenDriver app{host};
    const std::string code = "SC-5150";

    void SetUp() override {
        GatewayTest::SetUp();
        app.prepare();
        // Going home is replaced by a counter, so a test can tell a way out that leads home from
        // one that stays by reading homeCount.
        qd::app().custui.goHome = [this] { ++homeCount; };
        storeCode(code);
        shell = &brevola::shell();
    }
    void TearDown() override {
        app.finish();
        GatewayTest::TearDown();
    }

    // A session of the edge case: keep at 10 s, cut at 15 s, marker at 20 s,
    // cut at 25 s; 30 s after the start.
    EditScreen& recorded() {
        qd::app().setVariable("sessionName", "brv7");
        EditScreen& s = app.enter();
        app.begin(s);
        app.answerWallClock(host.wallClock());
        // The waits are relative, so the entries fall at 10, 15, 20 and 25 s. The last advance
        // below brings the session to 30 s with four entries and no closing pair, which the save
        // has to add.
        const std::pair<double, const char*> steps[] = {{10000, "check"},
                                                        {5000, "cancel"},
                                                        {5000, "mark"},
                                                        {5000, "cancel"}};
        for (const auto& [wait, action] : steps) {
            host.advance(wait);
            s.setEdit(action);
        }
        host.advance(5000);
        return s;
    }
    static json savedFile(const EditSession& r) {
        return qd::app().loadTable(brevola::getSessionFileName(r), engine::storage::Folder::ApplicationSupport);
    }
};

TEST_F(SessionSave, ALongNameIsCutInTheSummaryWithinTheScreen) {
    // Seventeen characters repeated until the length reaches 100 give 102 after six rounds; the
    // resize then makes it exactly 100, ending inside a word.
    std::string name;
    while (name.size() < 100) name += "Wedding-Ceremony-";
    name.resize(100);
    qd::app().setVariable("sessionName", name);
    EditScreen& s = app.enter();
    app.begin(s);
    host.advance(12000);
    s.setEdit("check");
    s.confirmSave();
    ASSERT_TRUE(app.tapAlertButton("Save Session"));
    host.advance(1000);
    ASSERT_TRUE(waitFor([&] { return s.currentSession->sync.has_value(); }));
    ASSERT_TRUE(s.summaryPanel);
    host.advance(3000);
    // The line "name | length": the name cut with an ellipsis, the length kept, the whole within the screen.
    const auto found = apptest::findAll(
        [](const engine::display::DisplayObject& o) {
            return o.kind() == engine::display::ObjectKind::Text &&
                   static_cast<const engine::display::Text&>(o).text().find(" | ") != std::string::npos;
        },
        s.summaryPanel.get());
    ASSERT_EQ(found.size(), 1u);
    const auto* line = static_cast<const engine::display::Text*>(found[0]);
    const std::string shown = line->text();
    EXPECT_EQ(shown.rfind(name.substr(0, 10), 0), 0u) << shown;
    // The ellipsis must stand right before the separator, which shows that the shortening took the
    // name and left the length after it.
    EXPECT_NE(shown.find("\u2026 | "), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), 's') << shown;  // the length, whole
    const auto b = line->contentBounds();
    // The line has to stay between 10 and 310 on a stage 320 wide; the half unit leaves room for
    // rounding in the measured text.
    EXPECT_GE(b.xMin, 10 - 0.5);
    EXPECT_LE(b.xMax, 310 + 0.5);
    host.screenshot("editSession-summary-longName");
}

TEST_F(SessionSave, SaveEventTimeIsTheLastEntryRoundedToTheNearestSecond) {
    // The last entry's `t` at the save, and the label's time.
    const std::pair<double, const char*> cases[] = {{12600, "tm:13"}, {12499, "tm:12"}, {12500, "tm:13"}};
    // One value on either side of the half second and the half itself: 12600 gives 13, 12499 gives
    // 12 and 12500 goes up to 13. Cutting down, as the summary's texts do, would give 12 in all
    // three.
    for (const auto& [endMs, tm] : cases) {
        SCOPED_TRACE(tm);
        if (auto* fake = engine::analytics::fake()) fake->events.clear();
        qd::app().setVariable("sessionName", "between");
        EditScreen& s = app.enter();
        app.begin(s);
        host.advance(3000);
        s.setEdit("check");
        s.confirmSave();
        // The save closes the session when its button is tapped, 400 ms from now.
        s.sessionStartMillis = s.clockReading() + 400 - endMs;
        // By the time the button reacts the clock has moved on by 400 ms, so the clock minus the
        // shifted start is exactly endMs. With 12600 the start lies 12200 ms before the reading
        // taken above, and 12200 + 400 = 12600.
        ASSERT_TRUE(app.tapAlertButton("Save Session"));
        ASSERT_TRUE(s.currentSession);
        ASSERT_EQ(s.currentSession->cuts.back().t, endMs);
        const auto events = ScreenDriver::events("session_save");
        ASSERT_EQ(events.size(), 1u);
        // The closing quote is part of the search, so the time must be the last field and whole:
        // "tm:13" alone would also be found in "tm:130".
        EXPECT_NE(events[0].find(std::string(";") + tm + "\""), std::string::npos) << events[0];
        app.leave();
    }
}

TEST_F(SessionSave, SaveClosesWritesHandsOverAndEndsInTheSummary) {
    EditScreen& s = recorded();
    // An in-progress file is put in place so that its absence after the save means it was deleted,
    // not that none had been written.
    ScreenDriver::writeProgressText("{\"cuts\":[],\"timems\":1}");
    // The save takes the next index: the 6 stored here becomes 7 in the record, in the property
    // and in the "rq7-" at the front of the file name.
    qd::app().setProp("sessionIdx", 6);

    s.confirmSave();
    auto alert = ScreenDriver::openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Save Edit Session");
    EXPECT_EQ(alert->text, "Save this edit session");
    ASSERT_TRUE(app.tapAlertButton("Save Session"));

    auto record = s.currentSession;
    // The four entries of recorded() plus the closing keep and cut. Both of these carry one time,
    // so the pair ends the last section, from 25 to 30 s, as kept and removes nothing itself.
    ASSERT_EQ(record->cuts.size(), 6u);
    const auto& closingKeep = record->cuts[4];
    const auto& closingCut = record->cuts[5];
    EXPECT_EQ(closingKeep.e, "*");
    EXPECT_EQ(closingCut.e, "x");
    EXPECT_EQ(closingKeep.t, closingCut.t);
    EXPECT_NEAR(*closingCut.t, 30000, 1000);
    EXPECT_FALSE(s.recordingActive);
    EXPECT_TRUE(s.sessionSaved);
    // `c` counts entries of every kind, the marker and the closing pair included, while the
    // summary below speaks of cuts. `tm` is the time of the last entry in seconds.
    EXPECT_EQ(ScreenDriver::events("session_save"), std::vector<std::string>{"\"s:SC-5150;c:6;tm:30\""});

    EXPECT_EQ(record->idx, 7);
    EXPECT_EQ(qd::app().getProp("sessionIdx"), 7);
    const std::string fileName = brevola::getSessionFileName(*record);
    EXPECT_EQ(fileName.rfind("rq7-", 0), 0u);
    EXPECT_NE(fileName.find("-brv7.kstv"), std::string::npos);
    EXPECT_EQ(savedFile(*record), json(*record));
    EXPECT_FALSE(ScreenDriver::progressFileExists());
    // The pointers are compared, not the contents. The shell and the screen share the record,
    // which is why the test can wait for `sync` on its own pointer after the upload.
    EXPECT_EQ(shell->sessionToUpload, record) << "the same record";

    // 1000 ms later the upload screen, and the upload of that same document.
    host.advance(1000);
    ASSERT_TRUE(s.uploadScreen);
    EXPECT_TRUE(ScreenDriver::text(s, "UPLOADING"));
    EXPECT_TRUE(ScreenDriver::text(s, code));
    ASSERT_TRUE(waitFor([&] { return record->sync.has_value(); }));
    ASSERT_EQ(gateway.uploads().size(), 1u);
    // `sync` is set after the gateway has taken the body, so the document sent lacks it. The test
    // adds it before comparing with the file, which is written again after the upload.
    json uploaded = json::parse(gateway.uploads()[0].body);
    uploaded["sync"] = 1;
    EXPECT_EQ(savedFile(*record), uploaded) << "the file written is the file uploaded, plus `sync`";

    // The summary.
    ASSERT_TRUE(s.summaryPanel);
    // Three "x" entries are in the record, but the closing one is not shown as a cut, hence "2
    // Cuts Removed". The 10 s and 20 s come about as in the first row of the summary cases.
    for (const char* text : {"Edit Session Saved", "brv7 | 30s", "10s", "2 Cuts Removed", "20s", "Remaining",
                             "Next : Generate Sequence", "Open Brevola (PC/MAC)"}) {
        EXPECT_TRUE(ScreenDriver::text(s, text)) << text;
    }
    host.advance(3000);
    host.screenshot("editSession-summary");

    // A second save does nothing.
    s.saveSession();
    EXPECT_EQ(record->cuts.size(), 6u);
    EXPECT_EQ(ScreenDriver::events("session_save").size(), 1u);
}

TEST_F(SessionSave, SummaryOpensTheConnectSheetOnlyUntilTheCompanionHasConnected) {
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "never connected");
        shell->connected = connected;
        EditScreen& s = recorded();
        s.confirmSave();
        ASSERT_TRUE(app.tapAlertButton("Save Session"));
        host.advance(1000);
        ASSERT_TRUE(waitFor([&] { return s.summaryPanel != nullptr; }));
        host.advance(100);
        EXPECT_TRUE(ScreenDriver::text(s, "Open Brevola (PC/MAC)"));
        // The shell holds the sheet weakly, so lock() gives a pointer while the sheet is alive. It
        // has to exist exactly when the flag is false, and it is then also the open alert.
        EXPECT_EQ(static_cast<bool>(shell->connectDialog.lock()), !connected);
        auto alert = ScreenDriver::openAlert();
        EXPECT_EQ(alert.has_value(), !connected);
        if (alert) {
            EXPECT_EQ(alert->title, "Brevola (PC/MAC)");
        }
        app.leave();
    }
}

TEST_F(SessionSave, SetupOptionsGoIntoTheRecord) {
    struct Case {
        const char* name;
        json props;
        json expected;  // sname, snum, ctags, rename (absent keys: absent)
    };
    // Two ways to leave a key out: "all off" has filled texts behind switches that are off, "on
    // but empty" has switches that are on and empty texts. In the latter optRenameClip is not set
    // at all, which also counts as off.
    const Case cases[] = {
        {"all off",
         {{"optSeq", false},
          {"seqName", "Seq"},
          {"sceneNum", "3"},
          {"optTag", false},
          {"clipTags", "c:Good"},
          {"optRenameClip", false}},
         json::object()},
        {"all on",
         {{"optSeq", true},
          {"seqName", "Seq"},
          {"sceneNum", "3"},
          {"optTag", true},
          {"clipTags", "c:Good"},
          {"optRenameClip", true}},
         {{"sname", "Seq"}, {"snum", "3"}, {"ctags", "c:Good"}, {"rename", true}}},
        {"on but empty",
         {{"optSeq", true}, {"seqName", ""}, {"sceneNum", ""}, {"optTag", true}, {"clipTags", ""}},
         json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::storage::resetBackend();  // no property of the case before
        app.prepare();
        storeCode(code);
        for (auto it = c.props.begin(); it != c.props.end(); ++it) qd::app().setProp(it.key(), it.value());
        EditScreen& s = app.enter();
        app.begin(s);
        host.advance(1000);
        s.setEdit("check");
        s.saveSession();
        const json saved = *s.currentSession;
        for (const char* key : {"sname", "snum", "ctags", "rename"}) {
            // Presence is compared both ways, so an unwanted key fails as well as a missing one.
            // The values are read inside the branch because operator[] on a const json must not be
            // given an absent key.
            EXPECT_EQ(saved.contains(key), c.expected.contains(key)) << key;
            if (c.expected.contains(key)) {
                EXPECT_EQ(saved[key], c.expected[key]) << key;
            }
        }
        EXPECT_EQ(saved["idx"], 1) << "sessionIdx unset";
        app.leave();
        settle();
    }
}

TEST_F(SessionSave, SessionNameCannotLeaveTheUserDataFolder) {
    qd::app().setVariable("sessionName", "../../outside/x");
    EditScreen& s = app.enter();
    app.begin(s);
    host.advance(1000);
    s.setEdit("check");
    s.saveSession();
    EXPECT_EQ(s.currentSession->name, "../../outside/x") << "the record keeps its name";
    const std::string fileName = brevola::getSessionFileName(*s.currentSession);
    EXPECT_EQ(fileName.find('/'), std::string::npos);
    EXPECT_EQ(fileName.find(".."), std::string::npos);
    EXPECT_EQ(savedFile(*s.currentSession), json(*s.currentSession));
}

// ---- a session file that cannot be written ---------------------------------------------------

constexpr const char* kNotSavedAtSave =
    "This edit session could not be saved on the phone.  Free some space and try again, or upload it "
    "without a copy on the phone.";
// Shown after a cancelled upload when the session file still could not be written: the in-progress
// file is then the copy that is left.
constexpr const char* kNotSavedAtCancel =
    "Your edit session could not be saved on the phone and has not been uploaded.  Try again, or it is lost "
    "when you leave.";
constexpr const char* kSavedLocally =
    "Your edit session is saved locally but needs to be uploaded so it can be syned with your PC.  To try "
    "uploading later, go to the edit session list and click the session to upload it?";

// A full disk for session files: every write of one fails while this is set.
bool gDiskFull = false;
// Returning true makes the write fail. The match is on the ending, so other writes, such as that
// of the in-progress file, still go through. The length is tested first because size() - 5 on a
// shorter path would wrap round to a huge position and compare() would throw.
bool failSessionFiles(const std::string& path) {
    return gDiskFull && path.size() > 5 && path.compare(path.size() - 5, 5, ".kstv") == 0;
}

// The save fixture with a write hook in the storage engine. A test fills and empties the disk in
// the middle of a session by flipping gDiskFull; while it is false the hook lets writes pass.
class UnwritableSave : public SessionSave {
protected:
    void SetUp() override {
        SessionSave::SetUp();
        gDiskFull = false;
        engine::storage::writeFailureBeforeRename = failSessionFiles;
    }
    // The hook belongs to the storage engine and outlives the fixture, so it has to be taken off
    // here; otherwise it would stay in place for the tests that follow in the same process.
    void TearDown() override {
        engine::storage::writeFailureBeforeRename = nullptr;
        gDiskFull = false;
        SessionSave::TearDown();
    }
    static std::vector<std::string> sessionFiles() {
        std::vector<std::string> out;
        if (auto files = engine::storage::listDirectory("", engine::storage::Folder::ApplicationSupport)) {
            for (const auto& f : *files) {
                if (f.find(".kstv") != std::string::npos) out.push_back(f);
            }
        }
        return out;
    }
    // A golf session: the plug-in's in-progress file is on the phone.
    EditScreen& recordedWithProgress(const std::string& name) {
        // recorded() names the session "brv7", so another name has to go into the variable and
        // also into the record, which already exists by then.
        EditScreen& s = recorded();
        qd::app().setVariable("sessionName", name);
        s.currentSession->name = name;
        s.saveCurrentEditSession();
        EXPECT_TRUE(ScreenDriver::progressFileExists());
        return s;
    }
    void expectAlert(const char* text, const std::vector<std::string>& buttons) {
        auto alert = ScreenDriver::openAlert();
        // An ASSERT in a helper ends the helper, not the test that called it. Here it guards the
        // reads from `alert` below.
        ASSERT_TRUE(alert) << text;
        EXPECT_EQ(alert->title, "Brevola Error");
        EXPECT_EQ(alert->text, text);
        EXPECT_EQ(alert->buttons, buttons);
    }
};

TEST_F(UnwritableSave, TheUserIsToldAndCanTryAgainWhileTheInProgressFileStays) {
    EditScreen& s = recordedWithProgress("brv7");
    gDiskFull = true;
    s.saveSession();
    expectAlert(kNotSavedAtSave, {"Upload Only", "Try Again"});
    EXPECT_TRUE(ScreenDriver::progressFileExists());
    EXPECT_TRUE(sessionFiles().empty());
    EXPECT_FALSE(shell->sessionToUpload) << "no upload before the user chose";

    // With the disk still full the retry must end in the same question and keep the in-progress
    // file, so that a further try stays possible.
    ASSERT_TRUE(app.tapAlertButton("Try Again"));
    expectAlert(kNotSavedAtSave, {"Upload Only", "Try Again"});
    EXPECT_TRUE(ScreenDriver::progressFileExists());

    // Room again: the retry writes the file, and the save goes on as usual.
    gDiskFull = false;
    ASSERT_TRUE(app.tapAlertButton("Try Again"));
    EXPECT_FALSE(ScreenDriver::openAlert());
    EXPECT_EQ(savedFile(*s.currentSession), json(*s.currentSession));
    EXPECT_FALSE(ScreenDriver::progressFileExists());
    host.advance(1000);
    ASSERT_TRUE(waitFor([&] { return s.summaryPanel != nullptr; }));
    EXPECT_EQ(savedFile(*s.currentSession)["sync"], 1);
}

TEST_F(UnwritableSave, UploadOnlyNeverClaimsAFileThatIsNotThere) {
    struct Case {
        const char* name;
        std::string sessionName;
        bool diskFull;
        bool roomBeforeCancel;  // the disk has room again when "Cancel" is tapped
        bool uploadFails;
    };
    // The first row fails without the disk flag: 240 characters make the file name too long, and
    // room gained later could not help. In the other rows gDiskFull blocks the write at the save,
    // and roomBeforeCancel decides whether a later write goes through.
    const Case cases[] = {
        {"file name too long, upload fails", std::string(240, 'n'), false, false, true},
        {"disk full, upload fails", "brv7", true, false, true},
        {"disk full, room again at Cancel", "brv7", true, true, true},
        {"disk full, upload succeeds and the room is back", "brv7", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::storage::resetBackend();
        app.prepare();
        qd::app().custui.goHome = [this] { ++homeCount; };
        storeCode(code);
        homeCount = 0;
        gDiskFull = c.diskFull;
        gateway.setFault(Route::Uploads, c.uploadFails ? Fault::HtmlPage : Fault::None);

        EditScreen& s = recordedWithProgress(c.sessionName);
        s.saveSession();
        expectAlert(kNotSavedAtSave, {"Upload Only", "Try Again"});
        // Room returns after the failed save and before the upload, so the write that follows,
        // after the success or at "Cancel", is the first that can work.
        if (c.roomBeforeCancel) gDiskFull = false;
        ASSERT_TRUE(app.tapAlertButton("Upload Only"));
        host.advance(1000);
        ASSERT_TRUE(s.uploadScreen);
        ASSERT_TRUE(waitFor([&] { return ScreenDriver::openAlert().has_value() || s.summaryPanel; }));

        if (!c.uploadFails) {
            // The success writes the file: the in-progress copy is no longer needed.
            EXPECT_EQ(savedFile(*s.currentSession)["sync"], 1);
            EXPECT_FALSE(ScreenDriver::progressFileExists());
        } else {
            ASSERT_TRUE(app.tapAlertButton("Cancel"));
            host.advance(750);
            // Cancel tries the file once more. Whether that works depends on the room alone, and
            // it decides which of the two texts is the true one.
            const bool onPhone = c.roomBeforeCancel;
            if (onPhone) {
                expectAlert(kSavedLocally, {"OK"});
                EXPECT_EQ(savedFile(*s.currentSession), json(*s.currentSession));
                EXPECT_FALSE(savedFile(*s.currentSession).contains("sync"));
                EXPECT_FALSE(ScreenDriver::progressFileExists());
            } else {
                expectAlert(kNotSavedAtCancel, {"Leave", "Try Again"});
                EXPECT_TRUE(sessionFiles().empty());
                EXPECT_TRUE(ScreenDriver::progressFileExists()) << "the only copy on the phone";
                ASSERT_TRUE(app.tapAlertButton("Leave"));
                EXPECT_EQ(homeCount, 1);
            }
        }
        gateway.setFault(Route::Uploads, Fault::None);
        app.leave();
        settle();
    }
}

TEST_F(SessionSave, SaveWithoutEntriesOnlyTellsHowToEdit) {
    EditScreen& s = app.enter();
    s.confirmSave();  // before the start: no record
    auto alert = ScreenDriver::openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Brevola");
    EXPECT_EQ(alert->text, "Swipe Up/Down to make edits to you video.");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
    ASSERT_TRUE(app.tapAlertButton("OK"));

    app.begin(s);
    // The session runs now but has no entry. saveSession() is called directly, past the question,
    // and must still refuse: no closing pair is added, recording goes on and the hint opens again.
    s.saveSession();
    EXPECT_FALSE(s.sessionSaved);
    EXPECT_TRUE(s.recordingActive);
    EXPECT_TRUE(s.currentSession->cuts.empty());
    EXPECT_TRUE(ScreenDriver::openAlert());
}

TEST_F(SessionSave, CancelDropsTheSessionAndGoesHome) {
    EditScreen& s = recorded();
    s.saveCurrentEditSession();
    ASSERT_TRUE(ScreenDriver::progressFileExists());
    s.confirmCancel();
    auto alert = ScreenDriver::openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Cancel Edit Session");
    EXPECT_EQ(alert->text, "Are you sure you want to cancel this recording session?\r\n\r\n");
    EXPECT_EQ(alert->buttons.size(), 3u);
    for (const char* b : {"Cancel Session", "Save Session", "Continue"}) {
        EXPECT_NE(std::find(alert->buttons.begin(), alert->buttons.end(), b), alert->buttons.end()) << b;
    }
    ASSERT_TRUE(app.tapAlertButton("Cancel Session"));
    EXPECT_EQ(homeCount, 1);
    EXPECT_FALSE(ScreenDriver::progressFileExists());
    EXPECT_TRUE(ScreenDriver::events("session_save").empty());
    auto files = engine::storage::listDirectory("", engine::storage::Folder::ApplicationSupport);
    ASSERT_TRUE(files);
    for (const auto& f : *files) EXPECT_EQ(f.find(".kstv"), std::string::npos) << f;
}

// The camera lookup gives no driver in this system; one handed in is told to
// stop once by each way out of the session.
struct CountingCamera : brevola::CameraDriver {
    int starts = 0, stops = 0;
    void cameraConnect(ConnectCallback) override {}
    void startRecording() override { ++starts; }
    void stopRecording() override { ++stops; }
};

TEST_F(SessionSave, EveryWayOutStopsAPresentCamera) {
    struct Case {
        const char* name;
        std::function<void(EditScreen&)> leave;
    };
    const Case cases[] = {
        {"save", [](EditScreen& s) { s.saveSession(); }},
        {"cancel",
         [this](EditScreen& s) {
             s.confirmCancel();
             ASSERT_TRUE(app.tapAlertButton("Cancel Session"));
         }},
        {"back to the setup screen", [](EditScreen& s) { s.backToSetup(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.prepare();
        storeCode(code);
        EditScreen& s = app.enter();
        auto camera = std::make_shared<CountingCamera>();
        s.cameraDriver = camera;
        app.begin(s);
        host.advance(1000);
        s.setEdit("check");
        EXPECT_EQ(camera->stops, 0);
        c.leave(s);
        // Read before app.leave(), so the one stop comes from the way out under test and not from
        // the scene change below.
        EXPECT_EQ(camera->stops, 1);
        EXPECT_EQ(camera->starts, 0) << "the session never starts the camera";
        app.leave();
        settle();
    }
}

TEST_F(SessionSave, TheQuestionsOtherButtonsGoBackToTheSessionOrOnToTheSave) {
    struct Case {
        const char* name;
        bool fromCancel;  // the cancel question, else the save question
        const char* button;
    };
    const Case cases[] = {
        {"save question, Continue Editing", false, "Continue Editing"},
        {"cancel question, Continue", true, "Continue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditScreen& s = recorded();
        const std::size_t entries = s.currentSession->cuts.size();
        c.fromCancel ? s.confirmCancel() : s.confirmSave();
        ASSERT_TRUE(app.tapAlertButton(c.button));
        EXPECT_FALSE(ScreenDriver::openAlert());
        EXPECT_TRUE(s.recordingActive);
        EXPECT_FALSE(s.sessionSaved);
        EXPECT_EQ(homeCount, 0);
        EXPECT_TRUE(ScreenDriver::events("session_save").empty());
        // The session goes on where it was.
        host.advance(1000);
        s.setEdit("mark");
        EXPECT_EQ(s.currentSession->cuts.size(), entries + 1);
        app.leave();
    }

    // "Save Session" of the cancel question asks the save question, whose own button saves.
    EditScreen& s = recorded();
    s.confirmCancel();
    // Both questions have a button with this caption. The first tap must lead to the second
    // question with nothing saved yet; the second tap saves, which gives the single event.
    ASSERT_TRUE(app.tapAlertButton("Save Session"));
    auto question = ScreenDriver::openAlert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, "Save Edit Session");
    EXPECT_FALSE(s.sessionSaved);
    ASSERT_TRUE(app.tapAlertButton("Save Session"));
    EXPECT_TRUE(s.sessionSaved);
    EXPECT_EQ(ScreenDriver::events("session_save").size(), 1u);
    EXPECT_EQ(homeCount, 0);
}

TEST_F(SessionSave, InProgressFileIsWrittenOnlyWhileRecording) {
    EditScreen& s = app.enter();
    s.saveCurrentEditSession();
    EXPECT_FALSE(ScreenDriver::progressFileExists()) << "before the start";
    app.begin(s);
    ASSERT_TRUE(app.answerWallClock(host.wallClock()));
    host.advance(1000);
    s.setEdit("mark");
    brevola::saveCurrentEditSession();
    ASSERT_TRUE(ScreenDriver::progressFileExists());
    EXPECT_EQ(ScreenDriver::progressFile(), json(*s.currentSession));
    s.saveSession();
    EXPECT_FALSE(ScreenDriver::progressFileExists());
    // The screen is still there after the save, so a late call is possible. If it wrote, a session
    // already saved would also lie on the phone as one in progress.
    brevola::saveCurrentEditSession();
    EXPECT_FALSE(ScreenDriver::progressFileExists()) << "after the save";
}

}  // namespace
