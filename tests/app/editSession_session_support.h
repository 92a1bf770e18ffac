#pragma once
// The edit screen entered as the app enters it, for the tests of the session's
// start, clock, save and plug-in hook: the scenes registered, the hidden web
// view that tells the wall clock, usage events recorded by the analytics fake,
// a home that only counts, and the modal alert read and tapped.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/sceneEditSession.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/platform/analytics.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "support/alert_driver.h"

namespace editsession {

using brevola::EditScreen;
using brevola::EditSession;
using nlohmann::json;

class PlainScene : public engine::scene::Scene {};

using testsupport::SeenAlert;

// The app's side of an edit screen: call prepare() once the host exists.
struct ScreenDriver {
    engine::host::TestHost& host;
    int homeCount = 0;

    void prepare() {
        brevola::resetShell();
        qd::resetApp();
        brevola::unregisterPlugins();
        brevola::config::applyEngineConfig();
        qd::app().custui.goHome = [this] { ++homeCount; };
        brevola::shell().makeTimeWebView();
        engine::analytics::init("test");
        if (auto* fake = engine::analytics::fake()) fake->events.clear();
        if (!engine::scene::isRegistered("testElsewhere"))
            engine::scene::registerScene("testElsewhere", [] { return std::make_unique<PlainScene>(); });
        qd::app().firebaseStarted = true;
        brevola::registerEditSessionScenes();
        if (!engine::scene::isRegistered("sceneResetEdit")) brevola::registerResetEditScene();
    }
    void finish() {
        brevola::unregisterPlugins();
        brevola::resetShell();
        qd::resetApp();
    }

    // Enters the edit screen; the screen of that entry.
    EditScreen& enter() {
        qd::app().gotoScene("sceneEditSession");
        host.advance(50);
        EditScreen* s = EditScreen::current();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Leaves the edit screen for a plain scene.
    void leave() {
        qd::app().gotoScene("testElsewhere");
        host.advance(1000);
    }
    // The sync overlay lets go and the session starts.
    void begin(EditScreen& s) {
        s.beginSession();
        host.advance(10);
    }
    // The hidden web view's time page answers with this wall clock.
    bool answerWallClock(double unixMs) {
        auto view = brevola::shell().webView;
        if (!view) return false;
        const bool waiting = static_cast<bool>(brevola::shell().pendingTimeCallback);
        char url[64];
        std::snprintf(url, sizeof url, "time.htm?t=%.0f", unixMs);
        engine::native::testing::fireUrlRequest(*view, url);
        return waiting && !brevola::shell().pendingTimeCallback;
    }

    // Usage events as the analytics fake saw them: "category_action" -> labels.
    static std::vector<std::string> events(const std::string& name) {
        std::vector<std::string> out;
        if (auto* fake = engine::analytics::fake()) {
            for (const auto& e : fake->events) {
                if (e.name == name) out.push_back(e.params.value("data", json()).dump());
            }
        }
        return out;
    }

    static std::optional<SeenAlert> openAlert() { return testsupport::openAlert(); }
    // Taps the open alert's button with this caption once it has scaled in; lets it close.
    bool tapAlertButton(const std::string& caption) { return testsupport::tapAlertButton(host, caption); }

    static bool progressFileExists() {
        return engine::storage::exists(brevola::kProgressFileName, engine::storage::Folder::ApplicationSupport);
    }
    static json progressFile() {
        return qd::app().loadTable(brevola::kProgressFileName, engine::storage::Folder::ApplicationSupport);
    }
    static void writeProgressText(const std::string& text) {
        ASSERT_TRUE(engine::storage::writeFileAtomic(brevola::kProgressFileName,
                                                     engine::storage::Folder::ApplicationSupport, text));
    }
    // The texts of the screen's view.
    static const engine::display::Text* text(EditScreen& s, const std::string& t) {
        return apptest::textObject(t, s.viewHandle().get());
    }
};

// A test of the edit screen: the host and the app prepared for each test.
class SessionTest : public ::testing::Test {
protected:
    engine::host::TestHost host;
    ScreenDriver app{host};
    void SetUp() override { app.prepare(); }
    void TearDown() override { app.finish(); }
    // A case of its own: the last case's screen left, no file, the app anew.
    void fresh() {
        app.leave();
        engine::storage::removeFile(brevola::kProgressFileName, engine::storage::Folder::ApplicationSupport);
        app.prepare();
    }
};

}  // namespace editsession
