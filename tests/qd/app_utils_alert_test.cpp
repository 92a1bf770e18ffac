// The modal alert: layout, buttons, taps, closing and replacing; the 9-slice button and box.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "support/test_support.h"

namespace {

namespace display = engine::display;
using qd::AlertOption;
using qd::AlertOptionList;
using qd::AlertOptions;

// The app's alert style (alerts.a1).
const qd::Value kA1 = {
    {"bgColor", "1c2336"},
    {"radius", 5},
    {"marginTx", 22},
    {"marginBtn", 15},
    {"txTitle", {{"font", "Kanit-ExtraBold.ttf"}, {"size", "20"}, {"color", "ffffff"}}},
    {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "11"}, {"color", "efefef"}}},
    {"txBtn", {{"font", "Kanit-ExtraBold.ttf"}, {"size", "14"}, {"color", "ffffff"}}},
    {"btn", {{"bgColor", "1b47c2"}, {"bgColorMain", "1b47c2"}, {"bgColorOther", "888888"}, {"radius", 40}}},
};
// These repeat marginTx and marginBtn of kA1 for the layout formulas below and have to change
// together with them.
constexpr double mt = 22, mb = 15;

// Uses the app's own colour conversion, so colours can be compared exactly, without a tolerance
// for rounding.
display::Color hex(const char* h) { return qd::AppUtils::getClr(h); }

class AppUtilsAlert : public ::testing::Test {
protected:
    engine::host::TestHost host;
    // Both pointers lead into the app that SetUp obtains after its reset, so they hold until the
    // next resetApp.
    qd::App* a = nullptr;
    qd::AppUtils* utils = nullptr;
    std::vector<std::pair<std::string, bool>> taps;  // caption, had an event

