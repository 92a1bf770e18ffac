/*
 * Takes the user from an offer to rate to the review popup or the store page, with saved
 * properties deciding whether to offer again. gotoRateApp first looks for an earlier choice, then
 * either goes straight to the store or shows an alert whose yes button runs goRateFunc. That step
 * records the choice before it picks the destination, so the next offer finds it. alertResponse
 * records the same choice for a native alert and then goes to the store.
 */
#include "qd/app-rate.h"

#include <cstdint>
#include <cstdlib>

#include "engine/device/device.h"
#include "engine/native/system.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {
namespace {

std::int64_t unixSeconds() { return static_cast<std::int64_t>(engine::time::wallSeconds()); }

// "10.3.1" -> (10, 3); nothing when the text does not start with a number.
// Major and minor are compared as numbers, so "10.10" counts as later than "10.3".
bool versionAtLeast(const std::string& version, int major, int minor) {
    // A missing or unreadable minor part counts as 0: "11" gives (11, 0) and passes for 10.3 on
    // its major number alone, while "10" gives (10, 0) and fails.
    const char* p = version.c_str();
    char* end = nullptr;
    long ma = std::strtol(p, &end, 10);
    if (end == p) return false;
    long mi = 0;
    if (*end == '.') {
        const char* q = end + 1;
        char* end2 = nullptr;
        long v = std::strtol(q, &end2, 10);
        if (end2 != q) mi = v;
    }
    return ma > major || (ma == major && mi >= minor);
}

}  // namespace

bool AppRate::gotoRateApp(bool ask, std::optional<std::string> title, std::optional<std::string> message,
                          std::optional<std::string> yes, std::optional<std::string> no) {
    if (app_.haveRated) return false;
    Value rated = app_.getProp("appRatedDate");
    // A stored value that yields no number falls back to 1 and so counts as rated; null and 0 let
    // the offer go on.
    if (!rated.is_null() && values::toNumberOr(rated, 1) != 0) {
        app_.haveRated = true;
        return true;
    }
    app_.setProp("appRatedAskDate", unixSeconds());
    if (!ask) {
        app_.logEvent("social", "rate", "goappstore");
        app_.gotoAppStore();
        return true;
    }
    const std::string product = values::toText(app_.settings.value("quendleName", Value("")));
    std::vector<AlertOption> buttons(2);
    buttons[0].t = no.value_or("No Thanks");
    buttons[1].t = yes.value_or("Ok, Sure");
    buttons[1].main = true;
    buttons[1].func = [this](const engine::input::TapEvent*, const AlertOption&) { goRateFunc(); };
    app_.showAlert(title.value_or("Rate " + product),
                   message.value_or("Thanks for playing.  Would you like to review " + product +
                                    ". We appreciate your support!"),
                   buttons, AlertOptions{});
    return true;
}

void AppRate::goRateFunc() {
    app_.setProp("appRatedDate", unixSeconds());
    // The contains test keeps operator[] from adding a null appStore entry to the settings.
    const Value& appStore = app_.settings.is_object() && app_.settings.contains("appStore") ? app_.settings["appStore"]
                                                                                            : Value::object();
    const bool reviewAllowed = appStore.is_object() && appStore.contains("reviewIOS") &&
                               !appStore["reviewIOS"].is_null();
    if (reviewAllowed && app_.getProp("appRatedIOS").is_null() && app_.getPlatformName() == "ios" &&
        versionAtLeast(engine::device::osVersion(), 10, 3)) {
        // Set before the popup opens, so a later run of goRateFunc takes the other path.
        app_.setProp("appRatedIOS", true);
        engine::native::StorePage page;
        page.appId = values::toText(appStore.value("iOSAppId", Value("")));
        page.url = app_.getAppStoreLink();
        engine::native::showReviewPopup(page);
        return;
    }
    app_.gotoRateApp();
}

void AppRate::alertResponse(const engine::native::AlertResult& event) {
    if (event.cancelled || event.index != 1) return;
    app_.setProp("appRatedDate", unixSeconds());
    app_.logEvent("social", "rate", "goappstore");
    app_.gotoAppStore();
}

}  // namespace qd
