// The toolbar's customisation by dragging, on an X server (ctest starts this program under xvfb-run),
// through the window system's presses, moves and releases: an item of the palette dragged to the second
// place of the toolbar, then off it; the default set dragged onto a changed toolbar; an item moved
// along the toolbar with Alt held and no palette; and the toolbar as it was left at the next start.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/modelwindow/korvantacontroller.h"
#include "platform/base/defaults.h"
#include "platform/menus/toolbar.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/toolbar_helpers.h"
#include "tests/support/childrun.h"

namespace fs = std::filesystem;

namespace
{

using Ids = std::vector<std::string>;

const Ids kDefaults = {"DisplayStyle", "StandardViews", "Shadows", "Slideshow"};

Ids ShownIdentifiers()
{
    Ids ids;
    if (QToolBar* pBar = BarOf(Controller()))
        for (QAction* pAction : pBar->actions())
            if (!pAction->objectName().isEmpty() &&
                pAction->objectName() != QLatin1String("KorvantaToolbarOverflow"))
                ids.push_back(pAction->objectName().toStdString());
    return ids;
}

// The point of the toolbar between its items at index - 1 and index, in the middle of its height.
QPoint BetweenItems(QToolBar* pBar, const Ids& shown, size_t index)
{
    auto middle = [&](size_t i) { return WidgetOfItem(pBar, shown[i])->geometry().center().x(); };
    int x = 2;
    if (index >= shown.size())
        x = WidgetOfItem(pBar, shown.back())->geometry().right() + 4;
    else if (index > 0)
        x = (middle(index - 1) + middle(index)) / 2;
    else
        x = WidgetOfItem(pBar, shown.front())->geometry().left() + 2;
    return QPoint(x, pBar->height() / 2);
}

// A press on the widget's middle, moves in steps to the point of the other widget (of any window) and
// the release there, all through the pressed widget's window as the window system delivers a drag.
void Drag(QWidget* pFrom, QWidget* pTo, QPoint toAt, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* pWindow = pFrom->window();
    QWindow* pHandle = pWindow->windowHandle();
    const QPoint start = pFrom->mapTo(pWindow, pFrom->rect().center());
    const QPoint end = pWindow->mapFromGlobal(pTo->mapToGlobal(toAt));
    QTest::mouseMove(pHandle, start);
    QTest::mousePress(pHandle, Qt::LeftButton, modifiers, start);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        QTest::mouseMove(pHandle, start + (end - start) * i / kSteps);
    QTest::mouseRelease(pHandle, Qt::LeftButton, modifiers, end);
}

QToolButton* PaletteEntry(const std::string& identifier)
{
    QWidget* pPalette = Palette();
    return pPalette != nullptr ? pPalette->findChild<QToolButton*>(QString::fromStdString(identifier))
                               : nullptr;
}

class ToolbarDragWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_dir = fs::temp_directory_path() / ("kv_toolbardrag_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_saved);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    fs::path m_saved;
};

} // namespace

