// "qd.ui.overlay-shopunits": the unit shop (see the header).
#include "qd/ui/overlay-shopunits.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/native/alert.h"
#include "engine/native/scroll_view.h"
#include "engine/time/timers.h"
#include "qd/ads/adproc.h"
#include "qd/app-timedRewards.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/sceneNames.h"
#include "qd/ui/overlay-shopoptions.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::shopscreens {

namespace display = engine::display;
using engine::scene::SceneEvent;
using values::member;

namespace {

bool present(const Value& v) { return !v.is_null(); }

// Any level of the style may be missing: callers test the result with present() or is_object(), or
// supply a default through toNumberOr.
const Value& boxUnitsStyle() { return member(member(app().style, "shop"), "boxUnits"); }

// The row text style: style.shop.boxUnits.tx, else the app's text font at 14 in
// black, or in white on a dark box (the default box is black).
Value rowTextStyle(const display::Color& box) {
    const Value& own = member(boxUnitsStyle(), "tx");
    if (own.is_object()) return own;
    // Weighted brightness on a 0 to 1 scale, green counting most: a pure red box gives 0.299 and
    // gets white text, a pure green one 0.587 and gets black.
    const double luminance = 0.299 * box.r + 0.587 * box.g + 0.114 * box.b;
    return {{"font", member(member(member(app().style, "font"), "tx"), "font")},
            {"size", 14},
            {"color", luminance < 0.5 ? "ffffff" : "000000"}};
}

// The refresh chain `generation` runs while it is the newest one.
void scheduleRefresh(unsigned generation) {
    App& a = app();
    engine::time::after(
        1000,
        [generation] {
            // Each startRewardRefresh raises the counter, so a timer left from an earlier opening
            // finds a different number and ends here. Without this test, reopening the shop within
            // a second would leave two chains running side by side.
            if (app().unitShopRefreshes != generation) return;
            // The timer fires once, so the chain lives only by scheduling itself again. It ends
            // when every row is ready, the list is empty or the list is gone.
            if (updateRewardListTime()) scheduleRefresh(generation);
        },
        a.alive);
}

}  // namespace

void startRewardRefresh() {
    App& a = app();
    if (!a.timedRewards || !a.shop) return;
    // Replaces any existing list, so rows registered before this call are no longer refreshed.
    a.shop->timedRewards.emplace();
    scheduleRefresh(++a.unitShopRefreshes);
}

void setRenderUnitRow(RenderUnitRow fn) { app().renderUnitRow = std::move(fn); }

