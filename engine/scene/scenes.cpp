/*
 * Moves the app between scenes and shows at most one overlay above them, with optional timed
 * effects. Public calls go to a single SceneManager, which runs one change at a time: while busy
 * is set, further requests wait in a queue that is drained when the change ends. A change calls
 * the scenes' steps in a fixed order, animates the views, and finishes in a callback that removes
 * what has left. Any step may call resetScenes(), so code that goes on after one first compares
 * the generation it started with.
 */
#include "engine/scene/scenes.h"

#include <deque>
#include <map>

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"

namespace engine::scene {

const char* toString(Phase phase) { return phase == Phase::Will ? "will" : "did"; }

namespace {

// How a view looks at one end of an effect; the identity is the resting view.
struct Look {
    double alpha = 1, scale = 1, dx = 0, dy = 0;
    // Alpha is left out on purpose: a plain fade needs no change of position or scale, and
    // animateTo() then animates alpha alone.
    bool moves() const { return scale != 1 || dx != 0 || dy != 0; }
};

// An effect: where the entering view starts, where the leaving view ends, and
// whether the two halves run one after the other (each in half the time).
struct Effect {
    Look in, out;
    // False leaves the leaving view still beneath the entering one. The out look is used all the
    // same when there is no entering view, as when an overlay is hidden.
    bool hasOut = true;
    bool sequential = false;
};

// Fills e for a known name. For an unknown or empty name it returns false with e at the resting
// look.
bool effectByName(const std::string& name, Effect& e) {
    const auto& area = display::contentArea();
    // Slides travel the full visible size, which puts a view just outside it. With a visible width
    // of 480, slideLeft starts the entering view at x = 480 and sends the leaving one to -480.
    const double w = area.visibleWidth, h = area.visibleHeight;
    e = Effect{};
    if (name == "fade") {
        e.in.alpha = e.out.alpha = 0;
        e.sequential = true;
    } else if (name == "crossFade") {
        e.in.alpha = e.out.alpha = 0;
    } else if (name == "zoomOutInFade") {
        e.in = e.out = Look{0, 0, 0, 0};
        e.sequential = true;
    } else if (name == "slideLeft") {
        e.in.dx = w;
        e.out.dx = -w;
    } else if (name == "slideRight") {
        e.in.dx = -w;
        e.out.dx = w;
    } else if (name == "slideUp") {
        e.in.dy = h;
        e.out.dy = -h;
    } else if (name == "slideDown") {
        e.in.dy = -h;
        e.out.dy = h;
    } else if (name == "fromRight" || name == "fromLeft" || name == "fromTop" || name == "fromBottom") {
        if (name == "fromRight") e.in.dx = w;
        if (name == "fromLeft") e.in.dx = -w;
        if (name == "fromTop") e.in.dy = -h;
        if (name == "fromBottom") e.in.dy = h;
        // The entering view moves over the leaving one; hiding an overlay
        // with such an effect sends it back the way it came.
        e.out = e.in;
        e.hasOut = false;
    } else {
        return false;
    }
    return true;
}

// Views are groups at the origin; a zoom scales them about the content centre.
void applyLook(display::Group& view, const Look& look) {
    const auto& area = display::contentArea();
    view.alpha = look.alpha;
    view.xScale = view.yScale = look.scale;
    // The offset keeps the content centre fixed while scaling about the origin. With the centre at
    // 240 and scale 0.5, x is 120, and the view's point 240 lands at 120 + 240 * 0.5 = 240.
    view.x = look.dx + area.centerX() * (1 - look.scale);
    view.y = look.dy + area.centerY() * (1 - look.scale);
}

void animateTo(const std::shared_ptr<display::Group>& view, const Look& look, double delay, double time) {
    const auto& area = display::contentArea();
    time::TransitionSpec anim;
    anim.values = {{time::Property::Alpha, look.alpha}};
    // Position and scale are animated if the target is off its rest or the view is not at rest
    // now. xScale stands for both scales because applyLook() sets them together. An alpha-only
    // change keeps the spec's default easing.
    if (look.moves() || view->xScale != 1 || view->x != 0 || view->y != 0) {
        anim.values.push_back({time::Property::XScale, look.scale});
        anim.values.push_back({time::Property::YScale, look.scale});
        anim.values.push_back({time::Property::X, look.dx + area.centerX() * (1 - look.scale)});
        anim.values.push_back({time::Property::Y, look.dy + area.centerY() * (1 - look.scale)});
        anim.easing = time::easing::outQuad;
    }
    anim.time = time;
    anim.delay = delay;
    time::transitionTo(view, std::move(anim));
}

// An invisible, hit-testable rectangle over the whole screen that takes every
// touch and tap (the modal backdrop of an overlay, the blocker during effects).
std::shared_ptr<display::Rect> makeSwallower(display::Group& layer, const char* name) {
    const auto& area = display::contentArea();
    auto rect = display::make<display::Rect>(&layer, 100000.0, 100000.0);
    rect->anchorX = rect->anchorY = 0.5;
    rect->x = area.centerX();
    rect->y = area.centerY();
    rect->visible = false;
    rect->hitTestable = true;
    rect->name = name;
    rect->addTouchListener([](const input::TouchEvent&) { return true; });
    rect->addTapListener([](const input::TapEvent&) { return true; });
    return rect;
}

// Accepts null and objects already removed, so cleanup paths can call it without checking first.
void removeObject(const std::shared_ptr<display::DisplayObject>& object) {
    if (object && !object->removed()) object->removeSelf();
}

}  // namespace

// Owns the scenes and the state of the change in progress. The start functions set busy and call
// the first steps; the done callbacks given to runEffect() call the closing steps, clear busy and
// drain the queue.
class SceneManager {
public:
    static SceneManager& get() {
        static SceneManager m;
        return m;
    }

