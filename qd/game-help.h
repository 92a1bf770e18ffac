#pragma once
// "qd.game-help": a game's help as a row of pages inside the help overlay
// "qd.ui.overlay-help". Each page shows a title and a description; the host
// game's page driver draws the rest (pictures, animations). The user moves
// with the next and previous arrows, by tapping the page, or by tapping one
// of the page dots.
//
// Loading: `qd::gameHelp()` loads the module into the application object on
// its first call (again after the object, or its hook table, was replaced) and
// returns it. Loading puts the module's `helpCreate` and `helpShow` into
// `app().custui`, so from then on the help overlay draws the pager instead of
// the UI kit's help panel. Load it after the app has installed its hook table
// (setCustUI replaces the whole table). The hooks own the module.
//
//   qd::gameHelp().open(pages, qd::HelpStyle::fromJson(style), driver);
//
// Page moves: a step (arrow or page tap) reaches at most page 5, whatever the
// number of pages; stepping further, or past the last page, calls the
// driver's `close`. Dots reach every page. The pager never hides the overlay
// itself: the driver's `close` does (its default hides the help overlay).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/native/scroll_view.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "qd/util/values.h"

namespace qd {

class App;
struct HelpPage {
    std::string title;
    std::string desc;
    static HelpPage fromJson(const Value& v);
};

// Colours are `getClr` values: six-digit hex texts or {r, g, b} lists.
struct HelpStyle {
    struct Backdrop {
        Value color = "000000";
        double alpha = 0.7;
    };
    struct Frame {
        double height = 340;
        double radius = 12;
        Value color = "222222";
    };
    struct Content {
        double radius = 8;
        Value color = "ffffff";
    };
    struct Font {
        std::string font;  // "" = the default font
        double size = 14;
        Value color = "000000";
    };
    struct Transition {
        double time = 400;  // ms of the scroll from page to page
    };
    Backdrop bkg;
    Frame frame;
    Content content;
    Font title{"", 18, "000000"};
    Font desc{"", 12, "333333"};
    Transition transition;
    // Missing fields keep the defaults above; sizes may be numbers or texts.
    static HelpStyle fromJson(const Value& v);
};

// Where one page lies inside the page scroller (x positions of its content)
// and the page's two text objects.
struct HelpPageGeometry {
    double left = 0, right = 0, center = 0;
    engine::display::WeakHandle<engine::display::Text> title;
    engine::display::WeakHandle<engine::display::Text> desc;
};

// The host game's page driver. Every operation is optional: the defaults do
// nothing, except `close`, which hides the help overlay.
class HelpPageDriver {
public:
    virtual ~HelpPageDriver() = default;
    // Once, after the overlay is built.
    virtual void init(engine::display::Group& view, engine::display::RoundedRect& frame);
    // Once per page while the overlay is built, after the page's title and description.
    virtual void create(engine::native::ScrollView& scroller, HelpPageGeometry& geometry, int index);
    // When a page is about to be shown, before the scroll.
    virtual void reset(engine::native::ScrollView& scroller, HelpPageGeometry& geometry, int index);
    // When the scroll to the page has ended.
    virtual void show(engine::native::ScrollView& scroller, HelpPageGeometry& geometry, int index);
    // Ends the help; also the backdrop's tap handler. event: the tap, nullptr when none.
    virtual bool close(const engine::input::TapEvent* event);
};

class GameHelp : public std::enable_shared_from_this<GameHelp> {
public:
    explicit GameHelp(App& app) : app_(&app) {}
    // Makes the module and installs its hooks in app.custui.
    static std::shared_ptr<GameHelp> load(App& app);

    // Keeps the three and shows "qd.ui.overlay-help".
    void open(std::vector<HelpPage> pages, HelpStyle style, std::shared_ptr<HelpPageDriver> pageDriver);

    // The overlay's steps (installed as custui.helpCreate / helpShow).
    void helpCreate(engine::display::Group& view, const engine::scene::SceneEvent& event);
    void helpShow(engine::display::Group& view, const engine::scene::SceneEvent& event);

    // The page move: the tap handler of the page area, the arrows and the dots
    // (nullptr: no tapped object). Always true.
    bool goPage(const engine::input::TapEvent* event);
    // The mouse wheel over the pages: a notch moves one page on (turned
    // towards the user) or back, among the pages a step reaches; at either
    // end it stays (the wheel never closes the help). Always true.
    bool wheelPage(const engine::input::WheelEvent& event);
    // The driver's `show` for the current page.
    void showCurrentPage();
    // A page's geometry, made on first use and cached until the overlay is
    // built again; nullptr when the scroller is missing or has no width.
    HelpPageGeometry* getpg(int page, const engine::native::ScrollView* scroller);

    // ---- state ----------------------------------------------------------------
    std::vector<HelpPage> pages;
    HelpStyle style;
    std::shared_ptr<HelpPageDriver> uiobj;
    int curPage = 1;  // 1-based
    engine::display::WeakHandle<engine::native::ScrollView> scroller;
    std::vector<engine::display::WeakHandle<engine::display::Circle>> dots;

    static constexpr int kMaxStepPage = 5;  // the last page a step reaches

private:
    HelpPageDriver& driver();
    // A tap listener that runs fn on this module while it lives (held weakly when shared).
    engine::display::TapListener tapHandler(bool (GameHelp::*fn)(const engine::input::TapEvent*));
    bool callClose(const engine::input::TapEvent* event);
    App* app_;
    std::map<int, HelpPageGeometry> geometry_;
    // Ends the timers of the previous build and of a superseded move.
    std::shared_ptr<const int> buildToken_;
    engine::time::TimerId scrollTimer_ = 0, showTimer_ = 0;
    double wheelTurn_ = 0;  // wheel units not yet a whole notch
};

// Loads the module into app() once and returns it.
GameHelp& gameHelp();

}  // namespace qd
