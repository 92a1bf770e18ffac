#pragma once
// The golf scoring plug-in "G1" of the edit screen: a scorecard for up to six
// players and eighteen holes, kept in the session record under "g1", and the
// panel that shows it in the edit screen's plug-in area (PLAYERS, SCORES and
// SHOT pages under a tab bar and a hole bar, and four full-screen pickers).
//
// Every stroke, penalty stroke and hole end adds a marker entry through the
// edit screen's edit action and completes it ("g1:<n>;", "g1:<n>;stat:done;")
// so that the desktop companion can place shot and score overlays. The record
// is a file format read by the companion: it stays JSON, and keys this module
// does not know are kept as they are.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editSessionRecord.h"
#include "app/sceneEditSession.h"
#include "engine/display/display.h"
#include "engine/native/text_field.h"
#include "engine/time/transitions.h"

namespace brevola::modG1 {

inline constexpr int kPlayers = 6;
inline constexpr int kHoles = 18;

// ---- the record (pure rules on the JSON record) -------------------------------

// The club codes in picker order; "P" is a putt, "C" a chip.
const std::vector<std::string>& clubCodes();
// A fresh player at 1-based `index`: {n, score (18 zeros), idx}; player 1 is
// named "player 1", the others "".
Value initPlayer(int index);
// A fresh record: six players, eighteen holes {idx, par "?", dist "?"}, no
// shots or stats, current hole 1, current player 1.
Value newRecord();
// Makes `g1` a whole record: a fresh one when it is not an object; otherwise
// only missing or unusable parts are filled in (a short score list padded
// with zeros, a current hole out of range brought back to 1, ...), so a valid
// record stays exactly as it is and unknown keys are kept.
void ensureRecord(Value& g1);

int currentHole(const Value& g1);    // 1..18
int currentPlayer(const Value& g1);  // 1..6
std::string playerName(const Value& g1, int player);
int holeScore(const Value& g1, int player, int hole);
// The sum of the player's 18 hole scores (not measured against par).
int playerTotal(const Value& g1, int player);
std::optional<int> holePar(const Value& g1, int hole);   // nothing while "?"
std::optional<int> holeDist(const Value& g1, int hole);  // nothing while "?"
// Several players when player 2 has a name; players 3 to 6 play no part.
bool severalPlayers(const Value& g1);
// A score against the hole's par: "E", "-1", "+2"; the number itself without a par.
std::string scoreAgainstPar(int value, std::optional<int> par);
// The stroke description's spelling of a club code ("P" "Putt", "C" "Chip").
std::string clubText(const std::string& code);
// The description of the current player's last stroke on the current hole
// ("7i / 150y", "200y", "Putt"); "SET SHOT" when there is none.
std::string lastStrokeDescription(const Value& g1);

// What the next stroke of the current player on the current hole is prepared with.
struct PendingStroke {
    std::optional<std::string> club;  // a club code
    std::optional<int> dist;          // yards
    bool operator==(const PendingStroke&) const = default;
};
// The tee shot's length on a first stroke; "P" from the stroke before par
// on; "Driver" for the first stroke of a par 4 or 5.
PendingStroke suggestStroke(const Value& g1);

// A marker entry's description: "g1:<n>;" or, for a hole end, "g1:<n>;stat:done;".
std::string markerDesc(int n, bool holeEnd);

// ---- the panel ------------------------------------------------------------------

// One player's display objects.
struct PlayerRow {
    std::shared_ptr<engine::native::TextField> textField;              // PLAYERS: name entry
    std::shared_ptr<engine::display::Text> textPlayerScoreTotal;       // PLAYERS: total
    std::shared_ptr<engine::display::Text> textPlayerName;             // SCORES: name
    std::shared_ptr<engine::display::Text> textPlayerScore;            // SCORES: score on the current hole
    std::shared_ptr<engine::display::RoundedRect> textPlayerScoreBox;  // SCORES: green flash box
};

// A labelled control of the SHOT page (its box and caption).
struct ShotControl {
    std::shared_ptr<engine::display::RoundedRect> box;
    std::shared_ptr<engine::display::Text> label;
};

// The open picker (one at most): a layer over the whole screen.
struct Picker {
    std::string kind;  // "par", "dist", "club", "score"
    std::shared_ptr<engine::display::Group> layer;
    std::string digits;                              // keypad: 0 to 3 digits entered
    std::string distmode;                            // keypad: "hole" or "player"
    int playerIdx = 0;                               // score picker: its player
    std::shared_ptr<engine::display::Text> display;  // keypad: the digits shown
};

// The display objects of one build of the panel. Its root goes when the edit
// screen removes the plug-in area, and takes the open picker and the
// "NEXT HOLE" layer with it (both lie above the whole screen, outside the area).
struct Panel {
    double W = 320, H = 320;  // the plug-in area
    std::shared_ptr<engine::display::Group> root;
    std::shared_ptr<engine::display::Group> pageStrip;  // x: +W PLAYERS, 0 SCORES, -W SHOT
    std::string btn;                                    // current page: "total", "hole", "shot", "cover"
    engine::time::TransitionId slide = 0;
    std::vector<ShotControl> tabs;  // PLAYERS, SCORES, SHOT (labels)
    std::vector<std::shared_ptr<engine::display::Rect>> tabRects;
    std::vector<PlayerRow> playerDisp;  // players 1..6
    std::shared_ptr<engine::display::Text> circleHole, circlePar, circleDist;
    bool shotBuilt = false;
    std::shared_ptr<engine::display::Text> playerName;
    ShotControl btnChip, btnClub, btnPutt, btnDist;
    std::shared_ptr<engine::display::Text> shotClub, shotDist;  // the CLUB and DISTANCE labels
    std::shared_ptr<engine::display::Text> shotCountNow, shotCountDesc, shotFinishHole;
    std::optional<Picker> picker;
    std::vector<engine::display::WeakHandle<engine::display::Group>> closing;  // pickers fading out
    std::shared_ptr<engine::display::Group> nextHoleLayer;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // owner of the panel's timers
    // Removes the picker and the "NEXT HOLE" layer at once.
    void dropLayers();
};

// The module: one for the whole run, bound by each openEditScreen to the
// session record and api it is given.
class Golf {
public:
    std::shared_ptr<EditSession> session;
    PluginApi api;
    PendingStroke pending;  // the CLUB and DISTANCE values (shotClub.val, shotDist.val)
    std::shared_ptr<Panel> panel;

