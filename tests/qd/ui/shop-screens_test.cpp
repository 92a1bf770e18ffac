// The option shop and the unit shop overlays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/ads/adproc.h"
#include "qd/app-shop.h"
#include "qd/app-timedRewards.h"
#include "qd/app.h"
#include "qd/ui/overlay-shopoptions.h"
#include "qd/ui/overlay-shopunits.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;
namespace storage = engine::storage;
namespace nt = engine::native::testing;
using storage::Folder;

// Drives the option shop and the unit shop the way a player does: a catalogue goes to disk as
// JSON, an overlay is opened, and screen taps and alert buttons do the rest. The tests call
// start() first, since it empties the storage, builds a fresh app and writes the catalogue with
// its pictures. openOptions() or openUnits() then shows an overlay and runs the host clock on.
// After that named(), cell() and row() search the tree of the overlay shown at that moment, so
// what they return belongs to that overlay. Results are read back from the display tree, the
// shop's balances and the native alert.
Value option(const std::string& id, const Value& cost = Value()) {
    Value o = {{"id", id}, {"name", "Opt " + id}};
    // A null cost leaves the key out instead of storing a null. That is how option("free") becomes
    // an option the shop shows as unlocked from the start.
    if (!cost.is_null()) o["cost"] = cost;
    return o;
}

// Callers pass lists as Value::array(...): a braced list of one JSON value is
// that value under some compilers and a list of one under others.
Value catalogueWith(Value categories, Value units = Value::array(), Value shopUI = Value::object()) {
    Value ui = {{"titleUnits", "Gems"}, {"titleOptions", "Options"}, {"style", {{"height", 80}, {"imgSize", 40}}}};
    // A merge patch replaces or adds only the keys it holds: {"catButtons": false} keeps the two
    // titles and the cell height of 80 that the grid test counts on. A null in the patch would
    // remove its key.
    ui.merge_patch(shopUI);
    return {{"unitInfo",
             {{"def", "gem"},
              {"gem", {{"id", "gem"}, {"name", "Gems"}, {"img", "gem.png"}}},
              {"coin", {{"id", "coin"}, {"name", "Coins"}, {"img", "coin.png"}}}}},
            {"unitList", {"gem", "coin"}},
            {"categories", std::move(categories)},
            {"units", std::move(units)},
            {"shopUI", ui}};
}

// The order and the costs are both used by the tests: blue is expected at options[1], and 5 and 3
// are set against the balances. The unit stands on the category and not on its options.
Value hats() {
    return {{"id", "hats"},
            {"name", "Hats"},
            {"unit", "gem"},
            {"options", {option("red", 5), option("blue", 3), option("free")}}};
}

