#pragma once
// A recording edit screen on the test host, reduced to what the edit
// actions, segments and the timeline strip touch: the strip under a header
// band, the flash, the header icons, the cut count, the hints and the standby
// layer, a started session with its clock at 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/time/clock.h"
#include "qd/app.h"

namespace editstrip {

namespace display = engine::display;
using brevola::CutEntry;
using brevola::EditScreen;
using brevola::EditState;

// An entry as JSON without its time, for comparing with the table's rows.
inline nlohmann::json untimed(const CutEntry& e) {
    nlohmann::json j = e;
    j.erase("t");
    return j;
}

class StripTest : public ::testing::Test {
protected:
    engine::host::TestHost host;
    std::unique_ptr<EditScreen> screen;
    std::shared_ptr<display::Group> root;
    brevola::SceneHeader header;

    void SetUp() override {
        qd::resetApp();
        brevola::resetShell();
        brevola::shell().vibrate = true;
        root = display::stage().scenes().addGroup();
        screen = std::make_unique<EditScreen>();
        auto bg = root->addRect(160, 240, 320, 480);
        bg->setFillColor(0.12, 0.12, 0.16);
        header.band = root->addRect(160, 25, 320, 50);
        header.band->setFillColor(0, 0, 0);
        header.band->alpha = 0.01;
        EditScreen& s = *screen;
        s.flashRect = root->addRect(160, 240, 320, 480);
        s.flashRect->setFillColor(0, 1, 0);
        s.flashRect->alpha = 0;
        s.rollingIcon = root->addImage("img/recording.png", 26, 26);
        s.standbyIcon = root->addImage("img/paused.png", 26, 26);
        display::TextOptions o;
        o.text = "";
        o.x = 20;
        o.y = 25;
        o.fontSize = 8;
        s.cutCountText = root->addText(o);
        s.cutCountText->anchorX = 0;
        o.x = 160;
        o.y = 300;
        o.fontSize = 12;
        for (const char* h : {"SWIPE UP", "Good/Keep", "SWIPE DOWN", "Bad/Cut", "ADD MARKER", "STANDBY"}) {
            o.text = h;
            auto t = root->addText(o);
            t->alpha = 0.8;
            s.hintTexts.push_back(t);
        }
        s.buildTimeline(header, root.get());
        s.standbyOverlay.group = root->addGroup();
        s.standbyOverlay.group->alpha = 0;
        s.standbyOverlay.ccpp = s.standbyOverlay.group->addGroup();
        s.standbyOverlay.ccpp->alpha = 0;
        s.standbyOverlay.circle = s.standbyOverlay.ccpp->addImage("img/circle-full.png", 47, 47);
        s.standbyOverlay.play = s.standbyOverlay.ccpp->addImage("img/mediaInOut2.png", 52, 52);
        s.standbyOverlay.check = s.standbyOverlay.group->addImage("qd/img/ui/check.png", 45, 45);
        s.standbyOverlay.check->alpha = 0;
        start();
    }

    void TearDown() override {
        screen.reset();
        if (root) root->removeSelf();
        root.reset();
        brevola::resetShell();
    }

    // A fresh screen and session on the same host (for tables of cases).
    void restart() {
        TearDown();
        SetUp();
    }

    // The session start as the screen makes it: a fresh record, clock at 0.
    void start() {
        EditScreen& s = *screen;
        s.currentSession = std::make_shared<brevola::EditSession>();
        s.currentSession->ver = 1;
        s.recordingActive = true;
        s.clockRunning = true;
        s.clockOffset = 0;
        s.sessionStartMillis = engine::time::now();
        s.lastEditTime = s.sessionStartMillis;
        s.startTimeline();
    }

    std::vector<CutEntry>& cuts() { return screen->currentSession->cuts; }
    const brevola::Timeline& strip() const { return screen->timeline; }

    // The track's children whose name starts with `prefix`.
    std::vector<display::DisplayObject*> onStrip(const std::string& prefix) const {
        std::vector<display::DisplayObject*> out;
        for (const auto& c : strip().track->children()) {
            if (c->name.rfind(prefix, 0) == 0) out.push_back(c.get());
        }
        return out;
    }

    // Every display object under the strip's groups (the strip, the checkpoints).
    static std::size_t countObjects(const display::DisplayObject& o) {
        std::size_t n = 1;
        if (o.isGroup()) {
            for (const auto& c : static_cast<const display::Group&>(o).children()) n += countObjects(*c);
        }
        return n;
    }
    std::size_t stripObjects() const { return countObjects(*strip().group) + countObjects(*strip().checkpoint); }
};

}  // namespace editstrip
