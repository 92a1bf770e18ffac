// One edit session end to end, as a person makes it: the app starts from a
// fresh data folder and gets its sync code from the stand-in gateway; NEW
// RECORDING, the setup screen (name typed, START), the countdown, keeps and
// cuts swiped, a marker and a keep coloured through the picker, a good take, a
// highlight and a segment end from the keyboard remote, a segment and a clip
// tag from the panels, SAVE; the upload reaches the stand-in, the summary
// shows, and HISTORY lists the session with its tick. A second run saves while
// the gateway fails and uploads the session later from HISTORY.
#include <cstdio>

#include "endToEnd_support.h"

namespace {

using namespace e2e;
using brevola::EditScreen;

// One step of the road: the engine clock before and after it.
struct Window {
    double from = 0, to = 0;
};

class EditRoad : public Road {
protected:
    EditScreen* screen = nullptr;
    double countdownFrom = 0;  // engine time the edit screen was built
    double pageWallMs = 0;     // what the time page answered

    // Home with the code the gateway handed out.
    void reachHome(const json& properties) {
        startTheApp(properties);
        ASSERT_TRUE(waitFor([&] { return qd::app().getProp("SYNCID") == code; })) << "no code from the gateway";
        settle();
        host.advance(2000);
        ASSERT_EQ(sceneName(), "main-intro");
        const auto* shown = seen(code, view());
        ASSERT_NE(shown, nullptr) << "the code is not on the home screen";
        EXPECT_DOUBLE_EQ(shown->alpha, 1);
    }

    // The setup screen's dialogs on entry: the welcome dialog leads to the camera time check.
    void passEntryDialogs() {
        host.advance(600);
        EXPECT_EQ(alertTitle(), "Brevola Edit Session") << "the welcome dialog of a phone not yet connected";
        if (alertTitle() == "Brevola Edit Session") {
            ASSERT_TRUE(tapInAlert("READY TO RECORD VIDEO"));
            host.advance(800 + 200);
            EXPECT_EQ(alertTitle(), "CHECK TIMES");
        }
        if (alertTitle() == "CHECK TIMES") {
            ASSERT_TRUE(tapInAlert("OK, LET'S GO"));
        }
        host.advance(300);
        EXPECT_EQ(alertLayer(), nullptr) << "an alert is still open: " << alertTitle();
    }

    // NEW RECORDING, the name typed into the setup screen's field, START.
    void setUpRecording(const std::string& typed, const std::string& defaultName, const char* screenshot) {
        ASSERT_TRUE(tapNamed("newRecording", view()));
        host.advance(1000);
        ASSERT_EQ(sceneName(), "sceneStartEdit") << "NEW RECORDING leads to the setup screen";
        ASSERT_NO_FATAL_FAILURE(passEntryDialogs());
        auto* nameField = fieldWithPlaceholder("session/clip name");
        ASSERT_NE(nameField, nullptr) << "no name field on the setup screen";
        EXPECT_EQ(nameField->text(), defaultName);
        engine::native::testing::typeText(*nameField, typed);
        engine::native::testing::leaveField(*nameField);
        host.advance(100);
        if (screenshot) {
            EXPECT_FALSE(host.screenshot(screenshot).empty());
        }
        ASSERT_TRUE(tapText("START", view())) << "no START on the setup screen";
        host.advance(20);
    }

    // The edit screen's countdown: 5 to 0 a second apart, the session starts 250 ms after the 0.
    void countdown() {
        ASSERT_EQ(sceneName(), "sceneEditSession") << "START leads to the edit screen";
        screen = EditScreen::current();
        ASSERT_NE(screen, nullptr);
        countdownFrom = engine::time::now() - 20;
        ASSERT_TRUE(screen->countdownText);
        EXPECT_EQ(screen->countdownText->text(), "5");
        host.advance(5000 - 20);
        EXPECT_EQ(screen->countdownText->text(), "0");
        EXPECT_FALSE(screen->recordingActive);
        host.advance(249);
        EXPECT_FALSE(screen->recordingActive) << "started before 5250 ms";
        host.advance(1);
        ASSERT_TRUE(screen->recordingActive) << "not started at 5250 ms";
        // The hidden time page answers with the wall clock, as its script does.
        auto page = brevola::shell().webView;
        ASSERT_TRUE(page);
        char url[64];
        pageWallMs = host.wallClock();
        std::snprintf(url, sizeof url, "time.htm?t=%.0f", pageWallMs);
        engine::native::testing::fireUrlRequest(*page, url);
        host.advance(1500);  // the controls come in
    }

