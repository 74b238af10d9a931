// A setting the model file stores, changed from the model window on an X server (ctest starts this
// program under xvfb-run) through the window system's input only: a face style clicked in the toolbar's
// Face Styles marks the title edited, and Ctrl+W asks before the window closes. Cancel keeps the window
// and the change; Don't Save closes it and the file stays as it was.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/toolbar_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace storedsettingswindow
{

QWidget* WindowWidget(KorvantaController* pController)
{
    platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
    QWidget* pWidget = pWindow != nullptr ? platform::qt::widgetOfWindowPeer(pWindow->peer()) : nullptr;
    return pWidget != nullptr && pWidget->isVisible() ? pWidget->window() : nullptr;
}

// The title the window system shows.
std::string ShownTitle(KorvantaController* pController)
{
    QWidget* pWindow = WindowWidget(pController);
    return pWindow != nullptr && pWindow->windowHandle() != nullptr
               ? pWindow->windowHandle()->title().toStdString()
               : std::string();
}

// Pressed on the next turn: the question it brings up runs a loop of its own, which runs the next steps.
void KeyLater(QWidget* pWindow, Qt::Key key, Qt::KeyboardModifiers modifiers)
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

// Clicks the shown question's button of that title; false while there is none.
bool ClickButton(const QString& title)
{
    QMessageBox* pBox = ShownBox();
    if (pBox == nullptr)
        return false;
    for (QAbstractButton* pButton : pBox->buttons())
        if (pButton->text().remove(QLatin1Char('&')) == title)
        {
            QPointer<QAbstractButton> pTarget(pButton);
            // On the next turn: the click ends the question's own loop.
            platform::RunLoop::main().performAfterDelay(
                0.0,
                [pTarget]
                {
                    if (pTarget == nullptr)
                        return;
                    QWidget* pWindow = pTarget->window();
                    QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                      pTarget->mapTo(pWindow, pTarget->rect().center()));
                },
                platform::kCommonRunLoopModes);
            return true;
        }
    return false;
}

// Clicks the segment of the toolbar's Face Styles that has the tag, where the window shows it.
bool ClickFaceStyle(KorvantaController* pController, int tag)
{
    QWidget* pHost = WidgetOfItem(BarOf(pController), "DisplayStyle");
    if (pHost == nullptr || !pHost->isVisible())
        return false;
    for (const auto& item : pController->window()->toolbar()->items())
    {
        auto* pSegments = dynamic_cast<platform::SegmentedControl*>(item->view());
        if (item->itemIdentifier() != "DisplayStyle" || pSegments == nullptr)
            continue;
        for (int segment = 0; segment < pSegments->segmentCount(); ++segment)
        {
            if (pSegments->tagForSegment(segment) != tag)
                continue;
            const platform::Rect frame = pSegments->frame();
            const platform::Rect rect = pSegments->rectOfSegment(segment);
            // The host's y runs down from its top; the view's up from its bottom.
            const QPoint at(static_cast<int>(std::lround(frame.x + rect.x + rect.width / 2)),
                            pHost->height() -
                                static_cast<int>(std::lround(frame.y + rect.y + rect.height / 2)));
            Click(pHost, Qt::LeftButton, at);
            return true;
        }
    }
    return false;
}

int RenderMode(KorvantaController* pController)
{
    CKorvantaModel* pModel = pController != nullptr ? pController->getModel() : nullptr;
    return pModel != nullptr && pModel->GetRenderingOptions() != nullptr
               ? pModel->GetRenderingOptions()->GetRenderMode()
               : -1;
}

class StoredSettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_dir = fs::temp_directory_path() / ("kv_storedsettings_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_savedDefaults);
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    fs::path m_savedDefaults;
};

} // namespace storedsettingswindow

using namespace storedsettingswindow;

