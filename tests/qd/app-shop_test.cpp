// The shop: catalogue, sale, new-install grant, balances, unlocked options, the ledger link,
// the account prompt and opening the shop screens.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/codec/url.h"
#include "engine/device/device.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/platform/cloud_store.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/app-shop.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/qd_test_support.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace {

namespace storage = engine::storage;
using storage::Folder;
using qd::Value;

// A small catalogue with one unit, one pack and two titles, enough to see which parts a sale
// merges into and which it replaces.
const Value kCatalogue = {
    {"unitInfo", {{"def", "gem"}, {"gem", {{"id", "gem"}, {"name", "Gems"}, {"img", "gem.png"}}}}},
    {"unitList", {"gem"}},
    {"units", {{{"pid", "p1"}, {"name", "10 Gems"}, {"price", "$1"}}}},
    {"shopUI", {{"titleUnits", "Gems"}, {"titleOptions", "Options"}}},
};

// Starts each test with a fresh application object. The app pointer goes stale at every later
// resetApp, so a test that simulates a new run has to fetch it again before it uses shop().
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        app = &qd::app();
    }
    void TearDown() override { qd::resetApp(); }
    static void writeCatalogue(const Value& catalogue, Folder folder = Folder::ApplicationSupport) {
        // The folder has to exist before the file can be written into it.
        storage::makeDirectory("shop", folder);
        ASSERT_TRUE(storage::writeFileAtomic("shop/options.json", folder, catalogue.dump()));
    }
    // Goes through app on each call instead of keeping a reference, so it follows the pointer once
    // a test has renewed it.
    qd::AppShop& shop() { return *app->shop; }

    engine::host::TestHost host;
    qd::App* app = nullptr;
};

TEST_F(ShopTest, InitWithoutCatalogueLeavesOptionShopAbsentForTheRun) {
    // Planted so that the test can tell removal from mere absence: init has to delete an entry it
    // found no catalogue for.
    app->settings["optionShop"] = {{"stale", true}};
    shop().init();
    EXPECT_TRUE(shop().inited());
    EXPECT_FALSE(app->settings.contains("optionShop"));
    // Without a purchases file the table is a record with an empty list, not null, so callers can
    // search it directly.
    EXPECT_EQ(shop().getPurchaseTable(), (Value{{"unlocked", Value::array()}}));

    // A catalogue that appears later in the run is read only in the next run.
    writeCatalogue(kCatalogue);
    shop().init();
    EXPECT_FALSE(app->settings.contains("optionShop"));
}

TEST_F(ShopTest, InitReadsTheCatalogueAndTheUnlockedTableOnce) {
    writeCatalogue(kCatalogue);
    // Unlocked options are stored as category and option joined by a dot, here option "red" of
    // category "hats".
    ASSERT_TRUE(storage::writeFileAtomic("purchases.json", Folder::ApplicationSupport, R"({"unlocked":["hats.red"]})"));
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
    // The sale arrives in appSettings after init has already run once. So init has to look for a
    // sale on each call, although it reads the catalogue file just the first time.
    app->appSettings["sale"] = sale;
    shop().init();
    const Value& catalogue = app->settings["optionShop"];
    EXPECT_EQ(catalogue["sale"], sale);
    // The sale is applied to the catalogue itself, so readers of the titles and packs need not
    // know about sales.
    EXPECT_EQ(catalogue["shopUI"]["titleUnits"], "SALE");
    EXPECT_EQ(catalogue["shopUI"]["titleOptions"], "Options");  // records merge
    EXPECT_EQ(catalogue["units"], sale["units"]);               // lists replace

    // A recorded sale stays: a later one is not applied.
    app->appSettings["sale"] = {{"shopUI", {{"titleUnits", "SECOND"}}}};
    shop().init();
    // "SECOND" is ignored because the catalogue already has a sale entry, which serves as the mark
    // that one was applied.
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
    // The grant adds 5 to a balance that is absent, 0 or negative, so -2 becomes 3, while a
    // positive 4 stays 4. It needs a new install and a run counter that is absent or below 3.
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
        // Setting null stands for an absent property. It also wipes what the row before left
        // behind, since the rows share one application object.
        app->setProp("appRun", c.appRun);
        app->setProp("shop.unitsBalance.gem", c.balance);
        app->settings["store"] = c.withUnits ? Value{{"initUnits", {{{"unit", "gem"}, {"value", 5}}}}}
                                             : Value::object();
        int callbacks = 0;
        // Registered under the same name in each row, so the new callback takes the place of the
        // former one, whose counter ended with its row.
        shop().addUnitCallBack("test", [&callbacks](const std::string&, const Value&) { ++callbacks; });
        shop().initNewInstall();
        EXPECT_EQ(shop().getUnitBalance("gem"), c.expected);
        // A row counts as granted when the balance moved: -2 to 3 did, 4 to 4 did not. An absent
        // balance counts as 0, so there any result other than 0 is a grant.
        const bool granted = c.balance.is_null() ? c.expected != 0 : c.expected != c.balance.get<double>();
        EXPECT_EQ(callbacks, granted ? 1 : 0);
    }
}

