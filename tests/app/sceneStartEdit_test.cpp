// The New Recording setup screen: the start step's checks, the options, RESET,
// golf mode by its hidden names, the continue prompt, the entry dialogs, the
// clip-tag editor and scene-number picker, the remote's double press.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "app/sceneStartEdit.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/alert_driver.h"

namespace {

using brevola::StartEditScreen;
using nlohmann::json;
namespace display = engine::display;
namespace fake = engine::native::testing;

// Adds nothing to the base scene, so reaching it changes only the current scene's name; that name
// is what the tests check after a start.
class PlainScene : public engine::scene::Scene {};

// Each test gets a fresh app and shell, enters the setup screen with `enter()`, and drives it by
// typing into its native fields and tapping named objects. Time moves through `host.advance`, so a
// delayed effect shows only after a test has advanced far enough. Results are read from three
// places: the app's own dialog (`alertTitle` and its neighbours), the native alert
// (`takeNativeAlert`), and the stored props and variables.
class StartEditTest : public ::testing::Test {
protected:
    // A member rather than a local of `SetUp`, so it is still alive when `TearDown` drops the app
    // and shell.
    engine::host::TestHost host;

    void SetUp() override {
        apptest::freshAppAndShell();
        brevola::startApp();
        // The edit session and a neutral scene stand in as plain scenes.
        for (const char* name : {"sceneEditSession", "testElsewhere"})
            engine::scene::registerScene(name, [] { return std::make_unique<PlainScene>(); });
        // The start-up runs first, and whatever native alerts it opened are dismissed after it. In
        // the other order an alert opened during these two seconds would still be there for
        // `takeNativeAlert` to find.
        host.advance(2000);
        dismissAll();
        // A phone whose companion uses its code, six sessions saved: no entry dialog.
        brevola::shell().connected = true;
        // The default session name is this number plus one, so 6 is why so many tests expect
        // "brv7". An unset value gives "brv1".
        qd::app().setProp("sessionIdx", 6);
    }
    void TearDown() override { apptest::dropAppAndShell(); }

    // Enters the screen afresh (by way of another scene when it is showing).
    StartEditScreen& enter() {
        // Leaving for another scene first makes the second visit a real entry, which reads the
        // stored props again and decides anew on an entry dialog. Tests use the reference from the
        // latest call, because an earlier one belongs to an earlier visit.
        if (engine::scene::currentSceneName() == "sceneStartEdit") {
            qd::app().gotoScene("testElsewhere");
            host.advance(1000);
        }
        // A dialog left open by the previous visit is closed before the screen is entered, so that
        // `alertTitle()` afterwards speaks of this visit's dialog.
        closeAlert();
        qd::app().gotoScene("sceneStartEdit");
        host.advance(1000);
        auto* s = StartEditScreen::current();
        EXPECT_NE(s, nullptr);
        return *s;
    }

