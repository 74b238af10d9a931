// The document setup sheet on an X server (ctest starts this program under xvfb-run), opened from the
// File menu and answered as a user would, through the window system: it shows its OK and Cancel
// buttons; Return is OK, Escape, the Cancel button and the close box are Cancel, a click on OK is OK;
// after each the sheet is gone and the model window answers keys and the mouse again: Escape ends a
// tool, a middle-button drag turns the view.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/button.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tools/camera/positioncameratool.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;

namespace
{

enum class Answer
{
    ReturnKey,
    EscapeKey,
    CancelClick,
    OKClick,
    CloseBox,
};

struct Round
{
    const char* what;
    Answer answer;
};

const Round kRounds[] = {{"Return", Answer::ReturnKey},
                         {"Escape", Answer::EscapeKey},
                         {"a click on Cancel", Answer::CancelClick},
                         {"a click on OK", Answer::OKClick},
                         {"the close box", Answer::CloseBox}};

struct RoundSeen
{
    bool bOpened = false;
    bool bSheetShown = false; // the sheet's top-level widget is on the screen
    size_t sheetMenus = 0;    // menus of a menu bar on the sheet (it has none)
    int okTinted = 0;         // the default button's tinted pixels, as the sheet shows it
    int cancelDark = 0;       // Cancel's title pixels
    bool bEnded = false;      // no sheet, and its widget hidden
    bool bToolEnded = false;  // Escape to the model window ended its tool
    double turned = 0.0;      // degrees the middle-button drag turned the view
};

QWidget* TopLevel(platform::Window* pWindow)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(pWindow->peer());
    return pContent != nullptr ? pContent->window() : nullptr;
}

// A point of the window's base coordinates in its top-level widget.
QPoint InTopLevel(platform::Window* pWindow, platform::Point base)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(pWindow->peer());
    const QPoint inContent(static_cast<int>(base.x), pContent->height() - static_cast<int>(base.y));
    return pContent->mapTo(pContent->window(), inContent);
}

platform::Button* ButtonOfTag(platform::Window* pSheet, int tag)
{
    for (platform::View* pView : pSheet->contentView()->subviews())
        if (auto* pButton = dynamic_cast<platform::Button*>(pView))
            if (pButton->action() == "onOKOrCancel:" && pButton->tag() == tag)
                return pButton;
    return nullptr;
}

// Pixels of the button's rectangle as the sheet shows it.
QImage Shown(platform::Window* pSheet, platform::Button* pButton)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(pSheet->peer());
    const platform::Rect f = pButton->frame();
    const QRect rect(static_cast<int>(f.x), pContent->height() - static_cast<int>(f.maxY()),
                     static_cast<int>(f.width), static_cast<int>(f.height));
    return pContent->grab(rect).toImage();
}

double Heading(CMacKorvantaView* pView)
{
    const auto direction = pView->GetViewDefinition()->GetCamera().GetDirection();
    return std::atan2(direction.m_y, direction.m_x) * 180.0 / 3.14159265358979323846;
}

void AnswerSheet(platform::Window* pSheet, Answer answer)
{
    QWindow* pHandle = TopLevel(pSheet)->windowHandle();
    auto click = [&](int tag)
    {
        platform::Button* pButton = ButtonOfTag(pSheet, tag);
        const platform::Rect f = pButton->frame();
        QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier,
                          InTopLevel(pSheet, {f.x + f.width / 2.0, f.y + f.height / 2.0}));
    };
    switch (answer)
    {
    case Answer::ReturnKey:
        QTest::keyClick(pHandle, Qt::Key_Return);
        break;
    case Answer::EscapeKey:
        QTest::keyClick(pHandle, Qt::Key_Escape);
        break;
    case Answer::CancelClick:
        click(0);
        break;
    case Answer::OKClick:
        click(1);
        break;
    case Answer::CloseBox:
        pHandle->close();
        break;
    }
    QCoreApplication::processEvents();
}