TEST_F(ShopTest, AddUnitsSpendsOnlyWhatTheBalanceCovers) {
    app->setProp("shop.unitsBalance.gem", "5");  // text is read as a number
    EXPECT_FALSE(shop().addUnits("gem", -6));
    // A refused spend must leave the balance whole, not take what is there.
    EXPECT_EQ(shop().getUnitBalance("gem"), 5);
    // Spending exactly the balance is allowed; just a result below 0 is refused.
    EXPECT_TRUE(shop().addUnits("gem", -5));
    EXPECT_EQ(shop().getUnitBalance("gem"), 0);
    EXPECT_TRUE(shop().addUnits("gem", 3));
    // The balance began as text but is stored as a number after the first change.
    EXPECT_EQ(app->getProp("shop.unitsBalance.gem"), 3);
}

TEST_F(ShopTest, OpeningTheShopScreens) {
    for (const char* name : {qd::kOverlayShopUnits, qd::kOverlayShopOptions}) {
        // Empty scenes stand in under the real names, so the test covers the opening alone and not
        // the content of the screens.
        engine::scene::registerScene(name, [] { return std::make_unique<engine::scene::Scene>(); });
    }
    bool backRan = false;
    EXPECT_TRUE(shop().openUnitShop([&backRan] { backRan = true; }));
    // Gives the overlay's transition time to end before its name is read.
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), qd::kOverlayShopUnits);
    // Calling an empty function would throw, so the test stops here if none was stored.
    ASSERT_TRUE(shop().unitBackFunc);
    shop().unitBackFunc();
    EXPECT_TRUE(backRan);
    EXPECT_TRUE(shop().openUnitShop(engine::input::TapEvent{}));  // a tap carries no return function
    // Opening without a return function has to clear the stored one. Otherwise leaving the shop
    // would run the function of an earlier visit.
    EXPECT_FALSE(shop().unitBackFunc);

    // Without a catalogue the option shop does not open: the shown overlay is hidden.
    EXPECT_TRUE(shop().openOptionShop());
    // The call above answers true although no shop screen opens, so its result is no proof that
    // one is shown.
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), "");

    // The run above has already found no catalogue, and that outcome holds until the next run. A
    // file written now would go unread without this reset.
    qd::resetApp();
    app = &qd::app();
    writeCatalogue(kCatalogue);
    // The test does not call init itself, so opening the shop has to load the catalogue.
    EXPECT_TRUE(shop().openOptionShop());
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), qd::kOverlayShopOptions);
}

}  // namespace

namespace {

// Records what the shop asks of the online services.
struct FakeServices : qd::ShopServices {
    std::vector<std::string> transactions;  // "unit delta id"
    std::vector<std::string> tracked;
    std::vector<Value> serverCopies;
    // The shop's functions are kept here so that a test can play the server and call them with
    // records of its choice. One that is still empty shows that the shop never registered it.
    LedgerFunc listener, balancesReceiver;
    std::function<void()> reset;
    bool accountService = false;
    // No value means that the connection state is unknown, as opposed to known and not connected.
    std::optional<bool> connected;

