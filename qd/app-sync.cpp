/*
 * Brings downloaded content up to the server's version. check compares the local version with the
 * configured server version and, when the server is ahead, syncApp shows the sync scene and
 * fetches sync.json. syncAppResponse turns that manifest into a file list and a list of changed
 * modules, and the download coroutine fetches them one at a time into the user-data folder. state_
 * admits one sync at a time, while mySyncVer and nextSyncVer carry the two versions from check to
 * download. finish, or a failed manifest, returns to Idle and the home scene.
 */
#include "qd/app-sync.h"

#include <utility>

#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gamedata.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace qd {

namespace {

// syncAppResponse reads a module's stored version under this key and download writes it, so both
// must use the same one.
constexpr const char* kModuleVersions = "moduleversions";

bool isOn(const Value& v) { return v == true || v == "true"; }

// A number as JSON, whole numbers as integers (so files show "4", not "4.0").
Value numberValue(double d) {
    // The compare after conversion keeps fractions: 4.0 becomes the integer 4, while 2.5 never
    // equals a whole number and stays a double.
    if (auto n = values::toInteger<long long>(d); n && static_cast<double>(*n) == d) return Value(*n);
    return Value(d);
}

// A relative name that stays inside its folder whatever the platform's
// separator: not absolute, no drive, no ".." component split at "/" or "\",
// no NUL, and accepted by the storage layer.
bool staysInside(std::string_view name) {
    if (name.empty()) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    // With <= the part after a trailing separator is also looked at, as an empty component. "a/.."
    // is split into "a" and "..", and refused; "..a" passes this loop because whole components are
    // compared.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return engine::storage::isSafeName(name);
}

}  // namespace

// ---- records -----------------------------------------------------------------------

SyncFileEntry SyncFileEntry::fromJson(const Value& v) {
    SyncFileEntry e;
    e.d = values::textOr(v, "d");
    e.f = values::textOr(v, "f");
    // ver stays empty when absent, and download then skips the entry if the local version is
    // known.
    if (const Value* ver = values::find(v, "ver")) e.ver = values::toNumber(*ver);
    return e;
}

SyncModule SyncModule::fromJson(const Value& v) {
    SyncModule m;
    if (const Value* id = values::find(v, "id")) m.id = values::toText(*id);
    // A missing version counts as 0, the same default syncAppResponse uses for a module with
    // nothing stored, so such a module is not seen as changed.
    if (const Value* version = values::find(v, "version")) m.version = values::toNumber(*version).value_or(0);
    m.root = values::textOr(v, "root");
    if (const Value* files = values::find(v, "files"); files && files->is_array()) {
        for (const auto& f : *files) {
            if (f.is_string()) m.files.push_back(f.get<std::string>());
        }
    }
    return m;
}

// An absent or non-array "files" makes the whole manifest unusable, whereas an empty array is
// valid. "modules" is optional, and entries of the wrong type are dropped singly.
std::optional<SyncManifest> SyncManifest::fromJson(const Value& v) {
    const Value* files = values::find(v, "files");
    if (!files || !files->is_array()) return std::nullopt;
    SyncManifest m;
    for (const auto& f : *files) {
        if (f.is_object()) m.files.push_back(SyncFileEntry::fromJson(f));
    }
    if (const Value* modules = values::find(v, "modules"); modules && modules->is_array()) {
        for (const auto& mod : *modules) {
            if (mod.is_object()) m.modules.push_back(SyncModule::fromJson(mod));
        }
    }
    return m;
}

// ---- module ----------------------------------------------------------------------------

AppSync::AppSync(App& app) : app_(&app) {}

AppSync::~AppSync() = default;

void AppSync::setApp(App& app) { app_ = &app; }

// getSetting hands back one whole "sync" record, the server's before the built-in one, without
// merging them: a server record lacking "on" turns sync off even if the built-in record has it.
bool AppSync::syncOn() const {
    const Value setting = app_->getSetting("sync");
    const Value* on = values::find(setting, "on");
    return on && isOn(*on);
}

// The server's address wins over the built-in one, and a debug address over both. Callers append
// names such as "sync.json" directly, so the address has to end with its separator.
std::string AppSync::getSyncUrl() const {
    std::string url;
    if (const Value* cfg = values::find(app_->appSettings, "sync")) url = values::textOr(*cfg, "url");
    if (url.empty()) {
        if (const Value* builtIn = values::find(app_->settings, "sync")) url = values::textOr(*builtIn, "url");
    }
    if (const Value* debug = values::find(app_->settings, "debug");
        debug && values::find(*debug, "on") && *values::find(*debug, "on") == true) {
        if (std::string debugUrl = values::textOr(*debug, "syncUrl"); !debugUrl.empty()) url = debugUrl;
    }
    return url;
}