    void SetUp() override {
        qd::resetApp();
        a = &qd::app();
        // Alerts shown without a style in their options are laid out with this one.
        a->style["alerts"]["a1"] = kA1;
        a->settings["quendleName"] = "Brevola Mobile";
        utils = a->utils.get();
    }
    AlertOption option(std::string t, bool main = false, std::string clr = "") {
        AlertOption o;
        o.t = std::move(t);
        o.main = main;
        o.clr = std::move(clr);
        // Records the caption from the record it is handed, not from the captured text, so taps
        // shows which record the alert passed to the handler.
        o.func = [this](const engine::input::TapEvent* e, const AlertOption& rec) {
            taps.emplace_back(rec.t, e != nullptr);
        };
        return o;
    }
    // Centre of an object on the screen, in content coordinates.
    static display::Point centre(const display::DisplayObject& o) {
        // The bounds include the scaling of the box while it opens, so a tap position should be
        // taken after the opening animation; the tests advance 400 ms first.
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    static display::Color fillOf(const display::Handle& o) { return o->fill.color; }
};

TEST_F(AppUtilsAlert, LayoutFollowsTheMarginsAndButtonCount) {
    // Captions and fills are listed in display order, which can differ from the order in which the
    // buttons are given.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> buttons;  // caption, main
        AlertOptions options;
        std::vector<std::string> order;  // captions in display order
        std::vector<const char*> fills;
    };
    AlertOptions stacked;
    stacked.stack = true;
    AlertOptions narrow;
    narrow.minWidth = 200;
    // A main button given first moves to the right only when two buttons stand side by side; in a
    // stack the order is kept. With a main button the others turn grey, and without one none does.
    const Case cases[] = {
        {"first main moves right", {{"OK", true}, {"Cancel", false}}, {}, {"Cancel", "OK"}, {"888888", "1b47c2"}},
        {"second main stays", {{"Cancel", false}, {"OK", true}}, {}, {"Cancel", "OK"}, {"888888", "1b47c2"}},
        {"no main", {{"A", false}, {"B", false}}, {}, {"A", "B"}, {"1b47c2", "1b47c2"}},
        {"one button", {{"OK", false}}, narrow, {"OK"}, {"1b47c2"}},
        {"three stacked",
         {{"One", false}, {"Two", true}, {"Three", false}},
         {},
         {"One", "Two", "Three"},
         {"888888", "1b47c2", "888888"}},
        {"stack with first main", {{"OK", true}, {"Cancel", false}}, stacked, {"OK", "Cancel"}, {"1b47c2", "888888"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertOptionList list;
        for (const auto& [t, main] : c.buttons) list.push_back(option(t, main));
        // Reorders the list it is given, so from here on list[i] belongs to the button with index
        // i.
        auto box = utils->showAlert("Title", "A body text that is long enough to wrap onto a second line of the box.",
                                    list, c.options);
        ASSERT_TRUE(box);
        const double n = static_cast<double>(list.size());
        // More than two buttons are stacked without being asked to; the option forces it for
        // fewer.
        const bool isStacked = n > 2 || c.options.stack;
        const double W = c.options.minWidth.value_or(260);
        const double Ht = box->title->height(), Hb = box->text->height();
        EXPECT_GT(Hb, Ht);  // wrapped
        double Hc = 0;
        std::vector<display::Text*> captions;
        for (const auto& child : box->children()) {
            // The captions have no list of their own, so they are picked out as the text children
            // that are neither title nor body. They come in the order of the buttons.
            if (child->kind() == display::ObjectKind::Text && child != box->title && child != box->text)
                captions.push_back(static_cast<display::Text*>(child.get()));
        }
        ASSERT_EQ(captions.size(), list.size());
        // The tallest caption sets the height for all the buttons.
        for (auto* t : captions) Hc = std::max(Hc, t->height());
        // With mt = 22 and mb = 15, a side-by-side box is 66 + Ht + Hb + Hc high. Three stacked
        // buttons give 110.5 + Ht + Hb + 3 * Hc.
        const double H = isStacked ? mt + Ht + mt + Hb + mt + n * (Hc + mb / 2) + mt : mt + Ht + mt + Hb + mt + Hc;

        EXPECT_DOUBLE_EQ(box->rr->width(), W);
        EXPECT_DOUBLE_EQ(box->rr->height(), H);
        EXPECT_DOUBLE_EQ(box->title->y, -H / 2 + mt);
        // Coordinates start at the centre of the box. The title is centred on its y, so the body
        // begins half a title height plus 11 below it, and its top anchor makes it grow downwards
        // when it wraps.
        EXPECT_DOUBLE_EQ(box->text->y, -H / 2 + mt + Ht / 2 + mt / 2);
        EXPECT_EQ(box->text->anchorY, 0);

        ASSERT_EQ(box->buttonList.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].t, c.order[i]);  // the caller's list holds the display order
            const auto& b = box->buttonList[i];
            EXPECT_EQ(b->fields["alertOption"]["t"], c.order[i]);
            EXPECT_EQ(fillOf(b), hex(c.fills[i])) << i;
            const double di = static_cast<double>(i);
            if (!isStacked) {
                // For two buttons in a width of 260, S is 126.25 and a button is 118.75 wide. They
                // start at -122.5 and 3.75, so the second ends at 122.5 and 7.5 stay free on both
                // sides.
                const double S = (W - mb / 2) / n;
                EXPECT_DOUBLE_EQ(b->width(), S - mb / 2);
                EXPECT_DOUBLE_EQ(b->x, -W / 2 + mb / 2 + di * S);
                EXPECT_DOUBLE_EQ(b->y, H / 2 - Hc - mt - mb / 2);
            } else {
                EXPECT_DOUBLE_EQ(b->width(), W - mb);
                EXPECT_DOUBLE_EQ(b->x, -W / 2 + mb / 2);
                // Rows are Hc + 25.75 apart and a button is Hc + 22 high, which leaves a gap of
                // 3.75 between them.
                EXPECT_DOUBLE_EQ(b->y,
                                 H / 2 - Hc - mt - (n - 1) * (Hc + 2 * mb) - mt / 4 - mb / 2 + di * (Hc + mt + mb / 4));
            }
            EXPECT_DOUBLE_EQ(b->height(), Hc + mt);
            // Anchored at the top left corner, so x and y above are that corner and not the
            // centre.
            EXPECT_EQ(b->anchorX, 0);
            EXPECT_EQ(b->anchorY, 0);
            // The caption is centred on its button and drawn above it.
            EXPECT_DOUBLE_EQ(captions[i]->x, b->x + b->width() / 2);
            EXPECT_DOUBLE_EQ(captions[i]->y, b->y + b->height() / 2);
            // Later children are drawn on top; a caption with a lower index would be covered by
            // its button.
            EXPECT_GT(box->indexOf(captions[i]), box->indexOf(b.get()));
        }
        utils->closeAlertPop();
    }
}

