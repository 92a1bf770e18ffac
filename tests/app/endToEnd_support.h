#pragma once
// The road of one edit session as a person walks it: the app started the way
// the desktop program starts it, over real HTTP against the stand-in gateway
// and product API on loopback, from a fresh data folder. Every step goes
// through the screen: taps at the on-screen place of what the user sees,
// touch phases on the edit screen's touch surface, keys of the keyboard
// remote, text typed into the native fields.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "app/sceneEditList.h"
#include "app/sceneEditSession.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/input/events.h"
#include "engine/native/testing.h"
#include "engine/net/http.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "fixtures/product_api.h"
#include "fixtures/sync_gateway.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/test_support.h"

namespace e2e {

using nlohmann::json;
namespace display = engine::display;
using engine::input::KeyPhase;
using engine::input::TouchPhase;

inline engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// A folder of this test's own for the stand-in's storage.
inline std::string storageFor(const char* what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("e2e-") + what + "-" + (info ? info->name() : "");
    return testsupport::freshDir(name);
}

class Road : public ::testing::Test {
protected:
    engine::host::TestHost host{realNetwork()};
    fixtures::SyncGatewayStandIn gateway{storageFor("gateway")};
    fixtures::ProductApiStandIn api;
    const std::string code = "BV7K2Q";

    void SetUp() override {
        gateway.setNextCode(code);
        api.setConfig(json::object());
        qd::config::setServerSettings(standInSettings());
        brevola::resetShell();
        qd::resetApp();
    }
    // The stand-ins' addresses as the program's server settings.
    json standInSettings() {
        json servers = fixtures::standInServerSettings(api, nullptr, apptest::kUserId, apptest::kSecret);
        servers["gateway"] = {{"url", gateway.baseUrl()}};
        servers["web"] = {{"product", "https://www.brevola.test"}};  // shown as text only
        return servers;
    }
    void TearDown() override {
        settle();
        apptest::dropAppAndShell();
    }

    // The desktop program's start: the engine configuration, then the start script.
    // `properties`: what the phone already keeps (the remote chosen in the settings).
    void startTheApp(const json& properties) {
        brevola::config::applyEngineConfig();
        for (auto it = properties.begin(); it != properties.end(); ++it) qd::app().setProp(it.key(), it.value());
        brevola::startApp();
    }

    bool waitFor(const std::function<bool()>& pred, int ms = 8000) { return host.pumpUntil(pred, ms); }
    bool settle() {
        return waitFor([] { return engine::net::pendingRequests() == 0; });
    }

    // ---- what is on screen ----------------------------------------------------------------
    static std::string sceneName() { return engine::scene::currentSceneName(); }
    static const display::DisplayObject* view() {
        auto* scene = engine::scene::currentScene();
        return scene ? scene->viewHandle().get() : nullptr;
    }
    // A text the user can see (visible, not at opacity 0) under root (the whole stage when null).
    static const display::Text* seen(const std::string& text, const display::DisplayObject* root = nullptr) {
        auto all = apptest::findAll(
            [&](const display::DisplayObject& o) {
                return o.kind() == display::ObjectKind::Text && static_cast<const display::Text&>(o).text() == text &&
                       o.effectivelyVisible();
            },
            root);
        return all.empty() ? nullptr : static_cast<const display::Text*>(all.front());
    }
    static const display::DisplayObject* namedObject(const std::string& name,
                                                     const display::DisplayObject* root = nullptr) {
        auto all = apptest::named(name, root);
        return all.empty() ? nullptr : all.front();
    }

    // ---- input --------------------------------------------------------------------------------
    void tapOn(const display::DisplayObject& o) {
        const auto p = apptest::centreOf(o);
        host.tap(p.x, p.y);
    }
    // Taps the visible text (a button's caption); false when it is not on screen.
    bool tapText(const std::string& text, const display::DisplayObject* root = nullptr) {
        const auto* t = seen(text, root);
        if (!t) return false;
        tapOn(*t);
        return true;
    }
    bool tapNamed(const std::string& name, const display::DisplayObject* root = nullptr) {
        const auto* o = namedObject(name, root);
        if (!o) return false;
        tapOn(*o);
        return true;
    }
    // A finger on the object: down, held `ms`, lifted where it went down.
    void holdOn(const display::DisplayObject& o, double ms) {
        const auto p = apptest::centreOf(o);
        host.touch(TouchPhase::Began, p.x, p.y);
        host.advance(ms);
        host.touch(TouchPhase::Ended, p.x, p.y);
    }
    // A swipe on the edit screen's open area through offsets from its start (dy < 0 is up).
    void swipe(const std::vector<std::pair<double, double>>& path) {
        constexpr double x0 = 160, y0 = 260;
        host.touch(TouchPhase::Began, x0, y0);
        for (const auto& [dx, dy] : path) {
            host.advance(16);
            host.touch(TouchPhase::Moved, x0 + dx, y0 + dy);
        }
        host.advance(16);
        const auto end = path.empty() ? std::pair{0.0, 0.0} : path.back();
        host.touch(TouchPhase::Ended, x0 + end.first, y0 + end.second);
    }
    void pressKey(const std::string& key, double heldMs = 80) {
        host.key(key, KeyPhase::Down);
        host.advance(heldMs);
        host.key(key, KeyPhase::Up);
    }

    // ---- the framework's modal alert, drawn in the display tree --------------------------------
    static const display::DisplayObject* alertLayer() {
        auto layer = qd::app().alertPopup;
        if (!layer || layer->closing) return nullptr;
        return layer.get();
    }
    static std::string alertTitle() {
        auto layer = qd::app().alertPopup;
        if (!layer || layer->closing || !layer->cbox || !layer->cbox->title) return "";
        return layer->cbox->title->text();
    }
    static std::string alertText() {
        auto layer = qd::app().alertPopup;
        if (!layer || layer->closing || !layer->cbox || !layer->cbox->text) return "";
        return layer->cbox->text->text();
    }
    // Lets the alert scale in, taps the caption it shows, lets it close.
    bool tapInAlert(const std::string& caption) {
        host.advance(400);
        const auto* layer = alertLayer();
        if (!layer || !tapText(caption, layer)) return false;
        host.advance(300);
        return true;
    }

    // ---- native fields ---------------------------------------------------------------------------
    static engine::native::TextField* fieldWithPlaceholder(const std::string& placeholder) {
        for (auto* f : engine::native::testing::textFields()) {
            if (!f->removed() && f->look().placeholder == placeholder) return f;
        }
        return nullptr;
    }

    // ---- files -------------------------------------------------------------------------------------
    static std::vector<std::string> sessionFiles() {
        std::vector<std::string> out;
        const std::string folder = brevola::sessionListFolder();
        if (auto names = engine::storage::listDirectory(folder)) {
            for (const auto& n : *names) {
                if (n.size() > 5 && n.substr(n.size() - 5) == brevola::kSessionFileExtension)
                    out.push_back(folder + "/" + n);
            }
        }
        return out;
    }
    static json fileJson(const std::string& path) {
        auto text = engine::storage::readFile(path);
        if (!text) return nullptr;
        return json::parse(*text, nullptr, false);
    }
};

}  // namespace e2e
