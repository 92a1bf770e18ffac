#pragma once
// What the lobby's three panels share: a container laid over the frame's
// `matchUI.container`, the vertical scroll views they draw into, the lobby's
// font, and look-ups of objects that may have left the display.

#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/native/scroll_view.h"

namespace qd {

struct MatchUI;

// The scroll area of a panel's scroll view (it grows with what is drawn).
inline constexpr double kScrollAreaWidth = 600;
inline constexpr double kScrollAreaHeight = 800;

// The object, when it is there and still on the display.
template <class T>
std::shared_ptr<T> live(const std::shared_ptr<T>& p) {
    return (p && !p->removed()) ? p : nullptr;
}
template <class T>
std::shared_ptr<T> live(const engine::display::WeakHandle<T>& h) {
    return h.lock();
}

// A container of the size and position of `ui.container`, inserted into `ui.group`.
std::shared_ptr<engine::display::Container> panelContainer(MatchUI& ui);
// A new panel's container, kept in `slot`; nullptr while the frame has no group or container.
std::shared_ptr<engine::display::Container> newPanel(MatchUI& ui,
                                                     engine::display::WeakHandle<engine::display::Container>& slot);
// Sets the lobby's mode and brings the panel in `slot` to the front.
void raisePanel(MatchUI& ui, const engine::display::WeakHandle<engine::display::Container>& slot,
                const std::string& mode);
// A vertical scroll view in `parent` covering `over` (a child of the same
// parent, or of the parent's parent as the frame draws it): no background,
// no horizontal scrolling.
std::shared_ptr<engine::native::ScrollView> panelScrollView(engine::display::Group& parent,
                                                            const engine::display::DisplayObject& over);
// The first direct child with that name.
engine::display::Handle childNamed(engine::display::Group& group, const std::string& name);
// The app object's font of the lobby's texts (`memefont`), else the style's text font.
std::string lobbyFont();

}  // namespace qd
