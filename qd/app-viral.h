#pragma once
// The share module: shares the app with a text, a picture and a link through
// the platform's own share sheet (the activity sheet on iOS, the social share
// popup elsewhere), or a screenshot of the screen or of a chosen group. Held
// by the application object as `viral`; the UI kit's about panel uses
// openSharing as a tap action.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/storage/files.h"
#include "qd/util/values.h"

namespace qd {

class App;
// What openSharing was given; anything left unset is filled from the settings.
struct ShareOptions {
    std::optional<std::string> text;                     // default settings.social.shareText, else settings.text.share
    std::optional<std::string> image;                    // default settings.social.shareImage ("" : no picture)
    std::optional<engine::storage::Folder> imageFolder;  // default the resource folder
    std::optional<std::string> link;                     // default app.getShareLink, else the store link
    // Hears the sheet's end. iOS: {name "popup", type "activity", activity,
    // action}; elsewhere: {name "popup", type "social", action, limitReached}.
    // action is "sent" or "cancelled".
    std::function<void(const Value& event)> callback;
    std::optional<std::string> source;  // usage-event label, default "openPanel"
};

class AppViral {
public:
    explicit AppViral(App& app) : app_(&app) {}

    void setApp(App& app) { app_ = &app; }

    // The tap event is not read. Always true; when the platform cannot show a
    // sheet nothing opens and the callback is never called.
    bool openSharing(const engine::input::TapEvent* event = nullptr, ShareOptions options = {});

    // Saves the screen group (setScreenshotGroup), or the whole screen when
    // none is set, as "myscreen.jpg" in the user-data folder (JPEG, quality
    // 0.8, screen resolution) and shares it with the given text, link,
    // callback and source. The options' image and folder are not read.
    bool openSharingScreenShot(const engine::input::TapEvent* event = nullptr, ShareOptions options = {});

    // The group later screenshot shares capture (nullptr: the whole screen).
    void setScreenshotGroup(const std::shared_ptr<engine::display::Group>& group) { screenGroup = group; }
    engine::display::WeakHandle<engine::display::Group> screenGroup;

    // The two sheets, with everything filled in. The image is a file in the folder.
    void openSharingIOS(const std::string& text, const std::string& image, engine::storage::Folder folder,
                        const std::string& link);
    void openSharingAndroid(const std::string& text, const std::string& image, engine::storage::Folder folder,
                            const std::string& link);

    // The callback of the latest openSharing: a sheet that ends after a newer
    // share began reports to the newer one's callback.
    std::function<void(const Value& event)> callback;

    static constexpr const char* kScreenshotFile = "myscreen.jpg";

private:
    void showSheet(const std::string& text, const std::string& image, engine::storage::Folder folder,
                   const std::string& link, bool ios);

    App* app_;
    // Cleared when the module goes, so that a sheet ending later reports nowhere.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qd
