#pragma once
// The live edit screen "sceneEditSession": sync with the camera, the session
// clock, the edit actions, the timeline strip, gestures, controller keys,
// panels, save and summary, the plug-in hook.
//
// The screen is one module spread over several files, each named after the
// part it holds (sceneEditSession-actions.cpp, -timeline.cpp, ...). All of its
// state belongs to one entry into the screen: `EditScreen` is created when the
// scene is entered and destroyed when it is left, so every entry starts from
// fresh values. `EditScreen::current()` is the screen while it exists.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editSessionRecord.h"
#include "app/sceneNames.h"
#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"

namespace brevola {

using engine::display::Group;
using engine::display::Image;
using engine::display::Rect;
using engine::display::Text;

struct SceneHeader;  // app/sceneChrome.h
class CameraDriver;  // app/cameraModule.h

// A colour of the marker or clip colour lists.
struct NamedColor {
    std::string name;  // the name written into entries
    std::string clr;   // six hex digits
};
// The marker colours (swatch and picker order) and the clip colours. Entries
// hold the names; a marker entry ("m") takes its screen colour from
// markerColors, a keep or cut entry from clipColors.
const std::vector<NamedColor>& markerColors();
const std::vector<NamedColor>& clipColors();
// The hex value of a name in a list, or nothing.
std::optional<std::string> colorOfName(const std::vector<NamedColor>& list, const std::string& name);

// One closed section on the strip. The display objects may have left the
// strip (removed() is then true); `edit` still names the entry.
struct TimelineSection {
    std::shared_ptr<engine::display::Container> group;  // clipping group over the section's stretch
    std::shared_ptr<Rect> rr;                           // its filled rectangle
    std::shared_ptr<Image> tracki;                      // track icon, when it has one
    std::size_t edit = 0;                               // index into currentSession->cuts of the entry that closed it
    bool onStrip() const { return group && !group->removed(); }
    // The blooper icon the section shows now (looked up in the group, so it
    // is found whichever tap or handle drew it), or nullptr.
    std::shared_ptr<Image> blooperIcon() const;
    // Shows or removes the blooper icon (at most one) while the section is on the strip.
    void showBlooperIcon(bool shown) const;
};

// A recolourable mark on the strip (marker, good take, segment, highlight, tag).
struct TimelineMarker {
    std::shared_ptr<Group> group;        // 20 x 20 around its centre; its alpha is the mark's
    std::shared_ptr<Image> markerImage;  // the inner, tintable image
    std::optional<std::size_t> edit;     // index of its entry; none for a tag mark ("tag")
    bool isTag = false;
    bool onStrip() const { return group && !group->removed(); }
};

// The strip record. x positions inside `track` are content x (the screen's);
// y is relative to the strip's centre line.
struct Timeline {
    std::shared_ptr<Group> group;                     // band, now-line, strip, texts
    std::shared_ptr<Rect> band;                       // the dark band under the header
    std::shared_ptr<engine::display::Container> cc;   // scrolling area, clipped, left edge to the now-point
    std::shared_ptr<Group> track;                     // cc's moving contents
    std::shared_ptr<engine::display::Container> bar;  // the live section (left edge = last edit point)
    std::shared_ptr<Rect> barRect;
    std::shared_ptr<Text> barTx;        // header clock
    std::shared_ptr<Group> checkpoint;  // layer of the checkpoint arrow (a child of the view)
    std::shared_ptr<Image> arrow;       // the current checkpoint arrow
    std::shared_ptr<Text> cuttime;      // time since the last edit
    std::shared_ptr<engine::display::Line> nowLine;
    std::shared_ptr<Image> pointer;
    double nowX = 220;        // the now-point (content x)
    double stripLeft = 0;     // left edge of the strip (the screen's left edge)
    double stripWidth = 220;  // screen width - 100
    double travel = 230;      // screen width - 90: the distance moved in timelineWindow
    double centerY = 0;       // the strip's centre line (content y)
    double height = 35;
    // The live section's travel: engine time it began (none: standing still).
    std::optional<double> barMovingSince;
    engine::time::TransitionId barTravel = 0;
};

// An open stream segment: its line on the strip, so that it can be ended.
struct OpenSegment {
    std::shared_ptr<Rect> bar;
    double startedAt = 0;  // engine time its travel began
    engine::time::TransitionId travel = 0;
};

enum class EditState { Rolling, Standby };

class EditScreen : public engine::scene::Scene {
public:
    EditScreen();
    ~EditScreen() override;
    static EditScreen* current();

