#pragma once
// The currency ledger on the server: unit transactions and option unlocks are
// recorded there, the balances can be asked for, and the server pushes the
// ledger whenever it changes. The module keeps no balances: it hands the
// ledger record {list: [{unit, ct}], purchases: [option keys], ...} to one
// listener (the shop's).
//
// Everything goes over the server channel as the command "bank".

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd {

class ServerComms;
struct CommandReply;
class Bank {
public:
    // Null when the request went unanswered.
    using LedgerFunc = std::function<void(const Value& ledgerRecord)>;

    // Registers the handler of the "bank" push on the channel.
    explicit Bank(ServerComms& comms);
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    // Records `count` (signed) units under a transaction id; not confirmed.
    void addTransaction(const std::string& unit, double count, const std::string& transactionId);
    // Records an unlocked option ("category.option"); not confirmed.
    void trackPurchase(const std::string& optionKey);
    // Asks for the ledger; calls back with the record, or null on a time-out.
    void getBalances(LedgerFunc callback);
    // Sets the listener of pushed ledgers (replaces the last one).
    void addCallback(LedgerFunc fn) { listener_ = std::move(fn); }
    // The push handler: decodes the body and hands it to the listener.
    void update(const CommandReply& reply);

private:
    ServerComms& comms_;
    LedgerFunc listener_;
};

// The ledger of the application object, loaded on first use (with the channel).
Bank& bank();

}  // namespace qd
