#include "qd/account/bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/codec/json.h"
#include "qd/account/friend.h"
#include "qd/app.h"
#include "qd/coroutines.h"
#include "qd/debuglog.h"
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

// The server has taken a record: it answered, and not with {"result": "err"}
// (what it says to a channel that is not logged in).
bool taken(const CommandReply& reply) {
    if (!reply.isOk()) return false;
    auto doc = engine::codec::parseJson(reply.data);
    return !(doc && doc->is_object() && values::toText(values::member(*doc, "result")) == "err");
}

// A kept record as read back from the properties: {user, body} with an
// account id and an "add" or "track" body.
bool usableRecord(const Value& entry) {
    const Value& user = values::member(entry, "user");
    const Value& body = values::member(entry, "body");
    if (!user.is_string() || userIdText(user).empty() || !body.is_object()) return false;
    const std::string op = values::toText(values::member(body, "operation"));
    return (op == "add" || op == "track") && values::member(body, "prod").is_string();
}
}  // namespace

Bank::Bank(App& app, ServerComms& comms) : app_(app), comms_(comms) {
    std::weak_ptr<const int> life = alive_;
    comms_.addHandler("bank", [this, life](const CommandReply& reply) {
        if (!life.expired()) update(reply);
    });
    if (const Value kept = app_.getProp(kUnconfirmedProperty); kept.is_array()) {
        const std::size_t from = kept.size() > kMaxUnconfirmed ? kept.size() - kMaxUnconfirmed : 0;
        for (std::size_t i = from; i < kept.size(); ++i) {
            if (usableRecord(kept[i])) unconfirmed_.push_back(kept[i]);
        }
    }
    if (comms_.isLoggedIn) loggedIn(comms_.userid);
}

Bank::~Bank() { alive_.reset(); }

void Bank::addTransaction(const std::string& unit, double count, const std::string& transactionId) {
    // Whole counts go as integers ("5", not "5.0").
    const auto whole = values::toInteger<std::int64_t>(count);
    const Value units = whole && static_cast<double>(*whole) == count ? Value(*whole) : Value(count);
    record({{"operation", "add"}, {"prod", unit}, {"count", units}, {"xactid", transactionId}});
}

void Bank::trackPurchase(const std::string& optionKey) { record({{"operation", "track"}, {"prod", optionKey}}); }

void Bank::record(Value body) {
    const std::string user = account();
    if (user.empty()) {  // no account to credit it to later
        comms_.send("bank", body, [](const CommandReply&) {});
        return;
    }
    unconfirmed_.push_back({{"user", user}, {"body", body}});
    if (unconfirmed_.size() > kMaxUnconfirmed) {
        print("bank: more than", kMaxUnconfirmed, "records wait for the server; the oldest is dropped");
        unconfirmed_.erase(unconfirmed_.begin());
    }
    save();
    sendKept(user, body);
}

void Bank::sendKept(const std::string& user, const Value& body) {
    std::weak_ptr<const int> life = alive_;
    comms_.send("bank", body, [this, life, user, body](const CommandReply& reply) {
        if (!life.expired() && taken(reply)) confirm(user, body);
    });
}

// The first kept copy goes (a record sent again may be answered twice).
void Bank::confirm(const std::string& user, const Value& body) {
    for (auto it = unconfirmed_.begin(); it != unconfirmed_.end(); ++it) {
        if (values::member(*it, "user") == user && values::member(*it, "body") == body) {
            unconfirmed_.erase(it);
            save();
            if (staleLedger_ && !keepsFor(user)) refreshLedger();
            return;
        }
    }
}

void Bank::loggedIn(const std::string& userId) {
    if (userId.empty()) return;
    const Value kept = unconfirmed_;
    for (const Value& entry : kept) {
        if (values::member(entry, "user") == userId) sendKept(userId, values::member(entry, "body"));
    }
}

bool Bank::keepsFor(const std::string& user) const {
    return std::any_of(unconfirmed_.begin(), unconfirmed_.end(),
                       [&](const Value& entry) { return values::member(entry, "user") == user; });
}

std::string Bank::account() const { return values::toText(app_.getProp("quendle.id")); }

// A ledger handed on while records of the account were kept lacks them.
void Bank::handedOn(const Value& ledgerRecord) {
    if (!ledgerRecord.is_null() && keepsFor(account())) staleLedger_ = true;
}

void Bank::refreshLedger() {
    staleLedger_ = false;
    std::weak_ptr<const int> life = alive_;
    getBalances([this, life](const Value& ledgerRecord) {
        if (!life.expired() && !ledgerRecord.is_null() && listener_) listener_(ledgerRecord);
    });
}

// Nothing kept: the property goes.
void Bank::save() { app_.setProp(kUnconfirmedProperty, unconfirmed_.empty() ? Value() : unconfirmed_); }

void Bank::getBalances(LedgerFunc callback) {
    std::weak_ptr<const int> life = alive_;
    comms_.run(
        [this, life](CoroutineHandle self, LedgerFunc done) -> CoroutineTask {
            const std::string cmd = "bank";
            const Value body = {{"operation", "get"}};
            CommandReply reply = co_await comms_.sendYield(self, cmd, body);
            const Value ledgerRecord = ledgerOf(reply);
            if (!life.expired()) handedOn(ledgerRecord);
            if (done) done(ledgerRecord);
        },
        std::move(callback));
}

void Bank::update(const CommandReply& reply) {
    Value record = ledgerOf(reply);
    if (record.is_null() || !listener_) return;
    handedOn(record);
    listener_(record);
}

Bank& bank() {
    App& a = app();
    if (!a.bank) a.bank = std::make_shared<Bank>(a, servercomms());
    return *a.bank;
}

}  // namespace qd
