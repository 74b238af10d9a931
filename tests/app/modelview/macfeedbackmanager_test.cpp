#define GL_GLEXT_PROTOTYPES 1
#include "app/modelview/macfeedbackmanager.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "geometry/point3d.h"
#include "model/scenes/viewdefinition.h"
#include "platform/gl/glcontext.h"
#include "render/renderengine.h"

using tavrel::geometry::CPoint3d;

namespace
{

// Small enough to compare every pixel, and not square, so that swapped axes show up.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Rectangles are compared as text, so that a failed check prints all four sides.
std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// What the window shows before feedback is drawn: every pixel its own colour.
unsigned char Channel(int x, int y, int c)
{
    // Values wrap at 256: x = 100 gives 300, stored as 44. As 3 and 5 are odd and both sides are
    // below 256, red and green alone identify a pixel. No pixel comes out white, so the picture
    // cannot be mistaken for the feedback.
    return static_cast<unsigned char>(c == 0 ? x * 3 : c == 1 ? y * 5 : c == 2 ? (x + 7 * y) : 255);
}

// Holds a GL view without a window. The model view and the manager are borrowed from it, so a test
// that replaces the GL view has to fetch both again.
class FeedbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_glView = std::make_unique<KorvantaGLView>(platform::Rect{0, 0, kWidth, kHeight});
        if (!m_glView->makeCurrentContext())
            GTEST_SKIP() << "no OpenGL context on this system";
        m_pView = m_glView->GetView();
        ASSERT_NE(m_pView, nullptr);
        m_pManager = m_pView->GetFeedbackManager();
        // A second request must give the same manager, since damage gathered through one pointer
        // is restored through another.
        ASSERT_EQ(m_pView->GetFeedbackManager(), m_pManager) << "made once";
    }
    // Runs before the members are destroyed, so no context is current when the view goes away or
    // the next test starts.
    void TearDown() override { platform::OpenGLContext::clearCurrentContext(); }

    // The model point that projects to a window point (origin top left) at half depth.
    CPoint3d ModelAt(double x, double y)
    {
        // The inverse of the projection, which lets the damage cases be written in window pixels
        // whatever the camera is.
        CPoint3d model;
        EXPECT_TRUE(m_pView->GetViewDefinition()->UnProject(CPoint3d(x, y, 0.5), model));
        return model;
    }

    // Fills the drawable with the picture, exactly.
    void DrawPicture()
    {
        // Row 0 is the bottom one, the order in which glDrawPixels takes rows and in which they
        // are read back later.
        std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + c] = Channel(x, y, c);
        m_glView->makeCurrentContext();
        // The view leaves depth testing on.
        glPushAttrib(GL_ENABLE_BIT);
        // A depth test could reject pixels of the picture. The attribute stack brings back the
        // former setting below.
        glDisable(GL_DEPTH_TEST);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Sets the raster position in window pixels directly, so matrices and viewport do not
        // shift the picture.
        glWindowPos2i(0, 0);
        glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glPopClientAttrib();
        glPopAttrib();
        // Waits until the picture is really in the drawable before anything reads it.
        glFinish();
    }
    // Feedback drawn over all of it.
    void DrawFeedback()
    {
        // White, a colour that the picture never contains.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    // Rows from the bottom, as GL counts them.
    std::vector<unsigned char> Pixels()
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        EXPECT_TRUE(m_glView->readPixels(platform::Rect{0, 0, kWidth, kHeight}, rgba.data(), true));
        return rgba;
    }
    // Pixels that are not what they should be: the picture inside the GL rectangle, white outside.
    int WrongPixels(int x0, int y0, int x1, int y1)
    {
        const std::vector<unsigned char> rgba = Pixels();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // The right and upper bounds are exclusive, so four zeros describe an empty
                // rectangle and ask for white everywhere.
                const bool bInside = x >= x0 && x < x1 && y >= y0 && y < y1;
                for (int c = 0; c < 3; ++c)
                    if (rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + c] !=
                        (bInside ? Channel(x, y, c) : 255))
                    {
                        ++wrong;
                        // Leaves the channel loop, so a pixel counts once however many of its
                        // channels differ. Alpha is not compared.
                        break;
                    }
            }
        return wrong;
    }

    std::unique_ptr<KorvantaGLView> m_glView;
    CMacKorvantaView* m_pView = nullptr;
    CMacFeedbackManager* m_pManager = nullptr;
};

