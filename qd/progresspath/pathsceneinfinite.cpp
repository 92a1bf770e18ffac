// "qd.progresspath.pathsceneinfinite": the stacked level map. Create builds
// the state from the parameters of loadinfinitepath; show adds the frame and
// touch handlers, hide removes them and lets the host clean up.
#include "qd/progresspath/pathsceneinfinite.h"

#include <algorithm>
#include <cmath>

#include "engine/display/stage.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"
#include "engine/time/easing.h"
#include "engine/time/scheduler.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/progresspath/pathmain.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::progresspath {

namespace display = engine::display;
using engine::input::TouchPhase;
using values::member;
using values::numberOr;
using values::textOr;
using values::toNumberOr;

namespace {

// Used by onFrame as the length of the elastic return.
constexpr double kBounceMs = 2000;
constexpr double kGlideAfterMs = 200;  // a release later than this after the last move does not glide
constexpr double kMaxVelocity = 4000;  // pixels per ms
// Applied once a frame whatever the frame's length: from 1 pixel per ms, 90 frames bring the speed
// below the 0.01 at which onFrame ends the glide.
constexpr double kFriction = 0.95;     // per frame

// The groups that exist, back to front; empty before buildPath has run. The pointers are valid
// only while the state holds the groups.
std::vector<display::Group*> groups(const PathState& s) {
    std::vector<display::Group*> out;
    for (const auto& g : {s.group, s.entitygroup, s.mapElemGroup}) {
        if (g) out.push_back(g.get());
    }
    return out;
}

}  // namespace

PathTouch PathTouch::from(const engine::input::TouchEvent& event) {
    return {.phase = event.phase, .y = event.y, .time = event.time, .yDelta = event.y - event.yStart};
}

// Walks the maps from the top of the stack down, with offset as the running top edge of the
// current map in map pixels. A map that cannot be loaded becomes an empty object and adds no
// height, so its neighbours close up. The state's mapdisplay, currentLevel and mapElemGroup must
// be set beforehand, because testGet, the level match and createMapElement use them.
ScanResult scanmaps(PathState& state, std::vector<PathMapPtr>& path) {
    ScanResult result;
    App& a = app();
    double offset = 0;
    for (const auto& pm : path) {
        if (!pm) continue;
        // Once only: a list handed in again keeps its folders.
        if (pm->mapdir.empty() || pm->mapdir.back() != '/') pm->mapdir += "/";
        const std::string file = pm->mapdir + "map.json";
        pm->folder = a.utils->getFileDir(file, true);
        pm->map = pm->folder ? a.utils->loadJsonFile(file) : Value();
        if (!pm->map.is_object()) {
            a.getDebugModule("def").log("progress path: no map in", pm->mapdir);
            pm->map = Value::object();
            continue;
        }
        const Value& map = pm->map;
        const double rows = numberOr(map, "height", 0);
        result.height += rows;
        // Width and tile size are overwritten by each loaded map, so the last one decides the
        // scale of the whole stack.
        result.width = numberOr(map, "width", 0);
        result.tilesize = numberOr(map, "tilewidth", 0);
        const double levelset = toNumberOr(getprop(map, "levelset"), kNoLevelSet);

        int layerCount = 0;
        const Value& layers = member(map, "layers");
        for (const auto& layer : layers.is_array() ? layers : Value::array()) {
            const std::string type = textOr(layer, "type");
            if (type == "tilelayer") {
                ++layerCount;
            } else if (type == "imagelayer") {
                state.alllayers.push_back(createImageLayer(layer, offset, pm->mapdir));
                ++layerCount;
            } else if (type == "objectgroup") {
                const Value& objects = member(layer, "objects");
                for (const auto& o : objects.is_array() ? objects : Value::array()) {
                    auto object = std::make_shared<MapObject>();
                    object->record = o;
                    object->levelDefinition = pm;
                    // At this point the object has its record and levelDefinition, but level and
                    // mapdir are still empty; a host's testGet cannot decide by them.
                    const bool claimed = state.mapdisplay && state.mapdisplay->testGet &&
                                         state.mapdisplay->testGet(*object, state);
                    if (!claimed) {
                        object->mapdir = pm->mapdir;
                        state.alllayers.push_back(createImageElement(std::move(object), offset));
                        continue;
                    }
                    const bool marker = textOr(o, "type") == "leveldisp";
                    const std::string name = textOr(o, "name");
                    // A claimed marker without a name is dropped, whereas one whose name is not a
                    // number stays as an element without a level.
                    if (marker && name.empty()) continue;
                    if (marker) {
                        // With levelset 20, the name "3" stands for level 23. Without a levelset
                        // the sum lies above ten billion, out of reach of ordinary level numbers.
                        if (auto n = values::toNumber(std::string_view(name))) object->level = levelset + *n;
                    }
                    auto element = createMapElement(object, offset, state.mapElemGroup);
                    if (object->level && state.currentLevel && *object->level == *state.currentLevel) {
                        // If several markers carry the current level, the last one scanned, which
                        // is the lowest map's, sets the start position.
                        state.currentLevelObj = element;
                    }
                    state.alllayers.push_back(std::move(element));
                }
            }
        }
        result.layers = std::max(result.layers, layerCount);
        // One entry per tile row, so that a row number leads straight to its map.
        for (int r = 0; r < static_cast<int>(rows); ++r) state.rowmap.push_back(pm);
        // Tile width also serves as row height here and in buildPath's scroll range; the two have
        // to stay alike.
        offset += rows * numberOr(map, "tilewidth", 0);
    }
    // Stable, so elements with the same top keep the order of the map's layers.
    std::stable_sort(state.alllayers.begin(), state.alllayers.end(),
                     [](const PathElementPtr& l, const PathElementPtr& r) { return l->top < r->top; });
    return result;
}

