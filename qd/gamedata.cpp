/*
 * Stores text values in an SQLite table through two prepared statements that live as long as the
 * open database. gamedatainit opens the file, makes the table and prepares both; reads and writes
 * then only bind and run them, and give up early when they are not valid. close may be called
 * repeatedly, and reopen relies on the folder remembered by the last gamedatainit.
 */
#include "qd/gamedata.h"

#include <cmath>

#include "engine/codec/json.h"
#include "engine/input/dispatch.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/app.h"

namespace qd {

StoreText::StoreText(double n) : text(engine::codec::formatNumber(n)) {}

namespace {

// Commits reach the write-ahead log at once and survive the app being killed;
// only a power cut may lose the last ones.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";

}  // namespace

GameData::GameData(App& app) : app_(app) {
    std::string folder = app.userDataDirectory.empty()
                             ? engine::storage::folderPath(engine::storage::Folder::ApplicationSupport)
                             : app.userDataDirectory;
    gamedatainit(folder);
    exitListener_ = engine::input::addSystemListener([this](const engine::input::SystemEvent& e) {
        if (e.type != engine::input::SystemEventType::Exit || !db_.isOpen()) return;
        app_.getDebugModule("def").log("GAMEDATA DATABASE CLOSE");
        close();
    });
}

GameData::~GameData() {
    // The listener captures `this`, so it must go before the members it uses.
    engine::input::removeListener(exitListener_);
    close();
}

bool GameData::gamedatainit(const std::string& folderPath) {
    close();
    // Remembered before the open is tried, so reopen can try the same folder again after a
    // failure.
    folder_ = folderPath;
    auto db = engine::storage::Database::open(folderPath + "/" + kFile);
    app_.getDebugModule("def").log("gamedatainit");
    if (!db) return false;
    db->exec(kPragmas);
    if (!db->exec("CREATE TABLE IF NOT EXISTS data (matchid TEXT, key TEXT, value TEXT, timestamp INTEGER, "
                  "PRIMARY KEY (matchid, key))")) {
        app_.getDebugModule("def").error("gamedata:", db->error());
        return false;
    }
    // Moved into place only once the table exists, so an earlier failure leaves the store closed.
    // The statements are prepared from the member, after the move.
    db_ = std::move(*db);
    get_ = db_.prepare("SELECT value FROM data WHERE matchid = ?1 AND key = ?2");
    set_ = db_.prepare("INSERT OR REPLACE INTO data (matchid, key, value, timestamp) VALUES (?1, ?2, ?3, ?4)");
    return get_.valid() && set_.valid();
}

std::optional<std::string> GameData::getGameData(const StoreText& matchid, const StoreText& key) {
    if (!get_.valid()) return std::nullopt;
    get_.reset();
    get_.bind(1, matchid.text);
    get_.bind(2, key.text);
    std::optional<std::string> out;
    // A row whose value is NULL reads the same as no row.
    if (get_.step() && !get_.isNull(0)) out = get_.getText(0);
    // Ends the read now; a SELECT left unfinished would keep its read transaction open and hold
    // back the write-ahead log's checkpoints.
    get_.reset();
    return out;
}

bool GameData::setGameData(const StoreText& matchid, const StoreText& key, const StoreText& value) {
    if (!set_.valid()) return false;
    set_.reset();
    // The chain stops at the first failed bind, so a row is never written with a parameter
    // missing.
    bool ok = set_.bind(1, matchid.text) && set_.bind(2, key.text) && set_.bind(3, value.text) &&
              set_.bind(4, static_cast<std::int64_t>(std::floor(engine::time::wallSeconds()))) && set_.run();
    set_.reset();
    return ok;
}

void GameData::close() {
    // Statements go before the connection, since SQLite does not fully close a database that still
    // has some.
    get_.finalize();
    set_.finalize();
    db_.close();
}

bool GameData::reopen() { return gamedatainit(folder_); }

}  // namespace qd