TEST_F(FeedbackTest, DamageFromRectanglesBoxesSegmentsAndPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void(CMacFeedbackManager&)> add;
        RECT expected;
    };
    // Builds a case's action from four sides. The inner lambda copies them, as it runs long after
    // the parameters are gone.
    const auto rect = [](int l, int t, int r, int b)
    {
        return [=](CMacFeedbackManager& m)
        {
            const RECT added{l, t, r, b};
            m.AddDamage(&added);
        };
    };
    // Boxes take minimum and maximum x, then minimum and maximum y: 1.5, 4.2, 2.7, 9.9 are cut to
    // 1, 4, 2, 9 and widened to {0, 1, 5, 10}. A point reaches half its size, in whole numbers,
    // plus one each way: sizes 5 and 4 both give 3, so x runs from 97 to 103, and size 1 gives 1.
    // The projected points have fractions well away from whole numbers, so small rounding errors
    // cannot change the result.
    const Case cases[] = {
        {"two rectangles: their union",
         [&](CMacFeedbackManager& m)
         {
             rect(10, 10, 20, 20)(m);
             rect(30, 5, 40, 15)(m);
         },
         {10, 5, 40, 20}},
        {"an empty rectangle adds nothing",
         [&](CMacFeedbackManager& m)
         {
             rect(10, 5, 40, 20)(m);
             // The first has no width and the second a bottom above its top; neither may stretch
             // the union.
             rect(50, 50, 50, 60)(m);
             rect(0, 9, 100, 3)(m);
         },
         {10, 5, 40, 20}},
        {"only empty ones: all 0", rect(5, 5, 5, 5), {0, 0, 0, 0}},
        {"a null rectangle adds nothing", [](CMacFeedbackManager& m) { m.AddDamage(nullptr); }, {0, 0, 0, 0}},
        {"a box: each side truncated and one pixel out",
         [](CMacFeedbackManager& m) { m.AddDamageBox(1.5, 4.2, 2.7, 9.9); },
         {0, 1, 5, 10}},
        {"a box left of the view truncates toward zero",
         [](CMacFeedbackManager& m) { m.AddDamageBox(-1.5, 0.5, 0.0, 0.0); },
         {-2, -1, 1, 1}},
        {"a box with its maximum below its minimum adds nothing",
         [](CMacFeedbackManager& m)
         {
             // Once with x the wrong way round and once with y, as either alone makes the box
             // empty.
             m.AddDamageBox(4.0, 3.0, 0.0, 9.0);
             m.AddDamageBox(0.0, 9.0, 4.0, 3.0);
         },
         {0, 0, 0, 0}},
        {"a box that is not a number adds nothing",
         [&](CMacFeedbackManager& m) { m.AddDamageBox(nan, 3.0, 0.0, 9.0); },
         {0, 0, 0, 0}},
        {"a box far beyond any view stays a rectangle",
         [](CMacFeedbackManager& m) { m.AddDamageBox(-1e300, 1e300, 0.0, 1e20); },
         {-(1 << 28), -1, 1 << 28, 1 << 28}},
        {"a segment: its bounds truncated and one pixel out",
         [this](CMacFeedbackManager& m) { m.AddDamageSegment(ModelAt(5.7, 8.2), ModelAt(2.1, 3.9)); },
         {1, 2, 6, 9}},
        {"a point of size 5",
         [this](CMacFeedbackManager& m) { m.AddDamageAround(ModelAt(100.2, 50.6), 5); },
         {97, 47, 103, 53}},
        {"a point of size 4",
         [this](CMacFeedbackManager& m) { m.AddDamageAround(ModelAt(100.2, 50.6), 4); },
         {97, 47, 103, 53}},
        {"a point of size 1",
         [this](CMacFeedbackManager& m) { m.AddDamageAround(ModelAt(100.2, 50.6), 1); },
         {99, 49, 101, 51}},
        {"a point at the eye adds nothing",
         [this](CMacFeedbackManager& m)
         { m.AddDamageAround(m_pView->GetViewDefinition()->GetCamera().GetEye(), 5); },
         {0, 0, 0, 0}},
        {"a point nearer than the near plane adds nothing",
         [this](CMacFeedbackManager& m)
         {
             CPoint3d model;
             // Depths run from 0 at the near plane, so -0.5 lies in front of it. The assertion
             // leaves only this lambda, not the whole test.
             ASSERT_TRUE(m_pView->GetViewDefinition()->UnProject(CPoint3d(80, 60, -0.5), model));
             m.AddDamageAround(model, 5);
         },
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Damage accumulates, so each case has to start from none.
        m_pManager->Reset();
        testing::internal::CaptureStderr();
        c.add(*m_pManager);
        const std::string printed = testing::internal::GetCapturedStderr();
        const RECT& got = m_pManager->GetDamage();
        EXPECT_EQ(Text(got), Text(c.expected));
        // The message is expected exactly when the case's name contains the word null. Names are
        // therefore part of the check and need care when cases are added or renamed.
        EXPECT_EQ(printed.find("failed assertion `pRect'") != std::string::npos,
                  std::string(c.what).find("null") != std::string::npos)
            << printed;
    }
}