    void create(const engine::scene::SceneEvent& e) override;
    void show(const engine::scene::SceneEvent& e) override;
    void hide(const engine::scene::SceneEvent& e) override;
    void destroy(const engine::scene::SceneEvent& e) override;

    // ---- record and files (sceneEditSession-session.cpp) --------------------
    std::shared_ptr<EditSession> currentSession;
    std::vector<SessionTag> tagList = builtInTags();
    // The in-progress file's record when it is usable (a JSON object with a
    // `cuts` list and a `timems` number); nothing otherwise.
    static std::optional<EditSession> readProgressFile();
    // Writes the record whole as the in-progress file; false when it could not.
    static bool writeProgressFile(const EditSession& record);
    // Writes the record as its saved session file (getSessionFileName, in the
    // user-data folder); false when it has no name or could not be written.
    static bool writeSessionFile(const EditSession& record);
    // The same in-progress file, written off the event thread (the record is
    // a copy of its own); `timems` stands in for a missing `timems`.
    static void writeProgressFileInBackground(std::shared_ptr<const EditSession> record, std::optional<double> timems);

    // The in-progress file kept current while the session runs, so that an
    // exit of any kind (the back key, a kill, a crash) leaves it to be
    // continued: written at the start, right after an edit action unless the
    // last write is younger than kProgressIntervalMs, and by a check every
    // kProgressIntervalMs that writes whatever changed since the last write.
    // Leaving the screen, a suspend and the exit write what is pending. The
    // event thread only copies the record; the writing runs in the background.
    static constexpr double kProgressIntervalMs = 500;
    // Started and neither saved nor cancelled: rolling or in standby.
    bool sessionRunning() const;
    void startKeepingProgress();
    void stopKeepingProgress();                       // the save and the cancel: the file is not written again
    void sessionChanged();                            // an edit action
    void keepProgress();                              // writes the record when it changed since the last write
    void writeProgress();                             // writes the record now
    std::shared_ptr<const EditSession> lastProgress;  // the copy written last
    std::optional<double> lastProgressAt;             // engine time of that write
    // The wall clock (ms) at the start: the file's `timems` until the time
    // page answers, so that a session ended before the answer still continues.
    std::optional<double> startWallMillis;
    engine::time::TimerId progressTimer = 0;  // the check
    engine::time::TimerId progressSoon = 0;   // the write after an edit action

    // ---- session clock (sceneEditSession-clock.cpp) -------------------------
    double sessionStartMillis = 0;
    double clockOffset = 0;
    std::optional<double> lastEditTime;
    std::optional<double> suspendMillis;
    std::optional<double> resumeTime;
    bool clockRunning = false;
    // Clock reading now: the engine clock plus clockOffset.
    double clockReading() const;
    // Session time now (ms): the clock reading minus sessionStartMillis.
    double sessionTimeNow() const;
    // Fresh start: offset 0, start marks, the first tick, the wall-clock request.
    void startClock();
    // Continued start: the offset from the wall clock and the loaded `timems`.
    void continueClock();
    void showContinuedName();
    // The one-second tick writing timeline.barTx and timeline.cuttime.
    void tickClock();
    // "suspend" or "resume" from the app's system events.
    void sysTimeUpdate(const std::string& kind);
    // "%02d:%02d" of whole seconds (rounded, halves up); minutes not capped.
    static std::string formatClock(double ms);
    engine::time::TimerId clockTimer = 0;