    static void dismissAll() {
        for (const auto& a : fake::openAlerts()) fake::dismissAlert(a.id);
    }
    void closeAlert() {
        // Does nothing without an open dialog, so `enter()` can call it every time. The 300 ms let
        // the closing run its course before the scene changes.
        if (qd::app().alertPopup) {
            qd::app().utils->closeAlertPop();
            host.advance(300);
        }
    }
    static const display::DisplayObject* view() {
        auto* scene = engine::scene::currentScene();
        // Null while no scene is current. The pointer is only borrowed from the scene, so it is
        // fetched anew for each lookup and not kept across a scene change.
        return scene ? scene->viewHandle().get() : nullptr;
    }
    void tapAt(const display::DisplayObject& o) {
        const auto p = apptest::centreOf(o);
        host.tap(p.x, p.y);
        host.advance(50);
    }
    // An object of the screen, else of the whole stage (alerts lie above the scenes).
    void tapNamed(const std::string& name) {
        // With several objects of one name the first found is tapped. The assertion below returns
        // from this helper only, so after a miss the calling test goes on without the tap.
        auto found = apptest::named(name, view());
        if (found.empty()) found = apptest::named(name);
        ASSERT_FALSE(found.empty()) << name;
        tapAt(*found.front());
    }
    static std::string alertTitle() {
        // Yields "" when no dialog is open and also when the dialog has no title, so an expected
        // title of "" is how the tests say "no dialog".
        auto layer = qd::app().alertPopup;
        return layer && layer->cbox && layer->cbox->title ? layer->cbox->title->text() : "";
    }
    static std::string alertText() {
        auto layer = qd::app().alertPopup;
        return layer && layer->cbox && layer->cbox->text ? layer->cbox->text->text() : "";
    }
    static std::vector<std::string> alertButtons() {
        std::vector<std::string> out;
        if (auto layer = qd::app().alertPopup; layer && layer->cbox) {
            // The caption comes from the button's `alertOption` field, not from its drawn text; a
            // button without one contributes "", so the number of buttons still shows. The order
            // is that of the dialog's button list.
            for (const auto& b : layer->cbox->buttonList) out.push_back(b->fields["alertOption"].value("t", ""));
        }
        return out;
    }
    void tapAlertButton(const std::string& caption) {
        EXPECT_TRUE(testsupport::tapAlertButton(host, caption, 350)) << "no alert button " << caption;
    }
    // The text of the native alert that is open ("" when none), which is then closed.
    static std::string takeNativeAlert() {
        // Refusals by the start step arrive as native alerts, which are separate from the app's
        // own dialogs read by `alertTitle`. Each one must carry the title "Brevola" and a single
        // OK button, whichever message it shows.
        auto top = fake::topAlert();
        if (!top) return "";
        EXPECT_EQ(top->title, "Brevola");
        EXPECT_EQ(top->buttons, std::vector<std::string>{"OK"});
        fake::pressAlertButton(top->id, 1);
        return top->text;
    }
    // An unset prop or variable reads as JSON null, which differs from a stored "": several tests
    // rely on telling the two apart.
    static json prop(const std::string& key) { return qd::app().getProp(key); }
    static json var(const std::string& key) { return qd::app().getVariable(key); }
    static bool onScreen(const engine::native::TextField& f) {
        // Hidden by its group, by a panel, or moved away by an alert.
        return f.effectivelyVisible() && f.contentBounds().yMax > 0;
    }
    // The platform draws native fields above the canvas, so a screenshot holds
    // none of them: this draws each visible field's text (or its placeholder)
    // where the platform would, so the picture shows what a user sees.
    static std::vector<std::shared_ptr<display::Text>> paintNativeFields() {
        // The texts are returned so that the caller can take them off the stage again; nothing
        // here removes them.
        std::vector<std::shared_ptr<display::Text>> drawn;
        for (auto* f : fake::textFields()) {
            if (!onScreen(*f)) continue;
            const auto b = f->contentBounds();
            display::TextOptions o;
            // An empty field shows its placeholder instead, drawn at alpha 0.4 below so the
            // picture tells it from typed text at alpha 1.
            o.text = f->text().empty() ? f->look().placeholder : f->text();
            o.font = f->look().font;
            o.fontSize = f->look().fontSize;
            auto t = std::make_shared<display::Text>(o);
            // With the anchor at the left edge, `x` is where the text starts, 2 units inside the
            // field. Vertically it sits at the middle: bounds of 100 to 130 give 115.
            t->anchorX = 0;
            t->x = b.xMin + 2;
            t->y = (b.yMin + b.yMax) / 2;
            t->setFillColor(f->look().color);
            t->alpha = f->text().empty() ? 0.4 : 1;
            display::stage().top().insert(t);
            drawn.push_back(t);
        }
        return drawn;
    }
    static void writeProgressFile() {
        // The presence of this file is what makes the screen offer to continue a session on the
        // next entry, even with an empty list of cuts. It therefore has to be written before
        // `enter()`.
        ASSERT_TRUE(qd::app().saveTable(json{{"name", "round1"}, {"timems", 1000}, {"cuts", json::array()}},
                                        brevola::kProgressFileName));
    }
};

// ---- the start step ---------------------------------------------------------------------------

TEST_F(StartEditTest, StartStepChecksTheNameSequenceAndTags) {
    // One row is one press of START. `sessionName` tells how far the checks got: a refused name
    // leaves the variable unset, while a refused sequence or tag text comes after the name was
    // stored, so those rows expect "take1" although no session started.
    struct Case {
        std::string name, seq, tags;
        std::string message;                     // "" when the session starts
        std::optional<std::string> sessionName;  // the variable afterwards (nothing: unset)
        // Only names that are too short put the default "brv7" back into the field. Other refused
        // names stay, so the user can correct them.
        std::string fieldAfter;                  // the name field afterwards ("" = unchanged)
        std::string storedTags;                  // clipTags when it starts
    };
    const std::string kShort = "Session names must be at least 3 characters.";
    const std::string kName = "Session names can use only letters, numbers, spaces and dashes";
    const std::string kLong = "Session names can be at most 100 characters.";
    const std::string kSeq = "The sequence name can use only letters, numbers and spaces";
    const std::string kTags = "Clip tags can use only letters, numbers, spaces and commas";
    // Spaces become dashes, so three spaces pass the length check and start a session called
    // "---". The accented letter is two bytes beyond ASCII and is refused. 100 characters pass and
    // 101 do not. A dash is fine in a session name but not in a sequence name. In tags a semicolon
    // is turned into a comma, a colon is accepted for the kind prefix, and a full stop is refused.
    const std::vector<Case> cases = {
        {"ab", "", "", kShort, std::nullopt, "brv7", ""},
        {"", "", "", kShort, std::nullopt, "brv7", ""},
        {"My Clip", "", "", "", "My-Clip", "", ""},
        {"   ", "", "", "", "---", "", ""},
        {"my_clip", "", "", kName, std::nullopt, "", ""},
        {"caf\xc3\xa9", "", "", kName, std::nullopt, "", ""},
        {"BVREMOTE", "", "", "", "BVREMOTE", "", ""},
        {"KWM0", "", "", "", "KWM0", "", ""},
        // The name is part of the session's file name, which must fit.
        {std::string(100, 'a'), "", "", "", std::string(100, 'a'), "", ""},
        {std::string(101, 'a'), "", "", kLong, std::nullopt, "", ""},
        {std::string(240, 'b'), "", "", kLong, std::nullopt, "", ""},
        {"take1", "take-2", "", kSeq, "take1", "", ""},
        {"take1", "Scene 2", "good;bad", "", "take1", "", "good,bad"},
        {"take1", "", "c:good,s:intro", "", "take1", "", "c:good,s:intro"},
        {"take1", "", "good.bad", kTags, "take1", "", ""},
    };
    for (const auto& c : cases) {
        // Long names are cut to 20 characters in the trace, so the size is printed too: it is what
        // separates the rows of 100, 101 and 240.
        SCOPED_TRACE("name '" + c.name.substr(0, 20) + "' (" + std::to_string(c.name.size()) + ") seq '" + c.seq +
                     "' tags '" + c.tags + "'");
        // The rows share one app, so what the previous row stored is wiped before the screen is
        // entered. `plugin` is set to "G1" rather than cleared, as a name that wrongly switched
        // golf mode off would otherwise go unnoticed.
        qd::app().setVariable("sessionName", nullptr);
        qd::app().setProp("plugin", "G1");
        qd::app().setProp("seqName", nullptr);
        qd::app().setProp("clipTags", nullptr);
        StartEditScreen& s = enter();
        // Typing replaces the whole text, so the empty name really clears the default. It has to
        // follow `enter()`, which fills the fields from the stored values.
        fake::typeText(*s.nameField, c.name);
        fake::typeText(*s.seqField, c.seq);
        fake::typeText(*s.tagField, c.tags);
        tapNamed("startButton");
        // Gives the change to the session scene time to finish; checked at once, an accepted start
        // could still show the old scene name.
        host.advance(600);

        // Taking the alert also closes it, so a refusal does not linger into the next row. For an
        // accepted start this expects "", meaning no alert at all.
        EXPECT_EQ(takeNativeAlert(), c.message);
        // `json()` is null, which is how an unset variable reads, so `nullopt` in the table means
        // "never stored" and not "stored empty".
        EXPECT_EQ(var("sessionName"), c.sessionName ? json(*c.sessionName) : json());
        // Neither "KWM0" nor any other name switches golf mode off.
        EXPECT_EQ(prop("plugin"), "G1");
        if (c.message.empty()) {
            EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
            EXPECT_EQ(prop("clipTags"), c.storedTags);
            EXPECT_EQ(prop("seqName"), c.seq);
            // The scene number is stored as a string, and "1" is what the label holds when no
            // number was stored before.
            EXPECT_EQ(prop("sceneNum"), "1");
        } else {
            EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
            EXPECT_EQ(s.nameField->text(), c.fieldAfter.empty() ? c.name : c.fieldAfter);
            // A refused start stores none of the options' texts.
            EXPECT_TRUE(prop("seqName").is_null());
            EXPECT_TRUE(prop("clipTags").is_null());
        }
    }
}

// START reads the texts of the fields and the label whether or not their option is switched on.
// The switches decide what is shown, not what is stored.
TEST_F(StartEditTest, StartStoresTheDefaultNameAndOptionTextsEvenWhenHidden) {
    StartEditScreen& s = enter();
    EXPECT_EQ(s.nameField->text(), "brv7");
    EXPECT_FALSE(s.seqGroup->visible);  // SEQUENCE is off
    fake::typeText(*s.seqField, "Main Stage");
    // Set on the label directly, without the picker, to show that START takes the number from the
    // label's text.
    s.sceneNumLabel->setText("4");
    tapNamed("startButton");
    host.advance(600);
    EXPECT_EQ(var("sessionName"), "brv7");
    EXPECT_EQ(prop("seqName"), "Main Stage");
    EXPECT_EQ(prop("sceneNum"), "4");
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
}

// The lower-case name opens the information dialog in place of starting, and no session name is
// stored. The upper-case spelling is not special: in the table above "BVREMOTE" starts an ordinary
// session.
TEST_F(StartEditTest, RemoteNameShowsTheRemoteInfoAndPutsTheDefaultNameBack) {
    StartEditScreen& s = enter();
    fake::typeText(*s.nameField, "bvremote");
    tapNamed("startButton");
    EXPECT_EQ(alertTitle(), "Brevola Remote");
    EXPECT_EQ(alertButtons(), (std::vector<std::string>{"Learn More", "OK"}));
    EXPECT_EQ(s.nameField->text(), "brv7");
    // The dialog is drawn on the canvas and a native field would cover it, so the fields must be
    // gone while it is open and back once a button closes it.
    EXPECT_FALSE(onScreen(*s.nameField));
    tapAlertButton("Learn More");
    EXPECT_EQ(fake::openedUrls().back(), "https://www.test/remote");
    EXPECT_TRUE(onScreen(*s.nameField));
    EXPECT_TRUE(var("sessionName").is_null());
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
}

// ---- golf mode ------------------------------------------------------------------------------------

TEST_F(StartEditTest, GolfModeOnAndOffByItsHiddenNames) {
    // Both spellings switch golf mode on, unlike "kwm0", which works in lower case only.
    for (const char* on : {"kwm1", "KWM1"}) {
        SCOPED_TRACE(on);
        // Golf mode is cleared for each round, so that "G1" after ENABLE can only come from this
        // round's button.
        qd::app().setProp("plugin", nullptr);
        StartEditScreen& s = enter();
        fake::typeText(*s.nameField, on);
        tapNamed("startButton");
        // The name was just typed, so the press of START has to release the keyboard before the
        // dialog shows.
        EXPECT_EQ(engine::native::keyboardFocus(), nullptr);
        EXPECT_EQ(alertTitle(), "Brevola Golf");
        EXPECT_EQ(alertText(),
                  "Record your strokes while you play with the Brevola mobile app. Then use the PC/Mac application to "
                  "automatically generate ready to edit timelines with shot and score overlays for your golf videos.");
        EXPECT_EQ(alertButtons(), (std::vector<std::string>{"Cancel", "ENABLE"}));
        // Native fields draw above everything: they go while a golf alert shows.
        EXPECT_FALSE(onScreen(*s.nameField));
        tapAlertButton("ENABLE");
        EXPECT_TRUE(onScreen(*s.nameField));
        EXPECT_EQ(prop("plugin"), "G1");
        // ENABLE stores the mode at once, but the new name and the second dialog follow after a
        // delay. This check and the one after the 600 ms fix that order.
        EXPECT_EQ(s.nameField->text(), on);
        host.advance(600);
        EXPECT_EQ(s.nameField->text(), "round1");
        EXPECT_EQ(alertTitle(), "Brevola Golf");
        EXPECT_EQ(alertText(),
                  "GOLF ENABLED\r\nGet your video camera ready. Click the START button to begin filming videos for "
                  "this round. When the counter gets to zero press record on your camera to sync your shots with "
                  "your video.  You only need to do this once per round. ");
        EXPECT_EQ(alertButtons(), std::vector<std::string>{"OK"});
        EXPECT_FALSE(onScreen(*s.nameField));
        tapAlertButton("OK");
        EXPECT_TRUE(onScreen(*s.nameField));
        // Switching the mode on is not a start: the screen stays, and the user has to press START
        // again to begin "round1".
        EXPECT_TRUE(var("sessionName").is_null());
        EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
    }

    // Cancel keeps golf mode as it was.
    qd::app().setProp("plugin", nullptr);
    StartEditScreen& s = enter();
    fake::typeText(*s.nameField, "kwm1");
    tapNamed("startButton");
    tapAlertButton("Cancel");
    // The same wait as after ENABLE, so the checks run at a time when a delayed rename to "round1"
    // would already have happened.
    host.advance(600);
    EXPECT_TRUE(prop("plugin").is_null());
    EXPECT_EQ(s.nameField->text(), "kwm1");

    // "kwm0" in lower case switches it off and starts a session of that name.
    qd::app().setProp("plugin", "G1");
    StartEditScreen& off = enter();
    fake::typeText(*off.nameField, "kwm0");
    tapNamed("startButton");
    host.advance(600);
    // Switching off stores "" and does not unset the prop. The difference shows in the entry
    // dialogs: a phone that is not connected, with 9 sessions, gets the welcome dialog for null
    // but none for "".
    EXPECT_EQ(prop("plugin"), "");
    EXPECT_EQ(var("sessionName"), "kwm0");
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
}

// ---- options and RESET -------------------------------------------------------------------------------

TEST_F(StartEditTest, OptionSwitchesAreStoredAndShowTheirGroups) {
    // Both groups start hidden because none of the options has been stored yet.
    StartEditScreen& s = enter();
    EXPECT_FALSE(s.seqGroup->visible);
    EXPECT_FALSE(s.tagGroup->visible);
    EXPECT_FALSE(s.resetButton->visible);
    // Typed while the field's group is hidden. The text must still be there once the option
    // reveals it, since switching an option changes only visibility.
    fake::typeText(*s.seqField, "kept");

    // The order matches the screen's `options` list: index 0 is `optRenameClip` and index 1 is
    // `optSeq`, which the alpha checks below depend on.
    const std::vector<std::string> keys = {"optRenameClip", "optSeq", "optTag"};
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        tapNamed("option-" + key);
        EXPECT_EQ(prop(key), true);
    }
    EXPECT_TRUE(s.seqGroup->visible);
    EXPECT_TRUE(s.tagGroup->visible);
    EXPECT_TRUE(onScreen(*s.seqField));
    EXPECT_EQ(s.seqField->text(), "kept");
    // RESET shows while the sequence or the tag option is on. `optRenameClip` does not count: it
    // is still on at the end, when switching off the last of the other two hides the button.
    EXPECT_TRUE(s.resetButton->visible);
    // A switch shows its state through alpha alone: 0.9 for the box and 1 for the caption when on,
    // 0.2 and 0.5 when off.
    EXPECT_DOUBLE_EQ(s.options[1].box->alpha, 0.9);
    EXPECT_DOUBLE_EQ(s.options[1].caption->alpha, 1);

