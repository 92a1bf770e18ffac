#pragma once
// The New Recording setup screen "sceneStartEdit": names the session, sets the
// options that travel with it to the desktop companion (rename clips, a
// sequence with its name and scene number, clip tags), switches golf mode with
// two hidden names, offers to continue an unsaved session, and hands the name
// to the edit session.
//
// One module over four files: sceneStartEdit.cpp (the screen and its start
// step), -tags.cpp (clip-tag editor and scene-number picker), -camera.cpp (the
// GET READY row, clock, camera time check and welcome dialog), -remote.cpp
// (the controller-remote badge and key listeners). All screen state belongs to
// one entry into the screen; `StartEditScreen::current()` is the screen while
// its view exists.
//
// The global operations below act on the current screen and do nothing (false)
// while there is none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sceneNames.h"
#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"

namespace qd {
class AlertContentBox;
}

namespace brevola {

class ButtonGroup;      // app/sceneChrome.h
struct ScreenMeasures;  // app/sceneChrome.h

void registerStartEditScene();

// ---- character checks ---------------------------------------------------------------
// True when every byte of a lower-cased copy lies in the class (an empty text
// passes; upper-case letters pass; any byte of 128 or more fails).
bool isAlphaNumericDash(std::string_view text);             // a-z 0-9 -
bool isAlphaNumericSpace(std::string_view text);            // a-z 0-9 space
bool isAlphaNumericSpaceCommaColon(std::string_view text);  // a-z 0-9 space , :
bool isAlphaNumericSpaceComma(std::string_view text);       // a-z 0-9 space ,
bool isAlphaNumeric(std::string_view text);                 // a-z 0-9

// ---- clip-tag text ----------------------------------------------------------------------
// Items separated by ","; "c:" + label a clip tag, "s:" + label a sequence
// tag, a bare label a tag without a kind.
struct ClipTagItem {
    std::string kind;  // "c", "s", "" (none) or another letter read from the text
    std::string label;
};
// The text as the editor reads it: split on "," (empty pieces kept; nothing
// for an empty text); a piece whose second character is ":" takes its first
// character, lower-cased, as kind, and loses every "<that character>:".
std::vector<ClipTagItem> parseClipTagText(std::string_view text);
// The text the editor writes: rows with an empty label are left out; "c:" or
// "s:" before the label for those kinds; joined by ",".
std::string clipTagText(const std::vector<ClipTagItem>& rows);
// The editor's kind step: "c" -> "s" -> none; anything else -> "c".
std::string nextClipTagKind(const std::string& kind);
// The kind button's word: "CLIP", "SEQ" or "TAG".
std::string clipTagKindWord(const std::string& kind);

// "brv" followed by the property `sessionIdx` + 1 ("brv1" when it is unset).
std::string defaultSessionName();

// ---- the screen ------------------------------------------------------------------------

// One row of the clip-tag editor.
struct TagEditorRow {
    std::shared_ptr<engine::native::TextField> field;
    std::string kind;
    std::shared_ptr<engine::display::Group> kindButton;
    std::shared_ptr<engine::display::RoundedRect> kindBox;
    std::shared_ptr<engine::display::Image> kindIcon;
    std::shared_ptr<engine::display::Text> kindText;
};

// An option toggle of the row under START.
struct OptionToggle {
    std::string key;  // its property
    std::shared_ptr<engine::display::Group> group;
    std::shared_ptr<engine::display::RoundedRect> box;
    std::shared_ptr<engine::display::Image> check;
    std::shared_ptr<engine::display::Text> caption;
};

class StartEditScreen : public engine::scene::Scene {
public:
    StartEditScreen();
    ~StartEditScreen() override;
    static StartEditScreen* current();

    void create(const engine::scene::SceneEvent& event) override;
    void show(const engine::scene::SceneEvent& event) override;
    void hide(const engine::scene::SceneEvent& event) override;

    // ---- the start step and the hidden names (sceneStartEdit.cpp) ------------------
    void goStartEditNow();
    void continueEditSession();
    void goPluginG1();
    void goPluginG1Next();
    void toggleOption(const std::string& key);
    void refreshOptions();
    void askReset();
    void doReset();
    void entryDialog();
    void showGolfOffer();
    // The name, sequence and clip-tag fields (the alerts' hide list).
    std::vector<engine::display::WeakHandle<engine::display::DisplayObject>> nativeFields() const;

