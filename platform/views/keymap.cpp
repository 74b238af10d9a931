/*
 * Translates keys and modifiers between X11 keysyms, Qt key numbers and Mac key codes through a
 * single table. The table is built on first use and then only read, and the lookups scan it from
 * the front, so the order of its rows decides which one wins when several match. Modifier bits are
 * converted separately, in two functions that mirror each other. The menu texts build on these:
 * keyEquivalentText names the key and puts the text of modifierKeysText before it, which in turn
 * goes through linuxModifiersFromFlags.
 */
#include "platform/views/keymap.h"

#include <string>

#include "platform/views/event.h"

namespace platform
{

namespace
{

// Qt's key numbers of the keys that are not characters.
enum : int
{
    // These numbers start at 0x01000000, well above the character codes that the printable rows
    // use as Qt key numbers, so the two kinds cannot collide.
    kQtEscape = 0x01000000,
    kQtTab = 0x01000001,
    kQtBacktab = 0x01000002,
    kQtBackspace = 0x01000003,
    kQtReturn = 0x01000004,
    kQtEnter = 0x01000005,
    kQtInsert = 0x01000006,
    kQtDelete = 0x01000007,
    kQtPause = 0x01000008,
    kQtPrint = 0x01000009,
    kQtClear = 0x0100000b,
    kQtShift = 0x01000020,
    kQtControl = 0x01000021,
    kQtMeta = 0x01000022,
    kQtAlt = 0x01000023,
    kQtCapsLock = 0x01000024,
    kQtSuperL = 0x01000053,
    kQtSuperR = 0x01000054,
    kQtHome = 0x01000010,
    kQtEnd = 0x01000011,
    kQtLeft = 0x01000012,
    kQtUp = 0x01000013,
    kQtRight = 0x01000014,
    kQtDown = 0x01000015,
    kQtPageUp = 0x01000016,
    kQtPageDown = 0x01000017,
    kQtScrollLock = 0x01000026,
    // F2 and up follow one by one, which buildTable relies on when it adds an index to this value.
    kQtF1 = 0x01000030,
    kQtHelp = 0x01000058,
};

constexpr unsigned kFn = kFunctionKeyMask;
constexpr unsigned kPad = kNumericPadKeyMask;

// Mac key codes of F1 .. F20, which do not follow one another.
constexpr unsigned short kFunctionKeyCodes[20] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D,
                                                  0x67, 0x6F, 0x69, 0x6B, 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A};
// Mac key codes of the keypad's digits 0 .. 9.
constexpr unsigned short kKeypadDigitCodes[10] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};

// The printable keys of a US layout: the keysym's name, the character unshifted and shifted (the
// shifted keysym is the shifted character), and the Mac key code.
struct PrintableKey
{
    const char* name;
    const char* shiftedName;
    // For these ASCII characters the keysym equals the character code, so buildTable takes both
    // the keysym and the Qt key number from plain and shifted.
    char plain;
    char shifted;
    unsigned short keyCode;
};
// The key codes must be listed because they follow no order: 5 has 0x17 but 6 has 0x16.
constexpr PrintableKey kPrintable[] = {
    {"1", "exclam", '1', '!', 0x12},
    {"2", "at", '2', '@', 0x13},
    {"3", "numbersign", '3', '#', 0x14},
    {"4", "dollar", '4', '$', 0x15},
    {"5", "percent", '5', '%', 0x17},
    {"6", "asciicircum", '6', '^', 0x16},
    {"7", "ampersand", '7', '&', 0x1A},
    {"8", "asterisk", '8', '*', 0x1C},
    {"9", "parenleft", '9', '(', 0x19},
    {"0", "parenright", '0', ')', 0x1D},
    {"minus", "underscore", '-', '_', 0x1B},
    {"equal", "plus", '=', '+', 0x18},
    {"bracketleft", "braceleft", '[', '{', 0x21},
    {"bracketright", "braceright", ']', '}', 0x1E},
    {"backslash", "bar", '\\', '|', 0x2A},
    {"semicolon", "colon", ';', ':', 0x29},
    {"apostrophe", "quotedbl", '\'', '"', 0x27},
    {"grave", "asciitilde", '`', '~', 0x32},
    {"comma", "less", ',', '<', 0x2B},
    {"period", "greater", '.', '>', 0x2F},
    {"slash", "question", '/', '?', 0x2C},
};
// Mac key codes of the letters a .. z.
constexpr unsigned short kLetterCodes[26] = {0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22,
                                             0x26, 0x28, 0x25, 0x2E, 0x2D, 0x1F, 0x23, 0x0C, 0x0F,
                                             0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};

