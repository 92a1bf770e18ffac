#pragma once
// Shared set-up of the application-object tests: the settings record the
// app starts the framework with, the test credentials, and database files
// that a module finds without its table.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/storage/database.h"
#include "engine/storage/files.h"

namespace qdtest {

inline const std::string kUserId = "TESTAPPUSERIDABCDEFGH";
inline const std::string kSecret = "TESTAPPSECRETABCDEFGH";
inline constexpr long long kStartSeconds = 1798000000;  // the test host's wall clock at start

// The settings record as the app builds it (no content sync unless asked).
inline nlohmann::json appSettingsRecord() {
    return {{"version", "2.26"},
            {"quendleId", "brevola"},
            {"quendleName", "Brevola Mobile"},
            {"package", "com.example.brevola"},
            {"device", {{"orientation", "portrait"}}},
            {"appStore", {{"iOSAppId", "123456"}}},
            {"api", {{"appuserid", kUserId}, {"appsecret", kSecret}}},
            {"debug", {{"on", false}}}};
}

// The kinds of database file that exist without the module's table.
inline constexpr std::string_view kFilesWithoutTheTable[] = {"empty", "another table only"};

// Puts a file of that kind at `path` (replacing what is there).
inline bool writeFileWithoutTheTable(const std::string& path, std::string_view kind) {
    engine::storage::removeFile(path);
    if (kind == "empty") return engine::storage::writeFileAtomic(path, "");
    auto db = engine::storage::Database::open(path);
    return db && db->exec("CREATE TABLE other (x INTEGER); INSERT INTO other VALUES (1)");
}

}  // namespace qdtest
