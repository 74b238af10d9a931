// The one table of how Linux keys and modifiers become the Cocoa-side events the rest of the system
// reads. Decided here, once:
//   Linux Control -> Command (kCommandKeyMask): the shortcuts the system calls Command-X are Ctrl+X.
//   Linux Alt     -> Option (kAlternateKeyMask).
//   Linux Super (Meta) -> Control (kControlKeyMask), for the few Control-click meanings.
//   Shift -> Shift; Caps Lock -> Alpha Shift; any key of the numeric keypad adds kNumericPadKeyMask,
//   arrows and function keys add kFunctionKeyMask (and kNumericPadKeyMask for the arrows), as on a Mac.
//   BackSpace -> Delete (character 0x7f, key code 0x33); Delete -> forward delete (0xF728, 0x75);
//   keypad Enter -> Enter (character 0x03, key code 0x4C); Return -> carriage return (0x0d, 0x24);
//   F1 .. F20 -> the function-key characters 0xF704 .. with the Mac key codes.
// Rows name the key by its X11 keysym and by its Qt key number (the display backend's own code),
// so that both ends find the same row.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/string.h"

namespace platform
{

struct KeyMapping
{
    const char* name;       // the keysym's name: "Return", "KP_Enter", "F1", "a"
    std::uint32_t keysym;   // X11 keysym
    int qtKey;              // Qt key number (Qt::Key's value)
    bool keypad;            // a key of the numeric keypad
    unsigned short keyCode; // the Mac virtual key code events carry
    char16_t character;     // characters and charactersIgnoringModifiers (0: the typed text)
    unsigned extraFlags;    // kFunctionKeyMask, kNumericPadKeyMask the key adds
};

// Every special key, the keypad and the letters, digits and punctuation of a US layout.
const std::vector<KeyMapping>& keyTable();
// The row of a keysym, or null.
const KeyMapping* keyForKeysym(std::uint32_t keysym);
// The row of a Qt key, on the keypad or not; null when the table has none.
const KeyMapping* keyForQtKey(int qtKey, bool keypad);
// The key code of a typed character on a US layout ('a' and 'A' give 0); 0xFFFF when unknown.
unsigned short keyCodeForCharacter(char16_t character);

// Modifiers as Linux reports them.
enum : unsigned
{
    kLinuxShift = 1,
    kLinuxControl = 2,
    kLinuxAlt = 4,
    kLinuxSuper = 8,
    kLinuxCapsLock = 16,
    kLinuxKeypad = 32,
};
// The Cocoa modifier flags of Linux modifiers, by the decisions above.
unsigned modifierFlagsFromLinux(unsigned linuxModifiers);
// The Linux modifiers a user presses for Cocoa flags (menus show them: Command as "Ctrl").
unsigned linuxModifiersFromFlags(unsigned modifierFlags);
// How a key equivalent reads in a menu on Linux: "Ctrl+Shift+Z", "Alt+F4", "Enter".
String keyEquivalentText(const String& keyEquivalent, unsigned modifierFlags);
// The keys a user holds for Cocoa modifier flags, each followed by "+", in the order menus show
// them: "Ctrl+Alt+Shift+Super+"; empty without modifiers.
String modifierKeysText(unsigned modifierFlags);

} // namespace platform