    void addTransaction(const std::string& unit, double delta, const std::string& id) override {
        // The delta is written without needless decimals, so a spend of 5 gems with id "mine"
        // reads "gem -5 mine".
        transactions.push_back(unit + " " + qd::values::numberText(delta) + " " + id);
    }
    void trackPurchase(const std::string& key) override { tracked.push_back(key); }
    void addCallback(LedgerFunc fn) override { listener = std::move(fn); }
    void getBalances(LedgerFunc fn) override { balancesReceiver = std::move(fn); }
    bool hasAccountService() const override { return accountService; }
    void addResetAccountSettingsCallback(std::function<void()> fn) override { reset = std::move(fn); }
    std::optional<bool> accountConnected() override { return connected; }
    void savePurchases(const Value& table) override { serverCopies.push_back(table); }
};

// Covers the ways an option can be priced: "red" falls back on the category's gems, "blue" names
// its own unit, "free" has no cost at all and "zero" states a cost of 0, which is treated
// differently from none.
const Value kHats = {{"id", "hats"},
                     {"unit", "gem"},
                     {"options",
                      {{{"id", "red"}, {"cost", 5}},
                       {{"id", "free"}},
                       {{"id", "zero"}, {"cost", 0}},
                       {{"id", "blue"}, {"cost", 3}, {"unit", "coin"}}}}};
const Value& option(const char* id) {
    for (const auto& o : kHats["options"]) {
        if (o["id"] == id) return o;
    }
    // A misspelt id fails loudly here instead of handing back some other option.
    throw std::logic_error("no option");
}

// Adds recorded online services to the shop fixture, with an address for usage events, for the
// tests of unlocking, the ledger and the account.
class ShopUnlock : public ShopTest {
protected:
    void SetUp() override {
        // Has to run first, since it creates the application object that the lines below fill in.
        ShopTest::SetUp();
        app->settings = qdtest::appSettingsRecord();
        app->quendleApiURL = "https://api.test/";
        // Shared with the shop, so the test can read the records while the shop goes on using the
        // same object.
        services = std::make_shared<FakeServices>();
        shop().setServices(services);
    }
    static Value purchasesFile() {
        auto text = storage::readFile("purchases.json", Folder::ApplicationSupport);
        // A missing file gives null, which differs from a file holding an empty table. That is how
        // a test sees that nothing was written.
        return text ? Value::parse(*text) : Value();
    }
    // Labels of the "shopOptions" usage events sent so far.
    static std::vector<std::string> shopEvents() {
        std::vector<std::string> out;
        for (const auto& r : engine::net::fakeHttp()->requests()) {
            std::string url = engine::codec::urlUnescape(r.url);
            if (url.find("&event=shopOptions&") == std::string::npos) continue;
            auto at = url.find("&data=");
            // The text between "&data=", 6 characters long, and ";did:" is the label, such as
            // "act:unlock/hats-red".
            out.push_back(url.substr(at + 6, url.find(";did:", at) - at - 6));
        }
        return out;
    }
    // Whole seconds as text, the form that ends the transaction ids the shop makes up itself.
    static std::string now() { return qd::values::numberText(std::floor(engine::time::wallSeconds())); }

    std::shared_ptr<FakeServices> services;
};

TEST_F(ShopUnlock, UnlockSpendsRecordsOnceSavesAndHandsTheTableOn) {
    engine::device::fake()->edit().store = "apple";  // the cloud copy is kept on Apple builds
    std::vector<std::string> selected;
    app->custui.shopOptionSelect = [&selected](const Value& cat, const Value& op) {
        selected.push_back(cat["id"].get<std::string>() + "." + op["id"].get<std::string>());
    };
    // Gems are set but coins are not, so the unit that an option is charged in decides whether the
    // unlock below succeeds.
    app->setProp("shop.unitsBalance.gem", 5);

    EXPECT_TRUE(shop().isOptionUnlocked(kHats, option("free")));  // no cost: unlocked without an entry
    // A stated cost of 0 still has to be unlocked once; just an option without any cost counts as
    // unlocked from the start.
    EXPECT_FALSE(shop().isOptionUnlocked(kHats, option("zero")));
    EXPECT_FALSE(shop().isOptionUnlocked(kHats, option("red")));

    // The option's own unit is spent; a refusal records nothing at all.
    auto refused = shop().unlockOption(kHats, option("blue"));
    // "blue" costs 3 coins and there are none, so it is refused although 5 gems would cover the
    // number.
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.reason, "insufficient funds");
    // The file does not exist even as an empty table, so the balance check comes before any
    // recording.
    EXPECT_TRUE(purchasesFile().is_null());
    EXPECT_TRUE(selected.empty());

