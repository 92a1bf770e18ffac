#pragma once
// Scene chrome and the screen helpers the app's screens share: the records
// the builders return and the screen measures they place things by. The
// builders themselves are operations of the shell (app/main-ui.h).
//
// Positions are content units; an object's position is its centre unless an
// edge is named; rotations are degrees, clockwise.

#include <memory>
#include <optional>
#include <string>

#include "engine/display/display.h"
#include "engine/scene/scenes.h"

namespace brevola {

// The screen in content units, as the platform reports it now.
struct ScreenMeasures {
    double cx = 160, cy = 240;  // centre of the content area
    double Wv = 320, Hv = 480;  // the visible screen's width and height
    double left = 0, top = 0;   // its left and top edges
    double safeTop = 0;         // top edge of the part no notch or status area covers
    static ScreenMeasures current();
};

// The header band setupScene returns (a black rectangle, Wv x 50, at opacity
// 0.01) and what lies in it.
struct SceneHeader {
    std::shared_ptr<engine::display::Rect> band;
    std::shared_ptr<engine::display::Container> cc;  // clips the title and subtitle
    std::shared_ptr<engine::display::Text> t1;       // the title
    std::shared_ptr<engine::display::Text> t2;       // the subtitle; null without one
    std::shared_ptr<engine::display::Text> sname;    // the same object as t2
    std::optional<double> gox;                       // the subtitle's resting x inside cc
};

// What the button builders return: the clipping group, its rectangle (`butt`,
// which callers tint) and its label (`tx`). Callers attach the tap handler to
// the group.
class ButtonGroup : public engine::display::Container {
public:
    using Container::Container;
    std::shared_ptr<engine::display::DisplayObject> butt;
    std::shared_ptr<engine::display::Text> tx;
};

// The three-step workflow diagram's parts that callers restyle.
struct FlowDiagram {
    std::shared_ptr<engine::display::Text> tx1, tx2, tx3;  // the step captions
    std::shared_ptr<engine::display::Image> step1;         // the phone
    std::shared_ptr<engine::display::Image> step2;         // the first computer
    std::shared_ptr<engine::display::Image> step2ani;      // the small logo on it
};

// One drifting light of addRectAni: a rectangle that remembers its button.
class LightRect : public engine::display::Rect {
public:
    LightRect(double w, double h) : Rect(w, h) {}
    engine::display::WeakHandle<engine::display::DisplayObject> butt;
    bool started = false;  // the first run draws an initial delay, later ones none
};

// A scene of the background and a header with `title` as title and subtitle,
// nothing else; the header's default back handler leads home.
std::unique_ptr<engine::scene::Scene> makeTitleOnlyScene(std::string title);

}  // namespace brevola
