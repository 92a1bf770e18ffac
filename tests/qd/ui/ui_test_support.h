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

namespace uitest {

using qd::Value;
namespace display = engine::display;

inline Value appStyle() {
    const Value txt = {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"color", "ffffff"}};
    return {{"font", {{"h1", txt}, {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "10"}, {"color", "ffffff"}}}}},
            {"button",
             {{"b1", {{"type", "rect"}, {"color", "ffffff"}, {"radius", 4}, {"height", 35}, {"opacity", 0.2},
                      {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"alpha", 1}, {"color", "ffffff"}}}}},
              {"level", {{"radius", 2}, {"color", "333333"}, {"size", 60}, {"ico", {{"color", "ffffff"}}}}}}},
            {"panel",
             {{"p1", {{"type", "rect"},
                      {"bgColor", "252525"},
                      {"bgTitleColor", "930391"},
                      {"radius", 2},
                      {"fill", {{"color", "000000"}, {"alpha", 0.9}}},
                      {"txTitle", {{"font", "Kanit-Regular.ttf"}, {"size", "15"}, {"color", "ffffff"}}},
                      {"tx", txt},
                      {"txLabel", {{"font", "Kanit-Regular.ttf"}, {"size", "14"}, {"color", "dfdfdf"}}}}}}}};
}

inline Value baseSettings() {
    return {{"quendleName", "Brevola Mobile"}, {"quendleId", "brevola"}, {"version", "2.26"},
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

inline void walk(display::DisplayObject& o, const std::function<void(display::DisplayObject&)>& fn) {
    fn(o);
    if (auto* g = dynamic_cast<display::Group*>(&o)) {
        for (const auto& c : g->children()) walk(*c, fn);
    }
}

// Every text object below root showing exactly `text`.
inline std::vector<display::Text*> findTexts(display::DisplayObject& root, const std::string& text) {
    std::vector<display::Text*> out;
    walk(root, [&](display::DisplayObject& o) {
        if (auto* t = dynamic_cast<display::Text*>(&o); t && t->text() == text) out.push_back(t);
    });
    return out;
}

inline display::Text* findText(display::DisplayObject& root, const std::string& text) {
    auto all = findTexts(root, text);
    return all.empty() ? nullptr : all.front();
}

inline std::vector<display::Image*> findImages(display::DisplayObject& root, const std::string& path) {
    std::vector<display::Image*> out;
    walk(root, [&](display::DisplayObject& o) {
        if (auto* i = dynamic_cast<display::Image*>(&o); i && i->path() == path) out.push_back(i);
    });
    return out;
}

// The centre of an object in content coordinates.
inline display::Point centre(const display::DisplayObject& o) {
    auto b = o.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

}  // namespace uitest
