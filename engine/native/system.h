#pragma once
// The platform's own services: the browser, the store page and review popup,
// the share sheet, system bars, the idle timer, haptics, app permissions and
// photo picking.
// Each call answers false when the platform cannot do it here.

#include <functional>
#include <string>
#include <vector>

namespace engine::native {

// Opens an address in the system browser (or the program that handles it).
bool openUrl(const std::string& url);

// The app's page in the store. `url` is the page's web address (used where
// there is no store app, as on the desktop, which opens it in the browser).
struct StorePage {
    std::string appId;
    std::string url;
};
bool showStorePage(const StorePage& page);
// The platform's "rate this app" popup; the desktop opens the store page's address instead.
bool showReviewPopup(const StorePage& page);

// The share sheet.
struct ShareResult {
    bool completed = false;  // false: the user closed the sheet without sharing
    std::string activity;    // what was used ("mail" on the desktop), may be empty
};
struct ShareRequest {
    std::string text;
    std::vector<std::string> images;  // absolute file paths
    std::vector<std::string> urls;
    std::function<void(const ShareResult&)> listener;  // runs once when the sheet ends
};
bool canShare();
// False (and no listener call) when no sheet can be shown.
bool share(const ShareRequest& request);

// System bars.
enum class SystemUiMode { Default, LowProfile, Immersive, ImmersiveSticky };
void setStatusBarHidden(bool hidden);
bool statusBarHidden();
void setSystemUiMode(SystemUiMode mode);
SystemUiMode systemUiMode();

// The idle timer lets the screen dim and lock; off keeps the device awake.
void setIdleTimerEnabled(bool enabled);
bool idleTimerEnabled();

// Notification haptics.
enum class Haptic { Success, Warning };
void haptic(Haptic kind);

// App permissions: the platform asks the user for them where it has such a
// prompt. The desktop has none to grant and answers with nothing granted.
enum class PermissionUrgency { Low, Normal, High };
struct PermissionResult {
    std::vector<std::string> granted;  // the permissions the user allowed
};
struct PermissionRequest {
    std::vector<std::string> permissions;  // the platform's names ("android.permission.CAMERA")
    PermissionUrgency urgency = PermissionUrgency::Normal;
    std::function<void(const PermissionResult&)> listener;  // runs once, after the call has returned
};
// False (and no listener call) when the platform cannot ask.
bool requestPermissions(const PermissionRequest& request);

// Photo picking. The chosen picture is copied into `folder` (created when
// missing) under `fileName` (the picked file's own name when empty).
enum class PhotoSource { Library, Camera };
struct PhotoResult {
    bool cancelled = false;
    std::string path;  // full path of the copy; empty when cancelled or the copy failed
};
struct PhotoRequest {
    PhotoSource source = PhotoSource::Library;
    std::string folder;
    std::string fileName;
    std::function<void(const PhotoResult&)> listener;  // runs once
};
bool hasPhotoSource(PhotoSource source);
// False (and no listener call) when the source is not available.
bool pickPhoto(const PhotoRequest& request);

}  // namespace engine::native