class ShopScreens : public ::testing::Test {
protected:
    // A fresh app whose catalogue file holds `catalogue`, with the shop icons in place.
    qd::App& start(const Value& catalogue) {
        storage::resetBackend();  // each case of a table starts with empty folders and store
        // The storage is emptied before this and before the writes below; a later reset would wipe
        // the catalogue and pictures again.
        qd::App& a = freshApp();
        storage::makeDirectory("shop/hats", Folder::ApplicationSupport);
        EXPECT_TRUE(storage::writeFileAtomic("shop/options.json", Folder::ApplicationSupport, catalogue.dump()));
        // Two bundled pictures serve for all shop images, as the tests compare paths and not
        // pixels. Both results are dereferenced, so the resources have to exist.
        auto star = storage::readFile(*storage::pathFor("qd/img/ui/star-rounded@4x.png", Folder::Resource));
        auto check = storage::readFile(*storage::pathFor("qd/img/ui/check.png", Folder::Resource));
        for (const char* name : {"shop/gem.png", "shop/coin.png"}) {
            storage::writeFileAtomic(name, Folder::ApplicationSupport, *star);
        }
        // An option's picture is named by its id, with "-unlocked" added for one that is open.
        // Only "free" starts open, so it alone gets that form here.
        for (const char* name :
             {"shop/hats/pre-red.png", "shop/hats/pre-blue.png", "shop/hats/pre-free-unlocked.png"}) {
            storage::writeFileAtomic(name, Folder::ApplicationSupport, *check);
        }
        return a;
    }
    // Looked up through the app on each call, so it follows the app made by the latest start(),
    // also in tests that loop over cases.
    qd::AppShop& shop() { return *qd::app().shop; }
    std::string overlay() { return scene::overlayName(); }
    // Needs a shown overlay, as the result of shownOverlay() is dereferenced. After a step that
    // may close the shop, ask overlay() first; it gives an empty name when none is shown.
    display::Group& view() { return scene::shownOverlay()->view(); }
    void openOptions() {
        shop().openOptionShop();
        host.advance(50);
    }
    // The tests here leave `back` empty. The way back to the option shop is reached by tapping an
    // option that costs more than the balance.
    void openUnits(std::function<void()> back = {}) {
        shop().openUnitShop(std::move(back));
        host.advance(50);
    }
    // Keeps the order of the walk, which the grid and row tests read as list order. The pointers
    // are not owned and end with the overlay's view.
    std::vector<display::DisplayObject*> named(const std::string& name) {
        std::vector<display::DisplayObject*> out;
        walk(view(), [&](display::DisplayObject& o) {
            if (o.name == name) out.push_back(&o);
        });
        return out;
    }
    // Gives nullptr when no cell carries the id, which is also how a test sees that another
    // category is on show. The empty default lets a cell without the field simply not match.
    display::DisplayObject* cell(const std::string& id) {
        for (auto* c : named("optionCell")) {
            if (c->fields.value("option", "") == id) return c;
        }
        return nullptr;
    }
    // A row has no id to search by, so it is found as the direct parent of its caption text. It is
    // nullptr when the caption is not shown.
    display::DisplayObject* row(const std::string& caption) {
        auto* t = findText(view(), caption);
        return t ? t->parent() : nullptr;
    }
    static std::string imageOf(display::DisplayObject& cell) {
        std::string path;
        walk(cell, [&](display::DisplayObject& o) {
            // The cast relies on the name: an object called "optionImage" has to be an Image. With
            // no such object the path stays empty.
            if (o.name == "optionImage") path = static_cast<display::Image&>(o).path();
        });
        return path;
    }
    void tapOn(display::DisplayObject* o) {
        // A failed ASSERT leaves only this helper: the tap is not made, but the calling test runs
        // on to its next check.
        ASSERT_NE(o, nullptr);
        auto c = centre(*o);
        host.tap(c.x, c.y);
        host.advance(50);
    }
    void closePanel() {
        auto closes = findImages(view(), "qd/img/ui/close.png");
        ASSERT_FALSE(closes.empty());
        tapOn(closes.front());
    }

    // GoogleTest builds a new fixture for each test, so the host is there before start() runs.
    // Tests that loop keep this one host and call start() again.
    engine::host::TestHost host;
};

// ---- option shop ----------------------------------------------------------------

