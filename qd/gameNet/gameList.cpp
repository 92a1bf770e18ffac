/*
 * Keeps the game records in one shared list and finds, merges, adds and removes them by id. A
 * record handed to putGameData either folds into the listed one or is copied, appended and
 * announced as "put"; merging and removal announce nothing. Lookup, removal and the matching of
 * players during a merge compare ids through players::sameId.
 */
#include "qd/gameNet/gameList.h"

#include "qd/account/friend.h"
#include "qd/app.h"
#include "qd/gameNet/players.h"

namespace qd {

GameModel& gameModel() {
    App& a = app();
    if (!a.games) a.games = std::make_shared<GameModel>();
    return *a.games;
}

namespace gameList {

const std::vector<GamePtr>& getGameList() { return gameModel().games; }

bool isGameRecord(const Value& game) { return game.is_object() && !userIdText(values::member(game, "id")).empty(); }

GamePtr getGameData(const Value& id) {
    for (const auto& g : gameModel().games)
        if (g && players::sameId(values::member(*g, "id"), id)) return g;
    return nullptr;
}

namespace {
// Fields missing from the incoming record stay as they are, and so do players it does not name, so
// a merge never drops anyone. With players 1 and 2 listed and 2 and 3 incoming, the result is 1,
// 2, 3, where 2 keeps the fields the newcomer did not carry.
void mergeInto(Value& listed, const Value& incoming) {
    for (const char* key : {"status", "private", "meta", "params"})
        if (const Value* v = values::find(incoming, key)) listed[key] = *v;
    Value& list = listed["players"];
    if (!list.is_array()) list = Value::array();
    const Value* in = values::find(incoming, "players");
    if (!in || !in->is_array()) return;
    for (const auto& p : *in) {
        if (!p.is_object()) continue;
        if (Value* have = players::getPlayerById(&listed, values::member(p, "id"))) {
            for (auto it = p.begin(); it != p.end(); ++it) (*have)[it.key()] = it.value();
        } else {
            list.push_back(p);
        }
    }
}
}  // namespace

GamePtr putGameData(const Value& game) {
    if (!game.is_object() || !values::find(game, "id")) return nullptr;
    if (GamePtr listed = getGameData(game["id"])) {
        mergeInto(*listed, game);
        return listed;
    }
    auto record = std::make_shared<Value>(game);
    // Listed before the notification, so a "put" listener can already find the game by its id.
    gameModel().games.push_back(record);
    notify("put", *record);
    return record;
}

void removeGameData(const Value& game) {
    const Value& id = values::member(game, "id");
    std::erase_if(gameModel().games,
                  [&](const GamePtr& g) { return !g || players::sameId(values::member(*g, "id"), id); });
}

void addListener(const std::string& id, ListListenerFunc func) { gameModel().listListeners.add(id, std::move(func)); }
const ListListener* getListener(const std::string& id) { return gameModel().listListeners.get(id); }
void removeListener(const std::string& id) { gameModel().listListeners.remove(id); }

void notify(const std::string& kind, const Value& data) {
    gameModel().listListeners.each([&](const ListListener& e) {
        if (e.func) e.func(e.id, data, kind);
    });
}

}  // namespace gameList
}  // namespace qd