TEST_F(AppUtilsAlert, WidthAndLeastHeightOptions) {
    const double vw = display::contentArea().visibleWidth;
    AlertOptionList none;
    AlertOptions wide;
    // A width of 20 less than the visible one leaves 10 on the left and on the right, checked
    // below against the edges of the screen.
    wide.minWidth = vw - 20;
    auto box = utils->showAlert("T", "x", none, wide);
    host.advance(400);  // scaled in fully now
    auto r = box->rr->contentBounds();
    EXPECT_NEAR(r.xMin, display::contentArea().screenOriginX + 10, 1e-6);
    EXPECT_NEAR(r.xMax, display::contentArea().screenOriginX + vw - 10, 1e-6);

    const double computed = box->rr->height();
    AlertOptions low;
    // The least height can only raise the computed one: 10 less changes nothing, while 300 is
    // taken as it is. height() is the box's own size, so it can be read before the opening
    // animation has run.
    low.minHeight = computed - 10;
    EXPECT_DOUBLE_EQ(utils->showAlert("T", "x", none, low)->rr->height(), computed);
    AlertOptions tall;
    tall.minHeight = 300;
    EXPECT_DOUBLE_EQ(utils->showAlert("T", "x", none, tall)->rr->height(), 300);
}

TEST_F(AppUtilsAlert, ARecordColourOverridesTheFill) {
    AlertOptionList list{option("Red", true, "ff0000"), option("Plain")};
    auto box = utils->showAlert("T", "x", list);
    EXPECT_EQ(list[1].t, "Red");  // the main button moved right, and keeps its own colour
    // The colour of the record goes before both the main and the grey fill of the style.
    EXPECT_EQ(fillOf(box->buttonList[1]), hex("ff0000"));
    EXPECT_EQ(fillOf(box->buttonList[0]), hex("888888"));
}

TEST_F(AppUtilsAlert, AnEmptyTitleShowsTheAppName) {
    AlertOptionList none;
    // The name comes from settings["quendleName"], set in SetUp.
    EXPECT_EQ(utils->showAlert("", "x", none)->title->text(), "Brevola Mobile");
}

TEST_F(AppUtilsAlert, TapOnAButtonRunsItsHandlerOnceAndClosesIn200ms) {
    AlertOptionList list{option("Cancel"), option("OK", true)};
    auto box = utils->showAlert("Title", "Text", list);
    // This handle keeps the layer alive after the app lets go of it, so removed() can still be
    // asked at the end.
    auto layer = a->alertPopup;
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->removed() == false && layer->parent() == &display::stage().top());
    host.advance(400);
    auto ok = centre(*box->buttonList[1]);
    host.tap(ok.x, ok.y);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].first, "OK");
    EXPECT_TRUE(taps[0].second);
    // A second tap during the fade runs nothing again.
    host.advance(50);
    // The alert is still on screen 50 ms into closing, so the button is hit again; the handler
    // must have been used up by the first tap.
    host.tap(ok.x, ok.y);
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(a->alertPopup, layer);
    // This makes 190 ms since the first tap, just before the end of the fade, and the next 20 ms
    // take it past 200.
    host.advance(140);
    EXPECT_EQ(a->alertPopup, layer);  // still fading
    host.advance(20);
    EXPECT_EQ(a->alertPopup, nullptr);
    EXPECT_TRUE(layer->removed());
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(AppUtilsAlert, WithTwoOrMoreButtonsTapsOutsideDoNothing) {
    AlertOptionList list{option("One"), option("Two"), option("Three")};
    utils->showAlert("T", "x", list);
    host.advance(400);
    // Three units in from the corner of the screen is on the backdrop, well away from the box.
    host.tap(display::contentArea().screenOriginX + 3, display::contentArea().screenOriginY + 3);
    host.advance(400);
    EXPECT_TRUE(taps.empty());
    EXPECT_NE(a->alertPopup, nullptr);
}

