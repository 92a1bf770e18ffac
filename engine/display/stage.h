#pragma once
// The stage and the content area.
//
// The stage is the root of the display tree. Its layers, bottom to top:
// scenes (each scene's view), overlay (the shown overlay's view), top (alerts,
// busy screens: above every scene and overlay).
//
// The content area is the design area (320 x 480 by default) scaled uniformly
// to fit the screen ("letterBox"); the visible area is the whole screen in
// content units, centred on the design area, so it is at least the design
// area. screenOriginX/Y are the content coordinates of the screen's top-left
// corner (negative when the screen is wider/taller than the design aspect).

#include <memory>
#include <string>

#include "engine/display/display.h"

namespace engine::display {

struct ContentArea {
    double width = 320, height = 480;            // the design area
    double pixelWidth = 640, pixelHeight = 960;  // the screen in pixels
    double scale = 2;                            // pixels per content unit
    double screenOriginX = 0, screenOriginY = 0;
    double visibleWidth = 320, visibleHeight = 480;
    // The safe area (content coordinates and size); the visible area unless the host says otherwise.
    double safeX = 0, safeY = 0, safeWidth = 320, safeHeight = 480;
    // The content scale factor that picks image variants ("@2x" from 2, "@4x" from 3).
    double imageScale() const { return scale; }
    double centerX() const { return width / 2; }
    double centerY() const { return height / 2; }
};

class Stage {
public:
    Stage();
    Group& root() { return *root_; }
    Group& scenes() { return *scenes_; }
    Group& overlay() { return *overlay_; }
    Group& top() { return *top_; }
    std::shared_ptr<Group> scenesHandle() { return scenes_; }
    std::shared_ptr<Group> overlayHandle() { return overlay_; }
    std::shared_ptr<Group> topHandle() { return top_; }
    // Removes every object of every layer.
    void clear();

private:
    std::shared_ptr<Group> root_, scenes_, overlay_, top_;
};

Stage& stage();

const ContentArea& contentArea();
// Host side: the design size and the screen's pixel size; recomputes the rest.
void setDesignSize(double width, double height);
void setScreenSize(double pixelWidth, double pixelHeight);
// Host side: the safe area in content coordinates.
void setSafeArea(double x, double y, double width, double height);

// The resource folder images, fonts and local pages are read from.
void setResourceDir(const std::string& dir);
const std::string& resourceDir();
// The resource path of the best variant of an image for the current scale
// ("img/a@2x.png" for "img/a.png" at scale 2 when it exists), or "" when none exists.
std::string resolveImagePath(const std::string& path);

}  // namespace engine::display