// Example: 20 tiles of 64 pixels on a visible width of 320 give scale 0.25. A safe height of 480
// is then 1920 map pixels (bottomy), and 100 rows give maxy = (6400 - 1920) * 0.25 = 1120. A
// current level marker at top 3000 starts at 3000 * 0.25 - 240 = 510, which puts it in the middle;
// the window is 2040 to 3960. Without a marker the start is 0, the top.
void buildPath(const std::shared_ptr<PathState>& statePtr, const PathParams& params, display::Group& view) {
    PathState& state = *statePtr;
    state = PathState{};
    init(state);
    state.mapdisplay = params.mapdisplay;
    state.data = params.data;
    state.currentLevel = values::toNumber(member(state.data, "currentLevel"));
    // The caller's list keeps its order, so that entering the scene again builds the same stack.
    state.paths = params.path;
    reverse(state.paths);
    // The groups come before the scan, since host-drawn elements store a handle to mapElemGroup,
    // and in this order because later groups lie above earlier ones.
    state.group = view.addGroup();
    state.entitygroup = view.addGroup();
    state.mapElemGroup = view.addGroup();

    const ScanResult scan = scanmaps(state, state.paths);
    state.width = scan.width;
    state.tilesize = scan.tilesize;
    state.height = scan.height;

    const auto& ca = display::contentArea();
    const double span = state.width * state.tilesize;
    // An empty stack has no width; scale 1 avoids the division by zero here and keeps the later
    // divisions by scale valid.
    state.scale = span > 0 ? ca.visibleWidth / span : 1;
    for (display::Group* g : groups(state)) {
        g->xScale = g->yScale = state.scale;
        g->x = ca.safeX;
    }
    state.bottomy = ca.safeHeight / state.scale;
    state.maxy = (state.height * state.tilesize - state.bottomy) * state.scale;
    state.posy = state.currentLevelObj ? state.currentLevelObj->top * state.scale - state.bottomy * state.scale / 2 : 0;
    state.posy = clampScroll(state, state.posy, true).first;
    state.visibleRectTop = std::abs(state.posy) / state.scale;
    state.visibleRectBottom = state.visibleRectTop + state.bottomy;
    moveCamera(state, state.posy);
    // moveCamera returns early if the groups already stand at the start position, so the first
    // elements are drawn here in any case; those already drawn are left alone.
    render(state);

    auto screen = view.addGroup();
    if (state.mapdisplay) {
        if (state.mapdisplay->initScreen) state.mapdisplay->initScreen(*screen);
        // The state owns the map display, which owns this function: a strong pointer would close a
        // cycle and neither would be freed. Once the scene has dropped its state, the call does
        // nothing.
        std::weak_ptr<PathState> weak = statePtr;
        state.mapdisplay->scrollToLevel = [weak](double level) {
            if (auto s = weak.lock()) scrollToLevel(*s, level);
        };
    }
}

