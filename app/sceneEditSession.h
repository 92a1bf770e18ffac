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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editSessionRecord.h"
#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"

namespace brevola {

using engine::display::Group;
using engine::display::Image;
using engine::display::Rect;
using engine::display::Text;

// A colour of the marker or clip colour lists.
struct NamedColor {
    std::string name;  // the name written into entries
    std::string clr;   // six hex digits
};
const std::vector<NamedColor>& markerColors();
const std::vector<NamedColor>& clipColors();

// One closed section on the strip.
struct TimelineSection {
    std::shared_ptr<Group> group;   // clipping group over the section's stretch
    std::shared_ptr<Rect> rr;       // its filled rectangle
    std::shared_ptr<Image> bloopi;  // blooper icon, when it has one
    std::size_t edit = 0;           // index into currentSession->cuts of the entry that closed it
};

// A recolourable mark on the strip (marker, good take, segment, highlight, tag).
struct TimelineMarker {
    std::shared_ptr<Group> group;         // 20 x 20
    std::shared_ptr<Image> markerImage;   // the inner, tintable image
    std::optional<std::size_t> edit;      // index of its entry; none for a tag mark ("tag")
    bool isTag = false;
};

// The strip record (field names as the screen's code uses them).
struct Timeline {
    std::shared_ptr<Group> cc;          // scrolling area, clipped, left edge to the now-point
    std::shared_ptr<Group> bar;         // the live section
    std::shared_ptr<Rect> barRect;
    std::shared_ptr<Text> barTx;        // header clock
    std::shared_ptr<Group> checkpoint;  // arrow at the last edit point
    std::shared_ptr<Text> cuttime;      // time since the last edit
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

    // ---- session clock (sceneEditSession-clock.cpp) -------------------------
    double sessionStartMillis = 0;
    double clockOffset = 0;
    std::optional<double> lastEditTime;
    std::optional<double> suspendMillis;
    std::optional<double> resumeTime;
    bool clockRunning = false;

    // ---- start and continuation (sceneEditSession-start.cpp) ----------------
    bool recordingActive = false;

    // ---- save, upload hand-over, summary (sceneEditSession-save.cpp) --------
    bool sessionSaved = false;
    std::vector<std::shared_ptr<Group>> summaryChunks;

    // ---- edit actions (sceneEditSession-actions.cpp) ------------------------
    EditState editState = EditState::Rolling;
    int cutCount = 0;
    std::optional<std::size_t> lastCutEntry;
    std::optional<TimelineSection> lastCutSection;
    std::optional<TimelineMarker> lastMarker;

    // ---- segments, highlights, clip tags (sceneEditSession-segments.cpp) ----
    int segmentCount = 0;
    int highlightCount = 0;

    // ---- panels (sceneEditSession-panels.cpp) -------------------------------
    bool autoClose = true;

    // ---- timeline strip (sceneEditSession-timeline.cpp) ---------------------
    Timeline timeline;
    std::optional<TimelineSection> lastSection;

    // ---- layout, sync overlay, options panel (sceneEditSession.cpp) ---------
    bool countdownMode = true;
    int countdownValue = 6;

    // ---- gestures and colour picker (sceneEditSession-gestures.cpp) ---------
    // ---- controller keys, sticks, shake (sceneEditSession-remote.cpp) -------
    // ---- plug-in hook, in-progress save (sceneEditSession-plugin.cpp) -------

private:
    // Timers and listeners this entry started; they end with the screen.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerEditSessionScenes();  // "sceneEditSession" and "sceneResetEdit"

}  // namespace brevola
