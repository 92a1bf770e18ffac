/*
 * Turns names within a few fixed folders into full paths and does the file work on them with
 * std::filesystem and POSIX calls. The folder roots are set under gMutex, by installBackend() or
 * on first use by roots(), and later calls work on a copy. A call that takes a name goes through
 * pathFor(), which refuses names that climb with "..", and then runs the version that takes a full
 * path; those that change something refuse the resource folder first. Failures come back as false
 * or an empty optional. Atomic writes fill a temporary file and rename it, and a sweep removes
 * temporary files whose process has ended.
 */
#include "engine/storage/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>

#include "engine/storage/writer.h"
#include "engine/time/clock.h"

namespace fs = std::filesystem;

#ifndef BREVOLA_ASSET_DIR
// Used when the build defines no asset folder: relative to the working directory, and overridden
// by BREVOLA_RESOURCES.
#define BREVOLA_ASSET_DIR "assets"
#endif

namespace engine::storage {

// When set and returning true, writeFileAtomic() drops its finished temporary file just before the
// rename and fails.
WriteFailureHook writeFailureBeforeRename = nullptr;
// When set and returning true, readFile() reports a file it could open as unreadable.
ReadFailureHook readFailure = nullptr;

namespace {

// Resource is left out on purpose of the containment check and the test reset, which both loop
// over this list.
constexpr std::array<Folder, 4> kWritable = {Folder::Documents, Folder::ApplicationSupport, Folder::Caches,
                                             Folder::Temporary};

// Replaced as a whole by installLocked(); readers copy it, so they need no lock while they work
// with the paths.
struct Roots {
    bool installed = false;
    bool test = false;
    std::string resource, documents, support, caches, temporary;
};

// Guards gRoots and gTestRoot. It is not recursive, so code that holds it must not call roots().
std::mutex gMutex;
Roots gRoots;
std::string gTestRoot;  // the test backend's per-process folder, made once

// A variable set to the empty string counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string homeDir() { return envOr("HOME", fs::temp_directory_path().string()); }

// Errors are dropped here; a folder that could not be made shows later, when a file call in it
// fails.
void createWritable(const Roots& r) {
    std::error_code ec;
    for (const auto* p : {&r.documents, &r.support, &r.caches, &r.temporary}) fs::create_directories(*p, ec);
}

void emptyFolder(const std::string& dir) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A separate error code, so an entry that cannot be removed is skipped while ec still ends
        // the loop when the listing itself fails.
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// Runs at process exit. The path is copied under the lock and the tree is removed after it is
// released.
void removeTestRootAtExit() {
    std::string root;
    {
        std::lock_guard lock(gMutex);
        root = gTestRoot;
    }
    if (!root.empty()) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

// Makes a folder no other process or earlier run has: <base>/brevola-test-<pid>-<n>.
std::string makeTestRoot() {
    std::error_code ec;
    fs::path base = envOr("BREVOLA_HOME", "");
    if (base.empty()) base = fs::temp_directory_path(ec);
    fs::create_directories(base, ec);
    for (int n = 0; n < 10000; ++n) {
        fs::path p = base / ("brevola-test-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        // create_directory returns false for a folder that exists, so the first free number wins:
        // if an earlier run with the same pid left "-0", this one takes "-1".
        if (fs::create_directory(p, ec)) return p.string();
    }
    return (base / ("brevola-test-" + std::to_string(::getpid()))).string();
}

// The caller holds gMutex. The roots are built in a local and moved into gRoots last, once their
// folders have been set up.
void installLocked(bool test) {
    Roots r;
    r.installed = true;
    r.test = test;
    r.resource = fs::path(envOr("BREVOLA_RESOURCES", BREVOLA_ASSET_DIR)).lexically_normal().string();
    if (test) {
        // One test root serves the whole process: installing again reuses and empties it, and the
        // exit handler is registered once.
        if (gTestRoot.empty()) {
            gTestRoot = makeTestRoot();
            std::atexit(removeTestRootAtExit);
        }
        fs::path root = gTestRoot;
        r.documents = (root / "documents").string();
        r.support = (root / "support").string();
        r.caches = (root / "caches").string();
        r.temporary = (root / "tmp").string();
        for (const auto* p : {&r.documents, &r.support, &r.caches, &r.temporary}) emptyFolder(*p);
    } else {
        // BREVOLA_HOME holds data and caches together: /x gives /x/documents, /x/support,
        // /x/caches and /x/tmp. Without it the XDG folders or their usual defaults under the home
        // folder are used, each with a "brevola" subfolder.
        std::string home = envOr("BREVOLA_HOME", "");
        fs::path data, cache;
        if (!home.empty()) {
            data = cache = fs::path(home);
        } else {
            data = fs::path(envOr("XDG_DATA_HOME", (fs::path(homeDir()) / ".local/share").string())) / "brevola";
            cache = fs::path(envOr("XDG_CACHE_HOME", (fs::path(homeDir()) / ".cache").string())) / "brevola";
        }
        r.documents = (data / "documents").lexically_normal().string();
        r.support = (data / "support").lexically_normal().string();
        r.caches = (cache / "caches").lexically_normal().string();
        r.temporary = (cache / "tmp").lexically_normal().string();
    }
    createWritable(r);
    gRoots = std::move(r);
}

std::vector<std::string> writableFolders(const Roots& r) { return {r.documents, r.support, r.caches, r.temporary}; }

// ".<name>.tmp-<pid>-<n>", as writeFileAtomic names its temporary files: the pid.
std::optional<long long> temporaryWriter(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return std::nullopt;
    // The last mark counts, so a target whose own name contains ".tmp-" still parses.
    // ".save.json.tmp-123-4" gives 123; ".tmp-123-4" has no target name before the mark and is
    // refused.
    const std::size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark < 2) return std::nullopt;
    const std::string rest = name.substr(mark + 5);
    const std::size_t dash = rest.find('-');
    auto digits = [](std::string_view s) {
        // Eighteen digits fit in a long long, so the stoll below cannot go out of range.
        return !s.empty() && s.size() <= 18 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(std::string_view(rest).substr(0, dash)) ||
        !digits(std::string_view(rest).substr(dash + 1))) {
        return std::nullopt;
    }
    return std::stoll(rest.substr(0, dash));
}

bool processRuns(long long pid) {
    // kill() treats 0 and negative numbers as process groups, so they must not get that far.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs
    // to someone else. A pid that has been reused counts as running, so its file stays.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int removeInterruptedWritesIn(const std::vector<std::string>& folders) {
    constexpr int kMaxDepth = 16;
    constexpr long kMaxEntries = 200000;  // start-up must not stall on a huge cache
    int removed = 0;
    // Counted across all the folders together, so the limit bounds the whole sweep.
    long seen = 0;
    for (const auto& folder : folders) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator() && seen < kMaxEntries; it.increment(ec)) {
            ++seen;
            // The folder's own entries have depth 0; entries at depth 16 are still examined, but
            // folders there are not entered.
            if (it.depth() >= kMaxDepth) it.disable_recursion_pending();
            std::error_code kind;
            // is_regular_file follows links, so a link to a file needs the second test to be
            // passed over.
            if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
            const auto pid = temporaryWriter(it->path().filename().string());
            // This process's own temporary files are kept, because another thread may still be
            // writing one.
            if (!pid || *pid == ::getpid() || processRuns(*pid)) continue;
            std::error_code gone;
            if (fs::remove(it->path(), gone)) ++removed;
        }
    }
    return removed;
}

// Installs the real folders when nothing was installed before. The copy stays valid if another
// thread installs again.
Roots roots() {
    std::lock_guard lock(gMutex);
    if (!gRoots.installed) installLocked(false);
    return gRoots;
}

const std::string& rootOf(const Roots& r, Folder folder) {
    switch (folder) {
        case Folder::Resource: return r.resource;
        case Folder::Documents: return r.documents;
        case Folder::ApplicationSupport: return r.support;
        case Folder::Caches: return r.caches;
        case Folder::Temporary: return r.temporary;
    }
    return r.temporary;
}

// System calls stop at the first NUL, so such a path would reach a different file from the one
// that was checked.
bool hasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// The path with the symbolic links of its folders resolved, but not a link
// at its end: a link inside the app's folders is itself inside them.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    abs = abs.lexically_normal();
    // Trailing slashes go so that filename() is not empty: /a/b/ splits into the parent /a and the
    // name b.
    std::string text = abs.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    abs = text;
    if (!abs.has_parent_path() || abs == abs.root_path()) return abs;
    // weakly_canonical resolves the part that exists and keeps the rest, so a path still to be
    // created can be judged as well.
    fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
    if (ec) parent = abs.parent_path();
    return parent / abs.filename();
}

