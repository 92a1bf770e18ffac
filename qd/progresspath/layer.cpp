/*
 * Turns the layers and objects of a Tiled map into elements that hold a vertical extent in map
 * pixels and a render function, so that a display object is made just while it is needed. The
 * create functions add the map's offset in the stack and pick the render function; they draw
 * nothing. The scene's render() later calls that function with the map group, the entity group and
 * the state, and keeps a weak handle to what comes back. A render function that cannot draw
 * returns nullptr, which leaves the element without a display object, so the next render pass in
 * range tries again.
 */
#include "qd/progresspath/layer.h"

#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/progresspath/pathsceneinfinite.h"
#include "qd/progresspath/pathutils.h"
#include "qd/util/values.h"

namespace qd::progresspath {

namespace display = engine::display;
using values::member;
using values::numberOr;
using values::toNumberOr;

// The extent comes from the layer's height property, not from the picture: with offset 1280,
// offsety 64 and height 640 the element spans 1344 to 1984. Without that property, top and bottom
// coincide.
PathElementPtr createImageLayer(const Value& layer, double offset, const std::string& mapdir) {
    auto e = std::make_shared<PathElement>();
    e->layer = layer;
    e->mapdir = mapdir;
    e->x = 0;
    e->top = offset + numberOr(layer, "offsety", 0);
    e->bottom = e->top + toNumberOr(getprop(layer, "height"), 0);
    e->w = toNumberOr(getprop(layer, "width"), 0);
    e->render = renderBkImage;
    return e;
}

// Here top is the y at which the object gets placed, half its height above the record's y, and
// bottom is the record's y. With offset 1000, x 100, y 300, width 40 and height 60 this gives x
// 120, top 1270 and bottom 1300.
PathElementPtr createMapElement(MapObjectPtr object, double offset, const std::shared_ptr<display::Group>& group) {
    auto e = std::make_shared<PathElement>();
    const Value& o = object->record;
    e->x = numberOr(o, "x", 0) + numberOr(o, "width", 0) / 2;
    e->top = offset + numberOr(o, "y", 0) - numberOr(o, "height", 0) / 2;
    e->bottom = e->top + numberOr(o, "height", 0) / 2;
    e->object = std::move(object);
    // Held weakly: the element does not keep the group alive, and renderMapElem skips the
    // insertion once it is gone.
    e->group = group;
    e->render = renderMapElem;
    return e;
}

// The branch must agree with renderImageElem, which sets the bottom-left anchor for tile images on
// the same "rotation" test; changing one side alone would shift rotated tiles.
PathElementPtr createImageElement(MapObjectPtr object, double offset) {
    auto e = std::make_shared<PathElement>();
    const Value& o = object->record;
    if (o.contains("rotation")) {
        // Tile objects that carry a rotation are placed by their bottom-left corner.
        e->x = numberOr(o, "x", 0);
        e->top = offset + numberOr(o, "y", 0);
        e->bottom = e->top + numberOr(o, "height", 0);
    } else {
        e->x = numberOr(o, "x", 0) + numberOr(o, "width", 0) / 2;
        e->top = offset + numberOr(o, "y", 0) - numberOr(o, "height", 0) / 2;
        e->bottom = e->top + numberOr(o, "height", 0) / 2;
    }
    e->object = std::move(object);
    e->render = renderImageElem;
    return e;
}

// Anchors of 0 make x and y mean the top-left corner, so the picture starts exactly at the
// element's top.
display::Handle renderBkImage(PathElement& element, display::Group& mapGroup, display::Group&, PathState&) {
    const std::string name = imagePath(values::toText(member(element.layer, "image")), element.mapdir);
    auto image = mapGroup.addImage(displayPath(name).value_or(name), toNumberOr(getprop(element.layer, "width"), 0),
                                   toNumberOr(getprop(element.layer, "height"), 0));
    image->anchorX = image->anchorY = 0;
    image->x = 0;
    image->y = element.top;
    return image;
}

display::Handle renderMapElem(PathElement& element, display::Group&, display::Group&, PathState& state) {
    if (!element.object || !state.mapdisplay || !state.mapdisplay->get) return nullptr;
    // Has to precede get, since the host reads the map of the object from the state.
    state.levelDefinition = element.object->levelDefinition;
    display::Handle object = state.mapdisplay->get(*element.object, state);
    if (!object) return nullptr;
    object->x = element.x;
    object->y = element.top;
    if (auto group = element.group.lock()) group->insert(object);
    return object;
}

display::Handle renderImageElem(PathElement& element, display::Group&, display::Group& entityGroup, PathState&) {
    if (!element.object) return nullptr;
    const Value& o = element.object->record;
    if (values::toText(member(o, "type")) == "sprite") {
        auto file = findfile(values::toText(getprop(o, "img")), element.object->mapdir);
        if (!file) return nullptr;
        // At least one frame, so a missing, zero or negative count still gives a usable grid and
        // sequence.
        const int frames = std::max(1, static_cast<int>(toNumberOr(getprop(o, "frames"), 1)));
        // One number serves as both width and height of a frame, so sprite frames are square.
        const double size = toNumberOr(getprop(o, "size"), 0);
        auto sheet = display::ImageSheet::grid(file->path, size, size, frames);
        display::Sprite::Sequence seq{.name = "ani",
                                      .start = 1,
                                      .count = frames,
                                      .time = toNumberOr(getprop(o, "time"), 1000),
                                      .loopCount = 5000};
        auto sprite = display::make<display::Sprite>(&entityGroup, sheet, std::vector{seq}, size, size);
        if (auto scale = values::toNumber(getprop(o, "scale"))) sprite->xScale = sprite->yScale = *scale;
        sprite->x = element.x;
        sprite->y = element.top;
        sprite->play();
        return sprite;
    }
    // Needed from here on only: a sprite names its own file, while a tile is looked up by gid in
    // the map the object lies on.
    if (!element.object->levelDefinition) return nullptr;
    auto sheet = getTile(*element.object->levelDefinition, static_cast<int>(numberOr(o, "gid", 0)));
    if (!sheet) return nullptr;
    auto image = display::make<display::Image>(&entityGroup, sheet, 1, numberOr(o, "width", 0),
                                               numberOr(o, "height", 0));
    image->x = element.x;
    image->y = element.top;
    if (o.contains("rotation")) {
        image->anchorX = 0;
        image->anchorY = 1;
        image->rotation = numberOr(o, "rotation", 0);
    }
    return image;
}

// With folder "maps/a/" and name "star.png" it tries "maps/a/star.png", then "star.png"; the first
// hit wins. No separator is put between the two, so the folder must already end in "/", as
// scanmaps ensures. Without an app, or with an empty name, nothing is found.
std::optional<FoundFile> findfile(const std::string& name, const std::string& folder) {
    App* a = loadedApp();
    if (!a || !a->utils || name.empty()) return std::nullopt;
    for (const std::string& candidate : {folder + name, name}) {
        if (auto base = a->utils->getFileDir(candidate, true)) {
            return FoundFile{candidate, displayPath(candidate).value_or(candidate), *base};
        }
    }
    return std::nullopt;
}

}  // namespace qd::progresspath