    std::map<std::string, SceneFactory> registry;
    // leaving is filled only from the start of a scene change until finishGoto() has destroyed
    // that scene.
    std::unique_ptr<Scene> current, leaving, overlay;
    std::shared_ptr<display::Rect> modalBackdrop, blocker;
    std::string previousName;
    // Set before a change calls any scene step, so a request made inside a step is queued instead
    // of starting a second change within the first.
    bool busy = false;
    std::deque<std::function<void()>> queue;
    // 0 while no effect is timed.
    time::TimerId effectTimer = 0;
    std::map<int, LeaveListener> leaveListeners;
    int nextListener = 1;
    unsigned generation = 0;  // moves on with every reset; stale steps see it and stop

    // ---- requests -------------------------------------------------------------

    bool request(const std::string& what, const std::string& name, std::function<bool()> run) {
        // Checked at the call, even if the request will wait. The registry is only emptied by
        // reset(), which empties the queue too, so makeScene() can rely on the name being there.
        if (!registry.count(name)) {
            engine::log(what + ": no scene registered as \"" + name + "\"");
            return false;
        }
        if (busy) {
            queue.push_back([run = std::move(run)] { run(); });
            // True means accepted, not done: if the factory fails when the queued request runs,
            // that is only logged.
            return true;
        }
        return run();
    }

    void drainQueue() {
        // Stops as soon as a request starts a timed effect, whose end calls this again. With three
        // scene changes queued and effects on each, the first runs and two stay behind; without
        // effects all three finish in this loop.
        while (!busy && !queue.empty()) {
            // Taken out before it runs, since it may add to the queue or clear it through a reset.
            auto next = std::move(queue.front());
            queue.pop_front();
            next();
        }
    }

    std::unique_ptr<Scene> makeScene(const std::string& name) {
        std::unique_ptr<Scene> scene;
        auto& factory = registry.at(name);
        guard("scene factory", [&] { scene = factory(); });
        // Reached when the factory gave nothing. Callers make the scene before they touch any
        // state, so a failure leaves the current scene and overlay as they were.
        if (!scene) {
            engine::log("scene \"" + name + "\" could not be made");
            return nullptr;
        }
        scene->name_ = name;
        return scene;
    }

    static void call(Scene& scene, void (Scene::*step)(const SceneEvent&), const char* where, Phase phase,
                     const nlohmann::json& params, const std::string& parent = "") {
        // parent is filled for overlay steps, with the name of the scene beneath; for scene steps
        // it stays empty.
        SceneEvent event{scene.name_, phase, params, parent};
        guard(where, [&] { (scene.*step)(event); });
    }

