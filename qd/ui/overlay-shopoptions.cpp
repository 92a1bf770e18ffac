// "qd.ui.overlay-shopoptions": the option shop (see the header).
#include "qd/ui/overlay-shopoptions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/native/scroll_view.h"
#include "engine/storage/files.h"
#include "qd/app-shop.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::shopscreens {

namespace display = engine::display;
using engine::scene::SceneEvent;
using values::member;

namespace {

// Null stands for absent; false, 0 and empty text count as present.
bool present(const Value& v) { return !v.is_null(); }

// style.shop.<key>, null when absent.
const Value& shopStyle(const char* key) { return member(member(app().style, "shop"), key); }
// A text style of style.shop, else the panel's text style (so that a style
// record without a shop entry still draws legible texts on the panel).
const Value& shopFont(const char* key) {
    // Only an object counts as a style of its own; any other value falls through to the panel's
    // text style.
    const Value& own = shopStyle(key);
    return own.is_object() ? own : member(member(member(app().style, "panel"), "p1"), "tx");
}

// A category button style: style.shop.<key>, else the app's first button style.
ButtonStyle categoryButtonStyle(const char* key, bool current) {
    // The search goes from the key itself to style.shop.btn and then to the button style b1, so
    // "btn_sel" without an entry borrows the look of "btn".
    const Value& own = shopStyle(key);
    if (own.is_object()) return ButtonStyle::fromJson(own);
    const Value& fallback = shopStyle("btn").is_object() ? shopStyle("btn")
                                                         : member(member(app().style, "button"), "b1");
    // The current category's opacity is tripled up to a limit of 1: 0.25 becomes 0.75, 0.5 becomes
    // 1, and an unset opacity counts as 1 and stays there.
    ButtonStyle s = ButtonStyle::fromJson(fallback.is_object() ? fallback : Value::object());
    if (!s.height) s.height = 30;
    // Without a style of its own the current category stands out by a stronger fill.
    if (current) s.opacity = std::min(1.0, s.opacity.value_or(1) * 3);
    return s;
}

void paintColour(display::DisplayObject& o, const Value& colour, const char* fallback) {
    o.setFillColor(AppUtils::getClr(present(colour) ? colour : Value(fallback)));
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------

const Value& catalogue() { return member(app().settings, "optionShop"); }

// In unitInfo the key "def" holds the id of the default unit, while other keys hold unit records.
// That is why unitInfo() refuses "def" as an id.
std::string defaultUnitId() { return values::toText(member(member(catalogue(), "unitInfo"), "def")); }

const Value& unitInfo(const std::string& unit) {
    // Static, because the function returns a reference that must outlive the call.
    static const Value none;
    if (unit.empty() || unit == "def") return none;
    return member(member(catalogue(), "unitInfo"), unit);
}

// The name is replaced by a full path only when the file is found in a folder other than Resource.
// If any step of that search gives nothing, the name is passed on as it came.
std::shared_ptr<display::Image> addShopImage(display::Group& group, const std::string& name, double w, double h) {
    std::string path = name;
    if (AppUtils* utils = app().utils.get()) {
        if (auto folder = utils->getFileDir(name, true); folder && *folder != engine::storage::Folder::Resource) {
            if (auto full = engine::storage::pathFor(name, *folder)) path = *full;
        }
    }
    return group.addImage(path, w, h);
}

// A colour that is not null wins over the style's own. With leftEdge, x is the left edge of the
// text.
std::shared_ptr<display::Text> addStyledText(display::Group& group, const std::string& text, const Value& style,
                                             double x, double y, bool leftEdge, const Value& colour) {
    const FontStyle f = FontStyle::fromJson(style.is_object() ? style : Value::object());
    auto t = group.addText({.text = text, .x = x, .y = y, .font = f.font, .fontSize = f.size});
    if (leftEdge) t->anchorX = 0;
    t->setFillColor(AppUtils::getClr(present(colour) ? colour : f.color));
    return t;
}

// Draws the icon from x and the balance 5 beyond it: at x 30 with the default width of 20 the text
// starts at 55. Without a default unit or a shop nothing is drawn and null is returned.
std::shared_ptr<display::Text> insertUnitCount(display::Group& group, double x, double y, std::optional<double> w,
                                               std::optional<double> h) {
    App& a = app();
    const std::string unit = defaultUnitId();
    const Value& info = unitInfo(unit);
    if (unit.empty() || !a.shop) return nullptr;
    const double iw = w.value_or(20), ih = h.value_or(20);
    auto icon = addShopImage(group, "shop/" + values::toText(member(info, "img")), iw, ih);
    icon->anchorX = 0;
    icon->x = x;
    icon->y = y;
    auto text = addStyledText(group, values::numberText(a.shop->getUnitBalance(unit)), shopFont("gemct"), x + iw + 5, y,
                              true);
    text->name = "unitCount";
    // The shop holds one such entry, so a later call replaces the text it knows about.
    a.shop->unitCountText = {text, unit, info};
    return text;
}

// ---- steps ------------------------------------------------------------------------------

namespace {

struct Grid {
    double width = 0;  // of the scroll view
    int cols = 3;
    double cellW = 0;
};

// Draws one option; the shop must exist, which optionShopCreate checks before it gets here.
// Whether the option is unlocked decides the fill, the tap action, the cost line and the picture.
display::Handle drawCell(display::Group& parent, double x, double top, double width, const Value& category,
                         const Value& option, const Value& cellStyle) {
    App& a = app();
    AppShop& shop = *a.shop;
    const double h = values::toNumberOr(member(cellStyle, "height"), 100);
    auto cell = parent.addContainer(width, h);
    cell->x = x;
    // The caller gives the row's upper edge, but the container is placed by its centre. Children
    // count from that centre, so -h / 2 is the top of the cell.
    cell->y = top + h / 2;
    cell->name = "optionCell";
    cell->fields["option"] = member(option, "id");

    const bool unlocked = shop.isOptionUnlocked(category, option);
    const Value& box = shopStyle("box");
    auto rect = cell->addRoundedRect(0, 0, width, h, values::toNumberOr(member(box, "borderRadius"), 4));
    paintColour(*rect, unlocked ? member(shopStyle("boxUnlocked"), "color") : member(box, "color"),
                unlocked ? "3a6b35" : "444444");
    cell->fields["unlocked"] = unlocked;

    const Value& h2 = shopFont("h2");
    if (unlocked) {
        // The handlers capture copies of both values, so they do not depend on the caller's
        // references after this call.
        cell->addTapListener(
            [category, option](const engine::input::TapEvent&) { return selectOption(category, option); });
    } else {
        cell->addTapListener(
            [category, option](const engine::input::TapEvent&) { return askUnlockOption(category, option); });
        const std::string unit = defaultUnitId();
        // The cost runs right from 2 and the icon ends at -2, so the pair meets around the cell's
        // middle whatever the number of digits.
        auto cost = addStyledText(*cell, values::numberText(values::toNumberOr(member(option, "cost"), 0)),
                                  shopFont("tx"), 2, h / 2 - 15, true, member(h2, "color"));
        cost->name = "cost";
        auto icon = addShopImage(*cell, "shop/" + values::toText(member(unitInfo(unit), "img")), 16, 16);
        icon->anchorX = 1;
        icon->x = -2;
        icon->y = h / 2 - 15;
    }
    addStyledText(*cell, values::toText(member(option, "name")), h2, 0, -h / 2 + 15, false);

    const std::string catId = values::toText(member(category, "id")), opId = values::toText(member(option, "id"));
    const Value& shown = member(category, "disp");
    const double size = values::toNumberOr(member(cellStyle, "imgSize"), 50);
    // Width and height each fall back to imgSize, and that to 50.
    const double iw = values::toNumberOr(member(cellStyle, "imgSizeW"), size);
    const double ih = values::toNumberOr(member(cellStyle, "imgSizeH"), size);
    // For category "hat" and option "red" this gives shop/hat/pre-red.png while locked and
    // shop/hat/pre-red-unlocked.png after. With disp.img set to "image" both states use
    // shop/hat/red.png, tinted with imgColor if there is one.
    std::string image = "shop/" + catId + "/pre-" + opId + (unlocked ? "-unlocked" : "") + ".png";
    Value tint;
    if (values::toText(member(shown, "img")) == "image") {
        image = "shop/" + catId + "/" + opId + ".png";
        tint = member(shown, "imgColor");
    }
    // Tested last, so it overrides both names above for a locked option. Its text is the whole
    // image name, with no folder added, and the tint meant for the option's own picture is
    // dropped.
    if (!unlocked && present(member(shown, "imgLocked"))) {
        image = values::toText(member(shown, "imgLocked"));
        tint = Value();
    }
    auto img = addShopImage(*cell, image, iw, ih);
    img->name = "optionImage";
    if (present(tint)) img->setFillColor(AppUtils::getClr(tint));
    return cell;
}

}  // namespace

// Builds the panel from the top down, with y as the running position: the balance line, the
// category buttons, then the grid.
void optionShopCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == engine::scene::Phase::Did) return;
    App& a = app();
    if (!a.shop || !a.ui) return;
    a.shop->init();