TEST_F(AppUtilsAlert, WithOneButtonOrNoneATapAnywhereCloses) {
    // Both layouts have to behave alike here, so the rule depends on the number of buttons and not
    // on the stacking.
    for (bool stack : {false, true}) {
        taps.clear();
        AlertOptionList one{option("OK")};
        AlertOptions o;
        o.stack = stack;
        utils->showAlert("T", "x", one, o);
        host.advance(400);
        host.tap(display::contentArea().screenOriginX + 3, display::contentArea().screenOriginY + 3);
        // A tap beside the box counts as a tap on the single button and runs its handler.
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_EQ(taps[0].first, "OK");
        host.advance(250);
        EXPECT_EQ(a->alertPopup, nullptr);

        AlertOptionList none;
        utils->showAlert("T", "x", none, o);
        host.advance(400);
        host.tap(160, 5);
        host.advance(250);
        EXPECT_EQ(a->alertPopup, nullptr);
        // Closing an alert without buttons adds nothing; the one entry is from the alert before
        // it.
        EXPECT_EQ(taps.size(), 1u);
    }
}

TEST_F(AppUtilsAlert, CapturedBackdropBlursInAndOut) {
    AlertOptionList none;
    auto box = utils->showAlert("T", "x", none);
    // The box holds its backdrop weakly. The plain pointer is usable because the layer stays open
    // through all the checks below.
    auto* bk = dynamic_cast<display::Image*>(box->bk.lock().get());
    ASSERT_NE(bk, nullptr);
    EXPECT_EQ(bk->blurX, 0);
    host.advance(100);
    EXPECT_GT(bk->blurX, 0);
    EXPECT_LT(bk->blurX, 30);
    // The blur grows from 0 to 30, is part of the way at 100 ms and has arrived by 250 ms.
    host.advance(150);
    EXPECT_DOUBLE_EQ(bk->blurX, 30);
    EXPECT_DOUBLE_EQ(bk->blurY, 30);
    EXPECT_DOUBLE_EQ(a->alertPopup->bk2.lock()->alpha, 0.5);
    EXPECT_DOUBLE_EQ(box->alpha, 1);
    // Without a tap event this only closes the alert.
    utils->onAlertTap(nullptr);
    host.advance(120);
    EXPECT_LT(bk->blurX, 30);
    EXPECT_GT(bk->blurX, 0);
    // After 120 ms the box is already invisible and shrunk to 0.8 while the blur is still going
    // down: the box finishes before its backdrop.
    EXPECT_DOUBLE_EQ(box->alpha, 0);
    EXPECT_DOUBLE_EQ(box->xScale, 0.8);
}