// Needs app().shop to exist, which unitShopCreate checks before drawing. The returned box's height
// tells the caller where the next row starts, so an image row may be taller than the styled
// height.
display::Handle renderUnitRowFn(display::Group& group, double width, double y, const Value& row) {
    App& a = app();
    AppShop& shop = *a.shop;
    const Value& shopUI = member(catalogue(), "shopUI");
    const Value& boxStyle = boxUnitsStyle();
    double h = values::toNumberOr(member(boxStyle, "height"), 50);
    auto box = group.addContainer(width, h);
    box->name = "unitRow";
    // The box is placed by its centre while y is the row's top: width 300, y 35 and height 50 give
    // the centre (150, 60). Everything added to the box is then positioned relative to that
    // centre.
    box->x = width / 2;
    box->y = y + h / 2;

    // An image row: the picture, at the width of the row, sets its height.
    if (present(member(row, "img")) && present(member(row, "height"))) {
        // Keeps the picture's proportions: a 600 x 200 image in a 300 wide row gives 300 * 200 /
        // 600 = 100. A zero or negative width would break the division, so the styled height
        // stays.
        const double rw = values::toNumberOr(member(row, "width"), width);
        h = rw > 0 ? width * values::toNumberOr(member(row, "height"), 0) / rw : h;
        box->setSize(width, h);
        box->y = y + h / 2;
        addShopImage(*box, "shop/" + values::toText(member(row, "img")), width, h);
        // The record is captured by value, so a later tap doesn't depend on the JSON the row was
        // drawn from. Image rows end here: title, price and reward handling don't apply to them.
        box->addTapListener([row](const engine::input::TapEvent&) { return purchaseUnit(row); });
        return box;
    }

    auto rect = box->addRoundedRect(0, 0, width, h, values::toNumberOr(member(boxStyle, "borderRadius"), 3));
    const Value& bg = present(member(row, "bgcolor")) ? member(row, "bgcolor") : member(boxStyle, "color");
    rect->setFillColor(AppUtils::getClr(present(bg) ? bg : Value("000000")));
    // Must follow the fill, because the default text colour is chosen from the colour actually set
    // on the rectangle.
    const Value tx = rowTextStyle(rect->fill.color);
    const Value& txcolor = member(row, "txcolor");

    // The unit's icon, or the one drawn for this quantity when there is one.
    std::string unit = values::toText(member(row, "unit"));
    if (!present(unitInfo(unit))) unit = defaultUnitId();
    const Value& imgSize = member(shopUI, "unitsImg");
    const double iw = values::toNumberOr(member(imgSize, "width"), 20);
    // With only a width configured the icon is square: width 30 gives 30 x 30. With neither, it is
    // 20 high.
    const double ih = values::toNumberOr(member(imgSize, "height"), present(member(imgSize, "width")) ? iw : 20);
    const std::string unitIcon = "shop/" + values::toText(member(unitInfo(unit), "img"));
    std::string icon = unitIcon;
    const Value& qty = member(row, "qty");
    if (present(qty) && a.utils) {
        const std::string qtyIcon = "shop/units/" + unit + values::toText(qty) + ".png";
        // The quantity picture counts only when it lies in the same folder as the unit's own icon.
        // Unit "coin" with qty 100 looks for "shop/units/coin100.png" and otherwise keeps the
        // plain icon.
        if (auto folder = a.utils->getFileDir(unitIcon); folder && a.utils->fileExists(qtyIcon, *folder)) {
            icon = qtyIcon;
        }
    }
    auto iconImage = addShopImage(*box, icon, iw, ih);
    iconImage->anchorX = 1;
    // With anchorX 1 this is the icon's right edge, and the left margin is a third of the height
    // left over by the icon's width. For width 300, h 50, iw 20: -150 + 20 + 10 = -120, so the
    // icon spans -140 to -120 and the label starts at -112.
    const double iconRight = -width / 2 + iw + (h - iw) / 3;
    iconImage->x = iconRight;

    if (present(member(row, "price"))) {
        std::string price = values::toText(member(row, "price"));
        // One space at most is added, whatever the length: "0.99" becomes " 0.99", while "$0.99"
        // is left alone. The size is in bytes, not characters.
        if (price.size() < 5) price = " " + price;
        addStyledText(*box, price, tx, width / 2 - 55, 0, true, txcolor)->name = "price";
    }
    // Only an explicit false switches to the quantity; a missing includename keeps the name, as
    // does a row without qty.
    const bool qtyForName = present(qty) && member(shopUI, "includename") == Value(false);
    const std::string label = qtyForName ? values::toText(qty) : values::toText(member(row, "name"));
    if (!label.empty()) addStyledText(*box, label, tx, iconRight + 8, 0, true, txcolor)->name = "name";

    std::function<void(display::DisplayObject&)> update;
    if (auto it = a.custui.unitRowUpdateFuncs.find(values::toText(member(row, "updateShopFunc")));
        present(member(row, "updateShopFunc")) && it != a.custui.unitRowUpdateFuncs.end()) {
        update = it->second;
    }

    // Untitled rows go through purchaseUnit, which also wants a pid. Titled rows get a tap only as
    // a timed reward or through a func registered at this moment.
    if (!present(member(row, "title"))) {
        box->addTapListener([row](const engine::input::TapEvent&) { return purchaseUnit(row); });
        return box;
    }
    auto title = addStyledText(*box, values::toText(member(row, "title")), tx, 0, 0, false, txcolor);
    title->name = "title";
    if (a.timedRewards && values::toText(member(row, "pid")) == "timedReward") {
        if (!shop.timedRewards) shop.timedRewards.emplace();
        // Registered before the first update because updateRewardTime works on the list's record.
        // With go still false, a reward that is already ready runs its update function during this
        // draw.
        shop.timedRewards->push_back({box, row, values::toText(member(row, "rewardId")), title, false, update});
        const bool ready = updateRewardTime(shop.timedRewards->back());
        // A ready reward is collected by watching a video: without one to show, it is not offered.
        if (ready && a.adSystem && !a.adSystem->isRewardAvailable()) {
            shop.timedRewards->pop_back();
            box->removeSelf();
            return nullptr;
        }
        box->addTapListener([row](const engine::input::TapEvent&) { return purchaseUnitReward(row); });
    } else if (present(member(row, "func"))) {
        const std::string func = values::toText(member(row, "func"));
        if (a.custui.unitRowFuncs.count(func)) {
            box->addTapListener([func, row](const engine::input::TapEvent& e) {
                auto& funcs = app().custui.unitRowFuncs;
                // Looked up again at the tap, since the table may have changed after the row was
                // drawn.
                auto it = funcs.find(func);
                if (it == funcs.end() || !it->second) return true;
                auto fn = it->second;  // a copy: the function may replace the table
                fn(&e, row);
                return true;
            });
        }
    }
    return box;
}