    const Value& cat = catalogue();
    const Value& shopUI = member(cat, "shopUI");
    const Value& categories = member(cat, "categories");
    const int count = categories.is_array() ? static_cast<int>(categories.size()) : 0;
    // The stored index counts from 1. One outside the list, as after the catalogue has shrunk,
    // falls back to 1.
    int index = static_cast<int>(values::toNumberOr(a.getVariable(kCatIdx), 1));
    if (index < 1 || index > count) index = 1;
    // A copy, so the loop below runs over a list that its own writes into the catalogue do not
    // touch. Without categories it is null, and the grid stays empty.
    const Value category = count > 0 ? categories[index - 1] : Value();
    // A category's style replaces the shop-wide one as a whole. Keys it lacks take the defaults in
    // the code, not the values of shopUI.
    const Value& cellStyle = present(member(category, "style")) ? member(category, "style") : member(shopUI, "style");
    const Value& title = present(member(category, "titleOptions")) ? member(category, "titleOptions")
                                                                   : member(shopUI, "titleOptions");

    PanelOptions po;
    po.store = true;
    po.type = "pause";
    po.height = 350;
    po.full = true;
    PanelBody panel = a.ui->newPanel(view, values::toText(title),
                                     PanelStyle::fromJson(member(member(a.style, "panel"), "p1")), po);
    if (!panel.container) return;

