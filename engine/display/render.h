#pragma once
// Painting and capture. One renderer paints the tree; the desktop host paints
// it into its window, tests write it to PNG files.

#include <memory>
#include <string>

#include "engine/display/display.h"

namespace engine::display {

// Paints the whole stage at the screen's pixel size into a PNG; false on failure.
bool writeStagePng(const std::string& file);
// Paints one object (and its children) into a PNG at `scale` pixels per unit.
bool writeObjectPng(const DisplayObject& object, const std::string& file, double scale = 2);
// The same as JPEG files at the screen's pixel scale; quality 0..1. False on failure.
bool writeStageJpeg(const std::string& file, double quality);
// An object's JPEG at `scale` pixels per unit; 0: the screen's pixel scale.
bool writeObjectJpeg(const DisplayObject& object, const std::string& file, double quality, double scale = 0);

// Captures the stage (or an object) as it looks now into a new image object,
// inserted into `parent` (may be nullptr). The image is sized in content
// units: the visible area for the stage, the object's bounds otherwise, and
// centred where the captured area was.
std::shared_ptr<Image> captureStage(Group* parent);
std::shared_ptr<Image> captureObject(const DisplayObject& object, Group* parent);

// Bytes of decoded pictures held now: the image files in use (and those kept
// for later up to a budget), the captures still in use and their tinted and
// blurred variants.
double textureBytes();
// The bytes of decoded image files kept for later while no image uses them
// (32 MiB unless set; tests set less); returns the previous budget.
double setKeptUnusedTextureBytes(double bytes);

// A picture of the screen's pixel size, kept from frame to frame, that the
// stage is painted into as a window's frame would be (the painter's benchmarks).
class StageFrame {
public:
    StageFrame(int pixelWidth, int pixelHeight);
    ~StageFrame();
    StageFrame(const StageFrame&) = delete;
    StageFrame& operator=(const StageFrame&) = delete;
    // Paints the whole stage into the picture.
    void paint();

private:
    struct Picture;
    std::unique_ptr<Picture> picture_;
};

// Colour of the pixel at content point (x, y) of the stage as it would be painted now (tests).
Color stagePixel(double x, double y);

}  // namespace engine::display
