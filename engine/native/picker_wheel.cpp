/*
 * Lays out columns of text rows and moves each column's group up or down until the chosen row lies
 * in the centre band. build() makes the groups and a touch surface for each column; onTouch()
 * drags a group and, on release, works out a target row, which settle() stores and animates to.
 * Public calls and events count rows and columns from 1, while columns_ and the touch index count
 * from 0.
 */
#include "engine/native/picker_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/input/dispatch.h"
#include "engine/time/transitions.h"

namespace engine::native {

namespace {
constexpr double kTapSlop = 4;            // a touch that moved less is a tap on a row
constexpr double kFlingWindow = 100;      // ms: a release later than this after the last move has no fling
constexpr double kFlingProjection = 150;  // ms of travel at the release speed
constexpr double kPadding = 8;
}  // namespace

// The base class is initialised before options_, so the sizes are read before options is moved
// from. A visibleRows below 1 counts as one row.
PickerWheel::PickerWheel(PickerWheelOptions options)
    : display::Container(options.width, options.rowHeight * std::max(1, options.visibleRows)),
      options_(std::move(options)) {
    // The wheel's origin is its centre, so the corner given in the options is shifted by half the
    // size.
    x = options_.left + width() / 2;
    y = options_.top + height() / 2;
}

// Row 1 lies at y 0 inside its group, so the group rises by one row height for each further row:
// row 3 at height 32 gives -64.
double PickerWheel::offsetFor(int index) const { return -(index - 1) * options_.rowHeight; }

// Appends to columns_, so it must run only once for a wheel.
void PickerWheel::build() {
    const double w = width(), h = height(), rh = options_.rowHeight;
    addRect(0, 0, w, h)->setFillColor(options_.background);
    addRect(0, 0, w, rh)->setFillColor(options_.band);

    double sized = 0;
    int unsized = 0;
    for (const auto& c : options_.columns) {
        if (c.width > 0) sized += c.width;
        else ++unsized;
    }
    // With width 320, one column of 120 and two unsized ones, each unsized column gets (320 - 120)
    // / 2 = 100. When the sized columns already fill the wheel the share is 0, not negative.
    const double share = unsized ? std::max(0.0, w - sized) / unsized : 0;

    double cursor = -w / 2;
    for (const auto& column : options_.columns) {
        Column col;
        col.def = column;
        const double cw = column.width > 0 ? column.width : share;
        col.centerX = cursor + cw / 2;
        cursor += cw;
        const int n = static_cast<int>(column.labels.size());
        // An empty column keeps row 1, which puts its group at offset 0.
        col.selected = n ? std::clamp(column.startIndex, 1, n) : 1;
        col.group = addGroup();
        col.group->x = col.centerX;
        col.group->y = offsetFor(col.selected);
        for (int i = 0; i < n; ++i) {
            display::TextOptions t;
            t.text = column.labels[i];
            t.font = options_.font;
            t.fontSize = options_.fontSize;
            t.align = column.align;
            t.y = i * rh;
            auto label = col.group->addText(t);
            label->setFillColor(options_.textColor);
            if (column.align == display::TextAlign::Left) {
                label->anchorX = 0;
                label->x = -cw / 2 + kPadding;
            } else if (column.align == display::TextAlign::Right) {
                label->anchorX = 1;
                label->x = cw / 2 - kPadding;
            }
        }
        columns_.push_back(std::move(col));
    }
    // One touch surface per column, above the labels.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const double cw = columns_[i].def.width > 0 ? columns_[i].def.width : share;
        auto surface = addRect(columns_[i].centerX, 0, cw, h);
        surface->fill = display::Paint::none();
        surface->hitTestable = true;
        // The listener holds the index and looks its column up on every touch; columns_ must not
        // be reordered afterwards.
        surface->addTouchListener([this, i](const input::TouchEvent& e) { return onTouch(i, e); });
    }
}