// Runs parallel to kFunctionKeyCodes: the same index must mean the same key in both.
const char* const kFunctionKeyNames[20] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",
                                           "F8",  "F9",  "F10", "F11", "F12", "F13", "F14",
                                           "F15", "F16", "F17", "F18", "F19", "F20"};
const char* const kKeypadDigitNames[10] = {"KP_0", "KP_1", "KP_2", "KP_3", "KP_4",
                                           "KP_5", "KP_6", "KP_7", "KP_8", "KP_9"};
// The first index is 0 for lower case and 1 for upper case; the second matches kLetterCodes.
const char* const kLetterNames[2][26] = {
    {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
     "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"},
    {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
     "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"},
};

// Collects the rows in the order the lookups depend on: special keys, function keys, letters,
// digits and punctuation, then the keypad. A row put earlier can take over a character or Qt key
// number from those behind it.
std::vector<KeyMapping> buildTable()
{
    std::vector<KeyMapping> t = {
        {"Return", 0xFF0D, kQtReturn, false, 0x24, kCarriageReturnCharacter, 0},
        {"Tab", 0xFF09, kQtTab, false, 0x30, kTabCharacter, 0},
        {"ISO_Left_Tab", 0xFE20, kQtBacktab, false, 0x30, kBackTabCharacter, 0},
        {"space", 0x20, 0x20, false, 0x31, u' ', 0},
        {"BackSpace", 0xFF08, kQtBackspace, false, 0x33, kDeleteCharacter, 0},
        {"Escape", 0xFF1B, kQtEscape, false, 0x35, kEscapeCharacter, 0},
        {"Delete", 0xFFFF, kQtDelete, false, 0x75, kDeleteFunctionKey, kFn},
        // A Mac keyboard has Help where a PC one has Insert.
        {"Insert", 0xFF63, kQtInsert, false, 0x72, kInsertFunctionKey, kFn},
        {"Help", 0xFF6A, kQtHelp, false, 0x72, kHelpFunctionKey, kFn},
        {"Home", 0xFF50, kQtHome, false, 0x73, kHomeFunctionKey, kFn},
        {"End", 0xFF57, kQtEnd, false, 0x77, kEndFunctionKey, kFn},
        {"Page_Up", 0xFF55, kQtPageUp, false, 0x74, kPageUpFunctionKey, kFn},
        {"Page_Down", 0xFF56, kQtPageDown, false, 0x79, kPageDownFunctionKey, kFn},
        {"Left", 0xFF51, kQtLeft, false, 0x7B, kLeftArrowFunctionKey, kFn | kPad},
        {"Up", 0xFF52, kQtUp, false, 0x7E, kUpArrowFunctionKey, kFn | kPad},
        {"Right", 0xFF53, kQtRight, false, 0x7C, kRightArrowFunctionKey, kFn | kPad},
        {"Down", 0xFF54, kQtDown, false, 0x7D, kDownArrowFunctionKey, kFn | kPad},
        // Print, Scroll Lock and Pause sit where a Mac keyboard has F13, F14 and F15.
        {"Print", 0xFF61, kQtPrint, false, 0x69, kPrintScreenFunctionKey, kFn},
        {"Scroll_Lock", 0xFF14, kQtScrollLock, false, 0x6B, kScrollLockFunctionKey, kFn},
        {"Pause", 0xFF13, kQtPause, false, 0x71, kPauseFunctionKey, kFn},
        // Clear is the keypad's key on a Mac.
        {"Clear", 0xFF0B, kQtClear, true, 0x47, kClearLineFunctionKey, kFn | kPad},
        // Modifier keys, for the key codes of flags-changed events, by the mapping above: Control is
        // Command, Alt is Option, Super (Meta) is Control. Qt does not tell left from right; the left
        // rows come first.
        {"Shift_L", 0xFFE1, kQtShift, false, 0x38, 0, 0},
        {"Shift_R", 0xFFE2, kQtShift, false, 0x3C, 0, 0},
        {"Control_L", 0xFFE3, kQtControl, false, 0x37, 0, 0},
        {"Control_R", 0xFFE4, kQtControl, false, 0x36, 0, 0},
        {"Alt_L", 0xFFE9, kQtAlt, false, 0x3A, 0, 0},
        {"Alt_R", 0xFFEA, kQtAlt, false, 0x3D, 0, 0},
        {"Super_L", 0xFFEB, kQtSuperL, false, 0x3B, 0, 0},
        {"Super_R", 0xFFEC, kQtSuperR, false, 0x3E, 0, 0},
        {"Meta_L", 0xFFE7, kQtMeta, false, 0x3B, 0, 0},
        {"Caps_Lock", 0xFFE5, kQtCapsLock, false, 0x39, 0, 0},
    };
    // One index drives every column: i = 3 gives F4 with keysym 0xFFC1, character 0xF707 and key
    // code 0x76.
    for (int i = 0; i < 20; ++i)
        t.push_back({kFunctionKeyNames[i], static_cast<std::uint32_t>(0xFFBE + i), kQtF1 + i, false,
                     kFunctionKeyCodes[i], static_cast<char16_t>(kF1FunctionKey + i), kFn});
    // Letters, digits and punctuation type their own text (character 0).
    for (int i = 0; i < 26; ++i)
    {
        // Both cases carry the upper-case letter as Qt key number, so keyForQtKey returns the
        // lower-case row for either, while keyForKeysym tells them apart. The key code is the same
        // in both.
        t.push_back(
            {kLetterNames[0][i], static_cast<std::uint32_t>('a' + i), 'A' + i, false, kLetterCodes[i], 0, 0});
        t.push_back(
            {kLetterNames[1][i], static_cast<std::uint32_t>('A' + i), 'A' + i, false, kLetterCodes[i], 0, 0});
    }
    for (const PrintableKey& k : kPrintable)
    {
        // Unlike the letters, the two rows of a key differ in their Qt key number: '1' and '!' are
        // found separately but share key code 0x12.
        t.push_back({k.name, static_cast<std::uint32_t>(k.plain), k.plain, false, k.keyCode, 0, 0});
        t.push_back(
            {k.shiftedName, static_cast<std::uint32_t>(k.shifted), k.shifted, false, k.keyCode, 0, 0});
    }
    // The keypad, after the main keys so that a typed character finds the main key first.
    for (int i = 0; i < 10; ++i)
        t.push_back({kKeypadDigitNames[i], static_cast<std::uint32_t>(0xFFB0 + i), '0' + i, true,
                     kKeypadDigitCodes[i], static_cast<char16_t>(u'0' + i), kPad});
    // Two rows can stand for one physical key: KP_Decimal and KP_Delete share 0x41, and KP_Begin
    // has 0x57, the code of the keypad's 5. The keypad mark is what separates KP_Home from Home,
    // as both have the same Qt key number.
    const std::vector<KeyMapping> keypad = {
        {"KP_Decimal", 0xFFAE, '.', true, 0x41, u'.', kPad},
        {"KP_Add", 0xFFAB, '+', true, 0x45, u'+', kPad},
        {"KP_Subtract", 0xFFAD, '-', true, 0x4E, u'-', kPad},
        {"KP_Multiply", 0xFFAA, '*', true, 0x43, u'*', kPad},
        {"KP_Divide", 0xFFAF, '/', true, 0x4B, u'/', kPad},
        {"KP_Equal", 0xFFBD, '=', true, 0x51, u'=', kPad},
        {"KP_Enter", 0xFF8D, kQtEnter, true, 0x4C, kEnterCharacter, kPad},
        // With Num Lock off the keypad's keys move and edit; they keep their places' key codes.
        {"KP_Home", 0xFF95, kQtHome, true, 0x59, kHomeFunctionKey, kFn | kPad},
        {"KP_Left", 0xFF96, kQtLeft, true, 0x56, kLeftArrowFunctionKey, kFn | kPad},
        {"KP_Up", 0xFF97, kQtUp, true, 0x5B, kUpArrowFunctionKey, kFn | kPad},
        {"KP_Right", 0xFF98, kQtRight, true, 0x58, kRightArrowFunctionKey, kFn | kPad},
        {"KP_Down", 0xFF99, kQtDown, true, 0x54, kDownArrowFunctionKey, kFn | kPad},
        {"KP_Page_Up", 0xFF9A, kQtPageUp, true, 0x5C, kPageUpFunctionKey, kFn | kPad},
        {"KP_Page_Down", 0xFF9B, kQtPageDown, true, 0x55, kPageDownFunctionKey, kFn | kPad},
        {"KP_End", 0xFF9C, kQtEnd, true, 0x53, kEndFunctionKey, kFn | kPad},
        {"KP_Begin", 0xFF9D, kQtClear, true, 0x57, kClearLineFunctionKey, kFn | kPad},
        {"KP_Insert", 0xFF9E, kQtInsert, true, 0x52, kInsertFunctionKey, kFn | kPad},
        {"KP_Delete", 0xFF9F, kQtDelete, true, 0x41, kDeleteFunctionKey, kFn | kPad},
    };
    // Appended last so that '.' yields the main key's 0x2F and not the keypad's 0x41.
    t.insert(t.end(), keypad.begin(), keypad.end());
    return t;
}

