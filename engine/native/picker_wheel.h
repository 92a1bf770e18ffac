#pragma once
// A picker wheel: side-by-side columns of labels, each dragged up and down
// and settling on the row in the middle band (a flick carries it further; a
// tap on a row above or below the band picks that row). Built from display
// objects. The change event runs when the finger lifts, with the row the
// column settles on; values() already answers that row.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/input/events.h"

namespace engine::native {

class PickerWheel;

struct PickerColumn {
    std::vector<std::string> labels;
    int startIndex = 1;  // 1-based
    double width = 0;    // 0: an equal share of what the sized columns leave
    display::TextAlign align = display::TextAlign::Center;
};

struct PickerValue {
    int index = 1;      // 1-based
    std::string value;  // the label; "" for a column without labels
};

struct PickerChangeEvent {
    int column = 1;  // 1-based
    int index = 1;
    std::string value;
    PickerWheel* target = nullptr;
};

struct PickerWheelOptions {
    double left = 0, top = 0;  // top-left corner in the parent
    double width = 320;
    double rowHeight = 32;
    int visibleRows = 5;  // odd: the middle row is the selection
    std::string font;
    double fontSize = 18;
    display::Color textColor{0, 0, 0, 1};
    display::Color background{1, 1, 1, 1};
    display::Color band{0, 0, 0, 0.08};  // the selection band
    std::vector<PickerColumn> columns;
    std::function<void(const PickerChangeEvent&)> onChange;
};

class PickerWheel : public display::Container {
public:
    explicit PickerWheel(PickerWheelOptions options);
    void build();

    std::vector<PickerValue> values() const;
    int selectedIndex(int column) const;  // 1-based column; 0 for an unknown column
    // Selects a row without a change event (kept within the column's labels).
    void selectIndex(int column, int index);
    std::size_t columnCount() const { return columns_.size(); }
    // The column's moving group (tests, layout).
    std::shared_ptr<display::Group> columnGroup(int column) const;

private:
    struct Column {
        PickerColumn def;
        std::shared_ptr<display::Group> group;
        double centerX = 0;
        int selected = 1;
        bool dragging = false;
        int touchId = 0;
        double startFinger = 0, startOffset = 0;
        double lastY = 0, lastT = 0, velocity = 0;
    };
    bool onTouch(std::size_t column, const input::TouchEvent& event);
    double offsetFor(int index) const;
    void settle(std::size_t column, int index, bool animate);

    PickerWheelOptions options_;
    std::vector<Column> columns_;
};

std::shared_ptr<PickerWheel> createPickerWheel(display::Group* parent, PickerWheelOptions options);

}  // namespace engine::native