bool PickerWheel::onTouch(std::size_t index, const input::TouchEvent& e) {
    Column& col = columns_[index];
    const int n = static_cast<int>(col.def.labels.size());
    const double rh = options_.rowHeight;
    switch (e.phase) {
        case input::TouchPhase::Began:
            // A column still settling is caught where it is, and the drag is measured from that
            // offset.
            time::cancelTransitions(col.group.get());
            col.dragging = true;
            col.touchId = e.id;
            col.startFinger = e.y;
            col.startOffset = col.group->y;
            col.lastY = e.y;
            col.lastT = e.time;
            col.velocity = 0;
            input::setTouchFocus(e.target, e.id);
            return true;
        case input::TouchPhase::Moved: {
            if (!col.dragging || e.id != col.touchId) return false;
            double offset = col.startOffset + (e.y - col.startFinger);
            // The drag may pass the first and last rows by half a row: five rows of height 32
            // allow -144 to 16. An empty column is treated as having one row.
            col.group->y = std::clamp(offset, offsetFor(std::max(n, 1)) - rh / 2, rh / 2);
            // Only the latest move counts for the speed. Two moves with the same time keep the
            // earlier speed, which avoids a division by zero.
            if (e.time > col.lastT) col.velocity = (e.y - col.lastY) / (e.time - col.lastT);
            col.lastY = e.y;
            col.lastT = e.time;
            return true;
        }
        case input::TouchPhase::Ended:
        case input::TouchPhase::Cancelled: {
            if (!col.dragging || e.id != col.touchId) return false;
            col.dragging = false;
            input::setTouchFocus(nullptr, e.id);
            if (n == 0) return true;
            int target;
            // The distance is taken from the touch's start to its end. A cancelled touch is never
            // a tap; it settles by position instead.
            if (std::abs(e.y - e.yStart) < kTapSlop && e.phase == input::TouchPhase::Ended) {
                // A tap on a row above or below the band picks that row.
                const auto b = contentBounds();
                double local = e.y - (b.yMin + b.yMax) / 2;
                // The distance from the wheel's centre is rounded to whole rows: 40 units below it
                // at row height 32 is 1.25, so the next row is picked.
                target = col.selected + static_cast<int>(std::lround(local / rh));
            } else {
                double projected = col.group->y;
                // A group at -32 released at -0.4 units per ms projects to -92, which at height 32
                // rounds to 3 rows and gives row 4.
                if (e.time - col.lastT <= kFlingWindow) projected += col.velocity * kFlingProjection;
                target = static_cast<int>(std::lround(-projected / rh)) + 1;
            }
            target = std::clamp(target, 1, n);
            const bool changed = target != col.selected;
            // The row is stored before the listener runs, so values() and selectedIndex() agree
            // with the event.
            settle(index, target, true);
            if (changed && options_.onChange) {
                PickerChangeEvent event{static_cast<int>(index) + 1, target, col.def.labels[target - 1], this};
                auto fn = options_.onChange;
                guard("picker listener", [&] { fn(event); });
            }
            return true;
        }
    }
    return false;
}

void PickerWheel::settle(std::size_t index, int row, bool animate) {
    Column& col = columns_[index];
    col.selected = row;
    // An earlier transition would go on moving the group towards its old row, so it is cancelled
    // in the animated and the immediate case alike.
    time::cancelTransitions(col.group.get());
    if (!animate) {
        col.group->y = offsetFor(row);
        return;
    }
    time::TransitionSpec column;
    column.values = {{time::Property::Y, offsetFor(row)}};
    column.time = 200;
    column.easing = time::easing::outQuad;
    time::transitionTo(col.group, std::move(column));
}

std::vector<PickerValue> PickerWheel::values() const {
    std::vector<PickerValue> out;
    for (const auto& col : columns_) {
        const auto& labels = col.def.labels;
        // The empty check comes first because selected is 1 even when there is no label to index.
        out.push_back({col.selected, labels.empty() ? "" : labels[col.selected - 1]});
    }
    return out;
}

int PickerWheel::selectedIndex(int column) const {
    if (column < 1 || column > static_cast<int>(columns_.size())) return 0;
    return columns_[column - 1].selected;
}

void PickerWheel::selectIndex(int column, int index) {
    if (column < 1 || column > static_cast<int>(columns_.size())) return;
    const int n = static_cast<int>(columns_[column - 1].def.labels.size());
    // Takes a 1-based column and passes a 0-based one. The row is clamped and the group jumps
    // there without animation.
    settle(column - 1, n ? std::clamp(index, 1, n) : 1, false);
}

std::shared_ptr<display::Group> PickerWheel::columnGroup(int column) const {
    if (column < 1 || column > static_cast<int>(columns_.size())) return nullptr;
    return columns_[column - 1].group;
}

std::shared_ptr<PickerWheel> createPickerWheel(display::Group* parent, PickerWheelOptions options) {
    auto wheel = std::make_shared<PickerWheel>(std::move(options));
    wheel->build();
    // Without a parent the wheel is complete but unattached, and the caller holds it through the
    // returned pointer.
    if (parent) parent->insert(wheel);
    return wheel;
}

}  // namespace engine::native