    tapNamed("option-optSeq");
    EXPECT_EQ(prop("optSeq"), false);
    EXPECT_FALSE(s.seqGroup->visible);
    EXPECT_FALSE(onScreen(*s.seqField));
    EXPECT_TRUE(s.resetButton->visible);  // CLIP TAGS is still on
    EXPECT_DOUBLE_EQ(s.options[1].box->alpha, 0.2);
    EXPECT_DOUBLE_EQ(s.options[1].check->alpha, 0.2);
    EXPECT_DOUBLE_EQ(s.options[1].caption->alpha, 0.5);
    tapNamed("option-optTag");
    EXPECT_FALSE(s.resetButton->visible);

    // The next visit shows what was stored.
    StartEditScreen& again = enter();
    EXPECT_DOUBLE_EQ(again.options[0].box->alpha, 0.9);
    EXPECT_DOUBLE_EQ(again.options[1].box->alpha, 0.2);
}

TEST_F(StartEditTest, ResetEmptiesSequenceSceneAndTagsAtOnce) {
    // All of this is stored before `enter()`, as the screen reads it on entry. `optTag` stays
    // unset, yet the tag field is filled and later emptied all the same.
    qd::app().setProp("optSeq", true);
    qd::app().setProp("optRenameClip", true);
    qd::app().setProp("seqName", "Main");
    qd::app().setProp("clipTags", "c:good");
    qd::app().setProp("sceneNum", "7");
    StartEditScreen& s = enter();
    EXPECT_EQ(s.seqField->text(), "Main");
    EXPECT_EQ(s.tagField->text(), "c:good");
    EXPECT_EQ(s.sceneNumLabel->text(), "7");

    tapNamed("resetButton");
    EXPECT_EQ(alertTitle(), "Brevola");
    EXPECT_EQ(alertText(), "Reset sequence, scene and tags?");
    EXPECT_FALSE(onScreen(*s.seqField));
    // Cancel has to leave the texts alone and bring the native fields back.
    tapAlertButton("Cancel");
    EXPECT_EQ(s.seqField->text(), "Main");
    EXPECT_TRUE(onScreen(*s.seqField));

    tapNamed("resetButton");
    tapAlertButton("Reset");
    EXPECT_EQ(s.seqField->text(), "");
    EXPECT_EQ(s.tagField->text(), "");
    // The scene number goes back to "1" and not to an empty text, so the next START still has a
    // number to store.
    EXPECT_EQ(s.sceneNumLabel->text(), "1");
    // The props change together with the fields, without waiting for START. That sets RESET apart
    // from the tag editor and the number picker, which alter only what the screen shows.
    EXPECT_EQ(prop("seqName"), "");
    EXPECT_EQ(prop("clipTags"), "");
    EXPECT_EQ(prop("sceneNum"), "1");
    // The switches themselves survive, so the emptied sequence fields remain on the screen.
    EXPECT_EQ(prop("optSeq"), true);
    EXPECT_EQ(prop("optRenameClip"), true);
}

