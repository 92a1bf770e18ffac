// The stage, the content area and the resource folder.
#include "engine/display/stage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/display/detail/textures_qt.h"

#ifndef BREVOLA_ASSET_DIR
#define BREVOLA_ASSET_DIR "assets"
#endif

namespace engine::display {

Stage::Stage() {
    root_ = std::make_shared<Group>();
    root_->name = "root";
    // The layers are made in drawing order: the painter goes through children in list order, so
    // overlay covers scenes and top covers both.
    scenes_ = make<Group>(root_.get());
    scenes_->name = "scenes";
    overlay_ = make<Group>(root_.get());
    overlay_->name = "overlay";
    top_ = make<Group>(root_.get());
    top_->name = "top";
}

// Empties the three layers but keeps the layer groups themselves in the root.
void Stage::clear() {
    scenes_->clear();
    overlay_->clear();
    top_->clear();
}

Stage& stage() {
    static Stage s;
    return s;
}

// ---- content area ---------------------------------------------------------------

namespace {
ContentArea& area() {
    static ContentArea a;
    return a;
}

void recompute() {
    ContentArea& a = area();
    if (a.width <= 0) a.width = 320;
    if (a.height <= 0) a.height = 480;
    // If either pixel size isn't positive, both fall back to the design size, giving a scale of 1.
    if (a.pixelWidth <= 0 || a.pixelHeight <= 0) {
        a.pixelWidth = a.width;
        a.pixelHeight = a.height;
    }
    // The smaller ratio makes the whole design area fit, and the other direction shows extra
    // content. A 320 by 480 design on 720 by 960 pixels gives min(2.25, 2) = 2, a visible width of
    // 360 and a screenOriginX of -20.
    a.scale = std::min(a.pixelWidth / a.width, a.pixelHeight / a.height);
    a.visibleWidth = a.pixelWidth / a.scale;
    a.visibleHeight = a.pixelHeight / a.scale;
    a.screenOriginX = (a.width - a.visibleWidth) / 2;
    a.screenOriginY = (a.height - a.visibleHeight) / 2;
    // Every recompute resets the safe area to the visible area, so setSafeArea must be called
    // after the size setters.
    a.safeX = a.screenOriginX;
    a.safeY = a.screenOriginY;
    a.safeWidth = a.visibleWidth;
    a.safeHeight = a.visibleHeight;
}
}  // namespace

const ContentArea& contentArea() { return area(); }

void setDesignSize(double width, double height) {
    area().width = width;
    area().height = height;
    recompute();
}

void setScreenSize(double pixelWidth, double pixelHeight) {
    area().pixelWidth = pixelWidth;
    area().pixelHeight = pixelHeight;
    recompute();
}

void setSafeArea(double x, double y, double width, double height) {
    ContentArea& a = area();
    a.safeX = x;
    a.safeY = y;
    a.safeWidth = width;
    a.safeHeight = height;
}

// ---- resources --------------------------------------------------------------------

namespace {
std::string& resourceFolder() {
    // The environment is read once, at first use; an empty variable counts as unset.
    static std::string dir = [] {
        const char* env = std::getenv("BREVOLA_RESOURCES");
        return std::string(env && *env ? env : BREVOLA_ASSET_DIR);
    }();
    return dir;
}

std::map<std::pair<std::string, int>, std::string>& resolvedPaths() {
    static std::map<std::pair<std::string, int>, std::string> m;
    return m;
}

std::string withSuffix(const std::string& path, const std::string& suffix) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

bool exists(const std::string& resourcePath) {
    std::error_code ec;
    std::filesystem::path p(resourcePath);
    if (p.is_relative()) p = std::filesystem::path(resourceFolder()) / p;
    // With ec, file system errors give false instead of an exception.
    return std::filesystem::is_regular_file(p, ec);
}
}  // namespace

void setResourceDir(const std::string& dir) {
    if (dir == resourceFolder()) return;
    resourceFolder() = dir;
    // Resolved paths tell which files the old folder had, so they must be dropped with it.
    resolvedPaths().clear();
    textures::clear();
}

const std::string& resourceDir() { return resourceFolder(); }

std::string resolveImagePath(const std::string& path) {
    if (path.empty()) return {};
    double scale = contentArea().imageScale();
    // An imageScale of 2.5 gives tier 2, and 3 gives tier 4. The loop tries the largest variant
    // first, so tier 4 falls back from @4x to @2x and then to the plain file.
    int tier = scale >= 3 ? 4 : scale >= 2 ? 2 : 1;
    auto key = std::make_pair(path, tier);
    auto& cache = resolvedPaths();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::string found;
    for (int factor : {4, 2}) {
        if (factor > tier) continue;
        std::string candidate = withSuffix(path, "@" + std::to_string(factor) + "x");
        if (exists(candidate)) {
            found = candidate;
            break;
        }
    }
    if (found.empty() && exists(path)) found = path;
    if (!found.empty()) cache[key] = found;  // a missing file may still appear
    return found;
}

}  // namespace engine::display