    std::string currentName() const { return current ? current->name_ : std::string(); }

    // Starts a timed effect, or runs `done` at once when there is none.
    // `in` starts at the effect's entering look and comes to rest; `out` goes
    // to its leaving look. Input to `layer` is blocked while it runs.
    void runEffect(const std::string& name, double time, const std::shared_ptr<display::Group>& in,
                   const std::shared_ptr<display::Group>& out, display::Group& layer, std::function<void()> done) {
        Effect e;
        bool known = effectByName(name, e);
        if (!known && !name.empty()) engine::log("scene effect \"" + name + "\" is unknown; no effect");
        if (!known || time <= 0) {
            // Runs before runEffect() returns, so the whole change may be over, and the next
            // queued one begun, by then. Callers therefore do nothing afterwards but return.
            done();
            return;
        }
        const bool both = in && out;
        // A sequential effect splits the time only when two views take part. A fade of 500 between
        // scenes fades out for 250, then in for 250; an overlay fading in alone takes the full
        // 500.
        const double half = (both && e.sequential) ? time / 2 : time;
        if (out && (e.hasOut || !in)) animateTo(out, e.out, 0, half);
        if (in) {
            // Applied at once, not after the delay, so the entering view is already hidden or off
            // screen while the leaving half plays.
            applyLook(*in, e.in);
            animateTo(in, Look{}, both && e.sequential ? half : 0, half);
        }
        blocker = makeSwallower(layer, "scene transition blocker");
        const unsigned gen = generation;
        // The end of the effect hangs on this timer, not on the transitions, so it comes even when
        // neither view is animated to its last value.
        effectTimer = time::after(time, [this, gen, done = std::move(done)] {
            if (gen != generation) return;
            effectTimer = 0;
            done();
        });
    }

    void endEffect(const std::shared_ptr<display::Group>& restingView) {
        if (effectTimer) time::cancelTimer(effectTimer);
        effectTimer = 0;
        removeObject(blocker);
        blocker.reset();
        if (restingView && !restingView->removed()) {
            // Drops whatever is left of the animation and sets the resting look exactly; otherwise
            // a transition still alive could move the view again.
            time::dropTransitions(restingView.get());
            applyLook(*restingView, Look{});
        }
    }

    // ---- scene change -----------------------------------------------------------

    bool startGoto(const std::string& name, const SceneOptions& options) {
        if (current && current->name_ == name) {
            // Already there: the scene stays; only a shown overlay goes.
            if (overlay) {
                busy = true;
                const unsigned gen = generation;
                closeOverlayNow();
                // A reset has already cleared busy and the queue, and may have been followed by a
                // new change; touching either here would disturb that one.
                if (gen != generation) return true;
                busy = false;
                drainQueue();
            }
            return true;
        }
        auto scene = makeScene(name);
        if (!scene) return false;
        busy = true;
        const unsigned gen = generation;
        // Closed while the old scene is still current, so the overlay's last events name that
        // scene as parent.
        if (overlay) closeOverlayNow();
        if (gen != generation) return true;

        leaving = std::move(current);
        // Left alone when there was no scene before, so the first change keeps the name empty.
        if (leaving) previousName = leaving->name_;
        // Already the current scene when its create step runs, so currentSceneName() gives the new
        // name there.
        current = std::move(scene);
        current->view_ = display::make<display::Group>(&display::stage().scenes());
        current->view_->name = name;
        Scene* entering = current.get();

        // Going from A to B, the steps are: B create, B show (will), A hide (will), the effect, A
        // hide (did), B show (did), A destroy. After a generation change neither entering nor
        // leaving may be used, as reset() has destroyed both.
        call(*entering, &Scene::create, "scene create", Phase::Will, options.params);
        if (gen != generation) return true;
        call(*entering, &Scene::show, "scene show", Phase::Will, options.params);
        if (gen != generation) return true;
        if (leaving) call(*leaving, &Scene::hide, "scene hide", Phase::Will, nullptr);
        if (gen != generation) return true;

        auto outView = leaving ? leaving->view_ : nullptr;
        runEffect(options.effect, options.time, entering->view_, outView, display::stage().scenes(),
                  [this, gen, params = options.params] {
                      if (gen == generation) finishGoto(params);
                  });
        return true;
    }

