// The model window on a screen of more pixels than points (Qt's scale factor 2, and 1.5 where a point
// is no whole number of pixels), end to end on an X server: the program opens "box.kvr" as
// `Korvanta box.kvr` does. The GL view draws into all of its area in the screen's pixels - its pixels
// read back show the red face where the saved camera puts it, in every quarter of the view, and the
// background around it - a point of the window picks the face under it, the wheel zooms along the
// pointer's ray, and the window and Model Info open inside the screen with their title bars on it.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/color.h"
#include "geometry/point3d.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/face.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/screen.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

constexpr double kSide = kRedBoxSide;

// The scale the test runs at: Qt's scale factor, 1 without one.
double ExpectedScale()
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor != nullptr ? std::atof(factor) : 1.0;
}

struct Sample
{
    std::string what;
    std::vector<int> rgb;
    std::vector<int> expected; // empty: red is expected
};

struct Seen
{
    bool bChecked = false;
    double scale = 0.0;
    int pixelsWide = 0, pixelsHigh = 0;  // the bounds' points times the scale, rounded
    int viewport[4] = {0, 0, 0, 0};      // the model view's
    double centreX = 0.0, centreY = 0.0; // where the camera's target lands, in pixels
    int quarters = 0;                    // bits of the view's quarters the red samples lie in
    std::vector<Sample> samples;
    bool bOutsideBox = true; // the background samples lie off the box's picture
    std::string picked;      // the material of the face picked on the red face
    bool bPickedNothingOutside = false;
    double wheelMoved = 0.0, wheelOffRay = 1.0;
    std::string windowPlace, infoPlace; // empty when inside the screen, else where
};

// Empty when the top-level widget (its window manager's frame included) lies inside its screen's
// available area; else both rectangles.
std::string Placement(QWidget* pWidget)
{
    if (pWidget == nullptr)
        return "no widget";
    QWidget* pTop = pWidget->window();
    const QRect frame = pTop->frameGeometry();
    const QScreen* pScreen = pTop->screen() != nullptr ? pTop->screen() : QGuiApplication::primaryScreen();
    const QRect available = pScreen->availableGeometry();
    if (available.contains(frame))
        return "";
    std::ostringstream out;
    out << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " outside " << available.x() << "," << available.y() << " " << available.width() << "x"
        << available.height();
    return out.str();
}

// Where the window is once the window manager has framed and placed it, in its own time (up to half a
// minute on a loaded machine).
std::string SettledPlacement(const platform::Window& window)
{
    std::string place;
    for (int i = 0; i < 150; ++i)
    {
        Settle(10);
        place = Placement(platform::qt::widgetOfWindowPeer(window.peer()));
        if (place.empty())
            break;
    }
    return place;
}