// The pixels under the damage come back exactly, for the part of it inside the drawable; the rest of
// the feedback stays.
TEST_F(FeedbackTest, SaveThenRestorePutsBackTheExactPixelsInsideTheView)
{
    struct Case
    {
        const char* what;
        RECT damage;        // view pixels, origin top left
        int x0, y0, x1, y1; // GL pixels, origin bottom left, of what comes back
    };
    // With a height of 120, top rows 5 to 20 become GL rows 100 to 115. Damage from row 110 to 140
    // has only its first ten rows in the view, which are GL rows 0 to 10.
    const Case cases[] = {
        {"inside", {10, 5, 30, 20}, 10, kHeight - 20, 30, kHeight - 5},
        {"below the bottom", {10, 110, 30, 140}, 10, 0, 30, 10},
        {"past the left", {-5, 10, 8, 20}, 0, kHeight - 20, 8, kHeight - 10},
        {"above the top and past the right", {150, -4, 180, 6}, 150, kHeight - 6, kWidth, kHeight},
        {"the whole view and more", {-10, -10, kWidth + 10, kHeight + 10}, 0, 0, kWidth, kHeight},
        {"wholly outside", {170, 10, 190, 20}, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DrawPicture();
        m_pManager->Reset();
        m_pManager->AddDamage(&c.damage);
        // Has to come after the picture and before the feedback, because it copies what is in the
        // drawable at that moment.
        m_pManager->SaveDamage();
        EXPECT_EQ(Text(m_pManager->GetDamage()), Text(c.damage)) << "saving keeps the damage";
        DrawFeedback();
        // True is returned even for the case wholly outside, where no pixel comes back.
        EXPECT_TRUE(m_pManager->RestoreDamage());
        EXPECT_EQ(WrongPixels(c.x0, c.y0, c.x1, c.y1), 0);
        EXPECT_EQ(Text(m_pManager->GetDamage()), "(0, 0, 0, 0)") << "restoring forgets the damage";
        // Restored once: a second restore has nothing to put back.
        DrawFeedback();
        EXPECT_TRUE(m_pManager->RestoreDamage());
        // An empty inside rectangle: the whole drawable has to stay white.
        EXPECT_EQ(WrongPixels(0, 0, 0, 0), 0);
    }
}

// The frame's drawing state may be anything when feedback is erased: none of it touches the pixels put
// back, and all of it is there again afterwards.
TEST_F(FeedbackTest, RestoreIsExactUnderTheFramesStateAndLeavesItAsItWas)
{
    DrawPicture();
    // Seen from the bottom, rows 30 to 70 are GL rows 50 to 90.
    const RECT damage{20, 30, 60, 70};
    m_pManager->AddDamage(&damage);
    m_pManager->SaveDamage();
    DrawFeedback();

    // Each of these settings could spoil a plain pixel copy: adding to white stays white, the
    // scissor leaves a 2 x 2 corner, the depth function rejects everything, the mask drops red,
    // and the zoom and the scale alter size and colour.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 2);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glEnable(GL_CLIP_PLANE0);
    // The plane equation gives -1 for every point, and only values of zero or more pass.
    const GLdouble nothingPasses[4] = {0, 0, 0, -1};
    glClipPlane(GL_CLIP_PLANE0, nothingPasses);
    glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(2.0f, 2.0f);
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glMatrixMode(GL_TEXTURE);
    glViewport(1, 2, 3, 4);

    EXPECT_TRUE(m_pManager->RestoreDamage());
    // Also catches an unbalanced attribute push or pop, which GL reports only through its error
    // flag.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0]);
    GLfloat zoom = 0.0f, scale = 0.0f;
    glGetFloatv(GL_ZOOM_X, &zoom);
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_EQ(zoom, 2.0f);
    EXPECT_EQ(scale, 0.5f);
    GLint alignment = 0, matrixMode = 0, viewport[4] = {};
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(matrixMode, GL_TEXTURE);
    // A short check of all four viewport values: 1 + 2 + 3 + 4.
    EXPECT_EQ(viewport[0] + viewport[1] + viewport[2] + viewport[3], 10);

    // Undone before the pixels are read: in OpenGL the red scale applies to reading as well as
    // drawing, so it could falsify the comparison.
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CLIP_PLANE0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1.0f, 1.0f);
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    EXPECT_EQ(WrongPixels(20, kHeight - 70, 60, kHeight - 30), 0);
}

