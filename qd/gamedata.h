#pragma once
// The game-data store "gamedata.s3db": text values by namespace and key.
//
// One table `data` (matchid, key, value, timestamp; one row per matchid and
// key). Every call is one prepared statement with bound parameters, committed
// at once, so any text (quotes, NULs) is stored and read back unchanged and
// nothing is lost when the app is killed between writes.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/database.h"

namespace qd {

class App;

// A key or value given as text or as a number (bound as its decimal text,
// so the number 1000 and the text "1000" name the same row).
struct StoreText {
    std::string text;
    StoreText(std::string_view t) : text(t) {}
    StoreText(const char* t) : text(t ? t : "") {}
    StoreText(const std::string& t) : text(t) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) StoreText(T n) : text(std::to_string(n)) {}
    StoreText(double n);
};

class GameData {
public:
    static constexpr const char* kFile = "gamedata.s3db";

    // Opens the store in the application-support folder (gamedatainit) and
    // closes it on the system's exit event.
    explicit GameData(App& app);
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Opens "gamedata.s3db" in the folder (a full path), logs "gamedatainit"
    // and makes the table when missing. False when the store cannot be opened;
    // the calls below then store nothing and find nothing.
    bool gamedatainit(const std::string& folderPath);

    // The value text, or nothing when the store holds none.
    std::optional<std::string> getGameData(const StoreText& matchid, const StoreText& key);
    // Inserts the row or replaces the one with the same namespace and key,
    // stamped with the wall-clock seconds. False when it was not written.
    bool setGameData(const StoreText& matchid, const StoreText& key, const StoreText& value);

    // The open store (null while closed).
    engine::storage::Database* db() { return db_.isOpen() ? &db_ : nullptr; }
    bool isOpen() const { return db_.isOpen(); }

    // Closes the store (before its folder is wiped) and opens it again
    // (empty when the file went meanwhile).
    void close();
    bool reopen();

private:
    App& app_;
    std::string folder_;
    engine::storage::Database db_;
    engine::storage::Statement get_, set_;
    int exitListener_ = 0;
};

}  // namespace qd
