// "qd.game-help": the paged help drawn into the help overlay.
#include "qd/game-help.h"

#include <algorithm>

#include "engine/display/stage.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
using engine::input::TapEvent;
using engine::input::TouchEvent;
using engine::native::ScrollView;
using engine::scene::SceneEvent;

namespace {

constexpr const char* kArrowImage = "qd/img/button-play.png";

using values::member;
using values::numberOr;

// Only a string or an array replaces `out`. A missing key or a value of another kind leaves the
// default already in it, which is what keeps partly filled styles usable. Whether the text or list
// really names a colour is not checked here.
void readColour(const Value& v, const char* key, Value& out) {
    if (const Value& c = member(v, key); c.is_string() || c.is_array()) out = c;
}

void readFont(const Value& v, HelpStyle::Font& f) {
    if (const Value& font = member(v, "font"); font.is_string()) f.font = font.get<std::string>();
    f.size = numberOr(v, "size", f.size);
    readColour(v, "color", f.color);
}

bool swallowTouch(const TouchEvent&) { return true; }

}  // namespace

HelpPage HelpPage::fromJson(const Value& v) {
    return {values::toText(member(v, "title")), values::toText(member(v, "desc"))};
}

// Starts from the struct's defaults and passes the current value as the fallback of each read, so
// {"frame": {"height": 400}} changes the height and leaves the radius at 12. The title and the
// description keep their own default sizes, 18 and 12, because the fallback comes from `s` and not
// from a fresh Font.
HelpStyle HelpStyle::fromJson(const Value& v) {
    HelpStyle s;
    const Value& bkg = member(v, "bkg");
    readColour(bkg, "color", s.bkg.color);
    s.bkg.alpha = numberOr(bkg, "alpha", s.bkg.alpha);
    const Value& frame = member(v, "frame");
    s.frame.height = numberOr(frame, "height", s.frame.height);
    s.frame.radius = numberOr(frame, "radius", s.frame.radius);
    readColour(frame, "color", s.frame.color);
    const Value& content = member(v, "content");
    s.content.radius = numberOr(content, "radius", s.content.radius);
    readColour(content, "color", s.content.color);
    readFont(member(v, "title"), s.title);
    readFont(member(v, "desc"), s.desc);
    s.transition.time = numberOr(member(v, "transition"), "time", s.transition.time);
    return s;
}

// ---- the driver's defaults ------------------------------------------------------

void HelpPageDriver::init(display::Group&, display::RoundedRect&) {}
void HelpPageDriver::create(ScrollView&, HelpPageGeometry&, int) {}
void HelpPageDriver::reset(ScrollView&, HelpPageGeometry&, int) {}
void HelpPageDriver::show(ScrollView&, HelpPageGeometry&, int) {}

bool HelpPageDriver::close(const TapEvent*) {
    // The name is checked first so that a late call, made when some other overlay is up, does not
    // hide that one.
    if (engine::scene::overlayName() == kOverlayHelp) app().hideOverlay();
    return true;
}

// ---- loading and opening ----------------------------------------------------------

std::shared_ptr<GameHelp> GameHelp::load(App& app) {
    // The module has to be made by make_shared: tapHandler relies on weak_from_this, which is
    // empty for an object no shared_ptr owns.
    auto help = std::make_shared<GameHelp>(app);
    // The hooks hold the module: it lives as long as the hook table keeps them.
    app.custui.helpCreate = [help](display::Group& view, const SceneEvent& e) { help->helpCreate(view, e); };
    app.custui.helpShow = [help](display::Group& view, const SceneEvent& e) { help->helpShow(view, e); };
    return help;
}

// Holds the module weakly, because the hooks are its owners. When the hook table is replaced its
// lambdas go, the weak pointer expires and the next call loads again. The address comparison does
// the same for a new application object. The returned reference stays valid only while some owner,
// normally the hooks, remains, so don't store it.
GameHelp& gameHelp() {
    static std::weak_ptr<GameHelp> loaded;
    static const App* loadedFor = nullptr;
    App& a = app();
    auto help = loaded.lock();
    if (!help || loadedFor != &a) {
        help = GameHelp::load(a);
        loaded = help;
        loadedFor = &a;
    }
    return *help;
}

// The three fields must be set before showOverlay, because helpCreate takes no pages or style as
// arguments and reads them from here.
void GameHelp::open(std::vector<HelpPage> newPages, HelpStyle newStyle, std::shared_ptr<HelpPageDriver> pageDriver) {
    pages = std::move(newPages);
    style = std::move(newStyle);
    uiobj = std::move(pageDriver);
    app_->showOverlay(kOverlayHelp);
}

