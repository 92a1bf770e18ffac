#pragma once
// The app-data store "appdata.s3db": JSON-able values by key, with their kind.
//
// One table `data` (key, value, timestamp, type). The kind is "table" (an
// object or list, stored as JSON), "number" (its decimal text), "string" or
// "boolean" ("true" / "false"). get converts tables and numbers back; any
// other kind is given back as the stored text. Setting null removes the key.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/storage/database.h"
#include "qd/gamedata.h"

namespace qd {

class App;

class AppData {
public:
    static constexpr const char* kFile = "appdata.s3db";

    // Opens the store in the application-support folder (init) and closes it
    // on the system's exit event.
    explicit AppData(App& app);
    ~AppData();
    AppData(const AppData&) = delete;
    AppData& operator=(const AppData&) = delete;

    // Opens "appdata.s3db" in the folder (a full path) and makes the table
    // when missing. False when the store cannot be opened.
    bool init(const std::string& folderPath);

    // The value converted back by its kind; null when the key is absent (or a
    // stored table is not valid JSON).
    nlohmann::json get(const StoreText& key);
    // Stores the value with its kind, inserting or replacing the row; null
    // removes the key. False when it was not written.
    bool set(const StoreText& key, const nlohmann::json& value);

    engine::storage::Database* db() { return db_.isOpen() ? &db_ : nullptr; }
    bool isOpen() const { return db_.isOpen(); }

    void close();
    bool reopen();

private:
    App& app_;
    std::string folder_;
    engine::storage::Database db_;
    engine::storage::Statement get_, set_, remove_;
    int exitListener_ = 0;
};

}  // namespace qd