void Look(KorvantaController* pController, Seen& seen)
{
    KorvantaGLView* pGLView = pController->mainView();
    CMacKorvantaView* pView = pController->GetMacView();
    ASSERT_NE(pGLView, nullptr);
    ASSERT_NE(pView, nullptr);
    QWidget* pWidget = platform::qt::widgetOfViewPeer(pGLView->peer());
    ASSERT_NE(pWidget, nullptr);
    seen.bChecked = true;
    // The screen's pixels as Qt counts them for the view's widget.
    const double scale = pWidget->devicePixelRatioF();
    seen.scale = scale;
    const platform::Rect bounds = pGLView->bounds();
    const int width = static_cast<int>(std::lround(bounds.width * scale));
    const int height = static_cast<int>(std::lround(bounds.height * scale));
    seen.pixelsWide = width;
    seen.pixelsHigh = height;
    pView->GetViewDefinition()->GetViewport(seen.viewport);

    // One frame drawn now and kept as presented; rows come bottom first.
    pGLView->setKeepsPresentedFrame(true);
    ASSERT_TRUE(pGLView->displayGL());
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    ASSERT_TRUE(pGLView->readPixels({0.0, 0.0, double(width), double(height)}, rgba.data(), true));
    auto sample = [&](const std::string& what, double x, double y, std::vector<int> expected)
    {
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        if (px < 0 || px >= width || py < 0 || py >= height)
        {
            seen.samples.push_back({what + " (outside the view)", {}, expected});
            return;
        }
        seen.samples.push_back({what, PixelAt(rgba, width, px, height - 1 - py), expected});
    };

    // The camera aims at the box's middle: it lands in the view's middle.
    CPoint3d target;
    ASSERT_TRUE(pView->ModelToScreen(CPoint3d(kSide / 2, kSide / 2, kSide / 2), &target));
    seen.centreX = target.m_x;
    seen.centreY = target.m_y;

    // The red face's middle, and a point of it near each corner: one in each quarter of the view.
    const double in[] = {0.15, 0.85};
    for (double u : in)
        for (double v : in)
        {
            CPoint3d s;
            ASSERT_TRUE(pView->ModelToScreen(CPoint3d(u * kSide, 0.0, v * kSide), &s));
            seen.quarters |= 1 << ((s.m_x >= width / 2.0 ? 1 : 0) + (s.m_y >= height / 2.0 ? 2 : 0));
            sample("the face near its corner " + std::to_string(u) + "," + std::to_string(v), s.m_x, s.m_y,
                   {});
        }
    CPoint3d middle;
    ASSERT_TRUE(pView->ModelToScreen(CPoint3d(kSide / 2, 0.0, kSide / 2), &middle));
    sample("the face's middle", middle.m_x, middle.m_y, {});

    // The background near each corner of the view, off the picture of the whole box.
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    for (int i = 0; i < 8; ++i)
    {
        CPoint3d s;
        ASSERT_TRUE(pView->ModelToScreen(
            CPoint3d((i & 1) != 0 ? kSide : 0.0, (i & 2) != 0 ? kSide : 0.0, (i & 4) != 0 ? kSide : 0.0),
            &s));
        left = std::min(left, s.m_x);
        right = std::max(right, s.m_x);
        top = std::min(top, s.m_y);
        bottom = std::max(bottom, s.m_y);
    }
    const tavrel::utils::CColor background = pView->GetRenderingOptions()->GetBackgroundColor();
    const std::vector<int> sky = {background.GetRed(), background.GetGreen(), background.GetBlue()};
    for (double u : {0.04, 0.96})
        for (double v : {0.04, 0.96})
        {
            const double x = u * width, y = v * height;
            seen.bOutsideBox = seen.bOutsideBox && (x < left || x > right || y < top || y > bottom);
            sample("the background near the view's corner " + std::to_string(u) + "," + std::to_string(v), x,
                   y, sky);
        }
    // Just beyond the face's right edge, half way up: the pixels are the screen's own, not points.
    sample("the background just right of the box", right + 3.0 * scale, middle.m_y, sky);

    // A point of the window over the face near its top right corner picks the face; one over the
    // background picks nothing.
    auto windowPoint = [&](const CPoint3d& pixel) {
        return pGLView->convertPointToView({pixel.m_x / scale, bounds.height - pixel.m_y / scale}, nullptr);
    };
    CPoint3d corner;
    ASSERT_TRUE(pView->ModelToScreen(CPoint3d(0.9 * kSide, 0.0, 0.9 * kSide), &corner));
    if (CFace* pFace = pController->pickFaceAtPoint(windowPoint(corner)))
        seen.picked = pFace->GetMaterial() != nullptr ? pFace->GetMaterial()->GetName().ToUTF8() : "none";
    seen.bPickedNothingOutside =
        pController->pickFaceAtPoint(windowPoint(CPoint3d(0.04 * width, 0.04 * height, 0.0))) == nullptr;

    // One wheel step over the face near its top right corner, given in the widget's points: the eye
    // goes along the ray through that point of the model.
    const CPoint3d point(0.9 * kSide, 0.0, 0.9 * kSide);
    const QPointF pointer(corner.m_x / scale, corner.m_y / scale);
    const CPoint3d eye = pView->GetViewDefinition()->GetCamera().GetEye();
    const CVector3d ray = point - eye;
    QWheelEvent wheel(pointer, pWidget->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pWidget, &wheel);
    const CVector3d moved = pView->GetViewDefinition()->GetCamera().GetEye() - eye;
    seen.wheelMoved = moved.Length();
    if (seen.wheelMoved > 0.0)
        seen.wheelOffRay = moved.Cross(ray).Length() / (seen.wheelMoved * ray.Length());

    // The window, and Model Info opened from its menu, inside the screen, title bars included: the
    // first window of a run asks the window manager for the frame it will get before it shows.
    seen.windowPlace = SettledPlacement(*pController->window());
    if (!platform::qt::triggerShownMenuItem(*pController->window(), {"Window"}, "Model Info"))
    {
        seen.infoPlace = "Window > Model Info not found";
        return;
    }
    Settle(10);
    ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
    seen.infoPlace = pInfo == nullptr || pInfo->window() == nullptr || !pInfo->window()->isVisible()
                         ? "Model Info did not open"
                         : SettledPlacement(*pInfo->window());
    if (pInfo != nullptr && pInfo->window() != nullptr)
        pInfo->window()->orderOut(nullptr);
}

} // namespace