    // SAVE in the header, then "Save Session" in the confirmation.
    void save() {
        ASSERT_TRUE(tapNamed("saveButton", view()));
        EXPECT_EQ(alertTitle(), "Save Edit Session");
        ASSERT_TRUE(tapInAlert("Save Session")) << "no Save Session in the alert";
        EXPECT_TRUE(screen->sessionSaved);
        host.advance(1000);  // the upload screen, which starts the upload
        EXPECT_TRUE(screen->uploadScreen);
    }

    Window step(const std::function<void()>& doIt) {
        host.advance(2500);
        Window w;
        w.from = engine::time::now();
        doIt();
        w.to = engine::time::now();
        return w;
    }
};

// The uploaded session's entries without their times, in order, and the step that made each.
struct Expected {
    json entry;
    int step;
    bool highlight = false;  // its time lies `len` seconds before its step
};

TEST_F(EditRoad, RecordedSavedUploadedAndListed) {
    // The keyboard remote chosen earlier in the settings.
    ASSERT_NO_FATAL_FAILURE(reachHome({{"bvremote", "zkey"}}));
    EXPECT_FALSE(host.screenshot("e2e-home").empty());
    ASSERT_NO_FATAL_FAILURE(setUpRecording("Beach Run", "brv1", "e2e-setup"));
    ASSERT_NO_FATAL_FAILURE(countdown());
    EditScreen& s = *screen;

    std::vector<Window> steps;
    // 0 keep, 1 cut.
    steps.push_back(step([&] { swipe({{0, -20}, {0, -50}}); }));
    steps.push_back(step([&] { swipe({{0, 20}, {0, 60}}); }));
    // 2 a marker held on its button, coloured Red in the picker.
    steps.push_back(step([&] {
        ASSERT_TRUE(s.markerButton);
        holdOn(*s.markerButton, 600);
        ASSERT_TRUE(s.pickerItems) << "holding the marker button opens no colour picker";
        host.advance(300);
        ASSERT_TRUE(tapNamed("picker:Red", view()));
    }));
    // 3 a good take: up, then to the right.
    steps.push_back(step([&] { swipe({{0, -20}, {0, -60}, {90, -60}}); }));
    // 4 a keep held on its button, coloured Teal.
    steps.push_back(step([&] {
        ASSERT_TRUE(s.keepButton);
        holdOn(*s.keepButton, 600);
        ASSERT_TRUE(s.pickerItems) << "holding the keep button opens no colour picker";
        host.advance(300);
        ASSERT_TRUE(tapNamed("picker:Teal", view()));
    }));
    // 5 a highlight from the keyboard's space bar.
    steps.push_back(step([&] { pressKey("space"); }));
    // 6 a segment named in the Stream Segment panel, opened from HELP/MORE.
    steps.push_back(step([&] {
        ASSERT_TRUE(tapText("HELP/MORE", view()));
        host.advance(400);
        ASSERT_TRUE(tapText("Stream Segment", view())) << "no Stream Segment row in the menu";
        host.advance(500);
        auto* field = fieldWithPlaceholder("Segment name (optional)");
        ASSERT_NE(field, nullptr);
        engine::native::testing::typeText(*field, "Intro");
        ASSERT_TRUE(tapText("New Segment", view()));
    }));
    EXPECT_FALSE(host.screenshot("e2e-recording").empty());
    // 7 a clip tag from the Tag Clips panel, opened by its quick button; then closed.
    steps.push_back(step([&] {
        ASSERT_TRUE(tapNamed("quick:tag", view()));
        host.advance(500);
        ASSERT_TRUE(s.toolPanel) << "the tag quick button opens no panel";
        ASSERT_TRUE(tapText("Good", s.toolPanel.get()));
        host.advance(300);
        ASSERT_TRUE(tapNamed("panelClose", s.toolPanel.get()));
    }));
    // 8 the segment ended by a double press of the keyboard's enter.
    steps.push_back(step([&] {
        pressKey("enter", 100);
        host.advance(200);
        pressKey("enter", 100);
        host.advance(400);
    }));
    // 9 SAVE.
    steps.push_back(step([&] { save(); }));
    ASSERT_FALSE(HasFatalFailure());

    // The upload reaches the stand-in under the phone's code.
    ASSERT_TRUE(waitFor([&] { return gateway.uploads().size() == 1; })) << "nothing uploaded";
    ASSERT_TRUE(waitFor([&] { return s.summaryPanel != nullptr; })) << "no summary after the upload";
    const auto upload = gateway.uploads()[0];
    EXPECT_EQ(upload.account, code);
    const json sent = json::parse(upload.body);

    EXPECT_EQ(sent["name"], "Beach-Run");
    EXPECT_EQ(sent["idx"], 1);
    EXPECT_FALSE(sent.contains("plugins"));
    EXPECT_FALSE(sent.contains("sync")) << "uploaded before it was marked";
    for (const char* key : {"sname", "snum", "ctags", "rename"}) EXPECT_FALSE(sent.contains(key)) << key;
    EXPECT_DOUBLE_EQ(sent.value("start", -1.0), countdownFrom + 5250);
    EXPECT_DOUBLE_EQ(sent.value("timems", -1.0), pageWallMs);
    EXPECT_EQ(sent["tags"], json(brevola::builtInTags()));
    ASSERT_TRUE(sent["tags"].is_array() && !sent["tags"].empty());
    EXPECT_EQ(sent["tags"][0], (json{{"t", "Good"}, {"e", "c"}}));

    const std::vector<Expected> want = {
        {{{"e", "*"}}, 0},
        {{{"e", "x"}}, 1},
        {{{"e", "m"}, {"color", "Red"}}, 2},
        {{{"e", "m"}, {"color", "Orange"}, {"take", "*"}}, 3},
        {{{"e", "*"}, {"color", "Orange"}, {"take", "*"}}, 3},
        {{{"e", "*"}, {"color", "Teal"}}, 4},
        {{{"e", "m"}, {"f", "h"}, {"len", 15}, {"label", "Highlight 1"}, {"desc", "Highlight: "}, {"color", "Yellow"}},
         5,
         true},
        {{{"e", "*"}}, 6},
        {{{"e", "m"}, {"f", "seg"}, {"label", "Intro"}, {"color", "Blue"}}, 6},
        {{{"e", "t"}, {"tg", 1}}, 7},
        {{{"e", "*"}}, 8},
        {{{"e", "m"}, {"f", "segx"}, {"label", "End Segment 1"}, {"color", "Blue"}}, 8},
        {{{"e", "*"}}, 9},
        {{{"e", "x"}}, 9},
    };
    const json& cuts = sent["cuts"];
    ASSERT_TRUE(cuts.is_array());
    EXPECT_EQ(cuts.size(), want.size()) << cuts.dump(1);
    const double start = sent.value("start", 0.0);
    double previous = 0;
    for (std::size_t i = 0; i < std::min(cuts.size(), want.size()); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i) + ": " + cuts[i].dump());
        json withoutTime = cuts[i];
        ASSERT_TRUE(withoutTime.contains("t"));
        const double t = withoutTime["t"].get<double>();
        withoutTime.erase("t");
        EXPECT_EQ(withoutTime, want[i].entry);
        // Each time lies in the window of the step that made it (session time: engine time less the start).
        const Window& w = steps[static_cast<std::size_t>(want[i].step)];
        const double at = want[i].highlight ? t + 15000 : t;
        EXPECT_GE(at, w.from - start);
        EXPECT_LE(at, w.to - start);
        if (!want[i].highlight) {
            EXPECT_GE(t, previous) << "times go back";
            previous = t;
        }
    }

    // The file on this phone is the upload plus "sync": 1.
    const auto files = sessionFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto record = brevola::sessionFromJson(sent);
    ASSERT_TRUE(record);
    EXPECT_EQ(files[0], brevola::sessionListFolder() + "/" + brevola::getSessionFileName(*record));
    json marked = sent;
    marked["sync"] = 1;
    EXPECT_EQ(fileJson(files[0]), marked);

    // The summary; the connect sheet over it, as the companion has not used the code yet.
    host.advance(3000);
    EXPECT_EQ(alertTitle(), "Brevola (PC/MAC)");
    EXPECT_TRUE(seen(code, alertLayer()));
    ASSERT_TRUE(tapInAlert("OK"));
    host.advance(500);
    EXPECT_TRUE(seen("Edit Session Saved", view()));
    // The figures of the uploaded entries: the length to the closing entries, one real cut.
    EXPECT_TRUE(seen("Beach-Run | " + brevola::formatDuration(cuts.back().value("t", 0.0)), view()));
    EXPECT_TRUE(seen("1 Cuts Removed", view()));
    EXPECT_TRUE(seen("Remaining", view()));
    EXPECT_FALSE(host.screenshot("e2e-summary").empty());

    // Home by the summary's close control, then HISTORY.
    const display::DisplayObject* close = nullptr;
    for (const auto* o : apptest::findAll(
             [](const display::DisplayObject& o) {
                 return o.kind() == display::ObjectKind::RoundedRect && o.hasTapListeners() && o.width() == 30 &&
                        o.height() == 30;
             },
             s.uploadScreen.get())) {
        close = o;
    }
    ASSERT_NE(close, nullptr) << "no close control on the summary";
    tapOn(*close);
    host.advance(1500);
    ASSERT_EQ(sceneName(), "main-intro");
    ASSERT_TRUE(tapNamed("history", view()));
    host.advance(1500);
    ASSERT_EQ(sceneName(), "sceneEditList");
    const auto rows = apptest::named("row", view());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(seen("Beach-Run", rows[0]));
    EXPECT_NE(namedObject("tick", rows[0]), nullptr) << "no tick on an uploaded session";
    EXPECT_FALSE(host.screenshot("e2e-history").empty());
}