// Gives the do-nothing driver when none was passed to `open`, so callers need no null test. The
// fallback is shared by all modules and has no state.
HelpPageDriver& GameHelp::driver() {
    static HelpPageDriver fallback;
    return uiobj ? *uiobj : fallback;
}

display::TapListener GameHelp::tapHandler(bool (GameHelp::*fn)(const TapEvent*)) {
    // A shared module is captured weakly, so a listener that outlives it just returns true. A
    // module kept by value has no weak pointer, so its raw address is used and its owner must
    // outlive the listeners. While fn runs, the locked pointer keeps a shared module alive.
    std::weak_ptr<GameHelp> weak = weak_from_this();
    GameHelp* unshared = weak.expired() ? this : nullptr;  // a module its owner keeps by value
    return [weak, unshared, fn](const TapEvent& e) {
        std::shared_ptr<GameHelp> self = weak.lock();
        GameHelp* help = self ? self.get() : unshared;
        return help ? (help->*fn)(&e) : true;
    };
}

bool GameHelp::callClose(const TapEvent* event) {
    auto keep = uiobj;  // close may open the help again and replace the driver
    return (keep ? *keep : driver()).close(event);
}

// ---- building ----------------------------------------------------------------------

void GameHelp::helpShow(display::Group&, const SceneEvent&) {}

