/*
 * Keeps JSON values as text in one SQLite table, with a kind column that tells get how to turn the
 * text back. init opens the database and prepares one statement each for reading, writing and
 * deleting; get and set reuse these, so both depend on init having succeeded. close runs from the
 * destructor, from the exit event and at the start of each init, which lets reopen simply go
 * through init again.
 */
#include "qd/appdata.h"

#include <cmath>

#include "engine/codec/json.h"
#include "engine/input/dispatch.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {

AppData::AppData(App& app) : app_(app) {
    std::string folder = app.userDataDirectory.empty()
                             ? engine::storage::folderPath(engine::storage::Folder::ApplicationSupport)
                             : app.userDataDirectory;
    init(folder);
    exitListener_ = engine::input::addSystemListener([this](const engine::input::SystemEvent& e) {
        if (e.type != engine::input::SystemEventType::Exit || !db_.isOpen()) return;
        app_.getDebugModule("def").log("APPDATA DATABASE CLOSE");
        close();
    });
}

AppData::~AppData() {
    // Removed first, because the listener captures this and must not run on a destroyed object.
    engine::input::removeListener(exitListener_);
    close();
}

bool AppData::init(const std::string& folderPath) {
    close();
    // Kept before the open is tried, so reopen can retry the same folder after a failure.
    folder_ = folderPath;
    auto db = engine::storage::Database::open(folderPath + "/" + kFile);
    if (!db) return false;
    db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    if (!db->exec("CREATE TABLE IF NOT EXISTS data (key TEXT PRIMARY KEY, value TEXT, timestamp INTEGER, type TEXT)")) {
        app_.getDebugModule("def").error("appdata:", db->error());
        return false;
    }
    db_ = std::move(*db);
    get_ = db_.prepare("SELECT value, type FROM data WHERE key = ?1");
    set_ = db_.prepare("INSERT OR REPLACE INTO data (key, value, timestamp, type) VALUES (?1, ?2, ?3, ?4)");
    remove_ = db_.prepare("DELETE FROM data WHERE key = ?1");
    return get_.valid() && set_.valid() && remove_.valid();
}

Value AppData::get(const StoreText& key) {
    if (!get_.valid()) return nullptr;
    get_.reset();
    get_.bind(1, key.text);
    Value out;
    if (get_.step()) {
        std::string value = get_.getText(0);
        std::string type = get_.getText(1);
        if (type == "table") {
            out = engine::codec::parseJson(value).value_or(nullptr);
        } else if (type == "number") {
            // Whole numbers come back as integers: stored "5.0" gives 5, while "2.5" stays a
            // double. Below 9.0e15, which is under 2^53, doubles hold whole numbers exactly and
            // the cast cannot overflow. Text that does not parse leaves the result null.
            if (auto n = engine::codec::parseNumber(value)) {
                double whole = std::floor(*n);
                if (whole == *n && std::fabs(*n) < 9.0e15) {
                    out = static_cast<std::int64_t>(whole);
                } else {
                    out = *n;
                }
            }
        } else {
            out = std::move(value);
        }
    }
    // A found row leaves the SELECT unfinished; the reset ends its read, which would otherwise
    // hold back WAL checkpoints.
    get_.reset();
    return out;
}

bool AppData::set(const StoreText& key, const Value& value) {
    if (!set_.valid()) return false;
    if (value.is_null()) {
        remove_.reset();
        bool ok = remove_.bind(1, key.text) && remove_.run();
        remove_.reset();
        return ok;
    }
    std::string text, type;
    if (value.is_object() || value.is_array()) {
        text = engine::codec::dumpJson(value);
        type = "table";
    } else if (value.is_number()) {
        text = engine::codec::dumpJson(value);
        type = "number";
    } else if (value.is_boolean()) {
        text = value.get<bool>() ? "true" : "false";
        type = "boolean";
    } else {
        text = value.get<std::string>();
        type = "string";
    }
    set_.reset();
    bool ok = set_.bind(1, key.text) && set_.bind(2, text) &&
              set_.bind(3, static_cast<std::int64_t>(std::floor(engine::time::wallSeconds()))) && set_.bind(4, type) &&
              set_.run();
    set_.reset();
    return ok;
}

// Statements go first: SQLite does not fully close a connection that still has unfinalized ones.
void AppData::close() {
    get_.finalize();
    set_.finalize();
    remove_.finalize();
    db_.close();
}

bool AppData::reopen() { return init(folder_); }

}  // namespace qd
