/*
 * Keeps unit balances as app properties and unlocked options as a JSON table, and spends the first
 * to extend the second. An unlock charges the balance through addUnits, adds the key to the table,
 * saves it locally and in the cloud, and then updates the screen. The useBank_ flag decides
 * whether changes are reported to the ledger, whose answers come back through bankUpdateFunc and
 * overwrite the local values. The lookup set is derived from the table, so both must change
 * together. Asynchronous answers test the app's alive token before they touch the shop.
 */
#include "qd/app-shop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/account/account.h"
#include "qd/account/bank.h"
#include "qd/app-account.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/activity.h"
#include "qd/gamecenter/cloudstorage.h"
#include "qd/sceneNames.h"
#include "qd/util/callbackManager.h"
#include "qd/util/values.h"

namespace qd {

namespace {

// A number as JSON, whole numbers as integers.
Value numberValue(double d) {
    // The 9e15 bound lies below 2^53, where whole doubles are exact and fit a long long: 5.0 is
    // stored as 5, while 2.5 stays a double.
    if (std::isfinite(d) && std::abs(d) < 9e15 && d == std::floor(d)) {
        return Value(static_cast<long long>(d));
    }
    return Value(d);
}

std::string unixSecondsText() { return values::numberText(std::floor(engine::time::wallSeconds())); }

std::string idText(const Value& record) { return values::toText(values::member(record, "id")); }

// The real services: the currency ledger (loaded with the first ledger call),
// the account service once something has loaded it, and the HTTP account
// module's server copy.
class OnlineShopServices final : public ShopServices {
public:
    explicit OnlineShopServices(App& app) : app_(app) {}
    void addTransaction(const std::string& unit, double delta, const std::string& transactionId) override {
        bank().addTransaction(unit, delta, transactionId);
    }
    void trackPurchase(const std::string& optionKey) override { bank().trackPurchase(optionKey); }
    void addCallback(LedgerFunc fn) override { bank().addCallback(std::move(fn)); }
    void getBalances(LedgerFunc fn) override { bank().getBalances(std::move(fn)); }
    bool hasAccountService() const override { return app_.acc != nullptr; }
    void addResetAccountSettingsCallback(std::function<void()> fn) override {
        if (app_.acc) app_.acc->addResetAccountSettingsCallback(std::move(fn));
    }
    // An empty result means that there is no service, which unlockOption treats differently from a
    // definite false.
    std::optional<bool> accountConnected() override {
        if (!app_.acc) return std::nullopt;
        return app_.acc->init().accountConnected;
    }
    void savePurchases(const Value& table) override {
        if (app_.account) app_.account->savePurchases(table);
    }

private:
    App& app_;
};

}  // namespace

// The callback may hold a plain this because the shop owns the registry it is stored in. The text
// is held weakly, so once its screen is gone the update is skipped.
AppShop::AppShop(App& app)
    : app_(&app), unitCallbacks_(CallbackRegistry::init()), services_(std::make_shared<OnlineShopServices>(app)) {
    // The balance line of the shop screen drawn last follows every change.
    addUnitCallBack("appShopUnits", [this](const std::string&, const Value&) {
        if (auto text = unitCountText.text.lock()) {
            text->setText(values::numberText(getUnitBalance(unitCountText.unit)));
        }
    });
}

// Defined here because the header only forward-declares CallbackRegistry, and unique_ptr needs the
// complete type to delete it.
AppShop::~AppShop() = default;

void AppShop::setApp(App& app) { app_ = &app; }

void AppShop::setServices(std::shared_ptr<ShopServices> services) {
    // Ledger listeners registered through the previous services are not carried over;
    // setUseBank(true) has to run again to register with the new ones.
    services_ = services ? std::move(services) : std::make_shared<OnlineShopServices>(*app_);
}

// ---- catalogue ------------------------------------------------------------------------

void AppShop::init() {
    if (!inited_) {
        getPurchaseTable();
        Value catalogue = app_->utils ? app_->utils->loadJsonFile(kCatalogue) : Value();
        // Both operator[] and erase by key throw on JSON that is neither null nor an object where
        // they need one, so the settings are made an object first.
        if (!app_->settings.is_object()) app_->settings = Value::object();
        if (catalogue.is_object()) {
            app_->settings["optionShop"] = std::move(catalogue);
        } else {
            app_->settings.erase("optionShop");
        }
        inited_ = true;
    }
    // A sale from the downloaded configuration, recorded once in the catalogue:
    // its fields are merged over the catalogue's (records merge, lists replace),
    // and the sale itself is kept as `sale`.
    Value* catalogue = app_->settings.contains("optionShop") ? &app_->settings["optionShop"] : nullptr;
    // The catalogue's own `sale` entry marks the merge as done, so later calls to init skip it.
    // For example, {a: {x: 1, y: 2}} with a sale of {a: {x: 5}} becomes {a: {x: 5, y: 2}}; a null
    // field in the sale removes that field from the catalogue.
    const Value* sale = values::find(app_->appSettings, "sale");
    if (catalogue && catalogue->is_object() && !values::find(*catalogue, "sale") && sale && sale->is_object()) {
        Value patch = *sale;
        patch.erase("sale");
        catalogue->merge_patch(patch);
        (*catalogue)["sale"] = *sale;
        print("shop sale applied");
    }
}

// ---- balances ----------------------------------------------------------------------------

double AppShop::getUnitBalance(const std::string& unit) const {
    return values::toNumberOr(app_->getProp(kBalancePrefix + unit), 0);
}

bool AppShop::addUnits(const std::string& unit, double delta, std::optional<std::string> transactionId) {
    // NaN would pass the balance test below, since its comparisons are false, and would then be
    // stored as the balance.
    if (!std::isfinite(delta)) return false;
    const double balance = getUnitBalance(unit);
    // Spending may reach exactly zero: with a balance of 30, a delta of -30 is accepted and -31 is
    // refused. A positive delta passes even if the sum stays negative.
    if (!(delta > 0) && balance + delta < 0) return false;
    app_->setProp(kBalancePrefix + unit, numberValue(balance + delta));
    // Runs after the property is written, so callbacks that read the balance see the new amount.
    processUnitCallbacks();
    // Without a transaction id the change stays local, even with the ledger on.
    if (useBank_ && transactionId) services_->addTransaction(unit, delta, *transactionId);
    return true;
}

void AppShop::addUnitCallBack(const std::string& id, std::function<void(const std::string&, const Value&)> fn) {
    unitCallbacks_->add(id, std::move(fn));
}

void AppShop::processUnitCallbacks() { unitCallbacks_->update(Value::object()); }

void AppShop::initNewInstall() { grantNewInstall(); }

// Runs both from initNewInstall and at the start of each ledger update, so it has to tolerate
// repeats.
void AppShop::grantNewInstall() {
    if (!app_->newInstall) return;
    const Value* store = values::find(app_->settings, "store");
    const Value* initUnits = store ? values::find(*store, "initUnits") : nullptr;
    if (!initUnits || !initUnits->is_array() || initUnits->empty()) return;
    const Value appRun = app_->getProp("appRun");
    if (!appRun.is_null()) {
        // An "appRun" of 2 still gets the grant and 3 does not; a value that is not a number does
        // not block it.
        auto runs = values::toNumber(appRun);
        if (runs && *runs >= 3) return;
    }
    for (const auto& entry : *initUnits) {
        const Value* unit = values::find(entry, "unit");
        const Value* value = values::find(entry, "value");
        if (!unit || !value) continue;
        const std::string id = values::toText(*unit);
        auto amount = values::toNumber(*value);
        if (id.empty() || !amount) continue;
        // The balance test stops a second grant while the first is unspent, and also skips a
        // repeated entry for the same unit once the first has made its balance positive.
        if (getUnitBalance(id) <= 0) addUnits(id, *amount, "init" + unixSecondsText());
    }
}

// ---- ledger link ---------------------------------------------------------------------------

void AppShop::setUseBank(bool flag) {
    // Turning the flag off stops the reports and the requests of updateBank, but does not
    // unregister listeners added earlier. The flag is set before the request below, so a grant
    // made while handling the answer is reported to the ledger.
    useBank_ = flag;
    if (!flag) return;
    // The receivers hold a plain this and may run much later; the app's token tells them whether
    // it may still be used. The shop must therefore live as long as that token.
    std::weak_ptr<const int> alive = app_->alive;
    auto receiver = [this, alive](const Value& record) {
        if (!alive.expired()) bankUpdateFunc(record);
    };
    if (services_->hasAccountService()) {
        services_->addResetAccountSettingsCallback([this, alive] {
            if (!alive.expired()) resetAccountSettings();
        });
    }
    // The listener is registered before the balances are requested, so a push that comes before
    // the answer has a receiver.
    services_->addCallback(receiver);
    services_->getBalances(receiver);
}

void AppShop::updateBank() {
    if (!useBank_) return;
    std::weak_ptr<const int> alive = app_->alive;
    services_->getBalances([this, alive](const Value& record) {
        if (!alive.expired()) bankUpdateFunc(record);
    });
}

void AppShop::bankUpdateFunc(const Value& ledgerRecord) {
    // Comes first so that the ledger's counts have the last word: if the grant gives 50 and the
    // list says 20 for that unit, the balance ends at 20. Units that the list leaves out keep
    // their local amount.
    grantNewInstall();
    if (const Value* list = values::find(ledgerRecord, "list"); list && list->is_array()) {
        for (const auto& entry : *list) {
            const Value* unit = values::find(entry, "unit");
            const Value* ct = values::find(entry, "ct");
            if (!unit || !ct) continue;
            const std::string id = values::toText(*unit);
            auto count = values::toNumber(*ct);
            if (id.empty() || !count) continue;
            // Written directly rather than through addUnits, so the ledger's own figure is not
            // sent back to it as a transaction and the callbacks run once, after the whole update.
            app_->setProp(kBalancePrefix + id, numberValue(*count));
        }
    }
    if (const Value* purchases = values::find(ledgerRecord, "purchases"); purchases && purchases->is_array()) {
        // The ledger's list replaces the table rather than adding to it: keys it lacks become
        // locked again, and an empty array clears them all.
        replaceTable(Value{{"unlocked", *purchases}});
        getUnlockedList();
        savePurchaseTable();
    }
    processUnitCallbacks();
}

void AppShop::resetAccountSettings() {
    // The empty table goes in before init runs, so getPurchaseTable finds a table in memory and
    // does not load the file. init is needed for the catalogue's unitList, which names the
    // balances to zero.
    replaceTable(Value{{"unlocked", Value::array()}});
    savePurchaseTable();
    init();
    const Value* catalogue = values::find(app_->settings, "optionShop");
    const Value* unitList = catalogue ? values::find(*catalogue, "unitList") : nullptr;
    if (!unitList || !unitList->is_array()) return;
    for (const auto& unit : *unitList) {
        const std::string id = values::toText(unit);
        if (!id.empty()) app_->setProp(kBalancePrefix + id, 0);
    }
}

// ---- unlocked options --------------------------------------------------------------------

Value& AppShop::getPurchaseTable() {
    // Loaded once and then kept in memory. A missing or malformed table becomes an empty list, so
    // callers can count on an `unlocked` array after loading.
    if (!purchaseTable_) {
        Value table = app_->loadTable(kPurchases);
        const Value* unlocked = values::find(table, "unlocked");
        if (!unlocked || !unlocked->is_array()) table = Value{{"unlocked", Value::array()}};
        purchaseTable_ = std::move(table);
        unlocked_.reset();
    }
    return *purchaseTable_;
}

// Drops the lookup set with the old table; getUnlockedList rebuilds it from the new one on its
// next call.
void AppShop::replaceTable(Value table) {
    unlocked_.reset();
    purchaseTable_ = std::move(table);
}

// Entries that are not strings are ignored and duplicates collapse. The returned pointer is good
// until the table is next replaced, so it should not be kept.
const std::set<std::string>* AppShop::getUnlockedList() {
    if (!purchaseTable_) return nullptr;
    if (!unlocked_) {
        unlocked_.emplace();
        if (const Value* list = values::find(*purchaseTable_, "unlocked"); list && list->is_array()) {
            for (const auto& key : *list) {
                if (key.is_string()) unlocked_->insert(key.get<std::string>());
            }
        }
    }
    return &*unlocked_;
}

std::string AppShop::optionKey(const Value& category, const Value& option) {
    return idText(category) + "." + idText(option);
}

bool AppShop::isOptionUnlocked(const Value& category, const Value& option) {
    // A cost of 0 is still a cost, so such an option stays locked until its key is recorded, for
    // example "hats.red" for option "red" in category "hats".
    if (!values::find(option, "cost")) return true;
    getPurchaseTable();
    const auto* list = getUnlockedList();
    return list && list->count(optionKey(category, option)) > 0;
}

// Expects the shop's own table from getPurchaseTable, since the set checked here is built from
// that one. The two calls below make sure that the set exists before it is used. The key is then
// added to both set and table, which keeps them in step without a rebuild, and the caller must
// save afterwards.
void AppShop::setUnlockOption(Value& table, const std::string& key) {
    getPurchaseTable();
    getUnlockedList();
    if (unlocked_->count(key)) return;
    unlocked_->insert(key);
    if (useBank_) services_->trackPurchase(key);
    if (!table.is_object()) table = Value::object();
    Value& list = table["unlocked"];
    if (!list.is_array()) list = Value::array();
    list.push_back(key);
}

void AppShop::savePurchaseTable() {
    if (!purchaseTable_) return;
    const Value* list = values::find(*purchaseTable_, "unlocked");
    if (!list || !list->is_array()) return;
    // A failed local write is only logged; the cloud copy is still sent.
    if (!app_->saveTable(*purchaseTable_, kPurchases)) print("shop: purchases.json could not be written");
    const std::string key = values::toText(values::member(app_->settings, "quendleId")) + ".purchases";
    cloudstorage().saveData(key, purchaseTable_->dump(), [](const Value& event) {
        print("shop: cloud copy of the purchases saved", values::toText(values::member(event, "ret")));
    });
}

// The charge comes first, so a refusal returns before anything is logged, recorded or saved. It
// does not look at whether the key is already recorded; callers should ask isOptionUnlocked
// beforehand.
AppShop::UnlockResult AppShop::unlockOption(const Value& category, const Value& option,
                                            std::optional<std::string> transactionId) {
    const std::string optionId = idText(option);
    if (const Value* cost = values::find(option, "cost")) {
        if (!transactionId && useBank_) transactionId = "u" + optionId + "-" + unixSecondsText();
        // The option's own unit wins over the category's. A cost of 30 becomes a delta of -30 on
        // that unit, and a cost that yields no number counts as 0.
        const Value* unit = values::find(option, "unit");
        if (!unit) unit = values::find(category, "unit");
        const std::string unitId = unit ? values::toText(*unit) : std::string();
        const double amount = values::toNumberOr(*cost, 0);
        if (!addUnits(unitId, -amount, transactionId)) return {false, kInsufficientFunds};
    }
    app_->logEvent("shopOptions", "unlock", idText(category) + "-" + optionId);

    Value& table = getPurchaseTable();
    setUnlockOption(table, optionKey(category, option));
    savePurchaseTable();
    // With the ledger on, setUnlockOption has already reported the single key through
    // trackPurchase; without it, the whole table is sent instead.
    if (!useBank_) services_->savePurchases(getPurchaseTable());

    if (app_->custui.shopOptionSelect) app_->custui.shopOptionSelect(category, option);
    app_->hideOverlay();

    // No account service answers: nothing to ask for.
    if (services_->hasAccountService()) {
        // Prompts only on a definite false; an empty answer skips the prompt.
        if (auto connected = services_->accountConnected(); connected && !*connected) {
            activity().show("unlock", ActivityInfo{}, ActivityOptions{1000.0, true});
            std::weak_ptr<const int> alive = app_->alive;
            engine::time::after(
                1000,
                [this, alive] {
                    if (!alive.expired()) goAskConnectAccount();
                },
                alive);
        }
    }
    return {true, ""};
}

// ---- account prompts -----------------------------------------------------------------------

void AppShop::goAskConnectAccount() {
    const std::string name = values::toText(values::member(app_->settings, "quendleName"));
    std::vector<AlertOption> buttons(2);
    buttons[0].t = "Connect Account";
    buttons[0].main = true;
    buttons[0].func = [this](const engine::input::TapEvent*, const AlertOption&) { goConnectAccount(); };
    buttons[1].t = "No Thanks";
    app_->showAlert("Connect Account",
                    "You currently do not have a " + name +
                        " account setup.  For your game play and purchased options to sync with new devices "
                        "you need to setup and connect your account.",
                    buttons, AlertOptions{});
}

void AppShop::goConnectAccount() { app_->showOverlay(kOverlayAccountConnectEmail); }

void AppShop::onCreateAccountAlert(const engine::native::AlertResult& event) {
    // Button indexes count from 1 here, unlike the positions in the buttons vectors of the app's
    // own alerts.
    if (event.cancelled || event.index != 1 || !app_->account) return;
    app_->account->openLoginRegisterOverlay("reg", [this] { openOptionShop(); });
}

// ---- opening the shop screens ----------------------------------------------------------

bool AppShop::openUnitShop(std::function<void()> backFunc) {
    // Stored before the overlay is shown, so the screen can find it. An empty function replaces
    // the one left by an earlier opening.
    unitBackFunc = std::move(backFunc);
    app_->showOverlay(kOverlayShopUnits);
    return true;
}

bool AppShop::openOptionShop() {
    // Runs on each opening, so a sale that arrived after startup is merged before the screen reads
    // the catalogue.
    init();
    const Value* catalogue = values::find(app_->settings, "optionShop");
    const Value* shopUI = catalogue ? values::find(*catalogue, "shopUI") : nullptr;
    const Value* title = shopUI ? values::find(*shopUI, "titleOptions") : nullptr;
    // A missing title, an empty string and false all count as no option shop.
    if (title && !(title->is_string() && title->get<std::string>().empty()) && *title != false) {
        app_->showOverlay(kOverlayShopOptions);
    } else {
        app_->hideOverlay();
    }
    return true;
}

}  // namespace qd
