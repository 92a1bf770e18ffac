/*
 * Fills the gaps in a share request from the settings and hands the result to the native share
 * sheet. Both entry points meet in openSharing: the screenshot variant first writes its picture to
 * a file, then passes that file on as the image. The sheet's result arrives later through a
 * listener, which looks up the stored callback at that moment, so the callback has to be in place
 * before the sheet opens.
 */
#include "qd/app-viral.h"

#include "engine/display/render.h"
#include "engine/native/system.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd {
namespace {

constexpr double kScreenshotQuality = 0.8;

}  // namespace

bool AppViral::openSharing(const engine::input::TapEvent* /*event*/, ShareOptions options) {
    App& a = *app_;
    const std::string text = options.text
                                 ? *options.text
                                 : values::text(values::member(a.settings, "social"), "shareText")
                                       .value_or(
                                           values::text(values::member(a.settings, "text"), "share").value_or(""));
    // Only an unset image falls back to the settings; a given empty string stays empty and means
    // no picture.
    const std::string image = options.image
                                  ? *options.image
                                  : values::text(values::member(a.settings, "social"), "shareImage").value_or("");
    const engine::storage::Folder folder = options.imageFolder.value_or(engine::storage::Folder::Resource);
    std::string link;
    if (options.link) {
        link = *options.link;
    } else if (a.getShareLink) {
        link = a.getShareLink();
    } else {
        link = a.getAppStoreLink();
    }
    const std::string source = options.source.value_or("openPanel");

    // Replaces the stored callback even when the new one is empty, so an earlier sheet still open
    // then reports to nobody.
    callback = std::move(options.callback);
    a.logEvent("social", "share-begin", source);

    // getPlatformName lowercases the name and turns "iphone os" into "ios", so one comparison is
    // enough.
    if (a.getPlatformName() == "ios") {
        openSharingIOS(text, image, folder, link);
    } else {
        openSharingAndroid(text, image, folder, link);
    }
    return true;
}

void AppViral::openSharingIOS(const std::string& text, const std::string& image, engine::storage::Folder folder,
                              const std::string& link) {
    showSheet(text, image, folder, link, true);
}

void AppViral::openSharingAndroid(const std::string& text, const std::string& image, engine::storage::Folder folder,
                                  const std::string& link) {
    showSheet(text, image, folder, link, false);
}

void AppViral::showSheet(const std::string& text, const std::string& image, engine::storage::Folder folder,
                         const std::string& link, bool ios) {
    if (!engine::native::canShare()) return;
    engine::native::ShareRequest request;
    request.text = text;
    if (!image.empty()) {
        // When no path is found the picture is dropped, and the text and link are still shared.
        if (std::optional<std::string> path = engine::storage::pathFor(image, folder)) request.images.push_back(*path);
    }
    if (!link.empty()) request.urls.push_back(link);
    std::weak_ptr<bool> alive = alive_;
    request.listener = [this, alive, ios](const engine::native::ShareResult& result) {
        // The token is tested first because callback is reached through this, which dangles once
        // the module is destroyed.
        if (alive.expired() || !callback) return;
        Value event = {{"name", "popup"},
                       {"type", ios ? "activity" : "social"},
                       {"action", result.completed ? "sent" : "cancelled"}};
        if (ios) {
            event["activity"] = result.activity;
        } else {
            event["limitReached"] = false;
        }
        // The callback of the latest share hears the result.
        auto fn = callback;
        // Calling a copy keeps the function intact if it starts another share, which overwrites
        // the member while it runs.
        fn(event);
    };
    engine::native::share(request);
}

bool AppViral::openSharingScreenShot(const engine::input::TapEvent* event, ShareOptions options) {
    const std::optional<std::string> path = engine::storage::pathFor(kScreenshotFile,
                                                                     engine::storage::Folder::ApplicationSupport);
    bool saved = false;
    if (path) {
        if (auto group = screenGroup.lock()) {
            saved = engine::display::writeObjectJpeg(*group, *path, kScreenshotQuality);
        } else {
            saved = engine::display::writeStageJpeg(*path, kScreenshotQuality);
        }
    }
    if (!saved) {
        // Shared without a picture rather than with a missing or stale one.
        print("share: the screenshot could not be saved");
        // Each screenshot reuses one file name, so a picture from an earlier share could still be
        // there.
        if (path) engine::storage::removeFile(*path);
    }
    // After a failed save the image is set but empty, so openSharing skips social.shareImage and
    // showSheet attaches nothing.
    options.image = saved ? std::string(kScreenshotFile) : std::string();
    // Must match the folder written to above, since openSharing would otherwise look in the
    // resource folder.
    options.imageFolder = engine::storage::Folder::ApplicationSupport;
    return openSharing(event, std::move(options));
}

}  // namespace qd
