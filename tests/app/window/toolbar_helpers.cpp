#include "tests/app/window/toolbar_helpers.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include "app/modelwindow/korvantacontroller.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"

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

void Click(QWidget* pWidget, Qt::MouseButton button, QPoint at)
{
    QWidget* pWindow = pWidget->window();
    QTest::mouseClick(pWindow->windowHandle(), button, Qt::NoModifier,
                      pWidget->mapTo(pWindow, at.isNull() ? pWidget->rect().center() : at));
}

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
