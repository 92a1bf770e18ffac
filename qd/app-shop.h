#pragma once
// The unit and option shop: one balance per unit (property
// "shop.unitsBalance." + unit id), the catalogue "shop/options.json" kept as
// settings.optionShop, and the table of unlocked options "purchases.json"
// (also kept in the cloud key-value store and, without the ledger, on the
// server through the HTTP account module).
//
// The two shop overlays ("qd.ui.overlay-shopunits", "qd.ui.overlay-shopoptions")
// are separate screens that build on the operations here.
//
// The online services the shop reports to (the currency ledger, the account
// service and the server copy of the table) are reached through ShopServices;
// the shop starts with the real ones (tests put their own in).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/native/alert.h"
#include "qd/util/values.h"

namespace qd {

class App;
class CallbackRegistry;
// The online services of the shop. Every call of this base does nothing; the
// shop's own (in qd/app-shop.cpp) reaches the ledger, the account service and
// the HTTP account module.
class ShopServices {
public:
    // A ledger record {list: [{unit, ct}], purchases: [option keys]}; null when
    // the request went unanswered.
    using LedgerFunc = std::function<void(const Value& ledgerRecord)>;

    virtual ~ShopServices() = default;

    // Currency ledger: the "add" transaction and the "track" message, both
    // unconfirmed; the listener for balance pushes; a balance request.
    virtual void addTransaction(const std::string& unit, double delta, const std::string& transactionId) {
        (void)unit, (void)delta, (void)transactionId;
    }
    virtual void trackPurchase(const std::string& optionKey) { (void)optionKey; }
    virtual void addCallback(LedgerFunc fn) { (void)fn; }
    virtual void getBalances(LedgerFunc fn) { (void)fn; }

    // Account service: whether it is loaded, its reset callbacks, and the
    // account state's accountConnected (nothing when there is no service).
    virtual bool hasAccountService() const { return false; }
    virtual void addResetAccountSettingsCallback(std::function<void()> fn) { (void)fn; }
    virtual std::optional<bool> accountConnected() { return std::nullopt; }

    // HTTP account module: sends the table as the server copy when a user is
    // logged in; the answer is its own business.
    virtual void savePurchases(const Value& table) { (void)table; }
};

class AppShop {
public:
    static constexpr const char* kCatalogue = "shop/options.json";
    static constexpr const char* kPurchases = "purchases.json";
    static constexpr const char* kBalancePrefix = "shop.unitsBalance.";
    static constexpr const char* kInsufficientFunds = "insufficient funds";

    explicit AppShop(App& app);
    ~AppShop();
    AppShop(const AppShop&) = delete;
    AppShop& operator=(const AppShop&) = delete;

    // Keeps the application object.
    void setApp(App& app);

    // The online services (nullptr: the real ones).
    void setServices(std::shared_ptr<ShopServices> services);
    ShopServices& services() { return *services_; }

    // The first call loads the unlocked-options table and the catalogue into
    // settings.optionShop (absent when no folder holds one). While the
    // catalogue records no sale and the downloaded configuration holds
    // "sale", each call records that sale in the catalogue and applies it.
    void init();
    bool inited() const { return inited_; }

    // ---- balances ----
    // The balance; 0 when the property is absent.
    double getUnitBalance(const std::string& unit) const;
    // Positive deltas always; spends only when the balance covers them. Calls
    // the unit callbacks; with the ledger on and a transaction id, reports it.
    bool addUnits(const std::string& unit, double delta, std::optional<std::string> transactionId = std::nullopt);
    // The same id replaces the earlier function and keeps its place.
    void addUnitCallBack(const std::string& id, std::function<void(const std::string& id, const Value& data)> fn);
    // Every unit callback, in registration order, with its id and {}.
    void processUnitCallbacks();

    // On the first run after installation (app.newInstall, "appRun" absent or
    // below 3) gives each unit of settings.store.initUnits whose balance is not
    // positive its listed amount.
    void initNewInstall();

