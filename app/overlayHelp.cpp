// The help tutorial "overlayHelp": five pages on how the app edits video while
// it is filmed, changed with the arrows, the page dots or a tap on the page,
// and the buttons to the online user guide and the welcome video.
#include "app/overlayHelp.h"
#include "app/drawHelpers.h"
#include "app/links.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/native/scroll_view.h"
#include "engine/scene/scenes.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/game-ui.h"

namespace brevola {
namespace {

namespace display = engine::display;
namespace ttime = engine::time;
using ttime::Property;

// Height of the pager and of its content. Page groups sit at half of it, 142.5, so the y values in
// buildPage and its helpers are offsets from the page's middle, negative upwards. They are fixed
// numbers and do not follow a change made here; the row of arrows and dots does.
constexpr double kPagerHeight = 285;
const display::Color kWhite{1, 1, 1, 1};
const display::Color kDotOff{0, 0, 0, 0.5};

// Packs its arguments into a transition record. Times are in milliseconds. The defaults give one
// linear run without delay; the animations that repeat for as long as the overlay stands pass 0
// iterations.
ttime::TransitionSpec tween(std::vector<ttime::PropertyTarget> values, double time, double delay = 0,
                            ttime::Easing easing = ttime::easing::linear, int iterations = 1) {
    ttime::TransitionSpec s;
    s.values = std::move(values);
    s.time = time;
    s.delay = delay;
    s.easing = easing;
    s.iterations = iterations;
    return s;
}

// A font of the style record's `font` table ("h1", "tx"); the app's text font without one.
std::string styleFont(const char* key) {
    const qd::Value& style = qd::app().style;
    // Each level is tested before it is read, and the chain stops at the first miss, so a style
    // record with no font table, or without this key, ends at font1.
    if (style.is_object() && style.contains("font") && style["font"].is_object() && style["font"].contains(key)) {
        // The entry is itself an object with the font name under "font", as in {"h1": {"font":
        // name}}; an entry of another shape also falls through to font1.
        const qd::Value& f = style["font"][key];
        if (f.is_object() && f.contains("font") && f["font"].is_string()) return f["font"].get<std::string>();
    }
    return shell().font1;
}

// Centred text for the tutorial pages. Note the order: position comes before font and size here,
// but after them in draw::addText. A wrap of 0 is the default for single lines; addCaption passes
// a real width.
std::shared_ptr<display::Text> addText(display::Group& group, const std::string& text, double x, double y,
                                       const std::string& font, double size, double alpha = 1, double wrap = 0) {
    return draw::addText(group, text, font, size, x, y, alpha, display::TextAlign::Center, wrap);
}

// Places an image in the group's own coordinates and returns it, so that callers can go on to
// rotate, tint or animate it.
std::shared_ptr<display::Image> addImage(display::Group& group, const std::string& path, double x, double y, double w,
                                         double h, double alpha = 1) {
    auto image = group.addImage(path, w, h);
    image->x = x;
    image->y = y;
    image->alpha = alpha;
    return image;
}

// The tutorial scene. build() makes the pager, the dots and the buttons once, with buildPage()
// filling all five pages up front; after that nothing is rebuilt, and changePage() only recolours
// dots and scrolls. The listeners capture this, so they rely on the scene living as long as its
// display objects.
class HelpOverlay : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override { build(); }

private:
    void build();
    void buildPage(display::Group& page, int number, double w);
    void addTitles(display::Group& page, const std::string& line1, const std::string& line2, bool smallSecond = false);
    void addCaption(display::Group& page, const std::string& caption, double w);
    void addLinkButtons(display::Group& v, double y);
    // The one routine of the arrows, the pager and the dots: a step (+1, -1, 0) or a dot's page.
    void changePage(int step, int dot = 0);

