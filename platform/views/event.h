// Events as the windows deliver them: mouse buttons, drags and moves, the scroll wheel, keys, modifier
// changes and tracking-rectangle crossings. Types, modifier bits, key codes and function-key
// characters keep Cocoa's values, because commands, shortcuts and saved preferences store them.
// The Linux keys and modifiers that produce them are tabled once, in platform/views/keymap.h.
#pragma once

#include <cstdint>

#include "platform/base/geometry.h"
#include "platform/base/string.h"

namespace platform
{

class Window;

// Modifier flags (Event::modifierFlags, key equivalents of menu items).
enum : unsigned
{
    kAlphaShiftKeyMask = 0x10000,
    kShiftKeyMask = 0x20000,
    kControlKeyMask = 0x40000,
    kAlternateKeyMask = 0x80000,
    kCommandKeyMask = 0x100000,
    kNumericPadKeyMask = 0x200000,
    kHelpKeyMask = 0x400000,
    kFunctionKeyMask = 0x800000,
    kDeviceIndependentModifierFlagsMask = 0xffff0000,
};

// Characters of special keys.
enum : char16_t
{
    kEnterCharacter = 0x03,
    kBackspaceCharacter = 0x08,
    kTabCharacter = 0x09,
    kNewlineCharacter = 0x0a,
    kCarriageReturnCharacter = 0x0d,
    kBackTabCharacter = 0x19,
    kEscapeCharacter = 0x1b,
    kDeleteCharacter = 0x7f,
    kUpArrowFunctionKey = 0xF700,
    kDownArrowFunctionKey = 0xF701,
    kLeftArrowFunctionKey = 0xF702,
    kRightArrowFunctionKey = 0xF703,
    kF1FunctionKey = 0xF704, // F2 .. F35 follow one by one
    kInsertFunctionKey = 0xF727,
    kDeleteFunctionKey = 0xF728, // forward delete
    kHomeFunctionKey = 0xF729,
    kEndFunctionKey = 0xF72B,
    kPageUpFunctionKey = 0xF72C,
    kPageDownFunctionKey = 0xF72D,
    kPrintScreenFunctionKey = 0xF72E,
    kScrollLockFunctionKey = 0xF72F,
    kPauseFunctionKey = 0xF730,
    kClearLineFunctionKey = 0xF739,
    kHelpFunctionKey = 0xF746,
};

class Event
{
public:
    enum class Type
    {
        LeftMouseDown = 1,
        LeftMouseUp = 2,
        RightMouseDown = 3,
        RightMouseUp = 4,
        MouseMoved = 5,
        LeftMouseDragged = 6,
        RightMouseDragged = 7,
        MouseEntered = 8,
        MouseExited = 9,
        KeyDown = 10,
        KeyUp = 11,
        FlagsChanged = 12,
        ScrollWheel = 22,
        OtherMouseDown = 25,
        OtherMouseUp = 26,
        OtherMouseDragged = 27,
    };

    // A tracking-rectangle crossing (kept for the callers that make them by hand).
    Event(Type type, Point location, int trackingNumber = 0, void* userData = nullptr)
        : m_type(type), m_location(location), m_trackingNumber(trackingNumber), m_userData(userData)
    {
        m_timestamp = now();
    }

    // A mouse event; the button number is 0 left, 1 right, 2 and up the others.
    static Event mouseEvent(Type type, Point locationInWindow, unsigned modifierFlags, double timestamp,
                            Window* window, int clickCount, int buttonNumber = -1, float pressure = 1.0f);
    // A key event (KeyDown, KeyUp, FlagsChanged).
    static Event keyEvent(Type type, Point locationInWindow, unsigned modifierFlags, double timestamp,
                          Window* window, const String& characters, const String& charactersIgnoringModifiers,
                          bool isARepeat, unsigned short keyCode);
    // A scroll: deltas in lines, or in points when precise.
    static Event scrollEvent(Point locationInWindow, unsigned modifierFlags, double timestamp, Window* window,
                             double deltaX, double deltaY, bool precise);
    // A crossing of a tracking rectangle.
    static Event enterExitEvent(Type type, Point locationInWindow, unsigned modifierFlags, double timestamp,
                                Window* window, int trackingNumber, void* userData);

    Type type() const { return m_type; }
    Point locationInWindow() const { return m_location; }
    unsigned modifierFlags() const { return m_modifierFlags; }
    // Seconds of the platform clock's monotonic time.
    double timestamp() const { return m_timestamp; }
    Window* window() const { return m_pWindow; }

    int clickCount() const { return m_clickCount; }
    int buttonNumber() const { return m_buttonNumber; }
    float pressure() const { return m_pressure; }

    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }
    double deltaZ() const { return 0.0; }
    bool hasPreciseScrollingDeltas() const { return m_bPrecise; }

    const String& characters() const { return m_characters; }
    const String& charactersIgnoringModifiers() const { return m_charactersIgnoringModifiers; }
    bool isARepeat() const { return m_bRepeat; }
    unsigned short keyCode() const { return m_keyCode; }

    int trackingNumber() const { return m_trackingNumber; }
    void* userData() const { return m_userData; }

    bool isMouseType() const;
    bool isKeyType() const { return m_type == Type::KeyDown || m_type == Type::KeyUp; }

    // The same event placed at another window location (delivery into a sheet or a child view).
    Event withLocation(Point locationInWindow) const
    {
        Event e = *this;
        e.m_location = locationInWindow;
        return e;
    }

private:
    Event() = default;
    static double now();

    Type m_type = Type::MouseMoved;
    Point m_location;
    unsigned m_modifierFlags = 0;
    double m_timestamp = 0.0;
    Window* m_pWindow = nullptr;
    int m_clickCount = 0;
    int m_buttonNumber = 0;
    float m_pressure = 0.0f;
    double m_deltaX = 0.0;
    double m_deltaY = 0.0;
    bool m_bPrecise = false;
    String m_characters;
    String m_charactersIgnoringModifiers;
    bool m_bRepeat = false;
    unsigned short m_keyCode = 0;
    int m_trackingNumber = 0;
    void* m_userData = nullptr;
};

} // namespace platform

using NSEvent = platform::Event;
