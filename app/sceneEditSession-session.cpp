// The edit session's files: the saved session file, written at the save under
// the record's own file name, and the in-progress file, which holds a session
// a plug-in keeps safe while it runs so that it can be continued later.
#include "app/sceneEditSession.h"

#include "qd/app.h"

namespace brevola {

std::optional<EditSession> EditScreen::readProgressFile() {
    // No folder: the application-support, caches and resource folders are searched.
    const Value table = qd::app().loadTable(kProgressFileName);
    if (!table.is_object()) return std::nullopt;
    const auto cuts = table.find("cuts");
    const auto timems = table.find("timems");
    if (cuts == table.end() || !cuts->is_array()) return std::nullopt;
    if (timems == table.end() || !timems->is_number()) return std::nullopt;
    auto record = sessionFromJson(table);
    // Entries that are not objects leave `cuts` unread (kept aside in extra).
    if (!record || !record->timems || record->extra.contains("cuts")) return std::nullopt;
    return record;
}

bool EditScreen::writeProgressFile(const EditSession& record) {
    return qd::app().saveTable(Value(record), kProgressFileName);
}

bool EditScreen::writeSessionFile(const EditSession& record) {
    // getSessionFileName keeps the name part inside the user-data folder.
    const std::string fileName = getSessionFileName(record);
    if (fileName.empty()) return false;
    return qd::app().saveTable(Value(record), fileName);
}

}  // namespace brevola