bool updateRewardListTime() {
    AppShop* shop = app().shop.get();
    if (!shop || !shop->timedRewards) return false;
    int notReady = 0;
    // The list is tested again on each pass, and indexed rather than iterated, because an update
    // function run by updateRewardTime could reset or change it.
    for (std::size_t i = 0; shop->timedRewards && i < shop->timedRewards->size(); ++i) {
        // One dead box ends the whole list, as the rows share one overlay.
        if (!(*shop->timedRewards)[i].box.alive()) {  // the overlay was closed
            shop->timedRewards.reset();
            return false;
        }
        // A row whose remaining time is unknown also counts as not ready, so it keeps the refresh
        // going.
        if (!updateRewardTime((*shop->timedRewards)[i])) ++notReady;
    }
    return notReady > 0;
}

bool updateRewardTime(AppShop::TimedRewardRow& row) {
    App& a = app();
    if (!a.timedRewards) return false;
    auto left = a.timedRewards->getTimeRemaining(row.rewardId);
    if (!left) return false;
    auto title = row.title.lock();
    auto box = row.box.lock();
    // The text "-" marks a reward that is ready to collect.
    if (left->text == "-") {
        if (title) title->setText(values::toText(member(row.row, "title")));
        if (box && present(member(row.row, "bgcolorReward"))) {
            if (auto* g = dynamic_cast<display::Group*>(box.get()); g && g->numChildren() > 0) {
                // Child 0 is the background rectangle, because renderUnitRowFn adds it to the box
                // first. Adding anything before it would send this colour to the wrong object.
                g->child(0)->setFillColor(AppUtils::getClr(member(row.row, "bgcolorReward")));
            }
        }
        if (!row.go) {
            // Set before the call so that the update function runs once per drawn row, while title
            // and colour are applied again on every refresh. The function is copied and the record
            // isn't touched afterwards, so it may alter the list.
            row.go = true;
            if (box && row.updateShopFunc) {
                auto fn = row.updateShopFunc;
                fn(*box);
            }
        }
        return true;
    }
    if (title) title->setText("Next - " + left->text);
    return false;
}

bool purchaseUnitReward(const Value& row) {
    if (auto rewards = app().timedRewards) rewards->getReward(row);
    return true;
}

