// Editing a model material through the colour panel, end to end on an X server: the program opens the
// red box; in the panel's material page the list "Colors In Model" is chosen and the red material's
// swatch double-clicked, which opens the colour editor below the panel; the panel's colour set to green
// recolours the material, so the face's centroid shows green at the next refresh; one undo brings red
// back. The same road as a user takes it: the toolbar customised to show Colors, which brings the panel
// up, the panel's buttons clicked, green typed into Qt's chooser
// on the built-in page, Ctrl+Z pressed on the model window, and the frame the view draws next read.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/colors/colorbrowsermatrix.h"
#include "app/colors/coloreditor.h"
#include "app/colors/korvantacolorpicker.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "geometry/point3d.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorlist.h"
#include "platform/colors/colorpanel.h"
#include "platform/colors/colors.h"
#include "platform/colors/colorwell.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtcolorpanel.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/event.h"
#include "platform/views/matrix.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/toolbar_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;

namespace
{

struct Seen
{
    bool bChecked = false;
    bool bEditing = false;
    std::string listShown;
    std::vector<int> before; // the face's centroid: R, G, B
    std::vector<int> green;
    std::vector<int> undone;
};

// The face's centroid in the frame the view presented last, without drawing another.
std::vector<int> PresentedCentre(KorvantaGLView* pGLView, CMacKorvantaView* pView)
{
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    if (!pGLView->readPixels(pGLView->bounds(), rgba.data(), true))
        return {};
    CPoint3d screen;
    if (!pView->ModelToScreen(CPoint3d(kRedBoxSide / 2, 0, kRedBoxSide / 2), &screen))
        return {};
    const int x = static_cast<int>(std::lround(screen.m_x));
    const int row = height - 1 - static_cast<int>(std::lround(screen.m_y));
    if (x < 0 || x >= width || row < 0 || row >= height)
        return {};
    const size_t i = (static_cast<size_t>(row) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// The face's centroid as the view draws it now.
std::vector<int> Centre(KorvantaGLView* pGLView, CMacKorvantaView* pView)
{
    pGLView->setKeepsPresentedFrame(true);
    if (!pGLView->displayGL())
        return {};
    return PresentedCentre(pGLView, pView);
}

// A press and release on the swatch at the index, as the user clicks it in the panel's window.
void ClickSwatch(ColorBrowserMatrix& grid, int index, int clickCount)
{
    const int columns = grid.numberOfColumns();
    const platform::Rect cell = grid.cellFrameAtRow(index / columns, index % columns);
    const platform::Point point =
        grid.convertPointToView({cell.x + cell.width / 2, cell.y + cell.height / 2}, nullptr);
    platform::Window* pWindow = grid.window();
    for (auto type : {platform::Event::Type::LeftMouseDown, platform::Event::Type::LeftMouseUp})
        pWindow->sendEvent(platform::Event::mouseEvent(type, point, 0, 0.0, pWindow, clickCount, 0));
}

void Edit(Seen& seen)
{
    auto& documents = KorvantaDocumentController::shared();
    ASSERT_EQ(documents.documents().size(), 1u);
    KorvantaController* pController = KorvantaController::controllerForDocument(*documents.documents()[0]);
    KorvantaGLView* pGLView = pController->mainView();
    CMacKorvantaView* pView = pController->GetMacView();
    ASSERT_NE(pGLView, nullptr);
    ASSERT_NE(pView, nullptr);
    seen.bChecked = true;
    seen.before = Centre(pGLView, pView);

    // The toolbar's Colors item brings the panel up; its material page shows the model's colours.
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    KorvantaColorPicker* pPicker = nullptr;
    for (platform::ColorPicker* pOne : panel.pickers())
        if (auto* pOurs = dynamic_cast<KorvantaColorPicker*>(pOne))
            pPicker = pOurs;
    ASSERT_NE(pPicker, nullptr);
    panel.selectPicker(pPicker);
    panel.orderFront(nullptr);
    pPicker->onShowColorsInModel(nullptr);
    seen.listShown = pPicker->currentListName();
    ColorBrowserMatrix& grid = *pPicker->outlets().colorCells;
    // The swatches are made when the grid is next drawn, which needs the panel on screen: on a busy
    // machine the X server may take a while to map it.
    for (int attempt = 0; attempt < 2000 && grid.numberOfColumns() == 0; ++attempt)
    {
        platform::RunLoop::main().runUntilIdle();
        grid.display();
        if (grid.numberOfColumns() == 0)
            QTest::qWait(10);
    }
    ASSERT_GT(grid.numberOfColumns(), 0);
    const platform::ColorListRef& list = pPicker->currentList();
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> keys = list->allKeys();
    int red = -1;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "Red")
            red = static_cast<int>(i);
    ASSERT_GE(red, 0);
    ClickSwatch(grid, red, 1);
    ClickSwatch(grid, red, 2);
    ColorEditor* pEditor = ColorEditor::sharedEditor();
    ASSERT_NE(pEditor, nullptr);
    seen.bEditing = pEditor->isActive() && panel.accessoryView() != nullptr;

    // The user chooses green in the panel.
    panel.setColor(platform::Color::colorWithCalibratedRed(0.0, 1.0, 0.0, 1.0));
    platform::RunLoop::main().runUntilIdle();
    seen.green = Centre(pGLView, pView);

    CUndoManager* pUndo = pView->GetModel() != nullptr ? pView->GetModel()->GetUndoManager() : nullptr;
    ASSERT_NE(pUndo, nullptr);
    pUndo->Undo();
    platform::RunLoop::main().runUntilIdle();
    seen.undone = Centre(pGLView, pView);
    pEditor->onEndEditing(nullptr);
}

// Where a point of a platform window's base coordinates lies in its Qt window.
QPoint QtPoint(platform::Window& window, platform::Point base, QWidget** pTopLevel)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(window.peer());
    if (pContent == nullptr)
        return {};
    *pTopLevel = pContent->window();
    const QPoint inContent(static_cast<int>(std::lround(base.x)),
                           static_cast<int>(std::lround(pContent->height() - base.y)));
    return pContent->mapTo(*pTopLevel, inContent);
}

// A click (or double click) through the window system on the middle of a matrix cell.
bool ClickCell(platform::Matrix& matrix, int row, int column, bool bDouble)
{
    const platform::Rect cell = matrix.cellFrameAtRow(row, column);
    const platform::Point base =
        matrix.convertPointToView({cell.x + cell.width / 2, cell.y + cell.height / 2}, nullptr);
    QWidget* pTopLevel = nullptr;
    const QPoint at = QtPoint(*matrix.window(), base, &pTopLevel);
    if (pTopLevel == nullptr || pTopLevel->windowHandle() == nullptr)
        return false;
    if (bDouble)
    {
        QTest::mouseClick(pTopLevel->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(pTopLevel->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    else
    {
        QTest::mouseClick(pTopLevel->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    Settle();
    return true;
}

// The chooser's field of the colour's hexadecimal name ("#rrggbb").
QLineEdit* HexField(QColorDialog* pChooser)
{
    for (QLineEdit* pField : pChooser->findChildren<QLineEdit*>())
        if (pField->isVisible() && pField->text().startsWith(QLatin1Char('#')))
            return pField;
    return nullptr;
}

struct Road
{
    bool bChecked = false;
    std::vector<int> before;
    bool bColorsAtFirst = true;
    bool bPanelShown = false;
    int buttonsWithImages = 0;
    int buttons = 0;
    std::string listShown;
    bool bEditing = false;
    bool bChooserShown = false;
    bool bTyped = false;
    std::vector<int> green;
    std::vector<int> undone;
    std::vector<int> wellUndone; // the editor's well after the undo: R, G, B of 255
    bool bEditedBefore = true;
    bool bEditedAfterTyping = false;
    bool bEditedAfterUndo = true;
};

void WalkTheRoad(Road& road)
{
    auto& documents = KorvantaDocumentController::shared();
    ASSERT_EQ(documents.documents().size(), 1u);
    KorvantaController* pController = KorvantaController::controllerForDocument(*documents.documents()[0]);
    KorvantaGLView* pGLView = pController->mainView();
    CMacKorvantaView* pView = pController->GetMacView();
    ASSERT_NE(pGLView, nullptr);
    ASSERT_NE(pView, nullptr);
    road.bChecked = true;
    road.before = Centre(pGLView, pView);
    road.bEditedBefore = documents.documents()[0]->isDocumentEdited();

    // Colors is not among the toolbar's default items: the user adds it through the customisation
    // palette, which the toolbar's own menu opens, and clicks it.
    QToolBar* pBar = BarOf(pController);
    ASSERT_NE(pBar, nullptr);
    road.bColorsAtFirst = WidgetOfItem(pBar, platform::kToolbarShowColorsItemIdentifier) != nullptr;
    Click(pBar, Qt::RightButton, QPoint(pBar->width() - 30, pBar->height() / 2));
    Settle();
    ASSERT_TRUE(ClickPopupItem(QStringLiteral("Customize Toolbar...")));
    Settle();
    QWidget* pPalette = Palette();
    ASSERT_NE(pPalette, nullptr);
    auto* pOffered =
        pPalette->findChild<QToolButton*>(QLatin1String(platform::kToolbarShowColorsItemIdentifier));
    ASSERT_NE(pOffered, nullptr);
    Click(pOffered);
    Settle();
    auto* pDone = pPalette->findChild<QPushButton*>(QStringLiteral("Done"));
    ASSERT_NE(pDone, nullptr);
    Click(pDone);
    // The window's toolbar is made again with the new item once the click's event is done. On a busy
    // machine the frames the palette's closing asks for can take each turn's whole share first, so the
    // turns go on until the item shows (or plainly never will).
    QWidget* pColors = nullptr;
    for (int turn = 0; turn < 100 && pColors == nullptr; ++turn)
    {
        Settle(1);
        pColors = WidgetOfItem(BarOf(pController), platform::kToolbarShowColorsItemIdentifier);
    }
    ASSERT_NE(pColors, nullptr);
    Click(pColors);
    Settle();
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    road.bPanelShown = platform::qt::isColorPanelShown();
    platform::Matrix* pButtons = panel.pickerButtons();
    ASSERT_NE(pButtons, nullptr);
    road.buttons = pButtons->numberOfColumns();
    int material = -1;
    for (int i = 0; i < road.buttons; ++i)
    {
        road.buttonsWithImages += pButtons->cellAtRow(0, i)->image() != nullptr;
        if (dynamic_cast<KorvantaColorPicker*>(panel.pickers()[static_cast<size_t>(i)]) != nullptr)
            material = i;
    }
    ASSERT_GE(material, 0);

    // The material page by its button; its list of the model's colours; the red swatch double-clicked
    // opens the editor below the panel.
    ASSERT_TRUE(ClickCell(*pButtons, 0, material, false));
    auto* pPicker = dynamic_cast<KorvantaColorPicker*>(panel.currentPicker());
    ASSERT_NE(pPicker, nullptr);
    pPicker->onShowColorsInModel(nullptr);
    road.listShown = pPicker->currentListName();
    ColorBrowserMatrix& grid = *pPicker->outlets().colorCells;
    grid.display();
    ASSERT_GT(grid.numberOfColumns(), 0);
    const std::vector<std::string> keys = pPicker->currentList()->allKeys();
    const auto red = std::find(keys.begin(), keys.end(), "Red");
    ASSERT_NE(red, keys.end());
    const int index = static_cast<int>(red - keys.begin());
    ASSERT_TRUE(ClickCell(grid, index / grid.numberOfColumns(), index % grid.numberOfColumns(), true));
    ColorEditor* pEditor = ColorEditor::sharedEditor();
    ASSERT_NE(pEditor, nullptr);
    road.bEditing = pEditor->isActive() && panel.accessoryView() != nullptr;

    // The built-in page by its button: Qt's chooser, where green is typed as its hexadecimal name.
    ASSERT_TRUE(ClickCell(*pButtons, 0, 0, false));
    QColorDialog* pChooser = platform::colorChooserOf(panel.panelPeer());
    ASSERT_NE(pChooser, nullptr);
    road.bChooserShown = pChooser->isVisible();
    QLineEdit* pHex = HexField(pChooser);
    ASSERT_NE(pHex, nullptr);
    QWidget* pPanelWindow = pHex->window();
    QTest::mouseClick(pPanelWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      pHex->mapTo(pPanelWindow, pHex->rect().center()));
    Settle();
    QTest::keyClick(pPanelWindow->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (char c : std::string("#00ff00"))
        QTest::keyClick(pPanelWindow->windowHandle(), c);
    Settle();
    road.bTyped = pHex->text().compare(QStringLiteral("#00ff00"), Qt::CaseInsensitive) == 0;
    // Centre kept the presented frames: this is the frame the view drew after the typing, by itself.
    road.green = PresentedCentre(pGLView, pView);
    road.bEditedAfterTyping = documents.documents()[0]->isDocumentEdited();

    // Ctrl+Z on the model window; the frame drawn next, with no other event, shows red.
    QWidget* pModelWindow = platform::qt::widgetOfWindowPeer(pController->window()->peer())->window();
    pModelWindow->activateWindow();
    QApplication::setActiveWindow(pModelWindow);
    QTest::keyClick(pModelWindow->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    road.undone = PresentedCentre(pGLView, pView);
    road.bEditedAfterUndo = documents.documents()[0]->isDocumentEdited();
    if (platform::ColorWell* pWell = pEditor->outlets().colorWell;
        pWell != nullptr && pWell->color() != nullptr)
    {
        const platform::ColorRef rgb = pWell->color()->colorUsingCalibratedRGB();
        if (rgb != nullptr)
            road.wellUndone = {static_cast<int>(std::lround(rgb->redComponent() * 255)),
                               static_cast<int>(std::lround(rgb->greenComponent() * 255)),
                               static_cast<int>(std::lround(rgb->blueComponent() * 255))};
    }
    pEditor->onEndEditing(nullptr);
    panel.orderOut(nullptr);
}

// Runs the program on the red box in a temporary home, with the step once its window shows; the
// program's exit status.
int RunOnRedBox(const std::string& name, const std::function<void()>& step)
{
    const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    // The panel's libraries come from the support folders: none of the real home's.
    std::vector<std::pair<const char*, std::string>> savedEnvironment;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
    {
        const char* value = std::getenv(variable);
        savedEnvironment.emplace_back(variable, value != nullptr ? value : "");
    }
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "home" / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "home" / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "shared").c_str(), 1);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    int status = -1;
    if (WriteRedBox(dir / "box.kvr"))
    {
        const ProgramRun run = RunUntilModelWindowShows(
            dir / "box.kvr",
            [&](KorvantaController& controller)
            {
                step();
                // The run ends without asking whether to save what the road changed: that question would
                // wait for the guard.
                KorvantaDocumentController::shared().documents()[0]->updateChangeCount(
                    platform::kChangeCleared);
            });
        status = run.status;
    }
    platform::UserDefaults::standard().setFile(saved);
    for (const auto& [variable, value] : savedEnvironment)
        if (value.empty())
            ::unsetenv(variable);
        else
            ::setenv(variable, value.c_str(), 1);
    fs::remove_all(dir);
    return status;
}

} // namespace

TEST(ColorEditWindowTest, GreenChosenForTheRedMaterialsSwatchShowsOnTheFaceAndOneUndoBringsRedBack)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    Seen seen;
    EXPECT_EQ(RunOnRedBox("kv_coloreditwindow", [&] { Edit(seen); }), 0);
    ASSERT_TRUE(seen.bChecked);
    EXPECT_EQ(seen.listShown, "Colors In Model");
    EXPECT_TRUE(seen.bEditing);
    ASSERT_EQ(seen.before.size(), 3u);
    EXPECT_GE(seen.before[0], 128);
    EXPECT_LE(seen.before[1], 32);
    ASSERT_EQ(seen.green.size(), 3u);
    EXPECT_LE(seen.green[0], 32) << seen.green[1] << " " << seen.green[2];
    EXPECT_GE(seen.green[1], 128);
    EXPECT_LE(seen.green[2], 32);
    ASSERT_EQ(seen.undone.size(), 3u);
    EXPECT_GE(seen.undone[0], 128) << seen.undone[1] << " " << seen.undone[2];
    EXPECT_LE(seen.undone[1], 32);
    EXPECT_LE(seen.undone[2], 32);
}

// Through the window system only: Colors added to the toolbar through the customisation palette and
// clicked, the panel's picker buttons, the red swatch double-clicked, green
// typed into the built-in page's chooser; Ctrl+Z on the model window brings red back in the very next
// frame the view draws, and the editor's well follows.
TEST(ColorPanelWindowTest, GreenTypedOnTheBuiltinPageColoursTheFaceAndCtrlZShowsRedInTheNextFrame)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    Road road;
    EXPECT_EQ(RunOnRedBox("kv_colorpanelwindow", [&] { WalkTheRoad(road); }), 0);
    ASSERT_TRUE(road.bChecked);
    ASSERT_EQ(road.before.size(), 3u);
    EXPECT_GE(road.before[0], 128);
    EXPECT_LE(road.before[1], 32);
    EXPECT_FALSE(road.bColorsAtFirst);
    EXPECT_TRUE(road.bPanelShown);
    EXPECT_GE(road.buttons, 2);
    EXPECT_EQ(road.buttonsWithImages, road.buttons);
    EXPECT_EQ(road.listShown, "Colors In Model");
    EXPECT_TRUE(road.bEditing);
    EXPECT_TRUE(road.bChooserShown);
    EXPECT_TRUE(road.bTyped);
    ASSERT_EQ(road.green.size(), 3u);
    EXPECT_LE(road.green[0], 32) << road.green[1] << " " << road.green[2];
    EXPECT_GE(road.green[1], 128);
    EXPECT_LE(road.green[2], 32);
    ASSERT_EQ(road.undone.size(), 3u);
    EXPECT_GE(road.undone[0], 128) << road.undone[1] << " " << road.undone[2];
    EXPECT_LE(road.undone[1], 32);
    EXPECT_LE(road.undone[2], 32);
    EXPECT_EQ(road.wellUndone, (std::vector<int>{255, 0, 0}));
    // Typing the colour is one undo step however many keys changed it: its undo leaves the model as
    // opened, so the document is no longer edited.
    EXPECT_FALSE(road.bEditedBefore);
    EXPECT_TRUE(road.bEditedAfterTyping);
    EXPECT_FALSE(road.bEditedAfterUndo);
}
