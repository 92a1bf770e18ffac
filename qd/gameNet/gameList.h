#pragma once
// The client's model of turn-based games (module "qd.gameNet.gameList"): one
// ordered list of game records for the process, filled by the server
// channel's replies and pushes, and the listeners that hear of new games.
// Nothing of it is stored.
//
// A listed record keeps its identity: later records of the same game merge
// into it and never replace it.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qd/util/values.h"

namespace qd {

using GamePtr = std::shared_ptr<Value>;

// func(listenerId, game, kind, data) of the game listeners.
using GameListenerFunc =
    std::function<void(const std::string& listenerId, const GamePtr& game, const std::string& kind, const Value& data)>;
// func(listenerId, data, kind) of the list listeners.
using ListListenerFunc = std::function<void(const std::string& listenerId, const Value& data, const std::string& kind)>;
// How the model sends a request on the server channel (cmd, body).
using GameSender = std::function<void(const std::string& cmd, const Value& body)>;
// func(message, payload) of a direct-message listener ("qd.gameNet.gameMessages").
using DirectMessageFunc = std::function<void(const Value& message, const Value& payload)>;
// The game chat's receiver of "groupchat" pushes: (message, the sender's id).
using ChatReceiver = std::function<void(const Value& message, const Value& playerId)>;

// A listener list whose entries may be removed while it is being called:
// a removed entry is marked dead (the tombstone) and skipped, and the list
// is rebuilt without it once no call is running.
template <class Entry>
class ListenerList {
public:
    std::vector<Entry> entries;
    int calling = 0;

    template <class Pred>
    void removeIf(Pred pred) {
        for (auto& e : entries)
            if (!e.dead && pred(e)) e.dead = true;
        compact();
    }
    void compact() {
        if (calling > 0) return;
        std::erase_if(entries, [](const Entry& e) { return e.dead; });
    }
    // Calls fn(entry) for every live entry, in order of registration; entries
    // added meanwhile are not called this time.
    template <class Fn>
    void each(Fn fn) {
        ++calling;
        const std::size_t n = entries.size();
        for (std::size_t i = 0; i < n && i < entries.size(); ++i) {
            if (entries[i].dead) continue;
            Entry e = entries[i];  // a copy: fn may add entries
            fn(e);
        }
        --calling;
        compact();
    }
};

struct GameListener {
    std::string notifyid;
    std::string id;
    GameListenerFunc func;
    bool dead = false;
};

// An entry of a listener list keyed by its id.
template <class Func>
struct IdListener {
    std::string id;
    Func func;
    bool dead = false;
};

// A listener list keyed by id: a second registration of an id is ignored.
template <class Func>
class IdListenerList : public ListenerList<IdListener<Func>> {
public:
    const IdListener<Func>* get(const std::string& id) const {
        for (const auto& e : this->entries)
            if (!e.dead && e.id == id) return &e;
        return nullptr;
    }
    void add(const std::string& id, Func func) {
        if (!get(id)) this->entries.push_back({id, std::move(func)});
    }
    void remove(const std::string& id) {
        this->removeIf([&](const IdListener<Func>& e) { return e.id == id; });
    }
};

using ListListener = IdListener<ListListenerFunc>;
using DirectMessageListener = IdListener<DirectMessageFunc>;

// The process-wide state of the game model and of its push dispatcher, held
// by the application object.
struct GameModel {
    std::vector<GamePtr> games;
    ListenerList<GameListener> gameListeners;
    IdListenerList<ListListenerFunc> listListeners;
    GameSender sender;  // empty: the server channel
    IdListenerList<DirectMessageFunc> messageListeners;
    ChatReceiver chatReceiver;          // nothing until the game chat installs one
    bool dispatcherRegistered = false;  // the "gamespace" and "dmessage" handlers are on the channel
    // The run-time variables "newMatchGame" (the game last created or joined,
    // set by the flow controller) and "matchGame" (the game being played).
    GamePtr newMatchGame;
    GamePtr matchGame;
};

// The game model of the application object, made on first use.
GameModel& gameModel();

namespace gameList {

const std::vector<GamePtr>& getGameList();
// True for a game record from outside that may be listed: a JSON object whose
// `id` is a text or a number (of a bounded length, as user ids are).
bool isGameRecord(const Value& game);
// The first listed game whose `id` equals id, or nullptr.
GamePtr getGameData(const Value& id);
// Merges a game record into the listed game of the same id (status, private,
// meta and params replaced whole when given; players merged by id) with no
// notification, or lists it and notifies "put". Returns the listed record;
// nullptr for a record that is not an object with an id.
GamePtr putGameData(const Value& game);
// Removes every listed game with that id; the others keep their order.
void removeGameData(const Value& game);

void addListener(const std::string& id, ListListenerFunc func);
const ListListener* getListener(const std::string& id);
void removeListener(const std::string& id);
void notify(const std::string& kind, const Value& data);

}  // namespace gameList
}  // namespace qd