    // ---- start and continuation (sceneEditSession-start.cpp) ----------------
    bool recordingActive = false;
    // Holds the content sync off from the start until the screen goes, so
    // no download competes with a recording.
    std::shared_ptr<void> contentSyncHold;
    // The start; runs at most once per entry into the screen (later requests
    // are ignored, so a record once started is never replaced).
    void startSession();
    void holdContentSync();
    bool sessionStarted = false;
    // The edit controls move from their entrance places to their own.
    void bringControlsIn();

    // ---- save, upload hand-over, summary (sceneEditSession-save.cpp) --------
    bool sessionSaved = false;
    std::vector<std::shared_ptr<Group>> summaryChunks;
    bool confirmSave();
    void saveSession();
    bool confirmCancel();
    void cancelSession();
    // Writes the saved session file and hands the record to the upload. A
    // file that cannot be written keeps the in-progress file and asks the
    // user to try again or to upload without a copy on the phone.
    void storeSavedSession();
    bool sessionFileWritten = false;  // the save's file is on the phone
    void handOverToUpload();
    void finishSave();      // the upload screen; starts the upload
    void finishSaveInfo();  // the summary, after a successful upload
    void animateSummaryChunks();
    // The summary's figures from the record's entries.
    struct SaveSummary {
        double total = 0, removed = 0, remaining = 0;
        int cuts = 0;
    };
    static SaveSummary summarize(const EditSession& record);
    std::shared_ptr<Group> uploadScreen;  // finishSave's layer in the view
    std::shared_ptr<Group> summaryPanel;  // finishSaveInfo's
    // The edit controls leave after the save.
    void sendControlsOut();

    // ---- edit actions (sceneEditSession-actions.cpp) ------------------------
    EditState editState = EditState::Rolling;
    int cutCount = 0;
    std::optional<std::size_t> lastCutEntry;
    std::optional<TimelineSection> lastCutSection;
    std::optional<TimelineMarker> lastMarker;
    // Set by the save around its two closing entries: they pass the guard
    // that shuts every edit once the session is saved (appendClosingEntries).
    bool closingEntries = false;
    // The one edit operation: action "check", "cancel", "gag", "mark",
    // "pause", "color" or "track"; extra "mark" (good take), "cancel"
    // (standby and cut) or "" (none). An unknown action does nothing.
    void setEdit(const std::string& action, const std::string& extra = "");
    // The save's closing keep and zero-length cut, let through after the save.
    void appendClosingEntries();
    // Undo Last Cut: the remembered cut becomes a keep (its section green).
    bool undoLastCut();
    // True while edits may change the record: the session records and is not
    // saved (or the save is writing its closing entries).
    bool editsOpen() const;
    // "[1 cut]", "[4 cuts]"; "" for 0.
    static std::string cutCountLabel(int count);
    void writeCutCount();
    void fadeHints();
    void showStandbyLook();
    void hideStandbyLook();
    TimelineMarker drawEditMarker(std::size_t entry, double x, bool goodTake);
    void flashFor(engine::display::Color color, bool standby);

    // ---- segments, highlights, clip tags (sceneEditSession-segments.cpp) ----
    int segmentCount = 0;
    int highlightCount = 0;
    std::optional<OpenSegment> openSegment;
    std::shared_ptr<Group> segmentBadge;  // built at the first segment start
    std::shared_ptr<Text> segmentBadgeText;
    std::shared_ptr<engine::display::RoundedRect> segmentBadgeBack;
    // kind "new" or "end"; with a tap, the kind is the target's `segmentType`
    // and the label the panel's name field (emptied after use).
    void addSegment(const engine::input::TapEvent* event, const std::string& kind);
    // With a tap: length `highlightTime`, caption `highlightLabel` of the
    // target and the name field; without: 15 s, no caption.
    void addHighlight(const engine::input::TapEvent* event = nullptr);
    // A tile of the Tag Clips panel (its `tagIdx`, from 1).
    void addTag(const engine::input::TapEvent& event);
    void showSegmentBadge(const std::string& label);
    void hideSegmentBadge();

