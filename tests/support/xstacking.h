// What a user sees of the program's windows where a window manager stacks them: which window the X
// server shows on top at a point of the screen, and a click given to that window, as the pointer gives
// it. A window hidden under another there gets no click.
#pragma once

#include <QtCore/QPoint>

#include <vector>

class QWidget;

namespace kvtest
{

// Which of the widgets' windows the X server shows on top at a point of the screen (counted from the
// top left), as it hands a click there: null when another window or none lies on top there.
QWidget* WidgetOnTopAt(QPoint global, const std::vector<QWidget*>& widgets);

// A left click at a point of the screen (from the top left), given to the one of the widgets' windows
// the X server shows there on top; false, and no click, when none of them is on top there.
bool ClickOnTopAt(QPoint global, const std::vector<QWidget*>& widgets);

} // namespace kvtest