// 1: strictly inside, 0: the folder itself, -1: outside.
int relation(const fs::path& path, const fs::path& root) {
    auto pi = path.begin();
    // Compared part by part, not as text: /a/bc is outside /a/b, /a/b/c leaves "c" over and gives
    // 1, and /a/b itself gives 0.
    for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
        if (ri->empty()) continue;  // a trailing separator
        if (pi == path.end() || *pi != *ri) return -1;
    }
    while (pi != path.end() && pi->empty()) ++pi;
    return pi == path.end() ? 0 : 1;
}

int insideWritable(std::string_view path) {
    if (path.empty() || hasNul(path)) return -1;
    Roots r = roots();
    fs::path p = resolved(fs::path(path));
    int best = -1;
    for (Folder f : kWritable) {
        std::error_code ec;
        // The root's links are resolved like those of the path's parent folders; otherwise a
        // linked home folder would make paths under it look outside.
        fs::path root = fs::weakly_canonical(fs::absolute(rootOf(r, f), ec), ec);
        if (ec) root = resolved(rootOf(r, f));
        // The best answer over the roots counts, so being strictly inside one of them wins over
        // being outside the others.
        best = std::max(best, relation(p, root));
    }
    return best;
}

// f returns a bool or an optional, so the {} for a refused name means false or no value.
template <class F>
auto withName(std::string_view name, Folder folder, F&& f) -> decltype(f(std::string())) {
    auto p = pathFor(name, folder);
    if (!p) return {};
    return f(*p);
}

}  // namespace

