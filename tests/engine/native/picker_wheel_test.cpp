// Picker wheels driven by touches.
#include "engine/native/picker_wheel.h"
#include "native_fixture.h"

namespace native = engine::native;
namespace input = engine::input;
using engine::time::advance;

namespace {

// Labels run "1" to "n", so the label at 1-based index i is i itself and a test can check index
// and value against one number.
std::vector<std::string> numbers(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i));
    return out;
}

class PickerWheelTest : public NativeTest {
protected:
    // 320 wide, rows of 32, 5 rows: the band is centred at y 180. Column 1 spans x 0..220, column 2 220..320.
    std::shared_ptr<native::PickerWheel> makeWheel(int start1 = 3, int start2 = 1) {
        native::PickerWheelOptions o;
        o.left = 0;
        o.top = 100;
        // The first column leaves its width at 0 and gets what the second leaves over: 320 - 100 =
        // 220.
        o.columns = {{numbers(20), start1, 0, engine::display::TextAlign::Center},
                     {{"A", "B", "C"}, start2, 100, engine::display::TextAlign::Left}};
        o.onChange = [this](const native::PickerChangeEvent& e) { changes.push_back(e); };
        return native::createPickerWheel(&layer(), o);
    }
    // Moves in four equal steps, each after stepMs on the engine's clock. A long holdMs lets the
    // finger's speed die away before the release; 0 releases it while still moving, which makes a
    // fling.
    void drag(double x, double y1, double y2, double stepMs, double holdMs) {
        input::pointerDown(x, y1);
        for (int i = 1; i <= 4; ++i) {
            advance(stepMs);
            input::pointerMove(x, y1 + (y2 - y1) * i / 4);
        }
        advance(holdMs);
        input::pointerUp(x, y2);
    }
    std::vector<native::PickerChangeEvent> changes;
};

}  // namespace

TEST_F(PickerWheelTest, StartsOnTheStartIndexKeptWithinTheLabels) {
    struct Case {
        int start, expected;
    } cases[] = {{3, 3}, {0, 1}, {99, 20}};
    for (auto c : cases) {
        layer().clear();
        auto wheel = makeWheel(c.start, 2);
        auto values = wheel->values();
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].index, c.expected);
        EXPECT_EQ(values[0].value, std::to_string(c.expected));
        EXPECT_EQ(values[1].index, 2);
        EXPECT_EQ(values[1].value, "B");
        // Row 1 rests at y 0 and each later row lifts the column by 32, so index 20 gives -19 * 32
        // = -608.
        EXPECT_DOUBLE_EQ(wheel->columnGroup(1)->y, -(c.expected - 1) * 32.0);
    }
}

TEST_F(PickerWheelTest, DragSettlesOnTheRowInTheBandAndReportsTheChange) {
    auto wheel = makeWheel();
    // 180 to 116 is 64 up, two rows of 32, so the start row 3 becomes 5.
    drag(110, 180, 116, 16, 200);  // two rows up, slowly
    EXPECT_EQ(wheel->selectedIndex(1), 5);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].column, 1);
    EXPECT_EQ(changes[0].index, 5);
    EXPECT_EQ(changes[0].value, "5");
    // Index and event are already there at the release; the column's y is read only after time to
    // slide into place.
    advance(300);
    EXPECT_DOUBLE_EQ(wheel->columnGroup(1)->y, -4 * 32.0);

    drag(110, 180, 175, 16, 200);  // less than half a row: back to the same row, no event
    EXPECT_EQ(wheel->selectedIndex(1), 5);
    EXPECT_EQ(changes.size(), 1u);

    // 320 down would be ten rows back from row 5, so the move is held at row 1.
    drag(110, 150, 470, 16, 200);  // far down: the first row
    EXPECT_EQ(wheel->values()[0].value, "1");
    EXPECT_EQ(wheel->selectedIndex(2), 1);  // the other column stays
}

TEST_F(PickerWheelTest, FlingTravelsFurtherAndTapPicksANeighbouringRow) {
    auto slow = makeWheel(1);
    drag(110, 180, 148, 16, 200);
    const int slowIndex = slow->selectedIndex(1);
    EXPECT_EQ(slowIndex, 2);
    // Takes the first wheel off the layer, so the next touches reach only the second.
    layer().clear();
    auto fast = makeWheel(1);
    // The same 32 units as before, but in 32 ms and with no hold, so only the speed at release
    // differs.
    drag(110, 180, 148, 8, 0);
    EXPECT_GT(fast->selectedIndex(1), slowIndex);

    changes.clear();
    // 212 is 180 + 32, the centre of the row below the band, so the tap moves column 2 from "A" to
    // "B".
    input::pointerDown(270, 212);  // column 2, the row under the band
    input::pointerUp(270, 212);
    EXPECT_EQ(fast->values()[1].value, "B");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].column, 2);

    fast->selectIndex(2, 7);  // kept within the labels, without an event
    EXPECT_EQ(fast->selectedIndex(2), 3);
    EXPECT_EQ(changes.size(), 1u);
}
