#pragma once
// The game chat panel (overlay "qd.chat.main-chat"): slides up over the game,
// lists the current game's chat as bubbles (oldest at the top, newest at the
// bottom), offers the sets of quick messages and stickers of the setting
// "chatsys", takes a typed message and carries the mute switch. It sends
// through the application object's `gameChat` and hears new messages through
// its listeners under "chatdetail" while it is open.
//
// The setting "chatsys": {q: [{type "text", name, list: [message records]} or
// {type (any other), path, list: [{i}]}], bubble, bubbleme: {color, tx {font,
// size, color}}, panel: {color}}.

#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/native/scroll_view.h"
#include "qd/util/values.h"

namespace qd::chatpanel {

inline constexpr const char* kListenerId = "chatdetail";

// Registers the overlay unless a scene of that name is registered.
void registerMainChat();

// The scrolling list of bubbles: where the next bubble goes and the marker
// below the newest one that lets the list scroll past it.
struct MessageView {
    std::shared_ptr<engine::native::ScrollView> scroll;
    double top = 20;
    std::shared_ptr<engine::display::Rect> marker;
};

// Draws one bubble {m, id} at the bottom of the view: the user's own
// (id of myPlayer) at the right in the style `bubbleme`, others' at the left
// in `bubble`, with the sender's avatar. Without noScroll the view then
// scrolls to its end.
void addChatMessage(MessageView& view, const Value& message, const Value& myPlayer, bool noScroll);

}  // namespace qd::chatpanel
