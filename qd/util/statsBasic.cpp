/*
 * Keeps named counters in one JSON object and draws them, or values given directly, as a grid of
 * captioned boxes. Reading and adding both reach the table through getStatsTable, which loads it
 * on first use; add then writes the whole table back through saveStatsTable. Drawing touches the
 * table only for items whose val is null, and takes the counter's number at that moment as plain
 * text.
 */
#include "qd/util/statsBasic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/codec/json.h"
#include "qd/app-utils.h"
#include "qd/globalprops.h"
#include "qd/util/values.h"

namespace qd::statsBasic {
namespace {

namespace codec = engine::codec;
namespace display = engine::display;

using values::member;

// A whole count stays a whole number in the file.
Value numberValue(double n) {
    // The finite and size tests come before the cast, which is undefined for a double that int64
    // cannot hold. So 5.0 is stored as 5, while 2.5 stays a double.
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9.0e15) return static_cast<std::int64_t>(n);
    return n;
}

std::shared_ptr<display::Text> topLeftText(display::Group& group, const std::string& text, const Value& look, double x,
                                           double y) {
    display::TextOptions options;
    options.text = text;
    options.font = codec::getString(look, "font");
    options.fontSize = codec::getNumber(look, "size", 14);
    auto t = group.addText(options);
    t->anchorX = 0;
    t->anchorY = 0;
    t->x = x;
    t->y = y;
    t->setFillColor(AppUtils::getClr(member(look, "color")));
    return t;
}

}  // namespace

Value& StatsBasic::getStatsTable() {
    if (!statTable) {
        // Anything but an object is replaced, because add indexes the table by name and a JSON
        // list or number throws on that.
        Value read = qd::loadTable(kStatsFile);
        statTable = read.is_object() ? std::move(read) : Value{{"var", 341}};
    }
    return *statTable;
}

double StatsBasic::get(const std::string& name) { return values::toNumberOr(member(getStatsTable(), name.c_str()), 0); }

bool StatsBasic::add(const std::string& name, double amount) {
    // A counter without a number counts as 0, and one held as the text "5" reads as 5, so adding 2
    // stores the number 7.
    const double value = get(name) + amount;
    getStatsTable()[name] = numberValue(value);
    return saveStatsTable();
}

bool StatsBasic::saveStatsTable() {
    // Before the first read there is nothing to write, and the file stays as it is.
    if (!statTable) return false;
    return qd::saveTable(*statTable, kStatsFile);
}

std::shared_ptr<display::Container> StatsBasic::display(display::Group& group, const std::vector<StatItem>& items,
                                                        const GridLayout& layout, const Value& style) {
    // At least 1, since the width, the row count and each item's place divide by it.
    const int cols = std::max(1, layout.cols);
    const double margin = layout.margin, tx = layout.txmargin;
    const Value& box = member(style, "box");
    const Value& label = member(style, "label");
    const Value& count = member(style, "count");
    const Value& img = member(style, "img");
    const double boxW = layout.width / cols - (margin / 3) * (cols - 1);
    const double boxH = codec::getNumber(box, "height");
    // Rounded up so a partly filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows, and boxes 50 high with a margin of 10 make the height 170. Without items the height is
    // 0, not minus one margin.
    const auto rows = static_cast<double>((items.size() + cols - 1) / cols);
    const double height = rows > 0 ? rows * boxH + (rows - 1) * margin : 0;

    auto clip = group.addContainer(layout.width, height);
    clip->anchorX = 0;
    clip->anchorY = 0;
    clip->x = 0;
    clip->y = 0;
    // Children of a container are placed from its centre.
    const double left = -layout.width / 2, top = -height / 2;
    const display::Color boxColor = AppUtils::getClr(member(box, "color"));

    for (std::size_t i = 0; i < items.size(); ++i) {
        const StatItem& item = items[i];
        // Items fill a row before the next begins: with 3 columns, item 4 goes to column 1, row 1,
        // all counted from 0.
        const double bx = left + static_cast<double>(i % cols) * (boxW + margin);
        const double by = top + static_cast<double>(i / cols) * (boxH + margin);

        auto rect = clip->addRoundedRect(bx, by, boxW, boxH, codec::getNumber(box, "radius"));
        rect->anchorX = 0;
        rect->anchorY = 0;
        rect->setFillColor(boxColor);

        auto caption = topLeftText(*clip, item.name, label, bx + tx, by + tx);
        const std::string shown = item.val.is_null() ? values::numberText(get(item.stat)) : values::toText(item.val);
        topLeftText(*clip, shown, count, caption->x, caption->y + codec::getNumber(label, "margin"));

        if (!item.img.empty()) {
            const double size = codec::getNumber(img, "size");
            auto picture = clip->addImage(item.img, size, size);
            // Anchored at the middle of its right edge, so an image of whatever size ends txmargin
            // inside the box, level with the caption's middle.
            picture->anchorX = 1;
            picture->anchorY = 0.5;
            picture->x = bx + boxW - tx;
            picture->y = caption->y + caption->height() / 2;
            const Value& tint = item.imgcolor.is_null() ? member(img, "color") : item.imgcolor;
            if (!tint.is_null()) picture->setFillColor(AppUtils::getClr(tint));
        }
    }
    return clip;
}

}  // namespace qd::statsBasic