// With maxy 1120, bottomy 1920 and scale 0.25, the lenient bound is 1120 + 240 = 1360: position
// 1400 becomes 1120 when strict and 1360 when lenient. Only the lower end of the map has this
// slack; at the top both forms stop at 0. With maxy -100 the strict range shrinks to the single
// position -100.
std::pair<double, bool> clampScroll(const PathState& state, double position, bool strict) {
    const double bound = strict ? state.maxy : state.maxy + state.bottomy / 2 * state.scale;
    // A stack shorter than the screen ends above 0: its end is also its lower edge, so that a
    // drag shows the overshoot from there instead of leaping to the lenient bound.
    const double least = std::min(0.0, state.maxy);
    double p = position;
    if (p < least) p = least;
    if (p > bound) p = bound;
    return {p, p != position};
}

void moveCamera(PathState& state, double position) {
    if (!state.group) return;
    const double newY = display::contentArea().safeY - position;
    // Runs every frame, so a shift that does not show in hundredths of a pixel ends here and
    // spares the walk over all elements.
    if (std::floor(newY * 100) == std::floor(state.group->y * 100)) return;
    for (display::Group* g : groups(state)) g->y = newY;
    // The window must follow before render, which reads it to choose the elements.
    state.visibleRectTop = std::abs(position) / state.scale;
    state.visibleRectBottom = state.visibleRectTop + state.bottomy;
    render(state);
}

bool checkRectVisible(const PathState&, const PathElement& element, double top, double bottom) {
    // Any overlap with the range: an element taller than the range (a map's
    // background) stays drawn while the window lies inside it.
    return element.top < bottom && element.bottom > top;
}

// Creates what has come into range and removes what has left it. The range is the window widened
// on both sides by bottomy * scale, so elements exist before they scroll into view: with the
// window 2040 to 3960, bottomy 1920 and scale 0.25 it is 1560 to 4440.
void render(PathState& state) {
    if (!state.group || !state.entitygroup) return;
    const double top = state.visibleRectTop - state.bottomy * state.scale;
    const double bottom = state.visibleRectBottom + state.bottomy * state.scale;
    // A copy of the handles: a host's get may change the list it was called from.
    const auto elements = state.alllayers;
    for (const auto& e : elements) {
        if (checkRectVisible(state, *e, top, bottom)) {
            // Tests the handle instead of a flag, so an object that was destroyed elsewhere is
            // built anew while its element is in range.
            if (!e->displayElem.alive() && e->render) {
                e->displayElem = e->render(*e, *state.group, *state.entitygroup, state);
            }
        } else if (auto shown = e->displayElem.lock()) {
            // The handle is weak: resetting it alone would leave the object in its group.
            shown->removeSelf();
            e->displayElem.reset();
        }
    }
}

// Jumps at once, without animation. An unknown level changes nothing; with several markers of one
// level the last in top order wins. The position is clamped strictly, so a marker near either end
// does not reach the middle.
void scrollToLevel(PathState& state, double level) {
    const auto elements = state.alllayers;
    for (const auto& e : elements) {
        if (!e->object || !e->object->level || *e->object->level != level) continue;
        state.posy = clampScroll(state, e->top * state.scale - state.bottomy * state.scale / 2, true).first;
        moveCamera(state, state.posy);
        render(state);
    }
}

// Starts a bounce only for a position outside the strict range. With maxy 1120 and a lenient bound
// of 1360, position 1400 bounces from 1360 to 1120. Above the top both ends are 0, so the bounce
// runs without visible motion.
void checkbounce(PathState& state, double position, double time) {
    const auto [strict, changed] = clampScroll(state, position, true);
    if (!changed) return;
    state.bounce = time;
    state.starty = clampScroll(state, position, false).first;
    state.moveto = strict;
}

