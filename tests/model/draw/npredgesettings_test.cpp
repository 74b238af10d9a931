/*
 * Checks the OpenGL state that stroke drawing sets up and puts back, and which texture an NPREdge
 * gives for a stroke's length and index. The fixture opens a frame on a 64 x 64 test view and
 * gives that view a definition, a section plane stack and, in one test, a style to answer with.
 * Constructing an NPREdgeSettings on the view opens it for the static BeginDraw and EndDraw, and
 * destroying it closes the view again, so the tests put it in an inner scope. Capabilities,
 * matrices, stack depths and pixels are read back from GL itself.
 */
#include "model/draw/npredgesettings.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "model/draw/activesectionplanestack.h"
#include "model/materials/dib.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/undo/undomanager.h"
#include "tests/support/gltestview_helpers.h"
#include "xml/Variant.h"

using tavrel::NPREdge;
using tavrel::NPREdgeSettings;
using tavrel::utils::CColor;

namespace
{

// A white mask of w x 1 pixels, opaque.
CDib* OpaqueMask(int w)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w * 4), 255);
    auto* pDib = new CDib;
    pDib->Create(w, 1, 32, pixels.data(), 1.0);
    return pDib;
}

// Lengths 32, 64 and 128 with three prototypes: image i is 2^i pixels wide, so a texture tells its
// number by its width.
void FillNumbered(NPREdge& edge)
{
    // Images are grouped by length, three prototypes to a group. Length 64 is group 1 and so owns
    // images 3, 4 and 5, which are 8, 16 and 32 pixels wide.
    edge.SetLengths({32, 64, 128});
    edge.SetNumProtos(3);
    std::vector<CDib*> images;
    for (int i = 0; i < 9; ++i)
        images.push_back(OpaqueMask(1 << i));
    edge.SetStrokeImages(images);
}

// Inverts the widths of FillNumbered: a level 0 width of 16 gives log2 16 = 4. Name 0 gives -1,
// because 0 is a real answer, that of the one pixel wide image 0. The texture stays bound
// afterwards.
int TextureNumber(GLuint name)
{
    if (name == 0)
        return -1;
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return static_cast<int>(std::lround(std::log2(width)));
}

std::vector<double> Matrix(GLenum which)
{
    double m[16];
    glGetDoublev(which, m);
    return std::vector<double>(m, m + 16);
}

// The view holds plain pointers to the definition and the stack, so both are members that live
// through the whole test body.
class StrokeState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own for a context.
        if (!m_view.IsReady())
            GTEST_SKIP() << m_view.Why();
        m_view.BeginFrame(CColor(255, 255, 255, 255));
        // Origin and size both differ from the 64 x 64 window, so a projection built from the
        // window instead of this viewport would show up in the matrix test.
        m_definition.SetViewport(10, 20, 640, 480);
        m_view.answers.pViewDefinition = &m_definition;
        m_view.answers.pSectionPlaneStack = &m_stack;
    }

    kvtest::GLTestView m_view{64, 64};
    CViewDefinition m_definition;
    CActiveSectionPlaneStack m_stack;
};

} // namespace

TEST_F(StrokeState, EndDrawPutsBackTheCapabilitiesBeginDrawChanged)
{
    // Runs through the eight on/off combinations, so that restoring the earlier state can be told
    // from setting a fixed one. For example, bits = 5 starts with blending and lighting on and the
    // depth test off.
    for (int bits = 0; bits < 8; ++bits)
    {
        const bool blend = bits & 1, depth = bits & 2, lighting = bits & 4;
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        // Lighting goes through the view because the view keeps its own flag beside GL's, and the
        // two must agree before and after drawing.
        m_view.SetLighting(lighting);
        {
            NPREdgeSettings settings(&m_view);
            NPREdgeSettings::BeginDraw();
            EXPECT_TRUE(NPREdgeSettings::IsBegun());
            EXPECT_TRUE(glIsEnabled(GL_BLEND)) << bits;
            EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << bits;
            EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << bits;
            EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << bits;
            EXPECT_FALSE(m_view.state.bLighting) << bits;
            GLint src = 0, dst = 0;
            glGetIntegerv(GL_BLEND_SRC, &src);
            glGetIntegerv(GL_BLEND_DST, &dst);
            EXPECT_EQ(src, GL_SRC_ALPHA);
            EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
            NPREdgeSettings::EndDraw();
            EXPECT_FALSE(NPREdgeSettings::IsBegun());
        }
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blend) << bits;
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depth) << bits;
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, lighting) << bits;
        EXPECT_EQ(m_view.state.bLighting, lighting) << bits;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << bits;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << bits;
    }
}

