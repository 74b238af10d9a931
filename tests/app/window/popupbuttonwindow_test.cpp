// A pop-up button used on an X server as a user does, on the Units page of Model Info: a click opens
// its menu in a window of its own, the selected item over the button; a click on an item there
// chooses it, and the model's precision follows. Then the keys alone: Space opens the menu, the down
// arrow moves the highlight, Return chooses; Escape closes the menu and keeps the choice.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/unitspropertiescontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/unitsoptions.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/popupbutton.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

namespace
{

// The Qt window showing a platform window, and where a point of its base coordinates lies in it.
QWindow* QtWindowAt(platform::Window& window, platform::Point base, QPoint& at)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(window.peer());
    if (pContent == nullptr)
        return nullptr;
    QWidget* pTop = pContent->window();
    at = pContent->mapTo(pTop, QPoint(static_cast<int>(std::lround(base.x)),
                                      static_cast<int>(std::lround(pContent->height() - base.y))));
    return pTop->windowHandle();
}

bool ClickAt(platform::Window& window, platform::Point base)
{
    QPoint at;
    QWindow* pHandle = QtWindowAt(window, base, at);
    if (pHandle == nullptr)
        return false;
    QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    return true;
}

void Key(platform::Window& window, Qt::Key key)
{
    QPoint at;
    if (QWindow* pHandle = QtWindowAt(window, {1, 1}, at))
        QTest::keyClick(pHandle, key);
    Settle();
}

struct Seen
{
    bool bPage = false;
    bool bOpenedByClick = false;
    bool bMenuShown = false;
    double rowOverButton = 1e9; // the selected row's middle less the button's, on the screen
    int precisionAfterClick = -1;
    int selectedAfterClick = -1;
    bool bClosedAfterClick = false;
    bool bOpenedBySpace = false;
    int highlightedAfterDown = -1;
    int precisionAfterReturn = -1;
    bool bClosedByEscape = false;
    int precisionAfterEscape = -1;
};

void UseThePopUp(KorvantaController& controller, Seen& seen)
{
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Model Info"));
    Settle();
    ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
    ASSERT_NE(pInfo, nullptr);
    pInfo->selectInspectorForClass(UnitsPropertiesController::kClassName);
    Settle();
    auto* pUnits = dynamic_cast<UnitsPropertiesController*>(pInfo->activeController());
    ASSERT_NE(pUnits, nullptr);
    platform::PopUpButton* pPrecision = pUnits->outlets().lengthPrecisionMenu;
    ASSERT_NE(pPrecision, nullptr);
    platform::Window* pWindow = pPrecision->window();
    ASSERT_NE(pWindow, nullptr);
    seen.bPage = pWindow->isVisible() && pPrecision->isEnabled();
    pWindow->makeKeyAndOrderFront(nullptr);
    if (QWidget* pContent = platform::qt::widgetOfWindowPeer(pWindow->peer()))
    {
        pContent->window()->activateWindow();
        QApplication::setActiveWindow(pContent->window());
    }
    Settle();

    // A click on the button opens the menu; a click on "3" in it chooses that.
    const platform::Rect frame = pPrecision->frame();
    const platform::Point middle = pPrecision->superview()->convertPointToView(
        {frame.x + frame.width / 2, frame.y + frame.height / 2}, nullptr);
    ASSERT_TRUE(ClickAt(*pWindow, middle));
    seen.bOpenedByClick = pPrecision->isMenuOpen();
    ASSERT_TRUE(seen.bOpenedByClick);
    platform::Window* pMenu = pPrecision->menuWindow();
    QWidget* pMenuWidget = platform::qt::widgetOfWindowPeer(pMenu->peer());
    seen.bMenuShown = pMenuWidget != nullptr && pMenuWidget->isVisible();
    const platform::Rect selected = pPrecision->rectOfItemInMenu(pPrecision->indexOfSelectedItem());
    seen.rowOverButton = pMenu->convertBaseToScreen({0, selected.y + selected.height / 2}).y -
                         pWindow->convertBaseToScreen(middle).y;
    const platform::Rect three = pPrecision->rectOfItemInMenu(3);
    ASSERT_TRUE(ClickAt(*pMenu, {three.x + 30, three.y + three.height / 2}));
    seen.precisionAfterClick = CUnitsOptions::GetLengthPrecision();
    seen.selectedAfterClick = pPrecision->indexOfSelectedItem();
    seen.bClosedAfterClick = !pPrecision->isMenuOpen() && !pMenu->isVisible();

    // The keys alone, the button having the focus.
    Key(*pWindow, Qt::Key_Space);
    seen.bOpenedBySpace = pPrecision->isMenuOpen();
    Key(*pWindow, Qt::Key_Down);
    Key(*pWindow, Qt::Key_Down);
    seen.highlightedAfterDown = pPrecision->highlightedIndex();
    Key(*pWindow, Qt::Key_Return);
    seen.precisionAfterReturn = CUnitsOptions::GetLengthPrecision();
    Key(*pWindow, Qt::Key_Down);
    Key(*pWindow, Qt::Key_Down);
    Key(*pWindow, Qt::Key_Escape);
    seen.bClosedByEscape = !pPrecision->isMenuOpen();
    seen.precisionAfterEscape = CUnitsOptions::GetLengthPrecision();
    controller.window()->makeKeyAndOrderFront(nullptr);
}

} // namespace

TEST(PopUpButtonWindowTest, APopUpIsChosenByAClickInItsMenuAndByTheKeys)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_popupwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    Seen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir / "box.kvr", [&](KorvantaController& controller)
                                                    { UseThePopUp(controller, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);

    EXPECT_TRUE(seen.bPage);
    EXPECT_TRUE(seen.bOpenedByClick);
    EXPECT_TRUE(seen.bMenuShown);
    EXPECT_NEAR(seen.rowOverButton, 0.0, 1.0);
    EXPECT_EQ(seen.precisionAfterClick, 3);
    EXPECT_EQ(seen.selectedAfterClick, 3);
    EXPECT_TRUE(seen.bClosedAfterClick);
    EXPECT_TRUE(seen.bOpenedBySpace);
    EXPECT_EQ(seen.highlightedAfterDown, 5);
    EXPECT_EQ(seen.precisionAfterReturn, 5);
    EXPECT_TRUE(seen.bClosedByEscape);
    EXPECT_EQ(seen.precisionAfterEscape, 5);

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