TEST_F(ShopScreens, CategoryButtonsAndGridRows) {
    Value seven = {{"id", "hats"}, {"name", "Hats"}, {"unit", "gem"}, {"options", Value::array()}};
    for (int i = 1; i <= 7; ++i) seven["options"].push_back(option("o" + std::to_string(i), 1));
    const Value shoes = {{"id", "shoes"}, {"name", "Shoes"}, {"options", {option("s1")}}};
    struct Case {
        const char* name;
        Value categories;
        Value shopUI;
        std::size_t buttons;
    };
    // A single category needs no buttons, two give one each, and the setting turns them off. In
    // all three cases the first category, with its seven options, is the one on show.
    const Case cases[] = {
        {"one category", Value::array({seven}), Value::object(), 0},
        {"two categories", {seven, shoes}, Value::object(), 2},
        {"two categories, buttons off", {seven, shoes}, {{"catButtons", false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(catalogueWith(c.categories, Value::array(), c.shopUI));
        openOptions();
        ASSERT_EQ(overlay(), "qd.ui.overlay-shopoptions");
        EXPECT_EQ(named("categoryButton").size(), c.buttons);
        // Seven cells in rows of 3, 3 and 1, in list order.
        std::vector<double> tops;
        std::vector<int> perRow;
        for (auto* cell : named("optionCell")) {
            const double top = cell->contentBounds().yMin;
            // A cell opens a new row when its top lies more than 1 below the last row's top; the
            // margin absorbs rounding. With tops at 0, 84 and 168, cells 1 to 3 share the first
            // row and cell 4 starts the second. The first cell always opens a row, so back() below
            // has an entry.
            if (tops.empty() || top > tops.back() + 1) {
                tops.push_back(top);
                perRow.push_back(0);
            }
            ++perRow.back();
        }
        EXPECT_EQ(perRow, (std::vector<int>{3, 3, 1}));
        EXPECT_NEAR(tops[1] - tops[0], 84, 0.01);  // cell height 80 + 4
    }
}

TEST_F(ShopScreens, UnlockWithExactBalanceOrFallShortToTheUnitShop) {
    struct Case {
        double balance;
        bool confirms;
    };
    // The red option costs 5: a balance of 5 is just enough and asks for confirmation, while 4
    // falls one short.
    for (const Case& c : {Case{5, true}, Case{4, false}}) {
        SCOPED_TRACE(c.balance);
        start(catalogueWith(Value::array({hats()})));
        shop().addUnits("gem", c.balance);
        openOptions();
        tapOn(cell("red"));
        // The chosen option is noted in both cases, before it is settled whether the balance
        // covers it.
        EXPECT_EQ(shop().optionToUnlock["op"]["id"], "red");
        if (c.confirms) {
            auto alert = nt::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title, "Shop");
            EXPECT_EQ(alert->text, "Unlock - Opt red");
            EXPECT_EQ(alert->buttons, (std::vector<std::string>{"5 Gems", "Cancel"}));
            // Alert buttons count from 1, so this presses "5 Gems"; 2 would be "Cancel".
            nt::pressAlertButton(alert->id, 1);
            host.advance(50);
            EXPECT_EQ(shop().getUnitBalance("gem"), 0);
            // A purchase is stored as category id, dot, option id.
            EXPECT_EQ(shop().getPurchaseTable()["unlocked"], (Value{"hats.red"}));
            EXPECT_EQ(overlay(), "");
        } else {
            // No alert: the unit shop, and closing it brings the option shop back.
            EXPECT_FALSE(nt::topAlert());
            EXPECT_EQ(overlay(), "qd.ui.overlay-shopunits");
            closePanel();
            host.advance(500);
            EXPECT_EQ(overlay(), "qd.ui.overlay-shopoptions");
            EXPECT_EQ(shop().getUnitBalance("gem"), 4);
        }
    }
}

TEST_F(ShopScreens, CancelledUnlockSpendsNothingAndBalanceLineFollowsChanges) {
    start(catalogueWith(Value::array({hats()})));
    // Nine gems cover the blue option's cost of 3, so the tap brings the alert and not the unit
    // shop.
    shop().addUnits("gem", 9);
    openOptions();
    // The pointer is kept across the cancelled alert and the later addUnits(), so the check for
    // "12" (9 + 3) also shows that the open overlay updates this same text object.
    auto* balance = static_cast<display::Text*>(named("unitCount").at(0));
    EXPECT_EQ(balance->text(), "9");
    tapOn(cell("blue"));
    auto alert = nt::topAlert();
    ASSERT_TRUE(alert);
    nt::pressAlertButton(alert->id, 2);
    EXPECT_EQ(shop().getUnitBalance("gem"), 9);
    EXPECT_EQ(overlay(), "qd.ui.overlay-shopoptions");
    // A locked cell writes its category's unit into the catalogue's option.
    EXPECT_EQ(qd::app().settings["optionShop"]["categories"][0]["options"][1]["unit"], "gem");

    shop().addUnits("gem", 3);
    EXPECT_EQ(balance->text(), "12");
    // The balance line opens the unit shop, which this time only closes.
    tapOn(named("unitShopLink").at(0));
    EXPECT_EQ(overlay(), "qd.ui.overlay-shopunits");
    closePanel();
    host.advance(500);
    EXPECT_EQ(overlay(), "");
}

TEST_F(ShopScreens, FreeOptionIsUnlockedAndPicksThroughTheHookOnly) {
    for (bool withHook : {true, false}) {
        SCOPED_TRACE(withHook);
        qd::App& a = start(catalogueWith(Value::array({hats()})));
        std::vector<std::string> picked;
        if (withHook) {
            a.custui.shopOptionSelect = [&](const Value& cat, const Value& op) {
                picked.push_back(cat["id"].get<std::string>() + "/" + op["id"].get<std::string>());
            };
        }
        openOptions();
        auto* free = cell("free");
        ASSERT_NE(free, nullptr);
        EXPECT_TRUE(free->fields["unlocked"].get<bool>());
        EXPECT_FALSE(cell("red")->fields["unlocked"].get<bool>());
        // Only the end of the path is known here, so the check searches for it instead of
        // comparing the whole.
        EXPECT_NE(imageOf(*free).find("shop/hats/pre-free-unlocked.png"), std::string::npos);
        EXPECT_NE(imageOf(*cell("red")).find("shop/hats/pre-red.png"), std::string::npos);
        // Tapping an open option closes the shop without an alert, whether or not a hook is set.
        // `free` must not be used after this, as its overlay is gone.
        tapOn(free);
        EXPECT_FALSE(nt::topAlert());
        EXPECT_EQ(picked, withHook ? std::vector<std::string>{"hats/free"} : std::vector<std::string>{});
        EXPECT_EQ(overlay(), "");
    }
}

TEST_F(ShopScreens, ChosenCategoryStaysForTheRun) {
    const Value shoes = {{"id", "shoes"}, {"name", "Shoes"}, {"options", {option("s1"), option("s2")}}};
    start(catalogueWith({hats(), shoes}));
    shop().addUnits("gem", 4);
    openOptions();
    EXPECT_NE(cell("red"), nullptr);
    host.screenshot("shop-options.png");
    tapOn(findText(view(), "Shoes")->parent());
    // The stored index counts from 1, so Shoes, the second category, is 2.
    EXPECT_EQ(qd::app().getVariable(qd::shopscreens::kCatIdx), 2);
    EXPECT_EQ(cell("red"), nullptr);
    EXPECT_NE(cell("s2"), nullptr);
    // Hiding and reopening builds the overlay anew. Finding "s1" afterwards shows that the choice
    // is held by the app's variable and not by the overlay.
    qd::app().hideOverlay();
    host.advance(50);
    openOptions();
    EXPECT_NE(cell("s1"), nullptr);
}

// ---- unit shop --------------------------------------------------------------------

TEST_F(ShopScreens, UnitRowsFollowTheirRecords) {
    const Value units = {
        {{"pid", "share"}, {"name", "Share"}, {"price", "Free"}, {"func", "doShare"}},
        {{"pid", "g10"}, {"name", "10 Gems"}, {"qty", 10}, {"price", "$0.99"}},
        {{"pid", "g50"}, {"name", "50 Gems"}, {"qty", 50}, {"price", "$4"}},
    };
    struct Case {
        const char* name;
        bool shared;
        Value shopUI;
        std::vector<std::string> texts;   // shown
        std::vector<std::string> absent;  // not shown
    };
    // findText() matches a whole text: "10" is absent while "10 Gems" is shown. The short prices
    // "$4" and "Free" appear with a leading blank, "$0.99" without one. With includename off, the
    // quantity takes the name's place.
    const Case cases[] = {
        {"fresh", false, Value::object(), {"Share", "10 Gems", "$0.99", " $4", " Free"}, {"10"}},
        {"after sharing, quantities for names",
         true,
         {{"includename", false}},
         {"10", "50", "$0.99"},
         {"Share", "10 Gems"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd::App& a = start(catalogueWith(Value::array({hats()}), units, c.shopUI));
        // Set before the shop opens; it takes the "doShare" row out, leaving two of the three
        // records.
        if (c.shared) a.setProp("appShared", "1");
        openUnits();
        ASSERT_EQ(overlay(), "qd.ui.overlay-shopunits");
        for (const auto& t : c.texts) EXPECT_NE(findText(view(), t), nullptr) << t;
        for (const auto& t : c.absent) EXPECT_EQ(findText(view(), t), nullptr) << t;
        // Rows one below the other, 50 high and 4 apart, from y 35 of the scroll view.
        auto rows = named("unitRow");
        ASSERT_EQ(rows.size(), c.shared ? 2u : 3u);
        auto* scroll = named("unitShopScroll").at(0);
        EXPECT_NEAR(rows[0]->contentBounds().yMin - scroll->contentBounds().yMin, 35, 0.01);
        EXPECT_NEAR(rows[1]->contentBounds().yMin - rows[0]->contentBounds().yMin, 54, 0.01);
    }
}

TEST_F(ShopScreens, RowsRunTheAppsNamedFunctions) {
    const Value units = {
        {{"pid", "share"}, {"title", "Share and earn"}, {"price", "+5"}, {"func", "doShare"}},
        {{"pid", "vip"}, {"name", "VIP"}, {"price", "$2"}, {"func", "doVip"}},
        {{"pid", "x"}, {"title", "Nothing here"}, {"price", "-"}, {"func", "missing"}},
    };
    qd::App& a = start(catalogueWith(Value::array({hats()}), units));
    std::vector<std::string> calls;
    // The prefix records whether the caller passed a tap event. Both names share this function, so
    // "tap:share" and "code:vip" differ only through what the shop passes.
    a.custui.unitRowFuncs["doShare"] = [&](const engine::input::TapEvent* e, const Value& row) {
        calls.push_back(std::string(e ? "tap:" : "code:") + row["pid"].get<std::string>());
        return true;
    };
    a.custui.unitRowFuncs["doVip"] = a.custui.unitRowFuncs["doShare"];
    openUnits();
    tapOn(row("Share and earn"));
    tapOn(row("VIP"));
    // No function is registered as "missing": the tap has to pass without a call and without an
    // error.
    tapOn(row("Nothing here"));
    EXPECT_EQ(calls, (std::vector<std::string>{"tap:share", "code:vip"}));
}

TEST_F(ShopScreens, TimedRewardRowsCountDownAndTurnReady) {
    Value settings = baseSettings();
    settings["timedRewards"] = {
        {{"pid", "timedReward"},
         {"rewardId", "quick"},
         {"tm", 2},
         {"title", "Watch now"},
         {"price", "+5"},
         {"bgcolorReward", "00ff00"},
         {"updateShopFunc", "ready"}},
        {{"pid", "timedReward"}, {"rewardId", "slow"}, {"tm", 299}, {"title", "Later"}, {"price", "+9"}},
        {{"pid", "timedReward"}, {"rewardId", "long"}, {"tm", 3725}, {"title", "Much later"}, {"price", "+20"}},
    };
    const Value units = {{{"pid", "g10"}, {"name", "10 Gems"}, {"qty", 10}, {"price", "$0.99"}}};
    qd::App& a = start(catalogueWith(Value::array({hats()}), units));
    // start() gives the app the plain base settings, so the rewards are put in afterwards, and
    // before AppTimedRewards is built over the app.
    a.settings["timedRewards"] = settings["timedRewards"];
    a.timedRewards = std::make_shared<qd::AppTimedRewards>(a);
    int readyCalls = 0;
    a.custui.unitRowUpdateFuncs["ready"] = [&](display::DisplayObject&) { ++readyCalls; };
    openUnits();
    // The times come from `tm` in seconds: 299 is 4 * 60 + 59, and 3725 is 3600 + 2 * 60 + 5. The
    // hours appear only when there are some.
    EXPECT_NE(findText(view(), "Next - 00:02"), nullptr);
    EXPECT_NE(findText(view(), "Next - 04:59"), nullptr);
    EXPECT_NE(findText(view(), "Next - 01:02:05"), nullptr);
    host.screenshot("shop-units.png");

    host.advance(1000);
    EXPECT_NE(findText(view(), "Next - 00:01"), nullptr);
    EXPECT_NE(findText(view(), "Next - 04:58"), nullptr);
    // The second second brings "quick" to zero. Its row takes the reward colour, 00ff00 or pure
    // green, and its update function runs.
    host.advance(1000);
    auto* quick = row("Watch now");
    ASSERT_NE(quick, nullptr);
    auto* box = static_cast<display::Group*>(quick)->child(0);
    EXPECT_EQ(box->fill.color, (display::Color{0, 1, 0, 1}));
    EXPECT_EQ(readyCalls, 1);
    host.advance(3000);  // the chain runs on for the rewards still cooling down
    // Five seconds have gone by since the opening checks: 299 - 5 = 294, or 4 * 60 + 54. The ready
    // count stays at 1 because the function runs on the change to ready, not on each refresh.
    EXPECT_NE(findText(view(), "Next - 04:54"), nullptr);
    EXPECT_EQ(readyCalls, 1);

    // Closed: the next refresh drops the list and the chain ends.
    a.hideOverlay();
    host.advance(1100);
    EXPECT_FALSE(shop().timedRewards.has_value());
}

TEST_F(ShopScreens, ReadyRewardIsListedOnlyWhileAVideoCanBeShown) {
    for (bool adSystem : {false, true}) {
        SCOPED_TRACE(adSystem);
        qd::App& a = start(catalogueWith(Value::array({hats()})));
        a.settings["timedRewards"] = {
            {{"pid", "timedReward"}, {"rewardId", "r"}, {"tm", 60}, {"title", "Watch now"}, {"price", "+5"}}};
        // The property name is "timedReward" followed by the reward's id, here "r".
        a.setProp("timedRewardr", 1);  // ready long ago
        a.timedRewards = std::make_shared<qd::AppTimedRewards>(a);
        // In the simulator the ad system has no reward video at first.
        if (adSystem) {
            ASSERT_NE(qd::ads::loadAdProc(a), nullptr);
        }
        openUnits();
        // Without an ad system the ready reward is listed; with one that has no video yet it is
        // left out. The next check shows that it is missing from the shop's own list too, not
        // merely undrawn.
        EXPECT_EQ(row("Watch now") != nullptr, !adSystem);
        EXPECT_EQ(shop().timedRewards->size(), adSystem ? 0u : 1u);
    }
}

}  // namespace