// ---- entry dialogs and the in-progress file --------------------------------------------------------------

TEST_F(StartEditTest, EntryDialogIsTheFirstThatApplies) {
    // At most one dialog opens on entry. The unsaved session goes first, then the welcome for a
    // phone that is not connected and has no `plugin` value, then the time check, which appears
    // here for an unset count and for 10 but not for 9.
    struct Case {
        bool connected;
        json plugin, sessionIdx;
        bool progressFile;
        std::string title;  // "" = no dialog
        std::string name;
    };
    // The rows with a progress file also meet the condition of a later dialog, which shows the
    // order: the one that is not connected would otherwise get the welcome. The default name
    // follows the count throughout, so 9 gives "brv10" and 20 gives "brv21".
    const std::vector<Case> cases = {
        {true, nullptr, nullptr, false, "CHECK TIMES", "brv1"},
        {true, nullptr, 9, false, "", "brv10"},
        {true, nullptr, 10, false, "CHECK TIMES", "brv11"},
        {false, nullptr, 9, false, "Brevola Edit Session", "brv10"},
        {false, "", 9, false, "", "brv10"},
        {false, nullptr, nullptr, true, "Brevola Session", "brv1"},
        {true, "G1", 20, true, "Brevola Session", "brv21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " " + c.name);
        brevola::shell().connected = c.connected;
        qd::app().setProp("plugin", c.plugin);
        qd::app().setProp("sessionIdx", c.sessionIdx);
        // Removes the progress file a previous row may have left, so that each row starts from its
        // own flag alone.
        brevola::shell().clearCurrentEditSession();
        if (c.progressFile) writeProgressFile();
        StartEditScreen& s = enter();
        EXPECT_EQ(alertTitle(), c.title);
        EXPECT_EQ(s.nameField->text(), c.name);
        if (!c.title.empty()) {
            EXPECT_FALSE(onScreen(*s.nameField));
        }
        // The line under the heading depends on the connection only, whichever dialog is open
        // above it.
        auto* sub = apptest::textObject(c.connected ? "RECORD & EDIT" : "Demo Edit Session", view());
        EXPECT_NE(sub, nullptr);
    }
}

TEST_F(StartEditTest, UnsavedSessionContinuesOrIsLeftForLater) {
    writeProgressFile();
    StartEditScreen& s = enter();
    EXPECT_EQ(alertTitle(), "Brevola Session");
    EXPECT_EQ(alertText(), "There is an unsaved edit session. Do you want to continue the edit session?");
    EXPECT_EQ(alertButtons(), (std::vector<std::string>{"CANCEL", "CONTINUE SESSION"}));

    // CANCEL: the file stays and nothing is pending.
    tapAlertButton("CANCEL");
    EXPECT_EQ(qd::app().alertPopup, nullptr);
    EXPECT_TRUE(onScreen(*s.nameField));
    // CANCEL stores false and does not leave the variable unset.
    EXPECT_EQ(var("sessionContinue"), false);
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
    // `loadTable` still returns an object, so the recording can be offered again on the next
    // visit, which the next step relies on.
    EXPECT_TRUE(qd::app().loadTable(brevola::kProgressFileName).is_object());

    // A continue whose start is refused stays pending on this visit only.
    StartEditScreen& refused = enter();
    EXPECT_EQ(alertTitle(), "Brevola Session");
    // Typing works while the dialog hides the field, and CONTINUE SESSION goes through the same
    // name check as START.
    fake::typeText(*refused.nameField, "my_clip");
    tapAlertButton("CONTINUE SESSION");
    EXPECT_EQ(takeNativeAlert(), "Session names can use only letters, numbers, spaces and dashes");
    // The flag is set before the name check runs, so a refusal leaves it true. Entering the screen
    // is what clears it again; without that, a later ordinary start would count as a continuation.
    EXPECT_EQ(var("sessionContinue"), true);
    enter();
    EXPECT_EQ(var("sessionContinue"), false);

    // CONTINUE SESSION starts with the name the field holds.
    tapAlertButton("CONTINUE SESSION");
    host.advance(600);
    EXPECT_EQ(var("sessionContinue"), true);
    // The refused "my_clip" is gone, because entering put the default name back into the field.
    EXPECT_EQ(var("sessionName"), "brv7");
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
}

// ---- clip-tag editor and scene-number picker ------------------------------------------------------------

TEST_F(StartEditTest, ClipTagTextReadAndWritten) {
    // The text is a comma-separated list of labels, each with an optional kind before a colon.
    // Reading and writing are checked together because they are deliberately not exact inverses.
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> items;  // kind, label
        std::string written;
    };
    // Reading lowers the kind, so "C:good" comes back as "c:good". An unknown kind is kept on
    // reading but not written: "x:one" becomes "one". The gap in "a,,b" is read as an empty item
    // and dropped on writing. A doubled prefix collapses, and an empty text has no items at all.
    const std::vector<Case> cases = {
        {"c:good,s:intro,misc", {{"c", "good"}, {"s", "intro"}, {"", "misc"}}, "c:good,s:intro,misc"},
        {"C:good", {{"c", "good"}}, "c:good"},
        {"x:one", {{"x", "one"}}, "one"},
        {"a,,b", {{"", "a"}, {"", ""}, {"", "b"}}, "a,b"},
        {"c:c:twice", {{"c", "twice"}}, "c:twice"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto items = brevola::parseClipTagText(c.text);
        // Stops the test on a wrong count, since the loop indexes both lists by the same number.
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].kind, c.items[i].first);
            EXPECT_EQ(items[i].label, c.items[i].second);
        }
        EXPECT_EQ(brevola::clipTagText(items), c.written);
    }
    // An unknown kind steps and reads like a plain tag: the next kind is "c", and the word shown
    // is "TAG".
    EXPECT_EQ(brevola::nextClipTagKind("x"), "c");
    EXPECT_EQ(brevola::clipTagKindWord("x"), "TAG");
}

