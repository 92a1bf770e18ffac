#pragma once
// The share module: shares the app with a text, a picture and a link through
// the platform's own share sheet. Held by the application object as `viral`;
// the UI kit's about panel uses openSharing as a tap action.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/events.h"
#include "engine/storage/files.h"

namespace qd {

class App;
using Value = nlohmann::json;

// What openSharing was given; anything left unset is filled from the settings.
struct ShareOptions {
    std::optional<std::string> text;                     // default settings.social.shareText, else settings.text.share
    std::optional<std::string> image;                    // default settings.social.shareImage
    std::optional<engine::storage::Folder> imageFolder;  // default the resource folder
    std::optional<std::string> link;                     // default app.getShareLink, else the store link
    // Hears the sheet's end: {name "popup", type ("activity" on iOS, "social"
    // elsewhere), action ("sent" or "cancelled"), activity}.
    std::function<void(const Value& event)> callback;
    std::optional<std::string> source;                   // usage-event label, default "openPanel"
};

class AppViral {
public:
    explicit AppViral(App& app) : app_(&app) {}

    void setApp(App& app) { app_ = &app; }

    // The tap event is not read. Always true; when the platform cannot show a
    // sheet nothing opens and the callback is never called.
    bool openSharing(const engine::input::TapEvent* event = nullptr, ShareOptions options = {});

    // The callback of the latest openSharing: a sheet that ends after a newer
    // share began reports to the newer one's callback.
    std::function<void(const Value& event)> callback;

private:
    App* app_;
    // Cleared when the module goes, so that a sheet ending later reports nowhere.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qd
