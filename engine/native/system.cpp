/*
 * Passes system requests to the installed backend and remembers the last status bar, interface
 * mode and idle timer settings, so the getters answer without asking it. Requests answered through
 * a callback wrap the caller's listener so that it runs at most once, however often the backend
 * answers. Picked photos are copied to the requested place before the listener hears of them.
 */
#include "engine/native/system.h"

#include <filesystem>
#include <memory>

#include "engine/core/errors.h"
#include "engine/native/detail/backend.h"

namespace engine::native {

namespace {
struct SystemState {
    bool statusBarHidden = false;
    SystemUiMode uiMode = SystemUiMode::Default;
    bool idleTimer = true;
};
SystemState& state() {
    static SystemState s;
    return s;
}

// Copies the picked file into the request's folder; "" when that fails.
std::string copyInto(const std::string& source, const std::string& folder, const std::string& fileName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path src(source);
    // The error_code overloads report failures through ec instead of throwing.
    if (!fs::is_regular_file(src, ec)) return "";
    fs::path dir(folder);
    // A failure here is not checked on its own; it shows up when the copy fails.
    if (!dir.empty()) fs::create_directories(dir, ec);
    // Folder "photos" with an empty fileName and source "/tmp/a.jpg" gives "photos/a.jpg". An
    // empty folder leaves a path relative to the working directory.
    fs::path dest = dir / (fileName.empty() ? src.filename() : fs::path(fileName));
    // The picked file may already be the destination, and a file cannot be copied onto itself.
    if (fs::equivalent(src, dest, ec)) return dest.string();
    fs::copy_file(src, dest, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        log("photo: cannot copy " + source + " to " + dest.string() + ": " + ec.message());
        return "";
    }
    return dest.string();
}
}  // namespace

bool openUrl(const std::string& url) {
    // An empty address is refused without reaching the backend.
    if (url.empty()) return false;
    return systemBackend().openUrl(url);
}

bool showStorePage(const StorePage& page) { return systemBackend().showStorePage(page); }
bool showReviewPopup(const StorePage& page) { return systemBackend().showReviewPopup(page); }

bool canShare() { return systemBackend().canShare(); }

bool share(const ShareRequest& request) {
    // Copies of the callback share this one listener, so using it up in one copy uses it up in
    // all.
    auto listener = std::make_shared<std::function<void(const ShareResult&)>>(request.listener);
    return systemBackend().share(request, [listener](const ShareResult& result) {
        if (!*listener) return;
        // Moved out before the call, so a second answer arriving while the listener runs finds
        // nothing to call.
        auto fn = std::move(*listener);
        *listener = nullptr;  // once
        guard("share listener", [&] { fn(result); });
    });
}

void setStatusBarHidden(bool hidden) {
    // Stored before the backend is told, so statusBarHidden() already gives the new value during
    // that call.
    state().statusBarHidden = hidden;
    systemBackend().statusBarChanged(hidden);
}
bool statusBarHidden() { return state().statusBarHidden; }

void setSystemUiMode(SystemUiMode mode) {
    state().uiMode = mode;
    systemBackend().systemUiModeChanged(mode);
}
SystemUiMode systemUiMode() { return state().uiMode; }

void setIdleTimerEnabled(bool enabled) {
    state().idleTimer = enabled;
    systemBackend().idleTimerChanged(enabled);
}
bool idleTimerEnabled() { return state().idleTimer; }

void haptic(Haptic kind) { systemBackend().haptic(kind); }

bool requestPermissions(const PermissionRequest& request) {
    auto done = std::make_shared<bool>(false);
    // Copied because the answer may come after the caller's request is gone.
    auto listener = request.listener;
    return systemBackend().requestPermissions(request.permissions, request.urgency,
                                              [listener, done](std::vector<std::string> granted) {
                                                  // Set before the listener runs, so a nested or
                                                  // repeated answer is dropped.
                                                  if (*done) return;
                                                  *done = true;
                                                  if (listener)
                                                      guard("permission listener",
                                                            [&] { listener(PermissionResult{std::move(granted)}); });
                                              });
}

bool hasPhotoSource(PhotoSource source) { return systemBackend().hasPhotoSource(source); }

bool pickPhoto(const PhotoRequest& request) {
    // A missing source returns false and the listener is not called.
    if (!systemBackend().hasPhotoSource(request.source)) return false;
    auto done = std::make_shared<bool>(false);
    return systemBackend().pickPhoto(request.source, [request, done](std::optional<std::string> file) {
        if (*done) return;
        *done = true;
        PhotoResult result;
        // No file means the user cancelled. A failed copy differs: cancelled stays unset and path
        // is empty.
        if (!file) {
            result.cancelled = true;
        } else {
            result.path = copyInto(*file, request.folder, request.fileName);
        }
        if (request.listener) guard("photo listener", [&] { request.listener(result); });
    });
}

// Restores the defaults without notifying the backend; install() calls this just before dropping
// the old one.
void resetSystem() { state() = {}; }

}  // namespace engine::native