TEST_F(StartEditTest, ClipTagEditorShowsRowsAndSavesTheText) {
    qd::app().setProp("optTag", true);
    StartEditScreen& s = enter();
    // The editor works from the text now in the field, not from the stored prop, which is still
    // unset here.
    fake::typeText(*s.tagField, "c:good,s:intro,misc,x:odd");
    tapNamed("tagSetup");
    ASSERT_TRUE(s.panel);
    // There are ten rows whatever the number of items; those beyond the items are empty, as the
    // fifth pair below shows.
    ASSERT_EQ(s.tagRows.size(), 10u);
    EXPECT_FALSE(onScreen(*s.nameField));
    EXPECT_FALSE(onScreen(*s.tagField));
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"good", "CLIP"}, {"intro", "SEQ"}, {"misc", "TAG"}, {"odd", "TAG"}, {"", "TAG"}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(s.tagRows[i].field->text(), shown[i].first) << i;
        EXPECT_EQ(s.tagRows[i].kindText->text(), shown[i].second) << i;
        EXPECT_EQ(s.tagRows[i].field->look().placeholder, "tag " + std::to_string(i + 1));
    }
    // The row of kind SEQ has its icon turned upside down.
    EXPECT_DOUBLE_EQ(s.tagRows[1].kindIcon->rotation, 180);
    host.advance(500);
    const auto pictures = paintNativeFields();
    EXPECT_FALSE(host.screenshot("clip-tags").empty());
    // The painted texts lie in the top layer and do not follow the fields, so they come off before
    // the rows are edited further.
    for (const auto& t : pictures) t->removeSelf();

    // Steps: TAG -> CLIP -> SEQ -> TAG; a kind 'x' becomes CLIP first.
    tapNamed("tagKind-5");
    EXPECT_EQ(s.tagRows[4].kindText->text(), "CLIP");
    tapNamed("tagKind-5");
    EXPECT_EQ(s.tagRows[4].kindText->text(), "SEQ");
    tapNamed("tagKind-5");
    EXPECT_EQ(s.tagRows[4].kindText->text(), "TAG");
    tapNamed("tagKind-4");
    EXPECT_EQ(s.tagRows[3].kindText->text(), "CLIP");

    // A label emptied is left out even with a kind; a comma makes two items.
    fake::typeText(*s.tagRows[0].field, "");
    fake::typeText(*s.tagRows[5].field, "wide,shot");
    tapNamed("tagKind-6");
    tapNamed("tagSave");
    // Row 1 is empty and drops out, row 4 became CLIP and gives "c:odd", and row 6 gives
    // "c:wide,shot" after one tap on its kind. Read again, "shot" would be a plain tag of its own,
    // because the prefix reaches only to the comma.
    EXPECT_EQ(s.tagField->text(), "s:intro,misc,c:odd,c:wide,shot");
    EXPECT_FALSE(s.panel);
    EXPECT_TRUE(onScreen(*s.nameField));
    EXPECT_TRUE(onScreen(*s.tagField));
    EXPECT_TRUE(prop("clipTags").is_null());  // START stores it

    // Twelve items: CLOSE keeps all, SAVE the first ten.
    const std::string twelve = "t1,t2,t3,t4,t5,t6,t7,t8,t9,t10,t11,t12";
    fake::typeText(*s.tagField, twelve);
    tapNamed("tagSetup");
    tapNamed("tagClose");
    // Only ten of the twelve items have a row, so CLOSE must leave the field's text untouched and
    // not rebuild it from the rows. SAVE does rebuild it, which drops t11 and t12.
    EXPECT_EQ(s.tagField->text(), twelve);
    tapNamed("tagSetup");
    tapNamed("tagSave");
    EXPECT_EQ(s.tagField->text(), "t1,t2,t3,t4,t5,t6,t7,t8,t9,t10");

    // A tap on the background closes without change.
    tapNamed("tagSetup");
    // An edit lives in the row until SAVE copies it to the tag field, so closing in any other way
    // discards it.
    fake::typeText(*s.tagRows[0].field, "changed");
    host.tap(160, 8);
    host.advance(50);
    EXPECT_FALSE(s.panel);
    EXPECT_EQ(s.tagField->text(), "t1,t2,t3,t4,t5,t6,t7,t8,t9,t10");
}

