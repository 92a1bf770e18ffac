// The home screen "main-intro".
#include "app/main-intro.h"

#include <array>
#include <memory>
#include <string>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneNames.h"
#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"
#include "qd/app-audio.h"
#include "qd/app-moregames.h"
#include "qd/app-utils.h"

namespace brevola {
namespace {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::time::Property;

// Builds the home screen piece by piece from create and keeps the arrows beside its sync code
// moving. build measures the screen once and hands cx, top and W to the add methods, so their
// positions count from the same point. State is shared through shell(): the title and code texts
// are left there for later changes, and connected decides whether the test-session hint, the
// arrows and the connection check appear. After that tick reschedules itself for as long as the
// screen and its arrows exist.
const display::Color kWhite{1, 1, 1, 1};

// The object runs from its present values to the given ones, so callers set the starting position,
// scale or alpha first. Time and delay are in milliseconds.
void tween(const std::shared_ptr<display::DisplayObject>& object, std::vector<ttime::PropertyTarget> values,
           double time, double delay = 0, ttime::Easing easing = ttime::easing::linear) {
    ttime::TransitionSpec anim;
    anim.values = std::move(values);
    anim.time = time;
    anim.delay = delay;
    anim.easing = easing;
    ttime::transitionTo(object, std::move(anim));
}

// Puts the position before the font, whereas whiteText takes font and size first. Titles pass
// alpha 0 and are then faded in by tween.
std::shared_ptr<display::Text> text(display::Group& group, const std::string& s, double x, double y,
                                    const std::string& font, double size, double alpha = 1) {
    return qd::whiteText(group, s, font, size, x, y, alpha);
}

// The stored sync code; "" when none is stored (an empty text counts as none).
std::string storedSyncCode() {
    // The type is tested first because get<std::string> throws on a JSON value that is not text,
    // null included.
    qd::Value v = qd::app().getProp("SYNCID");
    return v.is_string() ? v.get<std::string>() : std::string();
}

// An empty stored text counts as missing: a title2clr of "" still gives the fallback "ed5e97".
std::string propertyOr(const std::string& key, const std::string& fallback) {
    qd::Value v = qd::app().getProp(key);
    if (v.is_string() && !v.get<std::string>().empty()) return v.get<std::string>();
    return fallback;
}

// The factory in registerHomeScene makes a new object, so arrows_, index_ and life_ start afresh
// with it and end with it.
class HomeScreen : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override { build(); }

    void show(const engine::scene::SceneEvent& event) override {
        // Closes any on-screen keyboard once the screen has come in.
        if (event.phase == engine::scene::Phase::Did) engine::native::setKeyboardFocus(nullptr);
    }

private:
    void build();
    void addTitles(double cx, double top);
    void addRecordButton(double cx, double top);
    void addIconRow(double cx, double top, double W);
    void addSyncCode(double cx, double top, double W);
    void tick();
    // Pair k is one right and one left arrow: slots 0 and 3 for k = 1, slots 2 and 5 for k = 3.
    // The handles do not own the images, so both are tested.
    bool pairAlive(int k) const { return arrows_[k - 1].alive() && arrows_[k + 2].alive(); }
    // Each handle is locked on its own: an arrow that has gone is skipped and its partner still
    // fades.
    void fadePair(int k, double alpha) {
        for (int i : {k - 1, k + 2}) {
            if (auto a = arrows_[i].lock()) tween(a, {{Property::Alpha, alpha}}, 250);
        }
    }

