/*
 * Finds the folders the app writes to and reads assets from, and reads and writes whole files in
 * them through Qt. An environment variable overrides each folder's default; one set to empty text
 * counts as unset.
 */
#include "engine/platform/app_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>

namespace engine::platform {

std::string appSupportFolder() {
    QString dir;
    if (const char* home = std::getenv("BREVOLA_HOME"); home && *home) {
        dir = QString::fromUtf8(home) + "/app-support";
    } else {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (dir.isEmpty()) dir = QDir::homePath() + "/.brevola";
    }
    QDir().mkpath(dir);
    return dir.toStdString();
}

std::string resourceFolder() {
    if (const char* res = std::getenv("BREVOLA_RESOURCES"); res && *res) return res;
    return BREVOLA_ASSET_DIR;
}

// A relative "a/b.png" is joined to the resource folder; existence is not checked.
std::string resolveResourcePath(const std::string& path) {
    QString p = QString::fromStdString(path);
    if (QFileInfo(p).isAbsolute()) return path;
    return QDir(QString::fromStdString(resourceFolder())).filePath(p).toStdString();
}

std::optional<std::string> readTextFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = file.readAll();
    // Passing the size keeps zero bytes in the text, which a plain C string conversion would cut
    // at.
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool writeTextFileAtomic(const std::string& path, const std::string& text) {
    QString p = QString::fromStdString(path);
    // The parent folder must exist before the temporary file can be opened beside the target.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QSaveFile file(p);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, so an earlier failure leaves the old file intact.
    return file.commit();
}

}  // namespace engine::platform
