#pragma once
// Debug switches: the log mirror address and the debug flag.
//
// The mirror takes its address from the property "debugip" only through
// init, which the settings-driven start runs; an app started otherwise keeps
// the mirror off, and setRemoteDebug changes nothing until init has run.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qd {

class App;
class DebugLog;

class DebugSys {
public:
    explicit DebugSys(App& app) : app_(app) {}

    // Keeps the logging module and the flag table, logs "bbb", and with
    // settings.debug.on mirrors to a stored "debugip" (else no mirror);
    // then re-initialises the logging module with the table.
    void init(App& app, DebugLog& debuglog, const nlohmann::json& flags);
    // Sets settings.debug.on and shows the alert "debug" / "Debug is ON|OFF".
    void set(bool on);
    // Mirrors to the address from now on ("" stops the mirror), once init has run.
    void setRemoteDebug(const std::string& address);

    // The flag table kept by init; nothing before it.
    const std::optional<nlohmann::json>& flags() const { return flags_; }

private:
    App& app_;
    DebugLog* debuglog_ = nullptr;
    std::optional<nlohmann::json> flags_;
};

}  // namespace qd