// Records the drag without moving anything: posy stays put while the finger is down, and onFrame
// shows it shifted by ydelta. Only the release turns the drag into a new posy or a bounce.
bool touchHandler(PathState& state, const PathTouch& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            // A touch stops a running bounce where it is, since onFrame has stored each step of it
            // in posy.
            state.bounce.reset();
            state.xdelta = state.ydelta = 0;
            state._velocity = 0;
            state.trackvelocity = true;
            state._prevTime = event.time;
            // Without this, the first tracked frame would measure a speed from where the previous
            // touch ended.
            state._prevY.reset();
            state.y = event.y;
            state.lastMove = event.time;
            break;
        case TouchPhase::Moved:
            state.lastMove = event.time;
            state.ydelta = event.yDelta;
            state.y = event.y;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            // The same formula as in onFrame's drag, so the map does not leap when the finger
            // lifts. With posy 1100, yDelta -100, scale 0.25 and maxy 1120 the target is 1125: out
            // of range, so no glide follows but a bounce from 1125 to 1120.
            const double target = state.posy - event.yDelta * state.scale;
            const auto [clamped, changed] = clampScroll(state, target, true);
            if (event.time - state.lastMove > kGlideAfterMs || changed) state.scrolling = false;
            state.trackvelocity = false;
            if (!changed) state.posy = clamped;
            checkbounce(state, target, event.time);
            // The drag is now part of posy or of the bounce; a ydelta left over would be applied a
            // second time by onFrame.
            state.xdelta = state.ydelta = 0;
            break;
        }
    }
    return true;
}

// Advances one of three motions and then places the camera: while a finger is down it measures
// speed, after a release it glides, and a bounce overrides the position until its time is up.
// Touch times and frame times are subtracted from each other, so both must come from the same
// clock. The first call after show only notes the time.
void onFrame(PathState& state, double time) {
    if (!state.lastTime) {
        state.lastTime = time;
        return;
    }
    state.lastTime = time;
    if (state.trackvelocity) {
        state.scrolling = true;
        const double dt = time - state._prevTime;
        state._prevTime = time;
        if (state._prevY && dt > 0) {
            const double v = (state.y - *state._prevY) / dt;
            // A frame without a new finger position gives 0 and keeps the earlier speed; whether
            // the finger had rested before the release is judged by touchHandler from lastMove.
            if (v != 0) state._velocity = std::clamp(v, -kMaxVelocity, kMaxVelocity);
        }
        state._prevY = state.y;
    } else if (state.scrolling) {
        const double dt = time - state._prevTime;
        state._prevTime = time;
        if (std::abs(state._velocity) < 0.01) {
            state._velocity = 0;
            state.scrolling = false;
            // A glide may run out in the slack below maxy; this brings it back to the edge.
            checkbounce(state, state.posy, time);
        } else {
            state._velocity *= kFriction;
            // Minus, because a finger moving down pulls the map down and so lowers the scroll
            // position: speed 2 is slowed to 1.9 and over 16 ms takes 30.4 off posy.
            const auto [p, changed] = clampScroll(state, state.posy - state._velocity * dt, false);
            state.posy = p;
            if (changed) {
                // The glide hit the end of the lenient range. At the bottom a bounce follows; at
                // the top posy is already 0 and checkbounce does nothing. The camera moves on the
                // next frame.
                state.scrolling = false;
                checkbounce(state, state.posy, time);
                return;
            }
        }
    }
    double target = 0;
    if (state.bounce && time - *state.bounce < kBounceMs) {
        const double eased = engine::time::easing::outElastic((time - *state.bounce) / kBounceMs);
        // Not clamped, because the elastic curve swings past its end before it settles there.
        state.posy = state.starty + (state.moveto - state.starty) * eased;
        target = state.posy;
    } else {
        if (state.bounce) {
            // The curve's last frame lies a fraction short of its end: finish on it.
            state.bounce.reset();
            state.posy = state.moveto;
        }
        // Lenient, so a drag can pull the lower end up by as much as half a screen, while the top
        // edge stays firm.
        target = clampScroll(state, state.posy - state.ydelta * state.scale, false).first;
    }
    moveCamera(state, target);
}