    EXPECT_TRUE(shop().unlockOption(kHats, option("red")));  // the category's unit
    EXPECT_EQ(shop().getUnitBalance("gem"), 0);
    EXPECT_TRUE(shop().isOptionUnlocked(kHats, option("red")));
    EXPECT_TRUE(shop().unlockOption(kHats, option("zero")));  // costs 0 with a balance of 0
    EXPECT_TRUE(shop().unlockOption(kHats, option("free")));  // spends nothing, still recorded
    // Being unlocked already does not make a repeat free. The cost of 5 is charged again, and at a
    // balance of 0 that fails.
    EXPECT_FALSE(shop().unlockOption(kHats, option("red")));  // spends again: refused at 0
    shop().addUnits("gem", 5);
    EXPECT_TRUE(shop().unlockOption(kHats, option("red")));
    EXPECT_EQ(shop().getUnitBalance("gem"), 0);

    // "red" was unlocked twice but appears once, at its first position.
    const Value table = {{"unlocked", {"hats.red", "hats.zero", "hats.free"}}};
    EXPECT_EQ(purchasesFile(), table);
    EXPECT_EQ(shop().getPurchaseTable(), table);
    // The cloud copy holds the same table as text, under a key that begins with the app's id.
    EXPECT_EQ(Value::parse(engine::cloud::fake()->values.at("brevola.purchases")), table);
    // Unlike the table, the app's hook and the usage events also hear of the repeated unlock, so
    // "red" appears in them twice.
    EXPECT_EQ(selected, (std::vector<std::string>{"hats.red", "hats.zero", "hats.free", "hats.red"}));
    EXPECT_EQ(shopEvents(), (std::vector<std::string>{"act:unlock/hats-red", "act:unlock/hats-zero",
                                                      "act:unlock/hats-free", "act:unlock/hats-red"}));
    // Without the ledger every unlock goes to the server copy; the ledger hears nothing.
    ASSERT_EQ(services->serverCopies.size(), 4u);
    // One copy went out for each of the four successful unlocks, and each carries the whole table,
    // so the last one alone is enough to restore it.
    EXPECT_EQ(services->serverCopies.back(), table);
    EXPECT_TRUE(services->transactions.empty());
    EXPECT_TRUE(services->tracked.empty());

    // A new run reads the table from its file.
    qd::resetApp();
    // The old pointer ended with the reset. The new shop has no recorded services, so what it
    // knows about unlocks can come just from storage.
    app = &qd::app();
    EXPECT_TRUE(app->shop->isOptionUnlocked(kHats, option("red")));
    EXPECT_FALSE(app->shop->isOptionUnlocked(kHats, option("blue")));
}

TEST_F(ShopUnlock, TheLedgerHearsTransactionsAndNewUnlocks) {
    // Turning the link off must not register anything with the services.
    shop().setUseBank(false);
    EXPECT_FALSE(services->listener);
    EXPECT_FALSE(services->balancesReceiver);
    // Gives 20 gems to spend below. Having an id is not enough for a report: the link has to be on
    // as well.
    shop().addUnits("gem", 20, "before");  // link off: not reported

    shop().setUseBank(true);
    EXPECT_TRUE(services->listener);
    EXPECT_TRUE(services->balancesReceiver);
    EXPECT_FALSE(services->reset);  // no account service to register with

    // The gems run 20 + 2 + 1 = 23, the spend of 50 is refused, and two unlocks at 5 leave 13, so
    // both unlocks are covered.
    shop().addUnits("gem", 2, "t1");
    shop().addUnits("gem", 1);                        // no id: not reported
    EXPECT_FALSE(shop().addUnits("gem", -50, "t2"));  // refused: not reported
    EXPECT_TRUE(shop().unlockOption(kHats, option("red")));
    // An id passed in replaces the one the shop would make up. The spend is reported again, but
    // the option is already in the table and is not tracked twice.
    EXPECT_TRUE(shop().unlockOption(kHats, option("red"), "mine"));  // spent again, tracked once
    EXPECT_TRUE(shop().unlockOption(kHats, option("free")));         // nothing spent: no transaction

    // Without an id of its own, an unlock is reported as "u", the option's id, a dash and the
    // current second. The comparison holds because the test does not move the clock.
    EXPECT_EQ(services->transactions, (std::vector<std::string>{"gem 2 t1", "gem -5 ured-" + now(), "gem -5 mine"}));
    // "free" is tracked although it caused no transaction: tracking follows new entries in the
    // table, not spending.
    EXPECT_EQ(services->tracked, (std::vector<std::string>{"hats.red", "hats.free"}));
    EXPECT_TRUE(services->serverCopies.empty());  // the ledger keeps the unlocks instead
    EXPECT_EQ(shop().getPurchaseTable(), (Value{{"unlocked", {"hats.red", "hats.free"}}}));
}