    Value& g1() { return session->g1; }

    // Binds the module, creates the record when the session has none, builds
    // the panel into the plug-in area; returns the page strip.
    std::shared_ptr<engine::display::Group> openEditScreen(engine::display::Group& container,
                                                           const std::shared_ptr<EditSession>& record,
                                                           const PluginApi& pluginApi);

    // kind "shot" (SET SHOT INFO), "penalty" (the penalty question), "done" (hole end).
    void recordShot(const std::string& kind);
    void recordShotPenalty();
    void setScoreGo(int player, int value);  // value 0 = RESET
    void setParEvent(int par);
    void setDistDigit(const std::string& key);  // "0".."9" or "-"
    void goSetDist();
    void goSetClub(const std::string& code);
    void navHole(int step);  // -1 or +1
    void selectPlayer(int player);
    void textListener(int player, const std::string& text);
    void setupHole();

    // Shows a page ("total", "hole", "shot", "cover"); nothing resets only the tab highlight.
    void onTapGolfBtn(const std::optional<std::string>& type);
    void setShotButtons();
    // The pickers.
    void setPar();
    void setDist(const std::string& mode);  // "hole" or "player"
    void setClub();
    void setScore(int player);
    // Closes the open picker (shrinks and fades it) and saves.
    void closePicker();
    void closeKeyboard();

    std::string currentPage() const { return panel ? panel->btn : std::string(); }
    std::optional<std::string> openPicker() const;
    // The name fields show only with the PLAYERS page and while nothing covers the screen.
    void refreshFields();

private:
    // Appends a marker entry through the edit action and completes it; the
    // new entry's time, or nothing when the edit action added no entry (no
    // session records), in which case nothing may change.
    std::optional<double> addGolfMarker(bool holeEnd);
    void recordStroke(bool penalty);
    void endHole();
    void prepareShot();
    void save();
    void showNextHoleFlash();
    std::shared_ptr<engine::display::Group> openLayer(const std::string& kind, double dim, bool grow);
    std::vector<engine::display::WeakHandle<engine::display::DisplayObject>> nameFields() const;
    void buildTabs(engine::display::Group& origin);
    void buildHoleBar(engine::display::Group& origin);
    void buildRows();
    void buildShotPage();
};

Golf& golf();

// The plug-in entry the edit screen calls (container, session record, api).
std::shared_ptr<engine::display::Group> openEditScreen(engine::display::Group& container,
                                                       const std::shared_ptr<EditSession>& record,
                                                       const PluginApi& api);
// Registers openEditScreen under "G1" in the edit screen's plug-in registry.
void registerGolfPlugin();

}  // namespace brevola::modG1
