/*
 * Brings links from three sources to openedWith: system Open events, the launch record and
 * universal links. The first two are handled at once, the last through a timer. The constructor
 * sets up the sources, and life_ ties the delayed work to the object.
 */
#include "qd/util/launchArgs.h"

#include "engine/codec/json.h"
#include "engine/platform/universal_links.h"
#include "engine/time/timers.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/callbackManager.h"

namespace qd::launchArgs {
namespace {

constexpr double kLinkDelayMs = 1000;

std::string urlOf(const Value& record) {
    // A missing or non-text url reads as empty, which the constructor takes as no link.
    const Value* url = engine::codec::findMember(record, "url");
    return url && url->is_string() ? url->get<std::string>() : std::string();
}

}  // namespace

void openedWith(App& app, const std::string& url) {
    // Stored before the callbacks run, so they can already read the variable.
    app.setVariable(kLaunchUrlVariable, url);
    if (app.launchCallbacks) app.launchCallbacks->update({{"url", url}});
}

void handlelaunchargs(const engine::input::SystemEvent& event) {
    if (event.type != engine::input::SystemEventType::Open || event.url.empty()) return;
    if (App* app = loadedApp()) openedWith(*app, event.url);
}

LaunchArgs::LaunchArgs(App& app, const Value& launchArguments) : app_(app) {
    if (app_.getPlatformName() == "ios") engine::links::enable();
    // The system event function stays for the object's life: add it once per object.
    static std::weak_ptr<const int> registeredFor;
    // Shared by all LaunchArgs objects. A second one for the same App finds the same `alive` and
    // adds nothing; once that App is gone, lock() gives null and a new App registers again.
    if (app_.utils && registeredFor.lock() != app_.alive) {
        app_.utils->addSystemEventFunction(&handlelaunchargs);
        registeredFor = app_.alive;
    }

    qd::print("LAUNCHING");
    if (launchArguments.is_object()) {
        qd::print(launchArguments);
        if (const Value* n = engine::codec::findMember(launchArguments, "notification"); n && n->is_object()) {
            // Copied because the record is const and the mark must be added.
            Value notification = *n;
            notification["onLaunch"] = true;
            app_.notificationListener(notification);
        }
        if (std::string url = urlOf(launchArguments); !url.empty()) openedWith(app_, url);
    }

    std::weak_ptr<const void> life = life_;
    linkListener_ = engine::links::addListener([this, life](const engine::links::UniversalLinkEvent& event) {
        qd::print("univeral links", engine::links::toJson(event));
        if (event.url.empty()) return;
        engine::time::after(
            kLinkDelayMs,
            [this, life, url = event.url] {
                // The object may be destroyed during the delay; `this` is used only while life_
                // still exists.
                if (life.lock()) openedWith(app_, url);
            },
            life);
    });
}

LaunchArgs::~LaunchArgs() {
    // Expires the weak pointers, so a link timer still pending does nothing when it fires.
    life_.reset();
    engine::links::removeListener(linkListener_);
}

}  // namespace qd::launchArgs
