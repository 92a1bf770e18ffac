#pragma once
// The edit screen entered after the app's own start (sounds registered, home
// shown), for the tests of its layout, sync overlay and panels: entering,
// leaving, a started session, taps on named objects and captions, the sound
// player's recorded plays, the usage events and the modal alert.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/audio/audio.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/platform/analytics.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/alert_driver.h"

namespace editscreen {

using brevola::EditScreen;
using nlohmann::json;
namespace display = engine::display;

class PlainScene : public engine::scene::Scene {};

class ScreenTest : public ::testing::Test {
protected:
    engine::host::TestHost host;

    void SetUp() override {
        apptest::freshAppAndShell();
        for (const char* name : {"sceneStartEdit", "testElsewhere"}) {
            if (!engine::scene::isRegistered(name))
                engine::scene::registerScene(name, [] { return std::make_unique<PlainScene>(); });
        }
        brevola::startApp();
        brevola::registerEditSessionScenes();
        engine::analytics::init("test");
        qd::app().firebaseStarted = true;
        // Usage events on, so that the session's start can be counted.
        qd::app().settings["debug"] = {{"on", false}};
        qd::app().eventLoggingEnabled = true;
        host.advance(2000);
        if (auto* fake = engine::analytics::fake()) fake->events.clear();
    }
    void TearDown() override { apptest::dropAppAndShell(); }

    EditScreen& enter() {
        qd::app().gotoScene("sceneEditSession");
        EditScreen* s = EditScreen::current();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    void leave() {
        qd::app().gotoScene("testElsewhere");
        host.advance(500);
    }
    // A recording session (the countdown ran out), with its controls in.
    EditScreen& start() {
        EditScreen& s = enter();
        host.advance(5250 + 1200);
        EXPECT_TRUE(s.recordingActive);
        return s;
    }

    static const display::DisplayObject* view() {
        auto* scene = engine::scene::currentScene();
        return scene ? scene->viewHandle().get() : nullptr;
    }
    static const display::Text* text(const std::string& t, const display::DisplayObject* root = nullptr) {
        return apptest::textObject(t, root ? root : view());
    }
    void tapAt(const display::DisplayObject& o) {
        const auto p = apptest::centreOf(o);
        host.tap(p.x, p.y);
    }
    void tapText(const std::string& t, const display::DisplayObject* root = nullptr) {
        const auto* found = text(t, root);
        ASSERT_NE(found, nullptr) << t;
        tapAt(*found);
    }
    void tapNamed(const std::string& name, const display::DisplayObject* root = nullptr) {
        auto found = apptest::named(name, root ? root : view());
        ASSERT_FALSE(found.empty()) << name;
        tapAt(*found.front());
    }

    // Plays of a registered sound ("click1": snd/click1.*) so far.
    static int clicks(const std::string& sound) {
        int n = 0;
        if (auto* fake = engine::audio::fake()) {
            for (const auto& p : fake->plays()) {
                const auto slash = p.file.find_last_of('/');
                const std::string file = p.file.substr(slash == std::string::npos ? 0 : slash + 1);
                n += file.rfind(sound + ".", 0) == 0;
            }
        }
        return n;
    }
    // "session" "start" usage events so far.
    static int startEvents() {
        int n = 0;
        if (auto* fake = engine::analytics::fake()) {
            for (const auto& e : fake->events) n += e.name == "session_start";
        }
        return n;
    }

    static std::string alertText() {
        auto layer = qd::app().alertPopup;
        return layer && layer->cbox && layer->cbox->text ? layer->cbox->text->text() : "";
    }
    // Taps the open alert's button with this caption once it has come in.
    void tapAlertButton(const std::string& caption) {
        EXPECT_TRUE(testsupport::tapAlertButton(host, caption)) << "no alert button " << caption;
    }
};

}  // namespace editscreen
