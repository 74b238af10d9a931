// Tool feedback drawn between frames - a tool's fast feedback over a view too slow to redraw for each
// move of the pointer - on an X server (ctest starts this program under xvfb-run): it shows in the
// window at once, without a new frame, as the server holds the window's pixels, and its erase brings
// back the frame under it with no trace left. Through the render engine's surface, whose frames the
// window shows as copies, and through the view's own context.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "geometry/point3d.h"
#include "platform/application/backend.h"
#include "platform/base/defaults.h"
#include "platform/gl/glcontext.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "view/tool.h"
#include "view/toolmanager.h"

// Last: Xlib's macros would change the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;

namespace
{

constexpr int kSquare = 12;

// A green square at a place of the view, in pixels from its bottom left, as feedback over the frame.
class SquareFeedbackTool : public CTool
{
public:
    bool SupportsFastFeedback() override { return true; }
    // As over a view too slow to redraw for each move.
    bool UseFastFeedback() override { return true; }
    void Draw(ISketchView*) override
    {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glUseProgram(0);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        for (GLenum capability : {GL_DEPTH_TEST, GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_FOG, GL_CULL_FACE,
                                  GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST})
            glDisable(capability);
        glColor3ub(0, 255, 0);
        glRecti(x, y, x + kSquare, y + kSquare);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        glUseProgram(static_cast<GLuint>(program));
    }
    int x = 0;
    int y = 0;
};

// The view's pixel as the X server holds it, 0xRRGGBB; x and y from the view's bottom left.
unsigned long ServerPixel(Display* pDisplay, KorvantaGLView* pGLView, int x, int y)
{
    const ::Window window = static_cast<::Window>(pGLView->peer()->nativeWindow());
    const int height = static_cast<int>(pGLView->bounds().height);
    // The program puts its frames through its own connection: the server must have taken those
    // requests before this connection asks, or the answer may come from before them.
    if (auto* pProgramDisplay = static_cast<Display*>(platform::gl::nativeDisplay()))
        XSync(pProgramDisplay, False);
    XSync(pDisplay, False);
    XImage* pImage = XGetImage(pDisplay, window, x, height - 1 - y, 1, 1, AllPlanes, ZPixmap);
    if (pImage == nullptr)
        return ~0ul;
    const unsigned long pixel = XGetPixel(pImage, 0, 0) & 0xFFFFFF;
    XDestroyImage(pImage);
    return pixel;
}

struct RoadSeen
{
    bool bChecked = false;
    unsigned long frameAtFirst = 0; // the frame's pixels where the squares go
    unsigned long frameAtSecond = 0;
    unsigned long firstDrawn = 0; // the first square's middle once drawn
    unsigned long firstErased = 0;
    unsigned long secondDrawn = 0; // the second square drawn after the first was erased
    unsigned long firstAfterSecond = 0;
    unsigned long secondErased = 0;
};

void LookAtRoad(Display* pDisplay, KorvantaGLView* pGLView, CMacKorvantaView* pView,
                SquareFeedbackTool* pTool, int firstX, int firstY, int secondX, int secondY, RoadSeen& seen)
{
    const int half = kSquare / 2;
    // Drawn now and presented, with the tool's feedback that follows each frame out of sight; then no
    // frame until the test ends, for the loop does not run.
    pTool->x = -100;
    pTool->y = -100;
    ASSERT_TRUE(pGLView->displayGL());
    seen.frameAtFirst = ServerPixel(pDisplay, pGLView, firstX + half, firstY + half);
    seen.frameAtSecond = ServerPixel(pDisplay, pGLView, secondX + half, secondY + half);
    pTool->x = firstX;
    pTool->y = firstY;
    pTool->UpdateFeedback(pView);
    seen.firstDrawn = ServerPixel(pDisplay, pGLView, firstX + half, firstY + half);
    pTool->EraseFeedback();
    seen.firstErased = ServerPixel(pDisplay, pGLView, firstX + half, firstY + half);
    pTool->x = secondX;
    pTool->y = secondY;
    pTool->UpdateFeedback(pView);
    seen.secondDrawn = ServerPixel(pDisplay, pGLView, secondX + half, secondY + half);
    seen.firstAfterSecond = ServerPixel(pDisplay, pGLView, firstX + half, firstY + half);
    pTool->EraseFeedback();
    seen.secondErased = ServerPixel(pDisplay, pGLView, secondX + half, secondY + half);
    seen.bChecked = true;
}

} // namespace

TEST(ToolFeedbackWindowTest, FeedbackBetweenFramesShowsAtOnceAndItsEraseLeavesTheFrameClean)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_toolfeedback_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    Display* pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(pDisplay, nullptr);

    RoadSeen engine, own;
    bool bShared = false;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            KorvantaGLView* pGLView = controller.mainView();
            CMacKorvantaView* pView = controller.GetMacView();
            CToolManager* pTools = pView != nullptr ? pView->GetToolManager() : nullptr;
            CPoint3d face;
            if (pGLView == nullptr || pTools == nullptr || pGLView->peer() == nullptr ||
                !pView->ModelToScreen(CPoint3d(kRedBoxSide / 2, 0, kRedBoxSide / 2), &face))
                return;
            const platform::gl::Drawable* pDrawable =
                pGLView->openGLContext() != nullptr ? pGLView->openGLContext()->drawable() : nullptr;
            bShared = pDrawable != nullptr && pDrawable->isWindowSurface() && !pDrawable->hasFrontBuffer();
            auto* pTool = new SquareFeedbackTool();
            pTools->PushTool(pTool, 1, false);
            // On the red face, then in the background near the corner.
            const int height = static_cast<int>(pGLView->bounds().height);
            const int faceX = static_cast<int>(face.m_x) - kSquare / 2;
            const int faceY = height - 1 - static_cast<int>(face.m_y) - kSquare / 2;
            LookAtRoad(pDisplay, pGLView, pView, pTool, faceX, faceY, 20, 20, engine);
            // The view's own context draws the frames once the engine's surface is gone.
            pView->SetRenderSurface(nullptr);
            LookAtRoad(pDisplay, pGLView, pView, pTool, 20, 20, faceX, faceY, own);
            pTools->PopTool();
        });
    XCloseDisplay(pDisplay);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_EQ(run.errors, "");
    // Xvfb shares memory with its clients: the window shows copies of finished frames.
    EXPECT_TRUE(bShared);
    constexpr unsigned long kGreen = 0x00FF00;
    for (const auto& [what, seen] : {std::pair<const char*, const RoadSeen&>{"engine surface", engine},
                                     std::pair<const char*, const RoadSeen&>{"view's own context", own}})
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(seen.bChecked);
        EXPECT_NE(seen.frameAtFirst, kGreen);
        EXPECT_NE(seen.frameAtSecond, kGreen);
        EXPECT_NE(seen.frameAtFirst, seen.frameAtSecond) << "one square on the face, one beside it";
        EXPECT_EQ(seen.firstDrawn, kGreen);
        EXPECT_EQ(seen.firstErased, seen.frameAtFirst);
        EXPECT_EQ(seen.secondDrawn, kGreen);
        EXPECT_EQ(seen.firstAfterSecond, seen.frameAtFirst);
        EXPECT_EQ(seen.secondErased, seen.frameAtSecond);
    }

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