TEST_F(EditRoad, SavedWhileTheGatewayFailsThenUploadedFromHistory) {
    ASSERT_NO_FATAL_FAILURE(reachHome({{"bvremote", "zkey"}}));
    ASSERT_NO_FATAL_FAILURE(setUpRecording("Take Two", "brv1", nullptr));
    ASSERT_NO_FATAL_FAILURE(countdown());
    EditScreen& s = *screen;
    step([&] { swipe({{0, -20}, {0, -50}}); });
    step([&] { swipe({{0, 20}, {0, 60}}); });

    gateway.setFault(fixtures::SyncGatewayStandIn::Route::Uploads, fixtures::SyncGatewayStandIn::Fault::ServerError);
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "Brevola Error"; })) << "no failure alert";
    EXPECT_NE(alertText().find("error uploading"), std::string::npos) << alertText();
    EXPECT_TRUE(gateway.uploads().empty());
    EXPECT_FALSE(s.summaryPanel);

    // Saved here, not marked.
    auto files = sessionFiles();
    ASSERT_EQ(files.size(), 1u);
    const json kept = fileJson(files[0]);
    EXPECT_EQ(kept.value("name", ""), "Take-Two");
    EXPECT_FALSE(kept.contains("sync"));

    // Cancel: the saved-locally note, then home.
    ASSERT_TRUE(tapInAlert("Cancel"));
    host.advance(800);
    EXPECT_EQ(alertTitle(), "Brevola Error");
    EXPECT_NE(alertText().find("saved locally"), std::string::npos) << alertText();
    ASSERT_TRUE(tapInAlert("OK"));
    host.advance(1500);
    ASSERT_EQ(sceneName(), "main-intro");

    // Later, with the gateway answering again: HISTORY, a tap on the session's row.
    gateway.setFault(fixtures::SyncGatewayStandIn::Route::Uploads, fixtures::SyncGatewayStandIn::Fault::None);
    ASSERT_TRUE(tapNamed("history", view()));
    host.advance(1500);
    ASSERT_EQ(sceneName(), "sceneEditList");
    auto rows = apptest::named("row", view());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(seen("Take-Two", rows[0]));
    EXPECT_EQ(namedObject("tick", rows[0]), nullptr);
    ASSERT_TRUE(tapNamed("rowArea", rows[0]));
    ASSERT_TRUE(waitFor([&] { return gateway.uploads().size() == 1; })) << "the row's tap uploads nothing";
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "Brevola"; }));
    EXPECT_NE(alertText().find("Edit session uploaded."), std::string::npos) << alertText();

    const json sent = json::parse(gateway.uploads()[0].body);
    EXPECT_EQ(gateway.uploads()[0].account, code);
    json withoutSync = kept;
    EXPECT_EQ(sent, withoutSync) << "the upload is the file that was saved";
    json marked = sent;
    marked["sync"] = 1;
    files = sessionFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fileJson(files[0]), marked);
    ASSERT_TRUE(tapInAlert("OK"));

    // The tick shows on the next visit.
    ASSERT_TRUE(tapText("History", view()));  // the header leads home
    host.advance(1500);
    ASSERT_EQ(sceneName(), "main-intro");
    ASSERT_TRUE(tapNamed("history", view()));
    host.advance(1500);
    rows = apptest::named("row", view());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(namedObject("tick", rows[0]), nullptr);
}