// How a special key's character reads in a menu.
struct KeyName
{
    char16_t character;
    const char* text;
};
// Keyed by character, since a key equivalent holds a character and no key code. Note that 0x7f
// reads "Backspace", while "Del" belongs to forward delete, 0xF728.
constexpr KeyName kKeyNames[] = {
    {kCarriageReturnCharacter, "Return"},
    {kNewlineCharacter, "Return"},
    {kEnterCharacter, "Enter"},
    {kTabCharacter, "Tab"},
    {kBackTabCharacter, "Backtab"},
    {u' ', "Space"},
    {kDeleteCharacter, "Backspace"},
    {kBackspaceCharacter, "Backspace"},
    {kEscapeCharacter, "Esc"},
    {kDeleteFunctionKey, "Del"},
    {kInsertFunctionKey, "Ins"},
    {kHelpFunctionKey, "Help"},
    {kHomeFunctionKey, "Home"},
    {kEndFunctionKey, "End"},
    {kPageUpFunctionKey, "PgUp"},
    {kPageDownFunctionKey, "PgDown"},
    {kLeftArrowFunctionKey, "Left"},
    {kUpArrowFunctionKey, "Up"},
    {kRightArrowFunctionKey, "Right"},
    {kDownArrowFunctionKey, "Down"},
    {kPrintScreenFunctionKey, "Print"},
    {kScrollLockFunctionKey, "ScrollLock"},
    {kPauseFunctionKey, "Pause"},
    {kClearLineFunctionKey, "Clear"},
};

} // namespace

