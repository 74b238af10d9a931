// The model window's toolbar through the window system: its items' widgets, the customisation palette
// and the clicks a user gives them.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QString>

#include <string>

class KorvantaController;
class QToolBar;
class QWidget;

QToolBar* BarOf(KorvantaController* pController);
QWidget* WidgetOfItem(QToolBar* pBar, const std::string& identifier);
// The customisation palette while it shows.
QWidget* Palette();
// A click at the point of the widget (its middle by default), through its window.
void Click(QWidget* pWidget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint());
// The menu that pops up, once it shows; its item of that title is clicked. False while none shows.
bool ClickPopupItem(const QString& title);