// Strict comparisons: rectangles that merely share an edge do not overlap, such as x 0 with width
// 10 beside x 10.
bool checkOverlap(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
    return x1 < x2 + w2 && x2 < x1 + w1 && y1 < y2 + h2 && y2 < y1 + h1;
}

namespace {

// Ties the state to the scene's life: create builds it, show and hide connect and disconnect the
// handlers, destroy drops it. A hidden scene keeps its state, so showing it again continues at the
// same scroll position.
class PathSceneInfinite : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        state_ = std::make_shared<PathState>();
        // Takes every touch of the screen that nothing above it handles.
        const auto& ca = display::contentArea();
        // Added before buildPath, so the map's groups and the host's screen lie above it and come
        // first for touches.
        auto catcher = view().addRect(ca.screenOriginX + ca.visibleWidth / 2, ca.screenOriginY + ca.visibleHeight / 2,
                                      ca.visibleWidth, ca.visibleHeight);
        catcher->alpha = 0;
        catcher->hitTestable = true;
        catcher->name = "pathTouch";
        catcher_ = catcher;
        const PathParams* params = pathParams();
        // Without stored parameters an empty stack is built, which leaves the scene usable but
        // blank.
        buildPath(state_, params ? *params : PathParams{}, view());
    }

    void show(const engine::scene::SceneEvent& event) override {
        if (event.phase != engine::scene::Phase::Will || !state_) return;
        for (display::Group* g : groups(*state_)) g->visible = true;
        state_->lastTime.reset();
        // Makes a repeated show harmless: otherwise a second frame listener would advance every
        // motion twice per frame.
        removeHandlers();
        std::weak_ptr<PathState> weak = state_;
        frameListener_ = engine::time::addFrameListener([weak](const engine::time::FrameEvent& e) {
            if (auto s = weak.lock()) onFrame(*s, e.time);
        });
        if (auto catcher = catcher_.lock()) {
            display::DisplayObject* target = catcher.get();
            touchListener_ = catcher->addTouchListener([weak, target](const engine::input::TouchEvent& e) {
                auto s = weak.lock();
                if (!s) return false;
                // Binds the touch to the catcher, so the drag goes on when the finger passes over
                // other objects; the end or cancel must release it again.
                if (e.phase == TouchPhase::Began) engine::input::setTouchFocus(target, e.id);
                if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
                    engine::input::setTouchFocus(nullptr);
                }
                return touchHandler(*s, PathTouch::from(e));
            });
        }
    }

    void hide(const engine::scene::SceneEvent& event) override {
        if (event.phase != engine::scene::Phase::Will || !state_) return;
        for (display::Group* g : groups(*state_)) g->visible = false;
        if (state_->mapdisplay && state_->mapdisplay->cleanup) {
            const auto cleanup = state_->mapdisplay->cleanup;  // a copy: the host may replace it
            cleanup();
        }
        removeHandlers();
    }

    void destroy(const engine::scene::SceneEvent&) override {
        removeHandlers();
        if (state_) {
            // Detaches the groups while the state still lists them; after the reset they could no
            // longer be reached from here.
            for (display::Group* g : groups(*state_)) g->removeSelf();
        }
        state_.reset();
    }

    // Covers a scene that is deleted without destroy; after destroy the identifiers are 0 and
    // nothing happens.
    ~PathSceneInfinite() override { removeHandlers(); }

private:
    // An identifier of 0 means not registered, so this can run any number of times. A catcher that
    // no longer exists is skipped.
    void removeHandlers() {
        if (frameListener_) engine::time::removeFrameListener(frameListener_);
        frameListener_ = 0;
        if (auto catcher = catcher_.lock(); catcher && touchListener_) catcher->removeTouchListener(touchListener_);
        touchListener_ = 0;
    }

    // The lasting owner of the state: the listeners and scrollToLevel hold it weakly and fall
    // silent once it is reset.
    std::shared_ptr<PathState> state_;
    display::WeakHandle<display::Rect> catcher_;
    int frameListener_ = 0, touchListener_ = 0;
};

}  // namespace

void registerPathSceneInfinite() {
    ui::registerIfFree(kScenePathInfinite, [] { return std::make_unique<PathSceneInfinite>(); });
}

}  // namespace qd::progresspath