TEST_F(ShopUnlock, LedgerRecordsOverwriteBalancesAndTheTable) {
    // Sets up a grant of 7 coins that stays dormant while the coin balance is above 0.
    app->settings["store"] = {{"initUnits", {{{"unit", "coin"}, {"value", 7}}}}};
    app->newInstall = true;
    app->setProp("appRun", 1);
    app->setProp("shop.unitsBalance.gem", 20);
    app->setProp("shop.unitsBalance.coin", 4);
    ASSERT_TRUE(shop().unlockOption(kHats, option("red")));  // gem 15, hats.red unlocked
    int callbacks = 0;
    shop().addUnitCallBack("count", [&callbacks](const std::string&, const Value&) { ++callbacks; });
    shop().setUseBank(true);
    // Turning the link on also asks for the balances, and the function kept here is what receives
    // the answer.
    ASSERT_TRUE(services->balancesReceiver);
    // Cleared so that the later checks see just what the ledger's own records cause.
    services->transactions.clear();

    // The request went unanswered: only the grant (coin is positive: kept) and the callbacks.
    services->balancesReceiver(Value());
    // Callbacks run even for an empty answer, so a waiting screen is refreshed when the request
    // fails.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(shop().getUnitBalance("gem"), 15);
    EXPECT_EQ(shop().getUnitBalance("coin"), 4);

    // A push: entries lacking a field are skipped; the count wins also when the device had more.
    services->listener(
        {{"list", {{{"unit", "gem"}, {"ct", 12}}, {{"unit", "coin"}}, {{"ct", 3}}}}, {"purchases", {"hats.blue"}}});
    EXPECT_EQ(callbacks, 2);
    // The ledger's 12 replaces the local 15; the two are neither added nor is the larger one kept.
    EXPECT_EQ(shop().getUnitBalance("gem"), 12);
    // The coin entry has no count, so the balance keeps its 4 instead of falling to 0.
    EXPECT_EQ(shop().getUnitBalance("coin"), 4);
    // The purchases list replaces the table instead of joining it, so an unlock that the ledger
    // does not name is lost.
    EXPECT_FALSE(shop().isOptionUnlocked(kHats, option("red")));
    EXPECT_TRUE(shop().isOptionUnlocked(kHats, option("blue")));
    EXPECT_EQ(purchasesFile(), (Value{{"unlocked", {"hats.blue"}}}));
    // Taking over the ledger's counts is not reported back, or it would receive its own figures as
    // new transactions.
    EXPECT_TRUE(services->transactions.empty());

    // The grant runs first on every ledger record: a unit at 0 gets its amount.
    services->listener({{"list", {{{"unit", "coin"}, {"ct", 0}}}}});
    // When the record above arrived, the coins stood at 4, so the grant passed and the count then
    // set them to 0. This record has neither list nor purchases, but the grant runs again, finds 0
    // and adds 7.
    services->listener({{"other", 1}});
    EXPECT_EQ(shop().getUnitBalance("coin"), 7);
    // Unlike a count taken over from the ledger, a grant is a change made on the device, so it is
    // reported, with "init" and the current second as its id.
    EXPECT_EQ(services->transactions, (std::vector<std::string>{"coin 7 init" + now()}));
    // A record without purchases leaves the table as it is.
    EXPECT_EQ(purchasesFile(), (Value{{"unlocked", {"hats.blue"}}}));

    // Emptied first, so that a function found here afterwards proves that updateBank asked again.
    services->balancesReceiver = nullptr;
    shop().updateBank();
    EXPECT_TRUE(services->balancesReceiver);
}