void installBackend(bool test) {
    // The real folders are written off the event thread; a test reads what it wrote at once.
    setWriterThread(!test);
    std::vector<std::string> folders;
    {
        std::lock_guard lock(gMutex);
        installLocked(test);
        // Stays empty for a test, whose folders were just emptied, and the sweep then has nothing
        // to do.
        if (!test) folders = writableFolders(gRoots);
    }
    // Done after the lock is released, since walking a large cache takes time and other threads
    // need the roots.
    removeInterruptedWritesIn(folders);
}

int removeInterruptedWrites() { return removeInterruptedWritesIn(writableFolders(roots())); }

void resetBackend() {
    // No write still under way outlives the run, nor lands in the emptied test folders.
    finishWrites();
    Roots r;
    {
        std::lock_guard lock(gMutex);
        // Only test folders are emptied; with the real ones installed, the call ends once the
        // writes have finished.
        if (!gRoots.installed || !gRoots.test) return;
        r = gRoots;
    }
    for (Folder f : kWritable) emptyFolder(rootOf(r, f));
    // Emptying keeps the folders themselves, so this brings back one that a test deleted.
    createWritable(r);
}

// The result is copied out before the temporary Roots that holds the string is destroyed.
std::string folderPath(Folder folder) { return rootOf(roots(), folder); }

// Both kinds of slash separate parts, so "a\..\b" is refused, while "a..b" passes because no whole
// part is "..". An empty name passes and stands for the folder itself.
bool isSafeName(std::string_view name) {
    if (hasNul(name)) return false;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        // For the last part end is the name's length, so start moves one past it and the loop
        // ends.
        start = end + 1;
    }
    return true;
}

std::optional<std::string> pathFor(std::string_view name, Folder folder) {
    if (!isSafeName(name)) return std::nullopt;
    Roots r = roots();
    fs::path p = rootOf(r, folder);
    // Drop leading "./" and doubled separators so the result is tidy.
    fs::path rel = fs::path(std::string(name)).lexically_normal();
    // "./a//b/" has become "a/b/" here and loses its last slash below; "" and "." add nothing and
    // give the folder itself.
    std::string relText = rel.string();
    while (!relText.empty() && relText.back() == '/') relText.pop_back();
    if (!relText.empty() && relText != ".") p /= relText;
    // Only resources must exist already; a path in the other folders may be about to be created.
    if (folder == Folder::Resource) {
        std::error_code ec;
        if (!fs::exists(p, ec)) return std::nullopt;
    }
    return p.string();
}

// The folders themselves count as inside here, unlike in removeTree(), which needs a path strictly
// below one.
bool isInsideAppFolders(std::string_view path) { return insideWritable(path) >= 0; }

bool exists(const std::string& path) {
    if (hasNul(path)) return false;
    std::error_code ec;
    return fs::exists(path, ec);
}

