#pragma once
// Persisted properties and JSON table files.
//
// Properties: one JSON object in "globalProperties.json" in the user-data
// folder (the application-support folder), read at the first access and
// cached whole for the run; every change rewrites the file from the cache by
// atomic replacement, so a crash or a full disk leaves the previous file
// whole. Reads never touch the file after the first load.
//
// Table files: one JSON value per file, the name relative to its folder
// (sub-folders allowed). A null Value stands for "nothing".

#include <optional>
#include <string>

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/storage/files.h"
#include "qd/util/values.h"

namespace qd {

inline constexpr const char* kPropertyFile = "globalProperties.json";
// The largest property or table file read; a larger one counts as unreadable.
inline constexpr std::uint64_t kMaxTableFileBytes = 16ull << 20;

// Writes the table as JSON text to the file (atomically replacing it).
// Default folder: the user-data folder. False when it could not be written;
// the previous file then stays as it was.
bool saveTable(const Value& table, const std::string& fileName,
               std::optional<engine::storage::Folder> folder = std::nullopt);

// Reads a table file back.
// - Without a folder: the first of application support, caches and resources
//   that holds the file; a file in none of them gives nothing.
// - In a writable folder: a missing (or unreadable, or too large) file gives an empty table.
// - Empty text gives an empty table; text that is not JSON gives nothing.
Value loadTable(const std::string& fileName, std::optional<engine::storage::Folder> folder = std::nullopt);

// The property cache, loaded from the folder's property file at the first
// access (anything but a JSON object there gives an empty cache).
const Value& getPropertyTable(std::optional<engine::storage::Folder> folder = std::nullopt);
// The property's value, or null.
Value getProperty(const std::string& key, std::optional<engine::storage::Folder> folder = std::nullopt);
// Sets the property in the cache (null removes it) and rewrites the property
// file in the folder (default: the user-data folder). False when the file
// could not be written: the cache keeps the value for this run.
bool setProperty(const std::string& key, const Value& value,
                 std::optional<engine::storage::Folder> folder = std::nullopt);
// Sets several properties (the members of `changes`; null removes one) with
// one rewrite of the property file, so the file holds all of them or none.
bool setProperties(const Value& changes, std::optional<engine::storage::Folder> folder = std::nullopt);
// Discards the cache; the next access reads the property file afresh.
void dropPropertyCache();

}  // namespace qd
