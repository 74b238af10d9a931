#include "tests/app/window/window_helpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
        QApplication::setActiveWindow(pWindow);
    }
    return pWindow->isActiveWindow();
}

void Key(QWidget* pWindow, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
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
    QWidget* pWindow = pWidget->window();
    QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, pWidget->mapTo(pWindow, at));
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
    const size_t i = (static_cast<size_t>(row) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}
