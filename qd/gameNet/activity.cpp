/*
 * Keeps at most one screen-wide blocking layer per wait type. show() builds the layer on top of
 * the stage, files it in screens_ under its type with a fresh serial number, and arms a timer when
 * a time-out is given. Time-out and tap both end in clear(), which takes the entry out of the map
 * and lets drop() cancel the timer and remove the view. The per-type switches and image settings
 * are read when an overlay is built, so changing them leaves open overlays as they are.
 */
#include "qd/gameNet/activity.h"

#include "engine/display/stage.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"
#include "qd/app.h"

namespace qd {

namespace display = engine::display;

// ---- records ----------------------------------------------------------------

ActivityInfo ActivityInfo::fromJson(const nlohmann::json& v) {
    ActivityInfo info;
    if (v.is_object()) {
        if (auto it = v.find("title"); it != v.end() && it->is_string()) info.title = it->get<std::string>();
    }
    return info;
}

// A field of the wrong JSON type is passed over like a missing one, so {"timeout": "500"} leaves
// the time-out unset and the overlay stays until something else closes it.
ActivityOptions ActivityOptions::fromJson(const nlohmann::json& v) {
    ActivityOptions o;
    if (v.is_object()) {
        if (auto it = v.find("timeout"); it != v.end() && it->is_number()) o.timeout = it->get<double>();
        if (auto it = v.find("tapclose"); it != v.end() && it->is_boolean()) o.tapclose = it->get<bool>();
    }
    return o;
}

ActivityTypeOptions ActivityTypeOptions::fromJson(const nlohmann::json& v) {
    ActivityTypeOptions o;
    if (v.is_object()) {
        if (auto it = v.find("enabled"); it != v.end() && it->is_boolean()) o.enabled = it->get<bool>();
    }
    return o;
}

ActivityImage ActivityImage::fromJson(const nlohmann::json& v) {
    ActivityImage s;
    if (!v.is_object()) return s;
    if (auto it = v.find("imgpath"); it != v.end() && it->is_string()) s.imgpath = it->get<std::string>();
    if (auto it = v.find("imgsize"); it != v.end() && it->is_number()) s.imgsize = it->get<double>();
    if (auto it = v.find("font"); it != v.end() && it->is_string()) s.font = it->get<std::string>();
    if (auto it = v.find("fontSize"); it != v.end() && it->is_number()) s.fontSize = it->get<double>();
    return s;
}

// ---- overlays -----------------------------------------------------------------

Activity::~Activity() { clear(); }

void Activity::show(const std::string& type, const ActivityInfo& info, const ActivityOptions& options) {
    if (screens_.count(type)) return;  // the first overlay keeps its title and time-out
    // An unset switch compares unequal to false, so a type listed without "enabled" still shows.
    if (auto it = options_.find(type); it != options_.end() && it->second.enabled == false) return;

    const display::ContentArea& area = display::contentArea();
    auto view = display::stage().top().addContainer(area.visibleWidth + 10, area.visibleHeight + 10);
    view->x = area.centerX();
    view->y = area.centerY();
    view->name = "activity:" + type;
    view->fields["activityType"] = type;
    if (options.tapclose) {
        view->addTapListener([this](const engine::input::TapEvent& e) { return onTapClose(e); });
    } else {
        view->addTapListener([](const engine::input::TapEvent&) { return true; });
    }
    view->addTouchListener([](const engine::input::TouchEvent&) { return true; });

    Screen screen;
    screen.view = view;
    screen.serial = nextSerial_++;
    // Tests for presence, not for a value above zero: a time-out of 0 arms a timer too.
    if (options.timeout) {
        ActivityTimeout carried{type, screen.serial};
        screen.timer = engine::time::after(*options.timeout, [this, carried] { onTimeoutClose(carried); });
    }

    auto shade = view->addRect(0, 0, view->width(), view->height());
    shade->setFillColor(0, 0, 0);
    shade->alpha = 0.8;
    screens_[type] = screen;

    ActivityImage look = settings_.value_or(ActivityImage{});
    const double iconY = -100;
    auto icon = view->addImage(look.imgpath, look.imgsize, look.imgsize);
    if (icon->loaded()) {
        icon->y = iconY;
        icon->xScale = -1;
        engine::time::transitionTo(icon, {.values = {{engine::time::Property::XScale, 1}},
                                          .time = 1500,
                                          .easing = engine::time::easing::continuousLoop,
                                          .iterations = 0});
    } else {
        icon->removeSelf();
    }

    if (info.title) {
        // Below where the icon is (or would be), so the title keeps its place without one.
        auto title = view->addText(
            {.text = *info.title, .font = look.font, .fontSize = look.fontSize, .align = display::TextAlign::Center});
        title->setFillColor(1, 1, 1);
        title->anchorY = 0;
        title->x = 0;
        // With the default image size of 70 this is -100 + 35 + 20 = -45: half the icon's height
        // below its centre, then a gap of 20.
        title->y = iconY + look.imgsize / 2 + 20;
    }
}

void Activity::drop(Screen& s) {
    if (s.timer) engine::time::cancelTimer(s.timer);
    if (auto v = s.view.lock()) v->removeSelf();
}

// Entries leave the map before their views go, so isOpen() is already false for them while drop()
// runs.
void Activity::clear(const std::optional<std::string>& type) {
    if (type) {
        auto it = screens_.find(*type);
        if (it == screens_.end()) return;
        Screen s = it->second;
        screens_.erase(it);
        drop(s);
        return;
    }
    auto all = std::move(screens_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    screens_.clear();
    for (auto& [name, s] : all) drop(s);
}

void Activity::setOptions(const nlohmann::json& table) {
    options_.clear();
    if (!table.is_object()) return;
    for (auto it = table.begin(); it != table.end(); ++it)
        options_[it.key()] = ActivityTypeOptions::fromJson(it.value());
}

void Activity::setImage(const nlohmann::json& settings) {
    // null goes back to the built-in look; an object is read onto fresh defaults, not merged with
    // the earlier settings.
    if (settings.is_null()) settings_.reset();
    else settings_ = ActivityImage::fromJson(settings);
}

bool Activity::onTimeoutClose(const ActivityTimeout& event) {
    // Say "con" was opened with serial 1, cleared and opened again with serial 2: a late time-out
    // carrying 1 finds 2 here and does nothing.
    auto it = screens_.find(event.type);
    // A time-out armed for an earlier overlay of this type leaves a newer one alone.
    if (it != screens_.end() && it->second.serial == event.overlay) {
        // Zeroing the id keeps drop() from cancelling the timer whose callback is running.
        it->second.timer = 0;  // it is firing now
        clear(event.type);
    }
    return true;
}

bool Activity::onTapClose(const engine::input::TapEvent& event) {
    if (event.target) {
        const auto& f = event.target->fields;
        // show() wrote the type into the view's fields; a target without it closes nothing.
        if (auto it = f.find("activityType"); it != f.end() && it->is_string()) clear(it->get<std::string>());
    }
    return true;
}

std::shared_ptr<display::Container> Activity::screen(const std::string& type) const {
    auto it = screens_.find(type);
    // The map holds weak handles, so a view removed elsewhere gives nullptr here although its type
    // still counts as open.
    return it == screens_.end() ? nullptr : it->second.view.lock();
}

Activity& activity() {
    App& a = app();
    if (!a.activity) a.activity = std::make_unique<Activity>(a);
    return *a.activity;
}

}  // namespace qd
