// Named counters: reading, adding, saving, and the grid of boxes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/json.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/app-utils.h"
#include "qd/util/statsBasic.h"

namespace {

using qd::statsBasic::GridLayout;
using qd::statsBasic::StatItem;
using qd::statsBasic::StatsBasic;
using qd::Value;
namespace storage = engine::storage;
namespace display = engine::display;
using storage::Folder;

// Looks in ApplicationSupport alone, so it shows what was saved there and not a file that the
// counters merely found in another folder. Empty when there is no such file; a file that exists is
// parsed as JSON.
std::optional<Value> savedTable() {
    auto text = storage::readFile(qd::statsBasic::kStatsFile, Folder::ApplicationSupport);
    if (!text) return std::nullopt;
    return engine::codec::parseJson(*text);
}

class Stats : public ::testing::Test {
protected:
    engine::host::TestHost host;
    StatsBasic stats;
};

TEST_F(Stats, WithoutAFileCountersStartFromTheStartingTable) {
    // Nothing has touched the counters yet, so there is no table to save: the call returns false
    // and leaves no file behind. The get() calls further down are what bring in the starting
    // table.
    EXPECT_FALSE(stats.saveStatsTable()) << "nothing read, nothing written";
    EXPECT_FALSE(savedTable());
    EXPECT_EQ(stats.get("var"), 341);
    EXPECT_EQ(stats.get("wins"), 0);
    EXPECT_TRUE(stats.add("wins", 2));
    EXPECT_TRUE(stats.add("wins", 3));
    EXPECT_TRUE(stats.add("time", 1.5));
    EXPECT_EQ(stats.get("wins"), 5);
    // No save is asked for here, so add() itself must have written the file. It holds the whole
    // table: var from the starting table, wins as 0 + 2 + 3 = 5, and time, which began as an
    // absent counter.
    EXPECT_EQ(savedTable(), Value::parse(R"({"var": 341, "wins": 5, "time": 1.5})"));
    // The number type is checked apart from the value: whole amounts added to a counter must stay
    // an integer in the file and not turn into 5.0.
    EXPECT_TRUE((*savedTable())["wins"].is_number_integer());
    // getStatsTable() gives a reference to the table held in the object, not a copy, hence the
    // comparison of addresses.
    EXPECT_EQ(&stats.getStatsTable(), &*stats.statTable);
}

TEST_F(Stats, ReadsOnceThroughTheFolderSearch) {
    // The file lies in Caches and not in the folder savedTable() reads, so finding wins = 4 shows
    // that reading searches more than one folder.
    ASSERT_TRUE(storage::writeFileAtomic(qd::statsBasic::kStatsFile, Folder::Caches, R"({"wins": 4, "bad": "abc"})"));
    EXPECT_EQ(stats.get("wins"), 4);
    EXPECT_EQ(stats.get("bad"), 0);
    // A table that was read replaces the starting table and is not merged with it, so var is 0
    // here and not 341.
    EXPECT_EQ(stats.get("var"), 0);
    // The file changes behind the object's back. The add that follows still saves wins as 4,
    // because the table in memory is used once it has been read. The text "abc" counts as 0, so
    // bad becomes 0 + 1 = 1, and the result goes to ApplicationSupport.
    ASSERT_TRUE(storage::writeFileAtomic(qd::statsBasic::kStatsFile, Folder::Caches, R"({"wins": 100})"));
    EXPECT_TRUE(stats.add("bad", 1));
    EXPECT_EQ(savedTable(), Value::parse(R"({"wins": 4, "bad": 1})"));
}

TEST_F(Stats, FilesThatHoldNoTableGiveTheStartingTable) {
    for (const char* text : {"{broken", "[1, 2]", "7"}) {
        ASSERT_TRUE(storage::writeFileAtomic(qd::statsBasic::kStatsFile, Folder::ApplicationSupport, text));
        // A new object for each text, since an object keeps the table it read first. The three
        // texts are broken JSON, an array and a bare number; the last two parse but are not
        // tables.
        StatsBasic fresh;
        EXPECT_EQ(fresh.getStatsTable(), Value({{"var", 341}})) << text;
    }
}

TEST_F(Stats, DisplayLaysTheBoxesOutInRows) {
    auto parent = display::stage().scenes().addGroup();
    parent->x = 10;
    parent->y = 20;
    stats.add("kills", 12);
    // The items cover the sources of a value: a number, a counter by name, ready text, a counter
    // that was never set, and a fraction. A null value is what sends the display to the counter.
    // Only the second item brings its own image colour.
    const std::vector<StatItem> items{
        {"Wins", 3, "", "", nullptr},
        {"Kills", nullptr, "kills", "star.png", "ff0000"},
        {"Time", "1:05", "", "clock.png", nullptr},
        {"Level", nullptr, "never", "", nullptr},
        {"Last", 2.5, "", "", nullptr},
    };
    const GridLayout layout{.width = 210, .cols = 2, .margin = 9, .txmargin = 4};
    const Value style = {{"box", {{"height", 40}, {"radius", 6}, {"color", "336699"}}},
                         {"label", {{"font", "Kanit-Regular.ttf"}, {"size", 10}, {"color", "ffffff"}, {"margin", 14}}},
                         {"count", {{"font", "Kanit-Bold.ttf"}, {"size", 16}, {"color", "ffcc00"}}},
                         {"img", {{"size", 12}, {"color", "00ff00"}}}};
    auto grid = stats.display(*parent, items, layout, style);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->parent(), parent.get());

