#pragma once
// The busy overlay: a full-screen "please wait" layer per type.
//
// Each wait has a type name ("con", "shop", ...), so independent waits come
// and go without closing each other's overlay. An overlay swallows every touch
// and tap, lies in the stage's top layer (it belongs to no scene and stays
// across scene changes) and shows the app icon turning over and an optional
// title. It can close itself after a time-out or on a tap.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/time/timers.h"

namespace qd {

class App;

// What the overlay shows besides the icon: {"title": text}.
struct ActivityInfo {
    std::optional<std::string> title;
    static ActivityInfo fromJson(const nlohmann::json& v);
};

// How it closes: {"timeout": ms, "tapclose": true}.
struct ActivityOptions {
    std::optional<double> timeout;
    bool tapclose = false;
    static ActivityOptions fromJson(const nlohmann::json& v);
};

// Per-type switch: {"enabled": false} keeps the type from showing.
struct ActivityTypeOptions {
    std::optional<bool> enabled;
    static ActivityTypeOptions fromJson(const nlohmann::json& v);
};

// The icon and title look: {"imgpath", "imgsize", "font", "fontSize"}.
struct ActivityImage {
    std::string imgpath = "Icon-xxxhdpi.png";
    double imgsize = 70;
    std::string font;  // "" = the system font
    double fontSize = 20;
    static ActivityImage fromJson(const nlohmann::json& v);
};

// What a time-out timer carries: the type and the overlay it was armed for.
struct ActivityTimeout {
    std::string type;
    std::uint64_t overlay = 0;
};

class Activity {
public:
    explicit Activity(App& app) : app_(app) {}
    ~Activity();
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    // Shows the overlay of that type unless it is shown already or switched off.
    void show(const std::string& type, const ActivityInfo& info = {}, const ActivityOptions& options = {});
    void show(const std::string& type, const nlohmann::json& info, const nlohmann::json& options) {
        show(type, ActivityInfo::fromJson(info), ActivityOptions::fromJson(options));
    }
    // Removes that type's overlay; without a type, every overlay.
    void clear(const std::optional<std::string>& type = std::nullopt);
    bool isOpen() const { return !screens_.empty(); }
    bool isOpen(const std::string& type) const { return screens_.count(type) != 0; }
    // Replaces the per-type options: {"unlock": {"enabled": false}, ...}.
    void setOptions(const nlohmann::json& table);
    // Replaces the image settings (absent fields take their defaults).
    void setImage(const nlohmann::json& settings);
    // Clears the type the timer was armed for, unless that overlay has since
    // been replaced by a newer one of the same type.
    bool onTimeoutClose(const ActivityTimeout& event);
    // Clears the type of the tapped overlay.
    bool onTapClose(const engine::input::TapEvent& event);

    // The shown overlay of a type (tests, callers that add to it); nullptr when none.
    std::shared_ptr<engine::display::Container> screen(const std::string& type) const;

private:
    struct Screen {
        engine::display::WeakHandle<engine::display::Container> view;
        std::uint64_t serial = 0;
        engine::time::TimerId timer = 0;
    };
    void drop(Screen& s);

    [[maybe_unused]] App& app_;
    std::map<std::string, Screen> screens_;
    std::map<std::string, ActivityTypeOptions> options_;
    std::optional<ActivityImage> settings_;
    std::uint64_t nextSerial_ = 1;
};

// The busy overlay of the application object (made on first use).
Activity& activity();

}  // namespace qd
