/*
 * Drives the program's Qt windows from a test and looks up what they show. Clicks go at once
 * through QTest to a native window handle, while a key waits for the program's run loop. Choosing
 * a menu item first opens the menu from the bar, then finds the item in it and clicks it. The
 * lookups go from document to controller to platform window to Qt widget and end in null at the
 * first missing link.
 */
#include "tests/app/window/window_helpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <fstream>
#include <iterator>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"

void Settle(int turns)
{
    for (int i = 0; i < turns; ++i)
    {
        // Each turn takes every event waiting: on a busy machine a frame's paint alone can take the
        // few milliseconds a turn used to allow, leaving the events a step depends on for later turns
        // that never come. On a quiet machine the turn ends as soon as nothing waits, as before.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2000);
        // Runs after Qt's events, so work they put on the run loop can still be done in this turn;
        // Qt events posted by that work wait for the next one.
        platform::RunLoop::main().runUntilIdle();
    }
}

bool Active(QWidget* pWindow)
{
    if (pWindow == nullptr)
        return false;
    if (!pWindow->isActiveWindow())
    {
        pWindow->activateWindow();
        // activateWindow() only asks the window system, which may answer later or not at all; this
        // call also sets Qt's own record of the active window.
        QApplication::setActiveWindow(pWindow);
    }
    return pWindow->isActiveWindow();
}

void Key(QWidget* pWindow, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The window may be deleted before the timer fires; the guarded pointer is null by then and
    // the key is dropped.
    QPointer<QWidget> pTarget(pWindow);
    platform::RunLoop::main().performAfterDelay(
        0.0,
        [pTarget, key, modifiers]
        {
            if (pTarget != nullptr && pTarget->windowHandle() != nullptr)
                QTest::keyClick(pTarget->windowHandle(), key, modifiers);
        },
        platform::kCommonRunLoopModes);
}

void Click(QWidget* pWidget, QPoint at)
{
    // A child widget usually has no native window of its own, so the click goes to the top-level
    // one with the point mapped into it. That window must already have its handle.
    QWidget* pWindow = pWidget->window();
    QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, pWidget->mapTo(pWindow, at));
}

QMenu* OpenBarMenu(QWidget* pWindow, const QString& menu)
{
    auto* pBar = pWindow->findChild<QMenuBar*>();
    if (pBar == nullptr)
        return nullptr;
    for (QAction* pTitle : pBar->actions())
    {
        // text() returns a copy, so dropping the mnemonic mark leaves the action alone: "&File"
        // matches "File".
        if (pTitle->menu() == nullptr || pTitle->text().remove(QLatin1Char('&')) != menu)
            continue;
        Click(pBar, pBar->actionGeometry(pTitle).center());
        QMenu* pMenu = pTitle->menu();
        // The wait is bounded to 50 turns of at most 20 ms of events each, so a menu that fails to
        // open gives null instead of a hang.
        for (int i = 0; i < 50 && !pMenu->isVisible(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pMenu->isVisible() ? pMenu : nullptr;
    }
    return nullptr;
}

QAction* MenuItem(QMenu* pMenu, const QString& item)
{
    // "Save\tCtrl+S" is compared as "Save". Mnemonic marks stay in, unlike in the bar's titles.
    for (QAction* pItem : pMenu->actions())
        if (pItem->text().section(QLatin1Char('\t'), 0, 0) == item)
            return pItem;
    return nullptr;
}

bool ChooseMenuItem(QWidget* pWindow, const QString& menu, const QString& item)
{
    QMenu* pMenu = OpenBarMenu(pWindow, menu);
    if (pMenu == nullptr)
        return false;
    QAction* pItem = MenuItem(pMenu, item);
    if (pItem == nullptr || !pItem->isEnabled())
    {
        // A popup left open would take the clicks of the next step.
        pMenu->hide();
        return false;
    }
    QTest::mouseClick(pMenu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      pMenu->actionGeometry(pItem).center());
    return true;
}

KorvantaDocument* DocumentOf(const std::filesystem::path& path)
{
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        if (path.empty() ? pDocument->fileName().empty() : pDocument->fileName() == path)
            return pDocument;
    return nullptr;
}

QWidget* WidgetOf(KorvantaDocument* pDocument)
{
    KorvantaController* pController =
        pDocument != nullptr ? KorvantaController::controllerForDocument(*pDocument) : nullptr;
    platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
    if (pWindow == nullptr || !pWindow->isVisible())
        return nullptr;
    QWidget* pWidget = platform::qt::widgetOfWindowPeer(pWindow->peer());
    return pWidget != nullptr && pWidget->isVisible() ? pWidget->window() : nullptr;
}

QMessageBox* ShownBox()
{
    for (QWidget* pWidget : QApplication::allWidgets())
        if (auto* pBox = qobject_cast<QMessageBox*>(pWidget); pBox != nullptr && pBox->isVisible())
            return pBox;
    return nullptr;
}

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int> PixelAt(const std::vector<unsigned char>& rgba, int width, int x, int row)
{
    // Four bytes a pixel: in a picture 10 wide, x = 3 in row 2 starts at (2 * 10 + 3) * 4 = 92.
    // Rows count in stored order, and nothing checks that the pixel lies inside.
    const size_t i = (static_cast<size_t>(row) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}
