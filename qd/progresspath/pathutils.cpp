/*
 * Reads Tiled maps and their tilesets as JSON and turns tile ids into sheets, images and sprites
 * for a path map or a host game's own renderer. A renderer first calls loadTileSheets to get one
 * TileInfo per global id, then hands an info to resolveForKey, which builds the display object and
 * fills in a missing sheet. loadLayers makes the layer groups and leaves their contents to
 * callbacks installed through setHostLayerModule. Two pieces of state outlive the calls, the
 * sheets kept by image path and the installed host module. File names pass through the app's
 * utilities, so without a loaded app the reads give null and the tilesets are passed over.
 */
#include "qd/progresspath/pathutils.h"

#include "engine/storage/files.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/progresspath/layer.h"
#include "qd/progresspath/pathsceneinfinite.h"
#include "qd/util/values.h"

namespace qd::progresspath {

namespace display = engine::display;
namespace storage = engine::storage;
using values::member;
using values::numberOr;
using values::textOr;
using values::toNumberOr;

namespace {

// A function-local static is built on first use, so a caller running during static start-up still
// finds a constructed map.
std::map<std::string, std::shared_ptr<display::ImageSheet>>& sheets() {
    static std::map<std::string, std::shared_ptr<display::ImageSheet>> cache;
    return cache;
}

std::shared_ptr<HostLayerModule>& hostLayer() {
    static std::shared_ptr<HostLayerModule> module;
    return module;
}

// ".tsx" read as ".json".
std::string jsonSource(std::string source) {
    // Only the last ".tsx" is replaced, and a source without one passes unchanged, so a map that
    // already names ".json" files works too.
    if (auto at = source.rfind(".tsx"); at != std::string::npos) source.replace(at, 4, ".json");
    return source;
}

// Gives null both when no app is loaded and when no folder holds the file. Callers rely on this to
// try another place or to skip the tileset.
Value readJson(const std::string& name) {
    App* a = loadedApp();
    if (!a || !a->utils || !a->utils->getFileDir(name, true)) return nullptr;
    return a->utils->loadJsonFile(name);
}

// Falls back to the bare name when no folder holds the file, so the display call still receives a
// path.
std::string displayPathOr(const std::string& name) { return displayPath(name).value_or(name); }

}  // namespace

Value getprop(const Value& record, std::string_view name) {
    const Value& props = member(record, "properties");
    if (!props.is_array()) return nullptr;
    for (const auto& p : props) {
        if (p.is_object() && textOr(p, "name") == name) return member(p, "value");
    }
    return nullptr;
}

std::string imagePath(const std::string& name, const std::string& mapFolder) {
    if (name.find("../") == std::string::npos) return mapFolder + name;
    std::string out = name;
    // Each search starts again from the front of the shortened text, so a "../" that forms when
    // its neighbours close up is removed as well. "../../img/tree.png" becomes "img/tree.png",
    // without the map's folder in front.
    for (auto at = out.find("../"); at != std::string::npos; at = out.find("../")) out.erase(at, 3);
    return out;
}

std::optional<std::string> displayPath(std::string_view name) {
    App* a = loadedApp();
    auto folder = a && a->utils ? a->utils->getFileDir(name, true) : std::nullopt;
    if (!folder) return std::nullopt;
    // Resource files keep their relative name, while a file in another folder needs the full path
    // from pathFor.
    if (*folder == storage::Folder::Resource) return std::string(name);
    return storage::pathFor(name, *folder);
}

std::string tilesetFileName(const std::string& source) {
    std::string name = jsonSource(source);
    // "../sets/trees.tsx" gives "trees.json". The folders can go because getTile looks in places
    // of its own choosing.
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    return name;
}

// Walks the tilesets in map order and returns at the first tile whose firstgid plus local id
// equals `gid`: with firstgid 101, local id 4 answers to 105. Tilesets that hold no "tiles" list
// are skipped, so tiles cut from a single sheet are not found here.
std::shared_ptr<display::ImageSheet> getTile(const PathMap& map, int gid) {
    const Value& tilesets = member(map.map, "tilesets");
    if (!tilesets.is_array()) return nullptr;
    for (const auto& ts : tilesets) {
        const std::string name = tilesetFileName(textOr(ts, "source"));
        Value file = readJson(map.mapdir + name);
        // The map's own folder comes first; "levels/" is tried only when that read gave nothing.
        if (file.is_null()) file = readJson("levels/" + name);
        const Value& tiles = member(file, "tiles");
        if (!tiles.is_array()) continue;  // one sheet, or nothing read
        const double firstgid = numberOr(ts, "firstgid", 0);
        for (const auto& tile : tiles) {
            // A tile without an id counts as -1e9, which pushes the sum far below real global ids,
            // so it cannot match by accident.
            if (firstgid + numberOr(tile, "id", -1e9) != gid) continue;
            const std::string path = displayPathOr(imagePath(textOr(tile, "image"), map.mapdir));
            const double w = numberOr(tile, "imagewidth", 0);
            const double h = numberOr(tile, "imageheight", 0);
            return std::make_shared<display::ImageSheet>(path, std::vector<display::ImageSheet::Frame>{{0, 0, w, h}});
        }
    }
    return nullptr;
}

TileInfoMap loadTileSheets(const std::string& folder, const TileContext& context) {
    TileInfoMap out;
    const Value& tilesets = member(context.config, "tilesets");
    if (!tilesets.is_array()) return out;
    for (const auto& ts : tilesets) {
        // Unlike getTile, this keeps the folders in the source and looks in `folder` alone.
        const Value file = readJson(folder + jsonSource(textOr(ts, "source")));
        if (!file.is_object()) continue;
        const int firstgid = static_cast<int>(numberOr(ts, "firstgid", 0));
        if (const Value& tiles = member(file, "tiles"); tiles.is_array()) {
            for (const auto& tile : tiles) {
                TileInfo info;
                info.tile = tile;
                // A tile of type "sprite" takes its image, frame count, cell size and duration
                // from custom properties; other tiles use the record's own image fields. Neither
                // kind gets a sheet yet: resolveForKey makes it from `image` when the tile is
                // first needed.
                if (textOr(tile, "type") == "sprite") {
                    info.image = folder + values::toText(getprop(tile, "img"));
                    info.frames = static_cast<int>(toNumberOr(getprop(tile, "frames"), 1));
                    // One "size" serves both sides, so animation cells are square.
                    info.width = info.height = toNumberOr(getprop(tile, "size"), 0);
                    info.time = toNumberOr(getprop(tile, "time"), 1000);
                    if (auto s = values::toNumber(getprop(tile, "scale"))) info.scale = *s;
                    info.sprite = true;
                    info.spriteSeq = {
                        .name = "ani", .start = 1, .count = info.frames, .time = info.time, .loopCount = 5000};
                } else {
                    info.image = folder + textOr(tile, "image");
                    info.numFrames = 1;
                    info.width = numberOr(tile, "imagewidth", 0);
                    info.height = numberOr(tile, "imageheight", 0);
                    info.frames = 1;
                    info.frame = 1;
                }
                // Global id is firstgid plus the zero-based local id. When two tiles land on the
                // same id, the later one replaces the earlier.
                out[firstgid + static_cast<int>(numberOr(tile, "id", 0))] = std::move(info);
            }
            continue;
        }
        const double tw = numberOr(file, "tilewidth", 0), th = numberOr(file, "tileheight", 0);
        // Stops a division by zero below when the tileset gives no usable cell size.
        if (tw <= 0 || th <= 0) continue;
        const double iw = numberOr(file, "imagewidth", 0), ih = numberOr(file, "imageheight", 0);
        // The cell count is image area over cell area: a 256 by 128 image with 64 by 64 cells
        // gives 32768 / 4096 = 8 frames.
        const int frames = static_cast<int>(iw * ih / (tw * th));
        auto sheet = display::ImageSheet::grid(displayPathOr(folder + textOr(file, "image")), tw, th, frames);
        const int count = static_cast<int>(numberOr(file, "tilecount", 0));
        for (int i = 1; i <= count; ++i) {
            TileInfo info;
            info.sheet = sheet;
            info.frame = i;
            info.width = tw;
            info.height = th;
            // Frames count from 1 but the first tile has id firstgid, hence the -1: with firstgid
            // 10, frame 1 is stored under 10 and frame 8 under 17. The infos share one sheet.
            out[firstgid - 1 + i] = std::move(info);
        }
    }
    return out;
}

// Picks the kind of object in a fixed order: sprite, marker, debug text, plain image. The info is
// taken by reference because a sheet found or made here is stored in it, which spares later calls
// the lookup.
SpriteInfo resolveForKey(TileInfo& info) {
    if (!info.sheet && !info.text && !info.marker) {
        // The image path alone is the key, so the first tile resolved for a path fixes the cell
        // size and frame count that later tiles with that path receive.
        auto& cached = sheets()[info.image];
        if (!cached) {
            cached = display::ImageSheet::grid(displayPathOr(info.image), info.width, info.height,
                                               std::max(1, info.frames));
        }
        info.sheet = cached;
    }
    if (info.sprite) {
        auto sprite = display::make<display::Sprite>(nullptr, info.sheet, std::vector{info.spriteSeq}, info.width,
                                                     info.height);
        if (info.scale) sprite->xScale = sprite->yScale = *info.scale;
        sprite->play();
        // The size returned is the unscaled cell size, even when a scale was put on the sprite.
        return {sprite, info.width, info.height};
    }
    if (info.marker) {
        display::Handle object;
        if (info.thepath && info.obj) {
            // The level definition goes into the path record before the call, since `get` receives
            // that record.
            info.thepath->levelDefinition = info.levelDefinition;
            if (info.thepath->mapdisplay && info.thepath->mapdisplay->get) {
                object = info.thepath->mapdisplay->get(*info.obj, *info.thepath);
            }
        }
        // The two branches have different value categories, so the result is a temporary copy of
        // the record, kept alive by the const reference until the return.
        const Value& rec = info.obj ? info.obj->record : Value();
        return {object, numberOr(rec, "width", 0), numberOr(rec, "height", 0)};
    }
    if (info.text) {
        auto g = display::make<display::Group>(nullptr);
        auto rect = g->addRect(0, 0, 126, 126);
        rect->setFillColor(1, 0, 1);
        rect->setStrokeColor({1, 1, 1, 1});
        rect->strokeWidth = 1;
        display::TextOptions label;
        // Column 3, row 7 is labelled "3,7".
        label.text = std::to_string(info.col) + "," + std::to_string(info.row);
        label.fontSize = 24;  // the system font
        g->addText(label);
        return {g, info.width, info.height};
    }
    // Frames are 1-based, so an info whose frame was left at 0 shows the first one.
    auto image = display::make<display::Image>(nullptr, info.sheet, std::max(1, info.frame), info.width, info.height);
    return {image, info.width, info.height};
}

// Drops the cache's references only; a TileInfo or display object still holding a sheet keeps it
// alive.
void clearSheetCache() { sheets().clear(); }

void setHostLayerModule(std::shared_ptr<HostLayerModule> module) { hostLayer() = std::move(module); }

std::vector<std::any> loadLayers(TileContext& context, display::Group& parent,
                                 const std::map<std::string, std::any>& handlers) {
    std::vector<std::any> out;
    const auto host = hostLayer();  // a copy: the host may replace its module meanwhile
    const Value& layers = member(context.config, "layers");
    if (!layers.is_array()) return out;
    // Sized up front so that a group's index equals its layer's index, whatever the layer's type.
    // A map without a layer list returns earlier and leaves the old groups in place.
    context.layerGroups.assign(layers.size(), nullptr);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Value& layer = layers[i];
        const std::string type = textOr(layer, "type");
        auto group = parent.addGroup();
        group->name = type;
        context.layerGroups[i] = group;
        if (!host) continue;
        if (type == "objectgroup") {
            const Value& objects = member(layer, "objects");
            if (!objects.is_array()) continue;
            for (const auto& o : objects) {
                const HostObject object{o, group};
                auto handler = handlers.find(textOr(o, "type"));
                // An object whose type has a handler goes to createMapElement or nowhere: it does
                // not fall back to an image element when that callback is unset.
                if (handler != handlers.end() && host->createMapElement) {
                    out.push_back(host->createMapElement(object, 0, handler->second));
                } else if (handler == handlers.end() && host->createImageElement) {
                    out.push_back(host->createImageElement(object, 0, context.config));
                }
            }
        } else if (type == "tilelayer" && host->createTileLayer) {
            out.push_back(host->createTileLayer(layer, 0, context, *group));
        }
    }
    return out;
}

void init(PathState& state) {
    // The lambdas capture nothing, so the state can be copied or moved without leaving a dangling
    // reference in them.
    state.getprop = [](const Value& record, std::string_view name) { return getprop(record, name); };
    state.loadTileSheets = [](const std::string& folder, const TileContext& context) {
        return loadTileSheets(folder, context);
    };
    state.loadLayers = [](TileContext& context, display::Group& parent, const std::map<std::string, std::any>& h) {
        return loadLayers(context, parent, h);
    };
}

}  // namespace qd::progresspath