    // ---- panels (sceneStartEdit-tags.cpp) ---------------------------------------------
    void openSceneSelect();
    void setSceneNumber(int number);
    void openTagEdit();
    void closeSceneSelect();
    void saveTagEdit();
    void stepTagKind(std::size_t row);
    void drawTagKind(TagEditorRow& row);

    // ---- GET READY row, clock, dialogs (sceneStartEdit-camera.cpp) ------------------
    void buildGetReady(double y);
    void showTimeCheck();
    void showWelcome();
    void updateTimeTx();

    // ---- remote (sceneStartEdit-remote.cpp) -------------------------------------------
    void buildRemoteBadge(double x, double y);
    void addRemoteListeners();
    void removeRemoteListeners();
    bool onRemoteKey(const engine::input::KeyEvent& event);
    void onRemoteAxis(const engine::input::AxisEvent& event);
    void flashBadge(const std::string& label);
    void showRemoteInfo();

    // ---- what the screen holds ------------------------------------------------------------
    std::string defaultName;
    std::shared_ptr<engine::native::TextField> nameField, seqField, tagField;
    std::shared_ptr<engine::display::Text> sceneNumLabel;
    std::shared_ptr<ButtonGroup> startButton;
    std::vector<OptionToggle> options;
    std::shared_ptr<engine::display::Group> seqGroup, tagGroup;
    std::shared_ptr<engine::display::Group> resetButton;
    // The open panel (scene-number picker or clip-tag editor); null when none.
    std::shared_ptr<engine::display::Group> panel;
    std::vector<TagEditorRow> tagRows;  // the editor's rows while it is open
    std::shared_ptr<engine::display::Text> screenClock;
    engine::display::WeakHandle<engine::display::Text> dialogClock;
    engine::display::WeakHandle<qd::AlertContentBox> timeCheckDialog, welcomeDialog;
    std::shared_ptr<engine::display::Group> remoteBadge;
    std::shared_ptr<engine::display::Image> remoteImage;
    std::shared_ptr<engine::display::Text> remoteLabel;
    int keyListener = 0, axisListener = 0;

    // Timers and listeners of this entry hold it weakly.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

private:
    // The column the fields and buttons stand in: centred on cx, W wide, below top.
    struct Column {
        double cx, top, W;
        static constexpr double kBoxW = 66;  // the scene-number box and SETUP
        double left() const { return cx - W / 2; }
        double fieldW() const { return W - kBoxW - 8; }  // the fields beside those boxes
    };
    // The steps of create, top to bottom.
    void addUnderlay(const ScreenMeasures& m);
    void addHelpButton(const ScreenMeasures& m);
    void addNameField(const Column& c, double y);
    void addStartButton(const Column& c, double y);
    void addOptionRow(const Column& c, double y);
    void addSequenceGroup(const Column& c, double y);
    void addClipTagGroup(const Column& c, double y);
    void addResetButton(const Column& c, double y);
    // A tap listener that runs fn while this entry of the screen lasts; true.
    engine::display::TapListener guarded(void (StartEditScreen::*fn)());
};

// ---- global operations (on the current screen) ------------------------------------------
bool goStartEditNow();
bool continueEditSession();
bool newEditSession();
bool goPluginG1();
bool goPluginG1Next();
bool openSceneSelect();
bool setSceneNumber(int number);
bool openTagEdit();
bool closeSceneSelect();
bool updateTimeTx();

// ---- drawing helpers the screen's files share ------------------------------------------
namespace startedit {
// A white text centred (anchorX 0.5) or aligned by anchorX at (x, y).
std::shared_ptr<engine::display::Text> addLabel(engine::display::Group& group, const std::string& text, double x,
                                                double y, const std::string& font, double size, double alpha = 1,
                                                double anchorX = 0.5);
// Animates properties towards targets.
void tween(const std::shared_ptr<engine::display::DisplayObject>& object,
           std::vector<engine::time::PropertyTarget> values, double time, double delay = 0,
           engine::time::Easing easing = engine::time::easing::linear);
// The button colour (`btnclr` of the shell).
engine::display::Color buttonColor();
// The content box of an alert that showAlert returned; nullptr when it is none.
std::shared_ptr<qd::AlertContentBox> contentBox(const std::shared_ptr<engine::display::Group>& shown);
}  // namespace startedit

}  // namespace brevola