void GameHelp::helpCreate(display::Group& view, const SceneEvent&) {
    // Everything from the previous build is dropped first. The cached geometry depends on the old
    // scroller's width, and a pending scroll or show would otherwise act on the new pages.
    geometry_.clear();
    dots.clear();
    scroller.reset();
    if (scrollTimer_) engine::time::cancelTimer(scrollTimer_);
    if (showTimer_) engine::time::cancelTimer(showTimer_);
    scrollTimer_ = showTimer_ = 0;
    buildToken_ = std::make_shared<const int>(0);

    const display::ContentArea& area = display::contentArea();
    const double cx = area.screenOriginX + area.visibleWidth / 2;
    const double cy = area.screenOriginY + area.visibleHeight / 2;

    // The backdrop goes in before the frame and covers the whole visible area, so a tap outside
    // the frame ends the help through the driver's `close`.
    auto backdrop = view.addRect(cx, cy, area.visibleWidth, area.visibleHeight);
    backdrop->setFillColor(AppUtils::getClr(style.bkg.color));
    backdrop->alpha = style.bkg.alpha;
    backdrop->hitTestable = true;  // taps reach it even when drawn fully transparent
    backdrop->addTapListener(tapHandler(&GameHelp::callClose));
    backdrop->addTouchListener(swallowTouch);

    // The frame keeps 15 units free at either side and sits 10 above the centre. With the default
    // height of 340 the page area is 266 high: it starts 12 below the frame's top and leaves 62 at
    // the bottom for the arrows and dots.
    const double frameW = area.visibleWidth - 30, frameH = style.frame.height;
    const double frameY = cy - 10;
    const double frameTop = frameY - frameH / 2, frameBottom = frameY + frameH / 2;
    auto frame = view.addRoundedRect(cx, frameY, frameW, frameH, style.frame.radius);
    frame->setFillColor(AppUtils::getClr(style.frame.color));
    // Takes taps on the frame itself, so that a near miss of an arrow or a dot does not count as a
    // tap on the backdrop and close the help.
    frame->addTapListener([](const TapEvent&) { return true; });
    frame->addTouchListener(swallowTouch);

    const double areaW = frameW - 20, areaH = frameH - 74;
    const double areaY = frameTop + 12 + areaH / 2;
    auto pageArea = view.addRoundedRect(cx, areaY, areaW, areaH, style.content.radius);
    pageArea->setFillColor(AppUtils::getClr(style.content.color));

    engine::native::ScrollViewOptions so;
    so.width = areaW - 24;
    so.height = areaH;
    so.left = cx - so.width / 2;
    so.top = areaY - areaH / 2;
    // One scroller width per page, laid side by side. With a visible width of 320 the scroller is
    // 246 wide, and three pages need 738. An empty page list still gets the width of one page.
    so.contentWidth = so.width * static_cast<double>(std::max<std::size_t>(pages.size(), 1));
    so.background = std::nullopt;
    // The user can't drag the pages; they move through scrollToPosition in goPage, which keeps
    // `curPage` and the visible page in step.
    so.horizontalScrollDisabled = true;
    so.verticalScrollDisabled = true;
    so.locked = true;
    auto sc = engine::native::createScrollView(&view, so);
    sc->name = "helpScroller";
    // The same field as on the arrows, so a tap on the page itself counts as a step forward in
    // goPage.
    sc->fields["pageDiff"] = 1;
    sc->addTapListener(tapHandler(&GameHelp::goPage));
    {
        std::weak_ptr<GameHelp> weak = weak_from_this();
        GameHelp* unshared = weak.expired() ? this : nullptr;  // as tapHandler
        sc->setWheelListener([weak, unshared](const engine::input::WheelEvent& e) {
            std::shared_ptr<GameHelp> self = weak.lock();
            GameHelp* help = self ? self.get() : unshared;
            return help ? help->wheelPage(e) : true;
        });
    }
    // Part of a notch left over from an earlier showing must not count towards the first turn in
    // this one.
    wheelTurn_ = 0;
    scroller = sc;

    const double width = sc->width(), height = sc->height();
    const display::Color titleColour = AppUtils::getClr(style.title.color);
    const display::Color descColour = AppUtils::getClr(style.desc.color);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        HelpPageGeometry* g = getpg(index, sc.get());
        // Null means that the scroller has no width, which would hold for the remaining pages as
        // well, so the loop ends. The pointer stays good while later pages are added, since map
        // entries do not move.
        if (!g) break;
        auto& content = *sc->content();

        display::TextOptions to;
        to.text = pages[i].title;
        to.font = style.title.font;
        to.fontSize = style.title.size;
        to.align = display::TextAlign::Center;
        auto title = content.addText(to);
        // The title hangs down from its top edge, while the description below is anchored at its
        // bottom edge and grows upwards. Longer texts therefore extend towards the middle of the
        // page, not out of it.
        title->anchorY = 0;
        title->x = g->center;
        title->y = 12;
        title->setFillColor(titleColour);

        display::TextOptions d;
        d.text = pages[i].desc;
        d.font = style.desc.font;
        d.fontSize = style.desc.size;
        d.width = width - 25;
        d.align = display::TextAlign::Center;
        auto desc = content.addText(d);
        desc->anchorY = 1;
        desc->x = g->center;
        desc->y = height - 12;
        desc->setFillColor(descColour);

        // Both handles are stored before the driver's `create`, so the driver can reach the page's
        // texts through the geometry.
        g->title = title;
        g->desc = desc;
        driver().create(*sc, *g, index);
    }

    const double arrowY = frameBottom - 28;
    auto arrow = [&](double x, int diff) {
        auto img = view.addImage(kArrowImage, 80, 80);
        img->x = x;
        img->y = arrowY;
        img->setFillColor(1, 1, 1);
        img->alpha = 0.8;
        if (diff < 0) img->xScale = -1;
        img->name = diff < 0 ? "helpPrevious" : "helpNext";
        img->fields["pageDiff"] = diff;
        img->addTapListener(tapHandler(&GameHelp::goPage));
    };
    arrow(cx + frameW / 2 - 30, 1);
    arrow(cx - frameW / 2 + 30, -1);

    const double spacing = 18;
    // Centres the row: three pages give dots at 18 left of the centre, on it and 18 right of it.
    const double firstX = cx - spacing * (static_cast<double>(pages.size()) - 1) / 2;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto dot = view.addCircle(firstX + spacing * static_cast<double>(i), arrowY, 7);
        dot->setFillColor(0, 0, 0);
        dot->name = "helpDot";
        dot->fields["page"] = static_cast<int>(i) + 1;
        dot->addTapListener(tapHandler(&GameHelp::goPage));
        dots.emplace_back(dot);
    }

    // The first page takes the same route as a later move, which lights its dot, calls `reset` and
    // schedules `show`. The driver thus gets `create` for the pages, then `reset`, then `init`,
    // with `show` following from a timer. With no pages at all, page 1 is already past the end and
    // goPage calls `close`.
    curPage = 1;
    goPage(nullptr);
    driver().init(view, *frame);
}

// ---- moving ---------------------------------------------------------------------------

HelpPageGeometry* GameHelp::getpg(int page, const ScrollView* sc) {
    if (!sc || sc->width() <= 0) return nullptr;
    auto it = geometry_.find(page);
    if (it == geometry_.end()) {
        HelpPageGeometry g;
        const double width = sc->width();
        // Page 3 in a scroller 246 wide gets left 492, right 738 and centre 615. The page number
        // is not compared with the number of pages; callers do that.
        g.left = (page - 1) * width;
        g.right = g.left + width;
        g.center = g.left + width / 2;
        it = geometry_.emplace(page, std::move(g)).first;
    }
    return &it->second;
}

