#pragma once
// Private to the engine's platform layers: the few file operations they need
// (the desktop settings file, the cloud store's file, resolving sound paths).
// Every path is inside the app's own folders.

#include <optional>
#include <string>

namespace engine::platform {

// The app's application-support folder (created when missing).
std::string appSupportFolder();
// The resource folder (the app's read-only assets).
std::string resourceFolder();
// A resource-relative path made absolute; an absolute path is returned as it is.
std::string resolveResourcePath(const std::string& path);

std::optional<std::string> readTextFile(const std::string& path);
// Writes through a temporary file and a rename, so a reader never sees half a file.
bool writeTextFileAtomic(const std::string& path, const std::string& text);

}  // namespace engine::platform
