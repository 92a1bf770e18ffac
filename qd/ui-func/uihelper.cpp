/*
 * Lets the player pick or take a picture and sends a shrunken JPEG copy to the server.
 * pickPhotoAndUpload starts flow as a task, which suspends at the alert, at the photo picker and,
 * where needed, at a permission request, and ends early when a step gives it nothing to go on
 * with. savePicture then writes the copy, and a timer hands its path to the server channel.
 */
#include "qd/ui-func/uihelper.h"

#include <cmath>

#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/native/alert.h"
#include "engine/native/system.h"
#include "engine/time/clock.h"
#include "qd/account/account.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"

namespace qd::uihelper {

namespace display = engine::display;
namespace native = engine::native;
namespace storage = engine::storage;

void scaleImage(display::Image& image, double maxWidth, double /*maxHeight*/) {
    const double w = image.width();
    if (w > maxWidth && w > 0) {
        // A 2000 by 1000 picture with a limit of 500 gets scale 0.25 and becomes 500 by 250.
        const double s = maxWidth / w;
        image.xScale = s;
        image.yScale = s;
    }
}

namespace {

// A relative path of the app's own making that stays inside its folder.
bool safeRelative(const std::string& path) {
    return !path.empty() && storage::isSafeName(path) && path.find('\\') == std::string::npos;
}

// Centres the picked picture, shrinks it, saves it as the JPEG at `target`
// and removes it again. False when there was no picture or it was not saved.
bool savePicture(const std::string& picked, double width, const std::string& target) {
    auto image = std::make_shared<display::Image>(picked, 0, 0);
    if (!image->loaded()) return false;
    display::stage().top().insert(image);
    image->x = display::contentArea().centerX();
    image->y = display::contentArea().centerY();
    scaleImage(*image, width, width);
    // One pixel to the unit: the file is the target width in pixels whatever the screen's density.
    const bool saved = display::writeObjectJpeg(*image, target, kJpegQuality, 1);
    // Done whether or not the write succeeded, so that neither the picture on the stage nor the
    // picked file stays behind.
    image->removeSelf();
    storage::removeFile(picked);
    return saved;
}

// The parameters are taken by value because the task goes on after suspensions, when the caller's
// own variables may be gone.
CoroutineTask flow(CoroutineHandle self, storage::Folder base, std::string folder, std::string fileName,
                   UploadOptions options) {
    native::AlertResult choice = co_await showNativeYield<native::AlertResult>(self, [](auto resume) {
        native::showAlert("Your Image", "Choose Photo", {"Select from Photo Library", "Take Picture", "Cancel"},
                          resume);
    });
    // Buttons count from 1: library, camera, cancel. A result flagged as cancelled ends here
    // without funcCancel; the Cancel button calls it further down.
    if (choice.cancelled || choice.index < 1) co_return;
    if (!folder.empty()) {
        if (folder.back() != '/') folder += "/";
        app().utils->makeFolder(folder, base);
    }
    if (fileName.empty()) {
        fileName = acc().getUserLoginData().id + "-" +
                   std::to_string(static_cast<long long>(std::floor(engine::time::wallSeconds()))) + ".jpg";
    }
    // Folder "pics" and name "a.jpg" give "pics/a.jpg", which serves both as the path under base
    // and as the name passed to sendFile.
    const std::string relative = folder + fileName;
    if (choice.index == 3) {
        if (options.funcCancel) options.funcCancel();
        co_return;
    }
    if (!safeRelative(relative)) {
        print("photo: refused the file path", relative);
        co_return;
    }
    const auto source = choice.index == 1 ? native::PhotoSource::Library : native::PhotoSource::Camera;
    if (source == native::PhotoSource::Camera && !native::hasPhotoSource(source) && app().getPlatformName() != "ios") {
        // The camera may only be missing its permissions; the answer itself is not examined.
        co_await showNativeYield<native::PermissionResult>(self, [](auto resume) {
            native::PermissionRequest ask;
            ask.permissions = {"android.permission.CAMERA", "android.permission.WRITE_EXTERNAL_STORAGE"};
            ask.urgency = native::PermissionUrgency::Low;
            ask.listener = resume;
            // When the request cannot be made, the task is resumed by hand with an empty result;
            // otherwise it would stay suspended.
            if (!native::requestPermissions(ask)) resume(native::PermissionResult{});
        });
    }
    if (!native::hasPhotoSource(source)) co_return;  // no camera: nothing more
    native::PhotoRequest request;
    request.source = source;
    request.folder = storage::folderPath(storage::Folder::Temporary);
    request.fileName = "pick-" + fileName;
    request.listener = corocallback<native::PhotoResult>(self);
    if (!native::pickPhoto(request)) co_return;
    native::PhotoResult picked = co_await self.wait<native::PhotoResult>();
    if (picked.cancelled || picked.path.empty()) co_return;  // no picture: no upload
    const auto target = storage::pathFor(relative, base);
    if (!target) co_return;
    if (!savePicture(picked.path, options.imgSizePx.value_or(kDefaultImageWidth), *target)) {
        print("photo: the picture could not be saved");
        co_return;
    }
    const std::string src = *target;
    // The timer fires after this task has ended, so the lambda owns its paths and options.
    engine::time::after(350, [src, relative, options = std::move(options)]() mutable {
        servercomms().sendFile(src, relative, std::move(options));
    });
}

}  // namespace

void pickPhotoAndUpload(storage::Folder baseFolder, std::optional<std::string> folder,
                        std::optional<std::string> fileName, UploadOptions options) {
    // An empty folder means none, and an empty name makes flow build one.
    run(flow, baseFolder, folder.value_or(""), fileName.value_or(""), std::move(options));
}

}  // namespace qd::uihelper
