// Editing a model material through the colour panel, end to end on an X server: the program opens the
// red box; in the panel's material page the list "Colors In Model" is chosen and the red material's
// swatch double-clicked, which opens the colour editor below the panel; the panel's colour set to green
// recolours the material, so the face's centroid shows green at the next refresh; one undo brings red
// back.
#include <gtest/gtest.h>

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
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/korvantaglview.h"
#include "app/modelwindow/mackorvantaview.h"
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
#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"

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

// The face's centroid as the view draws it now.
std::vector<int> Centre(KorvantaGLView* pGLView, CMacKorvantaView* pView)
{
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    pGLView->setKeepsPresentedFrame(true);
    if (!pGLView->displayGL())
        return {};
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    if (!pGLView->readPixels(pGLView->bounds(), rgba.data(), true))
        return {};
    CPoint3d screen;
    if (!pView->ModelToScreen(CPoint3d(kRedBoxSide / 2, 0, kRedBoxSide / 2), &screen))
        return {};
    const int x = static_cast<int>(std::lround(screen.m_x));
    const int row = height - 1 - static_cast<int>(std::lround(screen.m_y)); // rows come bottom first
    if (x < 0 || x >= width || row < 0 || row >= height)
        return {};
    const size_t i = (static_cast<size_t>(row) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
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
    KorvantaController* pController = documents.documents()[0]->firstController();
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
    // The swatches are made when the grid is next drawn.
    platform::RunLoop::main().runUntilIdle();
    grid.display();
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

} // namespace

TEST(ColorEditWindowTest, GreenChosenForTheRedMaterialsSwatchShowsOnTheFaceAndOneUndoBringsRedBack)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_coloreditwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    // The panel's libraries come from the support folders: none of the real home's.
    std::vector<std::pair<const char*, std::string>> savedEnvironment;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
    {
        const char* value = std::getenv(name);
        savedEnvironment.emplace_back(name, value != nullptr ? value : "");
    }
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "home" / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "home" / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "shared").c_str(), 1);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    platform::Application::shared().reset();
    Seen seen;
    auto& loop = platform::RunLoop::main();
    loop.reset();
    std::function<void()> edit;
    edit = [&]
    {
        auto& documents = KorvantaDocumentController::shared();
        KorvantaController* pController =
            documents.documents().size() == 1 ? documents.documents()[0]->firstController() : nullptr;
        if (pController == nullptr || pController->window() == nullptr || !pController->window()->isVisible())
        {
            loop.performAfterDelay(0.1, edit);
            return;
        }
        Edit(seen);
        pController->window()->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, edit);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "box.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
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

    platform::UserDefaults::standard().setFile(saved);
    for (const auto& [name, value] : savedEnvironment)
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    fs::remove_all(dir);
}