    void finishGoto(const nlohmann::json& params) {
        const unsigned gen = generation;
        endEffect(current ? current->view_ : nullptr);
        if (leaving) call(*leaving, &Scene::hide, "scene hide", Phase::Did, nullptr);
        if (gen != generation) return;
        if (current) call(*current, &Scene::show, "scene show", Phase::Did, params);
        if (gen != generation) return;
        if (leaving) {
            // Destroy and the leave listeners run while the view still exists, so they can still
            // reach it; only then are the view and the scene removed.
            call(*leaving, &Scene::destroy, "scene destroy", Phase::Did, nullptr);
            if (gen != generation) return;
            tellLeft(*leaving);
            if (gen != generation) return;
            removeObject(leaving->view_);
            leaving.reset();
        }
        // Cleared only once leaving is empty, because the next change stores its own scene there.
        // Draining comes last, as it may start that change right away.
        busy = false;
        drainQueue();
    }

    void tellLeft(Scene& scene) {
        const unsigned gen = generation;
        auto listeners = leaveListeners;  // a listener may remove itself
        for (auto& entry : listeners) {
            LeaveListener& listener = entry.second;
            guard("scene leave listener", [&] { listener(scene); });
            // A reset inside a listener destroys the leaving scene, so the remaining listeners
            // must not be given it.
            if (gen != generation) return;
        }
    }

    // ---- overlays --------------------------------------------------------------

    bool startShowOverlay(const std::string& name, const SceneOptions& options) {
        auto scene = makeScene(name);
        if (!scene) return false;
        busy = true;
        const unsigned gen = generation;
        // Has to come before the new backdrop is made: both overlays use modalBackdrop, and
        // closing the old one removes whatever it holds.
        if (overlay) closeOverlayNow();
        if (gen != generation) return true;

        auto& layer = display::stage().overlay();
        // Goes into the layer before the overlay's own group, whereas the effect blocker goes in
        // after the views.
        if (options.isModal) modalBackdrop = makeSwallower(layer, "modal overlay backdrop");
        overlay = std::move(scene);
        overlay->view_ = display::make<display::Group>(&layer);
        overlay->view_->name = name;
        Scene* shown = overlay.get();
        const std::string parent = currentName();

        call(*shown, &Scene::create, "overlay create", Phase::Will, options.params, parent);
        if (gen != generation) return true;
        call(*shown, &Scene::show, "overlay show", Phase::Will, options.params, parent);
        if (gen != generation) return true;

        runEffect(options.effect, options.time, shown->view_, nullptr, layer,
                  [this, gen, shown, params = options.params] {
                      if (gen != generation) return;
                      endEffect(shown->view_);
                      if (overlay.get() == shown) {
                          call(*shown, &Scene::show, "overlay show", Phase::Did, params, currentName());
                          if (gen != generation) return;
                      }
                      busy = false;
                      drainQueue();
                  });
        return true;
    }

    void startHideOverlay(const std::string& effect, double time) {
        // Hiding with nothing shown is ignored and leaves busy clear, so a drain in progress moves
        // on to the next request.
        if (!overlay) return;
        busy = true;
        const unsigned gen = generation;
        Scene* shown = overlay.get();
        call(*shown, &Scene::hide, "overlay hide", Phase::Will, nullptr, currentName());
        if (gen != generation) return;
        auto& layer = display::stage().overlay();
        // Only an out view is passed, so "fromRight" sends the overlay back out to the right over
        // the full time.
        runEffect(effect, time, nullptr, shown->view_, layer, [this, gen] {
            if (gen != generation) return;
            // No view to bring to rest: the overlay is removed next, and resetting its look would
            // make it flash back into place.
            endEffect(nullptr);
            if (overlay) {
                call(*overlay, &Scene::hide, "overlay hide", Phase::Did, nullptr, currentName());
                if (gen != generation) return;
                dropOverlay();
            }
            busy = false;
            drainQueue();
        });
    }

