#pragma once
// The engine configuration: what the engine is set to before the app's start
// script runs. The content area is 320 x 480 units, portrait, scaled uniformly
// to fit the screen with bars where the aspect differs (letterbox); frames
// come 30 times a second; an image "a@2x.png" is used from a content scale of
// 2 and "a@4x.png" from 3 (the engine's image lookup, engine/display/stage.h).

#include <string>
#include <vector>

namespace brevola::config {

struct ImageVariant {
    std::string suffix;  // put before the file's extension
    double fromScale;    // used from this content scale factor on
};

struct BuildInfo {
    std::string name = "Brevola";
    std::string version = "2.26";
    std::string mode = "release";
    int buildNumber = 1;
};

struct EngineConfig {
    double contentWidth = 320;
    double contentHeight = 480;
    std::string scale = "letterbox";
    std::string orientation = "portrait";
    int fps = 30;
    std::vector<ImageVariant> imageVariants{{"@2x", 2}, {"@4x", 3}};
    std::vector<std::string> notificationTypes{"badge", "sound", "alert"};  // Apple devices
    BuildInfo build;
};

const EngineConfig& engineConfig();

// Puts the configuration in force: the content area and the frame rate.
// Hosts call it before the start script.
void applyEngineConfig(const EngineConfig& config = engineConfig());

}  // namespace brevola::config
