#pragma once
// Shared set-up of the framework screen tests: the app's styles, a home
// scene to show overlays over, and lookups in the display tree.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "support/display_query.h"

namespace uitest {

using qd::Value;
namespace display = engine::display;

inline Value appStyle() {
    const Value txt = {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"color", "ffffff"}};
    return {{"font", {{"h1", txt}, {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "10"}, {"color", "ffffff"}}}}},
            {"button",
             {{"b1",
               {{"type", "rect"},
                {"color", "ffffff"},
                {"radius", 4},
                {"height", 35},
                {"opacity", 0.2},
                {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"alpha", 1}, {"color", "ffffff"}}}}},
              {"level", {{"radius", 2}, {"color", "333333"}, {"size", 60}, {"ico", {{"color", "ffffff"}}}}}}},
            {"panel",
             {{"p1",
               {{"type", "rect"},
                {"bgColor", "252525"},
                {"bgTitleColor", "930391"},
                {"radius", 2},
                {"fill", {{"color", "000000"}, {"alpha", 0.9}}},
                {"txTitle", {{"font", "Kanit-Regular.ttf"}, {"size", "15"}, {"color", "ffffff"}}},
                {"tx", txt},
                {"txLabel", {{"font", "Kanit-Regular.ttf"}, {"size", "14"}, {"color", "dfdfdf"}}}}}}}};
}

inline Value baseSettings() {
    return {{"quendleName", "Brevola Mobile"},
            {"quendleId", "brevola"},
            {"version", "2.26"},
            {"device", {{"orientation", "portrait"}}}};
}

// A fresh application object with the app's styles and the given settings,
// standing on a plain home scene "main-intro".
inline qd::App& freshApp(const Value& settings = baseSettings()) {
    qd::resetApp();
    qd::App& a = qd::app();
    a.settings = settings;
    a.setStyles(appStyle());
    a.ui->setApp(a);
    struct Plain : engine::scene::Scene {};
    engine::scene::registerScene("main-intro", [] { return std::make_unique<Plain>(); });
    engine::scene::gotoScene("main-intro");
    return a;
}

using testsupport::findImages;
using testsupport::findText;
using testsupport::findTexts;
using testsupport::walk;

// The centre of an object in content coordinates.
inline display::Point centre(const display::DisplayObject& o) { return testsupport::centreOf(o); }

}  // namespace uitest
