/*
 * Keeps the user's friends as ids and names in a local database table, and the friends now online
 * as shared records in memory. Pushed lists and the answers to a "get" request take the same path:
 * ids go into the table, then the online records change, then the status listener is told. Names
 * come separately, through a details request for one id that writes its answer back to the table.
 * Database work opens the file anew each time, and requests that wait for a reply check a life
 * token before they touch the object again.
 */
#include "qd/account/friend.h"

#include "engine/codec/json.h"
#include "engine/storage/database.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/servercomms.h"
#include "qd/util/values.h"

namespace qd {

namespace storage = engine::storage;

namespace {
// Bounds of what a list or a push may hold.
constexpr std::size_t kMaxEntries = 100000;

// A friend id from outside as text; "" when it is unusable.
std::string idOf(const Value& entry) { return userIdText(values::member(entry, "id")); }
}  // namespace

// Numbers and strings end up in one form, so 42 and "42" are the same friend. Any other type, or a
// text over the limit, gives "", so callers need only test for empty; an over-long id is never
// shortened, as it could then match another one.
std::string userIdText(const Value& id) {
    std::string text = id.is_string() ? id.get<std::string>() : id.is_number() ? values::toText(id) : std::string();
    return text.size() > kMaxUserIdBytes ? std::string() : text;
}

Friends::Friends(App& app, ServerComms& comms) : app_(app), comms_(comms) {
    comms_.addHandler("friends", [this](const CommandReply& reply) { internalFriendsData(reply); });
    init();
}

// Expires the weak tokens held by waiting requests, whose coroutines then stop before using this
// object.
Friends::~Friends() { alive_.reset(); }

std::string Friends::databasePath() const { return storage::folderPath(storage::Folder::Documents) + "/" + kDatabase; }

void Friends::init() {
    // A failure here does not stop construction; later operations try to open the file for
    // themselves.
    auto db = storage::Database::open(databasePath());
    if (!db) {
        print("friends: the database cannot be opened");
        return;
    }
    // Also in a file that exists without the table (empty, or holding others).
    if (!db->exec("CREATE TABLE IF NOT EXISTS list (friendid TEXT PRIMARY KEY, name TEXT)")) {
        print("friends: the table cannot be created:", db->error());
    }
}

// One statement with :id (and :name) bound; false when it failed.
bool Friends::cacheRun(const char* sql, const std::string& id, const std::string* name) {
    // The statement is declared after the database and so is destroyed first, before its
    // connection closes.
    auto db = storage::Database::open(databasePath());
    if (!db) return false;
    storage::Statement st = db->prepare(sql);
    // A null name means that the SQL has no :name to bind.
    if (!st || !st.bind(":id", id) || (name && !st.bind(":name", *name))) return false;
    return st.run();
}

// IGNORE keeps the row of a known id, and with it the stored name; REPLACE here would wipe the
// name.
void Friends::insert(const std::string& id) {
    cacheRun("INSERT OR IGNORE INTO list (friendid) VALUES (:id)", id, nullptr);
}

// REPLACE removes the old row and writes a new one with a new rowid, so a friend whose name is
// stored again moves to the end of getList's order.
void Friends::update(const std::string& id, const std::string& name) {
    cacheRun("INSERT OR REPLACE INTO list (friendid, name) VALUES (:id, :name)", id, &name);
}

void Friends::deleteFriend(const std::string& id) { cacheRun("DELETE FROM list WHERE friendid = :id", id, nullptr); }

// The cache does not wait for the server's answer: the id is listed at once, and the name follows
// when details is answered.
void Friends::add(const std::string& id) {
    comms_.send("friend", {{"operation", "add"}, {"friendid", id}}, [](const CommandReply&) {});
    insert(id);
    details(id, {});
}

// Blocking is sent as an "add" with a flag. Lifting a block only tells the server; it does not put
// the friend back into the cache.
void Friends::block(const std::string& id, bool flag) {
    comms_.send("friend", {{"operation", "add"}, {"friendid", id}, {"block", flag}}, [](const CommandReply&) {});
    if (flag) deleteFriend(id);
}

void Friends::remove(const std::string& id) {
    comms_.send("friend", {{"operation", "remove"}, {"friendid", id}}, [](const CommandReply&) {});
    deleteFriend(id);
}

void Friends::details(const std::string& id, DetailsCallback callback) { fetchDetails(id, true, std::move(callback)); }

void Friends::lookup(const std::string& id, DetailsCallback callback) { fetchDetails(id, false, std::move(callback)); }

// The flag `store` chooses both the operation sent and whether the name is written to the table,
// so a lookup of a stranger leaves the friend list alone.
void Friends::fetchDetails(const std::string& id, bool store, DetailsCallback callback) {
    std::weak_ptr<const int> life = alive_;
    comms_.run(
        [this, life, store](CoroutineHandle self, std::string friendId, DetailsCallback done) -> CoroutineTask {
            const std::string cmd = "friend";
            const Value body = {{"operation", store ? "getdetails" : "lookup"}, {"friendid", friendId}};
            CommandReply reply = co_await comms_.sendYield(self, cmd, body);
            // When the object is gone the callback is dropped without being called.
            if (life.expired()) co_return;
            auto doc = reply.isOk() ? engine::codec::parseJson(reply.data) : std::nullopt;
            const bool ok = doc && doc->is_object() && values::toText(values::member(*doc, "result")) == "ok";
            if (!ok) {
                if (done) done(false, Value());
                co_return;
            }
            const Value record = values::member(*doc, "friend");
            if (store) {
                const Value& name = values::member(record, "name");
                // The name is stored before the callback runs, so a callback that reads the list
                // already finds it.
                if (name.is_string()) update(friendId, name.get<std::string>());
            }
            if (done) done(true, record);
        },
        id, std::move(callback));
}

// Rows ("42", "Ann") and ("43", null) give [{id: "42", name: "Ann"}, {id: "43"}] and one details
// request for "43". An entry without a name therefore has no "name" key, and callers must allow
// for that.
Value Friends::getList() {
    Value list = Value::array();
    std::vector<std::string> unnamed;
    {
        // The inner block closes the statement and the connection before the details requests
        // start, since those write through connections of their own.
        auto db = storage::Database::open(databasePath());
        if (!db) return list;
        storage::Statement st = db->prepare("SELECT friendid, name FROM list ORDER BY rowid");
        if (!st) return list;
        while (st.step()) {
            Value entry = {{"id", st.getText(0)}};
            if (!st.isNull(1) && !st.getText(1).empty()) {
                entry["name"] = st.getText(1);
            } else {
                unnamed.push_back(st.getText(0));
            }
            list.push_back(std::move(entry));
        }
    }
    for (const auto& id : unnamed) details(id, {});
    return list;
}

// The answer only adds ids: a cached friend that the server no longer lists stays in the table.
void Friends::getFriendListFromServer() {
    std::weak_ptr<const int> life = alive_;
    comms_.run([this, life](CoroutineHandle self) -> CoroutineTask {
        const std::string cmd = "friend";
        const Value body = {{"operation", "get"}};
        CommandReply reply = co_await comms_.sendYield(self, cmd, body);
        if (!life.expired() && reply.isOk()) internalFriendsData(reply);
    });
}

void Friends::internalFriendsData(const CommandReply& reply) {
    if (!reply.isOk()) return;
    auto doc = engine::codec::parseJson(reply.data);
    // A list over the limit is ignored as a whole, not cut short.
    if (!doc || !doc->is_array() || doc->size() > kMaxEntries) return;
    // The usable entries with their ids, in list order.
    std::vector<std::pair<std::string, const Value*>> entries;
    for (const Value& entry : *doc) {
        if (!entry.is_object()) continue;
        std::string id = idOf(entry);
        // The pointers lead into `doc`, which must stay alive and unchanged until the last loop
        // ends.
        if (!id.empty()) entries.emplace_back(std::move(id), &entry);
    }
    // Every id reaches the cache first, in one transaction that ends before
    // any listener runs (a listener may use the cache).
    if (auto db = storage::Database::open(databasePath())) {
        db->exec("BEGIN");
        storage::Statement insertRow = db->prepare("INSERT OR IGNORE INTO list (friendid) VALUES (:id)");
        for (const auto& [id, entry] : entries) {
            if (!insertRow) break;
            // A statement that has run must be reset before it can be bound to the next id.
            insertRow.reset();
            if (insertRow.bind(":id", id)) insertRow.run();
        }
        // The insert is finished before COMMIT, which SQLite refuses while a write statement is
        // still running.
        insertRow.finalize();
        db->exec("COMMIT");
    }
    // Each status is reported as its entry leaves it, so an id named twice is
    // reported online, then offline.
    for (const auto& [id, entry] : entries) {
        // An entry without "online" only feeds the cache and is not reported.
        if (!entry->contains("online")) continue;
        std::shared_ptr<Value> record;
        if (auto it = online.find(id); it != online.end()) {
            // A known record is changed in place, so whoever shares it sees the new status; the
            // entry's other fields are not copied over.
            record = it->second;
        } else {
            record = std::make_shared<Value>(*entry);
            online[id] = record;
        }
        const Value& flag = (*entry)["online"];
        // Anything but the boolean true counts as offline, even a 1.
        if (flag.is_boolean() && flag.get<bool>()) {
            (*record)["online"] = true;
        } else {
            (*record)["online"] = false;
            // The local pointer keeps the record alive after the erase, so the listener can still
            // be given it.
            online.erase(id);
        }
        // The listener is called through a copy, so it may replace itself while it runs.
        if (auto listener = statusListener_) listener(*record);
    }
}

Friends& friends() {
    App& a = app();
    if (!a.friends) a.friends = std::make_shared<Friends>(a, servercomms());
    return *a.friends;
}

}  // namespace qd