    const double boxW = 210.0 / 2 - 3;  // width / cols - margin / 3 x (cols - 1)
    const display::Bounds area = grid->contentBounds();
    EXPECT_DOUBLE_EQ(area.xMin, 10);
    EXPECT_DOUBLE_EQ(area.yMin, 20);
    EXPECT_DOUBLE_EQ(area.width(), 210);
    EXPECT_DOUBLE_EQ(area.height(), 3 * 40 + 2 * 9);  // three rows hold five boxes

    // Each box: the rounded rectangle, the caption, the value, then its image if any.
    std::size_t next = 0;
    // Hands out the grid's children in order. Because `next` counts them, the comparison with
    // numChildren() after the loop also catches a child that no item accounts for.
    auto take = [&]() { return grid->child(next++); };
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        // Boxes fill a row from left to right before the next row starts: i % 2 is the column and
        // i / 2 the row. Item 3 is in column 1 of row 1, so its top is 20 + 1 * (40 + 9) = 69.
        const double left = 10 + static_cast<double>(i % 2) * (boxW + 9);
        const double top = 20 + static_cast<double>(i / 2) * (40 + 9);
        auto* box = take();
        ASSERT_EQ(box->kind(), display::ObjectKind::RoundedRect);
        const display::Bounds b = box->contentBounds();
        EXPECT_DOUBLE_EQ(b.xMin, left);
        EXPECT_DOUBLE_EQ(b.yMin, top);
        EXPECT_DOUBLE_EQ(b.width(), boxW);
        EXPECT_DOUBLE_EQ(b.height(), 40);
        EXPECT_EQ(box->fill.color, qd::AppUtils::getClr("336699"));

        auto* caption = dynamic_cast<display::Text*>(take());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), items[i].name);
        EXPECT_EQ(caption->font(), "Kanit-Regular.ttf");
        EXPECT_DOUBLE_EQ(caption->contentBounds().xMin, left + 4);
        EXPECT_DOUBLE_EQ(caption->contentBounds().yMin, top + 4);

        auto* value = dynamic_cast<display::Text*>(take());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->font(), "Kanit-Bold.ttf");
        EXPECT_DOUBLE_EQ(value->fontSize(), 16);
        EXPECT_EQ(value->fill.color, qd::AppUtils::getClr("ffcc00"));
        EXPECT_DOUBLE_EQ(value->contentBounds().xMin, left + 4);
        // The value starts 14 below the top of the caption, which is the label style's margin and
        // not the caption's own height.
        EXPECT_DOUBLE_EQ(value->contentBounds().yMin, top + 4 + 14);

        if (!items[i].img.empty()) {
            auto* image = take();
            ASSERT_EQ(image->kind(), display::ObjectKind::Image);
            const display::Bounds ib = image->contentBounds();
            EXPECT_DOUBLE_EQ(ib.xMax, left + boxW - 4);
            EXPECT_DOUBLE_EQ(ib.width(), 12);
            // The image is centred on the caption's height, not on the box.
            EXPECT_DOUBLE_EQ((ib.yMin + ib.yMax) / 2, top + 4 + caption->height() / 2);
        }
    }
    EXPECT_EQ(next, grid->numChildren());

    // Children per item are 3, 4, 4, 3 and 3, as an image adds one. The items therefore start at
    // 0, 3, 7, 11 and 14, their values are two further on, and the images are 6 and 10.
    auto text = [&](std::size_t index) { return dynamic_cast<display::Text*>(grid->child(index))->text(); };
    EXPECT_EQ(text(2), "3");
    EXPECT_EQ(text(5), "12");  // the counter
    EXPECT_EQ(text(9), "1:05");
    EXPECT_EQ(text(13), "0");  // a counter that has no value
    EXPECT_EQ(text(16), "2.5");
    // The item's image colour wins over the style's.
    EXPECT_EQ(grid->child(6)->fill.color, qd::AppUtils::getClr("ff0000"));
    EXPECT_EQ(grid->child(10)->fill.color, qd::AppUtils::getClr("00ff00"));
}

TEST_F(Stats, DisplayRowHeightsForEveryCount) {
    auto parent = display::stage().scenes().addGroup();
    const Value style = {{"box", {{"height", 30}}}};
    // The height is rows * 30 + (rows - 1) * 5. Seven items in 3 columns need 3 rows, so 90 + 10 =
    // 100; no items give 0. A column count of 0 is laid out as one column: two items make two
    // rows, 65.
    const struct {
        std::size_t items;
        int cols;
        double height;
    } cases[] = {{0, 3, 0}, {1, 3, 30}, {3, 3, 30}, {4, 3, 65}, {5, 3, 65}, {7, 3, 100}, {2, 0, 65}};
    for (const auto& c : cases) {
        std::vector<StatItem> items(c.items, StatItem{"x", 1, "", "", nullptr});
        auto grid = stats.display(*parent, items, {.width = 300, .cols = c.cols, .margin = 5}, style);
        EXPECT_DOUBLE_EQ(grid->height(), c.height) << c.items << " items, " << c.cols << " cols";
    }
}

}  // namespace
