#pragma once
// "qd.ui.overlay-shopoptions": the option shop. The catalogue's options of
// one category (run-time variable "shop.catidx", 1-based, default 1) in a
// grid of cells; a tap on an unlocked cell picks the option, a tap on a
// locked one asks to spend its cost (or, short of units, opens the unit shop,
// which leads back here when it closes). Above the grid the balance line and,
// with more than one category, a button per category.
//
// Each screen step is the app's hook (custui.optionShopCreate / Show / Hide)
// when present, else the default body below.

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/native/alert.h"
#include "engine/scene/scenes.h"
#include "qd/util/values.h"

namespace qd {
class App;
}  // namespace qd

namespace qd::shopscreens {

inline constexpr const char* kCatIdx = "shop.catidx";

// Default steps. Create builds the screen in the "will" phase; show and hide do nothing.
void optionShopCreate(engine::display::Group& view, const engine::scene::SceneEvent& event);
inline void optionShopShow(engine::display::Group&, const engine::scene::SceneEvent&) {}
inline void optionShopHide(engine::display::Group&, const engine::scene::SceneEvent&) {}

// A category button's tap: stores its 1-based index in "shop.catidx" and shows the shop again.
bool goShopCat(int index);
// An unlocked option: the app's shopOptionSelect hook (with a "select" usage event), then the overlay hides.
bool selectOption(const Value& category, const Value& option);
// A locked option: remembered in optionToUnlock; with enough units the
// confirmation alert, else the unit shop returning here.
bool askUnlockOption(const Value& category, const Value& option);
// The confirmation alert's answer: the first button unlocks the remembered option.
void unlockOptionEvent(const engine::native::AlertResult& event);

// The balance line of the default unit: its icon (w x h, default 20 x 20,
// left edge at x, centred on y) and the balance 5 to the right of it. The
// text becomes the shop's unitCountText, kept current on balance changes.
// nullptr when the catalogue names no default unit.
std::shared_ptr<engine::display::Text> insertUnitCount(engine::display::Group& group, double x, double y,
                                                       std::optional<double> w = std::nullopt,
                                                       std::optional<double> h = std::nullopt);

// ---- shared by the two shop screens ----------------------------------------------------
// settings.optionShop (null when there is none) and the default unit's id and record.
const Value& catalogue();
std::string defaultUnitId();
const Value& unitInfo(const std::string& unit);  // null when the catalogue has no such unit
// An image under the first folder that holds it (application support, caches,
// resources); drawn as missing when none does. Resource images keep their
// relative path.
std::shared_ptr<engine::display::Image> addShopImage(engine::display::Group& group, const std::string& name, double w,
                                                     double h);
// A text in a style record {font, size, color}, anchored at its left edge (anchorX 0) or centre.
std::shared_ptr<engine::display::Text> addStyledText(engine::display::Group& group, const std::string& text,
                                                     const Value& style, double x, double y, bool leftEdge,
                                                     const Value& colour = Value());

}  // namespace qd::shopscreens