// The picker writes to the label only. The prop keeps the old number until START, so leaving the
// screen after a choice changes nothing stored.
TEST_F(StartEditTest, SceneNumberPickerSetsTheLabel) {
    qd::app().setProp("optSeq", true);
    qd::app().setProp("sceneNum", "7");
    StartEditScreen& s = enter();
    tapNamed("sceneNumberBox");
    ASSERT_TRUE(s.panel);
    EXPECT_FALSE(onScreen(*s.seqField));
    // Reads the alpha of the box, the first child of the group named after the number. -1 stands
    // for a missing number and cannot equal a real alpha. The cast requires that objects with
    // these names are groups.
    auto boxAlpha = [&](int n) {
        auto found = apptest::named("scene-" + std::to_string(n), s.panel.get());
        return found.empty() ? -1.0 : static_cast<const display::Group*>(found.front())->child(0)->alpha;
    };
    // The current number is marked by the stronger box, 0.5 against 0.3 for the others.
    EXPECT_DOUBLE_EQ(boxAlpha(7), 0.5);
    EXPECT_DOUBLE_EQ(boxAlpha(12), 0.3);
    EXPECT_DOUBLE_EQ(boxAlpha(20), 0.3);
    tapNamed("sceneClose");
    EXPECT_FALSE(s.panel);
    EXPECT_EQ(s.sceneNumLabel->text(), "7");

    tapNamed("sceneNumberBox");
    tapNamed("scene-12");
    EXPECT_FALSE(s.panel);
    EXPECT_EQ(s.sceneNumLabel->text(), "12");
    EXPECT_TRUE(onScreen(*s.seqField));
    EXPECT_EQ(prop("sceneNum"), "7");
    tapNamed("startButton");
    host.advance(600);
    EXPECT_EQ(prop("sceneNum"), "12");
}