    // ---- panels (sceneEditSession-panels.cpp) -------------------------------
    bool autoClose = true;
    // Called by the edit actions, segments and the strip:
    std::shared_ptr<engine::native::TextField> nameField;  // the open panel's name field
    void closePanels();
    // Folds the picker away; index: the picked colour, 1-based in the anchor's list.
    void closeColorPicker(std::optional<int> index = std::nullopt);
    bool showClipPanel(const TimelineSection& section);  // a tap on a section
    bool showMarkerPanel(const TimelineMarker* marker);  // a tap on a marker mark; null: editMarker
    bool showSegmentPanel();
    bool showHighlightPanel();
    bool showTagPanel();
    // The slots: at most one panel in each.
    std::shared_ptr<Group> markerPanel, segmentPanel, toolPanel, clipPanel;
    std::optional<TimelineMarker> editMarker;              // what Marker Settings edits
    std::optional<TimelineSection> editSection;            // what Clip Settings shows
    std::optional<TimelineSection> undoSection;            // the cut whose "Undo this cut?" alert is open
    std::shared_ptr<engine::native::TextField> descField;  // Marker Settings' description box
    void closeMarkerPanel();
    void closeSegmentPanel();
    void closeToolPanel();
    void closeClipPanel();
    // A bottom panel (Marker Settings, Stream Segment, New Highlight, Tag
    // Clips, the plug-in's Custom Edit): full width, sliding up over the edit
    // controls, leaving the header and strip free. Returns its body group,
    // whose contents are placed from the panel's top left; `height` is the
    // body's height. `closeTap` runs on the close icon.
    std::shared_ptr<Group> newBottomPanel(const std::string& title, double height, std::function<void()> closeTap,
                                          std::optional<engine::display::Color> body = std::nullopt);
    // Slides a bottom panel away and removes it.
    static void slideAway(const std::shared_ptr<Group>& panel);
    // The quick toolbar's selection (icon: one of quickBtns' icons).
    void setQuickBtn(const std::shared_ptr<Image>& icon);
    // Circles of the radial colour picker (their image carries `idx`, 1-based).
    void onPickClipColor(const engine::input::TapEvent& event);
    void onPickMarkerColor(const engine::input::TapEvent& event);
    // Native fields of the open panels, out of sight while an alert covers them.
    std::vector<engine::display::WeakHandle<engine::display::DisplayObject>> nativeFields() const;
    struct AutoCloseToggle {
        std::shared_ptr<Group> group;
        std::shared_ptr<Image> check;
        std::shared_ptr<Text> caption;
    };
    AutoCloseToggle autoCloseToggle;
    void drawAutoClose();
    void addPanelFooter(Group& panel, const std::string& hint);
    void toggleAutoClose();
    // Marker Settings' swatches (markerColors order) and CHAPTER toggle.
    std::vector<std::shared_ptr<Group>> markerSwatches;
    std::shared_ptr<Image> fxIcon;
    std::shared_ptr<Text> fxCaption;
    std::vector<std::shared_ptr<Group>> clipSwatches;  // Clip Settings' (clipColors order)
    // The open alert of a panel ("Cut this clip section?", "Undo this cut?").
    void confirmCutSection();
    void cutSection();
    void confirmUndoCut(const TimelineSection& section);
    void undoSectionCut();
    void toggleSectionBlooper();

