#include "qd/app-shop.h"

#include <cmath>
#include <utility>

#include "engine/time/clock.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/callbackManager.h"
#include "qd/util/values.h"

namespace qd {

namespace {

constexpr const char* kBalancePrefix = "shop.unitsBalance.";

const Value* member(const Value& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() || it->is_null() ? nullptr : &*it;
}

// A number as JSON, whole numbers as integers.
Value numberValue(double d) {
    if (std::isfinite(d) && d == static_cast<double>(static_cast<long long>(d))) {
        return Value(static_cast<long long>(d));
    }
    return Value(d);
}

std::string unixSecondsText() {
    return values::numberText(std::floor(engine::time::wallSeconds()));
}

}  // namespace

AppShop::AppShop(App& app) : app_(&app), unitCallbacks_(CallbackRegistry::init()) {}

AppShop::~AppShop() = default;

void AppShop::setApp(App& app) { app_ = &app; }

// ---- catalogue ------------------------------------------------------------------------

void AppShop::init() {
    if (!inited_) {
        getPurchaseTable();
        Value catalogue = app_->utils ? app_->utils->loadJsonFile(kCatalogue) : Value();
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
    const Value* sale = member(app_->appSettings, "sale");
    if (catalogue && catalogue->is_object() && !member(*catalogue, "sale") && sale && sale->is_object()) {
        Value patch = *sale;
        patch.erase("sale");
        catalogue->merge_patch(patch);
        (*catalogue)["sale"] = *sale;
        print("shop sale applied");
    }
}

Value& AppShop::getPurchaseTable() {
    if (!purchaseTable_) {
        Value table = app_->loadTable(kPurchases);
        const Value* unlocked = member(table, "unlocked");
        if (!unlocked || !unlocked->is_array()) table = Value{{"unlocked", Value::array()}};
        purchaseTable_ = std::move(table);
    }
    return *purchaseTable_;
}

// ---- balances ----------------------------------------------------------------------------

double AppShop::getUnitBalance(const std::string& unit) const {
    return values::toNumberOr(app_->getProp(kBalancePrefix + unit), 0);
}

bool AppShop::addUnits(const std::string& unit, double delta, std::optional<std::string> transactionId) {
    const double balance = getUnitBalance(unit);
    if (!(delta > 0) && balance + delta < 0) return false;
    app_->setProp(kBalancePrefix + unit, numberValue(balance + delta));
    processUnitCallbacks();
    // With a ledger the transaction would be sent here; none is built.
    (void)transactionId;
    return true;
}

void AppShop::addUnitCallBack(const std::string& id, std::function<void(const std::string&, const Value&)> fn) {
    unitCallbacks_->add(id, std::move(fn));
}

void AppShop::processUnitCallbacks() { unitCallbacks_->update(Value::object()); }

void AppShop::initNewInstall() {
    if (!app_->newInstall) return;
    const Value* store = member(app_->settings, "store");
    const Value* initUnits = store ? member(*store, "initUnits") : nullptr;
    if (!initUnits || !initUnits->is_array() || initUnits->empty()) return;
    const Value appRun = app_->getProp("appRun");
    if (!appRun.is_null()) {
        auto runs = values::toNumber(appRun);
        if (runs && *runs >= 3) return;
    }
    for (const auto& entry : *initUnits) {
        const Value* unit = member(entry, "unit");
        const Value* value = member(entry, "value");
        if (!unit || !value) continue;
        const std::string id = values::toText(*unit);
        auto amount = values::toNumber(*value);
        if (id.empty() || !amount) continue;
        if (getUnitBalance(id) <= 0) addUnits(id, *amount, "init" + unixSecondsText());
    }
}

void AppShop::setUseBank(bool flag) {
    useBank_ = flag;
    if (flag) print("shop: no currency ledger in this build; balances stay on the device");
}

// ---- opening the shop screens ----------------------------------------------------------

bool AppShop::openUnitShop(std::function<void()> backFunc) {
    // Timed rewards would start their refresh here; this build has none.
    unitBackFunc = std::move(backFunc);
    app_->showOverlay(kUnitShop);
    return true;
}

bool AppShop::openOptionShop() {
    init();
    const Value* catalogue = member(app_->settings, "optionShop");
    const Value* shopUI = catalogue ? member(*catalogue, "shopUI") : nullptr;
    const Value* title = shopUI ? member(*shopUI, "titleOptions") : nullptr;
    if (title && !(title->is_string() && title->get<std::string>().empty()) && *title != false) {
        app_->showOverlay(kOptionShop);
    } else {
        app_->hideOverlay();
    }
    return true;
}

}  // namespace qd
