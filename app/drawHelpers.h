#pragma once
// Drawing helpers the app's screens share: white texts and images placed in
// one call, colours from hex text.

#include <memory>
#include <string>
#include <string_view>

#include "engine/display/display.h"
#include "qd/app-utils.h"

namespace brevola::draw {

inline engine::display::Color hex(std::string_view h) { return qd::AppUtils::hexToRGB(h); }

// A white text at (x, y); left or right alignment anchors it at that edge.
// wrap > 0 breaks its lines at that width.
inline std::shared_ptr<engine::display::Text> addText(
    engine::display::Group& parent, const std::string& text, const std::string& font, double size, double x, double y,
    double alpha = 1, engine::display::TextAlign align = engine::display::TextAlign::Center, double wrap = 0) {
    return qd::whiteText(parent, text, font, size, x, y, alpha, align, wrap);
}

// The alignment that goes with an anchor: 0 left, 1 right, anything else centred.
inline engine::display::TextAlign alignForAnchor(double anchorX) {
    if (anchorX == 0) return engine::display::TextAlign::Left;
    if (anchorX == 1) return engine::display::TextAlign::Right;
    return engine::display::TextAlign::Center;
}

inline std::shared_ptr<engine::display::Image> addImage(engine::display::Group& parent, const std::string& path,
                                                        double x, double y, double w, double h, double alpha = 1) {
    auto image = parent.addImage(path, w, h);
    image->x = x;
    image->y = y;
    image->alpha = alpha;
    return image;
}

}  // namespace brevola::draw