TEST_F(ShopUnlock, ResettingTheAccountEmptiesTheTableAndZeroesTheUnits) {
    // The unit list decides which balances the reset touches. It holds an empty name on purpose
    // and leaves out "star".
    writeCatalogue({{"unitList", {"gem", "", "coin"}}, {"shopUI", {{"titleOptions", "Options"}}}});
    // Must be set before the link is turned on, because the reset function is registered at that
    // moment.
    services->accountService = true;
    app->setProp("shop.unitsBalance.gem", 9);
    app->setProp("shop.unitsBalance.coin", 9);
    app->setProp("shop.unitsBalance.star", 9);
    ASSERT_TRUE(shop().unlockOption(kHats, option("red")));
    shop().setUseBank(true);
    ASSERT_TRUE(services->reset);  // registered with the account service

    services->reset();
    // The emptied table is written to the file as well, so the unlocks do not return with the next
    // run.
    EXPECT_EQ(purchasesFile(), (Value{{"unlocked", Value::array()}}));
    EXPECT_FALSE(shop().isOptionUnlocked(kHats, option("red")));
    EXPECT_EQ(app->getProp("shop.unitsBalance.gem"), 0);
    EXPECT_EQ(app->getProp("shop.unitsBalance.coin"), 0);
    EXPECT_EQ(shop().getUnitBalance("star"), 9);  // not in the catalogue's unit list
    // The empty name is skipped. Otherwise a property consisting of the bare prefix would have
    // been written.
    EXPECT_TRUE(app->getProp("shop.unitsBalance.").is_null());
}

TEST_F(ShopUnlock, AnUnlockWithoutAConnectedAccountAsksToConnectOne) {
    // An empty scene under the real name lets the alert's button open it.
    engine::scene::registerScene(qd::kOverlayAccountConnectEmail,
                                 [] { return std::make_unique<engine::scene::Scene>(); });
    struct Case {
        bool accountService;
        std::optional<bool> connected;
        bool asks;
    };
    // No service, a connected account, and a service without a connected account: just the last
    // one leads to the question.
    for (const Case& c : {Case{false, std::nullopt, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.accountService << " " << c.connected.value_or(-1));
        services->accountService = c.accountService;
        services->connected = c.connected;
        // Each unlock costs 5, so the balance is filled again for each row. That the option is
        // already unlocked from the row before does not stop it.
        app->setProp("shop.unitsBalance.gem", 5);
        ASSERT_TRUE(shop().unlockOption(kHats, option("red")));
        // The busy sign covers the second between the unlock and the alert, and it must not appear
        // when no question follows.
        EXPECT_EQ(qd::activity().isOpen("unlock"), c.asks);
        // Together with the step below this makes 1000 ms: at 999 there is no alert yet, and 1 ms
        // later it is there. Rows without a question wait as long, to show that nothing comes
        // late.
        host.advance(999);
        EXPECT_FALSE(app->alertPopup);
        host.advance(1);
        EXPECT_FALSE(qd::activity().isOpen("unlock"));
        // Stops the test on a mismatch, since the lines below read the alert's texts.
        ASSERT_EQ(app->alertPopup != nullptr, c.asks);
        if (!c.asks) continue;

        auto layer = app->alertPopup;
        EXPECT_EQ(layer->cbox->title->text(), "Connect Account");
        EXPECT_EQ(layer->cbox->text->text(),
                  "You currently do not have a Brevola Mobile account setup.  For your game play and purchased "
                  "options to sync with new devices you need to setup and connect your account.");
        // The alert has to reach full size before its button's position is read.
        host.advance(400);
        for (const auto& [object, button] : layer->buttonOptions) {
            if (!button.main) continue;
            EXPECT_EQ(button.t, "Connect Account");
            auto b = object->contentBounds();
            host.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        }
        host.advance(1000);
        EXPECT_EQ(engine::scene::overlayName(), qd::kOverlayAccountConnectEmail);
    }
}

TEST_F(ShopUnlock, TheBalanceLineFollowsEveryChangeWhileItIsShown) {
    auto group = engine::display::stage().scenes().addGroup();
    auto text = group->addText({.text = "0"});
    // Ties the text object to the gem balance. From here on the shop writes to it, and the test
    // never sets the text itself.
    shop().unitCountText = {text, "gem", Value()};
    shop().addUnits("gem", 3);
    EXPECT_EQ(text->text(), "3");
    app->setProp("shop.unitsBalance.gem", 8);
    // Setting the property directly goes past the shop, so the line follows only once the
    // callbacks are run.
    shop().processUnitCallbacks();
    EXPECT_EQ(text->text(), "8");
    text->removeSelf();
    EXPECT_TRUE(shop().addUnits("gem", 1));  // the removed text is left alone
    // The balance is now 9, but the removed text keeps its last value, so a screen may close
    // without first untying its text from the shop.
    EXPECT_EQ(text->text(), "8");
}

}  // namespace
