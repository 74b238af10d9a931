// Model windows placed on an X server (ctest starts this program under xvfb-run), as the window system
// shows them: the program opens "box.kvr", then new windows one after the other; each stands a step
// down and to the right of the last, and none (its menu bar and toolbar included) leaves the screen.
// Zoom fills the screen and comes back; miniaturised, the window shows the picture the GL view last
// drew, with the red face where the camera puts it, and back it draws the box again.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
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
#include "foundation/color.h"
#include "geometry/point3d.h"
#include "model/options/renderingoptions.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/imageview.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;

namespace
{

// The window system's rectangle of a model window: its top-level widget, menu bar and toolbar
// included.
QRect Shown(KorvantaController* pController)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(pController->window()->peer());
    return pContent != nullptr ? pContent->window()->geometry() : QRect();
}

struct Seen
{
    bool bChecked = false;
    QRect screen;
    std::vector<QRect> windows; // as shown, in the order they opened
    QRect zoomed;
    QRect unzoomed;
    QRect beforeZoom;
    bool bSnapshot = false;
    std::vector<int> snapshotFace; // R, G, B where the camera puts the red face
    std::vector<int> snapshotCorner;
    std::vector<int> background;
    bool bViewGoneWhileMiniaturised = false;
    std::vector<int> drawnFaceAfter; // the GL view's own pixel there, back from the dock
};

std::vector<int> Rgb(const unsigned char* p)
{
    return {p[0], p[1], p[2]};
}

void Look(Seen& seen, KorvantaController* pFirst)
{
    seen.bChecked = true;
    seen.screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto& documents = KorvantaDocumentController::shared();
    std::vector<KorvantaController*> controllers{pFirst};
    seen.windows.push_back(Shown(pFirst));
    // New windows until the cascade has had to start again at the top (a window higher than the last).
    for (int i = 0; i < 40; ++i)
    {
        KorvantaDocument* pDocument = documents.newDocument();
        ASSERT_NE(pDocument, nullptr);
        controllers.push_back(KorvantaController::controllerForDocument(*pDocument));
        seen.windows.push_back(Shown(controllers.back()));
        if (seen.windows.back().y() < seen.windows[seen.windows.size() - 2].y())
            break;
    }

    // Zoom, then back.
    platform::Window* pWindow = pFirst->window();
    seen.beforeZoom = Shown(pFirst);
    pWindow->zoom(nullptr);
    seen.zoomed = Shown(pFirst);
    pWindow->zoom(nullptr);
    seen.unzoomed = Shown(pFirst);

    // The picture that stands in for the GL view while miniaturised is the view's own last frame.
    KorvantaGLView* pGLView = pFirst->mainView();
    CMacKorvantaView* pView = pFirst->GetMacView();
    ASSERT_NE(pView, nullptr);
    pGLView->setKeepsPresentedFrame(true);
    ASSERT_TRUE(pGLView->displayGL());
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    CPoint3d face;
    ASSERT_TRUE(pView->ModelToScreen(CPoint3d(kRedBoxSide / 2, 0, kRedBoxSide / 2), &face));
    const int fx = static_cast<int>(std::lround(face.m_x));
    const int fy = static_cast<int>(std::lround(face.m_y)); // from the top
    ASSERT_TRUE(fx >= 0 && fx < width && fy >= 0 && fy < height);
    const tavrel::utils::CColor background = pView->GetRenderingOptions()->GetBackgroundColor();
    seen.background = {background.GetRed(), background.GetGreen(), background.GetBlue()};
    pWindow->miniaturize(nullptr);
    seen.bViewGoneWhileMiniaturised = pFirst->GetView() == nullptr && pGLView->isHidden();
    if (platform::ImageView* pImage = pFirst->imageView(); pImage != nullptr && pImage->image() != nullptr)
    {
        const platform::BitmapImageRep& rep = *pImage->image();
        seen.bSnapshot = rep.pixelsWide() == width && rep.pixelsHigh() == height;
        // Rows top first.
        seen.snapshotFace = Rgb(rep.bitmapData() + static_cast<size_t>(fy) * rep.bytesPerRow() + fx * 4);
        seen.snapshotCorner = Rgb(rep.bitmapData());
    }
    pWindow->deminiaturize(nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(pGLView->displayGL());
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    ASSERT_TRUE(pGLView->readPixels(pGLView->bounds(), rgba.data(), true));
    seen.drawnFaceAfter = Rgb(rgba.data() + (static_cast<size_t>(height - 1 - fy) * width + fx) * 4);

    for (KorvantaController* pController : controllers)
        pController->window()->performClose(nullptr);
}

} // namespace

TEST(PlacementWindowTest, NewWindowsCascadeOnTheScreenAndZoomAndMiniaturiseKeepTheView)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_placementwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    // Model windows of the size last saved: tall ones, so that few reach the bottom of the screen.
    platform::UserDefaults::standard().setString("Korvanta.MainFrameSize", "{{100, 150}, {640, 900}}");

    platform::Application::shared().reset();
    Seen seen;
    auto& loop = platform::RunLoop::main();
    loop.reset();
    std::function<void()> look;
    look = [&]
    {
        KorvantaController* pController = ShownModelController();
        if (pController == nullptr)
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        Look(seen, pController);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(120.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "box.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    ASSERT_TRUE(seen.bChecked);

    // Every window whole on the screen; each a step down and right of the last, or, where the next
    // step would leave the screen, back at its top. All have the saved size.
    ASSERT_GE(seen.windows.size(), 3u);
    const int step = static_cast<int>(platform::Window::kCascadeStep);
    EXPECT_LT(seen.windows.back().y(), seen.windows[seen.windows.size() - 2].y())
        << "the run never came back";
    for (size_t i = 0; i < seen.windows.size(); ++i)
    {
        const QRect& shown = seen.windows[i];
        EXPECT_TRUE(seen.screen.contains(shown)) << i;
        EXPECT_EQ(shown.width(), 640) << i;
        if (i == 0 || i + 1 == seen.windows.size())
            continue;
        EXPECT_EQ(shown.topLeft() - seen.windows[i - 1].topLeft(), QPoint(step, step)) << i;
    }
    EXPECT_EQ(seen.windows.back().x(), seen.windows[seen.windows.size() - 2].x() + step);
    EXPECT_EQ(seen.windows.back().y(), seen.screen.y());

    // Zoomed, the window fills the screen's free area; back, it is where it was.
    EXPECT_EQ(seen.zoomed, seen.screen);
    EXPECT_EQ(seen.unzoomed, seen.beforeZoom);

    EXPECT_TRUE(seen.bViewGoneWhileMiniaturised);
    EXPECT_TRUE(seen.bSnapshot);
    ASSERT_EQ(seen.snapshotFace.size(), 3u);
    EXPECT_GE(seen.snapshotFace[0], 128);
    EXPECT_LE(seen.snapshotFace[1], 32);
    EXPECT_LE(seen.snapshotFace[2], 32);
    ASSERT_EQ(seen.snapshotCorner.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(seen.snapshotCorner[i], seen.background[i], 2) << i;
    EXPECT_EQ(seen.drawnFaceAfter, seen.snapshotFace);
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