TEST_F(AppUtilsAlert, WithoutCaptureTheBackdropIsPlainDark) {
    AlertOptionList list{option("OK")};
    AlertOptions o;
    o.capture = false;
    auto box = utils->showAlert("T", "x", list, o);
    auto bk = box->bk.lock();
    ASSERT_TRUE(bk);
    // A plain rectangle in place of the captured image, with a fixed alpha that neither opening
    // nor closing changes.
    EXPECT_EQ(bk->kind(), display::ObjectKind::Rect);
    EXPECT_EQ(bk->fill.color, (display::Color{0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(bk->alpha, 0.6);
    host.advance(400);
    EXPECT_DOUBLE_EQ(bk->alpha, 0.6);  // not animated
    utils->onAlertTap(nullptr);        // closes without running a handler
    host.advance(100);
    EXPECT_DOUBLE_EQ(bk->alpha, 0.6);
    host.advance(150);
    EXPECT_EQ(a->alertPopup, nullptr);
    EXPECT_TRUE(taps.empty());
}

TEST_F(AppUtilsAlert, ANewAlertReplacesAClosingOneAtOnce) {
    AlertOptionList first;
    AlertOption again = option("Again");
    // Opens the next alert from inside the first one's handler, while the first is about to close.
    again.func = [this](const engine::input::TapEvent*, const AlertOption&) {
        AlertOptionList next{option("Next")};
        utils->showAlert("Second", "y", next);
    };
    first.push_back(again);
    auto box = utils->showAlert("First", "x", first);
    auto firstLayer = a->alertPopup;
    host.advance(400);
    auto p = centre(*box->buttonList[0]);
    host.tap(p.x, p.y);
    // There is one alertPopup, so the new alert removes the old layer at once instead of letting
    // it fade.
    EXPECT_TRUE(firstLayer->removed());  // gone without its animation
    auto second = a->alertPopup;
    ASSERT_TRUE(second);
    EXPECT_NE(second, firstLayer);
    // Far beyond the 200 ms of a close, so a leftover timer of the first alert would have fired by
    // now.
    host.advance(1000);  // the first one's pending close never touches the second
    EXPECT_EQ(a->alertPopup, second);
    EXPECT_FALSE(second->removed());
}

TEST_F(AppUtilsAlert, HiddenObjectsLeaveAndComeBack) {
    auto field = engine::native::createTextField(&display::stage().scenes(), 160, 200, 200, 30);
    AlertOptions o;
    // The handle shares ownership of the field, so the alert can put it back later.
    o.hide.push_back(display::Handle(field));
    AlertOptionList none;
    utils->showAlert("T", "x", none, o);
    // The field is moved 1000 units above the top of the screen and has to return to its y of 200.
    EXPECT_DOUBLE_EQ(field->y, display::contentArea().screenOriginY - 1000);
    // Replaced by an alert that hides the same field: it comes back only when that one closes.
    utils->showAlert("T2", "x", none, o);
    // The second alert finds the field already moved away. It must not take that position for the
    // original one, or closing would leave the field off the screen.
    EXPECT_DOUBLE_EQ(field->y, display::contentArea().screenOriginY - 1000);
    utils->onAlertTap(nullptr);
    host.advance(250);
    EXPECT_DOUBLE_EQ(field->y, 200);
    // closeAlertPop with nothing open only clears the field.
    EXPECT_TRUE(utils->closeAlertPop());
    EXPECT_EQ(a->alertPopup, nullptr);
}

TEST_F(AppUtilsAlert, AnAlertGoesWithTheSceneItOpenedOver) {
    struct Blank : engine::scene::Scene {};
    for (const char* name : {"asking", "next"}) {
        engine::scene::registerScene(name, [] { return std::make_unique<Blank>(); });
    }
    engine::scene::gotoScene("asking");
    AlertOptionList list{option("Save Session", true), option("Continue Editing")};
    utils->showAlert("Save Edit Session", "Save this edit session", list);
    auto asked = a->alertPopup;
    ASSERT_TRUE(asked);
    engine::scene::SceneOptions fade;
    fade.effect = "fade";
    fade.time = 400;
    // Starts a change of 400 ms and returns while it is still running.
    engine::scene::gotoScene("next", fade);
    // An alert opened while the change runs belongs to the scene entering.
    AlertOptionList one{option("OK")};
    utils->showAlert("Next", "asks about the next scene", one);
    auto next = a->alertPopup;
    // Past the end of the change, when the scene "asking" has gone; an alert tied to the wrong
    // scene would have gone with it.
    host.advance(500);
    EXPECT_EQ(a->alertPopup, next) << "it stays over its own scene";
    utils->closeAlertPop();

    // The question stays up during the change and goes when its scene goes,
    // without an answer: no handler runs for a scene that is gone.
    utils->showAlert("Save Edit Session", "Save this edit session", list);
    asked = a->alertPopup;
    engine::scene::gotoScene("asking", fade);
    // One millisecond before the change ends the alert must still be there; the next one removes
    // it together with its scene.
    host.advance(399);
    EXPECT_EQ(a->alertPopup, asked);
    host.advance(1);
    EXPECT_EQ(a->alertPopup, nullptr);
    EXPECT_TRUE(asked->removed());
    EXPECT_TRUE(taps.empty());
}

TEST_F(AppUtilsAlert, JsonFormAndTheDecorateHook) {
    int decorated = 0;
    // The hook runs once per alert, after the layer is in alertPopup and options.box points to the
    // drawn box, so it can decorate a finished alert.
    a->custui.showAlertCustScreen = [&](const std::shared_ptr<qd::AlertLayer>& layer,
                                        const std::shared_ptr<qd::AlertContentBox>& box, AlertOptions& options) {
        ++decorated;
        EXPECT_EQ(layer, a->alertPopup);
        EXPECT_EQ(options.box, box->rr);
    };
    // A button may be plain text, which becomes its caption, or an object with the fields of an
    // option. "No" is the main button and already stands second, so the order stays.
    auto g = a->showAlert("T", "x", qd::Value::array({"Yes", {{"t", "No"}, {"main", true}}}),
                          qd::Value{{"capture", false}, {"minWidth", 220}});
    // The app's version returns a more general handle, so the test casts it back to reach the box
    // and its buttons.
    auto box = std::dynamic_pointer_cast<qd::AlertContentBox>(g);
    ASSERT_TRUE(box);
    EXPECT_EQ(decorated, 1);
    EXPECT_DOUBLE_EQ(box->rr->width(), 220);
    ASSERT_EQ(box->buttonList.size(), 2u);
    EXPECT_EQ(fillOf(box->buttonList[1]), hex("1b47c2"));
    EXPECT_EQ(box->buttonList[1]->fields["alertOption"]["t"], "No");
}

TEST_F(AppUtilsAlert, NineSliceFramesAndBox) {
    // A source of 30 cut at 8 on each side leaves a middle of 30 - 2 * 8 = 14, which gives the
    // frame sizes expected below.
    qd::Value style = {{"srcSize", 30},
                       {"cutSize", 8},
                       {"tx",
                        {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"color", "ffffff"}, {"colorOver", "000000"}}}};
    auto b = utils->createButton9("img/sample.png", "Go", 120, 40, style);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->width(), 120);
    EXPECT_DOUBLE_EQ(b->height(), 40);
    const auto& frames = b->look().sheet->frames();
    // Nine slices for the normal look and nine for the pressed one.
    ASSERT_EQ(frames.size(), 18u);
    using F = display::ImageSheet::Frame;
    const F expect[] = {{0, 0, 8, 8},   {8, 0, 14, 8}, {22, 0, 8, 8},  {0, 8, 8, 14}, {8, 8, 14, 14},
                        {22, 8, 8, 14}, {0, 22, 8, 8}, {8, 22, 14, 8}, {22, 22, 8, 8}};
    for (int i = 0; i < 9; ++i) {
        for (int half = 0; half < 2; ++half) {
            const F& f = frames[i + 9 * half];
            // The pressed look lies to the right of the normal one in the same image, so its
            // frames differ by 30 in x and in nothing else.
            EXPECT_EQ(f.x, expect[i].x + 30 * half) << i;
            EXPECT_EQ(f.y, expect[i].y) << i;
            EXPECT_EQ(f.width, expect[i].width) << i;
            EXPECT_EQ(f.height, expect[i].height) << i;
        }
    }
    // Frame numbers count from 1, so the pressed set begins at 10.
    EXPECT_EQ(b->look().firstFrame, 1);
    EXPECT_EQ(b->look().pressedFirstFrame, 10);
    ASSERT_TRUE(b->label());
    EXPECT_EQ(b->label()->text(), "Go");
    EXPECT_DOUBLE_EQ(b->label()->fontSize(), 12);
    // Pressing also switches the label to the style's colorOver.
    b->setPressed(true);
    EXPECT_EQ(b->label()->fill.color, hex("000000"));
    EXPECT_TRUE(b->buttonEnabled);

    qd::Value panel = style;
    panel["img"] = "img/sample.png";
    auto box = utils->createBox9(panel, 200, 100);
    // The box is built like the button but takes no taps, and its label is shrunk to size 1.
    EXPECT_FALSE(box->buttonEnabled);
    EXPECT_DOUBLE_EQ(box->label()->fontSize(), 1);  // no label
}

TEST_F(AppUtilsAlert, DrawnImageButtonsComeFromTheUiKit) {
    const qd::Value nine = {{"type", "btn9"},
                            {"img", "img/sample.png"},
                            {"srcSize", 30},
                            {"cutSize", 8},
                            {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"color", "ffffff"}}}};
    a->style["button"]["b9"] = nine;
    a->style["button"]["b9main"] = nine;
    qd::Value style = kA1;
    // The button style names entries of style["button"]; the image and the cuts are looked up
    // there.
    style["btn"]["btn9"] = "b9";
    style["btn"]["btn9Main"] = "b9main";
    style["btn"]["btn9Other"] = "b9";
    AlertOptions o;
    o.style = style;
    AlertOptionList list{option("No"), option("Yes", true)};
    auto box = utils->showAlert("T", "x", list, o);
    ASSERT_EQ(box->buttonList.size(), 2u);
    // The cast succeeds only for a nine-slice object, which shows that the drawn image replaced
    // the plain rounded button.
    auto* b = dynamic_cast<display::NineSlice*>(box->buttonList[1].get());
    ASSERT_NE(b, nullptr);
    const double W = 260, S = (W - mb / 2) / 2;
    EXPECT_DOUBLE_EQ(b->width(), S - mb / 2);
    // This kind of button is placed by its centre, so half the width is taken off to get the left
    // edge: -130 + 7.5 + 126.25 = 3.75, the same as for a plain button.
    EXPECT_NEAR(b->x - b->width() / 2, -W / 2 + mb / 2 + S, 1e-9);  // placed by its centre
    host.advance(400);
    auto p = centre(*b);
    host.tap(p.x, p.y);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].first, "Yes");
}

