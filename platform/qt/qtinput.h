// Qt's input events as the platform's: modifiers and keys by the one key table (platform/views/keymap.h),
// locations in the window's base coordinates (origin bottom left), timestamps from the platform clock.
#pragma once

#include <QtCore/QtGlobal>
#include <QtCore/qnamespace.h>

#include "platform/views/event.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QPointF;

namespace platform
{

class Window;

namespace qt
{

// Cocoa modifier flags of Qt's keyboard modifiers.
unsigned modifierFlags(Qt::KeyboardModifiers modifiers);

// Counts clicks as the platform does: Qt's double click is the second; a press soon after a double
// click near it (within the double-click interval and distance) counts on.
class ClickCounter
{
public:
    int press(Qt::MouseButton button, QPointF globalPosition, quint64 timestampMs, bool doubleClick);
    // The count of the last press (for the matching drags and the up).
    int current() const { return m_count; }

private:
    Qt::MouseButton m_button = Qt::NoButton;
    double m_x = 0.0;
    double m_y = 0.0;
    quint64 m_time = 0;
    int m_count = 0;
};

// A mouse event at a base location; false (nothing made) for buttons and types the platform has none of.
bool mouseEvent(const QMouseEvent& event, Point baseLocation, Window* window, ClickCounter& clicks,
                Event* out);
Event wheelEvent(const QWheelEvent& event, Point baseLocation, Window* window);
// A key down or up; a modifier key alone becomes FlagsChanged.
Event keyEvent(const QKeyEvent& event, Point baseLocation, Window* window);

} // namespace qt
} // namespace platform