    engine::native::ScrollViewOptions so;
    // 10 less in each direction and an offset of 5 from the panel's corner leave a margin of 5 all
    // round.
    so.width = panel.container->width() - 10;
    so.height = panel.container->height() - 10;
    so.left = -panel.container->width() / 2 + 5;
    so.top = -panel.container->height() / 2 + 5;
    so.background = std::nullopt;
    so.horizontalScrollDisabled = true;
    auto scroll = engine::native::createScrollView(panel.container.get(), so);
    scroll->name = "optionShopScroll";
    display::Group& content = *scroll->content();

    // The balance line; a tap on it opens the unit shop.
    double y = 25;
    // A nearly transparent area that takes the tap; the icon and the balance are drawn over it
    // afterwards.
    auto balanceArea = content.addRect(80, y, 160, 30);
    balanceArea->setFillColor(0, 0, 0);
    balanceArea->alpha = 0.01;
    balanceArea->name = "unitShopLink";
    balanceArea->addTapListener([](const engine::input::TapEvent&) {
        if (app().shop) app().shop->openUnitShop();
        return true;
    });
    insertUnitCount(content, 30, y);
    y += 25;

    // An absent catButtons leaves the buttons on; only an explicit false hides them.
    if (count > 1 && member(shopUI, "catButtons") != Value(false)) {
        const double w = so.width / count;
        for (int i = 0; i < count; ++i) {
            ButtonOptions bo;
            bo.w = w;
            // Equal columns, each button centred in its own: a width of 300 and three categories
            // give 50, 150 and 250.
            bo.x = w * i + w / 2;
            bo.y = y;
            const int idx = i + 1;
            bo.onTap = [idx](const engine::input::TapEvent&) { return goShopCat(idx); };
            const bool current = idx == index;
            Button b = a.ui->newButton(content, values::toText(member(categories[i], "name")),
                                       categoryButtonStyle(current ? "btn_sel" : "btn", current), bo);
            if (b.object) {
                b.object->name = "categoryButton";
                b.object->fields["catidx"] = idx;
            }
        }
        y += 25;
    }

    // The grid, in list order, `cols` cells a row.
    const Value& options = member(category, "options");
    // At least one column, since the next line divides by it.
    const int cols = std::max(1, static_cast<int>(values::toNumberOr(member(cellStyle, "cols"), 3)));
    // Each column gives up 4 as the gap. With a width of 300 and 3 columns a cell is 96 wide and
    // the centres are at 48, 148 and 248.
    const double cellW = so.width / cols - 4;
    double lastHeight = 0;
    int col = 0;
    if (options.is_array()) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            // A locked option without a unit of its own costs the category's unit;
            // written into the catalogue so that later steps read it there.
            Value& stored = a.settings["optionShop"]["categories"][index - 1]["options"][i];
            if (!a.shop->isOptionUnlocked(category, stored) && !present(member(stored, "unit")) &&
                present(member(category, "unit"))) {
                stored["unit"] = category["unit"];
            }
            // Copied after the unit has been filled in, so the cell and its tap handlers carry the
            // unit too.
            const Value option = stored;
            const double x = cellW / 2 + col * (cellW + 4);
            display::Handle cell;
            // The app's hook draws the cell in place of drawCell. The height of the object it
            // returns moves the grid on, and null counts as 0.
            if (a.custui.insertOptionRow) {
                cell = a.custui.insertOptionRow(content, x, y, cellW, category, option);
            } else {
                cell = drawCell(content, x, y, cellW, category, option, cellStyle);
            }
            lastHeight = cell ? cell->height() : 0;
            // A row is as high as its last cell, so cells of one row should have the same height.
            if (++col == cols) {
                col = 0;
                y += lastHeight + 4;
            }
        }
    }
    // A row that was not filled has not moved y yet: 4 options in 3 columns end with col at 1, and
    // the second row is added here.
    if (col > 0) y += lastHeight + 4;
    // The content is at least as high as the scroll view, even with few options.
    scroll->setContentSize(so.width, std::max(so.height, y));
}