    // Hides the shown overlay at once (a scene change, another overlay).
    void closeOverlayNow() {
        // Needs a shown overlay and busy already set by the caller. It returns early after a reset
        // without saying so, so callers compare the generation again themselves.
        const unsigned gen = generation;
        Scene& shown = *overlay;
        const std::string parent = currentName();
        call(shown, &Scene::hide, "overlay hide", Phase::Will, nullptr, parent);
        if (gen != generation) return;
        call(shown, &Scene::hide, "overlay hide", Phase::Did, nullptr, parent);
        if (gen != generation) return;
        dropOverlay();
    }

    // The overlay's destroy and the removal of its view and backdrop.
    void dropOverlay() {
        const unsigned gen = generation;
        // The view and backdrop are still there during destroy, and are removed only afterwards.
        call(*overlay, &Scene::destroy, "overlay destroy", Phase::Did, nullptr, currentName());
        if (gen != generation) return;
        removeObject(overlay->view_);
        removeObject(modalBackdrop);
        modalBackdrop.reset();
        overlay.reset();
    }

    void reset() {
        // Moved first, so that steps still on the call stack and pending callbacks see the new
        // value and stop. The scenes get no hide or destroy step, and the leave listeners stay
        // registered.
        ++generation;
        if (effectTimer) time::cancelTimer(effectTimer);
        effectTimer = 0;
        for (auto* s : {&current, &leaving, &overlay}) {
            if (*s) removeObject((*s)->view_);
            s->reset();
        }
        removeObject(modalBackdrop);
        removeObject(blocker);
        modalBackdrop.reset();
        blocker.reset();
        registry.clear();
        queue.clear();
        previousName.clear();
        busy = false;
    }
};

namespace {
SceneManager& manager() { return SceneManager::get(); }
}  // namespace

// Registering a name again replaces the factory for later changes; a scene already made from the
// old one stays.
void registerScene(const std::string& name, SceneFactory factory) { manager().registry[name] = std::move(factory); }

bool isRegistered(const std::string& name) { return manager().registry.count(name) > 0; }

bool gotoScene(const std::string& name, const SceneOptions& options) {
    auto& m = manager();
    // Name and options are captured by copy because the request may run long after the caller's
    // values are gone.
    return m.request("gotoScene", name, [&m, name, options] { return m.startGoto(name, options); });
}

bool showOverlay(const std::string& name, const SceneOptions& options) {
    auto& m = manager();
    return m.request("showOverlay", name, [&m, name, options] { return m.startShowOverlay(name, options); });
}

void hideOverlay(const std::string& effect, double time) {
    auto& m = manager();
    // Queues by itself instead of through request(), since there is no scene name to check.
    // Whether an overlay is shown is decided when it runs, so a hide queued behind a showOverlay
    // closes that overlay.
    if (m.busy) {
        m.queue.push_back([&m, effect, time] { m.startHideOverlay(effect, time); });
        return;
    }
    m.startHideOverlay(effect, time);
}

void removeScene(const std::string& name) {
    auto& m = manager();
    auto run = [&m, name] {
        if (m.current && m.current->sceneName() == name) {
            engine::log("removeScene: \"" + name + "\" is the current scene; kept");
        } else if (m.overlay && m.overlay->sceneName() == name) {
            // Holds back requests made in the overlay's hide and destroy steps until it is gone.
            m.busy = true;
            m.closeOverlayNow();
            m.busy = false;
        }
        // Every other scene's view went with the last scene change.
    };
    if (m.busy) {
        m.queue.push_back(run);
        return;
    }
    run();
    // Runs what those steps queued. The queued path above needs no such call, because the loop
    // that runs it carries on with the queue.
    m.drainQueue();
}

int addLeaveListener(LeaveListener listener) {
    auto& m = manager();
    const int id = m.nextListener++;
    m.leaveListeners.emplace(id, std::move(listener));
    return id;
}

void removeLeaveListener(int id) { manager().leaveListeners.erase(id); }

std::string currentSceneName() { return manager().currentName(); }
std::string previousSceneName() { return manager().previousName; }
std::string overlayName() { return manager().overlay ? manager().overlay->sceneName() : std::string(); }
Scene* currentScene() { return manager().current.get(); }
Scene* shownOverlay() { return manager().overlay.get(); }
// Also true while steps run without an effect, for instance inside a scene's create.
bool inTransition() { return manager().busy; }

void resetScenes() { manager().reset(); }

}  // namespace engine::scene
