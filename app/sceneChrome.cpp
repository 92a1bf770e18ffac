// Scene chrome and the shared screen helpers: background and header band,
// feedback strip, button builders, the two workflow diagrams, the drifting
// lights, the text splitter, two product links and the wall clock through the
// hidden web view.
#include "app/sceneChrome.h"
#include "app/drawHelpers.h"
#include "app/links.h"
#include "app/main-ui.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/codec/json.h"
#include "engine/codec/random.h"
#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/time/transitions.h"
#include "qd/app-audio.h"
#include "qd/app-utils.h"
#include "qd/util/values.h"

namespace brevola {
namespace {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::time::Property;

const display::Color kWhite{1, 1, 1, 1};
const display::Color kBlack{0, 0, 0, 1};

// Animates properties of an object towards targets.
ttime::TransitionId tween(const std::shared_ptr<display::DisplayObject>& object,
                          std::vector<ttime::PropertyTarget> values, double time, double delay = 0,
                          ttime::Easing easing = ttime::easing::linear, std::function<void()> onComplete = {}) {
    // Each call starts a transition of its own, so one object can have several under way at once,
    // as the plug in insertFlow and the lights in doRectAni do. Two transitions on the same
    // property must not overlap in time.
    ttime::TransitionSpec anim;
    anim.values = std::move(values);
    anim.time = time;
    anim.delay = delay;
    anim.easing = easing;
    anim.onComplete = std::move(onComplete);
    return ttime::transitionTo(object, std::move(anim));
}

std::shared_ptr<display::Text> addText(display::Group& group, const std::string& text, double x, double y,
                                       const std::string& font, double size) {
    // The drawing helper takes font and size before the position, so the arguments change order
    // here.
    return draw::addText(group, text, font, size, x, y);
}

std::shared_ptr<display::Image> addImage(display::Group& group, const std::string& path, double x, double y, double w,
                                         double h) {
    auto image = group.addImage(path, w, h);
    image->x = x;
    image->y = y;
    return image;
}

// A small picture that grows in from nothing.
void growIn(const std::shared_ptr<display::DisplayObject>& o, double scale, double alpha, double time, double delay,
            ttime::Easing easing) {
    // The start values are set at once and not by the transition, so the picture is already hidden
    // while the delay runs.
    o->xScale = o->yScale = 0.01;
    o->alpha = 0;
    tween(o, {{Property::XScale, scale}, {Property::YScale, scale}, {Property::Alpha, alpha}}, time, delay, easing);
}

// The pointer that bobs over the phone picture: its reference point moves
// from 5 % to 95 % of its height and back, without end.
void addBobbingPointer(display::Group& group, double x, double y) {
    // Only the anchor is animated; x and y stay fixed. The picture is 8 high and the anchor
    // travels 0.9 of that, so it moves 7.2 units along its own axis, which is tilted by the 21
    // degrees of rotation.
    auto pointer = addImage(group, "img/target3-small.png", x, y, 8, 8);
    pointer->anchorY = 0.05;
    pointer->rotation = 21;
    ttime::TransitionSpec anim;
    anim.values = {{Property::AnchorY, 0.95}};
    anim.time = 1800;
    anim.easing = ttime::easing::continuousLoop;
    anim.iterations = 0;
    ttime::transitionTo(pointer, std::move(anim));
}

std::shared_ptr<display::Image> addRecordDot(display::Group& group, double x, double y) {
    auto dot = addImage(group, "img/recordDot.png", x, y, 5, 5);
    dot->setFillColor(0.7, 0, 0);
    return dot;
}

// A button group at (x, y): the clipping group with its rectangle and label.
std::shared_ptr<ButtonGroup> makeButtonGroup(display::Group& group, double x, double y, double w, double h) {
    // Built directly and then inserted, because addContainer would give a plain container without
    // the butt and tx fields that the button builders fill in.
    auto b = std::make_shared<ButtonGroup>(w, h);
    b->x = x;
    b->y = y;
    group.insert(b);
    return b;
}

}  // namespace

// Read afresh on each call, so a copy that a caller keeps does not follow a later change of the
// screen. cy is the centre of the content area; code that covers the visible screen uses top + Hv
// / 2 instead. With top = -40 and Hv = 560 that gives 240.
ScreenMeasures ScreenMeasures::current() {
    const auto& a = display::contentArea();
    ScreenMeasures m;
    m.cx = a.centerX();
    m.cy = a.centerY();
    m.Wv = a.visibleWidth;
    m.Hv = a.visibleHeight;
    m.left = a.screenOriginX;
    m.top = a.screenOriginY;
    m.safeTop = a.safeY;
    return m;
}

// ---- background and header ----------------------------------------------------------

std::optional<SceneHeader> Shell::setupScene(display::Group& group, bool withHeader, const std::string& title,
                                             std::optional<std::string> subtitle, display::TapListener onBack) {
    const auto m = ScreenMeasures::current();
    // 1. The background: on top of what the group holds, under what comes later.
    auto background = group.addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
    // The fill runs downwards from cc1 to cc2, two colours held by the shell.
    background->fill = display::Paint::gradient(cc1, cc2, display::Paint::Direction::Down);
    background->name = "background";
    // 2.
    if (!withHeader) return std::nullopt;

    SceneHeader header;
    // 3. The band, which takes the taps of the whole header.
    auto band = group.addRect(m.left, m.safeTop - 50, m.Wv, 50);
    // With both anchors at 0 the position names the band's top left corner. It starts 50 above
    // safeTop, which is its own height, and slides down until its upper edge lies on safeTop.
    band->anchorX = 0;
    band->anchorY = 0;
    band->setFillColor(kBlack);
    band->alpha = 0;
    band->name = "header";
    // The band ends just above full transparency: practically unseen, yet still an object that
    // takes taps. The halves in insertFlow2 have opacity 0 and set hitTestable for the same
    // purpose.
    tween(band, {{Property::Y, m.safeTop}, {Property::Alpha, 0.01}}, 150, 50, ttime::easing::outSine);
    // A handler passed by the caller replaces this one completely, the click sound included, so it
    // has to play its own sound if it wants one.
    if (!onBack) {
        onBack = [](const engine::input::TapEvent&) {
            qd::app().audio->playSound("click");
            qd::app().goHome();
            return true;
        };
    }
    band->addTapListener(std::move(onBack));
    header.band = band;

    // 4. Back arrow.
    auto back = addImage(group, "img/circle-back.png", m.left + 20, m.safeTop + 25, 28, 28);
    // The arrow gets no listener; a tap on it is meant for the band beneath, as is a tap on the
    // title or the logo.
    growIn(back, 1, 0.65, 200, 100, ttime::easing::outSine);

    // 5. The title group.
    auto cc = group.addContainer(m.Wv, 50);
    cc->anchorX = 0;
    cc->x = m.left + 40;
    cc->y = m.safeTop + 25;
    header.cc = cc;
    // Children are placed from the group's centre although the group itself is placed by its left
    // edge. With Wv = 320 this is -158, which lies 42 units from the screen's left edge: 40 for
    // the group and 2 inside it.
    const double inside = -m.Wv / 2 + 2;  // 2 units inside the group's left edge

    // 6. Title: slides in from beyond the left edge (where it is clipped away).
    display::TextOptions to;
    to.text = title;
    to.font = btnfont1;
    to.fontSize = 18;
    auto t1 = cc->addText(to);
    t1->setFillColor(kWhite);
    t1->anchorX = 0;
    // The width is only known once text and font are set, so this follows addText. With Wv = 320
    // and a title 60 wide, x is -220 and the text ends exactly at the clipping edge, -160.
    t1->x = -m.Wv / 2 - t1->width();
    t1->alpha = 0;
    tween(t1, {{Property::X, inside}, {Property::Alpha, 1}}, 100, 300, ttime::easing::outSine);
    header.t1 = t1;

    // 7. Subtitle (an empty one too).
    if (subtitle) {
        display::TextOptions so;
        so.text = *subtitle;
        so.font = font1;
        so.fontSize = 9;
        so.y = t1->y + 16;
        auto t2 = cc->addText(so);
        t2->setFillColor(kWhite);
        t2->anchorX = 0;
        t2->x = -m.Wv / 2 - t2->width();
        t2->alpha = 0;
        // Starts 150 after the title's slide, so the two lines come in one after the other.
        tween(t2, {{Property::X, inside}, {Property::Alpha, 0.5}}, 100, 450, ttime::easing::outSine);
        header.t2 = header.sname = t2;
        // The resting place is taken from the transition's target, because t2->x still holds the
        // start position outside the edge.
        header.gox = inside;
    }

    // 8. Logo at the band's right end.
    auto logo = addImage(group, "img/logox2b.png", m.left + m.Wv - 30, m.safeTop + 25, 33, 33);
    growIn(logo, 1, 1, 100, 400, ttime::easing::linear);
    return header;
}

void Shell::setupSceneHelp(display::Group& group, bool inContainer) {
    const auto m = ScreenMeasures::current();
    // The strip is 35 high and placed by its centre, so half of that is taken off to put its lower
    // edge on the screen's. With top = 0 and Hv = 480, y is 462.5.
    double x = m.cx, y = m.top + m.Hv - 35.0 / 2;
    if (inContainer) {
        // Inside a container positions count from its centre, so the lower edge is at half the
        // height. A container 100 high puts the strip at y = 32.5. Its height must therefore be
        // settled before this call.
        x = 0;
        y = group.height() / 2 - 35.0 / 2;
    }
    auto strip = group.addRect(x, y, m.Wv, 35);
    strip->setFillColor(kBlack);
    strip->alpha = 0.2;
    strip->name = "feedback";
    // The link name travels on the strip itself, since the listener hands onGoLink nothing but the
    // event.
    strip->fields["link"] = "comments";
    strip->addTapListener([](const engine::input::TapEvent& e) { return shell().onGoLink(e); });
    auto label = addText(group, "COMMENTS / QUESTIONS / PROBLEMS", x, y, font1, 8);
    label->alpha = 0.8;
}

// ---- buttons ------------------------------------------------------------------------

std::shared_ptr<ButtonGroup> Shell::createButton(display::Group& group, const std::string& text, double x, double y,
                                                 double delay) {
    auto b = makeButtonGroup(group, x, y, 280, 60);
    auto rect = b->addRoundedRect(0, 0, 280, 60, 10);
    rect->setFillColor(kWhite);
    auto label = addText(*b, text, 0, 0, font1, 17);
    b->butt = rect;
    b->tx = label;
    // The rectangle grows from 0.7 while the label shrinks from 1.9, and both meet at size 1. The
    // group clips at 280 x 60, so a label 200 wide, 380 at the start, is cut at the sides until it
    // has shrunk.
    rect->alpha = 0;
    rect->xScale = rect->yScale = 0.7;
    label->alpha = 0;
    label->xScale = label->yScale = 1.9;
    // The fixed 200 comes on top of the caller's delay: a delay of 100 starts both parts at 300
    // and has them finished at 450.
    const double at = delay + 200;
    tween(rect, {{Property::Alpha, 0.15}, {Property::XScale, 1}, {Property::YScale, 1}}, 150, at,
          ttime::easing::outQuad);
    tween(label, {{Property::Alpha, 0.8}, {Property::XScale, 1}, {Property::YScale, 1}}, 150, at,
          ttime::easing::outQuad);
    return b;
}

std::shared_ptr<ButtonGroup> Shell::createButtonBig(display::Group& group, const std::string& text, double x, double y,
                                                    double delay) {
    const auto m = ScreenMeasures::current();
    // Follows the screen instead of the fixed 280 of createButton. Centred on a screen 320 wide,
    // the button is 280 wide and leaves 20 on each side.
    const double w = m.Wv - 40;
    auto b = makeButtonGroup(group, x, y, w, 85);
    auto rect = b->addRoundedRect(0, 0, w, 85, 6);
    rect->setFillColor(kWhite);
    b->butt = rect;
    b->tx = addText(*b, text, 0, 0, btnfont1, 22);
    // The whole group fades in, so rectangle and label keep their own opacity and a caller may
    // change either without disturbing the fade.
    b->alpha = 0;
    tween(b, {{Property::Alpha, 1}}, 150, delay + 200, ttime::easing::outQuad);
    return b;
}

std::shared_ptr<ButtonGroup> Shell::createButtonBig2(display::Group& group, const std::string& text, double x, double y,
                                                     double delay) {
    const auto m = ScreenMeasures::current();
    const double w = m.Wv;
    auto b = makeButtonGroup(group, x, y, w, 85);
    auto rect = b->addRect(0, 0, w, 85);
    rect->setFillColor(kWhite);
    b->butt = rect;
    // The label sits 20 below the centre of the 85 high button, which leaves the space above it
    // free.
    auto label = addText(*b, text, 0, 20, btnfont1, 18);
    b->tx = label;
    // The lines are 1 high and placed by their centre, hence the half unit inwards. The upper one
    // sits at -42 and covers -42.5 to -41.5, just inside the clipping edge; on the edge itself
    // half of it would be cut off.
    for (double edge : {-85.0 / 2 + 0.5, 85.0 / 2 - 0.5}) {
        auto line = b->addRect(0, edge, w, 1);
        line->setFillColor(kWhite);
        line->alpha = 0.3;
    }
    b->alpha = 0;
    label->alpha = 0.5;
    label->xScale = label->yScale = 0.4;
    const double at = delay + 200;
    tween(b, {{Property::Alpha, 1}}, 150, at, ttime::easing::outQuad);
    tween(label, {{Property::Alpha, 1}, {Property::XScale, 1}, {Property::YScale, 1}}, 150, at, ttime::easing::outQuad);
    return b;
}

// ---- workflow diagrams ------------------------------------------------------------------

FlowDiagram Shell::insertFlow(display::Group& group, double top, double delay) {
    // All places are in the group's own coordinates: three columns at x = -105, 0 and 105, with
    // each y counted from top. Parts that are not stored in f can later be reached only through
    // the group.
    FlowDiagram f;
    f.tx1 = addText(group, "1. Record/Edit", -105, top, font1, 10);
    f.tx2 = addText(group, "2. Process Media", 0, top, font1, 10);
    f.tx3 = addText(group, "3. Edit Video", 105, top, font1, 10);

    f.step1 = addImage(group, "img/step1a2.png", -105, top + 40, 55, 55);
    f.step1->alpha = 0.7;
    addRecordDot(group, -102, top + 23);
    addBobbingPointer(group, -92, top + 43);

    f.step2 = addImage(group, "img/baseline_laptop_mac_white_48dp.png", 0, top + 8, 50, 50);
    // With the anchor at its upper edge the picture spans top + 8 to top + 58, so the logo at top
    // + 29 lies over its upper half.
    f.step2->anchorY = 0;
    f.step2->alpha = 0.7;
    f.step2ani = addImage(group, "img/logox2b.png", 0, top + 29, 16, 16);
    growIn(f.step2ani, 1, 1, 150, delay + 150, ttime::easing::linear);

    auto arrow1 = addImage(group, "qd/img/button-back.png", -65, top + 30, 33, 33);
    // The arrow picture is the one for going back, so half a turn makes it point on to the next
    // step. The second arrow is treated alike but starts 400 later and travels further, from 25 to
    // 55.
    arrow1->rotation = 180;
    arrow1->alpha = 0;
    tween(arrow1, {{Property::X, -55}, {Property::Alpha, 0.15}}, 200, delay);
    auto arrow2 = addImage(group, "qd/img/button-back.png", 25, top + 30, 33, 33);
    arrow2->rotation = 180;
    arrow2->alpha = 0;
    tween(arrow2, {{Property::X, 55}, {Property::Alpha, 0.15}}, 200, delay + 400);

    auto laptop = addImage(group, "img/baseline_laptop_mac_white_48dp.png", 105, top + 8, 50, 50);
    laptop->anchorY = 0;
    laptop->alpha = 0.7;
    auto plug = addImage(group, "img/baseline_power_input_white_48dp.png", 105, top + 32, 27, 27);
    plug->alpha = 0;
    plug->xScale = plug->yScale = 0;
    tween(plug, {{Property::Alpha, 1}}, 200, delay + 600);
    tween(plug, {{Property::XScale, 1.4}, {Property::YScale, 1.4}}, 150, delay + 600);
    // The shrinking begins at delay + 750, exactly when the growth to 1.4 that began at delay +
    // 600 and lasts 150 is over. If one of these numbers changes, the others must follow, or two
    // transitions would drive the same scale at once.
    tween(plug, {{Property::XScale, 1}, {Property::YScale, 1}}, 300, delay + 750);
    addImage(group, "img/DaVinci_Resolve_Logo_SQR.png", 105, top + 63, 16, 16);
    addImage(group, "img/premiereLogoX-bak.png", 125, top + 63, 16, 16);
    addImage(group, "img/finalCutLogoX.png", 85, top + 63, 19, 19);

    // The first box covers x from -138.5 to -53.5, under the first column; the second covers -50
    // to 140, under the other two.
    for (auto [x, w, label] : {std::tuple{-96.0, 85.0, "MOBILE"}, std::tuple{45.0, 190.0, "PC/MAC"}}) {
        auto box = group.addRoundedRect(x, top + 87, w, 18, 3);
        box->setFillColor(kWhite);
        box->alpha = 0.1;
        addText(group, label, x, top + 87, font1, 8);
    }
    return f;
}

void Shell::insertFlow2(display::Group& group, double /*top*/, double delay) {
    // The layout is worked out once from the group's present size, so that must be settled before
    // the call. With w = 300 the halves are 150 wide, centred at -75 and 75, and meet at 0.
    const double w = group.width(), h = group.height();

    // The two halves take the taps; everything drawn over them lets taps through.
    auto left = group.addRect(-w / 4, 0, w / 2, h);
    left->alpha = 0;
    // Keeps the fully transparent half open to taps.
    left->hitTestable = true;
    left->name = "flowLeft";
    left->addTapListener([](const engine::input::TapEvent&) {
        qd::app().showAlert("Record & Edit",
                            "Click the blue 'NEW RECORDING' button to get started with Brevola.  To learn more "
                            "about Brevola, click the help/info button.\r\n",
                            qd::Value::array({"OK"}));
        return true;
    });
    auto right = group.addRect(w / 4, 0, w / 2, h);
    right->alpha = 0;
    right->hitTestable = true;
    right->name = "flowRight";
    // The shell is looked up when the tap comes instead of being captured, so the listener holds
    // no pointer to it.
    right->addTapListener([](const engine::input::TapEvent&) { return shell().syncCodeTap(); });

    auto live = addText(group, "LIVE Record & Edit", -w / 4, -h / 2 + 8, btnfont1, 10);
    // y now names the caption's upper edge, 8 below the top of the group whatever the font's
    // height.
    live->anchorY = 0;
    live->alpha = 0.9;
    auto phone = addImage(group, "img/step1a2.png", -w / 4, 10, 60, 60);
    phone->alpha = 0.8;
    addRecordDot(group, -w / 4 + 4, -9);
    addBobbingPointer(group, -w / 4 + 14, 12.9);

    auto quick = addText(group, "Quick Sequence Import", w / 4, -h / 2 + 8, btnfont1, 10);
    quick->anchorY = 0;
    quick->alpha = 0.9;
    auto download = addText(group, "PC/MAC DOWNLOAD", w / 4, h / 2 - 11, font1, 8);
    // Here y names the lower edge, which keeps the caption 11 above the bottom of the group.
    download->anchorY = 1;
    download->alpha = 0.7;
    auto laptop = addImage(group, "img/baseline_laptop_mac_white_48dp.png", w / 4, -30, 69, 69);
    laptop->anchorY = 0;
    laptop->alpha = 0.8;
    auto plug = addImage(group, "img/baseline_power_input_white_48dp.png", w / 4 + 1, 8, 60, 32);
    // The plug starts first and is still growing when the three logos follow at 280, 290 and 300
    // after the delay. The outBack easing goes a little beyond the target size and then settles on
    // it.
    growIn(plug, 0.8, 0.7, 400, delay + 150, ttime::easing::outBack);
    growIn(addImage(group, "img/DaVinci_Resolve_Logo_SQR.png", w / 4 + 1, -4.9, 10, 10), 1, 1, 250, delay + 290,
           ttime::easing::outBack);
    growIn(addImage(group, "img/premiereLogoX-bak.png", w / 4 + 13.9, -6, 10, 10), 1, 1, 250, delay + 300,
           ttime::easing::outBack);
    growIn(addImage(group, "img/finalCutLogoX.png", w / 4 - 13, -6, 12, 12), 1, 1, 250, delay + 280,
           ttime::easing::outBack);

    // Drawn last, over the border between the halves and without a listener, so a tap on it counts
    // for the half beneath that point.
    auto arrow = addImage(group, "qd/img/button-back.png", 0, 0, 50, 50);
    arrow->setFillColor(kWhite);
    arrow->alpha = 0.2;
    arrow->rotation = 180;
}

// ---- drifting lights ------------------------------------------------------------------

void Shell::addRectAni(display::Group& group, const std::shared_ptr<display::DisplayObject>& button) {
    if (!button) return;
    // The container clips the lights and is 10 lower than the button, so they stay 5 units away
    // from its upper and lower edges when both are placed by their centre. It is inserted now and
    // therefore lies above what the group already holds.
    auto box = group.addContainer(button->width(), button->height() - 10);
    box->x = button->x;
    box->y = button->y;
    for (int i = 0; i < 30; ++i) {
        auto light = std::make_shared<LightRect>(70, 20);
        light->setFillColor(kWhite);
        // A weak handle: the lights do not keep the button alive, and doRectAni stops once it is
        // gone.
        light->butt = button;
        box->insert(light);
        doRectAni(light);
    }
}

// One run places a light at random, lets it drift and fade, and calls itself again when the drift
// ends. The loop has no other stop than the early returns: a light that is null, has no width or
// was removed, or a button that no longer exists, is simply not scheduled again.
void Shell::doRectAni(const std::shared_ptr<LightRect>& rect) {
    // 1.
    if (!rect || rect->width() <= 0 || rect->removed()) return;
    auto button = rect->butt.lock();
    if (!button) return;
    namespace codec = engine::codec;
    // 2.
    double initialDelay = 0;
    // The random delay spreads the first appearance of the lights, which are all created in the
    // same moment. Later runs start without a pause.
    if (!rect->started) {
        rect->started = true;
        initialDelay = double(codec::randomInteger(0, 1500));
    }
    // 3.
    const double bw = button->width(), bh = button->height();
    rect->x = double(codec::randomInteger(std::int64_t(std::ceil(-bw / 2)), std::int64_t(std::floor(bw / 2))));
    // Rounding inwards keeps the whole number within the button: a height of 85 gives -42 to 42.
    // The container is lower than that, so a light near the edge is partly cut.
    rect->y = double(codec::randomInteger(std::int64_t(std::ceil(-bh / 2)), std::int64_t(std::floor(bh / 2))));
    // Whole tenths from 0.5 to 1, drawn separately for each direction, so a light is 35 to 70 wide
    // and 10 to 20 high.
    rect->xScale = double(codec::randomInteger(5, 10)) / 10;
    rect->yScale = double(codec::randomInteger(5, 10)) / 10;
    // 4.
    const double distance = double(codec::randomInteger(50, 225));
    const double direction = codec::randomInteger(0, 1) == 0 ? -1 : 1;
    // Distance and duration are drawn independently, so the speeds differ widely: 50 units in
    // 20000 is the slowest, 225 units in 7000 the fastest.
    const double duration = double(codec::randomInteger(7000, 20000));
    // 5.
    rect->alpha = 0;
    tween(rect, {{Property::Alpha, 0.08}}, 1000, initialDelay);
    // Cannot meet the fade-in: that is over by 2500 at the latest (1500 delay plus 1000), while
    // the shortest duration starts this one at 6000.
    tween(rect, {{Property::Alpha, 0}}, 1000, duration - 1000);
    // The callback keeps only a weak pointer, as a shared one would keep a removed light alive
    // until its drift ended. When the next run moves the light to a new place it has already faded
    // out, so the jump is not seen.
    std::weak_ptr<LightRect> weak = rect;
    tween(rect, {{Property::X, rect->x + direction * distance}}, duration, initialDelay, ttime::easing::linear, [weak] {
        if (auto r = weak.lock()) shell().doRectAni(r);
    });
}

// ---- text and links -----------------------------------------------------------------------

std::vector<std::string> Shell::splitString(std::string_view text, std::string_view separator) {
    return qd::values::split(text, separator);
}

bool Shell::goHelpUserGuide() {
    openProductPage(kPageUserGuide);
    // The constant true lets a tap listener return this call as its own result.
    return true;
}

bool Shell::goDownload() {
    openProductPage(kPageDownloadGeneral);
    return true;
}

// ---- wall clock through the hidden web view ------------------------------------------------

void Shell::makeTimeWebView() {
    // The view of an earlier home screen build goes; only the newest answers.
    if (webView) webView->removeSelf();
    const auto m = ScreenMeasures::current();
    // The centre lies 200 above the screen's upper edge and the view is only 10 high, so it stays
    // out of sight. No parent group is given, so the webView member is what the next build uses to
    // remove it.
    webView = engine::native::createWebView(nullptr, m.cx, m.top - 200, 20, 10);
    webView->name = "timeWebView";
    // Attached before the first request, so that no event of this view is missed.
    webView->setUrlListener([](const engine::native::UrlRequestEvent& e) { return shell().onTimeUrl(e); });
    webView->requestLocal("blank.htm");
}

void Shell::getJavascriptTime(std::function<void(double ms)> callback) {
    // There is a single slot: a second call before the answer arrives replaces the first callback,
    // which then never runs. It is filled before the check for a view, so the callback is kept
    // even when there is none yet.
    pendingTimeCallback = std::move(callback);
    if (!webView) {
        engine::log("time: no web view yet; the answer waits for the next home screen");
        return;
    }
    // Nothing is returned here; the callback runs later, when onTimeUrl sees a request that
    // carries the number.
    webView->requestLocal("time.htm");
}

bool Shell::onTimeUrl(const engine::native::UrlRequestEvent& event) {
    if (event.kind != engine::native::UrlEventKind::Request) return false;
    // The answer must have exactly one equals sign: "a=1500" gives two pieces and the number 1500,
    // while "a=b=1500" gives three and is passed over. Each refusal leaves the pending callback in
    // place for a later request.
    auto pieces = splitString(event.url, "=");
    if (pieces.size() != 2 || !pendingTimeCallback) return false;
    auto ms = engine::codec::parseNumber(pieces[1]);
    if (!ms) return false;
    // The slot is emptied before the call, so a callback that asks for the time again can store a
    // new one without having it wiped afterwards. A moved-from function has no defined content,
    // hence the explicit nullptr.
    auto callback = std::move(pendingTimeCallback);
    pendingTimeCallback = nullptr;
    callback(*ms);
    // The page that carries the answer need not load.
    return true;
}

// ---- title-only scenes ----------------------------------------------------------

namespace {

class TitleOnlyScene : public engine::scene::Scene {
public:
    explicit TitleOnlyScene(std::string title) : title_(std::move(title)) {}
    void create(const engine::scene::SceneEvent&) override {
        auto& v = view();
        const auto m = ScreenMeasures::current();
        // Lies under the gradient that setupScene draws next, and so shows only where that lets it
        // through.
        auto under = v.addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
        under->setFillColor(0.2, 0.2, 0.2);
        // The returned header is not kept; its parts live on in the view.
        shell().setupScene(v, true, title_, title_);
    }

private:
    std::string title_;
};

}  // namespace

std::unique_ptr<engine::scene::Scene> makeTitleOnlyScene(std::string title) {
    return std::make_unique<TitleOnlyScene>(std::move(title));
}

}  // namespace brevola