// Takes the highest of the built-in version and those in the local manifest, then lets a stored
// "sync-ver" replace it, even by a lower number. Built-in 3 with files at 4 and 6 gives 6; a
// stored 5 makes it 5. Empty means sync is off or no version was found.
std::optional<double> AppSync::getSyncVer() {
    if (!syncOn()) return std::nullopt;
    std::optional<double> local;
    if (const Value* builtIn = values::find(app_->settings, "sync")) {
        if (const Value* v = values::find(*builtIn, "ver")) local = values::toNumber(*v);
    }
    if (app_->utils) {
        const Value manifest = app_->utils->loadJsonFile("sync/sync.json");
        auto raise = [&local](const Value& list, const char* key) {
            if (!list.is_array()) return;
            for (const auto& e : list) {
                const Value* v = values::find(e, key);
                if (!v) continue;
                if (auto n = values::toNumber(*v); n && (!local || *n > *local)) local = n;
            }
        };
        if (const Value* files = values::find(manifest, "files")) raise(*files, "ver");
        if (const Value* modules = values::find(manifest, "modules")) raise(*modules, "version");
    }
    if (const Value stored = app_->getProp("sync-ver"); !stored.is_null()) {
        if (auto n = values::toNumber(stored)) local = n;
    }
    ver = local;
    return local;
}

void AppSync::check() {
    if (!syncOn()) return;
    if (deferred_) {
        // An edit session records: the "Updating" screen must not replace it.
        checkPending_ = true;
        print("sync check deferred while busy");
        return;
    }
    // A download coroutine that ended on an error leaves no sync running.
    if (state_ == State::Downloading && downloads_ && downloads_->done()) state_ = State::Idle;
    // Waiting for the manifest counts as running too, so a second configuration answer cannot
    // start an overlapping sync.
    if (state_ != State::Idle) {
        print("sync check skipped: a sync is running");
        return;
    }
    print("sync check");
    const std::optional<double> local = getSyncVer();
    std::optional<double> server;
    if (const Value* cfg = values::find(app_->appSettings, "sync")) {
        if (const Value* v = values::find(*cfg, "ver")) server = values::toNumber(*v);
    }
    // Without a server version there is nothing to compare, and everSync has no effect either.
    if (!server) return;
    print("sync versions", local, *server);
    bool everSync = false;
    if (const Value* debug = values::find(app_->settings, "debug");
        debug && values::find(*debug, "on") && *values::find(*debug, "on") == true) {
        const Value* ever = values::find(*debug, "everSync");
        everSync = ever && *ever == true;
    }
    // An unknown local version starts no sync by itself; everSync starts one even when the
    // versions are equal.
    if ((local && *local < *server) || everSync) {
        // Both versions must be set before syncApp, since download filters by the first and stores
        // the second.
        mySyncVer = local;
        nextSyncVer = server;
        syncApp(nullptr, false);
    }
}

// Several checks put off while deferred collapse into a single one when the deferral ends.
void AppSync::setDeferred(bool deferred) {
    deferred_ = deferred;
    if (!deferred_ && checkPending_) {
        checkPending_ = false;
        check();
    }
}

void AppSync::syncApp(std::function<void()> callback, bool asOverlay) {
    syncCallback = std::move(callback);
    // Set before the request goes out, so a check arriving before the answer finds the sync
    // running.
    state_ = State::FetchingManifest;
    // The callback holds a plain this pointer; the expired life_ token is what tells it that the
    // object is gone.
    std::weak_ptr<int> alive = life_;
    engine::net::get(getSyncUrl() + "sync.json", [this, alive](const engine::net::HttpReply& reply) {
        if (alive.expired()) return;
        syncAppResponse(reply);
    });
    if (asOverlay) {
        app_->showOverlay(kSceneLevelSync);
    } else {
        app_->gotoScene(kSceneLevelSync);
    }
}

void AppSync::syncAppResponse(const engine::net::HttpReply& reply) {
    if (reply.isError || reply.status != 200 || reply.response.empty()) {
        print("sync manifest failed", reply.status);
        // Back to Idle so that a later check can try again; goHome leaves the sync scene.
        state_ = State::Idle;
        app_->goHome();
        return;
    }
    const auto body = engine::codec::parseJson(reply.response);
    std::optional<SyncManifest> manifest;
    if (body) manifest = SyncManifest::fromJson(*body);
    if (!manifest) {
        print("sync manifest not usable");
        state_ = State::Idle;
        app_->goHome();
        return;
    }
    std::vector<SyncModule> changed;
    for (const auto& m : manifest->modules) {
        double stored = 0;
        if (app_->gameData) {
            if (auto v = app_->gameData->getGameData(kModuleVersions, m.id)) {
                stored = values::toNumber(std::string_view(*v)).value_or(0);
            }
        }
        // Any difference counts, not just a higher number: stored 5 against 4 in the manifest
        // fetches the module again. A missing or unreadable stored version is 0.
        if (stored != m.version) changed.push_back(m);
    }
    state_ = State::Downloading;
    // The lists are moved into by-value parameters, which live in the coroutine's frame and so
    // outlast this function.
    downloads_ = run(&AppSync::download, this, std::move(manifest->files), std::move(changed));
}

