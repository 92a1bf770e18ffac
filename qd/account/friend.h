#pragma once
// The player's friends (module "qd.account.friend"): a local SQLite cache
// "friends.s3db" (documents folder, table `list` of friendid and name), the
// channel command "friend" (add, block, remove, getdetails, lookup, get) and
// the server's "friends" push, which carries the list and the friends'
// online status.
//
// Every statement binds its values; each operation opens the database, runs
// its statement and closes it again.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd {

class App;
class ServerComms;
struct CommandReply;

// The longest user id taken from outside, in bytes.
inline constexpr std::size_t kMaxUserIdBytes = 256;
// A user id from outside (a friend entry, a push, another player's record or
// message) as text: a non-empty text or a number of at most kMaxUserIdBytes
// bytes; "" when it is not usable.
std::string userIdText(const Value& id);

class Friends {
public:
    static constexpr const char* kDatabase = "friends.s3db";

    using DetailsCallback = std::function<void(bool ok, const Value& friendRecord)>;
    // Called with the friend entry whose online status a push or list reported.
    using StatusListener = std::function<void(const Value& entry)>;

    // Registers the "friends" push handler and runs init.
    Friends(App& app, ServerComms& comms);
    ~Friends();
    Friends(const Friends&) = delete;
    Friends& operator=(const Friends&) = delete;

    // Creates the table when the database file lacks it.
    void init();
    // Sends add, caches the id and fetches its details in the background.
    void add(const std::string& id);
    // Sends the block form; a true flag also drops the id from the cache.
    void block(const std::string& id, bool flag);
    // Sends remove and drops the id from the cache.
    void remove(const std::string& id);
    // Cache only: the id alone (an id already cached stays as it is).
    void insert(const std::string& id);
    // Cache only: id and name, inserted or replaced.
    void update(const std::string& id, const std::string& name);
    // Cache only: drops the id ("delete" of the module).
    void deleteFriend(const std::string& id);
    // getdetails: stores the name, calls back (true, friend) or (false, null).
    void details(const std::string& id, DetailsCallback callback);
    // lookup: any player by id; the cache stays as it is.
    void lookup(const std::string& id, DetailsCallback callback);
    // [{id, name}] in row order; a row without a name has no `name` and
    // starts `details` for its id.
    Value getList();
    // get: the whole list, processed like the push.
    void getFriendListFromServer();
    void registerStatusChanges(StatusListener fn) { statusListener_ = std::move(fn); }
    // The push and list processing.
    void internalFriendsData(const CommandReply& reply);

    // friend id -> the entry that reported it online (kept while online).
    std::map<std::string, std::shared_ptr<Value>> online;

    // The database file's full path.
    std::string databasePath() const;

private:
    void fetchDetails(const std::string& id, bool store, DetailsCallback callback);
    bool cacheRun(const char* sql, const std::string& id, const std::string* name);

    App& app_;
    ServerComms& comms_;
    StatusListener statusListener_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// The friends list of the application object, loaded on first use.
Friends& friends();

}  // namespace qd