TEST_F(AppUtilsAlert, ANamedPanelBoxIsDrawnBehindAndThePlainBoxTurnsInvisible) {
    a->style["panel"]["frame"] = {{"img", "img/sample.png"}, {"srcSize", 30}, {"cutSize", 8}};
    qd::Value style = kA1;
    // The name refers to the entry of style["panel"] set above.
    style["box"] = "frame";
    AlertOptions o;
    o.style = style;
    AlertOptionList none;
    auto box = utils->showAlert("T", "x", none, o);
    ASSERT_GT(box->numChildren(), 0u);
    // Child 0 is drawn first, so the panel lies behind the title, the text and the buttons.
    auto* nine = dynamic_cast<display::NineSlice*>(box->child(0));
    ASSERT_NE(nine, nullptr);
    EXPECT_DOUBLE_EQ(nine->width(), box->rr->width());
    EXPECT_DOUBLE_EQ(nine->height(), box->rr->height());
    // The plain box is still there to give the panel its size, but is not seen.
    EXPECT_EQ(box->rr->alpha, 0);
}

TEST_F(AppUtilsAlert, Screenshot) {
    // Something on the screen to blur.
    auto& scene = display::stage().scenes();
    auto bg = display::make<display::Rect>(&scene, 320, 480);
    bg->x = 160;
    bg->y = 240;
    bg->setFillColor(0.15, 0.35, 0.55);
    // Six stripes at y = 40, 120 and so on up to 440, so the blur has edges to work on over the
    // whole height.
    for (int i = 0; i < 6; ++i) {
        auto stripe = display::make<display::Rect>(&scene, 320, 20);
        stripe->x = 160;
        stripe->y = 40 + 80 * i;
        stripe->setFillColor(0.9, 0.8, 0.2);
    }
    AlertOptionList list{option("TRY AGAIN", true), option("CANCEL")};
    utils->showAlert("Brevola Error", "The session could not be uploaded. Check the network connection and try again.",
                     list);
    // Lets the blur and the scaling finish, so the picture does not depend on a moment within the
    // animation.
    host.advance(500);
    EXPECT_FALSE(host.screenshot("qd_alert").empty());

    AlertOptionList three{option("PROFILE 1"), option("PROFILE 2", true), option("CANCEL")};
    AlertOptions dark;
    dark.capture = false;
    // Takes the place of the first alert, so the second picture shows one box. Three buttons
    // stack, and the main one keeps its place in the middle.
    utils->showAlert("Brevola Remote", "Choose the profile of your controller.", three, dark);
    host.advance(500);
    EXPECT_FALSE(host.screenshot("qd_alert_stacked").empty());
}

}  // namespace
