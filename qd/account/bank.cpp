#include "qd/account/bank.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/codec/json.h"
#include "qd/app.h"
#include "qd/coroutines.h"
#include "qd/servercomms.h"
#include "qd/util/values.h"

namespace qd {

namespace {
// A reply body as a ledger record; null when it is not a JSON object.
Value ledgerOf(const CommandReply& reply) {
    if (!reply.isOk()) return Value();
    auto doc = engine::codec::parseJson(reply.data);
    return doc && doc->is_object() ? *doc : Value();
}
}  // namespace

Bank::Bank(ServerComms& comms) : comms_(comms) {
    comms_.addHandler("bank", [this](const CommandReply& reply) { update(reply); });
}

void Bank::addTransaction(const std::string& unit, double count, const std::string& transactionId) {
    // Whole counts go as integers ("5", not "5.0").
    const auto whole = values::toInteger<std::int64_t>(count);
    const Value units = whole && static_cast<double>(*whole) == count ? Value(*whole) : Value(count);
    comms_.send("bank", {{"operation", "add"}, {"prod", unit}, {"count", units}, {"xactid", transactionId}},
                [](const CommandReply&) {});
}

void Bank::trackPurchase(const std::string& optionKey) {
    comms_.send("bank", {{"operation", "track"}, {"prod", optionKey}}, [](const CommandReply&) {});
}

void Bank::getBalances(LedgerFunc callback) {
    comms_.run(
        [this](CoroutineHandle self, LedgerFunc done) -> CoroutineTask {
            const std::string cmd = "bank";
            const Value body = {{"operation", "get"}};
            CommandReply reply = co_await comms_.sendYield(self, cmd, body);
            if (done) done(ledgerOf(reply));
        },
        std::move(callback));
}

void Bank::update(const CommandReply& reply) {
    Value record = ledgerOf(reply);
    if (record.is_null() || !listener_) return;
    listener_(record);
}

Bank& bank() {
    App& a = app();
    if (!a.bank) a.bank = std::make_shared<Bank>(servercomms());
    return *a.bank;
}

}  // namespace qd
