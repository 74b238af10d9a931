/*
 * Turns Qt's mouse, wheel and key events into platform Event values. The converters share
 * modifierFlags for the modifiers and stamp monotonicTime instead of Qt's own timestamp, and the
 * caller passes the location already converted. Presses go through a ClickCounter that the caller
 * must keep from one event to the next, since drags and releases take their click count from the
 * press before them. Keys are looked up in the key table first; Qt's text and key value fill in
 * where the table has no row or the row has no character.
 */
#include "platform/qt/qtinput.h"

#include <QtCore/QPointF>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QStyleHints>
#include <QtGui/QWheelEvent>

#include <cmath>

#include "platform/base/clock.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/keymap.h"

namespace platform::qt
{

namespace
{

String oneCharacter(char16_t character)
{
    return String(std::u16string(1, character));
}

bool isModifierKey(int key)
{
    switch (key)
    {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace

// Goes by way of the Linux bits, so that which Cocoa flag each modifier becomes is decided in
// modifierFlagsFromLinux alone.
unsigned modifierFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned linux = 0;
    if (modifiers & Qt::ShiftModifier)
        linux |= kLinuxShift;
    if (modifiers & Qt::ControlModifier)
        linux |= kLinuxControl;
    if (modifiers & Qt::AltModifier)
        linux |= kLinuxAlt;
    if (modifiers & Qt::MetaModifier)
        linux |= kLinuxSuper;
    if (modifiers & Qt::KeypadModifier)
        linux |= kLinuxKeypad;
    return modifierFlagsFromLinux(linux);
}

// Qt alone decides what makes a double click: two plain presses, however close, count 1 and 1.
// From 2 on, plain presses and double clicks both count further while the button is the same and
// the press is near and soon. With an interval of 400 ms, left presses on one spot at 0, 200
// (reported as a double click) and 350 ms give 1, 2 and 3. A double click that does not continue a
// run starts at 2.
int ClickCounter::press(Qt::MouseButton button, QPointF globalPosition, quint64 timestampMs, bool doubleClick)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const quint64 interval = hints != nullptr ? static_cast<quint64>(hints->mouseDoubleClickInterval()) : 400;
    const double distance = hints != nullptr ? hints->mouseDoubleClickDistance() : 5.0;
    const bool near =
        std::abs(globalPosition.x() - m_x) <= distance && std::abs(globalPosition.y() - m_y) <= distance;
    // The times are unsigned, so the order is tested before subtracting; a press stamped earlier
    // than the last one is not soon.
    const bool soon = timestampMs >= m_time && timestampMs - m_time <= interval;
    if (doubleClick)
        m_count = m_count >= 2 && button == m_button && near && soon ? m_count + 1 : 2;
    else if (m_count >= 2 && button == m_button && near && soon)
        ++m_count;
    else
        m_count = 1;
    // Each press becomes the new reference, so time and distance are measured from the last press
    // and not from the first of the run.
    m_button = button;
    m_x = globalPosition.x();
    m_y = globalPosition.y();
    m_time = timestampMs;
    return m_count;
}

// Writes *out only when it returns true, and changes the click counter only on a press or double
// click.
bool mouseEvent(const QMouseEvent& event, Point baseLocation, Window* window, ClickCounter& clicks,
                Event* out)
{
    const unsigned flags = modifierFlags(event.modifiers());
    const double now = monotonicTime();
    auto buttonNumber = [](Qt::MouseButton button)
    {
        switch (button)
        {
        case Qt::LeftButton:
            return 0;
        case Qt::RightButton:
            return 1;
        case Qt::MiddleButton:
            return 2;
        case Qt::BackButton:
            return 3;
        case Qt::ForwardButton:
            return 4;
        default:
            return -1;
        }
    };
    using Type = Event::Type;
    switch (event.type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    {
        // An unsupported button leaves here before the counter sees it, so it does not break a run
        // of clicks.
        const int number = buttonNumber(event.button());
        if (number < 0)
            return false;
        const bool down = event.type() != QEvent::MouseButtonRelease;
        const int count = down ? clicks.press(event.button(), event.globalPosition(), event.timestamp(),
                                              event.type() == QEvent::MouseButtonDblClick)
                               : clicks.current();
        // Buttons 2, 3 and 4 share the Other types and are told apart by the number passed along.
        Type type = number == 0   ? (down ? Type::LeftMouseDown : Type::LeftMouseUp)
                    : number == 1 ? (down ? Type::RightMouseDown : Type::RightMouseUp)
                                  : (down ? Type::OtherMouseDown : Type::OtherMouseUp);
        *out = Event::mouseEvent(type, baseLocation, flags, now, window, count, number);
        return true;
    }
    case QEvent::MouseMove:
    {
        // A move has no button of its own, so the held ones decide, in the order left, right,
        // middle, back, forward. With left and middle both held it is a left drag with number 0.
        const Qt::MouseButtons held = event.buttons();
        if (held & Qt::LeftButton)
            *out = Event::mouseEvent(Type::LeftMouseDragged, baseLocation, flags, now, window,
                                     clicks.current(), 0);
        else if (held & Qt::RightButton)
            *out = Event::mouseEvent(Type::RightMouseDragged, baseLocation, flags, now, window,
                                     clicks.current(), 1);
        else if (held & (Qt::MiddleButton | Qt::BackButton | Qt::ForwardButton))
            *out =
                Event::mouseEvent(Type::OtherMouseDragged, baseLocation, flags, now, window, clicks.current(),
                                  (held & Qt::MiddleButton) ? 2
                                  : (held & Qt::BackButton) ? 3
                                                            : 4);
        else
            *out = Event::mouseEvent(Type::MouseMoved, baseLocation, flags, now, window, 0);
        return true;
    }
    default:
        return false;
    }
}

Event wheelEvent(const QWheelEvent& event, Point baseLocation, Window* window)
{
    const unsigned flags = modifierFlags(event.modifiers());
    const QPoint pixels = event.pixelDelta();
    // Touchpads report points as well as eighths of a degree; the points are the precise ones.
    if (!pixels.isNull())
        return Event::scrollEvent(baseLocation, flags, monotonicTime(), window, pixels.x(), pixels.y(), true);
    // A wheel step is 15 degrees, reported in eighths of a degree, and scrolls one line.
    const QPoint angle = event.angleDelta();
    // A usual step of 120 gives 120 / 8 / 15 = 1.0 line, and a finer wheel's 30 gives 0.25;
    // dividing by doubles keeps such fractions.
    return Event::scrollEvent(baseLocation, flags, monotonicTime(), window, angle.x() / 8.0 / 15.0,
                              angle.y() / 8.0 / 15.0, false);
}

// The flags, characters and key code are found separately, so a table row without a character
// still supplies its flags and code while the text comes from Qt.
Event keyEvent(const QKeyEvent& event, Point baseLocation, Window* window)
{
    const int key = event.key();
    // Qt gives a digit the same key value on the keypad as on the main row; only this modifier
    // tells the two apart.
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    const KeyMapping* row = keyForQtKey(key, keypad);
    unsigned flags = modifierFlags(event.modifiers());
    if (row != nullptr)
        flags |= row->extraFlags;
    const double now = monotonicTime();
    const unsigned short unknownCode = 0xFFFF;
    if (isModifierKey(key))
    {
        // Both press and release of a modifier end here, without characters and never as a repeat.
        return Event::keyEvent(Event::Type::FlagsChanged, baseLocation, flags, now, window, String(),
                               String(), false, row != nullptr ? row->keyCode : unknownCode);
    }
    String characters;
    String ignoringModifiers;
    if (row != nullptr && row->character != 0)
    {
        characters = oneCharacter(row->character);
        ignoringModifiers = characters;
    }
    else
    {
        const QString text = event.text();
        characters = fromQString(text);
        // The key as typed without any modifier: Qt names letters by their capitals.
        const char32_t named = static_cast<char32_t>(key);
        // Qt's printable keys have their Unicode value, while its special keys start at
        // 0x01000000, beyond the last code point 0x10FFFF. The range test keeps those from being
        // read as characters.
        if (key > 0 && key < 0x110000 && QChar::isPrint(named))
        {
            const QString plain = QString::fromUcs4(&named, 1).toLower();
            ignoringModifiers = fromQString(plain);
            // Control makes X11 type a control character; with Command (Linux Control) a Mac types the
            // key itself, which is what key equivalents compare.
            const bool control = text.isEmpty() || (text.size() == 1 &&
                                                    (text[0].unicode() < 0x20 || text[0].unicode() == 0x7f));
            // Control+C comes as key 0x43 with text 0x03 and gives "c" for both strings; with
            // Shift added, characters becomes "C" and ignoringModifiers stays "c". Text that is
            // already printable is left as Qt made it.
            if (control)
                characters = fromQString((event.modifiers() & Qt::ShiftModifier) ? plain.toUpper() : plain);
        }
        else
        {
            ignoringModifiers = characters;
        }
    }
    unsigned short code = row != nullptr ? row->keyCode : unknownCode;
    // Without a row the code is looked up by the first UTF-16 unit of the unmodified character; a
    // key that has no text either keeps 0xFFFF.
    if (row == nullptr && !ignoringModifiers.empty())
        code = keyCodeForCharacter(ignoringModifiers.units()[0]);
    const Event::Type type = event.type() == QEvent::KeyRelease ? Event::Type::KeyUp : Event::Type::KeyDown;
    return Event::keyEvent(type, baseLocation, flags, now, window, characters, ignoringModifiers,
                           event.isAutoRepeat(), code);
}

} // namespace platform::qt
