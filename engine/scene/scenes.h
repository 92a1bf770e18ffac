#pragma once
// Named scenes and overlays.
//
// A scene is made by a factory registered under its name ("main-intro",
// "qd.ui.overlay-settings"). Going to a scene runs, in this order:
//   1. the new scene's create (once per view: when its view does not exist),
//   2. the new scene's show "will",             the old scene's hide "will",
//   3. the transition effect over its time,
//   4. the old scene's hide "did",               the new scene's show "did",
//   5. the old scene's destroy and the removal of its view (a scene's view
//      goes on every scene change and is built again when it is entered again).
// An open overlay is hidden (hide "will"/"did", destroy) before the change.
// Overlays: at most one is shown; showing another hides the shown one first.
// An overlay's view lies in the overlay layer above every scene; a modal
// overlay swallows every touch and tap outside it. A request made while a
// transition runs is queued and runs when it ends. An unregistered name is
// logged and changes nothing.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"

namespace engine::scene {

enum class Phase { Will, Did };
const char* toString(Phase phase);  // "will", "did"

struct SceneEvent {
    std::string name;  // the scene's own name
    Phase phase = Phase::Will;
    nlohmann::json params;  // the parameters given to gotoScene/showOverlay (null when none)
    std::string parent;     // for an overlay: the name of the scene beneath it
};

// A scene. Its view exists from create until destroy.
class Scene {
public:
    virtual ~Scene() = default;
    virtual void create(const SceneEvent&) {}
    virtual void show(const SceneEvent&) {}
    virtual void hide(const SceneEvent&) {}
    virtual void destroy(const SceneEvent&) {}
    display::Group& view() { return *view_; }
    std::shared_ptr<display::Group> viewHandle() const { return view_; }
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    std::shared_ptr<display::Group> view_;
    std::string name_;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

// Effects: "fade" (out, then in), "crossFade", "zoomOutInFade", "slideLeft",
// "slideRight", "slideUp", "slideDown", "fromLeft", "fromRight", "fromTop",
// "fromBottom", "" (none).
struct SceneOptions {
    std::string effect;
    double time = 0;        // ms
    nlohmann::json params;  // handed to the scene's handlers
    bool isModal = false;   // overlays only
};

void registerScene(const std::string& name, SceneFactory factory);
bool isRegistered(const std::string& name);

// Returns false when the name is not registered (nothing changes).
bool gotoScene(const std::string& name, const SceneOptions& options = {});
bool showOverlay(const std::string& name, const SceneOptions& options = {});
void hideOverlay(const std::string& effect = "", double time = 0);
// Destroys a scene's view (not the current scene's) so that the next visit creates it again.
void removeScene(const std::string& name);

// Told when a scene has been left: after its destroy step, before its view
// goes (overlays are not scenes here). What belongs to a scene without lying
// in its view, such as an alert over it, goes with it. Listeners stay when
// the scenes are reset; whoever adds one removes it.
using LeaveListener = std::function<void(Scene& scene)>;
int addLeaveListener(LeaveListener listener);
void removeLeaveListener(int id);

std::string currentSceneName();   // "" before the first scene
std::string previousSceneName();  // "" when there is none
std::string overlayName();        // "" when no overlay is shown
Scene* currentScene();
Scene* shownOverlay();
bool inTransition();

// Drops every scene and every registration (tests).
void resetScenes();

}  // namespace engine::scene