TEST_F(StrokeState, OneUnitIsOnePixelOfTheViewport)
{
    const std::vector<double> projection = Matrix(GL_PROJECTION_MATRIX);
    const std::vector<double> modelview = Matrix(GL_MODELVIEW_MATRIX);
    NPREdgeSettings settings(&m_view);
    NPREdgeSettings::BeginDraw();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // BeginDraw leaves the projection stack selected, so code that wants to change another matrix
    // while drawing has to select its mode first.
    EXPECT_EQ(mode, GL_PROJECTION);
    // glOrtho(10, 650, 20, 500, -1, 1), column-major.
    const std::vector<double> ortho = {2.0 / 640,    0, 0, 0, 0, 2.0 / 480, 0, 0, 0, 0, -1, 0, -660.0 / 640,
                                       -520.0 / 480, 0, 1};
    // The projection is compared with a tolerance since GL may keep matrices in single precision.
    // The x translation is -(650 + 10) / (650 - 10) = -660 / 640. The identity needs no tolerance.
    const std::vector<double> got = Matrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], ortho[i], 1e-6) << i;
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), identity);
    EXPECT_EQ(Matrix(GL_TEXTURE_MATRIX), identity);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));

    NPREdgeSettings::EndDraw();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(Matrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), modelview);
}

TEST_F(StrokeState, BeginDrawTwicePushesOnceAndEndsOnlyWhatBegan)
{
    GLint depth = 0;
    {
        NPREdgeSettings settings(&m_view);
        NPREdgeSettings::EndDraw(); // not begun: nothing to pop
        NPREdgeSettings::BeginDraw();
        NPREdgeSettings::BeginDraw();
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        // GL counts the current matrix, so an untouched stack has depth 1 and a single push gives
        // 2. A push by the second BeginDraw would give 3.
        EXPECT_EQ(depth, 2);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 2);
        // Begun is a flag and not a count: this first call undoes both begins, and the next one
        // finds nothing to pop.
        NPREdgeSettings::EndDraw();
        NPREdgeSettings::EndDraw();
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        // The destructor ends a drawing still begun.
        NPREdgeSettings::BeginDraw();
    }
    EXPECT_FALSE(NPREdgeSettings::IsBegun());
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    // Without an open view nothing begins.
    NPREdgeSettings::BeginDraw();
    EXPECT_FALSE(NPREdgeSettings::IsBegun());
    // Popping a stack of depth 1 would have recorded a stack underflow error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StrokeState, StrokesAreClippedInSoftwareWhileDrawn)
{
    // With both starting values, putting back the old setting differs from just switching it off.
    for (bool software : {false, true})
    {
        SetSoftwareSectionClipping(software);
        NPREdgeSettings settings(&m_view);
        NPREdgeSettings::BeginDraw();
        EXPECT_TRUE(IsSoftwareSectionClipping());
        NPREdgeSettings::EndDraw();
        EXPECT_EQ(IsSoftwareSectionClipping(), software);
    }
    // The setting is reached through free functions and outlasts the fixture, so it is reset for
    // the tests that follow.
    SetSoftwareSectionClipping(false);
}

