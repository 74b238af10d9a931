// The model window's toolbar through the window system: its items' widgets, the customisation palette
// and the clicks a user gives them.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// Steps run one after another on the program's loop; a step answering false is tried again shortly.
class Script
{
public:
    void add(std::function<bool()> step) { m_steps.push_back(std::move(step)); }
    void start();
    size_t done() const { return m_done; }

private:
    void next();
    std::vector<std::function<bool()>> m_steps;
    size_t m_done = 0;
};

// The controller of the one model window, once it shows.
KorvantaController* Controller();
// Runs the program on the files (none: a new document) while the script runs, then closes the window;
// the script must get past the given number of steps. Answers the program's status, with what it wrote
// to its error stream.
int RunWithScript(const std::vector<std::string>& files, Script& script, size_t steps, std::string* errors);
