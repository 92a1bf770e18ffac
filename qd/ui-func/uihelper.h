#pragma once
// Photo pick and upload (module "qd.ui-func.uihelper"): the player chooses a
// picture from the photo library or takes one with the camera; it is shrunk
// to the target width, saved as a JPEG (quality 0.7) and uploaded over the
// server channel's file transfer ("sendfile").

#include <functional>
#include <optional>
#include <string>

#include "engine/storage/files.h"
#include "engine/time/timers.h"
#include "qd/coroutines.h"
#include "qd/servercomms.h"

namespace engine::display {
class Image;
}

namespace qd::uihelper {

constexpr double kDefaultImageWidth = 500;
constexpr double kJpegQuality = 0.7;

// Asks "Your Image" / "Choose Photo" (library, camera, cancel) and runs the
// pick, the save and the upload in a task. `folder` ("" or nothing: none)
// gets a trailing "/" and is created in the base folder; the file name
// defaults to user id "-" Unix seconds ".jpg". Options: imgSizePx (target
// width, 500 when absent), funcCancel, func (the upload's completion), temp.
// A pick that brings no picture starts no upload.
void pickPhotoAndUpload(engine::storage::Folder baseFolder, std::optional<std::string> folder,
                        std::optional<std::string> fileName, UploadOptions options);

// Scales the image uniformly by maxWidth / width when it is wider than
// maxWidth; the height limit is not applied.
void scaleImage(engine::display::Image& image, double maxWidth, double maxHeight);

// Inside a task: 10 ms later calls fn with the task's resume listener, and
// suspends until that listener is called; returns what it was given.
template <class E, class F>
auto showNativeYield(const CoroutineHandle& self, F fn) {
    auto resume = corocallback<E>(self);
    engine::time::after(10, [fn = std::move(fn), resume] { fn(resume); });
    return self.wait<E>();
}

}  // namespace qd::uihelper
