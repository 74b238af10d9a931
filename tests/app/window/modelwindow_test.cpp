// A model in a window, end to end on an X server (ctest starts this program under xvfb-run): the
// program opens "box.kvr" as `Korvanta box.kvr` does; the window's GL pixels show the box as its saved
// camera sees it, and the middle button, Shift, the wheel and Escape, injected at the GL view's peer,
// move the camera or end the tool as the camera tools say.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/color.h"
#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/textfield.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tools/camera/positioncameratool.h"
#include "view/document/shellservices.h"
#include "view/tool.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

constexpr double kSide = kRedBoxSide;
constexpr double kPi = 3.14159265358979323846;

// The angle of a direction about the vertical, in degrees.
double Heading(const CVector3d& direction)
{
    return std::atan2(direction.m_y, direction.m_x) * 180.0 / kPi;
}

CVector3d Direction(CMacKorvantaView* pView)
{
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    return CVector3d(camera.GetDirection());
}

CPoint3d Eye(CMacKorvantaView* pView)
{
    return pView->GetViewDefinition()->GetCamera().GetEye();
}

// Input as the window system gives it to the GL view's widget (points of the widget, y down).
void Mouse(QWidget* pWidget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, pWidget->mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(pWidget, &event);
}

void MiddleDrag(QWidget* pWidget, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
{
    Mouse(pWidget, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
    Mouse(pWidget, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton, modifiers);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
        Mouse(pWidget, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton,
              Qt::MiddleButton, modifiers);
    Mouse(pWidget, QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton, modifiers);
}

// Keeps the values typed for it.
class TextTool : public CTool
{
public:
    explicit TextTool(std::string& typed) : m_typed(typed) {}
    void OnUserText(const CString& text) override { m_typed += text.ToUTF8(); }

private:
    std::string& m_typed;
};

void Key(QWidget* pWidget, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(pWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(pWidget, &release);
}

QColor ShownAt(platform::View* pView, platform::Point point)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(pView->window()->peer());
    const platform::Point base = pView->convertPointToView(point, nullptr);
    const QImage shown = pContent->grab().toImage();
    return shown.pixelColor(static_cast<int>(base.x), pContent->height() - 1 - static_cast<int>(base.y));
}

struct Seen
{
    bool bChecked = false;
    int viewWidth = 0;
    int viewHeight = 0;
    std::vector<int> centre; // the red face's centroid: R, G, B
    std::vector<int> corner;
    std::vector<int> background;
    double turned = 0.0;     // degrees about the vertical by the middle-button drag
    double lift = 0.0;       // change of the direction's vertical part by that drag
    double panTurned = 0.0;  // the same, for the drag with Shift
    double panMoved = 0.0;   // how far the eye went with it
    double wheelMoved = 0.0; // how far the eye went by one wheel step
    double wheelExpected = 0.0;
    double wheelOffRay = 1.0; // sine of the angle between the eye's move and the pointer's ray
    bool bPositionToolPushed = false;
    bool bPositionToolPopped = false;
    std::string typed; // what "12" and Return gave the tool
    std::string valueShown;
    QColor typedBackground;
    QColor plainBackground;
};

void Look(Seen& seen)
{
    auto& documents = KorvantaDocumentController::shared();
    ASSERT_EQ(documents.documents().size(), 1u);
    KorvantaController* pController = KorvantaController::controllerForDocument(*documents.documents()[0]);
    ASSERT_NE(pController, nullptr);
    KorvantaGLView* pGLView = pController->mainView();
    CMacKorvantaView* pView = pController->GetMacView();
    ASSERT_NE(pGLView, nullptr);
    ASSERT_NE(pView, nullptr);
    QWidget* pWidget = platform::qt::widgetOfViewPeer(pGLView->peer());
    ASSERT_NE(pWidget, nullptr);
    seen.bChecked = true;
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    seen.viewWidth = width;
    seen.viewHeight = height;

    // One frame drawn now and kept as presented; rows come bottom first.
    pGLView->setKeepsPresentedFrame(true);
    ASSERT_TRUE(pGLView->displayGL());
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    ASSERT_TRUE(pGLView->readPixels(pGLView->bounds(), rgba.data(), true));
    const CPoint3d centroid(kSide / 2, 0, kSide / 2);
    CPoint3d screen;
    ASSERT_TRUE(pView->ModelToScreen(centroid, &screen));
    const int cx = static_cast<int>(std::lround(screen.m_x));
    const int cy = static_cast<int>(std::lround(screen.m_y));
    ASSERT_TRUE(cx >= 0 && cx < width && cy >= 0 && cy < height);
    seen.centre = PixelAt(rgba, width, cx, height - 1 - cy);
    seen.corner = PixelAt(rgba, width, 0, height - 1);
    const tavrel::utils::CColor background = pView->GetRenderingOptions()->GetBackgroundColor();
    seen.background = {background.GetRed(), background.GetGreen(), background.GetBlue()};

    // A horizontal middle-button drag of 100 points turns the view about the vertical.
    const QPointF middle(width / 2.0, height / 2.0);
    const CVector3d before = Direction(pView);
    MiddleDrag(pWidget, middle, middle + QPointF(100, 0), Qt::NoModifier);
    const CVector3d after = Direction(pView);
    seen.turned = std::fabs(Heading(after) - Heading(before));
    seen.lift = std::fabs(after.m_z - before.m_z);

    // With Shift the drag pans: the direction stays, the eye moves.
    const CPoint3d eyeBeforePan = Eye(pView);
    MiddleDrag(pWidget, middle, middle + QPointF(100, 0), Qt::ShiftModifier);
    seen.panTurned = std::fabs(Heading(Direction(pView)) - Heading(after));
    seen.panMoved = (Eye(pView) - eyeBeforePan).Length();

    // One wheel step over the red face: the eye goes along the pointer's ray by a tenth of the depth
    // of the point under it.
    pGLView->displayGL();
    CPoint3d face;
    ASSERT_TRUE(pView->ModelToScreen(centroid, &face));
    const QPointF pointer(face.m_x, face.m_y);
    const CPoint3d eye = Eye(pView);
    const CVector3d ray = centroid - eye;
    seen.wheelExpected = 0.1 * ray.Dot(Direction(pView));
    QWheelEvent wheel(pointer, pWidget->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pWidget, &wheel);
    const CVector3d moved = Eye(pView) - eye;
    seen.wheelMoved = moved.Length();
    if (seen.wheelMoved > 0.0)
        seen.wheelOffRay = moved.Cross(ray).Length() / (seen.wheelMoved * ray.Length());

    // Escape ends the position-camera tool.
    CToolManager* pTools = pView->GetToolManager();
    ASSERT_NE(pTools, nullptr);
    constexpr UINT kPositionCameraId = CPositionCameraTool::kToolId;
    pTools->PushTool(new CPositionCameraTool(), kPositionCameraId, false);
    seen.bPositionToolPushed = pTools->IsActiveTool(kPositionCameraId);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(pWidget, &escape);
    QKeyEvent escapeUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(pWidget, &escapeUp);
    seen.bPositionToolPopped = !pTools->IsActiveTool(kPositionCameraId);

    // Typed into the view while the measurements box takes values: "12" and Return reach the tool,
    // and the status bar shows them on the freshly typed tint until the box stops taking values.
    pTools->PushTool(new TextTool(seen.typed), 1, false);
    SetVCBEditable(true);
    Key(pWidget, Qt::Key_1, QStringLiteral("1"));
    Key(pWidget, Qt::Key_2, QStringLiteral("2"));
    seen.valueShown = pController->vcbValue()->stringValue().utf8();
    platform::TextField* pValue = pController->vcbValue();
    const platform::Point inside{pValue->bounds().width - 3.0, pValue->bounds().height / 2.0};
    seen.typedBackground = ShownAt(pValue, inside);
    Key(pWidget, Qt::Key_Return, QStringLiteral("\r"));
    SetVCBEditable(false);
    seen.plainBackground = ShownAt(pValue, inside);
}

} // namespace

TEST(ModelWindowTest, TheBoxIsSeenFromItsCameraAndTheMouseWheelAndEscapeWorkThroughTheWindow)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_modelwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    // A run of the program before this one in the process leaves its application ended.
    Seen seen;
    // Looks once the window shows (on a busy machine the launch may take a while).
    const ProgramRun run =
        RunUntilModelWindowShows(dir / "box.kvr", [&](KorvantaController& controller) { Look(seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(seen.bChecked);
    EXPECT_EQ(seen.viewWidth, 640);
    EXPECT_EQ(seen.viewHeight, 480);
    ASSERT_EQ(seen.centre.size(), 3u);
    // Red where the camera puts the red face, lit by the view's headlight: the render engine draws in a
    // context of its own, which must get the view's light as well, or only the ambient fifth of red shows.
    EXPECT_GE(seen.centre[0], 128) << seen.centre[1] << " " << seen.centre[2];
    EXPECT_LE(seen.centre[1], 32);
    EXPECT_LE(seen.centre[2], 32);
    ASSERT_EQ(seen.corner.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(seen.corner[i], seen.background[i], 2) << i;
    EXPECT_NEAR(seen.turned, 100.0 / 480.0 * 90.0, 0.1);
    EXPECT_LT(seen.lift, 1e-6);
    EXPECT_LT(seen.panTurned, 1e-6);
    EXPECT_GT(seen.panMoved, 1.0);
    EXPECT_NEAR(seen.wheelMoved, seen.wheelExpected, seen.wheelExpected * 0.01);
    EXPECT_LT(seen.wheelOffRay, 1e-3);
    EXPECT_TRUE(seen.bPositionToolPushed);
    EXPECT_TRUE(seen.bPositionToolPopped);
    EXPECT_EQ(seen.typed, "12");
    EXPECT_EQ(seen.valueShown, "12");
    EXPECT_EQ(seen.typedBackground, QColor(255, 255, 225));
    EXPECT_EQ(seen.plainBackground, QColor(255, 255, 255));
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

namespace
{

// What the camera menu's Two-Point Perspective and Zoom Extents left, each time: whether every corner of
// the box lay in front of the eye and inside the picture with the fit's margin, and what the window
// showed where the camera puts the middle of the box's front and in the picture's corner.
struct Framed
{
    bool bTriggered = false;
    bool bInside = false;
    std::vector<int> middle;
    std::vector<int> corner;
};

void Frame(KorvantaGLView* pGLView, CMacKorvantaView* pView, Framed& framed)
{
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    framed.bInside = true;
    for (int i = 0; i < 8; ++i)
    {
        const CPoint3d corner((i & 1) != 0 ? kSide : 0.0, (i & 2) != 0 ? kSide : 0.0,
                              (i & 4) != 0 ? kSide : 0.0);
        CPoint3d s;
        framed.bInside = framed.bInside &&
                         (corner - camera.GetEye()).Dot(CVector3d(camera.GetDirection())) > 0.0 &&
                         pView->ModelToScreen(corner, &s) && s.m_x >= 0.02 * width && s.m_x <= 0.98 * width &&
                         s.m_y >= 0.02 * height && s.m_y <= 0.98 * height;
    }
    pGLView->setKeepsPresentedFrame(true);
    if (!pGLView->displayGL())
        return;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    if (!pGLView->readPixels(pGLView->bounds(), rgba.data(), true))
        return;
    CPoint3d s;
    if (!pView->ModelToScreen(CPoint3d(kSide / 2, 0.0, kSide / 2), &s))
        return;
    const int x = static_cast<int>(s.m_x), y = static_cast<int>(s.m_y);
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    framed.middle = PixelAt(rgba, width, x, height - 1 - y);
    framed.corner = PixelAt(rgba, width, 0, height - 1);
}

} // namespace

// From a view orbited steeply above the box, Camera > Two-Point Perspective levels the view from the
// same eye and keeps the box in the picture; Camera > Zoom Extents then frames it with its margin. The
// window shows the red front where the camera puts the front's middle (the eye stays above and in
// front of the box, so its top may stand before the box's own middle), and the background in the
// corner.
TEST(CameraMenuWindowTest, TwoPointPerspectiveAndZoomExtentsKeepTheBoxInView)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_modelwindow_2pt_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    Framed twoPoint, extents;
    tavrel::utils::CColor background;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            KorvantaGLView* pGLView = controller.mainView();
            CMacKorvantaView* pView = controller.GetMacView();
            QWidget* pWidget = pGLView != nullptr ? platform::qt::widgetOfViewPeer(pGLView->peer()) : nullptr;
            if (pWidget != nullptr && pView != nullptr)
            {
                background = pView->GetRenderingOptions()->GetBackgroundColor();
                // A steep orbit: the middle button dragged most of the way down the view.
                const double w = pGLView->bounds().width, h = pGLView->bounds().height;
                MiddleDrag(pWidget, QPointF(w / 2.0, h * 0.15), QPointF(w / 2.0, h * 0.85), Qt::NoModifier);
                twoPoint.bTriggered = platform::qt::triggerShownMenuItem(*controller.window(), {"Camera"},
                                                                         "Two-Point Perspective");
                Frame(pGLView, pView, twoPoint);
                extents.bTriggered =
                    platform::qt::triggerShownMenuItem(*controller.window(), {"Camera"}, "Zoom Extents");
                Frame(pGLView, pView, extents);
            }
            // The camera moves are changes to the model: closed without asking to save them.
            KorvantaDocumentController::shared().documents()[0]->updateChangeCount(platform::kChangeCleared);
        });
    EXPECT_EQ(run.status, 0);
    for (const auto& [what, framed] :
         {std::pair<const char*, const Framed&>{"two-point perspective", twoPoint},
          std::pair<const char*, const Framed&>{"zoom extents", extents}})
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(framed.bTriggered);
        EXPECT_TRUE(framed.bInside);
        ASSERT_EQ(framed.middle.size(), 3u);
        ASSERT_EQ(framed.corner.size(), 3u);
        // Still facing the red front.
        EXPECT_GE(framed.middle[0], 128) << framed.middle[1] << " " << framed.middle[2];
        EXPECT_LE(framed.middle[1], 32);
        EXPECT_LE(framed.middle[2], 32);
        const std::vector<int> clear = {background.GetRed(), background.GetGreen(), background.GetBlue()};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(framed.corner[i], clear[i], 2) << i;
    }

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

// Two model windows, each with its own measurements box: a tool that takes typed values in one, orbit
// in the other. Keys typed into the orbit window's view are no value, and the values typed into the
// other window's view, with Return, reach its own tool, whichever window was used before.
TEST(MeasurementsBoxWindowTest, EachWindowTakesWhatItsOwnToolTakes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_twowindows_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "a.kvr"));
    ASSERT_TRUE(WriteRedBox(dir / "b.kvr"));

    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    bool bChecked = false;
    std::string typed;
    bool bOrbitTookNoText = false;
    std::string orbitBox = "unset";
    std::function<void()> look;
    look = [&]
    {
        auto& documents = KorvantaDocumentController::shared();
        std::vector<KorvantaController*> controllers;
        for (auto* pDocument : documents.documents())
            if (KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
                pController != nullptr && pController->window() != nullptr &&
                pController->window()->isVisible())
                controllers.push_back(pController);
        if (controllers.size() != 2)
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        KorvantaController* pValues = controllers[0];
        KorvantaController* pOrbit = controllers[1];
        QWidget* pValuesWidget = platform::qt::widgetOfViewPeer(pValues->mainView()->peer());
        QWidget* pOrbitWidget = platform::qt::widgetOfViewPeer(pOrbit->mainView()->peer());
        if (pValuesWidget != nullptr && pOrbitWidget != nullptr)
        {
            bChecked = true;
            pValues->window()->makeKeyAndOrderFront(nullptr);
            pValues->GetMacView()->GetToolManager()->PushTool(new TextTool(typed), 1, false);
            SetVCBEditable(true);
            pOrbit->window()->makeKeyAndOrderFront(nullptr);
            Key(pOrbitWidget, Qt::Key_5, QStringLiteral("5"));
            bOrbitTookNoText = pOrbit->GetMacView()->IsTypedTextEmpty();
            orbitBox = pOrbit->vcbValue()->stringValue().utf8();
            Key(pOrbitWidget, Qt::Key_Return, QStringLiteral("\r"));
            pValues->window()->makeKeyAndOrderFront(nullptr);
            Key(pValuesWidget, Qt::Key_1, QStringLiteral("1"));
            Key(pValuesWidget, Qt::Key_2, QStringLiteral("2"));
            Key(pValuesWidget, Qt::Key_Return, QStringLiteral("\r"));
        }
        pOrbit->window()->performClose(nullptr);
        pValues->window()->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "a.kvr").string(), (dir / "b.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    ASSERT_TRUE(bChecked);
    EXPECT_TRUE(bOrbitTookNoText);
    EXPECT_EQ(orbitBox, "");
    EXPECT_EQ(typed, "12");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
