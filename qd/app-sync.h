#pragma once
// The content sync: keeps the downloadable content (data files and groups of
// files called modules) at the version the downloaded configuration names.
//
// When the configuration's `sync.ver` is newer than the local version, the
// "Updating" screen shows, the manifest "sync.json" is fetched from the
// content host, the files and modules that changed are downloaded one after
// another into the user-data folder, the new versions are recorded and the
// app returns home. Downloaded files are data for the screens, never code.
//
// Safety rules of this module:
// - every name from the manifest must stay inside the user-data folder: a
//   name that is absolute, has a ".." component (with "/" or "\" as the
//   separator) or holds a NUL is refused and its entry passed over;
// - a download lands under a temporary name and replaces the old file only
//   when it arrived whole with a 2xx status, so a failed download keeps the
//   file that was there;
// - while the app says it is busy (an edit session records, see
//   setDeferred), a check only remembers that it is due and runs when the
//   app is released; a check that comes while a sync runs is passed over.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/http.h"
#include "qd/coroutines.h"
#include "qd/util/values.h"

namespace qd {

class App;
// One entry of the manifest's `files`.
struct SyncFileEntry {
    std::string d;              // folder, a relative path ("" when absent)
    std::string f;              // file name
    std::optional<double> ver;  // content version of its last change
    static SyncFileEntry fromJson(const Value& v);
};

// One entry of the manifest's `modules`.
struct SyncModule {
    std::string id;
    double version = 0;
    std::string root;  // folder on the content host, may hold "/"
    std::vector<std::string> files;
    static SyncModule fromJson(const Value& v);
};

// The manifest "sync.json". Nothing when the value is not an object with a `files` list.
struct SyncManifest {
    std::vector<SyncFileEntry> files;
    std::vector<SyncModule> modules;
    static std::optional<SyncManifest> fromJson(const Value& v);
};

class AppSync {
public:
    explicit AppSync(App& app);
    ~AppSync();
    AppSync(const AppSync&) = delete;
    AppSync& operator=(const AppSync&) = delete;

    enum class State { Idle, FetchingManifest, Downloading };

    // Keeps the application object.
    void setApp(App& app);

    // The scheduled check: syncs when the configuration names a newer version
    // (or the debug settings ask for a sync at every check).
    void check();
    // The local content version, or nothing when the sync is off; kept as `ver`.
    std::optional<double> getSyncVer();
    // Requests the manifest and shows the "Updating" screen (as an overlay when
    // asOverlay, else as the current scene). The callback is kept, never called.
    void syncApp(std::function<void()> callback, bool asOverlay);
    // Handles the manifest answer.
    void syncAppResponse(const engine::net::HttpReply& reply);
    // The downloads, one at a time, in a coroutine started with `run`.
    static CoroutineTask download(CoroutineHandle self, AppSync* sync, std::vector<SyncFileEntry> files,
                                  std::vector<SyncModule> changedModules);

    // Busy recording: while deferred, a check only marks itself due; releasing
    // runs the check that was due (once, however many came meanwhile).
    void setDeferred(bool deferred);
    bool deferred() const { return deferred_; }
    bool checkPending() const { return checkPending_; }

    // The base address of the content host (ends in "/").
    std::string getSyncUrl() const;

    // The user-data names a manifest entry is saved under; nothing when refused.
    static std::optional<std::string> fileName(const SyncFileEntry& entry);
    static std::optional<std::string> moduleFileName(const SyncModule& module, std::string_view name);

    State state() const { return state_; }

    // Module state.
    std::optional<double> ver;          // the local version, last computed or stored
    std::optional<double> mySyncVer;    // the local version when the running sync started
    std::optional<double> nextSyncVer;  // the version the running sync brings the phone to
    std::function<void()> syncCallback;

private:
    bool syncOn() const;
    void finish();

    App* app_;
    State state_ = State::Idle;
    bool deferred_ = false;
    bool checkPending_ = false;
    CoroutineRef downloads_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // replies hold it weakly
};

}  // namespace qd
