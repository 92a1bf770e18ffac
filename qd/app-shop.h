#pragma once
// The unit and option shop: one balance per unit (property
// "shop.unitsBalance." + unit id), the catalogue "shop/options.json" kept as
// settings.optionShop, and the table of unlocked options "purchases.json".
//
// This module holds what the framework needs while it loads and configures:
// the catalogue, the new-install grant, the ledger switch and the two
// entries that open the shop overlays ("qd.ui.overlay-shopunits",
// "qd.ui.overlay-shopoptions"; the overlays themselves are separate screens).
//
// The server currency ledger is not part of this build: setUseBank keeps the
// flag and registers nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/events.h"

namespace qd {

class App;
class CallbackRegistry;
using Value = nlohmann::json;

class AppShop {
public:
    static constexpr const char* kCatalogue = "shop/options.json";
    static constexpr const char* kPurchases = "purchases.json";
    static constexpr const char* kUnitShop = "qd.ui.overlay-shopunits";
    static constexpr const char* kOptionShop = "qd.ui.overlay-shopoptions";

    explicit AppShop(App& app);
    ~AppShop();
    AppShop(const AppShop&) = delete;
    AppShop& operator=(const AppShop&) = delete;

    // Keeps the application object.
    void setApp(App& app);

    // The first call loads the unlocked-options table and the catalogue into
    // settings.optionShop (absent when no folder holds one). While the
    // catalogue records no sale and the downloaded configuration holds
    // "sale", each call records that sale in the catalogue and applies it.
    void init();
    bool inited() const { return inited_; }

    // Balances.
    double getUnitBalance(const std::string& unit) const;
    // Positive deltas always; spends only when the balance covers them.
    bool addUnits(const std::string& unit, double delta, std::optional<std::string> transactionId = std::nullopt);
    void addUnitCallBack(const std::string& id, std::function<void(const std::string& id, const Value& data)> fn);
    void processUnitCallbacks();

    // On the first run after installation (app.newInstall, "appRun" absent or
    // below 3) gives each unit of settings.store.initUnits whose balance is not
    // positive its listed amount.
    void initNewInstall();

    // The ledger switch. No ledger is built: the flag is kept, nothing is
    // registered and no balances are fetched.
    void setUseBank(bool flag);
    bool useBank() const { return useBank_; }

    // The unlocked-options table {unlocked: [...]}, loaded on first call.
    Value& getPurchaseTable();

    // Shows the unit shop; `unitBackFunc` runs when that unit shop closes.
    bool openUnitShop(std::function<void()> unitBackFunc = {});
    bool openUnitShop(const engine::input::TapEvent&) { return openUnitShop(std::function<void()>()); }
    // Runs init, then shows the option shop when the catalogue names
    // shopUI.titleOptions, else hides the shown overlay.
    bool openOptionShop();

    // Screen state for the shop screens.
    std::function<void()> unitBackFunc;

private:
    App* app_;
    bool inited_ = false;
    bool useBank_ = false;
    std::optional<Value> purchaseTable_;
    std::unique_ptr<CallbackRegistry> unitCallbacks_;
};

}  // namespace qd
