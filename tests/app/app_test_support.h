#pragma once
// Shared helpers of the app's tests: the server settings the app starts
// with, a fresh app object and shell, and lookups in the display tree
// (over tests/support/display_query.h).
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/config.h"
#include "app/main-ui.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/display_query.h"

namespace apptest {

inline const std::string kUserId = "TESTAPPUSERIDABCDEFGH";
inline const std::string kSecret = "TESTAPPSECRETABCDEFGH";

// Server settings pointing at made-up addresses (the fake network answers nothing on its own).
inline nlohmann::json serverSettings() {
    return {{"api", {{"url", "https://api.test/"}, {"appuserid", kUserId}, {"appsecret", kSecret}}},
            {"sync", {{"url", "https://content.test/brv/"}}},
            {"gateway", {{"url", "https://gateway.test/"}}},
            {"web", {{"product", "https://www.test"}}},
            {"remoteImagePath", "https://img.test/"},
            {"store", {{"package", "com.example.brevola"}, {"iOSAppId", "123456"}}}};
}

// A fresh app object and shell over the test server settings, with the app's
// engine configuration applied; the app is not started.
inline void freshAppAndShell() {
    qd::config::setServerSettings(serverSettings());
    brevola::resetShell();
    qd::resetApp();
    brevola::config::applyEngineConfig();
}

// Drops the shell and the app object and reads the server settings again.
inline void dropAppAndShell() {
    brevola::resetShell();
    qd::resetApp();
    qd::config::reload();
}

using testsupport::walk;

// Every object of the stage (or a subtree) that matches.
inline std::vector<const engine::display::DisplayObject*> findAll(
    const std::function<bool(const engine::display::DisplayObject&)>& pred,
    const engine::display::DisplayObject* root = nullptr) {
    std::vector<const engine::display::DisplayObject*> out;
    walk(root ? *root : engine::display::stage().root(), [&](const engine::display::DisplayObject& o) {
        if (pred(o)) out.push_back(&o);
    });
    return out;
}

inline std::vector<const engine::display::DisplayObject*> named(const std::string& name,
                                                                const engine::display::DisplayObject* root = nullptr) {
    return findAll([&](const engine::display::DisplayObject& o) { return o.name == name; }, root);
}

inline const engine::display::Text* textObject(const std::string& text,
                                               const engine::display::DisplayObject* root = nullptr) {
    auto all = findAll(
        [&](const engine::display::DisplayObject& o) {
            return o.kind() == engine::display::ObjectKind::Text &&
                   static_cast<const engine::display::Text&>(o).text() == text;
        },
        root);
    return all.empty() ? nullptr : static_cast<const engine::display::Text*>(all.front());
}

// The centre of an object's bounds in content coordinates (where a tap hits it).
using testsupport::centreOf;

}  // namespace apptest