TEST_F(ToolbarDragWindowTest, PaletteItemsDragOnAndOffTheDefaultSetComesBackAndAltDragReorders)
{
    std::vector<std::string> labels;
    std::vector<std::string> withoutImage;
    bool bDefaultSetShown = false;
    Ids afterDrop, afterDragOff, beforeDefaults, afterDefaults, afterAltDrag;

    Script script;
    // The toolbar's own menu opens the palette.
    script.add(
        []
        {
            QToolBar* pBar = BarOf(Controller());
            if (pBar == nullptr || ShownIdentifiers() != kDefaults)
                return false;
            Click(pBar, Qt::RightButton, QPoint(pBar->width() - 30, pBar->height() / 2));
            return true;
        });
    script.add([] { return ClickPopupItem(QStringLiteral("Customize Toolbar...")); });
    // Each entry once, each with its picture (the groups and spacers too); X-Ray Mode dragged to the
    // second place.
    script.add(
        [&]
        {
            QWidget* pPalette = Palette();
            QToolButton* pXRay = PaletteEntry("ToggleTransparency");
            if (pPalette == nullptr || pXRay == nullptr)
                return false;
            for (QToolButton* pButton : pPalette->findChildren<QToolButton*>())
            {
                labels.push_back(pButton->text().toStdString());
                if (pButton->icon().isNull())
                    withoutImage.push_back(pButton->objectName().toStdString());
            }
            bDefaultSetShown = pPalette->findChild<QWidget*>(QStringLiteral("DefaultSet")) != nullptr;
            QToolBar* pBar = BarOf(Controller());
            Drag(pXRay, pBar, BetweenItems(pBar, ShownIdentifiers(), 1));
            return true;
        });
    // Dragged from the toolbar to the model below it, it goes.
    script.add(
        [&]
        {
            afterDrop = ShownIdentifiers();
            QToolBar* pBar = BarOf(Controller());
            QWidget* pXRay = WidgetOfItem(pBar, "ToggleTransparency");
            if (pXRay == nullptr)
                return true;
            Drag(pXRay, pBar, QPoint(pBar->width() / 2, pBar->height() + 200));
            return true;
        });
    // Print dragged to the front changes the toolbar; the default set dragged onto it brings the
    // default toolbar back.
    script.add(
        [&]
        {
            afterDragOff = ShownIdentifiers();
            QToolBar* pBar = BarOf(Controller());
            if (QToolButton* pPrint = PaletteEntry(platform::kToolbarPrintItemIdentifier))
                Drag(pPrint, pBar, BetweenItems(pBar, ShownIdentifiers(), 0));
            return true;
        });
    script.add(
        [&]
        {
            beforeDefaults = ShownIdentifiers();
            QWidget* pPalette = Palette();
            QWidget* pDefaults =
                pPalette != nullptr ? pPalette->findChild<QWidget*>(QStringLiteral("DefaultSet")) : nullptr;
            if (pDefaults != nullptr)
                Drag(pDefaults, BarOf(Controller()), QPoint(40, BarOf(Controller())->height() / 2));
            return true;
        });
    script.add(
        [&]
        {
            afterDefaults = ShownIdentifiers();
            if (QWidget* pPalette = Palette())
                if (auto* pDone = pPalette->findChild<QPushButton*>(QStringLiteral("Done")))
                    Click(pDone);
            return true;
        });
    // Without the palette, Alt held: Slideshow dragged to the front.
    script.add(
        [&]
        {
            if (Palette() != nullptr)
                return false;
            QToolBar* pBar = BarOf(Controller());
            if (QWidget* pSlideshow = WidgetOfItem(pBar, "Slideshow"))
                Drag(pSlideshow, pBar, BetweenItems(pBar, ShownIdentifiers(), 0), Qt::AltModifier);
            return true;
        });
    script.add(
        [&]
        {
            afterAltDrag = ShownIdentifiers();
            return true;
        });

    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    std::string errors;
    EXPECT_EQ(RunWithScript({(m_dir / "box.kvr").string()}, script, 9, &errors), 0);
    EXPECT_EQ(errors, "");

    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size())
        << "an entry is listed twice";
    EXPECT_EQ(withoutImage, Ids{});
    EXPECT_TRUE(bDefaultSetShown);
    EXPECT_EQ(afterDrop,
              (Ids{"DisplayStyle", "ToggleTransparency", "StandardViews", "Shadows", "Slideshow"}));
    EXPECT_EQ(afterDragOff, kDefaults);
    EXPECT_EQ(beforeDefaults, (Ids{platform::kToolbarPrintItemIdentifier, "DisplayStyle", "StandardViews",
                                   "Shadows", "Slideshow"}));
    EXPECT_EQ(afterDefaults, kDefaults);
    const Ids arranged = {"Slideshow", "DisplayStyle", "StandardViews", "Shadows"};
    EXPECT_EQ(afterAltDrag, arranged);

    // The next start of the program (a process of its own) shows the toolbar as it was left.
    std::string childErrors;
    const int status = testsupport::runChild("ToolbarRestartWindowTest.ChildShowsTheToolbarItWasLeftWith",
                                             {"KV_TOOLBAR_TEST_DIR=" + m_dir.string()}, &childErrors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childErrors;
}

TEST(ToolbarRestartWindowTest, ChildShowsTheToolbarItWasLeftWith)
{
    const char* dirText = std::getenv("KV_TOOLBAR_TEST_DIR");
    if (dirText == nullptr)
        GTEST_SKIP() << "run by ToolbarDragWindowTest";
    const fs::path dir = dirText;
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    Ids shown;
    Script script;
    script.add(
        [&]
        {
            if (BarOf(Controller()) == nullptr)
                return false;
            shown = ShownIdentifiers();
            return true;
        });
    std::string errors;
    EXPECT_EQ(RunWithScript({(dir / "box.kvr").string()}, script, 1, &errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(shown, (Ids{"Slideshow", "DisplayStyle", "StandardViews", "Shadows"}));
}
