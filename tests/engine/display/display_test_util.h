#pragma once
// Helpers of the display tests: pictures made with the engine itself and
// written on the fly into a resource folder.
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "support/test_support.h"

namespace displaytest {

struct Patch {
    double x, y, w, h;
    engine::display::Color color;
};

// A w x h PNG (pixels) of `background` with coloured patches, at dir/name.
inline bool writePng(const std::string& dir, const std::string& name, int w, int h, engine::display::Color background,
                     const std::vector<Patch>& patches = {}) {
    engine::display::Group picture;
    auto bg = picture.addRect(w / 2.0, h / 2.0, w, h);
    bg->setFillColor(background);
    for (const auto& p : patches) picture.addRect(p.x + p.w / 2, p.y + p.h / 2, p.w, p.h)->setFillColor(p.color);
    return engine::display::writeObjectPng(picture, dir + "/" + name, 1);
}

constexpr engine::display::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

// Points the resource folder at a fresh folder for one test and back afterwards.
class ResourceFolder {
public:
    explicit ResourceFolder(const std::string& name)
        : previous_(engine::display::resourceDir()), dir_(testsupport::freshDir(name)) {
        engine::display::setResourceDir(dir_);
    }
    ~ResourceFolder() { engine::display::setResourceDir(previous_); }
    const std::string& dir() const { return dir_; }

private:
    std::string previous_, dir_;
};

}  // namespace displaytest
