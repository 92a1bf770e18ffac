#pragma once
// Shared set-up of the application-object tests: the settings record the
// app starts the framework with, and the test credentials.
#include <string>

#include <nlohmann/json.hpp>

namespace qdtest {

inline const std::string kUserId = "TESTAPPUSERIDABCDEFGH";
inline const std::string kSecret = "TESTAPPSECRETABCDEFGH";
inline constexpr long long kStartSeconds = 1798000000;  // the test host's wall clock at start

// The settings record as the app builds it (no content sync unless asked).
inline nlohmann::json appSettingsRecord() {
    return {{"version", "2.26"},
            {"quendleId", "brevola"},
            {"quendleName", "Brevola Mobile"},
            {"package", "com.example.brevola"},
            {"device", {{"orientation", "portrait"}}},
            {"appStore", {{"iOSAppId", "123456"}}},
            {"api", {{"appuserid", kUserId}, {"appsecret", kSecret}}},
            {"debug", {{"on", false}}}};
}

}  // namespace qdtest
