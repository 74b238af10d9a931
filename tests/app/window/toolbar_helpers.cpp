/*
 * Drives a model window's toolbar and pop-up menus with simulated clicks, and runs the program
 * under a list of timed steps. A step does its work and returns true, or returns false to be
 * called again on a later tick. RunWithScript appends a closing step, starts the script's timer
 * and then enters the program, whose run loop calls the steps. That loop and the application
 * object are shared by the process, so both are reset before each run.
 */
#include "tests/app/window/toolbar_helpers.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <sstream>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"

namespace
{
constexpr const char* kPaletteName = "KorvantaToolbarCustomizationPalette";
}

QToolBar* BarOf(KorvantaController* pController)
{
    auto* pPeer = pController != nullptr
                      ? dynamic_cast<platform::qt::WindowPeerImpl*>(pController->window()->peer())
                      : nullptr;
    return pPeer != nullptr ? pPeer->toolBar() : nullptr;
}

QWidget* WidgetOfItem(QToolBar* pBar, const std::string& identifier)
{
    if (pBar == nullptr)
        return nullptr;
    for (QAction* pAction : pBar->actions())
        if (pAction->objectName().toStdString() == identifier)
            return pBar->widgetForAction(pAction);
    return nullptr;
}

QWidget* Palette()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->objectName() == QLatin1String(kPaletteName) && pWidget->isVisible())
            return pWidget;
    return nullptr;
}

// The click goes to the top-level window's handle, so the point is mapped to that window first. A
// null point, (0, 0), stands for the widget's centre.
void Click(QWidget* pWidget, Qt::MouseButton button, QPoint at)
{
    QWidget* pWindow = pWidget->window();
    QTest::mouseClick(pWindow->windowHandle(), button, Qt::NoModifier,
                      pWidget->mapTo(pWindow, at.isNull() ? pWidget->rect().center() : at));
}

// False means no menu is up yet, so a step can try again. A menu without the title is closed and
// gives true, which ends the retries.
bool ClickPopupItem(const QString& title)
{
    auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (pMenu == nullptr || !pMenu->isVisible())
        return false;
    for (QAction* pAction : pMenu->actions())
        if (pAction->text() == title)
        {
            Click(pMenu, Qt::LeftButton, pMenu->actionGeometry(pAction).center());
            return true;
        }
    pMenu->close();
    return true;
}

void Script::start()
{
    platform::RunLoop::main().performAfterDelay(0.1, [this] { next(); });
}

void Script::next()
{
    if (m_done == m_steps.size())
        return;
    if (m_steps[m_done]())
        ++m_done;
    // Scheduled after the step has returned, so one tick follows another. The common modes keep
    // ticks coming while a question or menu runs its own loop. A step that gives false twice and
    // then true is called three times, and m_done moves once.
    platform::RunLoop::main().performAfterDelay(
        0.05, [this] { next(); }, platform::kCommonRunLoopModes);
}

KorvantaController* Controller()
{
    return ShownModelController();
}

// The timers hold the script's address and errors is written unconditionally, so both must stay
// valid throughout the run.
int RunWithScript(const std::vector<std::string>& files, Script& script, size_t steps, std::string* errors)
{
    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    script.add(
        []
        {
            if (KorvantaController* pController = Controller())
            {
                // What the script changed is left unsaved: the window closes without asking (the
                // question has tests of its own).
                if (KorvantaDocument* pDocument = pController->korvantaDocument())
                    pDocument->updateChangeCount(platform::kChangeCleared);
                pController->window()->performClose(nullptr);
            }
            return true;
        });
    script.start();
    // A step that never gives true would be retried without end; this stops the program after 60
    // seconds.
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine(files, out, err);
    loop.cancelTimer(guard);
    *errors = err.str();
    // The closing step counts too: five steps of the caller's end at 6, and passing 5 checks just
    // the caller's own.
    EXPECT_GE(script.done(), steps) << "the script stopped at step " << script.done();
    return status;
}