// ---- clock, dialogs, remote -------------------------------------------------------------------------------

TEST_F(StartEditTest, TimeCheckShowsTheClockOfTheScreen) {
    StartEditScreen& s = enter();
    // "..." is the text before the first clock update, so this shows that the clock is already
    // running after entry.
    EXPECT_NE(s.screenClock->text(), "...");
    tapNamed("getReadyCamera");
    EXPECT_EQ(alertTitle(), "CHECK TIMES");
    EXPECT_FALSE(onScreen(*s.seqField));
    host.advance(1000);
    // The screen holds the dialog's text through a weak pointer, so it does not keep it alive;
    // `lock()` gives null once the text is gone.
    auto dialog = s.dialogClock.lock();
    ASSERT_TRUE(dialog);
    // A copy of the text is kept, because the next second overwrites what the label holds.
    const std::string first = s.screenClock->text();
    EXPECT_EQ(dialog->text(), first);
    host.advance(1000);
    EXPECT_NE(s.screenClock->text(), first);
    // Both texts must change together: the user compares the dialog's clock with the camera, and a
    // lag against the screen's own clock would mislead.
    EXPECT_EQ(dialog->text(), s.screenClock->text());
    // Any tap closes it and puts the fields back.
    tapNamed("timeCheckOk");
    host.advance(400);
    EXPECT_EQ(qd::app().alertPopup, nullptr);
    EXPECT_TRUE(onScreen(*s.nameField));
}