// Switches category by reopening the shop: optionShopCreate reads the stored index when it builds
// the panel.
bool goShopCat(int index) {
    App& a = app();
    a.setVariable(kCatIdx, index);
    if (a.shop) a.shop->openOptionShop();
    return true;
}

bool selectOption(const Value& category, const Value& option) {
    App& a = app();
    // The hook runs while the overlay is still open, and the choice is logged only when there is a
    // hook. The overlay closes in both cases.
    if (auto hook = a.custui.shopOptionSelect) {
        a.logEvent("shopOptions", "select",
                   values::toText(member(category, "id")) + "-" + values::toText(member(option, "id")));
        hook(category, option);
    }
    a.hideOverlay();
    return true;
}

namespace {

// The option's own unit goes before the category's, so the price can be worked out even if no unit
// was written into the option.
std::string unitOf(const Value& category, const Value& option) {
    return present(member(option, "unit")) ? values::toText(member(option, "unit"))
                                           : values::toText(member(category, "unit"));
}

// Short of units: the unit shop, which brings the option shop back when it closes.
void openUnitShopForLack() {
    if (AppShop* shop = app().shop.get()) {
        // The shop is looked up again when the callback runs, as it may no longer exist by then.
        shop->openUnitShop([] {
            if (app().shop) app().shop->openOptionShop();
        });
    }
}

}  // namespace

bool askUnlockOption(const Value& category, const Value& option) {
    App& a = app();
    if (!a.shop) return true;
    // The alert's answer carries no option, so the pair is kept here for unlockOptionEvent to pick
    // up.
    a.shop->optionToUnlock = {{"op", option}, {"cat", category}};
    const std::string unit = unitOf(category, option);
    const double cost = values::toNumberOr(member(option, "cost"), 0);
    // A balance equal to the cost is enough: with a cost of 50, 50 units lead to the alert and 49
    // to the unit shop.
    if (a.shop->getUnitBalance(unit) < cost) {
        openUnitShopForLack();
        return true;
    }
    // The first button shows the price and confirms the purchase; unlockOptionEvent knows it as
    // index 1.
    engine::native::showAlert("Shop", "Unlock - " + values::toText(member(option, "name")),
                              {values::numberText(cost) + " " + values::toText(member(unitInfo(unit), "name")),
                               "Cancel"},
                              [](const engine::native::AlertResult& r) { unlockOptionEvent(r); });
    return true;
}

void unlockOptionEvent(const engine::native::AlertResult& event) {
    App& a = app();
    // Cancel, a dismissed alert or a missing shop ends here with nothing spent.
    if (event.cancelled || event.index != 1 || !a.shop) return;
    // A copy, so the references passed to unlockOption stay valid even if optionToUnlock is
    // replaced during the call.
    const Value pending = a.shop->optionToUnlock;
    if (!pending.is_object()) return;
    auto result = a.shop->unlockOption(member(pending, "cat"), member(pending, "op"));
    // The balance may have fallen since the alert was shown: then offer units as a lack would.
    if (!result && result.reason == AppShop::kInsufficientFunds) openUnitShopForLack();
}

}  // namespace qd::shopscreens

namespace qd::ui {

void registerOverlayShopoptions() {
    // The first row names the app's hooks, the second this shop's own functions for the same
    // steps, both in the order create, show, hide.
    registerBodyScreen(kOverlayShopOptions,
                       {&CustUI::optionShopCreate, &CustUI::optionShopShow, &CustUI::optionShopHide,
                        shopscreens::optionShopCreate, shopscreens::optionShopShow, shopscreens::optionShopHide});
}

}  // namespace qd::ui
