#pragma once
// The history screen "sceneEditList": the edit sessions saved on this phone,
// newest first, with a tick on those the gateway has; a tap on a row without
// one uploads that session again. "Clear" deletes every saved session file.
//
// Each row keeps the full path of the file it was read from, and the upload
// writes its result back to that path (never to a name worked out again from
// the record, which would differ under another time zone or for a file named
// otherwise).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sceneNames.h"

namespace brevola {

// One saved session file as the list shows it.
struct SessionListRow {
    std::string path;                 // the file's full path
    std::string fileName;             // its name in the folder
    std::string name;                 // shown name: the record's, else taken from the file name
    std::optional<double> time;       // start, Unix seconds, as the record has it
    std::optional<std::int64_t> idx;  // session index, orders sessions of the same start
    bool synced = false;              // `sync` is 1
    std::optional<double> lastT;      // the last entry's `t` (ms)

    bool readable = false;  // the file holds one JSON object (an empty file: an empty one)

    bool uploadable() const { return readable && !synced; }
};

// The folder of the saved sessions: the user-data folder, or the documents folder when it is not set.
std::string sessionListFolder();
// Every ".kstv" file of that folder that holds a record (one JSON object; an
// empty file counts as an empty one), newest first; sessions without a start come last.
std::vector<SessionListRow> readSessionList();
// The start as the list shows it ("%x %H:%M", local time), "..." without one.
std::string formatSessionStart(std::optional<double> unixSeconds);
// The length from the last entry's time: "0m 07s", "12m 40s"; "--" without one.
std::string formatSessionLength(std::optional<double> lastMs);
// Deletes every ".kstv" file of the folder; files that cannot be deleted are skipped.
void clearSessionList();

void registerSceneEditList();

}  // namespace brevola
