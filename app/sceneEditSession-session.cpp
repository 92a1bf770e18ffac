// The edit session's files: the saved session file, written at the save under
// the record's own file name, and the in-progress file, which holds the
// session while it runs so that it can be continued after any exit.
#include "app/sceneEditSession.h"

#include <cmath>

#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "engine/storage/writer.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/app.h"

namespace brevola {

namespace ttime = engine::time;

std::optional<EditSession> EditScreen::readProgressFile() {
    // A write of the file still under way ends first.
    engine::storage::finishWrites();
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

void EditScreen::writeProgressFileInBackground(std::shared_ptr<const EditSession> record,
                                               std::optional<double> timems) {
    if (!record) return;
    // Where saveTable puts the table file of this name.
    const auto path = engine::storage::pathFor(kProgressFileName, engine::storage::Folder::ApplicationSupport);
    if (!path) return;
    engine::storage::writeInBackground(*path, [record = std::move(record), timems]() -> std::optional<std::string> {
        Value table = *record;
        if (timems && !table.contains("timems")) table["timems"] = *timems;
        return engine::codec::dumpJson(table);
    });
}

bool EditScreen::writeSessionFile(const EditSession& record) {
    // getSessionFileName keeps the name part inside the user-data folder.
    const std::string fileName = getSessionFileName(record);
    if (fileName.empty()) return false;
    return qd::app().saveTable(Value(record), fileName);
}

// ---- keeping the in-progress file current ------------------------------------------

bool EditScreen::sessionRunning() const { return sessionStarted && currentSession && recordingActive && !sessionSaved; }

void EditScreen::startKeepingProgress() {
    writeProgress();
    if (progressTimer) ttime::cancelTimer(progressTimer);
    progressTimer = ttime::every(
        kProgressIntervalMs, [this](const ttime::TimerEvent&) { keepProgress(); }, 0, alive_);
}

void EditScreen::stopKeepingProgress() {
    for (ttime::TimerId* timer : {&progressTimer, &progressSoon}) {
        if (*timer) ttime::cancelTimer(*timer);
        *timer = 0;
    }
}

void EditScreen::sessionChanged() {
    // After a write made just now the next check, at most kProgressIntervalMs
    // away, takes this change along with those that follow it.
    if (progressSoon || (lastProgressAt && ttime::now() - *lastProgressAt < kProgressIntervalMs)) return;
    // Written once the input that made the change has been handled, with
    // whatever else that input changed.
    progressSoon = ttime::after(
        0,
        [this] {
            progressSoon = 0;
            keepProgress();
        },
        alive_);
}

void EditScreen::keepProgress() {
    if (!sessionRunning()) return;
    if (lastProgress && *lastProgress == *currentSession) return;
    writeProgress();
}

void EditScreen::writeProgress() {
    if (!sessionRunning()) return;
    auto copy = std::make_shared<const EditSession>(*currentSession);
    lastProgress = copy;
    lastProgressAt = ttime::now();
    writeProgressFileInBackground(std::move(copy), currentSession->timems ? std::nullopt : startWallMillis);
}

}  // namespace brevola