    // ---- timeline strip (sceneEditSession-timeline.cpp) ---------------------
    Timeline timeline;
    std::optional<TimelineSection> lastSection;
    static constexpr double timelineWindow = 47000;
    // Builds the strip under the header, in `parent` (the view when null).
    void buildTimeline(const SceneHeader& header, Group* parent = nullptr);
    // The session start: the live section begins its travel, the first checkpoint.
    void startTimeline();
    // The save: the live section stops where it is.
    void stopTimeline();
    // Closes the live section; nothing when the strip does not exist.
    std::optional<TimelineSection> addSection(const std::string& kind, EditState state, std::size_t entry);
    // The mark of a "seg", "segx" or "h" entry (len: highlight seconds).
    std::optional<TimelineMarker> addMarkerUI(std::size_t entry, std::optional<double> len = std::nullopt);
    // A tag mark at the now-point for a tag of `tagList` (1-based).
    std::optional<TimelineMarker> addTagMarkUI(std::int64_t tagIdx);
    // Ends the open segment's line at the now-point (it travels on and is
    // removed once it has left the strip).
    void endSegmentLine();
    // Where the live section's left edge is now (content x).
    double liveSectionLeft() const;
    // Moves an object left by the travel distance in timelineWindow; removed
    // at the end unless keep.
    engine::time::TransitionId startTravel(const std::shared_ptr<engine::display::DisplayObject>& object,
                                           bool keep = false);
    void placeCheckpoint(bool first);
    // The header's rolling/standby icons for the state.
    void showEditStateIcons(bool rolling);
    // A segment or highlight mark lights the quick toolbar's icons while they are dim.
    void lightQuickButtons();

    // ---- layout, sync overlay, options panel (sceneEditSession.cpp) ---------
    bool countdownMode = true;
    int countdownValue = 6;
    std::shared_ptr<Text> countdownText;         // the countdown's number (countdown mode only)
    std::shared_ptr<CameraDriver> cameraDriver;  // the camera lookup's driver: always none here
    std::shared_ptr<Group> syncOverlay;
    std::shared_ptr<SceneHeader> header;
    std::shared_ptr<Rect> touchSurface;  // full screen, lowest; carries onSwipeTouch
    std::shared_ptr<Group> saveButton;
    // The edit controls. Each carries, in its `fields`, `editType` (and
    // `editTypeExtra`) when it triggers an action, and from prepareEntrance
    // `xx`, `yy` (its own place), `goalpha` (its resting opacity), `dx`, `dy`.
    // swipeTarget also carries `startx`, `starty`: its home.
    std::shared_ptr<Group> swipeTarget, standbyButton;
    std::shared_ptr<Image> swipeTargetImage, markerButton, standbyPlay, keepButton, cutButton;
    std::shared_ptr<Image> goodTakeIcon, keepStandbyIcon, blooperIcon, cutStandbyIcon;
    std::shared_ptr<Text> keyEchoText;
    std::shared_ptr<Group> bottomBar;
    std::shared_ptr<Group> moreMenu, optionsPanel;
    // The remote start: the previous key event seen while waiting for it.
    std::optional<double> remoteStartMillis;
    std::string remoteStartKey;
    // onKey hands every key event here while no session records (tap-to-sync
    // only): a "btn3" within 400 ms of a "btn3" starts the session.
    void remoteStart(const engine::input::KeyEvent& event, double nowMillis);
    // Hides an object until the session starts: records x, y, alpha as xx, yy,
    // goalpha, moves it by (60 dx, 60 dy), alpha 0, and scale when given.
    static void prepareEntrance(engine::display::DisplayObject& object, double dx, double dy,
                                std::optional<double> scale = std::nullopt);
    void countdownTick();
    // Fades the sync overlay and starts the session; once per entry.
    void beginSession();
    bool beginRequested = false;  // a start is pending or done
    void tapToSync();
    bool switchSyncMode(const engine::input::TapEvent& event);
    bool backToSetup();
    bool showMoreMenu();
    void closeMoreMenu();
    bool showOptionsPanel();
    bool showUndoLastCut();
    // The create step's parts, in their order.
    void buildControls();
    void buildSyncOverlay(const std::string& name, double inset);
    void buildBottomBar();
    void buildSyncTopBar(double inset);
    void buildStandbyOverlay(double inset);
    bool sessionBegun_ = false;     // beginSession has run
    std::vector<int> listenerIds_;  // key, stick and motion listeners of show
    // Built here, shown and changed by the edit action (-actions.cpp).
    std::shared_ptr<Rect> flashRect;                  // full screen, flashed per action
    std::shared_ptr<Image> rollingIcon, standbyIcon;  // header icons of the edit state
    std::shared_ptr<Text> cutCountText;               // "[4 cuts]" in the header
    double headerNameRoom = 1e9;                      // the width the header's name may take
    std::vector<std::shared_ptr<Text>> hintTexts;     // the six captions the first action fades
    struct StandbyOverlay {
        std::shared_ptr<Group> group;  // the red layer (alpha 0 until shown)
        std::shared_ptr<Group> ccpp;   // the resume control
        std::shared_ptr<Image> circle, play, check;
        std::shared_ptr<Text> tx, tx2;  // "TAP/SWIPE", "RESUME"
    };
    StandbyOverlay standbyOverlay;
    struct QuickButtons {
        bool on = false;
        std::shared_ptr<Image> swipeIcon, segmentIcon, highlightIcon, tagIcon, customIconSet, customIcon;
        // The icons' hit areas (`rr`): inert at alpha 0 until setQuickBtn.
        std::shared_ptr<engine::display::RoundedRect> swipeRr, segmentRr, highlightRr, tagRr;
    };
    QuickButtons quickBtns;
    void closeOptionsPanel();

