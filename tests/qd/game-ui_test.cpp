/*
 * Checks the geometry, drawing order, colours, taps, sounds and closing rules of the kit's
 * buttons, icon buttons, panels, texts and backgrounds by building them and inspecting the
 * resulting display objects. Each test starts from a reset app with the "home" scene showing;
 * widgets go either into a lazily made group on the stage or into the view of a shown overlay.
 * Styles begin as JSON constants, are varied by merge patches, and are parsed with fromJson just
 * before use. Taps are sent at screen coordinates through the test host, so positions and stacking
 * order decide which object gets them. Sounds are read back in order from the fake audio, which is
 * how the tests prove what happened first. The last test writes two screenshots for people to
 * judge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "qd/app-audio.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/sound_files.h"
#include "support/test_support.h"

namespace display = engine::display;
using qd::Value;

namespace {

// The app's own styles.
const Value kB1 = {{"type", "rect"},
                   {"color", "ffffff"},
                   {"radius", 4},
                   {"height", 35},
                   {"opacity", 0.2},
                   {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"alpha", 1}, {"color", "ffffff"}}}};
// Has no opacity, border or shadow, so it covers the plainest button. Sizes in these styles appear
// both as strings ("7") and as numbers (12); the parser has to take either.
const Value kB1sm = {{"type", "rect"},
                     {"color", "111111"},
                     {"radius", 2},
                     {"height", 22},
                     {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "7"}, {"alpha", 1}, {"color", "ffffff"}}}};
// The icon's alpha of 0.5 belongs to the picture and not to the square behind it. Size 60 is the
// fallback for whichever of w and h the options leave out.
const Value kLevel = {{"radius", 2}, {"color", "333333"}, {"size", 60}, {"ico", {{"color", "ffffff"}, {"alpha", 0.5}}}};
// Sets no width or height, so a panel made with empty options shows the kit's default of 300 by
// 410. The fill is the backdrop over the whole screen, while bgColor colours the panel's body.
const Value kP1 = {{"type", "rect"},
                   {"bgColor", "252525"},
                   {"bgTitleColor", "930391"},
                   {"radius", 2},
                   {"fill", {{"type", "rect"}, {"color", "000000"}, {"alpha", 0.9}}},
                   {"txTitle", {{"font", "Kanit-Regular.ttf"}, {"size", "15"}, {"color", "ffffff"}}},
                   {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "15"}, {"color", "ffffff"}}},
                   {"txLabel", {{"font", "Kanit-Regular.ttf"}, {"size", "14"}, {"color", "dfdfdf"}}},
                   {"close", {{"color", "dfdfdf"}}}};

// Follows JSON merge patch rules: nested objects merge key by key, and a null removes its key.
// Patching kB1 with a tx that has just alpha and color therefore keeps its font and size. The base
// is taken by value, so the shared style constants stay unchanged.
Value patched(Value base, const Value& patch) {
    base.merge_patch(patch);
    return base;
}

// Takes channels from 0 to 255 and gives them from 0 to 1, fully opaque, so 0x33 (51) becomes 0.2.
// Tests compare the result for equality, which means alpha has to be 1 in the object's fill too;
// transparency is checked apart, on the object's own alpha.
display::Color rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// A scene and an overlay to draw panels into.
struct Plain : engine::scene::Scene {};

// Googletest builds a new fixture object for each test, so canvas_ starts out empty and the host
// is constructed before SetUp runs.
class GameUITest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        // Registration has to come before gotoScene and showOverlay, which find scenes by name.
        // "panel" serves as an overlay in most tests and as a scene that must not be reached in
        // the tap field test.
        engine::scene::registerScene("home", [] { return std::make_unique<Plain>(); });
        engine::scene::registerScene("panel", [] { return std::make_unique<Plain>(); });
        engine::scene::gotoScene("home");
        dir_ = testsupport::freshDir("qd-ui");
        // Real WAV files in a fresh directory, with different names so that the list of plays
        // tells opening from closing.
        openFile_ = qdtest::writeWav(dir_ + "/open.wav");
        closeFile_ = qdtest::writeWav(dir_ + "/close.wav");
    }
    // Hooks and callbacks set by the tests capture locals of the test body by reference. Those
    // locals are gone by the time this runs, so nothing here may call such a callback.
    void TearDown() override { qd::resetApp(); }

    qd::App& app() { return qd::app(); }
    // Looked up again on each call and not kept in the fixture, so it follows whatever the app
    // holds at that moment.
    qd::GameUI& ui() { return *qd::app().ui; }
    // A group of its own over the home scene.
    display::Group& layer() {
        // Made on first use and then reused for the rest of the test, which lets tests count its
        // children to see what the kit added. Nothing empties it between cases, so a loop that
        // needs a clean start removes its own objects.
        if (!canvas_) canvas_ = display::stage().scenes().addGroup();
        return *canvas_;
    }
    // A shown overlay's view, where panels live.
    display::Group& overlayView() {
        // Shows the overlay on each call, so a test that puts several things into one view keeps
        // the returned reference. After the overlay has been hidden, call this again and do not go
        // on using the old view.
        engine::scene::showOverlay("panel");
        return engine::scene::shownOverlay()->view();
    }
    void registerSysSounds() {
        qd::SoundTable t;
        // The sys table is optional and has to be created before its entries can be set. Without
        // this helper no system sounds are registered, so tests that check plays must call it
        // before they open or close a panel.
        t.sys.emplace();
        (*t.sys)["panelOpen"] = qd::SoundEntry::load(openFile_);
        (*t.sys)["panelClose"] = qd::SoundEntry::load(closeFile_);
        app().audio->registerSounds(std::move(t));
    }
    // Gives the file paths in the order they were played. The list grows over the whole test: a
    // second closing makes it two entries long, not one.
    std::vector<std::string> playedFiles() {
        std::vector<std::string> out;
        for (const auto& p : engine::audio::fake()->plays()) out.push_back(p.file);
        return out;
    }

    // Members are destroyed in reverse order of declaration, so canvas_ lets go of its group while
    // the host still exists. Keep the host first.
    engine::host::TestHost host;
    std::string dir_, openFile_, closeFile_;
    std::shared_ptr<display::Group> canvas_;
};

// ---- text buttons -------------------------------------------------------------------

TEST_F(GameUITest, ButtonGeometryFollowsBorderAndHeight) {
    // A border of size 2 counts in two ways. As a shadow it keeps the button's 100 by 35, is moved
    // by 2 both ways, and the group grows by twice the size to 104 by 39. As a plain border it is
    // itself 102 by 37, stays centred, and the group has that same size.
    struct Case {
        const char* name;
        Value style, options;
        double groupW, groupH;
        double rectW, rectH;
        // the border's rectangle: -1 when there is none
        double borderW, borderH, borderX, borderY;
    } cases[] = {
        {"b1 without h takes the style's height", kB1, {{"w", 100}}, 100, 35, 100, 35, -1, -1, 0, 0},
        {"b1sm", kB1sm, {{"w", 80}}, 80, 22, 80, 22, -1, -1, 0, 0},
        {"options' h wins", kB1, {{"w", 100}, {"h", 50}}, 100, 50, 100, 50, -1, -1, 0, 0},
        {"shadow border",
         patched(kB1, {{"border", {{"size", 2}, {"type", "shadow"}, {"color", "000000"}, {"alpha", 0.5}}}}),
         {{"w", 100}},
         104,
         39,
         100,
         35,
         100,
         35,
         2,
         2},
        {"plain border",
         patched(kB1, {{"border", {{"size", 2}, {"color", "ff0000"}, {"alpha", 0.5}}}}),
         {{"w", 100}},
         102,
         37,
         100,
         35,
         102,
         37,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto style = qd::ButtonStyle::fromJson(c.style);
        auto b = ui().newButton(layer(), "PLAY", style, qd::ButtonOptions::fromJson(c.options));
        auto* clip = dynamic_cast<display::Container*>(b.object.get());
        // ASSERT leaves the whole test and not just this case, so a wrong type stops the run
        // before the null pointer is used.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->parent(), &layer());
        EXPECT_DOUBLE_EQ(clip->width(), c.groupW);
        EXPECT_DOUBLE_EQ(clip->height(), c.groupH);
        ASSERT_TRUE(b.rect);
        EXPECT_DOUBLE_EQ(b.rect->width(), c.rectW);
        EXPECT_DOUBLE_EQ(b.rect->height(), c.rectH);
        EXPECT_DOUBLE_EQ(b.rect->x, 0);
        EXPECT_DOUBLE_EQ(b.rect->radius, style.radius);
        // The rectangle and the label make two children; the comparison adds one when the case has
        // a border.
        std::size_t expectedChildren = 2 + (c.borderW > 0);
        ASSERT_EQ(clip->numChildren(), expectedChildren);
        if (c.borderW > 0) {
            auto* border = dynamic_cast<display::RoundedRect*>(clip->child(0));  // behind the button
            ASSERT_NE(border, nullptr);
            EXPECT_DOUBLE_EQ(border->width(), c.borderW);
            EXPECT_DOUBLE_EQ(border->height(), c.borderH);
            EXPECT_DOUBLE_EQ(border->x, c.borderX);
            EXPECT_DOUBLE_EQ(border->y, c.borderY);
            EXPECT_DOUBLE_EQ(border->alpha, 0.5);
        }
        // The label: centred, in the style's font and size.
        ASSERT_TRUE(b.text);
        EXPECT_EQ(b.text->text(), "PLAY");
        EXPECT_DOUBLE_EQ(b.text->x, 0);
        EXPECT_DOUBLE_EQ(b.text->y, 0);
        EXPECT_EQ(b.text->font(), "Kanit-Regular.ttf");
        EXPECT_DOUBLE_EQ(b.text->fontSize(), style.tx.size);
        // Children are drawn in index order, so the last one lies above the rest.
        EXPECT_EQ(b.text.get(), clip->child(clip->numChildren() - 1));  // on top
        b.object->removeSelf();
    }
}

TEST_F(GameUITest, ButtonColoursOpacityLabelShadowAndPlace) {
    Value style = patched(kB1, {{"tx", {{"alpha", 0.9}, {"color", "ffcc00"}}},
                                {"tx_shadow", {{"color", "000000"}, {"size", 1.5}, {"alpha", 0.4}}}});
    // The color in the options competes with the style's "ffffff", so a blue rectangle proves
    // which one wins.
    auto b = ui().newButton(layer(), "GO", qd::ButtonStyle::fromJson(style),
                            qd::ButtonOptions::fromJson({{"w", 120}, {"x", 160}, {"y", 300}, {"color", "0099ff"}}));
    EXPECT_DOUBLE_EQ(b.object->x, 160);
    EXPECT_DOUBLE_EQ(b.object->y, 300);
    EXPECT_EQ(b.rect->fill.color, rgb(0x00, 0x99, 0xff));  // the options' colour over the style's
    EXPECT_DOUBLE_EQ(b.rect->alpha, 0.2);                  // opacity is the rectangle's ...
    EXPECT_DOUBLE_EQ(b.text->alpha, 0.9);                  // ... the label keeps its own
    EXPECT_EQ(b.text->fill.color, rgb(0xff, 0xcc, 0x00));
    ASSERT_TRUE(b.text_shadow);
    EXPECT_EQ(b.text_shadow->text(), "GO");
    EXPECT_DOUBLE_EQ(b.text_shadow->x, 1.5);
    EXPECT_DOUBLE_EQ(b.text_shadow->y, 1.5);
    EXPECT_DOUBLE_EQ(b.text_shadow->alpha, 0.4);
    EXPECT_EQ(b.text_shadow->fill.color, rgb(0, 0, 0));
    // Neighbouring indices prove more than the order: nothing may lie between the shadow and its
    // label.
    EXPECT_EQ(b.object->indexOf(b.text_shadow.get()) + 1, b.object->indexOf(b.text.get()));  // behind the label
}

TEST_F(GameUITest, ButtonWithoutOnTapRoutesItsTapFields) {
    registerSysSounds();
    // A panel with onClose left panelCloseFunc set.
    int closed = 0;
    display::Group& view = overlayView();
    // Opening the panel plays the first of the two expected sounds and stores onClose. The button
    // below never mentions that callback, so closed reaching 1 shows that its tap takes the
    // panel's closing path.
    ui().newPanel(view, "Credits", qd::PanelStyle::fromJson(kP1), {.onClose = [&] { ++closed; }});
    auto b = ui().newButton(view, "BACK", qd::ButtonStyle::fromJson(kB1),
                            qd::ButtonOptions::fromJson({{"w", 100}, {"x", 160}, {"y", 400}}));
    // Set after the button was made, so the router has to read the fields at the time of the tap.
    // The button lies over the panel's body, which reaches from y 35 to 445, and gets the tap
    // because it was added later.
    b.object->fields["gotoOverlay"] = "hide";
    host.tap(160, 400);
    EXPECT_EQ(engine::scene::overlayName(), "");
    EXPECT_EQ(closed, 1);
    auto files = playedFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], openFile_);
    EXPECT_EQ(files[1], closeFile_);

    // A handler of the caller's replaces the router.
    int own = 0;
    qd::ButtonOptions o = qd::ButtonOptions::fromJson({{"w", 100}, {"x", 160}, {"y", 100}});
    // The comma operator counts the tap first and then returns whether the event carried a target.
    o.onTap = [&](const engine::input::TapEvent& e) { return ++own, e.target != nullptr; };
    auto mine = ui().newButton(layer(), "MINE", qd::ButtonStyle::fromJson(kB1), o);
    mine.object->fields["gotoScene"] = "panel";
    // Off centre on purpose, yet inside the button: 100 by 35 around (160, 100) covers x 110 to
    // 210 and y 82.5 to 117.5. Had the router run as well, gotoScene would have left "home".
    host.tap(200, 110);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(engine::scene::currentSceneName(), "home");
}

TEST_F(GameUITest, NineSliceButtonInOrOutOfItsClippingGroup) {
    Value style = {{"type", "btn9"},
                   {"img", "img/sample.png"},
                   {"srcSize", 48},
                   {"cutSize", 12},
                   {"height", 40},
                   {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", 12}, {"color", "ffffff"}, {"colorOver", "cccccc"}}}};
    int taps = 0;
    // With container false the button's object is the nine-slice itself, placed directly in the
    // layer, so x and y apply to it and not to a group around it.
    qd::ButtonOptions o = qd::ButtonOptions::fromJson({{"w", 120}, {"x", 100}, {"y", 200}, {"container", false}});
    o.onTap = [&](const engine::input::TapEvent&) { return ++taps, true; };
    auto bare = ui().newButton(layer(), "NINE", qd::ButtonStyle::fromJson(style), o);
    ASSERT_TRUE(bare.button9);
    EXPECT_EQ(bare.object, bare.button9);
    EXPECT_EQ(bare.object->parent(), &layer());
    EXPECT_DOUBLE_EQ(bare.object->x, 100);
    EXPECT_DOUBLE_EQ(bare.object->y, 200);
    EXPECT_DOUBLE_EQ(bare.button9->width(), 120);
    EXPECT_DOUBLE_EQ(bare.button9->height(), 40);
    host.tap(100, 200);
    EXPECT_EQ(taps, 1);

    // An unset container means the clipping group is used. The position then belongs to the group,
    // and the nine-slice inside sits at 0. The handler is carried along in o, so taps goes on
    // counting across both buttons.
    o.container = std::nullopt;
    o.y = 300;
    auto boxed = ui().newButton(layer(), "NINE", qd::ButtonStyle::fromJson(style), o);
    auto* clip = dynamic_cast<display::Container*>(boxed.object.get());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(boxed.button9->parent(), clip);
    EXPECT_DOUBLE_EQ(boxed.button9->x, 0);
    EXPECT_DOUBLE_EQ(clip->width(), 120);
    host.tap(100, 300);
    EXPECT_EQ(taps, 2);
}

TEST_F(GameUITest, HookReplacesTheButton) {
    // Already in the layer before the hook is called, so a child count of 1 afterwards means the
    // kit drew nothing beside it.
    auto own = layer().addGroup();
    app().custui.newButton = [&](display::Group&, const std::string& label, const qd::ButtonStyle&,
                                 const qd::ButtonOptions&) {
        qd::Button b;
        b.object = own;
        own->name = label;
        return b;
    };
    auto b = ui().newButton(layer(), "HOOKED", qd::ButtonStyle::fromJson(kB1), {.w = 10});
    EXPECT_EQ(b.object, own);
    EXPECT_EQ(own->name, "HOOKED");
    EXPECT_EQ(layer().numChildren(), 1u);  // nothing of the kit's own
}

// ---- icon buttons -----------------------------------------------------------------------

TEST_F(GameUITest, IconButtonSizes) {
    // The cases share one layer and run in order. The last has to follow those with explicit
    // sizes, since it shows that neither the 90 nor the 60 before it carries over into the default
    // of 50.
    struct Case {
        const char* name;
        Value style, options;
        double w, h;
    } cases[] = {
        {"level style", kLevel, Value::object(), 60, 60},
        {"options' w and h", kLevel, {{"w", 40}, {"h", 40}}, 40, 40},
        {"only w", kLevel, {{"w", 90}}, 90, 60},
        {"no size anywhere: 50, whatever an earlier call used", {{"color", "333333"}}, Value::object(), 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = ui().newImgButton(layer(), "img/sample.png", qd::ImgButtonStyle::fromJson(c.style),
                                   qd::ImgButtonOptions::fromJson(c.options));
        EXPECT_DOUBLE_EQ(b.object->width(), c.w);
        EXPECT_DOUBLE_EQ(b.object->height(), c.h);
        EXPECT_DOUBLE_EQ(b.rect->width(), c.w);
        // The picture is two thirds of the button on each axis separately: 90 by 60 gives 60 by
        // 40.
        EXPECT_DOUBLE_EQ(b.img->width(), c.w / 1.5);
        EXPECT_DOUBLE_EQ(b.img->height(), c.h / 1.5);
        EXPECT_DOUBLE_EQ(b.img->x, 0);
        EXPECT_FALSE(b.img_shadow);
        EXPECT_FALSE(b.object->hasTapListeners());  // callers that give no onTap add their own
    }
    auto small = ui().newImgButton(layer(), "img/sample.png", qd::ImgButtonStyle::fromJson(kLevel), {.w = 40, .h = 40});
    EXPECT_NEAR(small.img->width(), 26.67, 0.01);
    EXPECT_DOUBLE_EQ(small.img->alpha, 0.5);
    EXPECT_EQ(small.rect->fill.color, rgb(0x33, 0x33, 0x33));
}

TEST_F(GameUITest, IconButtonBorderShadowAndTap) {
    Value style = patched(kLevel, {{"border", {{"size", 3}, {"type", "shadow"}, {"color", "000000"}, {"alpha", 0.6}}},
                                   {"ico_shadow", {{"size", 2}, {"color", "000000"}, {"alpha", 0.3}}}});
    int taps = 0;
    qd::ImgButtonOptions o{.x = 80, .y = 90};
    o.onTap = [&](const engine::input::TapEvent&) { return ++taps, true; };
    auto b = ui().newImgButton(layer(), "img/sample.png", qd::ImgButtonStyle::fromJson(style), o);
    // A shadow border of 3 adds its size on both sides: 60 + 2 * 3 = 66. The border itself stays
    // 60 wide and is moved by 3.
    EXPECT_DOUBLE_EQ(b.object->width(), 66);
    auto* border = dynamic_cast<display::RoundedRect*>(b.object->child(0));
    ASSERT_NE(border, nullptr);
    EXPECT_DOUBLE_EQ(border->width(), 60);
    EXPECT_DOUBLE_EQ(border->x, 3);
    EXPECT_DOUBLE_EQ(border->radius, 4);
    ASSERT_TRUE(b.img_shadow);
    EXPECT_DOUBLE_EQ(b.img_shadow->x, 2);
    EXPECT_DOUBLE_EQ(b.img_shadow->y, 2);
    // The shadow has the icon's own size, 60 / 1.5 = 40, and not the button's.
    EXPECT_DOUBLE_EQ(b.img_shadow->width(), 40);
    EXPECT_DOUBLE_EQ(b.img_shadow->alpha, 0.3);
    EXPECT_EQ(b.object->indexOf(b.img_shadow.get()) + 1, b.object->indexOf(b.img.get()));
    host.tap(80, 90);
    EXPECT_EQ(taps, 1);
}

// ---- panels --------------------------------------------------------------------------------

struct PanelGeometry {
    // W and H are the body's size; the container is the smaller area inside it that callers fill.
    double W, H, containerW, containerH, containerY;
};

// Expects a panel centred on (160, 240). With a height of 410 the top edge is 240 - 205 = 35, so
// title and close box sit at y 36, and a width of 300 puts the close box at x 295. The p.top and
// p.bottom values are in the container's own coordinates: a height of 350 gives -175 and 175. A
// failed ASSERT here returns from this helper, and the calling test carries on.
void expectPanel(const qd::PanelBody& p, const PanelGeometry& g) {
    const double top = 240 - g.H / 2;
    EXPECT_DOUBLE_EQ(p.body->width(), g.W);
    EXPECT_DOUBLE_EQ(p.body->height(), g.H);
    EXPECT_DOUBLE_EQ(p.body->x, 160);
    EXPECT_DOUBLE_EQ(p.body->y, 240);
    ASSERT_TRUE(p.container);
    EXPECT_DOUBLE_EQ(p.container->width(), g.containerW);
    EXPECT_DOUBLE_EQ(p.container->height(), g.containerH);
    EXPECT_DOUBLE_EQ(p.container->x, 160);
    EXPECT_DOUBLE_EQ(p.container->y, g.containerY);
    EXPECT_DOUBLE_EQ(p.top, -g.containerH / 2);
    EXPECT_DOUBLE_EQ(p.bottom, g.containerH / 2);
    ASSERT_TRUE(p.textTitle);
    EXPECT_DOUBLE_EQ(p.textTitle->x, 160);
    EXPECT_DOUBLE_EQ(p.textTitle->y, top + 1);
    if (p.close) {
        EXPECT_DOUBLE_EQ(p.close->width(), 25);
        EXPECT_DOUBLE_EQ(p.close->x, 160 + g.W / 2 - 15);
        EXPECT_DOUBLE_EQ(p.close->y, top + 1);
    }
}

TEST_F(GameUITest, PanelLayout) {
    display::Group& view = overlayView();
    auto p = ui().newPanel(view, "Settings", qd::PanelStyle::fromJson(kP1), {});
    expectPanel(p, {300, 410, 280, 350, 240});
    // Drawn in order: backdrop, body, title strip and its filler, close box, container, title.
    ASSERT_EQ(view.numChildren(), 7u);
    auto* backdrop = view.child(0);
    EXPECT_DOUBLE_EQ(backdrop->width(), 320);
    EXPECT_DOUBLE_EQ(backdrop->height(), 480);
    EXPECT_DOUBLE_EQ(backdrop->alpha, 0.9);
    EXPECT_EQ(view.child(1), p.body.get());
    EXPECT_EQ(p.body->fill.color, rgb(0x25, 0x25, 0x25));
    // The reference form of the cast throws when the type is wrong; the pointer form used for the
    // strip gives null and so needs its own check.
    EXPECT_DOUBLE_EQ(dynamic_cast<display::RoundedRect&>(*p.body).radius, 2);
    auto* strip = dynamic_cast<display::RoundedRect*>(view.child(2));
    ASSERT_NE(strip, nullptr);
    EXPECT_DOUBLE_EQ(strip->width(), 300);
    EXPECT_DOUBLE_EQ(strip->height(), 32);
    EXPECT_DOUBLE_EQ(strip->y, 35);
    EXPECT_EQ(strip->fill.color, rgb(0x93, 0x03, 0x91));
    auto* filler = view.child(3);
    EXPECT_DOUBLE_EQ(filler->width(), 300);
    // Centred on y 45, the filler covers 37.5 to 52.5 and so reaches past the strip's lower edge
    // at 51. That hides the strip's rounded bottom corners and leaves the top ones round.
    EXPECT_DOUBLE_EQ(filler->height(), 15);
    EXPECT_DOUBLE_EQ(filler->y, 45);
    EXPECT_EQ(view.child(4), p.close.get());
    auto* icon = dynamic_cast<display::Image*>(p.close->child(0));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->path(), "qd/img/ui/close.png");
    EXPECT_DOUBLE_EQ(icon->width(), 20);
    EXPECT_EQ(icon->fill.color, rgb(0xdf, 0xdf, 0xdf));
    EXPECT_EQ(p.textTitle->font(), "Kanit-Regular.ttf");
    EXPECT_DOUBLE_EQ(p.textTitle->fontSize(), 15);
}

TEST_F(GameUITest, PanelSizes) {
    // Comes before any panel is made, since the full size and the backdrop depend on the visible
    // area. Full takes 320 - 10 = 310 by 568 - 40 = 528 and ignores the height of 350. Its top
    // edge is then 240 - 264 = -24, so negative positions are expected here.
    display::setScreenSize(640, 1136);  // visible area 320 x 568
    struct Case {
        const char* name;
        Value options;
        PanelGeometry g;
    } cases[] = {
        {"given size", {{"width", 260}, {"height", 300}}, {260, 300, 240, 240, 240}},
        {"full overrides width and height", {{"full", true}, {"height", 350}}, {310, 528, 290, 486, 247}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = layer().addGroup();
        // The null removes the radius from the style, which brings out the default checked below.
        auto p = ui().newPanel(*group, "T", qd::PanelStyle::fromJson(patched(kP1, {{"radius", nullptr}})),
                               qd::PanelOptions::fromJson(c.options));
        expectPanel(p, c.g);
        EXPECT_DOUBLE_EQ(dynamic_cast<display::RoundedRect&>(*p.body).radius, 4);  // default radius
        EXPECT_DOUBLE_EQ(group->child(0)->height(), 568);                          // the backdrop
        group->removeSelf();
    }
}

TEST_F(GameUITest, PanelBodySwallowsTapsAndTakesTheKeyboardAway) {
    display::Group& view = overlayView();
    auto p = ui().newPanel(view, "T", qd::PanelStyle::fromJson(kP1), {});
    // Placed well below the first tap, so losing the focus comes from tapping the body and not
    // from touching the field.
    auto field = engine::native::createTextField(&view, 160, 400, 200, 30);
    engine::native::setKeyboardFocus(field.get());
    // If the body let the tap through, the backdrop behind it would receive it and close the
    // panel. The overlay still being there shows that it was swallowed.
    host.tap(160, 200);  // on the body
    EXPECT_EQ(engine::native::keyboardFocus(), nullptr);
    EXPECT_EQ(engine::scene::overlayName(), "panel");
    host.tap(100, 40);  // on the title strip
    EXPECT_EQ(engine::scene::overlayName(), "panel");
    host.tap(295, 36);  // the close box
    EXPECT_EQ(engine::scene::overlayName(), "");
}

TEST_F(GameUITest, PanelCloseVariants) {
    std::vector<std::string> log;
    auto style = qd::PanelStyle::fromJson(kP1);

    // onClose runs after the overlay has gone.
    ui().newPanel(overlayView(), "A", style, {.onClose = [&] {
                      log.push_back(engine::scene::overlayName().empty() ? "closed after hide" : "closed too early");
                  }});
    // The body ends at y 445, so 470 hits just the backdrop.
    host.tap(160, 470);  // the backdrop
    EXPECT_EQ(log, std::vector<std::string>{"closed after hide"});

    // close false: no close box, the backdrop ignores taps, panelCloseFunc stays.
    log.clear();
    auto p = ui().newPanel(overlayView(), "B", style, {.close = false});
    EXPECT_FALSE(p.close);
    host.tap(160, 470);
    host.tap(295, 36);
    EXPECT_EQ(engine::scene::overlayName(), "panel");
    EXPECT_TRUE(log.empty());
    // The callback left by panel A is still stored and runs here. It logs the same text as before
    // because closing from code hides the overlay first as well.
    ui().closePanel();
    EXPECT_EQ(log, std::vector<std::string>{"closed after hide"});

    // goClose replaces the closing on backdrop and close box and leaves panelCloseFunc alone.
    log.clear();
    int go = 0;
    qd::PanelOptions o;
    o.goClose = [&](const engine::input::TapEvent&) { return ++go, true; };
    // Given together with goClose to show that it is not stored: closing from code afterwards
    // still runs the callback of panel A.
    o.onClose = [&] { log.push_back("not this one"); };
    ui().newPanel(overlayView(), "C", style, o);
    // Both taps must reach goClose. The second can do so because the first left the overlay in
    // place.
    host.tap(160, 470);
    host.tap(295, 36);
    EXPECT_EQ(go, 2);
    EXPECT_EQ(engine::scene::overlayName(), "panel");
    ui().closePanel();
    EXPECT_EQ(log, std::vector<std::string>{"closed after hide"});

    // A closing panel without onClose clears panelCloseFunc.
    log.clear();
    // Empty options make this an ordinary closing panel, unlike B and C, so the stored callback is
    // replaced by nothing.
    ui().newPanel(overlayView(), "D", style, {});
    ui().closePanel();
    EXPECT_TRUE(log.empty());
}

TEST_F(GameUITest, ClosePanelOrderWithHook) {
    registerSysSounds();
    std::vector<std::string> log;
    // Logs whether a tap event came along and how many sounds had been played by then. The count
    // of 1 proves that the closing sound goes before the hook.
    app().custui.closePanel = [&](const engine::input::TapEvent* e, const Value& arg) {
        log.push_back(std::string("hook ") + (e ? "tap" : "code") + " " + arg.dump());
        log.push_back(std::to_string(playedFiles().size()) + " sounds");
    };
    ui().panelCloseFunc = [&] { log.push_back("func"); };
    ui().setPanelCloseCallback([&](const Value& arg) { log.push_back("notify " + arg.dump()); });
    engine::scene::showOverlay("panel");
    // The whole order is sound, hook, panelCloseFunc, then the notify callback. The argument
    // reaches both the hook and the notify callback; dump writes it as JSON, so the string keeps
    // its quotes, and a call without an argument shows as null.
    EXPECT_TRUE(ui().closePanel(nullptr, "x"));
    EXPECT_EQ(log, (std::vector<std::string>{"hook code \"x\"", "1 sounds", "func", "notify \"x\""}));
    EXPECT_EQ(playedFiles(), std::vector<std::string>{closeFile_});
    EXPECT_EQ(engine::scene::overlayName(), "panel");  // the hook replaces the hiding

    // closePanel never clears panelCloseFunc.
    log.clear();
    engine::input::TapEvent tap;
    ui().closePanel(tap);
    EXPECT_EQ(log, (std::vector<std::string>{"hook tap null", "2 sounds", "func", "notify null"}));
}

TEST_F(GameUITest, PanelHookGetsTheOpeningSoundFirst) {
    registerSysSounds();
    // Not put into any group, so the layer still having no children at the end shows that the kit
    // neither added it nor drew a panel of its own.
    auto own = std::make_shared<display::Container>(10, 10);
    std::size_t soundsAtHook = 0;
    app().custui.newPanel = [&](display::Group&, const std::string& title, const qd::PanelStyle&,
                                const qd::PanelOptions& o) {
        soundsAtHook = playedFiles().size();
        qd::PanelBody b;
        b.container = own;
        // Carries the parsed store option out of the hook: -1 if it was set, -5 if not.
        b.top = o.store ? -1 : -5;
        own->name = title;
        return b;
    };
    auto p = ui().newPanel(layer(), "Shop", qd::PanelStyle::fromJson(kP1),
                           qd::PanelOptions::fromJson({{"store", true}}));
    EXPECT_EQ(soundsAtHook, 1u);
    EXPECT_EQ(playedFiles(), std::vector<std::string>{openFile_});
    EXPECT_EQ(p.container, own);
    EXPECT_DOUBLE_EQ(p.top, -1);
    EXPECT_EQ(own->name, "Shop");
    EXPECT_EQ(layer().numChildren(), 0u);
}

TEST_F(GameUITest, OlderPanelAndPlainButtons) {
    display::Group& view = overlayView();
    // This panel has narrower margins than newPanel: the container is 200 - 10 = 190 by 300 - 40 =
    // 260, so bottom is 130. It returns no title text.
    auto p = ui().insertPanel(view, "Old", {.width = 200, .height = 300});
    EXPECT_DOUBLE_EQ(p.body->width(), 200);
    EXPECT_EQ(p.body->fill.color, (display::Color{0.3, 0.3, 0.3, 1}));
    EXPECT_DOUBLE_EQ(p.container->width(), 190);
    EXPECT_DOUBLE_EQ(p.container->height(), 260);
    EXPECT_DOUBLE_EQ(p.bottom, 130);
    EXPECT_FALSE(p.textTitle);
    // Closing works through a tap field here, so it is the router that hides the overlay.
    EXPECT_EQ(p.close->fields["gotoOverlay"], "hide");
    EXPECT_DOUBLE_EQ(p.close->x, 160 + 100 - 15);
    EXPECT_DOUBLE_EQ(p.close->y, 240 - 150 + 1);
    EXPECT_DOUBLE_EQ(view.child(0)->alpha, 0.8);
    host.tap(p.close->x, p.close->y);  // the tap router hides the overlay
    EXPECT_EQ(engine::scene::overlayName(), "");

    auto t = ui().newButtonText(layer(), "OK", {.w = 90, .x = 50, .y = 60});
    EXPECT_DOUBLE_EQ(t.object->width(), 90);
    EXPECT_DOUBLE_EQ(t.object->height(), 34);
    EXPECT_DOUBLE_EQ(t.rect->radius, 5);
    EXPECT_EQ(t.text->fill.color, (display::Color{1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(t.text->fontSize(), 8);  // the default style.font.tx
    EXPECT_FALSE(t.object->hasTapListeners());
    // The name is a short one: "play" is expanded to the path of a picture in the kit's own image
    // directory.
    auto i = ui().newButtonImg(layer(), "play", {.w = 40, .h = 20, .x = 10, .y = 10});
    EXPECT_DOUBLE_EQ(i->width(), 50);
    EXPECT_DOUBLE_EQ(dynamic_cast<display::Image&>(*i->child(1)).width(), 20);
    EXPECT_EQ(dynamic_cast<display::Image&>(*i->child(1)).path(), "qd/img/button-play.png");

    ui().insertBackground(layer(), {{"img", "img/sample.png"}});
    auto* bg = dynamic_cast<display::Image*>(layer().child(layer().numChildren() - 1));
    ASSERT_NE(bg, nullptr);
    // Larger than the 320 by 480 area, so the picture extends past its edges on every side.
    EXPECT_DOUBLE_EQ(bg->width(), 350);
    EXPECT_DOUBLE_EQ(bg->height(), 580);
    EXPECT_DOUBLE_EQ(bg->x, 160);
    std::size_t n = layer().numChildren();
    // Without an img nothing is inserted, not even an empty object.
    ui().insertBackground(layer(), Value::object());
    EXPECT_EQ(layer().numChildren(), n);
}

TEST_F(GameUITest, TextsAndSetApp) {
    auto t = ui().newText(layer(), "Hello",
                          qd::TextOptions::fromJson(
                              {{"x", 20},
                               {"y", 30},
                               {"style", {{"font", "Roboto-Regular.ttf"}, {"size", "10"}, {"color", {1, 0.5, 0}}}}}));
    EXPECT_DOUBLE_EQ(t->x, 20);
    EXPECT_DOUBLE_EQ(t->fontSize(), 10);
    EXPECT_EQ(t->fill.color, (display::Color{1, 0.5, 0, 1}));

    app().settings = {{"leveldisp", {{"chapterDef", Value::object()}}}};
    // The settings are read when setApp is called, so each change to them needs another call. With
    // no display named, the grid module is the default.
    ui().setApp(app());
    EXPECT_EQ(ui().chapterDisplayModule, "qd.ui-func.game-chapterGrid");
    EXPECT_NE(ui().chapterDisplay, nullptr);
    app().settings["leveldisp"]["chapterDef"]["display"] = "game-chapterList";
    ui().setApp(app());
    // The setting holds the short name and the kit puts "qd.ui-func." in front. For an unknown
    // module the name is still recorded while chapterDisplay becomes null, so callers have to
    // check the pointer.
    EXPECT_EQ(ui().chapterDisplayModule, "qd.ui-func.game-chapterList");
    EXPECT_EQ(ui().chapterDisplay, nullptr);  // no module of that name

    EXPECT_TRUE(qd::GameUI::notap());
    auto field = engine::native::createTextField(&layer(), 160, 400, 200, 30);
    engine::native::setKeyboardFocus(field.get());
    EXPECT_TRUE(qd::GameUI::noTapCloseKeyboard());
    EXPECT_EQ(engine::native::keyboardFocus(), nullptr);
}

// ---- pictures for people to look at ------------------------------------------------------------

TEST_F(GameUITest, ScreenshotOfButtonsAndAPanel) {
    // The b1 rectangles are white at an opacity of 0.2, so they need a coloured ground to show up
    // in the picture.
    auto bg = layer().addRect(160, 240, 320, 480);
    bg->setFillColor(rgb(0x1b, 0x47, 0xc2));
    auto b1 = qd::ButtonStyle::fromJson(kB1);
    ui().newButton(layer(), "START SESSION", b1, {.w = 200, .x = 160, .y = 60});
    ui().newButton(layer(), "HISTORY",
                   qd::ButtonStyle::fromJson(
                       patched(kB1, {{"opacity", 1},
                                     {"color", "930391"},
                                     {"border", {{"size", 2}, {"type", "shadow"}, {"color", "000000"}, {"alpha", 0.5}}},
                                     {"tx_shadow", {{"color", "000000"}, {"size", 1}, {"alpha", 0.6}}}})),
                   {.w = 200, .x = 160, .y = 105});
    ui().newButton(layer(), "BUY 100", qd::ButtonStyle::fromJson(kB1sm), {.w = 70, .x = 80, .y = 145});
    ui().newButton(layer(), "OUTLINED",
                   qd::ButtonStyle::fromJson(
                       patched(kB1, {{"opacity", 1},
                                     {"color", "252525"},
                                     {"border", {{"size", 2}, {"color", "ffffff"}, {"alpha", 0.8}}}})),
                   {.w = 120, .x = 220, .y = 145});
    auto level = qd::ImgButtonStyle::fromJson(kLevel);
    ui().newImgButton(layer(), "img/sample.png", level, {.x = 60, .y = 210});
    ui().newImgButton(layer(), "img/sample.png",
                      qd::ImgButtonStyle::fromJson(
                          patched(kLevel, {{"ico", {{"alpha", 1}}},
                                           {"ico_shadow", {{"size", 2}, {"color", "000000"}, {"alpha", 0.5}}}})),
                      {.x = 130, .y = 210});
    // Designated initialisers must follow the order in which the fields are declared: x and y come
    // before w and h here, whereas ButtonOptions starts with w.
    ui().newImgButton(layer(), "img/sample.png", level, {.x = 190, .y = 210, .w = 40, .h = 40});
    ui().newText(layer(), "UI kit",
                 {.x = 160,
                  .y = 20,
                  .style = qd::FontStyle::fromJson({{"font", "Kanit-Regular.ttf"}, {"size", 16}, {"color", "ffffff"}})});
    std::string path = host.screenshot("ui-buttons.png");
    // Checks that a file was written, not what it looks like; layout mistakes in these pictures
    // have to be found by eye.
    EXPECT_FALSE(path.empty());

    auto p1 = qd::PanelStyle::fromJson(kP1);
    auto p = ui().newPanel(overlayView(), "SETTINGS", p1, {});
    // Container coordinates have 0 at the centre. With top at -175 the first button is at -145,
    // and each next one is 35 (its height) plus a gap of 2 further down: -108, -71, -34. Leaving x
    // out centres them.
    double y = p.top + 30;
    for (const char* label : {"SOUND ON", "CONNECT CAMERA", "HELP", "CREDITS"}) {
        ui().newButton(*p.container, label, b1, {.w = 240, .y = y});
        y += 35 + 2;
    }
    // Measured from the lower edge, 175 - 20 = 155, so it keeps its place if buttons are added
    // above.
    ui().newText(*p.container, "Version 1.0", {.x = 0, .y = p.bottom - 20, .style = p1.txLabel});
    path = host.screenshot("ui-panel.png");
    EXPECT_FALSE(path.empty());
}

}  // namespace
