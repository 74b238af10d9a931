/*
 * Builds input events as plain values. Each factory starts from the private default constructor,
 * fills in the fields its kind of event uses and leaves the rest at their defaults, so a key event
 * reports a click count of 0 and a scroll has empty characters. The factories store the type they
 * are given without checking that it suits them.
 */
#include "platform/views/event.h"

#include "platform/base/clock.h"

namespace platform
{

// Stamps events made with the public constructor. The factories take the caller's timestamp
// instead, so it must come from the same clock if the two are to be compared.
double Event::now()
{
    return monotonicTime();
}

Event Event::mouseEvent(Type type, Point locationInWindow, unsigned modifierFlags, double timestamp,
                        Window* window, int clickCount, int buttonNumber, float pressure)
{
    Event e;
    e.m_type = type;
    e.m_location = locationInWindow;
    e.m_modifierFlags = modifierFlags;
    e.m_timestamp = timestamp;
    e.m_pWindow = window;
    e.m_clickCount = clickCount;
    // A number of 0 or more is kept even if it disagrees with the type; RightMouseUp with -1
    // becomes 1, with 3 it stays 3.
    if (buttonNumber < 0)
    {
        // Unsaid, the button follows from the type.
        switch (type)
        {
        case Type::RightMouseDown:
        case Type::RightMouseUp:
        case Type::RightMouseDragged:
            buttonNumber = 1;
            break;
        case Type::OtherMouseDown:
        case Type::OtherMouseUp:
        case Type::OtherMouseDragged:
            buttonNumber = 2;
            break;
        // Moves land here as well as the left button, so a MouseMoved event reports button 0.
        default:
            buttonNumber = 0;
            break;
        }
    }
    e.m_buttonNumber = buttonNumber;
    e.m_pressure = pressure;
    return e;
}

Event Event::keyEvent(Type type, Point locationInWindow, unsigned modifierFlags, double timestamp,
                      Window* window, const String& characters, const String& charactersIgnoringModifiers,
                      bool isARepeat, unsigned short keyCode)
{
    Event e;
    e.m_type = type;
    e.m_location = locationInWindow;
    e.m_modifierFlags = modifierFlags;
    e.m_timestamp = timestamp;
    e.m_pWindow = window;
    e.m_characters = characters;
    e.m_charactersIgnoringModifiers = charactersIgnoringModifiers;
    e.m_bRepeat = isARepeat;
    e.m_keyCode = keyCode;
    return e;
}

Event Event::scrollEvent(Point locationInWindow, unsigned modifierFlags, double timestamp, Window* window,
                         double deltaX, double deltaY, bool precise)
{
    Event e;
    // The type is fixed here, so a caller cannot pass a wrong one.
    e.m_type = Type::ScrollWheel;
    e.m_location = locationInWindow;
    e.m_modifierFlags = modifierFlags;
    e.m_timestamp = timestamp;
    e.m_pWindow = window;
    e.m_deltaX = deltaX;
    e.m_deltaY = deltaY;
    e.m_bPrecise = precise;
    return e;
}

Event Event::enterExitEvent(Type type, Point locationInWindow, unsigned modifierFlags, double timestamp,
                            Window* window, int trackingNumber, void* userData)
{
    Event e;
    e.m_type = type;
    e.m_location = locationInWindow;
    e.m_modifierFlags = modifierFlags;
    e.m_timestamp = timestamp;
    e.m_pWindow = window;
    e.m_trackingNumber = trackingNumber;
    e.m_userData = userData;
    return e;
}

// Works by exclusion: scrolls and tracking crossings count as mouse events, and so would a type
// added later. FlagsChanged is neither a mouse type here nor a key type in isKeyType.
bool Event::isMouseType() const
{
    switch (m_type)
    {
    case Type::KeyDown:
    case Type::KeyUp:
    case Type::FlagsChanged:
        return false;
    default:
        return true;
    }
}

} // namespace platform
