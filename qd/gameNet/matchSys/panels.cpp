// The lobby panels' shared look (see the header).
#include "qd/gameNet/matchSys/panels.h"

#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/gameNet/matchSys/matchSys.h"

namespace qd {

namespace display = engine::display;
namespace native = engine::native;

// Copies the frame's anchors along with its position and size, so both boxes coincide. Without a
// frame the container is 0 by 0, and without a group it is returned uninserted.
std::shared_ptr<display::Container> panelContainer(MatchUI& ui) {
    const display::Handle frame = ui.container.lock();
    auto cont = std::make_shared<display::Container>(frame ? frame->width() : 0, frame ? frame->height() : 0);
    cont->name = "lobbyPanel";
    if (frame) {
        cont->x = frame->x;
        cont->y = frame->y;
        cont->anchorX = frame->anchorX;
        cont->anchorY = frame->anchorY;
    }
    if (auto group = ui.group.lock()) group->insert(cont);
    return cont;
}

// Checks both handles first, so a panel never gets the zero-size fallback of panelContainer(). On
// nullptr the slot keeps its old value.
std::shared_ptr<display::Container> newPanel(MatchUI& ui, display::WeakHandle<display::Container>& slot) {
    if (!ui.group.alive() || !ui.container.alive()) return nullptr;
    auto cont = panelContainer(ui);
    slot = cont;
    return cont;
}

// The mode is set even when the slot is empty, so closePanel() still knows where to step back to
// if the panel could not be built.
void raisePanel(MatchUI& ui, const display::WeakHandle<display::Container>& slot, const std::string& mode) {
    ui.mode = mode;
    if (auto cont = slot.lock()) cont->toFront();
}

std::shared_ptr<native::ScrollView> panelScrollView(display::Group& parent, const display::DisplayObject& over) {
    // The covered object's box in the parent's units.
    const display::Bounds b = over.contentBounds();
    // Converting both corners carries the parent's scale into the size: a box 200 wide on the
    // screen becomes 400 wide inside an unrotated parent scaled to 0.5.
    const display::Point topLeft = parent.contentToLocal(b.xMin, b.yMin);
    const display::Point bottomRight = parent.contentToLocal(b.xMax, b.yMax);
    native::ScrollViewOptions o;
    o.left = topLeft.x;
    o.top = topLeft.y;
    o.width = bottomRight.x - topLeft.x;
    o.height = bottomRight.y - topLeft.y;
    o.contentWidth = kScrollAreaWidth;
    o.contentHeight = kScrollAreaHeight;
    o.horizontalScrollDisabled = true;
    o.background = std::nullopt;
    auto view = native::createScrollView(&parent, o);
    view->name = "lobbyScroll";
    return view;
}

display::Handle childNamed(display::Group& group, const std::string& name) {
    for (const auto& c : group.children()) {
        if (c->name == name) return c;
    }
    return nullptr;
}

std::string lobbyFont() {
    const std::string& own = app().memefont;
    return own.empty() ? accountscreens::bodyFont().font : own;
}

}  // namespace qd