TEST_F(StartEditTest, WelcomeLeadsToTheTimeCheck) {
    // With 6 sessions the time check would not open by itself, so when it appears below it comes
    // from the button.
    brevola::shell().connected = false;
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready);
        enter();
        EXPECT_EQ(alertTitle(), "Brevola Edit Session");
        host.advance(400);
        tapNamed(ready ? "welcomeReady" : "welcomeDemo");
        host.advance(400);
        // The welcome has to be closed before the next dialog opens. After the first 400 ms
        // nothing is open; after the next 400 ms "ready" has led to the time check and "demo" to
        // nothing.
        EXPECT_EQ(qd::app().alertPopup, nullptr);
        host.advance(400);
        EXPECT_EQ(alertTitle(), ready ? "CHECK TIMES" : "");
    }
}

TEST_F(StartEditTest, RemoteDoublePressStarts) {
    // The remote type is set before the screen is entered, since the badge and the listeners are
    // set up for the visit.
    ASSERT_TRUE(brevola::shell().setRemoteType("zps4", false));
    StartEditScreen& s = enter();
    EXPECT_DOUBLE_EQ(s.remoteBadge->alpha, 1);
    host.key("buttonA", engine::input::KeyPhase::Down);
    // A key with a function shows what it does, and one without shows its raw name.
    EXPECT_EQ(s.remoteLabel->text(), "cut");
    host.key("keyQ", engine::input::KeyPhase::Down);
    EXPECT_EQ(s.remoteLabel->text(), "keyQ");
    host.key("keyQ", engine::input::KeyPhase::Up);
    // btn3, btn2, btn3 within 400 ms does not start; btn3 twice 450 ms apart neither.
    host.key("buttonA");
    host.advance(100);
    host.key("buttonB");
    host.advance(100);
    host.key("buttonA");
    host.advance(450);
    host.key("buttonA");
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
    // The late press at 650 ms still counts as the first of a new pair, so one more press 300 ms
    // later starts the session.
    host.advance(300);
    host.key("buttonA");
    host.advance(600);
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
    EXPECT_EQ(var("sessionName"), "brv7");
}

TEST_F(StartEditTest, NoRemoteNoBadge) {
    StartEditScreen& s = enter();
    EXPECT_DOUBLE_EQ(s.remoteBadge->alpha, 0);
    // Zero means that no listener was registered, so without a remote the screen does not react to
    // its keys at all.
    EXPECT_EQ(s.keyListener, 0);
    EXPECT_EQ(s.axisListener, 0);
}

TEST_F(StartEditTest, Screenshot) {
    // The options and texts are stored first so that the picture shows both groups, open and
    // filled.
    qd::app().setProp("optSeq", true);
    qd::app().setProp("optTag", true);
    qd::app().setProp("seqName", "Main Stage");
    qd::app().setProp("clipTags", "c:good,s:intro");
    StartEditScreen& s = enter();
    host.advance(2000);
    EXPECT_TRUE(onScreen(*s.nameField));
    // The painted texts stay on the stage here, as nothing is tapped afterwards.
    paintNativeFields();
    // The picture is not compared with a reference; the test only requires that one was made.
    EXPECT_FALSE(host.screenshot("setup").empty());
}

}  // namespace