// The back key while the camera rolls asks what SAVE asks; the program killed
// right then leaves the session on the phone, and the setup screen continues it.
TEST_F(EditRoad, TheBackKeyAsksAndAKilledSessionIsContinued) {
    ASSERT_NO_FATAL_FAILURE(reachHome({{"bvremote", "zkey"}}));
    ASSERT_NO_FATAL_FAILURE(setUpRecording("Beach Run", "brv1", nullptr));
    ASSERT_NO_FATAL_FAILURE(countdown());
    host.advance(2000);
    swipe({{0, -20}, {0, -50}});  // a keep
    host.advance(200);
    pressKey("back");
    host.advance(400);
    EXPECT_EQ(alertTitle(), "Save Edit Session");
    EXPECT_EQ(sceneName(), "sceneEditSession");

    // kill -9: nothing of the program runs any more; what is on disk stays.
    const auto path = engine::storage::pathFor(brevola::kProgressFileName, engine::storage::Folder::ApplicationSupport);
    ASSERT_TRUE(path);
    const json left = fileJson(*path);
    ASSERT_TRUE(left.is_object()) << "no in-progress file";
    ASSERT_EQ(left["cuts"].size(), 1u);
    EXPECT_EQ(left["cuts"][0]["e"], "*");
    engine::scene::resetScenes();
    display::stage().clear();
    apptest::dropAppAndShell();
    qd::config::setServerSettings(standInSettings());

    ASSERT_NO_FATAL_FAILURE(reachHome({{"bvremote", "zkey"}}));
    ASSERT_TRUE(tapNamed("newRecording", view()));
    host.advance(1600);
    ASSERT_EQ(sceneName(), "sceneStartEdit");
    EXPECT_EQ(alertTitle(), "Brevola Session");
    ASSERT_TRUE(tapInAlert("CONTINUE SESSION"));
    host.advance(2000);
    ASSERT_EQ(sceneName(), "sceneEditSession");
    EditScreen* again = EditScreen::current();
    ASSERT_TRUE(again && again->recordingActive);
    EXPECT_EQ(json(again->currentSession->cuts), left["cuts"]);
    EXPECT_EQ(again->currentSession->name, left["name"]);
}

}  // namespace
