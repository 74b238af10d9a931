// The panels' views as an X server shows them: with a model of three scenes open, the tool palette
// opened from the Window menu shows every tool's image in its button and lights the chosen one; a
// click on a tool (given to the palette's window as the window system would, after the palette took
// the focus) makes it the tool of the model window behind. The active tool's button is lit as the
// palette shows. The Scenes inspector, opened from the same
// menu, lists the three scenes, each row with its name's text on screen, and a click on a row selects
// that scene in the inspector.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/inspectors/pagepanelcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "platform/base/defaults.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/matrix.h"
#include "platform/views/tableview.h"
#include "platform/views/textfield.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;

namespace
{

const char16_t* const kSceneNames[] = {u"Front", u"Corner", u"Top"};

bool WriteThreeSceneBox(const fs::path& path)
{
    RedBoxExtras extras;
    extras.more = [](CKorvantaModel* pModel)
    {
        const CCamera camera = pModel->GetCamera();
        CPageList* pPages = pModel->GetPages();
        for (const char16_t* name : kSceneNames)
        {
            auto* pPage = new CViewPage(name, u"", kPageCamera);
            pPage->UpdateFromModel(pModel, &camera, nullptr, kPageCamera, false);
            pPage->SetTransitionTime(0.0);
            pPages->InsertPage(pPage, -1);
        }
        pPages->SetSelectedPage(pPages->GetPage(0));
    };
    return WriteRedBox(path, extras);
}

// A point of a view's (as the window's base coordinates, y up) in its window's content widget (y down).
QPointF WidgetPoint(const platform::View& view, platform::Point point)
{
    const platform::Point base = view.convertPointToView(point, nullptr);
    return QPointF(base.x, view.window()->contentView()->bounds().height - base.y);
}

// A left click at the point of the view, to the window's content widget as the window system gives it.
void Click(const platform::View& view, platform::Point point)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(view.window()->peer());
    ASSERT_NE(pContent, nullptr);
    const QPointF at = WidgetPoint(view, point);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, at, pContent->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pContent, &event);
    }
}

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xff);
}

// Pixels of the rectangle (a view's, in its own coordinates) that stand out from the reference colour.
int Standing(const platform::qt::ShownImage& shown, const platform::View& view, platform::Rect rect,
             uint32_t reference)
{
    const platform::Rect base = view.convertRectToView(rect, nullptr);
    const double height = view.window()->contentView()->bounds().height;
    const int top = static_cast<int>(height - base.maxY());
    int count = 0;
    for (int y = top; y < top + static_cast<int>(base.height); ++y)
        for (int x = static_cast<int>(base.x); x < static_cast<int>(base.maxX()); ++x)
        {
            const uint32_t p = shown.at(x, y);
            int difference = 0;
            for (int shift : {16, 8, 0})
                difference += std::abs(Channel(p, shift) - Channel(reference, shift));
            count += difference > 120 ? 1 : 0;
        }
    return count;
}

