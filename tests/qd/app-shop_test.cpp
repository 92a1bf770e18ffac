// The shop's start-up parts: catalogue, sale, new-install grant, opening the shop screens.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/app-shop.h"
#include "qd/app.h"

namespace {

namespace storage = engine::storage;
using storage::Folder;
using qd::Value;

const Value kCatalogue = {
    {"unitInfo", {{"def", "gem"}, {"gem", {{"id", "gem"}, {"name", "Gems"}, {"img", "gem.png"}}}}},
    {"unitList", {"gem"}},
    {"units", {{{"pid", "p1"}, {"name", "10 Gems"}, {"price", "$1"}}}},
    {"shopUI", {{"titleUnits", "Gems"}, {"titleOptions", "Options"}}},
};

class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        app = &qd::app();
    }
    void TearDown() override { qd::resetApp(); }
    static void writeCatalogue(const Value& catalogue, Folder folder = Folder::ApplicationSupport) {
        storage::makeDirectory("shop", folder);
        ASSERT_TRUE(storage::writeFileAtomic("shop/options.json", folder, catalogue.dump()));
    }
    qd::AppShop& shop() { return *app->shop; }

    engine::host::TestHost host;
    qd::App* app = nullptr;
};

TEST_F(ShopTest, InitWithoutCatalogueLeavesOptionShopAbsentForTheRun) {
    app->settings["optionShop"] = {{"stale", true}};
    shop().init();
    EXPECT_TRUE(shop().inited());
    EXPECT_FALSE(app->settings.contains("optionShop"));
    EXPECT_EQ(shop().getPurchaseTable(), (Value{{"unlocked", Value::array()}}));

    // A catalogue that appears later in the run is read only in the next run.
    writeCatalogue(kCatalogue);
    shop().init();
    EXPECT_FALSE(app->settings.contains("optionShop"));
}

TEST_F(ShopTest, InitReadsTheCatalogueAndTheUnlockedTableOnce) {
    writeCatalogue(kCatalogue);
    ASSERT_TRUE(storage::writeFileAtomic("purchases.json", Folder::ApplicationSupport,
                                         R"({"unlocked":["hats.red"]})"));
    shop().init();
    EXPECT_EQ(app->settings["optionShop"], kCatalogue);
    EXPECT_EQ(shop().getPurchaseTable(), (Value{{"unlocked", {"hats.red"}}}));

    // Changes in memory stay: init does not read the file again.
    app->settings["optionShop"]["shopUI"]["titleUnits"] = "Changed";
    shop().init();
    EXPECT_EQ(app->settings["optionShop"]["shopUI"]["titleUnits"], "Changed");
}

TEST_F(ShopTest, SaleFromTheConfigurationIsRecordedAndAppliedOnce) {
    writeCatalogue(kCatalogue);
    shop().init();
    EXPECT_FALSE(app->settings["optionShop"].contains("sale"));

    const Value sale = {{"shopUI", {{"titleUnits", "SALE"}}},
                        {"units", {{{"pid", "s1"}, {"name", "20 Gems"}, {"price", "$1"}}}}};
    app->appSettings["sale"] = sale;
    shop().init();
    const Value& catalogue = app->settings["optionShop"];
    EXPECT_EQ(catalogue["sale"], sale);
    EXPECT_EQ(catalogue["shopUI"]["titleUnits"], "SALE");
    EXPECT_EQ(catalogue["shopUI"]["titleOptions"], "Options");  // records merge
    EXPECT_EQ(catalogue["units"], sale["units"]);               // lists replace

    // A recorded sale stays: a later one is not applied.
    app->appSettings["sale"] = {{"shopUI", {{"titleUnits", "SECOND"}}}};
    shop().init();
    EXPECT_EQ(app->settings["optionShop"]["shopUI"]["titleUnits"], "SALE");
}

TEST_F(ShopTest, NewInstallGrantRules) {
    struct Case {
        const char* name;
        bool newInstall;
        Value appRun;   // null: absent
        Value balance;  // null: absent
        bool withUnits;
        double expected;
    };
    const Case cases[] = {
        {"first run, no balance", true, nullptr, nullptr, true, 5},
        {"first run, zero balance", true, 1, 0, true, 5},
        {"first run, negative balance", true, 1, -2, true, 3},
        {"first run, positive balance kept", true, 1, 4, true, 4},
        {"run counter at 2", true, 2, nullptr, true, 5},
        {"run counter at 3", true, 3, nullptr, true, 0},
        {"not a new install", false, 1, 0, true, 0},
        {"no initUnits", true, 1, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->newInstall = c.newInstall;
        app->setProp("appRun", c.appRun);
        app->setProp("shop.unitsBalance.gem", c.balance);
        app->settings["store"] = c.withUnits ? Value{{"initUnits", {{{"unit", "gem"}, {"value", 5}}}}} : Value::object();
        int callbacks = 0;
        shop().addUnitCallBack("test", [&callbacks](const std::string&, const Value&) { ++callbacks; });
        shop().initNewInstall();
        EXPECT_EQ(shop().getUnitBalance("gem"), c.expected);
        const bool granted = c.balance.is_null() ? c.expected != 0 : c.expected != c.balance.get<double>();
        EXPECT_EQ(callbacks, granted ? 1 : 0);
    }
}

TEST_F(ShopTest, AddUnitsSpendsOnlyWhatTheBalanceCovers) {
    app->setProp("shop.unitsBalance.gem", "5");  // text is read as a number
    EXPECT_FALSE(shop().addUnits("gem", -6));
    EXPECT_EQ(shop().getUnitBalance("gem"), 5);
    EXPECT_TRUE(shop().addUnits("gem", -5));
    EXPECT_EQ(shop().getUnitBalance("gem"), 0);
    EXPECT_TRUE(shop().addUnits("gem", 3));
    EXPECT_EQ(app->getProp("shop.unitsBalance.gem"), 3);
}

TEST_F(ShopTest, OpeningTheShopScreens) {
    for (const char* name : {qd::AppShop::kUnitShop, qd::AppShop::kOptionShop}) {
        engine::scene::registerScene(name, [] { return std::make_unique<engine::scene::Scene>(); });
    }
    bool backRan = false;
    EXPECT_TRUE(shop().openUnitShop([&backRan] { backRan = true; }));
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), qd::AppShop::kUnitShop);
    ASSERT_TRUE(shop().unitBackFunc);
    shop().unitBackFunc();
    EXPECT_TRUE(backRan);
    EXPECT_TRUE(shop().openUnitShop(engine::input::TapEvent{}));  // a tap carries no return function
    EXPECT_FALSE(shop().unitBackFunc);

    // Without a catalogue the option shop does not open: the shown overlay is hidden.
    EXPECT_TRUE(shop().openOptionShop());
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), "");

    qd::resetApp();
    app = &qd::app();
    writeCatalogue(kCatalogue);
    EXPECT_TRUE(shop().openOptionShop());
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), qd::AppShop::kOptionShop);
}

}  // namespace