    // ---- gestures and colour picker (sceneEditSession-gestures.cpp) ---------
    // The open radial colour picker: none while closed (openColorPicker opens
    // it, closeColorPicker in -panels.cpp folds it away). Each circle's `cir`
    // image carries `idx` (1-based position in its colour list), `color`
    // {clr, name} and, on the CHAPTER item, `extype` "chapter".
    struct PickerItem {
        std::shared_ptr<Group> group;  // 27 x 27
        std::shared_ptr<Image> cir;
    };
    std::optional<std::vector<PickerItem>> pickerItems;
    std::shared_ptr<engine::display::DisplayObject> pickerAnchor;
    // The swipe recogniser: one touch at a time on the touch surface.
    enum class SwipeAxis { None, Vertical, Horizontal };
    double swipeStartX = 0, swipeStartY = 0;
    SwipeAxis swipeAxis = SwipeAxis::None;
    bool swipeArmed = false;
    bool swipeArmedAbove = false;  // the side the touch armed on (what to dim again)
    std::optional<double> diagonalRefX;
    // Double tap on a "check" tap button; double touch and hold on the keep and marker buttons.
    std::optional<double> lastGoodTakeTapMillis;
    std::shared_ptr<engine::display::DisplayObject> lastTouchedButton;
    std::optional<double> lastButtonTouchMillis;
    engine::time::TimerId holdTimer = 0;
    // The touch surface's handler: every phase of every touch; true.
    bool onSwipeTouch(const engine::input::TouchEvent& event);
    // The tap buttons (by the target's `editType`, `editTypeExtra`); false, so
    // the tap goes on beneath.
    bool onButtonTap(const engine::input::TapEvent& event);
    // The keep ("check") and marker ("mark") buttons; false, so the touch also
    // reaches the touch surface.
    bool onButtonTouch(const engine::input::TouchEvent& event);
    void eventTouchHoldGo();
    // Kind "check": the clip colours; any other: the marker colours. Nothing
    // when the picker is already open.
    void openColorPicker(const std::shared_ptr<engine::display::DisplayObject>& anchor, const std::string& kind);
    // One circle of the picker at `angleDeg` (0 down, 90 right) from the
    // anchor; extraKind "chapter" for the CHAPTER item.
    PickerItem addPickerItem(int index, const std::shared_ptr<engine::display::DisplayObject>& anchor, double angleDeg,
                             const NamedColor& color, const std::string& kind, const std::string& extraKind = "");
    // Scale 1, then to 1.3 and back in 300 ms after 100 ms.
    void pulseControl(const std::shared_ptr<engine::display::DisplayObject>& control);
    // The corner icons' opacity fades (one running per icon).
    std::map<const engine::display::DisplayObject*, engine::time::TransitionId> iconFades_;
    std::map<const engine::display::DisplayObject*, engine::time::TransitionId> pulses_;
    void fadeIcon(const std::shared_ptr<Image>& icon, double alpha);
    // ---- controller keys, sticks, shake (sceneEditSession-remote.cpp) -------
    // The segment key's presses: engine times of the first and second press and release.
    struct KeyPress {
        std::optional<double> k1down, k1up, k2down, k2up;
    };
    struct KeyState {
        std::map<std::string, KeyPress> keys;  // by logical name; only "segment" gets records
    };
    KeyState keyState;
    // Key events of the remote; false (no key is claimed).
    bool onKey(const engine::input::KeyEvent& event);
    // 300 ms after the segment key's first release.
    void checkSegmentKey();
    void onAxisEvent(const engine::input::AxisEvent& event);
    // A shake is a cut while the shake switch is on; true.
    bool onShake(const engine::input::MotionEvent& event);
    // The key echo in the bottom bar: shown for 1000 ms, then faded in 100 ms.
    void showKeyEcho(const std::string& text);
    // ---- plug-in hook, in-progress save (sceneEditSession-plugin.cpp) -------
    // The plug-in's quick button, 5 right of the tag button's hit area; inert
    // until a session with a plug-in sets customIcon.
    void addPluginQuickButton(Group& bar, const engine::display::DisplayObject& tagHitArea);
    std::shared_ptr<engine::display::RoundedRect> pluginHitArea;  // the icon's `rr`
    // The "Custom Edit" panel in toolPanel, filled by the record's plug-in; true.
    bool openPluginPanel();
    // Writes currentSession as the in-progress file, only while the session
    // records and is not saved.
    void saveCurrentEditSession();
    // lastMarker: the marker setEdit drew last in this session.
    std::optional<TimelineMarker> getLastMarker() const;

private:
    // The steps of setEdit.
    void appendGoodTakeMark();
    std::size_t appendEntry(CutEntry entry);  // with `t` now; its index
    std::size_t resumeFromStandby(const std::string& action, CutEntry entry);
    std::optional<TimelineSection> closeSection(const std::string& kind, std::size_t entry, bool rememberCut);
    void markGoodTake(std::size_t entry, const std::optional<TimelineSection>& closed);

