#pragma once
// "qd.ui.overlay-shopunits": the unit shop. The balance line, then the timed
// rewards (setting "timedRewards") with their cool-down clocks, then the
// catalogue's rows (optionShop.units). A row record (JSON):
//   pid            "share": drawn only while the property "appShared" is absent;
//                  "timedReward": a timed-reward row; otherwise the row's id
//   func           name in custui.unitRowFuncs that a tap runs
//   title          text in the middle of the row
//   name / qty     text after the icon (qty instead of the name when
//                  shopUI.includename is false); qty also picks the icon
//                  "shop/units/" + unit + qty + ".png" when that file exists
//   unit           unit whose icon the row shows (default: the default unit)
//   price          text at the right end
//   bgcolor, txcolor, img, width, height, updateShopFunc, rewardId, bgcolorReward
//
// Closing the unit shop hides it, then runs the shop's unitBackFunc (so a unit
// shop opened by the option shop for lack of units leads back to it).
//
// Each screen step is the app's hook (custui.unitShopCreate / Show / Hide)
// when present, else the default body below. Whenever the overlay is created
// and the timed rewards module is loaded, the shop's timedRewards list starts
// empty and the rows' refresh runs 1000 ms later, then every second while a
// drawn reward is still cooling down.

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/scene/scenes.h"
#include "qd/app-shop.h"
#include "qd/util/values.h"

namespace qd {
class App;
}  // namespace qd

namespace qd::shopscreens {

// Default steps. Create builds the screen in the "will" phase; show and hide do nothing.
void unitShopCreate(engine::display::Group& view, const engine::scene::SceneEvent& event);
inline void unitShopShow(engine::display::Group&, const engine::scene::SceneEvent&) {}
inline void unitShopHide(engine::display::Group&, const engine::scene::SceneEvent&) {}

using RenderUnitRow =
    std::function<engine::display::Handle(engine::display::Group& group, double width, double y, const Value& row)>;
// Draws one row, `width` wide, its top at y, in the group; nullptr when the
// row is not drawn (a ready timed reward while no reward video is available).
engine::display::Handle renderUnitRowFn(engine::display::Group& group, double width, double y, const Value& row);
// Replaces the row renderer for every later unit shop of this run (empty: the default).
void setRenderUnitRow(RenderUnitRow fn);

// With the timed rewards module loaded: an empty timedRewards list and its
// refresh 1000 ms later (an older refresh chain stops). The overlay's create runs it.
void startRewardRefresh();
// Refreshes every drawn timed-reward row; ends the list once the rows are gone.
// True when another refresh is due (a row is still cooling down).
bool updateRewardListTime();
// Refreshes one row: "Next - " + the time left, or, once ready, its title and
// bgcolorReward (and its update function, the first time). True when ready.
bool updateRewardTime(AppShop::TimedRewardRow& row);

// A timed-reward row's tap: the timed rewards module's getReward with the row.
bool purchaseUnitReward(const Value& row);
// A row's tap: for a row with `pid` and `func`, the app's function of that
// name (nullptr, row); nothing otherwise.
bool purchaseUnit(const Value& row);

}  // namespace qd::shopscreens