std::optional<std::string> AppSync::fileName(const SyncFileEntry& entry) {
    if (entry.f.empty()) return std::nullopt;
    std::string name = entry.d.empty() ? entry.f : entry.d + "/" + entry.f;
    // The parts are checked singly as well as joined, because joining hides a bad start: "img" and
    // "/x" give "img//x", which no longer begins with a separator.
    if (!staysInside(entry.f) || (!entry.d.empty() && !staysInside(entry.d)) || !staysInside(name)) {
        return std::nullopt;
    }
    return name;
}

// Builds the local name only; download forms the address from the original root and name. Root
// "packs/one" with "a.json" gives "packs\one\a.json".
std::optional<std::string> AppSync::moduleFileName(const SyncModule& module, std::string_view name) {
    if (name.empty() || !staysInside(name)) return std::nullopt;
    if (!module.root.empty() && !staysInside(module.root)) return std::nullopt;
    // One flat name: the root's "/" become "\", then "\" and the file's name.
    std::string flat;
    for (char c : module.root) flat += c == '/' ? '\\' : c;
    if (!flat.empty()) flat += '\\';
    flat += name;
    if (!staysInside(flat)) return std::nullopt;
    return flat;
}

// Works in a fixed order: single files, the new sync-ver, the changed modules, then finish. Each
// transfer is awaited before the next one starts.
CoroutineTask AppSync::download(CoroutineHandle self, AppSync* sync, std::vector<SyncFileEntry> files,
                                std::vector<SyncModule> changedModules) {
    // The module may go away while a download is pending (a fresh application object).
    std::weak_ptr<int> alive = sync->life_;
    App& app = *sync->app_;
    const std::string base = sync->getSyncUrl();
    const std::string folder = app.userDataDirectory;
    const bool folderOk = !folder.empty() && engine::storage::isInsideAppFolders(folder);
    if (!folderOk) print("sync: the user-data folder is not an app folder; nothing is downloaded");

    // Fetches one address into a user-data name; true when the file was saved.
    auto fetchInto = [&](const std::string& url, const std::string& name) {
        print("sync fetch", url, folder + "/" + name);
        // This only starts the transfer. The reply resumes the coroutine through self, so each
        // call must be followed by one co_await for it.
        engine::net::download(url, folder, name, corocallback<engine::net::HttpReply>(self));
    };

    for (const auto& entry : files) {
        // With local version 3, an entry at 4 is fetched, while one at 3 or without a version is
        // skipped. With no local version every entry goes on to the name check.
        if (sync->mySyncVer && !(entry.ver && *entry.ver > *sync->mySyncVer)) continue;
        const auto name = fileName(entry);
        if (!name) {
            print("sync: refused file name", entry.d, entry.f);
            continue;
        }
        if (!folderOk) continue;
        // The entry's subfolder is created before the transfer that saves into it.
        if (!entry.d.empty()) engine::storage::makeDirectory(folder + "/" + entry.d);
        fetchInto(base + (entry.d.empty() ? std::string() : entry.d + "/") + entry.f, *name);
        const engine::net::HttpReply reply = co_await self.wait<engine::net::HttpReply>();
        // Must come before any use of sync or app after resuming, as both may be gone by then.
        if (alive.expired()) co_return;
        if (reply.isError || reply.filePath.empty()) print("sync fetch failed", reply.url, reply.status);
    }

    if (sync->nextSyncVer) {
        // getSyncVer prefers this stored value, so after storing 7 the next check against server
        // version 7 finds nothing newer.
        app.setProp("sync-ver", numberValue(*sync->nextSyncVer));
        sync->ver = sync->nextSyncVer;
    }

    for (const auto& module : changedModules) {
        for (const auto& file : module.files) {
            const auto name = moduleFileName(module, file);
            if (!name) {
                print("sync: refused module file name", module.root, file);
                continue;
            }
            if (!folderOk) continue;
            fetchInto(base + module.root + "/" + file, *name);
            const engine::net::HttpReply reply = co_await self.wait<engine::net::HttpReply>();
            if (alive.expired()) co_return;
            if (reply.isError || reply.filePath.empty()) print("sync fetch failed", reply.url, reply.status);
        }
        if (app.gameData) {
            // Written after the module's file loop, so a run cut short within it keeps the old
            // version and the module still counts as changed in the next sync. The number is saved
            // as text, which syncAppResponse parses back.
            app.gameData->setGameData(kModuleVersions, module.id, values::numberText(module.version));
        }
    }

    sync->finish();
}

// state_ is released before the calls into the app, so a check made from there on is not turned
// away. goInitAppLogData returns at once when firstInit is false.
void AppSync::finish() {
    state_ = State::Idle;
    app_->goInitAppLogData();
    app_->goHome();
}

}  // namespace qd