void PlayRound(RoundSeen& seen, KorvantaController* pController, Answer answer)
{
    platform::Window* pWindow = pController->window();
    seen.bOpened = platform::qt::triggerShownMenuItem(*pWindow, {"File"}, "Document Setup...");
    platform::Window* pSheet = pWindow->attachedSheet();
    if (!seen.bOpened || pSheet == nullptr)
        return;
    QCoreApplication::processEvents();
    QWidget* pSheetWidget = TopLevel(pSheet);
    seen.bSheetShown = pSheetWidget != nullptr && pSheetWidget->isVisible();
    if (!seen.bSheetShown)
        return;
    seen.sheetMenus = platform::qt::shownMenuBarTitles(*pSheet).size();
    const QImage ok = Shown(pSheet, ButtonOfTag(pSheet, 1));
    const QImage cancel = Shown(pSheet, ButtonOfTag(pSheet, 0));
    for (int y = 0; y < ok.height(); ++y)
        for (int x = 0; x < ok.width(); ++x)
        {
            const QColor c = ok.pixelColor(x, y);
            seen.okTinted += c.blue() - c.red() > 30;
        }
    for (int y = 0; y < cancel.height(); ++y)
        for (int x = cancel.width() / 4; x < cancel.width() * 3 / 4; ++x)
            seen.cancelDark += cancel.pixelColor(x, y).lightness() < 100;

    AnswerSheet(pSheet, answer);
    seen.bEnded = pWindow->attachedSheet() == nullptr && !pSheetWidget->isVisible();

    // The model window takes keys again: Escape ends the position-camera tool.
    CMacKorvantaView* pView = pController->GetMacView();
    CToolManager* pTools = pView->GetToolManager();
    pTools->PushTool(new CPositionCameraTool(), CPositionCameraTool::kToolId, false);
    QTest::keyClick(TopLevel(pWindow)->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    seen.bToolEnded = !pTools->IsActiveTool(CPositionCameraTool::kToolId);

    // And the mouse: a middle-button drag across the GL view turns the camera about the vertical.
    KorvantaGLView* pGLView = pController->mainView();
    const platform::Rect f = pGLView->frame();
    QWindow* pHandle = TopLevel(pWindow)->windowHandle();
    const QPoint from = InTopLevel(pWindow, {f.x + f.width / 2.0, f.y + f.height / 2.0});
    const double before = Heading(pView);
    QTest::mouseMove(pHandle, from);
    QTest::mousePress(pHandle, Qt::MiddleButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(pHandle, from + QPoint(25 * i, 0));
    QTest::mouseRelease(pHandle, Qt::MiddleButton, Qt::NoModifier, from + QPoint(100, 0));
    QCoreApplication::processEvents();
    seen.turned = std::fabs(Heading(pView) - before);
}

} // namespace

TEST(DocumentSetupWindowTest, TheSheetAnswersItsButtonsAndKeysAndTheWindowAnswersAfter)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_documentsetupwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    std::vector<RoundSeen> seen(std::size(kRounds));
    bool bChecked = false;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            bChecked = true;
            for (size_t i = 0; i < std::size(kRounds); ++i)
                PlayRound(seen[i], &controller, kRounds[i].answer);
        },
        90.0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(bChecked);
    for (size_t i = 0; i < std::size(kRounds); ++i)
    {
        SCOPED_TRACE(kRounds[i].what);
        EXPECT_TRUE(seen[i].bOpened);
        EXPECT_TRUE(seen[i].bSheetShown);
        EXPECT_EQ(seen[i].sheetMenus, 0u);
        EXPECT_GT(seen[i].okTinted, 100);
        EXPECT_GT(seen[i].cancelDark, 10);
        EXPECT_TRUE(seen[i].bEnded);
        EXPECT_TRUE(seen[i].bToolEnded);
        EXPECT_NEAR(seen[i].turned, 100.0 / 480.0 * 90.0, 0.5);
    }
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
