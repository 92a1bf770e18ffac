/*
 * Turns a Qt key code into the engine's key name in two stages. A switch settles the named keys,
 * with the scan code used just for Shift, Control and Alt; range checks then compute function
 * keys, letters and other printable characters. What falls through both gets an empty string.
 */
#include "engine/host/detail/key_names.h"

#include <Qt>

namespace engine::host {

namespace {

bool isRightScanCode(unsigned scanCode) {
    // X11 keycodes (evdev + 8) of the right-hand Shift, Control and Alt keys.
    return scanCode == 62 || scanCode == 105 || scanCode == 108;
}

}  // namespace

std::string keyNameForQtKey(int qtKey, unsigned nativeScanCode) {
    const bool right = isRightScanCode(nativeScanCode);
    switch (qtKey) {
        case Qt::Key_Up: return "up";
        case Qt::Key_Right: return "right";
        case Qt::Key_Down: return "down";
        case Qt::Key_Left: return "left";
        case Qt::Key_Space: return "space";
        case Qt::Key_Return:
        case Qt::Key_Enter: return "enter";
        case Qt::Key_Escape: return "escape";
        case Qt::Key_Backspace:
        case Qt::Key_Back: return "back";
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return "tab";
        case Qt::Key_Shift: return right ? "rightShift" : "leftShift";
        case Qt::Key_Control: return right ? "rightCtrl" : "leftCtrl";
        case Qt::Key_Alt: return right ? "rightAlt" : "leftAlt";
        // AltGr has its own key code, so it is the right Alt whatever the scan code says.
        case Qt::Key_AltGr: return "rightAlt";
        case Qt::Key_PageUp: return "pageUp";
        case Qt::Key_PageDown: return "pageDown";
        case Qt::Key_Home: return "home";
        case Qt::Key_End: return "end";
        case Qt::Key_Insert: return "insert";
        case Qt::Key_Delete: return "deleteForward";
        case Qt::Key_VolumeUp: return "volumeUp";
        case Qt::Key_VolumeDown: return "volumeDown";
        case Qt::Key_Menu: return "menu";
        default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return "f" + std::to_string(qtKey - Qt::Key_F1 + 1);
    // Letter codes also lie in the printable range below, so this test must come first: there
    // Key_C would give "C", while here its offset 2 from Key_A gives "c".
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::string(1, char('a' + (qtKey - Qt::Key_A)));
    // In this range Qt's key codes equal the ASCII codes, so Key_7 becomes "7".
    if (qtKey > Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) return std::string(1, char(qtKey));
    return "";
}

bool isShakeKey(int qtKey) { return qtKey == Qt::Key_F5; }

}  // namespace engine::host
