/*
 * Prepares the debug log's flags and starts the log with them. init must come first, since it
 * stores the log and the flags that setRemoteDebug later changes before starting the log again.
 * set records the switch in the app settings, where init reads it, and shows an alert.
 */
#include "qd/debug.h"

#include "engine/codec/json.h"
#include "qd/app.h"
#include "qd/debuglog.h"

namespace qd {

void DebugSys::init(App& app, DebugLog& debuglog, const nlohmann::json& flags) {
    debuglog_ = &debuglog;
    flags_ = flags.is_object() ? flags : nlohmann::json::object();
    print("bbb");
    const nlohmann::json* debug = engine::codec::findMember(app.settings, "debug");
    if (debug && engine::codec::getBool(*debug, "on")) {
        // With debugging on, the address decides: a "debugip" that is empty or not text turns
        // "dumptonet" off even if the caller's flags had it on.
        nlohmann::json ip = app.getProp("debugip");
        if (ip.is_string() && !ip.get_ref<const std::string&>().empty()) {
            (*flags_)["dumptoip"] = ip;
            (*flags_)["dumptonet"] = true;
        } else {
            (*flags_)["dumptonet"] = false;
        }
    }
    debuglog.init(app, *flags_);
}

void DebugSys::set(bool on) {
    if (!app_.settings.is_object()) app_.settings = nlohmann::json::object();
    if (!app_.settings["debug"].is_object()) app_.settings["debug"] = nlohmann::json::object();
    app_.settings["debug"]["on"] = on;
    app_.showAlert("debug", on ? "Debug is ON" : "Debug is OFF", nlohmann::json::array({{{"t", "OK"}}}));
}

void DebugSys::setRemoteDebug(const std::string& address) {
    print("DEBUG IP:", address);
    if (!flags_ || !debuglog_) return;
    (*flags_)["dumptoip"] = address;
    (*flags_)["dumptonet"] = true;
    debuglog_->init(app_, *flags_);
}

}  // namespace qd