    // Timers and listeners this entry started; they end with the screen.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerEditSessionScenes();  // kSceneEditSession and kSceneResetEdit

// ---- relay scene (app/sceneResetEdit.cpp) -----------------------------------
// "sceneResetEdit": builds nothing; 100 ms after it has shown it enters
// "sceneEditSession", which is then built from fresh state.
void registerResetEditScene();

// ---- save summary (app/sceneEditSession-save.cpp) ---------------------------
// Whole minutes and "m " (left out when none), then whole seconds and "s":
// "2m 5s", "42s", "0s". Negative durations show as "0s".
std::string formatDuration(double ms);

// ---- plug-in hook (app/sceneEditSession-plugin.cpp) -------------------------
// What a plug-in receives from the edit screen.
struct PluginApi {
    std::function<void()> saveCurrentEditSession;
    std::function<std::optional<TimelineMarker>()> getLastMarker;
    std::function<void(const std::string& action, const std::string& extra)> setEdit;  // extra "" = none
};
// A plug-in module's openEditScreen: fills the panel for the session's record.
using PluginOpenEditScreen =
    std::function<void(Group& panel, const std::shared_ptr<EditSession>& record, const PluginApi& api)>;
// Plug-ins by code (the record's first `plugins` element, e.g. "G1"); a code
// without an entry opens the bare "Custom Edit" panel.
void registerPlugin(const std::string& code, PluginOpenEditScreen openEditScreen);
void unregisterPlugins();  // tests
// The global in-progress save: the current screen's, nothing without one.
void saveCurrentEditSession();

// The app's back key (the hook `backKey`): while a session runs it asks the
// SAVE question on the edit screen instead of leaving it; otherwise the
// framework's rule applies.
bool editSessionBackKey(const engine::input::KeyEvent& event);

}  // namespace brevola