TEST_F(StoredSettingsWindowTest, AFaceStyleChosenInTheToolbarMarksTheModelEditedAndCtrlWAsks)
{
    const fs::path file = m_dir / "box.kvr";
    ASSERT_TRUE(WriteRedBox(file));
    const std::string bytes = Bytes(file);
    constexpr int kWireframeTag = 1;
    std::string titleBefore;
    std::string titleAfter;
    int modeAfter = -1;
    std::string asked;
    bool bKeptAfterCancel = false;
    bool bEditedAfterCancel = false;
    int modeAfterCancel = -1;

    Script script;
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            if (pController == nullptr || !Active(WindowWidget(pController)))
                return false;
            titleBefore = ShownTitle(pController);
            return RenderMode(pController) != 0 && ClickFaceStyle(pController, kWireframeTag);
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            if (RenderMode(pController) != 0 || ShownTitle(pController).find('*') == std::string::npos)
                return false;
            titleAfter = ShownTitle(pController);
            modeAfter = RenderMode(pController);
            KeyLater(WindowWidget(pController), Qt::Key_W, Qt::ControlModifier);
            return true;
        });
    script.add(
        [&]
        {
            QMessageBox* pBox = ShownBox();
            if (pBox == nullptr)
                return false;
            asked = (pBox->text() + QLatin1Char(' ') + pBox->informativeText()).toStdString();
            return ClickButton(QStringLiteral("Cancel"));
        });
    script.add(
        [&]
        {
            if (ShownBox() != nullptr)
                return false;
            KorvantaController* pController = Controller();
            bKeptAfterCancel = WindowWidget(pController) != nullptr;
            if (!bKeptAfterCancel)
                return false;
            bEditedAfterCancel = pController->korvantaDocument() != nullptr &&
                                 pController->korvantaDocument()->isDocumentEdited();
            modeAfterCancel = RenderMode(pController);
            if (!Active(WindowWidget(pController)))
                return false;
            KeyLater(WindowWidget(pController), Qt::Key_W, Qt::ControlModifier);
            return true;
        });
    script.add([&] { return ClickButton(QStringLiteral("Don't Save")); });
    std::string errors;
    const int status = RunWithScript({file.string()}, script, 5, &errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(titleBefore, "box - Korvanta");
    EXPECT_EQ(titleAfter, "box* - Korvanta");
    EXPECT_EQ(modeAfter, 0);
    EXPECT_NE(asked.find("box"), std::string::npos) << asked;
    EXPECT_TRUE(bKeptAfterCancel);
    EXPECT_TRUE(bEditedAfterCancel);
    EXPECT_EQ(modeAfterCancel, 0);
    // Don't Save left the file as it was.
    EXPECT_EQ(Bytes(file), bytes);
}

// View > Section Planes and View > Section Cuts, chosen from the window's menu bar: each flips its
// display flag, the title shows the edited mark, and nothing prints a failed check; closing asks.
TEST_F(StoredSettingsWindowTest, TheSectionTogglesOfTheViewMenuMarkTheModelEdited)
{
    const fs::path file = m_dir / "box.kvr";
    ASSERT_TRUE(WriteRedBox(file));
    const auto flags = [](KorvantaController* pController)
    {
        CKorvantaModel* pModel = pController != nullptr ? pController->getModel() : nullptr;
        return pModel != nullptr ? pModel->GetRenderingOptions()->GetSectionDisplayFlags() : -1;
    };
    int flagsBefore = -1;
    int flagsAfterPlanes = -1;
    int flagsAfterCuts = -1;
    std::string titleAfterPlanes;

    Script script;
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            if (pController == nullptr || !Active(WindowWidget(pController)))
                return false;
            flagsBefore = flags(pController);
            return ChooseMenuItem(WindowWidget(pController), QStringLiteral("View"),
                                  QStringLiteral("Section Planes"));
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            if (flags(pController) == flagsBefore || ShownTitle(pController).find('*') == std::string::npos)
                return false;
            flagsAfterPlanes = flags(pController);
            titleAfterPlanes = ShownTitle(pController);
            return ChooseMenuItem(WindowWidget(pController), QStringLiteral("View"),
                                  QStringLiteral("Section Cuts"));
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            if (flags(pController) == flagsAfterPlanes)
                return false;
            flagsAfterCuts = flags(pController);
            KeyLater(WindowWidget(pController), Qt::Key_W, Qt::ControlModifier);
            return true;
        });
    script.add([&] { return ClickButton(QStringLiteral("Don't Save")); });
    std::string errors;
    const int status = RunWithScript({file.string()}, script, 4, &errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(errors.find("failed assertion"), std::string::npos) << errors;
    EXPECT_EQ(flagsAfterPlanes, flagsBefore ^ 1);
    EXPECT_EQ(flagsAfterCuts, flagsBefore ^ 3);
    EXPECT_EQ(titleAfterPlanes, "box* - Korvanta");
}
