// The program on an X server (ctest starts this program under xvfb-run): a model file given on the
// command line shows the window of its document, titled with the document's name, and that document
// is current; closing the window, the last one, ends the program with the open reply.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "appkit/textviewer.h"
#include "foundation/messagelog.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"

namespace fs = std::filesystem;

namespace
{

struct Seen
{
    bool bChecked = false;
    std::string title;
    bool bVisible = false;
    bool bCurrent = false;
    std::vector<std::string> shownTitles; // the window system's visible top-level windows
    std::string viewerTitle;              // the window a report showed in
};

} // namespace

TEST(LaunchWindowTest, AModelFileShowsItsWindowUntilItCloses)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_launchwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    fs::copy_file("bin/Resources/Samples/red-box.kvr", dir / "box.kvr", fs::copy_options::overwrite_existing);

    Seen seen;
    auto& loop = platform::RunLoop::main();
    // Looks once the launch has settled (on a busy machine that may take a while), then closes the
    // window as its close button does.
    std::function<void()> look;
    look = [&]
    {
        auto& controller = KorvantaDocumentController::shared();
        KorvantaDocument* pDocument =
            controller.documents().size() == 1 ? controller.documents()[0] : nullptr;
        platform::Window* pWindow = pDocument != nullptr && pDocument->firstWindowController() != nullptr
                                        ? pDocument->firstWindowController()->window()
                                        : nullptr;
        if (pWindow == nullptr || !pWindow->isVisible())
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        seen.bChecked = true;
        seen.title = pWindow->title().utf8();
        seen.bVisible = pWindow->isVisible() && pWindow->peer() != nullptr;
        seen.bCurrent = controller.currentDocument() == pDocument;
        for (QWindow* pShown : QGuiApplication::topLevelWindows())
            if (pShown->isVisible())
                seen.shownTitles.push_back(pShown->title().toStdString());
        // A report shows in the text viewer's window, left open: the program closes it as it ends.
        ShowTextViewer(u"Report", u"A line");
        if (appkit::TextViewer* pViewer = appkit::TextViewer::currentInstance();
            pViewer != nullptr && pViewer->isWindowLoaded() && pViewer->window()->isVisible())
            seen.viewerTitle = pViewer->window()->title().utf8();
        pWindow->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    // Never waits for ever: a program that did not end by then is ended.
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(30.0, [] { platform::Application::shared().terminate(); });

    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "box.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.bChecked);
    EXPECT_EQ(seen.title, "box - Korvanta");
    EXPECT_TRUE(seen.bVisible);
    EXPECT_TRUE(seen.bCurrent);
    EXPECT_EQ(seen.shownTitles, std::vector<std::string>{"box - Korvanta"});
    EXPECT_EQ(out.str(), ""); // with a display nothing is reported
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());
    EXPECT_EQ(seen.viewerTitle, "Report");
    // Once the program has ended, reports go to the error stream again.
    ::testing::internal::CaptureStderr();
    ShowTextViewer(u"Report", u"After the end");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Report\nAfter the end\n");
    EXPECT_EQ(appkit::TextViewer::currentInstance(), nullptr);

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

// The display's driver loads beside the model's read once the read tells that its start is behind it:
// a model read far past its start shows its window as a small one does.
TEST(LaunchWindowTest, AModelReadPastItsStartShowsItsWindow)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_launchwindow_large_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    const fs::path file = dir / "large.kvr";
    auto* pModel = new CKorvantaModel;
    {
        CUndoSuspend suspend(true);
        for (int i = 0; i < 10000; ++i)
            pModel->GetRootComponent()->AddEntity(
                new CConstructionPoint(tavrel::geometry::CPoint3d(i, 0, 0)));
    }
    ASSERT_TRUE(pModel->SaveFile(ustring(file.string()).c_str()));
    pModel->Release();

    std::string title;
    const ProgramRun run = RunUntilModelWindowShows(file, [&](KorvantaController& controller)
                                                    { title = controller.window()->title().utf8(); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_EQ(title, "large - Korvanta");
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