uint32_t ShownAt(const platform::qt::ShownImage& shown, const platform::View& view, platform::Point point)
{
    const QPointF at = WidgetPoint(view, point);
    return shown.at(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

// A lit button's edge is the selection's blue.
bool IsLit(uint32_t edge)
{
    return Channel(edge, 0) > 180 && Channel(edge, 16) < 100;
}

struct Seen
{
    bool bChecked = false;
    bool bPaletteShown = false;
    std::vector<std::string> buttonsWithoutImage;
    int toolBefore = 0;
    bool bActiveLitOnShow = false;
    int toolAfter = 0;
    bool bZoomLit = false;
    bool bScenesShown = false;
    std::vector<std::string> rows;
    std::vector<int> rowInk;
    int selectedAfterClick = -1;
    std::string nameAfterClick;
};

void LookAtThePalette(platform::Window& modelWindow, Seen& seen)
{
    seen.bPaletteShown = platform::qt::triggerShownMenuItem(modelWindow, {"Window"}, "Tool Palette") &&
                         ToolPaletteController::isToolPanelShown();
    ToolPaletteController* pPalette = ToolPaletteController::existingController();
    ASSERT_NE(pPalette, nullptr);
    platform::Panel* pWindow = pPalette->window();
    const platform::qt::ShownImage shown = platform::qt::shownContentImage(*pWindow);
    ASSERT_GT(shown.width, 0);
    CToolManager* pTools = CToolManager::GetCurrent();
    ASSERT_NE(pTools, nullptr);
    seen.toolBefore = static_cast<int>(pTools->GetActiveToolId());
    platform::Matrix* pZoomGroup = nullptr;
    platform::Rect zoomCell;
    for (platform::View* pView : pWindow->contentView()->subviews())
    {
        auto* pMatrix = dynamic_cast<platform::Matrix*>(pView);
        if (pMatrix == nullptr)
            continue;
        for (int row = 0; row < pMatrix->numberOfRows(); ++row)
            for (int column = 0; column < pMatrix->numberOfColumns(); ++column)
            {
                platform::ButtonCell* pCell = pMatrix->cellAtRow(row, column);
                if (pCell->action().empty())
                    continue;
                const platform::Rect frame = pMatrix->cellFrameAtRow(row, column);
                // The image against the button's own ground, just inside its edge.
                const uint32_t ground = ShownAt(shown, *pMatrix, {frame.x + 3.0, frame.y + 3.0});
                const platform::Rect middle{frame.x + 4.0, frame.y + 4.0, frame.width - 8.0,
                                            frame.height - 8.0};
                if (Standing(shown, *pMatrix, middle, ground) < 30)
                    seen.buttonsWithoutImage.push_back(pCell->action());
                if (pCell->tag() == seen.toolBefore)
                    seen.bActiveLitOnShow = IsLit(ShownAt(shown, *pMatrix, {frame.x + 0.5, frame.y + 18.0}));
                if (pCell->action() == "selectZoomTool:")
                {
                    pZoomGroup = pMatrix;
                    zoomCell = frame;
                }
            }
    }
    ASSERT_NE(pZoomGroup, nullptr);
    // The window system gives the palette the focus as it is clicked.
    pWindow->makeKeyWindow();
    Click(*pZoomGroup, {zoomCell.x + zoomCell.width / 2.0, zoomCell.y + zoomCell.height / 2.0});
    seen.toolAfter = static_cast<int>(CToolManager::GetCurrent()->GetActiveToolId());
    seen.bZoomLit = IsLit(ShownAt(platform::qt::shownContentImage(*pWindow), *pZoomGroup,
                                  {zoomCell.x + 0.5, zoomCell.y + 18.0}));
    modelWindow.makeKeyAndOrderFront(nullptr);
}

void LookAtTheScenes(platform::Window& modelWindow, Seen& seen)
{
    seen.bScenesShown = platform::qt::triggerShownMenuItem(modelWindow, {"Window"}, "Scenes") &&
                        appkit::RKInspector::isPanelShown(PagePanelController::kClassName);
    auto* pScenes = dynamic_cast<PagePanelController*>(
        appkit::RKInspectorManager::inspectorForClass(PagePanelController::kClassName, false));
    ASSERT_NE(pScenes, nullptr);
    platform::TableView* pTable = pScenes->outlets().pageList;
    ASSERT_NE(pTable, nullptr);
    ASSERT_NE(pTable->window(), nullptr);
    for (int row = 0; row < pTable->numberOfRows(); ++row)
        seen.rows.push_back(pScenes->objectValueForTableColumn(*pTable, *pTable->tableColumns()[0], row)
                                .value_or(platform::String())
                                .utf8());
    const platform::qt::ShownImage shown = platform::qt::shownContentImage(*pTable->window());
    for (int row = 0; row < pTable->numberOfRows(); ++row)
    {
        // The text of the row against the row's own ground at its right end.
        const platform::Rect rect = pTable->rectOfRow(row);
        const double right = std::min(rect.maxX(), pTable->bounds().width);
        const uint32_t ground = ShownAt(shown, *pTable, {right - 3.0, rect.y + rect.height / 2.0});
        seen.rowInk.push_back(Standing(shown, *pTable, {rect.x, rect.y, 100.0, rect.height}, ground));
    }
    // The click that brings the inspector forward, then the one that picks the row.
    const platform::Rect third = pTable->rectOfRow(2);
    const platform::Point at{third.x + 20.0, third.y + third.height / 2.0};
    Click(*pTable, at);
    if (pTable->selectedRow() != 2)
        Click(*pTable, at);
    seen.selectedAfterClick = pTable->selectedRow();
    if (pScenes->outlets().pageName != nullptr)
        seen.nameAfterClick = pScenes->outlets().pageName->stringValue().utf8();
}

} // namespace

TEST(PanelViewsWindowTest, ThePaletteShowsAndTakesItsToolsAndTheScenesListShowsTheScenes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_panelviewswindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteThreeSceneBox(dir / "scenes.kvr"));

    Seen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir / "scenes.kvr",
                                                    [&](KorvantaController& controller)
                                                    {
                                                        seen.bChecked = true;
                                                        LookAtThePalette(*controller.window(), seen);
                                                        LookAtTheScenes(*controller.window(), seen);
                                                    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(seen.bChecked);

    EXPECT_TRUE(seen.bPaletteShown);
    EXPECT_EQ(seen.buttonsWithoutImage, std::vector<std::string>{});
    EXPECT_NE(seen.toolBefore, 10509);
    EXPECT_TRUE(seen.bActiveLitOnShow) << seen.toolBefore;
    EXPECT_EQ(seen.toolAfter, 10509);
    EXPECT_TRUE(seen.bZoomLit);

    EXPECT_TRUE(seen.bScenesShown);
    EXPECT_EQ(seen.rows, (std::vector<std::string>{"Front", "Corner", "Top"}));
    ASSERT_EQ(seen.rowInk.size(), 3u);
    for (size_t row = 0; row < seen.rowInk.size(); ++row)
        EXPECT_GT(seen.rowInk[row], 15) << "row " << row;
    EXPECT_EQ(seen.selectedAfterClick, 2);
    EXPECT_EQ(seen.nameAfterClick, "Top");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
