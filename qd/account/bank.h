#pragma once
// The currency ledger on the server: unit transactions and option unlocks are
// recorded there, the balances can be asked for, and the server pushes the
// ledger whenever it changes. The module keeps no balances: it hands the
// ledger record {list: [{unit, ct}], purchases: [option keys], ...} to one
// listener (the shop's).
//
// Everything goes over the server channel as the command "bank".
//
// A transaction or an unlock stays kept, in the property "bank.unconfirmed"
// (a list of {user, body}: the account that made it and the body as sent),
// until the server has taken it; each login of that account on the channel
// sends every one of its kept records again, unchanged (an "add" keeps its
// `xactid`, so the server counts it once). A record made without a stored
// account is sent once and not kept. A ledger record that comes while
// records of the account are kept lacks them: once the last of them is
// taken, the ledger is asked for again and handed to the listener.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd {

class App;
class ServerComms;
struct CommandReply;
class Bank {
public:
    // Null when the request went unanswered.
    using LedgerFunc = std::function<void(const Value& ledgerRecord)>;

    static constexpr const char* kUnconfirmedProperty = "bank.unconfirmed";
    // The most records kept; past it the oldest goes.
    static constexpr std::size_t kMaxUnconfirmed = 1000;

    // Registers the handler of the "bank" push on the channel and takes the
    // kept records (sending them again when the channel is logged in).
    Bank(App& app, ServerComms& comms);
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    // Records `count` (signed) units under a transaction id; kept until taken.
    void addTransaction(const std::string& unit, double count, const std::string& transactionId);
    // Records an unlocked option ("category.option"); kept until taken.
    void trackPurchase(const std::string& optionKey);
    // The channel has been logged in as `userId`: that account's kept records go again.
    void loggedIn(const std::string& userId);
    // Asks for the ledger; calls back with the record, or null on a time-out.
    void getBalances(LedgerFunc callback);
    // Sets the listener of pushed ledgers (replaces the last one).
    void addCallback(LedgerFunc fn) { listener_ = std::move(fn); }
    // The push handler: decodes the body and hands it to the listener.
    void update(const CommandReply& reply);

private:
    void record(Value body);
    void sendKept(const std::string& user, const Value& body);
    void confirm(const std::string& user, const Value& body);
    void save();
    bool keepsFor(const std::string& user) const;
    std::string account() const;  // the stored account's id
    void handedOn(const Value& ledgerRecord);
    void refreshLedger();

    App& app_;
    ServerComms& comms_;
    LedgerFunc listener_;
    Value unconfirmed_ = Value::array();
    bool staleLedger_ = false;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// The ledger of the application object, loaded on first use (with the channel).
Bank& bank();

}  // namespace qd