    // Page on show, counted from 1. Stepping past the last page leaves it one too high while the
    // overlay hides; build() sets it back to 1.
    int page_ = 1;
    // Width of one page, taken from the screen in build(). changePage() scrolls by it, so it must
    // equal the width used there to place the page groups.
    double pageWidth_ = 320;
    std::shared_ptr<engine::native::ScrollView> pager_;
    // The dot of page n is at index n - 1.
    std::array<std::shared_ptr<display::Circle>, kHelpPageCount> dots_;
};

void HelpOverlay::build() {
    Shell& s = shell();
    auto& v = view();
    const auto m = ScreenMeasures::current();
    pageWidth_ = m.Wv;
    page_ = 1;

    // The chrome: gradient and header.
    s.setupScene(v, true, "Brevola Overview", "");

    // The pager: five pages side by side, moved only by the program.
    const double top = m.safeTop + 56;
    engine::native::ScrollViewOptions o;
    o.left = m.left;
    o.top = top;
    o.width = m.Wv;
    o.height = kPagerHeight;
    // Room for all pages in a row: at a width of 320, five pages need 1600.
    o.contentWidth = m.Wv * kHelpPageCount;
    o.contentHeight = kPagerHeight;
    o.horizontalScrollDisabled = true;
    o.verticalScrollDisabled = true;
    o.locked = true;
    o.background = display::Color{0.1, 0.1, 0.1, 0.35};
    pager_ = engine::native::createScrollView(&v, o);
    pager_->name = "pager";
    // A tap anywhere on the page steps forward, so on the last page it closes the tutorial, just
    // as the right arrow does.
    pager_->addTapListener([this](const engine::input::TapEvent&) {
        changePage(1);
        return true;
    });
    for (int i = 1; i <= kHelpPageCount; ++i) {
        auto page = std::make_shared<display::Group>();
        // Each group's origin is the middle of its page, which lets buildPage() place things
        // around 0. At a width of 320, page 1 sits at x 160 and page 2 at 480.
        page->x = (i - 1) * m.Wv + m.Wv / 2;
        page->y = kPagerHeight / 2;
        page->name = "page" + std::to_string(i);
        pager_->add(page);
        buildPage(*page, i, m.Wv);
    }

    // Close button at the pager's top right.
    auto closeBox = v.addRect(m.left + m.Wv - 18, top + 18, 28, 28);
    closeBox->setFillColor(0, 0, 0, 0.5);
    closeBox->name = "close";
    // The listener is on the 28-wide box and not on the 14-wide icon drawn over it, to give the
    // finger a larger target.
    closeBox->addTapListener([](const engine::input::TapEvent&) {
        qd::app().hideOverlay();
        return true;
    });
    addImage(v, "qd/img/ui/close.png", closeBox->x, closeBox->y, 14, 14);

    // Arrows and page dots under the pager.
    const double row = top + kPagerHeight + 24;
    // The same picture as the right arrow, turned half a circle below.
    auto prev = addImage(v, "qd/img/button-play.png", m.left + 34, row, 30, 30, 0.5);
    prev->rotation = 180;
    prev->name = "prev";
    prev->addTapListener([this](const engine::input::TapEvent&) {
        changePage(-1);
        return true;
    });
    auto next = addImage(v, "qd/img/button-play.png", m.left + m.Wv - 34, row, 30, 30, 0.5);
    next->name = "next";
    next->addTapListener([this](const engine::input::TapEvent&) {
        changePage(1);
        return true;
    });
    for (int i = 1; i <= kHelpPageCount; ++i) {
        // The 3 is the middle one of five pages: the dots run from 36 left of centre to 36 right,
        // 18 apart. A different kHelpPageCount needs a different middle here.
        auto dot = v.addCircle(m.cx + (i - 3) * 18, row, 7);
        dot->fill = display::Paint::solid(kDotOff);
        dot->name = "dot" + std::to_string(i);
        // The number i is captured by value, since the loop variable is gone by the time of a tap.
        dot->addTapListener([this, i](const engine::input::TapEvent&) {
            changePage(0, i);
            return true;
        });
        dots_[i - 1] = dot;
    }

    addLinkButtons(v, row + 52);

    // A step of 0 stays on page 1 but colours its dot and sets the scroll position. It has to come
    // last, once the pager and the dots exist.
    changePage(0);
}

// Adds the row of link buttons: two side by side when the settings hold a welcome link, otherwise
// a single one 270 wide for the user guide.
void HelpOverlay::addLinkButtons(display::Group& v, double y) {
    Shell& s = shell();
    qd::App& a = qd::app();
    const auto m = ScreenMeasures::current();
    const qd::Value& styles = a.style;
    // A style record without button "b1" gives an empty object, so that fromJson() still receives
    // an object to read.
    qd::Value b1 = styles.is_object() && styles.contains("button") && styles["button"].is_object() &&
                           styles["button"].contains("b1")
                       ? styles["button"]["b1"]
                       : qd::Value::object();
    qd::ButtonStyle style = qd::ButtonStyle::fromJson(b1);
    style.opacity = 1;  // the button colour at full strength

    auto userGuide = [](const engine::input::TapEvent&) { return shell().onGoLink("userguide"); };
    const qd::Value& cfg = a.appSettings;
    // True only for a "welcome" object whose "link" is a non-empty string. The tests run from the
    // outside in, so each read is covered by the one before it.
    const bool welcome = cfg.is_object() && cfg.contains("welcome") && cfg["welcome"].is_object() &&
                         cfg["welcome"].contains("link") && cfg["welcome"]["link"].is_string() &&
                         !cfg["welcome"]["link"].get<std::string>().empty();
    // Captures the locals by reference, which is fine because it is called only inside this
    // method; the tap handlers passed in outlive it and therefore capture nothing.
    auto button = [&](const std::string& label, double x, double w, display::TapListener onTap) {
        qd::ButtonOptions o;
        o.w = w;
        o.x = x;
        o.y = y;
        o.color = s.btnclr;
        o.onTap = std::move(onTap);
        auto b = a.ui->newButton(v, label, style, o);
        // The name is set only if the button came with a display object.
        if (b.object) b.object->name = label;
    };
    if (welcome) {
        // Two equal widths that share what is left after 50 of spacing. At a view width of 320
        // each is 135 wide and centred 72.5 from the middle: a gap of 10 between them and 20 at
        // either side.
        const double w = (m.Wv - 50) / 2;
        button("User Guide ", m.cx - w / 2 - 5, w, userGuide);
        button("Video Overview", m.cx + w / 2 + 5, w,
               [](const engine::input::TapEvent&) { return shell().showWelcomeScreen(); });
    } else {
        button("User Guide / Instructional Videos", m.cx, 270, userGuide);
    }
}

// A dot above 0 names the page outright and step is ignored; otherwise step is added to the
// current page. Stepping back from page 1 stays there, while stepping on from page 5 gives 6 and
// closes the overlay.
void HelpOverlay::changePage(int step, int dot) {
    if (dot > 0) {
        page_ = dot;
    } else {
        page_ += step;
    }
    if (page_ < 1) page_ = 1;
    if (page_ > kHelpPageCount) {
        qd::app().hideOverlay();
        // Leaves before the dots and the pager are touched, as there is no page 6 to show.
        return;
    }
    for (int i = 0; i < kHelpPageCount; ++i) {
        if (dots_[i]) dots_[i]->fill = display::Paint::solid(i + 1 == page_ ? kWhite : kDotOff);
    }
    // The content moves left, hence the minus: page 3 at a width of 320 scrolls to -640.
    if (pager_) pager_->scrollToPosition(-(page_ - 1) * pageWidth_, 0, 300);
}

// Puts one or two heading lines at the top of a page. A single line sits at -108; with a second
// one the first moves up to -116 and the other follows at -95, or at -96 in the smaller, dimmer
// style.
void HelpOverlay::addTitles(display::Group& page, const std::string& line1, const std::string& line2,
                            bool smallSecond) {
    const std::string& heading = shell().btnfont1;
    const double y1 = line2.empty() ? -108 : -116;
    addText(page, line1, 0, y1, heading, 18);
    if (line2.empty()) return;
    if (smallSecond) {
        addText(page, line2, 0, y1 + 20, styleFont("h1"), 12, 0.6);
    } else {
        addText(page, line2, 0, y1 + 21, heading, 18);
    }
}

// Grey text at the foot of a page, wrapped 25 short of the page width so that it keeps clear of
// the edges.
void HelpOverlay::addCaption(display::Group& page, const std::string& caption, double w) {
    auto t = addText(page, caption, 0, 112, styleFont("tx"), 11, 1, w - 25);
    t->setFillColor(0.7, 0.7, 0.7);
    t->name = "caption";
}

// Fills one page group with its titles, pictures and caption. Positions count from the middle of
// the page; w is used only for wrapping the caption. A number outside 1 to 5 adds nothing, so a
// sixth page needs a case here as well as a larger kHelpPageCount.
void HelpOverlay::buildPage(display::Group& page, int number, double w) {
    Shell& s = shell();
    const std::string h1 = styleFont("h1");
    switch (number) {
        case 1: {
            addTitles(page, "Edit video", "while you record!");
            s.insertFlow(page, -52, 300);
            addCaption(page, "Create a video rough cut while you record.", w);
            break;
        }
        case 2: {
            addTitles(page, "Start Recording", "Brevola and Camera!");
            addImage(page, "img/baseline_camera_alt_white_48dp.png", 0, -16, 84, 84, 0.9);
            // The hand points at the camera's button and moves back and forth, a cycle a second.
            auto hand = addImage(page, "img/hand.png", 46, 14, 44, 44);
            hand->rotation = -30;
            // The end point is 10 left of and 10 above the start at 46, 14, so the hand nudges
            // diagonally along the way it points.
            ttime::transitionTo(hand, tween({{Property::X, 36}, {Property::Y, 4}}, 1000, 0,
                                            ttime::easing::continuousLoop, 0));
            addText(page, "Countdown: 3,2,1...", 0, 48, h1, 10, 0.6);
            addText(page, "Press RECORD", 0, 62, h1, 10, 0.6);
            addCaption(page, "Tap Start and then hit RECORD on your camera when the timer reaches ZERO.", w);
            break;
        }
        case 3: {
            addTitles(page, "Swipe to edit your video", "");
            addImage(page, "img/helpSwipe.png", -60, 0, 112, 112);
            // The phone with its record dot and the target mark that swings over it.
            addImage(page, "img/step1a2.png", 62, -34, 56, 56, 0.8);
            auto dot = addImage(page, "img/recordDot.png", 65, -51, 5, 5);
            dot->setFillColor(0.7, 0, 0);
            auto target = addImage(page, "img/target3-small.png", 75, -31, 8, 8);
            // The swing is made by sliding the anchor from 0.05 to 0.95 while x and y stay put.
            // The mark thus travels along its own axis, tilted by 21 degrees, by 0.9 of its height
            // of 8, about 7.
            target->anchorY = 0.05;
            target->rotation = 21;
            ttime::transitionTo(target, tween({{Property::AnchorY, 0.95}}, 1800, 0, ttime::easing::continuousLoop, 0));
            // The legend, each line in its arrow's colour.
            struct Line {
                const char* text;
                display::Color color;
            };
            const Line legend[] = {{"GOOD TAKE", {0.29, 0.8, 0.45}},
                                   {"BAD TAKE", {0.96, 0.33, 0.33}},
                                   {"ADD MARKER", {0.33, 0.55, 0.96}},
                                   {"PAUSE", {0.78, 0.8, 0.84}}};
            double y = 10;
            for (const auto& l : legend) {
                auto t = addText(page, l.text, 62, y, h1, 8);
                t->setFillColor(l.color);
                y += 13;
            }
            addCaption(page, "You can even do it without looking at the screen.", w);
            break;
        }
        case 4: {
            addTitles(page, "Brevola", "Generate Sequences");
            addImage(page, "img/baseline_laptop_mac_white_48dp.png", -30, -12, 104, 104, 0.8);
            addText(page, "PC/MAC", -30, 44, h1, 12, 0.8);
            // The sync icon turns once every 4 s; the plug drifts off to the right every 3 s.
            auto sync = addImage(page, "img/baseline_sync_white_48dp.png", -30, -19, 26, 26);
            // A full turn at constant speed ends where it began, so the repeat shows no jump.
            ttime::transitionTo(sync, tween({{Property::Rotation, 360}}, 4000, 0, ttime::easing::linear, 0));
            auto plug = addImage(page, "img/baseline_power_input_white_48dp.png", -30, -19, 26, 26, 0.9);
            // Alpha reaches 0 at the end of each run, which hides the leap back to the starting
            // place and size.
            ttime::transitionTo(
                plug, tween({{Property::X, 10}, {Property::XScale, 1.8}, {Property::YScale, 1.8}, {Property::Alpha, 0}},
                            3000, 0, ttime::easing::inOutSine, 0));
            addImage(page, "img/logox2b.png", 72, -12, 44, 44);
            addCaption(
                page,
                "Copy media to your computer and start " + s.name +
                    " Sequencer (PC/Mac) to generate imports for Premiere Pro, Davinci Resolve and Final Cut Pro.",
                w);
            break;
        }
        case 5: {
            addTitles(page, "Import Sequences", "Premiere, Resolve, Final Cut", true);
            addImage(page, "img/baseline_laptop_mac_white_48dp.png", 0, -24, 104, 104, 0.8);
            addText(page, "3. Import", 0, 32, styleFont("tx"), 10, 0.8);
            // The plug shows once, 1.6 s after the overlay is built.
            auto plug = addImage(page, "img/baseline_power_input_white_48dp.png", 0, -31, 30, 30, 0);
            // Starts at no size and, through the 0 passed above, fully transparent, so nothing
            // shows until the delays run out.
            plug->xScale = plug->yScale = 0;
            ttime::transitionTo(plug, tween({{Property::Alpha, 1}}, 200, 1600));
            ttime::transitionTo(plug, tween({{Property::XScale, 1.4}, {Property::YScale, 1.4}}, 150, 1600));
            // Starts at 1750, exactly when the growth to 1.4 ends (1600 + 150), so the two never
            // drive the scale together. The plug pops up too large and settles at normal size at
            // 2050.
            ttime::transitionTo(plug, tween({{Property::XScale, 1}, {Property::YScale, 1}}, 300, 1750));
            addImage(page, "img/DaVinci_Resolve_Logo_SQR.png", -26, 62, 20, 20);
            addImage(page, "img/premiereLogoX-bak.png", 0, 62, 20, 20);
            addImage(page, "img/finalCutLogoX.png", 26, 62, 23, 23);
            addCaption(page, "Easily import your rough cut sequence into your video editor. Start Editing!", w);
            break;
        }
        default: break;
    }
}

}  // namespace

// Only registers the factory; each call of it makes a new HelpOverlay, so page and dot state is
// not carried from one to the next.
void registerOverlayHelp() {
    engine::scene::registerScene(kOverlayHelp, [] { return std::make_unique<HelpOverlay>(); });
}

}  // namespace brevola
