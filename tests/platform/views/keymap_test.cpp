#include "platform/views/keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/views/event.h"

namespace
{

using namespace platform;

TEST(KeyMap, LinuxKeysBecomeTheMacKeysCommandsAndPreferencesStore)
{
    constexpr unsigned fn = kFunctionKeyMask;
    constexpr unsigned pad = kNumericPadKeyMask;
    struct Row
    {
        std::uint32_t keysym;
        int qtKey;
        bool keypad;
        unsigned short keyCode;
        char16_t character;
        unsigned flags;
    };
    // Keysyms and Qt numbers as the X11 and Qt headers define them; key codes and characters as a Mac
    // keyboard gives them.
    const Row rows[] = {
        {0xFF0D, 0x01000004, false, 0x24, 0x0d, 0},          // Return
        {0xFF8D, 0x01000005, true, 0x4C, 0x03, pad},         // keypad Enter
        {0xFF09, 0x01000001, false, 0x30, 0x09, 0},          // Tab
        {0xFE20, 0x01000002, false, 0x30, 0x19, 0},          // Shift-Tab
        {0x0020, 0x20, false, 0x31, u' ', 0},                // space
        {0xFF08, 0x01000003, false, 0x33, 0x7f, 0},          // BackSpace is Delete
        {0xFFFF, 0x01000007, false, 0x75, 0xF728, fn},       // Delete is forward delete
        {0xFF1B, 0x01000000, false, 0x35, 0x1b, 0},          // Escape
        {0xFF63, 0x01000006, false, 0x72, 0xF727, fn},       // Insert
        {0xFF6A, 0x01000058, false, 0x72, 0xF746, fn},       // Help
        {0xFF50, 0x01000010, false, 0x73, 0xF729, fn},       // Home
        {0xFF57, 0x01000011, false, 0x77, 0xF72B, fn},       // End
        {0xFF55, 0x01000016, false, 0x74, 0xF72C, fn},       // Page_Up
        {0xFF56, 0x01000017, false, 0x79, 0xF72D, fn},       // Page_Down
        {0xFF51, 0x01000012, false, 0x7B, 0xF702, fn | pad}, // Left
        {0xFF53, 0x01000014, false, 0x7C, 0xF703, fn | pad}, // Right
        {0xFF54, 0x01000015, false, 0x7D, 0xF701, fn | pad}, // Down
        {0xFF52, 0x01000013, false, 0x7E, 0xF700, fn | pad}, // Up
        {0xFFBE, 0x01000030, false, 0x7A, 0xF704, fn},       // F1
        {0xFFBF, 0x01000031, false, 0x78, 0xF705, fn},       // F2
        {0xFFC0, 0x01000032, false, 0x63, 0xF706, fn},       // F3
        {0xFFC1, 0x01000033, false, 0x76, 0xF707, fn},       // F4
        {0xFFC2, 0x01000034, false, 0x60, 0xF708, fn},       // F5
        {0xFFC3, 0x01000035, false, 0x61, 0xF709, fn},       // F6
        {0xFFC4, 0x01000036, false, 0x62, 0xF70A, fn},       // F7
        {0xFFC5, 0x01000037, false, 0x64, 0xF70B, fn},       // F8
        {0xFFC6, 0x01000038, false, 0x65, 0xF70C, fn},       // F9
        {0xFFC7, 0x01000039, false, 0x6D, 0xF70D, fn},       // F10
        {0xFFC8, 0x0100003A, false, 0x67, 0xF70E, fn},       // F11
        {0xFFC9, 0x0100003B, false, 0x6F, 0xF70F, fn},       // F12
        {0xFFCA, 0x0100003C, false, 0x69, 0xF710, fn},       // F13
        {0xFFCB, 0x0100003D, false, 0x6B, 0xF711, fn},       // F14
        {0xFFCC, 0x0100003E, false, 0x71, 0xF712, fn},       // F15
        {0xFFCD, 0x0100003F, false, 0x6A, 0xF713, fn},       // F16
        {0xFFCE, 0x01000040, false, 0x40, 0xF714, fn},       // F17
        {0xFFCF, 0x01000041, false, 0x4F, 0xF715, fn},       // F18
        {0xFFD0, 0x01000042, false, 0x50, 0xF716, fn},       // F19
        {0xFFD1, 0x01000043, false, 0x5A, 0xF717, fn},       // F20
        {0xFF61, 0x01000009, false, 0x69, 0xF72E, fn},       // Print
        {0xFF14, 0x01000026, false, 0x6B, 0xF72F, fn},       // Scroll_Lock
        {0xFF13, 0x01000008, false, 0x71, 0xF730, fn},       // Pause
        {0xFF0B, 0x0100000b, true, 0x47, 0xF739, fn | pad},  // Clear
        {0xFFE1, 0x01000020, false, 0x38, 0, 0},             // Shift_L
        {0xFFE3, 0x01000021, false, 0x37, 0, 0},             // Control_L is Command
        {0xFFE9, 0x01000023, false, 0x3A, 0, 0},             // Alt_L is Option
        {0xFFEB, 0x01000053, false, 0x3B, 0, 0},             // Super_L is Control
        {0xFFE5, 0x01000024, false, 0x39, 0, 0},             // Caps_Lock
        {0xFFB0, 0x30, true, 0x52, u'0', pad},               // KP_0
        {0xFFB1, 0x31, true, 0x53, u'1', pad},
        {0xFFB2, 0x32, true, 0x54, u'2', pad},
        {0xFFB3, 0x33, true, 0x55, u'3', pad},
        {0xFFB4, 0x34, true, 0x56, u'4', pad},
        {0xFFB5, 0x35, true, 0x57, u'5', pad},
        {0xFFB6, 0x36, true, 0x58, u'6', pad},
        {0xFFB7, 0x37, true, 0x59, u'7', pad},
        {0xFFB8, 0x38, true, 0x5B, u'8', pad}, // 8 and 9 skip 0x5A, which is F20
        {0xFFB9, 0x39, true, 0x5C, u'9', pad},
        {0xFFAE, 0x2E, true, 0x41, u'.', pad}, // KP_Decimal
        {0xFFAB, 0x2B, true, 0x45, u'+', pad}, // KP_Add
        {0xFFAD, 0x2D, true, 0x4E, u'-', pad}, // KP_Subtract
        {0xFFAA, 0x2A, true, 0x43, u'*', pad}, // KP_Multiply
        {0xFFAF, 0x2F, true, 0x4B, u'/', pad}, // KP_Divide
        {0xFFBD, 0x3D, true, 0x51, u'=', pad}, // KP_Equal
        {0x61, 0x41, false, 0x00, 0, 0},       // a: types its own text
        {0x41, 0x41, false, 0x00, 0, 0},       // A
        {0x73, 0x53, false, 0x01, 0, 0},       // s
        {0x7A, 0x5A, false, 0x06, 0, 0},       // z
        {0x71, 0x51, false, 0x0C, 0, 0},       // q
        {0x31, 0x31, false, 0x12, 0, 0},       // 1
        {0x21, 0x21, false, 0x12, 0, 0},       // ! on the 1 key
        {0x30, 0x30, false, 0x1D, 0, 0},       // 0
        {0x3D, 0x3D, false, 0x18, 0, 0},       // =
        {0x2F, 0x2F, false, 0x2C, 0, 0},       // /
        {0x60, 0x60, false, 0x32, 0, 0},       // `
        {0x7E, 0x7E, false, 0x32, 0, 0},       // ~
    };
    for (const Row& r : rows)
    {
        const KeyMapping* bySym = keyForKeysym(r.keysym);
        ASSERT_NE(bySym, nullptr) << std::hex << r.keysym;
        EXPECT_EQ(bySym->keyCode, r.keyCode) << bySym->name;
        EXPECT_EQ(bySym->character, r.character) << bySym->name;
        EXPECT_EQ(bySym->extraFlags, r.flags) << bySym->name;
        EXPECT_EQ(bySym->keypad, r.keypad) << bySym->name;
        EXPECT_EQ(bySym->qtKey, r.qtKey) << bySym->name;
        const KeyMapping* byQt = keyForQtKey(r.qtKey, r.keypad);
        ASSERT_NE(byQt, nullptr) << bySym->name;
        // Both ends reach a row of the same key (A and a share their Qt number).
        EXPECT_EQ(byQt->keyCode, r.keyCode) << bySym->name;
        EXPECT_EQ(byQt->character, r.character) << bySym->name;
    }
    // A digit off the keypad is the main row's; one on it the keypad's; an unknown key is none.
    EXPECT_EQ(keyForQtKey(0x35, false)->keyCode, 0x17);
    EXPECT_EQ(keyForQtKey(0x35, true)->keyCode, 0x57);
    EXPECT_EQ(keyForQtKey(0x01000005, false)->keyCode, 0x4C); // Enter found though the keypad bit is missing
    EXPECT_EQ(keyForQtKey(0x7FFFFFFF, false), nullptr);
    EXPECT_EQ(keyForKeysym(0x12345678), nullptr);
    // One row per keysym.
    std::set<std::uint32_t> keysyms;
    for (const KeyMapping& k : keyTable())
        EXPECT_TRUE(keysyms.insert(k.keysym).second) << k.name;
}

TEST(KeyMap, TypedCharactersFindTheirKeysOnAUsLayout)
{
    const std::pair<char16_t, unsigned short> cases[] = {
        {u'a', 0x00},   {u'A', 0x00}, {u'z', 0x06},   {u'5', 0x17}, {u'%', 0x17},
        {u'?', 0x2C},   {u' ', 0x31}, {u'\r', 0x24},  {0x7f, 0x33}, {0xF728, 0x75},
        {0xF704, 0x7A}, {u'+', 0x18}, {u'é', 0xFFFF},
    };
    for (const auto& [character, keyCode] : cases)
        EXPECT_EQ(keyCodeForCharacter(character), keyCode) << static_cast<int>(character);
}

TEST(KeyMap, ModifiersMapBothWaysByTheTablesDecisions)
{
    const std::pair<unsigned, unsigned> cases[] = {
        {kLinuxShift, kShiftKeyMask},
        {kLinuxControl, kCommandKeyMask},
        {kLinuxAlt, kAlternateKeyMask},
        {kLinuxSuper, kControlKeyMask},
        {kLinuxCapsLock, kAlphaShiftKeyMask},
        {kLinuxKeypad, kNumericPadKeyMask},
        {kLinuxControl | kLinuxShift | kLinuxAlt, kCommandKeyMask | kShiftKeyMask | kAlternateKeyMask},
        {0, 0},
    };
    for (const auto& [linuxModifiers, flags] : cases)
    {
        EXPECT_EQ(modifierFlagsFromLinux(linuxModifiers), flags) << linuxModifiers;
        EXPECT_EQ(linuxModifiersFromFlags(flags), linuxModifiers) << linuxModifiers;
    }
    // Flags without a Linux key (the function-key bit) are not pressed by anyone.
    EXPECT_EQ(linuxModifiersFromFlags(kFunctionKeyMask | kCommandKeyMask), unsigned(kLinuxControl));
}

TEST(KeyMap, KeyEquivalentsReadAsLinuxShortcuts)
{
    struct Case
    {
        std::u16string key;
        unsigned flags;
        const char* text;
    };
    const Case cases[] = {
        {u"z", kCommandKeyMask, "Ctrl+Z"},
        {u"z", kCommandKeyMask | kShiftKeyMask, "Ctrl+Shift+Z"},
        {u"Z", kCommandKeyMask, "Ctrl+Shift+Z"}, // an upper-case equivalent means Shift
        {std::u16string(1, char16_t(0xF707)), kAlternateKeyMask, "Alt+F4"},
        {std::u16string(1, char16_t(0x03)), 0, "Enter"},
        {std::u16string(1, char16_t(0x0d)), kCommandKeyMask, "Ctrl+Return"},
        {std::u16string(1, char16_t(0x7f)), 0, "Backspace"},
        {std::u16string(1, char16_t(0xF728)), 0, "Del"},
        {std::u16string(1, char16_t(0x1b)), 0, "Esc"},
        {std::u16string(1, char16_t(0xF72C)), kCommandKeyMask, "Ctrl+PgUp"},
        {std::u16string(1, char16_t(0xF702)), kControlKeyMask, "Super+Left"},
        {u" ", kCommandKeyMask | kAlternateKeyMask, "Ctrl+Alt+Space"},
        {u"=", kCommandKeyMask, "Ctrl+="},
        {u"", kCommandKeyMask, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyEquivalentText(String(c.key), c.flags).utf8(), c.text) << c.text;
}

} // namespace
