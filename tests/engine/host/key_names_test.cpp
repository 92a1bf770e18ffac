/*
 * Checks how Qt key codes become the engine's key names and which key counts as a shake. A table
 * pairs each key code and scan code with its expected name; the scan code tells left from right
 * where Qt has one code for both.
 */
#include "engine/host/detail/key_names.h"

#include <gtest/gtest.h>

namespace {

// Qt key codes (Qt::Key), spelled out: the tests do not see Qt's headers.
constexpr int kUp = 0x01000013, kRight = 0x01000014, kDown = 0x01000015, kLeft = 0x01000012;
// Return and the keypad's Enter are separate Qt keys that share the name "enter".
constexpr int kReturn = 0x01000004, kEnter = 0x01000005, kEscape = 0x01000000, kBackspace = 0x01000003;
constexpr int kTab = 0x01000001, kShift = 0x01000020, kControl = 0x01000021, kAlt = 0x01000023;
constexpr int kF1 = 0x01000030, kF5 = 0x01000034, kF12 = 0x0100003b, kVolumeUp = 0x01000072;
constexpr int kCapsLock = 0x01000024;

TEST(KeyNames, QtKeysGetTheRawNamesOfTheKeyEvents) {
    struct Case {
        int key;
        unsigned scanCode;
        const char* name;
    };
    // A modifier with scan code 0 counts as the left one, letters get lower-case names, and a key
    // without a name gives an empty string.
    const Case cases[] = {
        {kUp, 0, "up"},
        {kRight, 0, "right"},
        {kDown, 0, "down"},
        {kLeft, 0, "left"},
        {' ', 0, "space"},
        {kReturn, 0, "enter"},
        {kEnter, 0, "enter"},
        {kEscape, 0, "escape"},
        {kBackspace, 0, "back"},
        {kTab, 0, "tab"},
        {kShift, 50, "leftShift"},
        {kShift, 62, "rightShift"},
        {kShift, 0, "leftShift"},
        {kControl, 37, "leftCtrl"},
        {kControl, 105, "rightCtrl"},
        {kAlt, 64, "leftAlt"},
        {kAlt, 108, "rightAlt"},
        {'A', 0, "a"},
        {'S', 0, "s"},
        {'Z', 0, "z"},
        {'0', 0, "0"},
        {'9', 0, "9"},
        {',', 0, ","},
        {kF1, 0, "f1"},
        {kF12, 0, "f12"},
        {kVolumeUp, 0, "volumeUp"},
        {kCapsLock, 0, ""},
    };
    for (const auto& c : cases) {
        // Prints a failing key in hex, the form of the constants above.
        EXPECT_EQ(engine::host::keyNameForQtKey(c.key, c.scanCode), c.name) << std::hex << c.key;
    }
}

TEST(KeyNames, F5IsTheShakeKey) {
    EXPECT_TRUE(engine::host::isShakeKey(kF5));
    EXPECT_FALSE(engine::host::isShakeKey('S'));
}

}  // namespace