// The table is built once, on the first call, and never changes afterwards, so the row pointers
// handed out by the lookups stay valid while the program runs.
const std::vector<KeyMapping>& keyTable()
{
    static const std::vector<KeyMapping> table = buildTable();
    return table;
}

// No keysym occurs twice in the table, so row order does not matter here. Callers must be ready
// for null.
const KeyMapping* keyForKeysym(std::uint32_t keysym)
{
    for (const KeyMapping& k : keyTable())
    {
        if (k.keysym == keysym)
            return &k;
    }
    return nullptr;
}

// Prefers a row on the requested side of the keyboard and otherwise settles for the other side.
// '1' gives key code 0x53 with keypad set and 0x12 without; kQtEnter without keypad still finds
// KP_Enter, its only row.
const KeyMapping* keyForQtKey(int qtKey, bool keypad)
{
    const KeyMapping* other = nullptr;
    for (const KeyMapping& k : keyTable())
    {
        if (k.qtKey != qtKey)
            continue;
        if (k.keypad == keypad)
            return &k;
        // Only the first row from the wrong side is kept, and the scan goes on because an exact
        // match may still follow.
        if (other == nullptr)
            other = &k;
    }
    return other;
}

// Finds the first row that types the character, so '5' gives the main key's 0x17 although the
// keypad's 5 matches too.
unsigned short keyCodeForCharacter(char16_t character)
{
    for (const KeyMapping& k : keyTable())
    {
        // Rows with character 0 type their own text, and for those the keysym is the character:
        // the row for 'a' has 0x61.
        const char16_t typed = k.character != 0 ? k.character : static_cast<char16_t>(k.keysym);
        // Leaves out the modifier keys, which have no character and a large keysym; otherwise
        // 0xFFE1 of Shift_L would pass for a character.
        if (k.keysym <= 0x7E || k.character != 0)
        {
            if (typed == character)
                return k.keyCode;
        }
    }
    // Zero cannot mean unknown, because it is the key code of the letter A.
    return 0xFFFF;
}

