#pragma once
// Named counters and a grid of boxes to show them.
//
// The counters are one JSON object of named numbers in the table file
// "statsBasic.json": read on first use (searching the folders of loadTable),
// kept in statTable, written whole to the user-data folder by every add.
// Without a readable file the table starts as {"var": 341}.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "qd/util/values.h"

namespace qd::statsBasic {

inline constexpr const char* kStatsFile = "statsBasic.json";

// One box of the grid.
struct StatItem {
    std::string name;  // the caption
    Value val;         // the value shown; null: the counter named by stat
    std::string stat;
    std::string img;  // an image file of the resources; "" = none
    Value imgcolor;   // the image's tint; null: the style's img.color
};

struct GridLayout {
    double width = 0;     // the grid's width
    int cols = 1;         // boxes in a row (at least 1)
    double margin = 0;    // gap between boxes
    double txmargin = 0;  // inner margin of a box
};

class StatsBasic {
public:
    // The counter's value; 0 when it has none (or holds no number).
    double get(const std::string& name);
    // Adds the amount and writes the table; false when the file could not be
    // written (the table keeps the new value for this run).
    bool add(const std::string& name, double amount);
    Value& getStatsTable();
    // Writes the table when it has been read; false when not read or not written.
    bool saveStatsTable();

    // Draws one box per item into a clipping container of layout.width
    // added to group, with its top-left corner at the group's origin; rows go
    // downwards from its top edge and the container is exactly as tall as they
    // are. Style (colours as getClr takes them):
    //   {"box": {"height", "radius", "color"},
    //    "label": {"font", "size", "color", "margin"},   // margin: caption top to value top
    //    "count": {"font", "size", "color"},
    //    "img": {"size", "color"}}
    std::shared_ptr<engine::display::Container> display(engine::display::Group& group,
                                                        const std::vector<StatItem>& items, const GridLayout& layout,
                                                        const Value& style);

    std::optional<Value> statTable;  // nothing until first read
};

}  // namespace qd::statsBasic