TEST_F(StrokeState, StrokeTexturesFollowTheNearestLength)
{
    NPREdge edge;
    FillNumbered(edge);
    EXPECT_EQ(edge.GetStrokeTexture(50, 0), 0u); // no textures yet
    edge.CreateTextures();
    ASSERT_TRUE(edge.HasTextures());
    struct Case
    {
        double length;
        unsigned index;
        int texture;
    };
    // Distances to the lengths are cut to whole numbers before they are compared, and the earlier
    // length keeps a tie. NAN compares false with everything, so no later length can replace the
    // first.
    const Case cases[] = {
        {47.9, 0, 0}, // 15 against 16
        {48.0, 0, 0}, // a tie at 16: the first length
        {47.9, 7, 1}, // 7 mod 3 + 3 * 0
        {1000, 0, 6}, // the longest length
        {64, 4, 4},   // 4 mod 3 + 3 * 1
        {96, 2, 5},   // 64 and 128 tie at 32
        {96.9, 2, 8}, // 32.9 and 31.1 truncate to 32 and 31: 128 is nearer
        {-40, 0, 0},  // shorter than every length
        {NAN, 8, 2},  // no distance: the first length
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureNumber(edge.GetStrokeTexture(c.length, c.index)), c.texture) << c.length;
    // The name is kept so that the check after the release asks GL whether the texture is gone,
    // not just whether the edge has forgotten it.
    const GLuint name = edge.GetStrokeTexture(1000, 0);
    EXPECT_TRUE(glIsTexture(name));
    edge.ReleaseTextures();
    EXPECT_FALSE(edge.HasTextures());
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(edge.GetStrokeTexture(1000, 0), 0u);
}

TEST_F(StrokeState, IncompleteImagesMakeNoTextures)
{
    NPREdge edge;
    FillNumbered(edge);
    edge.SetNumProtos(4); // 12 expected, 9 there
    edge.CreateTextures();
    EXPECT_FALSE(edge.HasTextures());
    // Length 64 with index 3 would be image 3 + 4 * 1 = 7, which is among the nine given. It still
    // has no texture: an incomplete set makes none at all.
    EXPECT_EQ(edge.GetStrokeTexture(64, 3), 0u);
    NPREdge empty;
    empty.CreateTextures();
    EXPECT_FALSE(empty.HasTextures());
}

TEST_F(StrokeState, TheViewsStyleGivesTheStrokeTextures)
{
    {
        NPREdgeSettings settings(&m_view);
        NPREdgeSettings::BeginDraw();
        EXPECT_EQ(NPREdgeSettings::GetEdge(), nullptr); // no style
    }
    // A style of no model's: made and filled with no undo recording.
    CUndoSuspend suspend(true);
    CKvrStyle style;
    m_view.answers.pStyle = &style;
    {
        NPREdgeSettings settings(&m_view);
        NPREdgeSettings::BeginDraw();
        EXPECT_EQ(NPREdgeSettings::GetEdge(), nullptr); // no item 1013
    }
    auto* pEdge = new NPREdge;
    FillNumbered(*pEdge);
    style.GetStyle().SetItem(tavrel::kStyleNPREdge, tavrel::Variant(pEdge));
    // Later checks use the edge the style hands out and not pEdge, so they do not depend on how
    // the item stores it.
    NPREdge* pHeld = tavrel::GetStyleNPREdge(&style.GetStyle());
    ASSERT_NE(pHeld, nullptr);
    // Units are the test view's own pixels.
    m_definition.SetViewport(0, 0, 64, 64);
    {
        NPREdgeSettings settings(&m_view);
        NPREdgeSettings::BeginDraw();
        EXPECT_EQ(NPREdgeSettings::GetEdge(), pHeld);
        // Filling an edge makes no textures, so it was BeginDraw that created them.
        EXPECT_TRUE(pHeld->HasTextures());

        // A red stroke over pixels 30..40 x 25..35, counted from the lower left.
        glBindTexture(GL_TEXTURE_2D, pHeld->GetStrokeTexture(32, 0));
        // The bound image is a single opaque white pixel, so the quad should come out in exactly
        // this colour.
        glColor4d(1, 0, 0, 1);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2d(30, 25);
        glTexCoord2d(1, 0);
        glVertex2d(40, 25);
        glTexCoord2d(1, 1);
        glVertex2d(40, 35);
        glTexCoord2d(0, 1);
        glVertex2d(30, 35);
        glEnd();
        NPREdgeSettings::EndDraw();
    }
    // ReadPixel counts rows from the top: row 64 - 1 - 30 = 33 is row 30 from below, inside the
    // stroke's 25..35. Column 25 lies left of the stroke and keeps the white of BeginFrame.
    EXPECT_EQ(m_view.ReadPixel(35, 64 - 1 - 30), CColor(255, 0, 0, 255));
    EXPECT_EQ(m_view.ReadPixel(25, 64 - 1 - 30), CColor(255, 255, 255, 255));
    // The textures are the edge's, so they are released here while the view's GL context still
    // exists.
    pHeld->ReleaseTextures();
}