// Run at the scale of its environment; the tests below run it at 2 and 1.5 in programs of their own
// (Qt takes its scale once, as it starts).
TEST(DenseScreenWindowTest, TheViewDrawsReadsAndPicksInTheScreensPixels)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_densescreen_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    Seen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir / "box.kvr", [&](KorvantaController& controller)
                                                    { Look(&controller, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(seen.bChecked);

    const double scale = ExpectedScale();
    EXPECT_DOUBLE_EQ(seen.scale, scale);
    EXPECT_EQ(seen.viewport[0], 0);
    EXPECT_EQ(seen.viewport[1], 0);
    EXPECT_EQ(seen.viewport[2], seen.pixelsWide);
    EXPECT_EQ(seen.viewport[3], seen.pixelsHigh);
    EXPECT_NEAR(seen.centreX, seen.pixelsWide / 2.0, 1.0);
    EXPECT_NEAR(seen.centreY, seen.pixelsHigh / 2.0, 1.0);
    EXPECT_EQ(seen.quarters, 0xF);
    EXPECT_TRUE(seen.bOutsideBox);
    for (const Sample& s : seen.samples)
    {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(s.rgb.size(), 3u);
        if (s.expected.empty())
        {
            // Red, lit by the view's headlight.
            EXPECT_GE(s.rgb[0], 128) << s.rgb[1] << " " << s.rgb[2];
            EXPECT_LE(s.rgb[1], 32);
            EXPECT_LE(s.rgb[2], 32);
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(s.rgb[i], s.expected[i], 2) << i;
        }
    }
    EXPECT_EQ(seen.picked, "Red");
    EXPECT_TRUE(seen.bPickedNothingOutside);
    EXPECT_GT(seen.wheelMoved, 0.0);
    EXPECT_LT(seen.wheelOffRay, 1e-3);
    EXPECT_EQ(seen.windowPlace, "");
    EXPECT_EQ(seen.infoPlace, "");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

namespace
{

// The test above in a program of its own at the scale, under a window manager that puts title bars
// on the windows.
void RunAtScale(const char* factor)
{
    if (std::getenv("QT_SCALE_FACTOR") != nullptr)
        GTEST_SKIP() << "already scaled";
    kvtest::WindowManager manager;
    std::string why;
    ASSERT_TRUE(manager.start(&why)) << why;
    std::string err;
    const int status =
        testsupport::runChild("DenseScreenWindowTest.TheViewDrawsReadsAndPicksInTheScreensPixels",
                              {std::string("QT_SCALE_FACTOR=") + factor}, &err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

} // namespace

TEST(DenseScreenWindowTest, TwiceThePixelsOfPoints)
{
    RunAtScale("2");
}

TEST(DenseScreenWindowTest, OneAndAHalfPixelsToThePoint)
{
    RunAtScale("1.5");
}