bool isDirectory(const std::string& path) {
    if (hasNul(path)) return false;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool isFile(const std::string& path) {
    if (hasNul(path)) return false;
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::vector<std::string>> listDirectory(const std::string& path) {
    if (hasNul(path)) return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return std::nullopt;
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // A listing that broke off midway is refused rather than returned short.
    if (ec) return std::nullopt;
    // The system gives entries in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Expects a mode read without following links; a plain stat() would report the link's target
// instead.
EntryKind kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return EntryKind::Link;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISREG(mode)) return EntryKind::File;
    return EntryKind::Other;
}
}  // namespace

EntryKind entryKind(const std::string& path) {
    if (path.empty() || hasNul(path)) return EntryKind::Missing;
    struct stat st {};
    // Any failure counts as missing, including a parent folder that may not be searched.
    if (::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
    return kindOf(st.st_mode);
}

std::optional<std::vector<DirectoryEntry>> listEntries(const std::string& path) {
    if (path.empty() || hasNul(path)) return std::nullopt;
    // O_NOFOLLOW refuses a path that ends in a link. The entries are then read through this
    // descriptor, so they come from the opened folder even if its path is renamed meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // On success the stream owns fd; on failure it is still ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> out;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry e;
        e.name = name;
        struct stat st {};
        // An entry deleted since readdir() is still listed, with the default kind and time of
        // DirectoryEntry.
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            e.kind = kindOf(st.st_mode);
            e.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        }
        out.push_back(std::move(e));
    }
    ::closedir(dir);  // closes fd too
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    if (hasNul(path)) return std::nullopt;
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(n);
}

std::optional<std::int64_t> modificationTime(const std::string& path) {
    if (hasNul(path)) return std::nullopt;
    struct stat st {};
    // Follows links, so this is the target's time, in whole seconds.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

bool touch(const std::string& path, std::optional<std::int64_t> unixSeconds) {
    if (path.empty() || hasNul(path)) return false;
    // Without O_TRUNC an existing file keeps its contents; a missing one is created empty.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A folder cannot be opened for writing; it can still be touched.
        if (!isDirectory(path)) return false;
    } else {
        ::close(fd);
    }
    std::int64_t t = unixSeconds ? *unixSeconds : static_cast<std::int64_t>(engine::time::wallSeconds());
    struct timespec times[2];
    // Access and modification time are both set, to the same whole second.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(t);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool makeDirectory(const std::string& path) {
    if (path.empty() || hasNul(path)) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so the result is read
    // from the disk: an existing folder is a success, a file of that name is not.
    return fs::is_directory(path, ec);
}

bool removeFile(const std::string& path) {
    if (path.empty() || hasNul(path)) return false;
    std::error_code ec;
    // remove returns false without an error when nothing was there, so a missing file gives false.
    // An empty folder is removed as well.
    return fs::remove(path, ec) && !ec;
}

bool removeTree(const std::string& path) {
    // Demands strictly inside: 0 would delete one of the app's folders itself, -1 something beyond
    // them.
    if (insideWritable(path) != 1) return false;
    std::error_code ec;
    auto n = fs::remove_all(path, ec);
    return !ec && n > 0;
}

bool moveFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || hasNul(from) || hasNul(to)) return false;
    // Replaces an existing file at the target, and fails when the two paths lie on different file
    // systems.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::string> readFile(const std::string& path, std::uint64_t maxBytes) {
    ReadFailure why = ReadFailure::None;
    return readFile(path, maxBytes, why);
}

std::optional<std::string> readFile(const std::string& path, std::uint64_t maxBytes, ReadFailure& why) {
    // The reason is set ahead of each stage so that early returns carry the right one: Missing
    // until the open, Unreadable until the whole content has been read.
    why = ReadFailure::Missing;
    if (path.empty() || hasNul(path)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR, a file standing where the path needs a folder, also means that nothing exists
        // at this path.
        if (errno != ENOENT && errno != ENOTDIR) why = ReadFailure::Unreadable;
        return std::nullopt;
    }
    why = ReadFailure::Unreadable;
    struct stat st {};
    // Asked of the open descriptor, so the answer is about the file that will be read. Folders,
    // pipes and devices are refused; a file of exactly maxBytes passes.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes || (readFailure && readFailure(path))) {
        ::close(fd);
        return std::nullopt;
    }
    std::optional<std::string> out;
    try {
        out.emplace();
        out->reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal interrupted the call before any data came; try again.
            if (n < 0 && errno == EINTR) continue;
            // A file that grows past the bound while it is read is refused too.
            if (n < 0 || out->size() + static_cast<size_t>(n) > maxBytes) {
                out.reset();
                break;
            }
            if (n == 0) break;
            out->append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        out.reset();  // memory ran out below the bound: unreadable, as promised
    }
    ::close(fd);
    if (out) why = ReadFailure::None;
    return out;
}

