// Scene tabs in a model window on an X server: a model with two scenes, one looking at the red front of
// a box and one at its blue back, opens with the tab row above the view; a click on the second tab,
// given to the row's peer as the window system would, shows the back. A model saved with no scene
// selected opens with no tab highlighted.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/pagetabcontroller.h"
#include "app/shell/modelrunner.h"
#include "geometry/point3d.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

// The red box with its back blue. Scene "Front" looks at the front, scene "Back" at the back, neither
// with a transition; the model's camera stays the front one.
bool WriteTwoSceneBox(const fs::path& path)
{
    RedBoxExtras extras;
    extras.bBlueBack = true;
    extras.more = [](CKorvantaModel* pModel)
    {
        const double s = kRedBoxSide;
        const CCamera front = pModel->GetCamera();
        CCamera back(CPoint3d(s / 2, 4.0 * s, s / 2), CPoint3d(s / 2, s / 2, s / 2), CUnitVector3d(0, 0, 1));
        back.SetPerspective(true);
        CPageList* pPages = pModel->GetPages();
        for (const auto& [name, camera] : {std::pair{u"Front", front}, std::pair{u"Back", back}})
        {
            auto* pPage = new CViewPage(name, u"", kPageCamera);
            pPage->UpdateFromModel(pModel, &camera, nullptr, kPageCamera, false);
            pPage->SetTransitionTime(0.0);
            pPages->InsertPage(pPage, -1);
        }
        pPages->SetSelectedPage(pPages->GetPage(0));
        pModel->SetCamera(front);
    };
    return WriteRedBox(path, extras);
}

// The colour at the middle of the GL view, drawn now.
std::vector<int> CentrePixel(KorvantaGLView* pGLView)
{
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    pGLView->setKeepsPresentedFrame(true);
    if (!pGLView->displayGL())
        return {};
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    if (!pGLView->readPixels(pGLView->bounds(), rgba.data(), true))
        return {};
    const size_t i = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

struct Seen
{
    bool bChecked = false;
    bool bTabsShown = false;
    std::vector<std::string> labels;
    double viewHeight = 0.0;
    double contentHeight = 0.0;
    std::vector<int> before;
    std::vector<int> after;
    // The highlighted tab and the model's selected scene, before and after the click.
    int tabBefore = -1;
    int tabAfter = -1;
    std::string sceneBefore;
    std::string sceneAfter;
};

// The index of the highlighted tab and the name of the model's selected scene.
void Selection(KorvantaController* pController, int& tab, std::string& scene)
{
    PageTabView* pRow = pController->pageTabController()->pageTabs();
    tab = pRow->indexOfTabViewItem(pRow->selectedTabViewItem());
    CKorvantaModel* pModel = pController->getModel();
    CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr;
    CKorvantaPage* pSelected = pPages != nullptr ? pPages->GetSelectedPage() : nullptr;
    scene = pSelected != nullptr ? pSelected->GetName().ToUTF8() : std::string();
}

// A click in the middle of the tab, at the row's own widget (y down).
void ClickTab(PageTabView* pRow, int index)
{
    QWidget* pWidget = platform::qt::widgetOfViewPeer(pRow->peer());
    ASSERT_NE(pWidget, nullptr);
    const platform::Rect tab = pRow->rectOfTabViewItem(index);
    const QPointF at(tab.x + tab.width / 2.0, pRow->bounds().height - (tab.y + tab.height / 2.0));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, at, pWidget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pWidget, &event);
    }
}

void Look(KorvantaController* pController, Seen& seen)
{
    auto* pTabs = pController->pageTabController();
    ASSERT_NE(pTabs, nullptr);
    PageTabView* pRow = pTabs->pageTabs();
    KorvantaGLView* pGLView = pController->mainView();
    seen.bChecked = true;
    seen.bTabsShown = pTabs->areTabsShown();
    for (int i = 0; i < pRow->numberOfTabViewItems(); ++i)
        seen.labels.push_back(pRow->tabViewItemAtIndex(i)->label().utf8());
    seen.viewHeight = pGLView->frame().height;
    seen.contentHeight = pController->window()->contentView()->bounds().height;
    seen.before = CentrePixel(pGLView);
    Selection(pController, seen.tabBefore, seen.sceneBefore);
    ASSERT_EQ(pRow->numberOfTabViewItems(), 2);

    ClickTab(pRow, 1);
    seen.after = CentrePixel(pGLView);
    Selection(pController, seen.tabAfter, seen.sceneAfter);
}

} // namespace

TEST(PageTabWindowTest, AClickOnTheSecondTabShowsItsScene)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_pagetabwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteTwoSceneBox(dir / "scenes.kvr"));

    Seen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir / "scenes.kvr", [&](KorvantaController& controller)
                                                    { Look(&controller, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(seen.bChecked);
    EXPECT_TRUE(seen.bTabsShown);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Front", "Back"}));
    // The row takes the top 25 points above the view, the status bar the bottom.
    EXPECT_DOUBLE_EQ(seen.viewHeight, seen.contentHeight - KorvantaController::kStatusBarHeight - 25.0);
    ASSERT_EQ(seen.before.size(), 3u);
    EXPECT_GE(seen.before[0], 128) << seen.before[1] << " " << seen.before[2];
    EXPECT_LE(seen.before[2], 32);
    ASSERT_EQ(seen.after.size(), 3u);
    EXPECT_GE(seen.after[2], 128) << seen.after[0] << " " << seen.after[1];
    EXPECT_LE(seen.after[0], 32);
    EXPECT_LE(seen.after[1], 32);
    // The highlight moves to the clicked tab, whose scene the model selects.
    EXPECT_EQ(seen.tabBefore, 0);
    EXPECT_EQ(seen.sceneBefore, "Front");
    EXPECT_EQ(seen.tabAfter, 1);
    EXPECT_EQ(seen.sceneAfter, "Back");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

// The sample scenes.kvr was saved with no scene selected, its camera one of its own: no tab is
// highlighted until a click on one shows its scene.
TEST(PageTabWindowTest, AModelSavedWithNoSceneSelectedHighlightsNoTab)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_pagetabnone_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    fs::copy_file("bin/Resources/Samples/scenes.kvr", dir / "scenes.kvr",
                  fs::copy_options::overwrite_existing);

    bool bChecked = false;
    int tabBefore = 0, tabAfter = -1;
    std::string sceneBefore = "?", sceneAfter;
    const ProgramRun run = RunUntilModelWindowShows(dir / "scenes.kvr",
                                                    [&](KorvantaController& controller)
                                                    {
                                                        bChecked = true;
                                                        PageTabView* pRow =
                                                            controller.pageTabController()->pageTabs();
                                                        Selection(&controller, tabBefore, sceneBefore);
                                                        ClickTab(pRow, 0);
                                                        Selection(&controller, tabAfter, sceneAfter);
                                                    });
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(bChecked);
    EXPECT_EQ(tabBefore, -1);
    EXPECT_EQ(sceneBefore, "");
    EXPECT_EQ(tabAfter, 0);
    EXPECT_EQ(sceneAfter, "Front");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