bool GameHelp::goPage(const TapEvent* event) {
    App& a = *app_;
    // An unset "delay" is written back as 0, so the variable exists for later readers. Its value
    // postpones the scroll below.
    if (a.getVariable("delay").is_null()) a.setVariable("delay", 0);
    const double delay = values::toNumberOr(a.getVariable("delay"), 0);

    display::DisplayObject* tapped = event ? event->target : nullptr;
    bool stepped = false;
    if (tapped && tapped->fields.contains("pageDiff")) {
        curPage += static_cast<int>(values::toNumberOr(tapped->fields["pageDiff"], 0));
        stepped = true;
    }
    // Stepping back from page 1 stays there, but the move still runs to the end, so the driver
    // gets `reset` and `show` again.
    if (curPage < 1) curPage = 1;
    // Only a step is capped: a dot tap from a page beyond the cap goes to its page.
    if (stepped && curPage > kMaxStepPage) {
        // With eight pages, a step forward from page 5 gives 6, which is put back to 5 and ends
        // the help.
        curPage = kMaxStepPage;
        callClose(event);
        return true;
    }
    if (tapped) {
        // A dot carries an absolute page, unlike the relative `pageDiff`, so it replaces `curPage`
        // outright.
        for (const auto& d : dots) {
            if (auto dot = d.lock(); dot && dot.get() == tapped) {
                curPage = static_cast<int>(values::toNumberOr(dot->fields["page"], curPage));
                break;
            }
        }
    }
    // The dots are dimmed before the test for the end. Stepping on from page 3 of 3 makes
    // `curPage` 4, so no dot is lit when `close` is called.
    for (const auto& d : dots) {
        if (auto dot = d.lock()) {
            dot->setFillColor(0, 0, 0);
            dot->alpha = 0.3;
        }
    }
    if (curPage > static_cast<int>(pages.size())) {
        callClose(event);
        return true;
    }
    if (curPage - 1 < static_cast<int>(dots.size())) {
        if (auto dot = dots[static_cast<std::size_t>(curPage - 1)].lock()) {
            dot->setFillColor(1, 1, 1);
            dot->alpha = 1;
        }
    }

    auto sc = scroller.lock();
    HelpPageGeometry* g = getpg(curPage, sc.get());
    if (!g) return true;
    // Holds the driver through its own `reset`, which could open the help anew and replace
    // `uiobj`.
    auto keep = uiobj;
    driver().reset(*sc, *g, curPage);

    // A new move supersedes the scroll and the show of an earlier one.
    if (scrollTimer_) engine::time::cancelTimer(scrollTimer_);
    if (showTimer_) engine::time::cancelTimer(showTimer_);
    scrollTimer_ = showTimer_ = 0;
    const double time = style.transition.time;
    // The content moves left to bring a later page into view, hence the minus: page 3 at left 492
    // scrolls to -492.
    const double target = -g->left;
    display::WeakHandle<ScrollView> weak = sc;
    auto scroll = [weak, target, time] {
        if (auto s = weak.lock()) s->scrollToPosition(target, 0, time);
    };
    if (delay <= 0) {
        scroll();
    } else {
        scrollTimer_ = engine::time::after(delay, scroll, buildToken_);
    }
    // Ten more than the transition time, so 410 with the default of 400 and no delay. The callback
    // holds a bare `this`; the token passed along, a member of the module, is what ties the timer
    // to the module's life and to this build.
    showTimer_ = engine::time::after(
        time + 10, [this] { showCurrentPage(); }, buildToken_);
    return true;
}

bool GameHelp::wheelPage(const engine::input::WheelEvent& event) {
    wheelTurn_ += event.dx != 0 ? event.dx : event.dy;
    // The cast cuts towards zero, so turning one and a half notches moves one page and the half
    // stays in `wheelTurn_` with its sign for the next event.
    const int notches = static_cast<int>(wheelTurn_ / engine::input::kWheelNotchUnits);
    if (notches == 0) return true;
    wheelTurn_ -= notches * engine::input::kWheelNotchUnits;
    // A page beyond the steps' reach (a dot's) is an end too.
    const int last = std::max({1, std::min(static_cast<int>(pages.size()), kMaxStepPage), curPage});
    // A positive turn goes back, a negative one forward: on page 2 of 8, -1 gives page 3. `last`
    // is at least 1, as std::clamp needs its bounds in order.
    const int page = std::clamp(curPage - notches, 1, last);
    if (page == curPage) return true;
    curPage = page;
    // Without an event goPage neither steps nor looks for a dot; it shows the page just set.
    goPage(nullptr);
    return true;
}

void GameHelp::showCurrentPage() {
    // The timer has fired, so its id is cleared before the driver runs; a move started from `show`
    // then does not cancel a spent id.
    showTimer_ = 0;
    auto sc = scroller.lock();
    HelpPageGeometry* g = getpg(curPage, sc.get());
    // Closing past the last page leaves `curPage` beyond the list, and there is no page to show
    // then.
    if (!g || curPage > static_cast<int>(pages.size())) return;
    auto keep = uiobj;
    driver().show(*sc, *g, curPage);
}

}  // namespace qd