// Control and Super change places on the way: Linux Control with Shift, 2 | 1, becomes 0x100000 |
// 0x20000 = 0x120000. Unknown bits are dropped. The function-key flag has no Linux bit and comes
// from a row's extraFlags.
unsigned modifierFlagsFromLinux(unsigned linuxModifiers)
{
    unsigned flags = 0;
    if (linuxModifiers & kLinuxShift)
        flags |= kShiftKeyMask;
    if (linuxModifiers & kLinuxControl)
        flags |= kCommandKeyMask;
    if (linuxModifiers & kLinuxAlt)
        flags |= kAlternateKeyMask;
    if (linuxModifiers & kLinuxSuper)
        flags |= kControlKeyMask;
    if (linuxModifiers & kLinuxCapsLock)
        flags |= kAlphaShiftKeyMask;
    if (linuxModifiers & kLinuxKeypad)
        flags |= kNumericPadKeyMask;
    return flags;
}

// Undoes modifierFlagsFromLinux for its six modifiers, so a change to one needs the same change in
// the other. Flags without a Linux counterpart, such as kFunctionKeyMask, are lost: 0x920000 gives
// just Control and Shift, 3.
unsigned linuxModifiersFromFlags(unsigned modifierFlags)
{
    unsigned modifiers = 0;
    if (modifierFlags & kShiftKeyMask)
        modifiers |= kLinuxShift;
    if (modifierFlags & kCommandKeyMask)
        modifiers |= kLinuxControl;
    if (modifierFlags & kAlternateKeyMask)
        modifiers |= kLinuxAlt;
    if (modifierFlags & kControlKeyMask)
        modifiers |= kLinuxSuper;
    if (modifierFlags & kAlphaShiftKeyMask)
        modifiers |= kLinuxCapsLock;
    if (modifierFlags & kNumericPadKeyMask)
        modifiers |= kLinuxKeypad;
    return modifiers;
}

String keyEquivalentText(const String& keyEquivalent, unsigned modifierFlags)
{
    if (keyEquivalent.empty())
        return String();
    // The first unit alone decides which kind of key this is.
    const char16_t c = keyEquivalent.units().front();
    std::string key;
    // An upper-case letter as a key equivalent means Shift with the letter.
    if (c >= u'A' && c <= u'Z')
    {
        // Must happen before the modifier text is made at the end: "Z" with Command then reads
        // "Ctrl+Shift+Z", while "z" reads "Ctrl+Z".
        modifierFlags |= kShiftKeyMask;
        key = static_cast<char>(c);
    }
    else if (c >= u'a' && c <= u'z')
    {
        key = static_cast<char>(c - u'a' + u'A');
    }
    else if (c >= kF1FunctionKey && c < kF1FunctionKey + 35)
    {
        // Covers F1 to F35, 0xF704 to 0xF726; the next value is already Insert. 0xF707 gives 3 +
        // 1, so "F4".
        key = 'F' + std::to_string(c - kF1FunctionKey + 1);
    }
    else
    {
        for (const KeyName& n : kKeyNames)
        {
            // The characters in the list are distinct, so at most one entry matches and the loop
            // needs no early exit.
            if (n.character == c)
                key = n.text;
        }
        // Punctuation and other plain text stands for itself. The whole string is used, not just
        // its first unit, so a character of two UTF-16 units stays intact.
        if (key.empty())
            key = keyEquivalent.utf8();
    }
    return String::fromUTF8(modifierKeysText(modifierFlags).utf8() + key);
}

// The order of the tests fixes the order of the text, whatever the order of the bits. Caps Lock
// and the keypad flag add nothing, so an arrow key's kNumericPadKeyMask does not show up in a
// menu.
String modifierKeysText(unsigned modifierFlags)
{
    const unsigned modifiers = linuxModifiersFromFlags(modifierFlags);
    std::string text;
    if (modifiers & kLinuxControl)
        text += "Ctrl+";
    if (modifiers & kLinuxAlt)
        text += "Alt+";
    if (modifiers & kLinuxShift)
        text += "Shift+";
    if (modifiers & kLinuxSuper)
        text += "Super+";
    return String::fromUTF8(text);
}

} // namespace platform
