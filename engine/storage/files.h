#pragma once
// The app's folders and the file operations on them.
//
// Five folders belong to the app:
// - Resource: the app's own files (images, sounds, pages), read-only. It is
//   the repository's assets/ folder unless BREVOLA_RESOURCES names another.
// - Documents, ApplicationSupport, Caches, Temporary: private, writable.
//   On Linux they live under $XDG_DATA_HOME/brevola/{documents,support} and
//   $XDG_CACHE_HOME/brevola/{caches,tmp}; BREVOLA_HOME, when set, puts all
//   four under that folder instead.
// The test backend points the writable folders at a fresh folder of this
// process (under BREVOLA_HOME when set) and empties them on every reset.
//
// Names are relative paths inside a folder ("img/a.png"). A name that is
// absolute, contains ".." as a component, or holds a NUL is refused: the
// functions taking (name, folder) answer nothing / false for it.
// The path functions take full paths as given by pathFor.
//
// Failures are results; nothing here throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::storage {

enum class Folder { Resource, Documents, ApplicationSupport, Caches, Temporary };

// --- Installation (the hosts call these through engine/host/services) ------

// test=false: the real per-user folders (created when missing).
// test=true: fresh per-process folders; installing again only empties them.
void installBackend(bool test);
// Test backend: empties the writable folders. The real backend: nothing.
void resetBackend();

// --- Folders and names -----------------------------------------------------

// The folder's full path (without a trailing "/").
std::string folderPath(Folder folder);

// True when a name from outside may be used inside a folder: not absolute,
// no ".." component, no NUL. The empty name (the folder itself) is allowed.
bool isSafeName(std::string_view name);

// The full path of a name in a folder; the empty name gives the folder.
// Nothing for a refused name, and for a Resource name that does not exist.
std::optional<std::string> pathFor(std::string_view name, Folder folder);

// True when a full path lies inside one of the writable folders (or is one).
bool isInsideAppFolders(std::string_view path);

// --- File operations on full paths -------------------------------------------

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool isFile(const std::string& path);

// The names in a folder (not "." or ".."), sorted; nothing when it is no folder.
std::optional<std::vector<std::string>> listDirectory(const std::string& path);

// What a path names itself: a symbolic link is a Link and is not followed.
enum class EntryKind { Missing, File, Directory, Link, Other };
EntryKind entryKind(const std::string& path);
struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::Missing;
    std::int64_t modified = 0;  // Unix seconds; a link's own time, not its target's
};
// The entries of a folder as they are, links not followed, sorted by name.
// Nothing when the path is no folder, or is a link (even to a folder): a walk
// built on this never leaves the folder it started in.
std::optional<std::vector<DirectoryEntry>> listEntries(const std::string& path);

// Size in bytes of a regular file.
std::optional<std::uint64_t> fileSize(const std::string& path);
// Last modification, Unix seconds.
std::optional<std::int64_t> modificationTime(const std::string& path);
// Sets the modification time to unixSeconds, or to the engine's wall clock
// when not given; creates an empty file when there is none.
bool touch(const std::string& path, std::optional<std::int64_t> unixSeconds = std::nullopt);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeDirectory(const std::string& path);
// Removes a file (or an empty folder); false when nothing was removed.
bool removeFile(const std::string& path);
// Removes a folder with everything in it. Refused (false) unless the path lies
// strictly inside one of the writable folders.
bool removeTree(const std::string& path);
// Renames a file or folder; replaces an existing file at `to`.
bool moveFile(const std::string& from, const std::string& to);

// What readFile takes when the reader names no bound of its own.
inline constexpr std::uint64_t kDefaultReadLimit = 64ull << 20;  // 64 MiB

// The whole file, bytes as they are; nothing when it is larger than maxBytes
// (a file too large to be what its reader expects counts as unreadable).
std::optional<std::string> readFile(const std::string& path, std::uint64_t maxBytes = kDefaultReadLimit);
// Why readFile gave nothing: Missing when nothing is at the path; Unreadable
// when something is there that cannot be read whole (a folder in its place,
// no permission, an I/O error, larger than maxBytes).
enum class ReadFailure { None, Missing, Unreadable };
std::optional<std::string> readFile(const std::string& path, std::uint64_t maxBytes, ReadFailure& why);
// Writes a temporary file beside `path`, flushes it to disk, and renames it
// over `path`. On any failure returns false; the old file stays whole and no
// temporary file is left behind. ownerOnly: mode 0600 (secrets), else 0644.
bool writeFileAtomic(const std::string& path, std::string_view bytes, bool ownerOnly = false);
// Removes what interrupted atomic writes left in the writable folders: the
// temporary files ".<name>.tmp-<pid>-<n>" of processes that no longer run
// (this process's own and those of running ones stay). Links are not
// followed. The real backend does this when it is installed, at start-up.
// Returns how many were removed.
int removeInterruptedWrites();
// Appends bytes to a file (created when missing) and closes it again, so that
// what was appended is on its way to disk; false when it cannot be written.
// For logs that grow line by line, not for records (use writeFileAtomic).
bool appendFile(const std::string& path, std::string_view bytes);

// --- The same by (name, folder) ----------------------------------------------

bool exists(std::string_view name, Folder folder);
bool isDirectory(std::string_view name, Folder folder);
std::optional<std::vector<std::string>> listDirectory(std::string_view name, Folder folder);
std::optional<std::uint64_t> fileSize(std::string_view name, Folder folder);
std::optional<std::int64_t> modificationTime(std::string_view name, Folder folder);
bool touch(std::string_view name, Folder folder, std::optional<std::int64_t> unixSeconds = std::nullopt);
bool makeDirectory(std::string_view name, Folder folder);
bool removeFile(std::string_view name, Folder folder);
bool removeTree(std::string_view name, Folder folder);
std::optional<std::string> readFile(std::string_view name, Folder folder, std::uint64_t maxBytes = kDefaultReadLimit);
bool writeFileAtomic(std::string_view name, Folder folder, std::string_view bytes, bool ownerOnly = false);

// --- Test hooks ----------------------------------------------------------------

// When set and returning true for the target path, writeFileAtomic fails just
// before its rename, as a full disk or a crash there would.
using WriteFailureHook = bool (*)(const std::string& targetPath);
extern WriteFailureHook writeFailureBeforeRename;
// When set and returning true for the path, readFile fails on an existing
// file as an I/O error would (Unreadable).
using ReadFailureHook = bool (*)(const std::string& path);
extern ReadFailureHook readFailure;

}  // namespace engine::storage