    // Timers of this build hold it weakly: they end with the screen.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // right 1, 2, 3, then left 1, 2, 3, counted outwards from the code
    std::array<display::WeakHandle<display::Image>, 6> arrows_;
    // One past the outermost pair: the first tick finds 4, has nothing to dim and steps down to
    // pair 3.
    int index_ = 4;
};

void HomeScreen::build() {
    Shell& s = shell();
    auto& v = view();
    const auto m = ScreenMeasures::current();
    // W leaves 20 free on either side of the visible width.
    const double cx = m.cx, top = m.safeTop + 35, W = m.Wv - 40;
    // Goes first because its gradient covers the whole visible screen and the other pieces are
    // drawn over it.
    s.setupScene(v);
    s.setupSceneHelp(v);
    addTitles(cx, top);
    // The flow box.
    auto flow = v.addContainer(m.Wv, 110);
    flow->x = cx;
    // 55 is half the container's height of 110, so its upper edge lies 48 below top.
    flow->y = top + 48 + 55;
    flow->name = "flowBox";
    s.insertFlow2(*flow, -35, 800);
    addRecordButton(cx, top);
    addIconRow(cx, top, W);
    addSyncCode(cx, top, W);
    // The hidden web view of the time service.
    s.makeTimeWebView();
}

// The logo, "MOBILE", the logo mark and the second title, which the configuration can change.
void HomeScreen::addTitles(double cx, double top) {
    Shell& s = shell();
    auto& v = view();
    // Logo.
    auto logo = v.addImage("img/logotext.png", 200, 200);
    // With the anchor at the left edge and a width of 200, x = cx - 100 still centres the logo.
    logo->anchorX = 0;
    logo->x = cx - 100;
    logo->y = top - 20;
    tween(logo, {{Property::Y, top}}, 500, 100);

    // MOBILE.
    auto mobile = text(v, "MOBILE", cx + 142, top - 15, s.btnfont1, 12, 0);
    // Anchored at its right edge, so the word ends at cx + 102 whatever its width, after sliding
    // in from 40 further right.
    mobile->anchorX = 1;
    tween(mobile, {{Property::X, cx + 102}, {Property::Alpha, 0.7}}, 500, 50);

    // Logo mark.
    auto mark = v.addImage("img/logox2b.png", 40, 40);
    mark->x = cx - 110;
    mark->y = top + 2;
    // Starts at almost no size and grows after 500 ms; outBack carries the scale briefly past 1
    // before it settles.
    mark->xScale = mark->yScale = 0.01;
    mark->alpha = 0;
    tween(mark, {{Property::XScale, 1}, {Property::YScale, 1}, {Property::Alpha, 1}}, 250, 500, ttime::easing::outBack);

    // Second title, which the configuration can change.
    auto title2 = text(v, propertyOr("title2", ""), cx, top + 44, s.font1, 10, 0);
    title2->setFillColor(qd::AppUtils::getClr(propertyOr("title2clr", "ed5e97")));
    tween(title2, {{Property::Y, top + 22}, {Property::Alpha, 1}}, 500, 50);
    s.txtitle2 = title2;
}

// NEW RECORDING, which needs a sync code.
void HomeScreen::addRecordButton(double cx, double top) {
    Shell& s = shell();
    auto& v = view();
    auto record = s.createButtonBig(v, "NEW RECORDING", cx, top + 206);
    record->name = "newRecording";
    record->butt->setFillColor(qd::AppUtils::hexToRGB(s.btnclr));
    // The label moves up by 10 to make room for the hint, which lies 12 below the button's centre.
    if (!s.connected) {
        record->tx->y -= 10;
        text(v, "Try a test edit session", cx, top + 218, s.font1, 14, 0.7);
    }
    // Reads the stored code again at tap time, so one that arrived after the build is enough to go
    // on. Without a code the alert appears and the scene stays; being connected is not required.
    record->addTapListener([](const engine::input::TapEvent&) {
        Shell& s = shell();
        if (storedSyncCode().empty()) {
            qd::app().showAlert(s.name,
                                "Sync Code not found.  Make sure you are connected to the internet and try closing " +
                                    s.name + " and try restarting " + s.name + "!",
                                qd::Value::array({{{"t", "OK"}, {"main", true}}}));
            return true;
        }
        qd::app().audio->playSound("click");
        qd::app().gotoScene(kSceneStartEdit);
        return true;
    });
}

// HISTORY, HELP/INFO and SETTINGS.
void HomeScreen::addIconRow(double cx, double top, double W) {
    Shell& s = shell();
    auto& v = view();
    struct IconButton {
        const char* name;
        double x;
        const char* icon;
        double iconSize;
        const char* label;
        double labelDx;
    };
    // For W = 312 each area is 100 wide: HISTORY spans cx - 156 to cx - 56, HELP/INFO cx - 50 to
    // cx + 50 and SETTINGS cx + 55 to cx + 155, so the tap areas do not overlap.
    const double areaW = W / 3 - 4;
    const IconButton icons[] = {
        {"history", cx - W / 2 + areaW / 2, "img/baseline_view_list_white_48dp.png", 30, "HISTORY", 2},
        {"help", cx, "img/helpicon.png", 28, "HELP/INFO", 0},
        {"settings", cx + W / 2 - 1 - areaW / 2, "qd/img/button-gear2.png", 28, "SETTINGS", 0},
    };
    for (const auto& b : icons) {
        auto area = v.addRoundedRect(b.x, top + 288, areaW, 50, 6);
        // The area is there to take taps; what the user sees are the icon and the label drawn over
        // it.
        area->alpha = 0.01;
        area->name = b.name;
        auto icon = v.addImage(b.icon, b.iconSize, b.iconSize);
        icon->x = b.x;
        icon->y = top + 280;
        icon->alpha = 0.8;
        text(v, b.label, b.x + b.labelDx, top + 304, s.font1, 9, 0.7);
        // A std::string, so the tests below compare the text and not two pointers.
        const std::string which = b.name;
        if (which == "history") {
            area->addTapListener([](const engine::input::TapEvent&) {
                qd::app().audio->playSound("click");
                qd::app().gotoScene(kSceneEditList);
                return true;
            });
        } else if (which == "help") {
            area->addTapListener([](const engine::input::TapEvent&) {
                qd::app().audio->playSound("click");
                qd::app().showOverlay(kOverlayHelp);
                return true;
            });
        } else {
            // Unlike the other two, this area carries its target as fields and leaves the tap to
            // the framework's onTap.
            area->fields["gotoOverlay"] = qd::kOverlaySettings;
            area->fields["gotoOverlayOptions"] = {{"isModal", true}, {"effect", "fade"}, {"time", 400}};
            area->addTapListener([](const engine::input::TapEvent& e) { return qd::app().onTap(e); });
        }
    }
}

// The sync-code box. No code yet: one is asked for and the answer fills the
// text in. Not connected yet: arrows point at the code until the companion uses it.
void HomeScreen::addSyncCode(double cx, double top, double W) {
    Shell& s = shell();
    qd::App& a = qd::app();
    auto& v = view();
    // 35 is half the height of 70: the box runs from top + 341 to top + 411 and encloses both the
    // code and its caption.
    auto box = v.addRoundedRect(cx, top + 341 + 35, W, 70, 6);
    box->setFillColor(kWhite);
    box->alpha = 0.1;
    box->name = "syncCodeBox";
    box->addTapListener([](const engine::input::TapEvent&) { return shell().syncCodeTap(); });
    auto caption = text(v, "SYNC CODE", cx, top + 396, s.font1, 9, 0.5);
    std::string stored = storedSyncCode();
    auto code = text(v, stored, cx, top + 369, s.font1, 25, 1);
    code->name = "syncCode";
    // The shell's handle is weak and is replaced by each build, so it does not keep an old
    // screen's text alive.
    s.syncCodeText = code;

    // No code yet: ask for one; the answer fills the text in.
    if (stored.empty()) {
        s.getAccount();
        a.setProp("syncConnect", "false");
        // Cleared before the test below, so the arrows appear in this same build and not only in
        // the next one.
        s.connected = false;
        // The hidden placeholder gives the text a width, from which the arrows below take their
        // distance.
        code->setText("??????");
        code->alpha = 0;
    }

    // Not connected yet: arrows point at the code until the companion uses it.
    if (!s.connected) {
        // Sends nothing while no code is stored; in that case only the request of getAccount goes
        // out.
        s.checkSyncConnect();
        caption->setText("CONNECT TO PC/MAC | SYNC CODE");
        const display::Color tint = qd::AppUtils::hexToRGB(s.btnclr);
        for (int side = 0; side < 2; ++side) {
            for (int k = 1; k <= 3; ++k) {
                // For a code 100 wide the three arrows stand 75, 90 and 105 from its centre. The
                // distance is taken once and does not follow a later change of the text.
                double distance = code->width() / 2 + 25 + 15 * (k - 1);
                auto arrow = v.addImage("img/arrdn.png", 50, 50);
                arrow->x = side == 0 ? code->x + distance : code->x - distance;
                arrow->y = code->y;
                // The opposite turns make the arrows of both sides point inwards.
                arrow->rotation = side == 0 ? 90 : -90;
                arrow->setFillColor(tint);
                arrow->alpha = 0.3;
                arrow->name = "arrow";
                // Right arrows fill slots 0 to 2 and left ones 3 to 5, the layout pairAlive and
                // fadePair rely on.
                arrows_[side * 3 + (k - 1)] = arrow;
            }
        }
        std::weak_ptr<int> life = life_;
        // The callback holds a bare this, so it must lock life first: once the screen is destroyed
        // the lock fails and tick is not called.
        ttime::after(
            100,
            [this, life] {
                if (life.lock()) tick();
            },
            life_);
    }
}

// The lit pair moves from the outside towards the code every 250 ms; the
// innermost stays lit for 2 s.
void HomeScreen::tick() {
    if (index_ < 4) {
        // Returning without setting a new timer ends the cycle for good.
        if (!pairAlive(index_)) return;
        fadePair(index_, 0.3);
    }
    index_ -= 1;
    // The pairs light in the order 3, 2, 1, 3 and so on. With 250 ms for pairs 3 and 2 and 2000 ms
    // for pair 1, a round takes 2.5 s.
    if (index_ < 1) index_ = 3;
    if (!pairAlive(index_)) return;
    fadePair(index_, 1);
    std::weak_ptr<int> life = life_;
    ttime::after(
        index_ == 1 ? 2000 : 250,
        [this, life] {
            if (life.lock()) tick();
        },
        life_);
}

}  // namespace

// Call it once the application object has its moregames part, which is dereferenced here.
// Registering builds nothing yet; the factory makes the screen when the scene is wanted.
void registerHomeScene() {
    qd::app().moregames->app = &qd::app();
    engine::scene::registerScene(kHomeScene, [] { return std::make_unique<HomeScreen>(); });
}

}  // namespace brevola