// Passes nullptr for the tap event, unlike the titled func rows, so a registered function has to
// accept both.
bool purchaseUnit(const Value& row) {
    const Value& func = member(row, "func");
    if (!present(func) || values::toText(member(row, "pid")).empty()) return true;
    auto& funcs = app().custui.unitRowFuncs;
    if (auto it = funcs.find(values::toText(func)); it != funcs.end() && it->second) {
        auto fn = it->second;
        fn(nullptr, row);
    }
    return true;
}

void unitShopCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == engine::scene::Phase::Did) return;
    App& a = app();
    if (!a.shop || !a.ui) return;
    a.shop->init();
    const Value& cat = catalogue();
    const Value& shopUI = member(cat, "shopUI");

    PanelOptions po;
    po.store = true;
    po.type = "pause";
    // Read while the screen is built, so whoever wants control back on closing has to set
    // unitBackFunc before showing this overlay.
    po.onClose = a.shop->unitBackFunc;
    po.height = 350;
    po.full = true;
    PanelBody panel = a.ui->newPanel(view, values::toText(member(shopUI, "titleUnits")),
                                     PanelStyle::fromJson(member(member(a.style, "panel"), "p1")), po);
    if (!panel.container) return;

    engine::native::ScrollViewOptions so;
    so.width = panel.container->width();
    so.height = panel.container->height();
    // The panel's container has its origin in the centre, so a 300 x 280 view starts at (-150,
    // -140). Inside the scroll content, x and y count from the top left.
    so.left = -so.width / 2;
    so.top = -so.height / 2;
    so.background = std::nullopt;
    so.horizontalScrollDisabled = true;
    auto scroll = engine::native::createScrollView(panel.container.get(), so);
    scroll->name = "unitShopScroll";
    display::Group& content = *scroll->content();

    const Value& imgSize = member(shopUI, "unitsImg");
    double iw = 20, ih = 20, balanceY = 10, y = 35;
    if (present(member(imgSize, "width"))) {
        iw = values::toNumberOr(member(imgSize, "width"), 20);
        ih = values::toNumberOr(member(imgSize, "height"), iw);
        // The first row moves down with the icon's height: a height of 40 centres the balance at
        // 30 and starts the rows at 70, against 10 and 35 by default.
        balanceY = ih / 2 + 10;
        y = balanceY + ih;
    }
    insertUnitCount(content, 5, balanceY, iw, ih);

    const RenderUnitRow render = a.renderUnitRow ? a.renderUnitRow : RenderUnitRow(renderUnitRowFn);
    auto drawRows = [&](const Value& rows, bool catalogueRows) {
        if (!rows.is_array()) return;
        for (const Value& row : rows) {
            if (catalogueRows && values::toText(member(row, "pid")) == "share" && !a.getProp("appShared").is_null())
                continue;
            // A row that isn't drawn leaves no gap. Otherwise a 50 high row at y 35 puts the next
            // one at 89.
            if (display::Handle drawn = render(content, so.width, y, row)) y += drawn->height() + 4;
        }
    };
    drawRows(a.getSetting("timedRewards"), false);
    drawRows(member(cat, "units"), true);
    // Short lists still fill the view, and longer ones scroll to the end of the last row plus its
    // gap of 4.
    scroll->setContentSize(so.width, std::max(so.height, y));
}

}  // namespace qd::shopscreens

namespace qd::ui {

// Every create starts the timed-reward rows' list and their refresh chain.
void registerOverlayShopunits() {
    registerBodyScreen(kOverlayShopUnits, {&CustUI::unitShopCreate, &CustUI::unitShopShow, &CustUI::unitShopHide,
                                           shopscreens::unitShopCreate, shopscreens::unitShopShow,
                                           shopscreens::unitShopHide, [](const engine::scene::SceneEvent& e) {
                                               // Limited to the phase in which the rows are drawn:
                                               // starting again in the "did" phase would empty the
                                               // list they had just been added to.
                                               if (e.phase == engine::scene::Phase::Will)
                                                   shopscreens::startRewardRefresh();
                                           }});
}

}  // namespace qd::ui
