/*
 * Builds the settings panel from varied settings records and checks where its parts stand, what
 * its switches store and which overlays its buttons open. Each case goes through open(), which
 * makes a fresh app, lets a callback set hooks or properties, and only then shows the panel. The
 * tests then find objects by caption or by type field in the shown view and tap them at their
 * centres through the test host. Expected positions follow from one another: the version text
 * stands under the switches, and the buttons follow it in equal steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "qd/app-audio.h"
#include "qd/app-shop.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;

// There is no shared app member: each open() starts a new app and a new panel. Pointers found in
// an earlier panel must be looked up again afterwards.
class SettingsOverlay : public ::testing::Test {
protected:
    // The order matters: prepare runs after the app exists but before the overlay is created,
    // because the panel reads hooks and properties while it is being built. The 500 ms advance
    // outlasts the 400 ms fade, so positions, alphas and taps are those of the finished panel.
    qd::App& open(const std::function<void(qd::App&)>& prepare = {}, Value settings = baseSettings()) {
        qd::App& a = freshApp(settings);
        if (prepare) prepare(a);
        qd::SceneOptions o;
        o.effect = "fade";
        o.time = 400;
        o.isModal = true;
        a.showOverlay("qd.ui.overlay-settings", o);
        host.advance(500);
        return a;
    }
    // Needs an overlay to be shown; it is looked up on every call, so after a second open() it
    // gives the new panel's view.
    display::Group& view() { return scene::shownOverlay()->view(); }
    display::Text* text(const std::string& s) { return findText(view(), s); }
    // The button whose caption is s (the caption's parent).
    display::DisplayObject* button(const std::string& s) {
        auto* t = text(s);
        return t ? t->parent() : nullptr;
    }
    // The switch of a type ("snd", "music"), or nullptr.
    display::DisplayObject* switchOf(const std::string& type) {
        display::DisplayObject* found = nullptr;
        walk(view(), [&](display::DisplayObject& o) {
            if (o.fields.value("type", "") == type && o.isGroup()) found = &o;
        });
        return found;
    }
    // The visible icon of a switch: its path.
    static std::string shownIcon(display::DisplayObject& sw) {
        auto& g = static_cast<display::Group&>(sw);
        for (const auto& c : g.children()) {
            if (c->alpha > 0) return static_cast<display::Image&>(*c).path();
        }
        return "";
    }

    engine::host::TestHost host;
};

// Applies a JSON merge patch: nested objects merge key by key, other values replace the old ones,
// and a null removes its key. base is taken by value, so the caller's record stays as it was.
Value with(Value base, const Value& patch) {
    base.merge_patch(patch);
    return base;
}

// Positions are relative to the centre of the panel's content container
// (300 x 420 panel: a 280 x 360 container, top -180; the row of switches at -160).
TEST_F(SettingsOverlay, LayoutFollowsTheSettingsRecord) {
    // Marks a switch that must be absent. It lies far outside the panel, so it cannot be mistaken
    // for a real position.
    constexpr double kNone = 1e9;
    struct Case {
        const char* name;
        Value patch;                            // merged into the settings
        std::function<void(qd::App&)> prepare;  // hooks, shop
        double soundX, musicX;                  // kNone: no such switch
        double colX, versionY;
        std::vector<std::string> column;  // captions, one step apart
        bool aboutVisible;
    };
    // Places its button one step below the last one and returns it. The panel has to carry on from
    // the returned button: in the landscape case "Debug Settings" comes third, a step below "App
    // Button".
    auto addsButton = [](qd::App& a) {
        a.custui.settingsExtraButtons = [&a](display::Container& c, const qd::SettingsPlacement& p) -> display::Handle {
            qd::ButtonOptions o;
            o.w = p.width;
            o.x = p.x;
            o.y = p.y + p.btnspace;
            return a.ui->newButton(c, "App Button", qd::ButtonStyle::fromJson(a.style["button"]["b1"]), o).object;
        };
    };
    // With a null return the panel carries on from its own last button, so "Debug Settings" takes
    // the second place directly under "About Quendle".
    auto addsNothing = [](qd::App& a) {
        a.custui.settingsExtraButtons = [](display::Container&, const qd::SettingsPlacement&) -> display::Handle {
            return nullptr;
        };
    };
    auto withShop = [](qd::App& a) {
        a.shop->init();  // no catalogue file: the record below stays from here on
        a.settings["optionShop"] = {{"shopUI", {{"titleUnits", "Units"}, {"titleOptions", "Options"}}}};
    };
    const Value debug = {{"debug", {{"on", true}, {"remote", true}}}};
    // Two switches stand at -30 and 30. Sound alone moves to the middle, 0, whereas music alone
    // stays at 30. In landscape the sound switch goes to -120 and the column to 100, and the
    // version text rises from -120 to -160, level with the switches, since they are no longer
    // above it.
    const Case cases[] = {
        {"no overlaySettings", Value::object(), {}, kNone, kNone, 0, -120, {"About Quendle"}, true},
        {"both switches, hidden About, every optional button",
         {{"overlaySettings",
           {{"sndVol", true},
            {"musicVol", true},
            {"hideAbout", true},
            {"helpButtonText", "Help"},
            {"helpButtonOverlay", "qd.ui.overlay-help"},
            {"rateButtonText", "Rate"},
            {"storeBtnText", "Store"}}},
          {"text", {{"credits", "Made by us"}}}},
         {},
         -30,
         30,
         0,
         -120,
         {"About Quendle", "Help", "Rate", "Store", "Credits"},
         false},
        {"only music", {{"overlaySettings", {{"musicVol", true}}}}, {}, kNone, 30, 0, -120, {"About Quendle"}, true},
        {"credits then the shop buttons",
         {{"overlaySettings", {{"sndVol", true}}}, {"text", {{"credits", "x"}}}},
         withShop,
         0,
         kNone,
         0,
         -120,
         {"About Quendle", "Credits", "Units", "Options"},
         true},
        {"landscape, hook returns a button, debug",
         with(debug, {{"device", {{"orientation", "landscape"}}}, {"overlaySettings", {{"sndVol", true}}}}),
         addsButton,
         -120,
         kNone,
         100,
         -160,
         {"About Quendle", "App Button", "Debug Settings"},
         true},
        {"hook returns nothing, debug",
         with(debug, {{"overlaySettings", Value::object()}}),
         addsNothing,
         kNone,
         kNone,
         0,
         -120,
         {"About Quendle", "Debug Settings"},
         true},
        {"debug without remote", {{"debug", {{"on", true}}}}, {}, kNone, kNone, 0, -120, {"About Quendle"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The patch is merged into a new base record for each case, so no setting leaks from one
        // case into the next.
        open(c.prepare, with(baseSettings(), c.patch));
        auto* sound = switchOf("snd");
        auto* music = switchOf("music");
        // Checks both directions: a switch that is expected must exist, and one marked kNone must
        // not.
        EXPECT_EQ(sound != nullptr, c.soundX != kNone);
        EXPECT_EQ(music != nullptr, c.musicX != kNone);
        if (sound) {
            EXPECT_DOUBLE_EQ(sound->x, c.soundX);
            EXPECT_DOUBLE_EQ(sound->y, -160);
        }
        if (music) {
            EXPECT_DOUBLE_EQ(music->x, c.musicX);
        }

        auto* version = text("Brevola Mobile 2.26");
        ASSERT_NE(version, nullptr);
        EXPECT_DOUBLE_EQ(version->x, c.colX);
        EXPECT_DOUBLE_EQ(version->y, c.versionY);

        // The column hangs from the version text: its height plus 25 below its position gives the
        // first button. Each further button adds 37, so the third stands 74 below the first.
        const double first = version->y + version->height() + 25;
        for (std::size_t i = 0; i < c.column.size(); ++i) {
            SCOPED_TRACE(c.column[i]);
            // Matches by caption, so the order of the column is verified through the positions: a
            // swapped pair would fail the y check of both buttons.
            auto* b = button(c.column[i]);
            ASSERT_NE(b, nullptr);
            EXPECT_DOUBLE_EQ(b->y, first + 37.0 * i);  // b1: height 35, spacing 2 (unset)
            EXPECT_DOUBLE_EQ(b->x, c.colX);
            EXPECT_DOUBLE_EQ(b->width(), 260);  // container width - 20
        }
        // A hidden About button still exists and keeps the first place, with alpha 0; that is why
        // "Help" is expected in the second place in the case that hides it.
        EXPECT_EQ(button("About Quendle")->alpha > 0, c.aboutVisible);
        // Captions that are optional must not appear unless the case lists them, so a button shown
        // without its setting is caught too.
        for (const char* absent : {"Help", "Rate", "Store", "Credits", "Units", "Options", "Debug Settings"}) {
            if (std::find(c.column.begin(), c.column.end(), absent) == c.column.end()) {
                EXPECT_EQ(text(absent), nullptr) << absent;
            }
        }
    }
}

TEST_F(SettingsOverlay, ExtraButtonsHookGetsThePlacementOfTheLastButton) {
    // Both are filled by the hook while open() builds the panel and are examined only afterwards,
    // when the panel can be searched for the real button.
    qd::SettingsPlacement seen;
    display::Container* seenBox = nullptr;
    open(
        [&](qd::App& a) {
            a.custui.settingsExtraButtons = [&](display::Container& c,
                                                const qd::SettingsPlacement& p) -> display::Handle {
                seen = p;
                seenBox = &c;
                return nullptr;
            };
        },
        with(baseSettings(), {{"overlaySettings", {{"rateButtonText", "Rate"}}}}));
    auto* rate = button("Rate");
    ASSERT_NE(rate, nullptr);
    // The placement describes the last button already there, not the next free place: its y is
    // that of "Rate". A hook therefore has to add btnspace itself before placing its first button,
    // as addsButton does above.
    EXPECT_EQ(seen.btn.get(), rate);
    EXPECT_EQ(seenBox, rate->parent());
    EXPECT_DOUBLE_EQ(seen.y, rate->y);
    EXPECT_DOUBLE_EQ(seen.x, 0);
    EXPECT_DOUBLE_EQ(seen.width, 260);
    // One step is the button height of 35 plus the spacing of 2.
    EXPECT_DOUBLE_EQ(seen.btnspace, 37);
}

TEST_F(SettingsOverlay, SwitchesShowAndStoreTheVolumes) {
    // iconAlpha differs from 1 on purpose, so that the alpha check below can tell the configured
    // value from a plain full opacity.
    const Value os = {{"overlaySettings", {{"sndVol", true}, {"musicVol", true}, {"iconAlpha", 0.8}}}};
    // Stored sound 0: "off"; the tap stores 1 and rewrites the absent music volume as 1.
    qd::App& a = open([](qd::App& a) { a.setProp("sndVol", 0); }, with(baseSettings(), os));
    auto* snd = switchOf("snd");
    ASSERT_NE(snd, nullptr);
    // A stored 0 shows the "off" icon, while the music volume, which was never stored, counts as
    // on.
    EXPECT_EQ(shownIcon(*snd), "qd/img/ui/settings-sound-off.png");
    EXPECT_EQ(shownIcon(*switchOf("music")), "qd/img/ui/settings-music-on.png");
    auto at = centre(*snd);
    host.tap(at.x, at.y);
    // Compared as JSON values, so what is tested is the stored property and not only the icon. One
    // tap writes both volumes, though only the sound switch was touched.
    EXPECT_EQ(a.getProp("sndVol"), Value(1));
    EXPECT_EQ(a.getProp("sndVolMusic"), Value(1));
    EXPECT_EQ(shownIcon(*snd), "qd/img/ui/settings-sound-on.png");
    // The visible icon has to carry the configured 0.8 and the other one 0; no icon may be left at
    // another value after the tap.
    for (const auto& icon : static_cast<display::Group*>(snd)->children()) {
        EXPECT_TRUE(icon->alpha == 0 || icon->alpha == 0.8);
    }

    // 0.4 counts as on: off, then full volume (not back to 0.4); the music switch keeps its 0.
    qd::App& b = open(
        [](qd::App& a) {
            a.setProp("sndVol", 0.4);
            a.setProp("sndVolMusic", 0);
        },
        with(baseSettings(), os));
    // The second open() built a new panel, so the switch and its centre are looked up again.
    snd = switchOf("snd");
    EXPECT_EQ(shownIcon(*snd), "qd/img/ui/settings-sound-on.png");
    EXPECT_EQ(shownIcon(*switchOf("music")), "qd/img/ui/settings-music-off.png");
    at = centre(*snd);
    host.tap(at.x, at.y);
    EXPECT_EQ(b.getProp("sndVol"), Value(0));
    EXPECT_EQ(b.getProp("sndVolMusic"), Value(0));
    // The second tap completes the cycle 0.4, 0, 1: the earlier volume is not remembered. The
    // audio object must report the new volume too, not just the property.
    host.tap(at.x, at.y);
    EXPECT_EQ(b.getProp("sndVol"), Value(1));
    EXPECT_EQ(b.audio->getVolume(), 1);
}

TEST_F(SettingsOverlay, ButtonsOpenTheirOverlays) {
    // An empty scene is enough, because the test looks only at the name of the shown overlay.
    // Registering before open() matters: names that are already taken are kept when the app loads.
    struct Overlay : scene::Scene {};
    for (const char* name : {"qd.ui.overlay-help", "qd.ui.overlay-store"}) {
        scene::registerScene(name, [] { return std::make_unique<Overlay>(); });
    }
    const Value settings = with(baseSettings(), {{"overlaySettings",
                                                  {{"hideAbout", true},
                                                   {"helpButtonText", "Help"},
                                                   {"helpButtonOverlay", "qd.ui.overlay-help"},
                                                   {"storeBtnText", "Store"}}}});
    // The hidden About button takes no taps.
    open({}, settings);
    // The button is invisible but still laid out, so it has a centre to tap; the overlay must stay
    // the settings panel.
    auto about = centre(*button("About Quendle"));
    host.tap(about.x, about.y);
    host.advance(500);
    EXPECT_EQ(scene::overlayName(), "qd.ui.overlay-settings");

    // Help without helpButtonFunc: the named overlay.
    auto help = centre(*button("Help"));
    host.tap(help.x, help.y);
    host.advance(500);
    EXPECT_EQ(scene::overlayName(), "qd.ui.overlay-help");

    // With helpButtonFunc the hook runs instead.
    int calls = 0;
    // The hook counts its call and returns true in one expression. A count of exactly 1 and an
    // unchanged overlay name show that the hook ran and that the named overlay was not opened as
    // well.
    open([&](qd::App& a) { a.custui.helpButtonFunc = [&](const engine::input::TapEvent&) { return ++calls > 0; }; },
         settings);
    help = centre(*button("Help"));
    host.tap(help.x, help.y);
    host.advance(500);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene::overlayName(), "qd.ui.overlay-settings");

    // The settings panel is still up because the hook opened nothing, so this tap can use it
    // without another open().
    auto store = centre(*button("Store"));
    host.tap(store.x, store.y);
    host.advance(500);
    EXPECT_EQ(scene::overlayName(), "qd.ui.overlay-store");
}

// Only checks that an image is produced for each panel; the pictures are not compared with
// anything here. The links record adds two labelled entries that no other test in this file sets.
TEST_F(SettingsOverlay, Screenshots) {
    const Value settings = with(baseSettings(),
                                {{"overlaySettings",
                                  {{"sndVol", true},
                                   {"musicVol", true},
                                   {"rateButtonText", "Rate this app"},
                                   {"links",
                                    {{"privacy", {{"label", "Privacy"}, {"link", "https://x.test/p"}}},
                                     {"terms", {{"label", "Terms"}, {"link", "https://x.test/t"}}}}}}}});
    open({}, settings);
    EXPECT_FALSE(host.screenshot("settings-overlay").empty());

    open(
        [](qd::App& a) {
            a.custui.settingsExtraButtons = [&a](display::Container& c,
                                                 const qd::SettingsPlacement& p) -> display::Handle {
                qd::ButtonOptions o;
                o.w = p.width;
                o.x = p.x;
                // The hook may add several buttons but returns one handle, that of the last, so
                // that the panel can go on below it.
                display::Handle last;
                const auto style = qd::ButtonStyle::fromJson(a.style["button"]["b1"]);
                double y = p.y;
                for (const char* caption : {"About Brevola", "Set Remote", "Delete Account"}) {
                    // The step is added before each button, so the first does not cover the
                    // panel's last one: with a step of 37 the three stand 37, 74 and 111 below it.
                    y += p.btnspace;
                    o.y = y;
                    last = a.ui->newButton(c, caption, style, o).object;
                }
                return last;
            };
        },
        settings);
    EXPECT_FALSE(host.screenshot("settings-overlay-extra").empty());
}

}  // namespace