    // ---- ledger link ----
    // With true: registers the reset with the account service, listens for the
    // ledger's pushes and asks it for the balances.
    void setUseBank(bool flag);
    bool useBank() const { return useBank_; }
    // With the ledger on: asks it for the balances (answer to bankUpdateFunc).
    void updateBank();
    // Takes over the ledger's balances (`list`) and unlocked options
    // (`purchases`); null (no answer) runs only the grant and the callbacks.
    void bankUpdateFunc(const Value& ledgerRecord);
    // Empties the unlocked options and zeroes every unit of the catalogue's unitList.
    void resetAccountSettings();

    // ---- unlocked options ----
    // The unlocked-options table {unlocked: [...]}, loaded on first call.
    Value& getPurchaseTable();
    // The lookup set of unlocked option keys, built from the loaded table;
    // nullptr while no table is loaded.
    const std::set<std::string>* getUnlockedList();
    // Option key: category id + "." + option id.
    static std::string optionKey(const Value& category, const Value& option);
    // True for an option without `cost`, else whether its key was unlocked.
    bool isOptionUnlocked(const Value& category, const Value& option);
    // Records one unlock in the table (once per key).
    void setUnlockOption(Value& table, const std::string& optionKey);
    // Writes "purchases.json" and the cloud copy.
    void savePurchaseTable();

    struct UnlockResult {
        bool ok = false;
        std::string reason;  // kInsufficientFunds when refused
        explicit operator bool() const { return ok; }
    };
    // Spends the option's cost (its own unit, else the category's; with the
    // ledger on and no id given, the id "u" + option id + "-" + Unix seconds),
    // logs the unlock, records and saves the key, hands the table to the
    // server copy while the ledger is off, calls custui.shopOptionSelect,
    // hides the overlay and, when the account service reports no connected
    // account, shows the busy layer and 1000 ms later the connect-account
    // alert. Refused spends change nothing and give kInsufficientFunds.
    UnlockResult unlockOption(const Value& category, const Value& option,
                              std::optional<std::string> transactionId = std::nullopt);

    // ---- account prompts ----
    // The "Connect Account" alert.
    void goAskConnectAccount();
    // Shows the e-mail connect overlay.
    void goConnectAccount();
    // First button of a native alert: the login overlay in mode "reg", returning to the option shop.
    void onCreateAccountAlert(const engine::native::AlertResult& event);

    // ---- shop screens ----
    // Shows the unit shop; `unitBackFunc` runs when that unit shop closes.
    bool openUnitShop(std::function<void()> unitBackFunc = {});
    bool openUnitShop(const engine::input::TapEvent&) { return openUnitShop(std::function<void()>()); }
    // Runs init, then shows the option shop when the catalogue names
    // shopUI.titleOptions, else hides the shown overlay.
    bool openOptionShop();

    // Screen state kept for the shop screens.
    std::function<void()> unitBackFunc;  // run when the unit shop closes
    Value optionToUnlock;                // {op: option, cat: category} while an unlock waits; null: none
    // The balance text of the shop screen drawn last and the unit it shows;
    // the unit callback "appShopUnits" keeps it current while it is on screen.
    struct UnitCountText {
        engine::display::WeakHandle<engine::display::Text> text;
        std::string unit;
        Value unitInfo;
    };
    UnitCountText unitCountText;
    // One timed-reward row box of the unit shop drawn last.
    struct TimedRewardRow {
        engine::display::WeakHandle<engine::display::DisplayObject> box;
        Value row;  // the row record
        std::string rewardId;
        engine::display::WeakHandle<engine::display::Text> title;
        bool go = false;  // its update function has run
        std::function<void(engine::display::DisplayObject& box)> updateShopFunc;
    };
    // The timed-reward rows of the unit shop drawn last; nothing when no list was started.
    std::optional<std::vector<TimedRewardRow>> timedRewards;

private:
    void grantNewInstall();
    void replaceTable(Value table);

    App* app_;
    bool inited_ = false;
    bool useBank_ = false;
    std::optional<Value> purchaseTable_;
    std::optional<std::set<std::string>> unlocked_;
    std::unique_ptr<CallbackRegistry> unitCallbacks_;
    std::shared_ptr<ShopServices> services_;
};

}  // namespace qd