// With the engine up the frame is drawn with the engine's context and the window shows a copy: the
// pixels go back into the window, and the engine's context stays current.
TEST_F(FeedbackTest, RestoreReachesTheWindowWhenTheEngineDrawsTheFrame)
{
    // The view from SetUp was made before the engine was running. It is destroyed first, and a new
    // one is made afterwards so that it gets a render surface.
    m_glView.reset();
    korvanta::graphics::RenderEngine::Initialize();
    m_glView = std::make_unique<KorvantaGLView>(platform::Rect{0, 0, kWidth, kHeight});
    m_pView = m_glView->GetView();
    // The pointers fetched in SetUp went with the old view.
    m_pManager = m_pView->GetFeedbackManager();
    ASSERT_NE(m_pView->GetRenderSurface(), nullptr);
    DrawPicture();
    // Reaches past the left and the bottom: columns 0 to 30 and GL rows 0 to 20 are what can come
    // back.
    const RECT damage{-5, 100, 30, 130};
    m_pManager->AddDamage(&damage);
    m_pManager->SaveDamage();
    DrawFeedback();
    // Makes the engine's context current, so the restore starts with a context other than the
    // window's, and the binding noted below can be compared afterwards.
    ASSERT_TRUE(m_pView->MakeCurrent());
    ASSERT_FALSE(m_glView->openGLContext()->context().isCurrent()) << "the engine's own context";
    const platform::gl::Binding engine = platform::gl::currentBinding();
    EXPECT_TRUE(m_pManager->RestoreDamage());
    EXPECT_EQ(platform::gl::currentBinding().context, engine.context);
    EXPECT_EQ(WrongPixels(0, 0, 30, 20), 0);
    // The view goes before the engine that its render surface belongs to.
    m_glView.reset();
    korvanta::graphics::RenderEngine::Shutdown();
}

TEST_F(FeedbackTest, RestoringWithNothingDamagedDoesNoOpenGLWork)
{
    DrawPicture();
    const RECT damage{20, 30, 60, 70};
    m_pManager->AddDamage(&damage);
    m_pManager->SaveDamage();
    DrawFeedback();
    // A reset forgets the damage and what was saved, and reads what the window shows (a pbuffer's one
    // buffer) while drawing into the back buffer.
    glReadBuffer(GL_NONE);
    m_pManager->Reset();
    EXPECT_EQ(Text(m_pManager->GetDamage()), "(0, 0, 0, 0)");
    // The read buffer was set to none just before the reset, so finding the back buffer shows that
    // the reset itself selected it.
    GLint readBuffer = 0, drawBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    EXPECT_EQ(readBuffer, GL_BACK);
    EXPECT_EQ(drawBuffer, GL_BACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // No context current: a restore of nothing does not make one current, or draw.
    platform::OpenGLContext::clearCurrentContext();
    EXPECT_TRUE(m_pManager->RestoreDamage());
    // Checked before the pixels are read back, so that the reading cannot influence the answer.
    EXPECT_EQ(platform::gl::currentBinding().context, nullptr);
    EXPECT_EQ(WrongPixels(0, 0, 0, 0), 0);

    // Damage added after the reset has nothing saved under it.
    m_pManager->AddDamage(&damage);
    EXPECT_TRUE(m_pManager->RestoreDamage());
    // The same rectangle had been saved before the reset. White everywhere shows that the old
    // pixels were really forgotten.
    EXPECT_EQ(WrongPixels(0, 0, 0, 0), 0);
    EXPECT_EQ(Text(m_pManager->GetDamage()), "(0, 0, 0, 0)");
}

TEST_F(FeedbackTest, APaintStartsWithoutDamage)
{
    const RECT damage{20, 30, 60, 70};
    // Only added, never saved; painting must drop it while keeping the same manager object.
    m_pManager->AddDamage(&damage);
    m_pView->Paint();
    EXPECT_EQ(m_pView->GetFeedbackManager(), m_pManager);
    EXPECT_EQ(Text(m_pManager->GetDamage()), "(0, 0, 0, 0)");
}

} // namespace
