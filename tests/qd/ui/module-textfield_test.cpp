// Styled text fields: the frame, border, background and native field a style
// makes, the module-wide listener, the starting text, and a screenshot of a
// panel page with two fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/ui-func/innerpanel.h"
#include "qd/ui/module-textfield.h"

namespace {

namespace display = engine::display;
namespace native = engine::native;
using qd::ui::InputStyle;
using qd::ui::TextFieldOptions;

class ModuleTextField : public ::testing::Test {
protected:
    engine::host::TestHost host;
    // One module object shared by all the tests, so what a test leaves in it is still there for
    // the next.
    qd::ui::ModuleTextField& tf = qd::ui::moduleTextField();
    InputStyle style;
    std::shared_ptr<display::Group> group;

    void SetUp() override {
        qd::resetApp();
        // The module outlives the application object that resetApp replaces, so its pointer has to
        // be set anew for each test.
        tf.app = &qd::app();
        // The sizes expected in the tests derive from these numbers: height 40 applies when the
        // caller gives none, and border size 2 and radius 8 determine the background's shape.
        style = InputStyle::fromJson({{"height", 40},
                                      {"radius", 8},
                                      {"border", {{"color", "336699"}, {"size", 2}}},
                                      {"color", "ffffff"},
                                      {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", 16}, {"color", "222222"}}}});
        group = display::stage().scenes().addGroup();
    }
};

TEST_F(ModuleTextField, AStyleMakesFrameBorderBackgroundAndField) {
    struct Case {
        std::optional<double> height;
        double expected;
    };
    for (const Case& c : {Case{std::nullopt, 40}, Case{26, 26}}) {
        SCOPED_TRACE(c.height ? "height 26" : "style height");
        // Both cases share the group, so it is emptied to make the child count and indexes start
        // from zero.
        group->clear();
        auto [field, frame] = tf.newTextField(*group, 160, 120, 240, c.height, style, {.placeholder = "e-mail"});
        ASSERT_EQ(group->numChildren(), 4u);  // frame, border, background, field: all in the parent
        EXPECT_EQ(group->child(0), frame.get());
        EXPECT_EQ(frame->width(), 240);
        EXPECT_EQ(frame->height(), c.expected);
        EXPECT_EQ(frame->x, 160);
        EXPECT_EQ(frame->y, 120);

        // The frame refers to its parts weakly. A successful lock shows that something else, such
        // as the parent group, keeps them alive.
        auto border = frame->border.lock();
        auto bk = frame->bk.lock();
        ASSERT_TRUE(border && bk);
        EXPECT_EQ(group->child(1), border.get());
        EXPECT_EQ(group->child(2), bk.get());
        EXPECT_EQ(group->child(3), field.get());
        EXPECT_EQ(border->width(), 240);
        EXPECT_EQ(border->height(), c.expected);
        EXPECT_EQ(border->radius, 8);
        EXPECT_EQ(border->fill.color, qd::AppUtils::hexToRGB("336699"));
        // The border size comes off each dimension once, not once per side: 240 - 2 is 238. The
        // radius shrinks by half of it, 8 - 1 = 7.
        EXPECT_EQ(bk->width(), 238);
        EXPECT_EQ(bk->height(), c.expected - 2);
        EXPECT_EQ(bk->radius, 7);
        EXPECT_EQ(bk->fill.color, qd::AppUtils::hexToRGB("ffffff"));
        // Border and background have different types, so both are cast to the common base for the
        // list to have one element type.
        for (const display::DisplayObject* o :
             {static_cast<display::DisplayObject*>(border.get()), static_cast<display::DisplayObject*>(bk.get())}) {
            EXPECT_EQ(o->x, 160);
            EXPECT_EQ(o->y, 120);
        }

        // The field is 10 units narrower than the frame. Its height follows the font and not the
        // frame, so the same bounds hold for both cases.
        EXPECT_EQ(field->width(), 230);
        EXPECT_GT(field->height(), 16);  // one line of the 16-unit font
        EXPECT_LT(field->height(), 40);
        EXPECT_EQ(field->x, 160);
        EXPECT_EQ(field->y, 120);
        EXPECT_EQ(field->yy, 120);
        // Field and frame point at each other through weak references, so neither keeps the other
        // alive.
        EXPECT_EQ(field->fieldcc.lock(), frame);
        EXPECT_EQ(frame->txfield.lock(), field);
        const native::TextFieldLook& look = field->look();
        EXPECT_EQ(look.placeholder, "e-mail");
        EXPECT_EQ(look.font, "Kanit-Regular.ttf");
        EXPECT_EQ(look.fontSize, 16);
        EXPECT_EQ(look.color, qd::AppUtils::hexToRGB("222222"));
        // The native field has its own background turned off, as the rectangle behind it supplies
        // the colour.
        EXPECT_FALSE(look.background);
        EXPECT_EQ(field->text(), "");
    }
}

TEST_F(ModuleTextField, StartingTextIsShownWhenGiven) {
    auto empty = tf.newTextField(*group, 160, 100, 200, std::nullopt, style, {.placeholder = "name"}).field;
    auto filled =
        tf.newTextField(*group, 160, 160, 200, std::nullopt, style, {.text = "Ann", .placeholder = "name"}).field;
    // The placeholder is kept apart from the text, so a field without starting text reads as
    // empty.
    EXPECT_EQ(empty->text(), "");
    EXPECT_EQ(empty->look().placeholder, "name");
    EXPECT_EQ(filled->text(), "Ann");
}

TEST_F(ModuleTextField, EveryFieldReportsToTheListenerOfTheLastFieldMade) {
    std::vector<std::string> heard;
    // The name is copied into the returned callback because the parameter is gone by the time an
    // event arrives; the log is shared by reference.
    auto listener = [&](const std::string& who) {
        return [&heard, who](const native::TextInputEvent& e) {
            heard.push_back(who + " " + native::toString(e.phase) + " " + e.text);
        };
    };
    auto first = tf.newTextField(*group, 160, 100, 200, std::nullopt, style, {.listener = listener("A")}).field;
    auto second = tf.newTextField(*group, 160, 160, 200, std::nullopt, style, {.listener = listener("B")}).field;

    // Typing into the first field reports as B, since making the second field replaced the shared
    // listener. The submitted event carries no text because the second field is still empty.
    native::testing::typeText(*first, "x@y.z");
    native::testing::submitField(*second);
    EXPECT_EQ(heard, (std::vector<std::string>{"B began ", "B editing x@y.z", "B submitted "}));

    // A field made without a listener leaves every field without one.
    tf.newTextField(*group, 160, 220, 200, std::nullopt, style, {});
    heard.clear();
    native::testing::typeText(*first, "more");
    native::testing::submitField(*second);
    EXPECT_TRUE(heard.empty());
    // Typing still changes the field; only the reporting has stopped.
    EXPECT_EQ(first->text(), "more");
}

TEST_F(ModuleTextField, ScreenshotOfAPanelPageWithFields) {
    auto panel = display::stage().overlay().addRoundedRect(160, 200, 280, 220, 12);
    panel->setFillColor(qd::AppUtils::hexToRGB("e8eef5"));
    auto pages = qd::uifunc::innerpanel::create();
    auto loginGroup = display::stage().overlay().addGroup();
    auto choiceGroup = display::stage().overlay().addGroup();
    auto login = pages.create(loginGroup, "login");
    // The rectangle is added to the page as well as to the group, so that showing the other page
    // can hide it.
    pages.create(choiceGroup, "choice")->add(choiceGroup->addRect(0, 200, 200, 40));
    for (const auto& [y, text] : {std::pair{160.0, "ann@example.com"}, std::pair{220.0, "CODE-1234"}}) {
        // The x of 0 is relative to the group, which show moves to the centre of the content area.
        // Border and background are already in the group, and only the field is handed to the
        // page.
        auto made = tf.newTextField(*loginGroup, 0, y, 240, std::nullopt, style, {.text = text});
        login->add(made.field);
    }
    pages.show("login");
    EXPECT_EQ(loginGroup->x, display::contentArea().centerX());
    EXPECT_FALSE(choiceGroup->children().front()->visible);
    // Checks only that a picture was written, not what it looks like.
    const std::string path = host.screenshot("styled-textfields.png");
    EXPECT_FALSE(path.empty());
}

}  // namespace