// Readers of the target see the old content or the new, not a mixture. The order write, fsync,
// close, rename is what gives this, and a failure before the rename leaves the old file untouched.
bool writeFileAtomic(const std::string& path, std::string_view bytes, bool ownerOnly) {
    if (path.empty() || hasNul(path)) return false;
    fs::path target(path);
    if (!target.has_filename()) return false;
    fs::path dir = target.parent_path();
    // Shared by all threads, so two writes of one target get separate files, such as
    // ".save.json.tmp-123-0" and "-1". temporaryWriter() parses this form, so the two must change
    // together.
    static std::atomic<unsigned> counter{0};
    // The same folder as the target, because rename works only within one file system.
    fs::path temp = dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++));

    // O_EXCL refuses a name already in use. The target takes on this file's mode, so the
    // permissions of a file being replaced are not carried over.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0) return false;
    // open tells whether fd still has to be closed; the temporary file is removed in both cases.
    auto fail = [&](bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(true);
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Must come before the rename: otherwise a power cut could leave the target's name on
    // incomplete data.
    if (::fsync(fd) != 0) return fail(true);
    // The descriptor is given up even when close fails, so it is not closed a second time.
    if (::close(fd) != 0) return fail(false);
    if (writeFailureBeforeRename && writeFailureBeforeRename(path)) return fail(false);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(false);
    // Make the rename itself durable; a failure here no longer harms the file.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool appendFile(const std::string& path, std::string_view bytes) {
    if (path.empty() || hasNul(path)) return false;
    // O_APPEND places each write at the file's current end, even when others are appending.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // What was written before the failure stays in the file, so false can mean a partly
        // appended text.
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // There is no fsync here, so the newest data can be lost in a power cut even after a true
    // result.
    return ::close(fd) == 0;
}

// The string argument alone selects the version for full paths, so this does not call itself; the
// functions below work the same way.
bool exists(std::string_view name, Folder folder) {
    return withName(name, folder, [](const std::string& p) { return exists(p); });
}
bool isDirectory(std::string_view name, Folder folder) {
    return withName(name, folder, [](const std::string& p) { return isDirectory(p); });
}
// A refused name and a missing folder both give no value.
std::optional<std::vector<std::string>> listDirectory(std::string_view name, Folder folder) {
    return withName(name, folder, [](const std::string& p) { return listDirectory(p); });
}
std::optional<std::uint64_t> fileSize(std::string_view name, Folder folder) {
    return withName(name, folder, [](const std::string& p) { return fileSize(p); });
}
std::optional<std::int64_t> modificationTime(std::string_view name, Folder folder) {
    return withName(name, folder, [](const std::string& p) { return modificationTime(p); });
}
bool touch(std::string_view name, Folder folder, std::optional<std::int64_t> unixSeconds) {
    // Assets are read-only through names; the test comes first, so not even a path is looked up.
    if (folder == Folder::Resource) return false;
    return withName(name, folder, [&](const std::string& p) { return touch(p, unixSeconds); });
}
bool makeDirectory(std::string_view name, Folder folder) {
    if (folder == Folder::Resource) return false;
    return withName(name, folder, [](const std::string& p) { return makeDirectory(p); });
}
bool removeFile(std::string_view name, Folder folder) {
    if (folder == Folder::Resource) return false;
    return withName(name, folder, [](const std::string& p) { return removeFile(p); });
}
bool removeTree(std::string_view name, Folder folder) {
    if (folder == Folder::Resource) return false;
    // An empty name or "." resolves to the folder itself, which the path version refuses to
    // delete.
    return withName(name, folder, [](const std::string& p) { return removeTree(p); });
}
std::optional<std::string> readFile(std::string_view name, Folder folder, std::uint64_t maxBytes) {
    return withName(name, folder, [maxBytes](const std::string& p) { return readFile(p, maxBytes); });
}
bool writeFileAtomic(std::string_view name, Folder folder, std::string_view bytes, bool ownerOnly) {
    // An empty name would resolve to the folder itself, which cannot be the target of a file
    // write.
    if (folder == Folder::Resource || name.empty()) return false;
    return withName(name, folder, [&](const std::string& p) { return writeFileAtomic(p, bytes, ownerOnly); });
}

}  // namespace engine::storage
