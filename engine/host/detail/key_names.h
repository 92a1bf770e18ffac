#pragma once
// The desktop keyboard's raw key names, as the key events carry them.
//
// Arrows "up", "right", "down", "left"; "space", "enter" (Return and the
// keypad's Enter), "escape", "back" (Backspace: the platform back key), "tab",
// "leftShift"/"rightShift", "leftCtrl"/"rightCtrl", "leftAlt"/"rightAlt",
// "f1".."f12", "pageUp", "pageDown", "home", "end", "insert", "deleteForward",
// "volumeUp", "volumeDown", "menu"; letters as lower-case letters, digits and
// other printable characters as themselves.

#include <string>

namespace engine::host {

// qtKey is a Qt key code (Qt::Key); nativeScanCode tells the left and right
// modifier keys apart (X11/evdev scan codes; 0 = unknown, taken as left).
// Returns "" for keys without a name.
std::string keyNameForQtKey(int qtKey, unsigned nativeScanCode = 0);

// The key that sends a shake on the desktop, as a phone simulator would: F5.
bool isShakeKey(int qtKey);

}  // namespace engine::host
