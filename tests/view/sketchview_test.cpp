#include "view/sketchview.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/notificationcenter.h"
#include "geometry/boundingbox.h"
#include "geometry/line3d.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/draw/gltextcache.h"
#include "model/draw/kvfontoutlinedrawers.h"
#include "model/draw/offscreenglcontext.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/kvfontoutline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/text/fonts.h"
#include "view/levelofdetailhelper.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

std::string ViewOutput(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// A view as a derived view makes it: an off-screen context, a size and a camera; redraw requests are
// counted, and styled lines remember their colours.
class TestView : public CSketchView
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    TestView()
    {
        IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 8, 0, 0, 0);
        m_bReady = pContext != nullptr;
        SetGLContext(pContext);
        OnSize(kWidth, kHeight);
    }

    bool IsReady() const { return m_bReady; }
    void Invalidate(bool) override { ++m_invalidations; }
    void DrawStyledLine(const CPoint3d& p1, const CPoint3d& p2, const CColor& color, const double& width,
                        const unsigned short& stipple) override
    {
        m_styledColors.push_back(color);
        CSketchView::DrawStyledLine(p1, p2, color, width, stipple);
    }

    void LookAt(const CPoint3d& eye, const CPoint3d& target, bool bPerspective)
    {
        m_viewDefinition.SetEyeTargetUp(eye, target, CVector3d(0, 0, 1));
        m_viewDefinition.SetPerspective(bPerspective);
        if (!bPerspective)
            m_viewDefinition.SetParallelHeight(10.0);
        else
            m_viewDefinition.SetFOV(35.0);
        StoreCameraInModel();
    }

    // The camera's projection and viewing into GL, as a frame starts.
    void LoadCamera() { m_viewDefinition.LoadGLMatrices(); }

    // Window pixel, y counted from the top.
    CColor ReadPixel(int x, int y)
    {
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return CColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

    const CGLTextImageCache& TextCache() const { return m_textCache; }

    // The window rectangle (y from the top, inclusive) of every pixel unlike the background; false
    // when there is none.
    bool InkBox(CColor background, int& left, int& top, int& right, int& bottom)
    {
        glFinish();
        left = kWidth;
        top = kHeight;
        right = bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (ReadPixel(x, y) != background)
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        return right >= 0;
    }

    int m_invalidations = 0;
    std::vector<CColor> m_styledColors;

private:
    bool m_bReady = false;
};

#define KV_REQUIRE_VIEW(view)                                                                                \
    if (!(view).IsReady())                                                                                   \
    GTEST_SKIP() << "no off-screen OpenGL context on this system"

// A model the test owns; the view adds and drops its own reference. Settings change unrecorded.
struct ModelScope
{
    ModelScope() : pModel(new CKorvantaModel()) { CKorvantaModel::SetActiveModel(pModel); }
    ~ModelScope()
    {
        CKorvantaModel::SetActiveModel(nullptr);
        pModel->Release();
    }
    CUndoSuspend suspend;
    CKorvantaModel* pModel;
};

// The program's own string tables, whatever another test pointed the bundle at.
class ResourceScope
{
public:
    ResourceScope() : m_saved(platform::Bundle::main().resourcePath())
    {
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
    }
    ~ResourceScope() { platform::Bundle::main().setResourcePath(m_saved); }

private:
    std::filesystem::path m_saved;
};

float GLFloat(GLenum name)
{
    GLfloat value = 0;
    glGetFloatv(name, &value);
    return value;
}

void ExpectRelativeNear(const CPoint3d& actual, const CPoint3d& expected, double relative)
{
    const double scale = std::max(1.0, CVector3d(expected.m_x, expected.m_y, expected.m_z).Length());
    EXPECT_NEAR(actual.m_x, expected.m_x, relative * scale);
    EXPECT_NEAR(actual.m_y, expected.m_y, relative * scale);
    EXPECT_NEAR(actual.m_z, expected.m_z, relative * scale);
}

} // namespace

TEST(SketchViewTest, ConstructionStateAndContextHandling)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    // The new context starts with the view's fixed GL state.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_EQ(view.GetOpenPrimitive(), -1);
    EXPECT_EQ(view.GetColor().GetRGBA(), 0u);
    EXPECT_DOUBLE_EQ(view.GetLineWidthScale(), 1.0);
    EXPECT_DOUBLE_EQ(view.GetPixelScale(), 1.0);
    EXPECT_TRUE(view.IsLevelOfDetailEnabled());
    EXPECT_TRUE(view.UseDisplayLists());
    EXPECT_EQ(view.GetStencilBits(), 8);
    EXPECT_TRUE(view.CanUseStencil());
    EXPECT_FALSE(view.IsAccelerated());
    EXPECT_TRUE(view.MakeCurrent());
    EXPECT_DOUBLE_EQ(view.GetAverageFrameTime(), 0.0);

    // Sizes of 0 or less change nothing.
    view.OnSize(0, 10);
    int viewport[4];
    view.GetViewDefinition()->GetViewport(viewport);
    EXPECT_EQ(viewport[2], TestView::kWidth);
    EXPECT_EQ(viewport[3], TestView::kHeight);

    view.ReleaseGLResources();
    EXPECT_FALSE(view.MakeCurrent());
    EXPECT_EQ(view.GetStencilBits(), -1);
    int width = 5, height = 5;
    view.GetViewportSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(SketchViewTest, ModelReferenceFollowsAttachment)
{
    ModelScope scope;
    {
        TestView view;
        view.SetModel(scope.pModel);
        // Attaching the same model again takes no second reference.
        view.SetModel(scope.pModel);
        EXPECT_EQ(view.GetModel(), scope.pModel);
        EXPECT_EQ(scope.pModel->m_refCount, 2u);
        view.SetModel(nullptr);
        EXPECT_EQ(scope.pModel->m_refCount, 1u);
        view.SetModel(scope.pModel);
    }
    // The destructor detaches.
    EXPECT_EQ(scope.pModel->m_refCount, 1u);
}

TEST(SketchViewTest, MappingRoundTripsInBothProjections)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    for (bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective ? "perspective" : "parallel");
        view.LookAt(CPoint3d(20, -30, 15), CPoint3d(1, 2, 0), bPerspective);
        // The target projects to the viewport's centre.
        CPoint3d screen;
        ASSERT_TRUE(view.ModelToScreen(CPoint3d(1, 2, 0), &screen));
        EXPECT_NEAR(screen.m_x, TestView::kWidth / 2.0, 1e-9);
        EXPECT_NEAR(screen.m_y, TestView::kHeight / 2.0, 1e-9);

        const CPoint3d points[] = {CPoint3d(0, 0, 0), CPoint3d(3, -1, 2), CPoint3d(-4, 5, 1.5)};
        for (const CPoint3d& p : points)
        {
            CPoint3d back;
            ASSERT_TRUE(view.ModelToScreen(p, &screen));
            ASSERT_TRUE(view.ScreenToModel(screen, &back));
            ExpectRelativeNear(back, p, 1e-9);
        }
        // Under a pushed placement the mapping works in local coordinates.
        const CTransformation placement = CTransformation::Translation(CVector3d(2, 1, 0)) *
                                          CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), 0.4);
        view.PushTransform(placement, false);
        for (const CPoint3d& p : points)
        {
            CPoint3d local, world, back;
            ASSERT_TRUE(view.ModelToScreen(p, &local));
            view.PopTransform(false);
            ASSERT_TRUE(view.ModelToScreen(placement * p, &world));
            view.PushTransform(placement, false);
            ExpectRelativeNear(local, world, 1e-9);
            ASSERT_TRUE(view.ScreenToModel(local, &back));
            ExpectRelativeNear(back, p, 1e-9);
        }
        view.PopTransform(false);
    }
}

TEST(SketchViewTest, PixelsToModelFollowsTheCamera)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.LookAt(CPoint3d(0, -20, 0), CPoint3d(0, 0, 0), false);
    EXPECT_DOUBLE_EQ(view.PixelsToModel(0, CPoint3d()), 0.0);
    // Parallel: the view height over the viewport's pixel rows.
    EXPECT_NEAR(view.PixelsToModel(4, CPoint3d()), 4 * 10.0 / TestView::kHeight, 1e-12);
    view.LookAt(CPoint3d(0, -20, 0), CPoint3d(0, 0, 0), true);
    const double atTarget = view.PixelsToModel(1, CPoint3d(0, 0, 0));
    EXPECT_NEAR(atTarget, 20 * 2 * std::tan(35.0 / 2 * M_PI / 180) / TestView::kHeight, 1e-12);
    // Twice as far, twice as long; and a placed point is measured where it lies.
    EXPECT_NEAR(view.PixelsToModel(1, CPoint3d(0, 20, 0)), 2 * atTarget, 1e-12);
    view.PushTransform(CTransformation::Translation(CVector3d(0, 20, 0)), false);
    EXPECT_NEAR(view.PixelsToModel(1, CPoint3d(0, 0, 0)), 2 * atTarget, 1e-12);
    view.PushTransform(CTransformation::Scaling(2.0), false);
    EXPECT_NEAR(view.PixelsToLocalModel(1, CPoint3d()).m_x, atTarget, 1e-12);
    view.PopTransform(false);
    view.PopTransform(false);
    // The 2D zoom of the image scales it, as does the output pixel scale.
    view.GetViewDefinition()->Set2d(true, 0.5, 0, 0);
    EXPECT_NEAR(view.PixelsToModel(1, CPoint3d()), atTarget / 2, 1e-12);
    EXPECT_DOUBLE_EQ(view.SetPixelScale(3.0), 1.0);
    EXPECT_NEAR(view.PixelsToModel(1, CPoint3d()), 1.5 * atTarget, 1e-12);
}

TEST(SketchViewTest, SetupProjectionFitsTheDepthRangeToWhatMustStayVisible)
{
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    scope.pModel->GetRenderingOptions()->SetDisplaySketchAxes(false);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), true);
    // An empty model: the box of the origin alone, padded by a half on each side.
    view.SetupProjection();
    EXPECT_NEAR(view.GetViewDefinition()->GetModelNear(), 9.5, 1e-9);
    EXPECT_NEAR(view.GetViewDefinition()->GetModelFar(), 10.5, 1e-9);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // GL keeps its matrices in single precision.
    for (int i = 0; i < 16; ++i)
    {
        const double expected = view.GetViewDefinition()->GetProjectionMatrix().m_m[i];
        EXPECT_NEAR(projection[i], expected, 1e-6 * std::max(1.0, std::fabs(expected)));
    }

    // Two points along the view direction, then a section plane: the box grows by a fifth of its
    // diagonal on every side.
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = scope.pModel->GetRootComponent();
        pRoot->AddElement(new CConstructionPoint(CPoint3d(0, 0, 0)));
        pRoot->AddElement(new CConstructionPoint(CPoint3d(0, 4, 0)));
        view.SetupProjection();
        EXPECT_NEAR(view.GetViewDefinition()->GetModelNear(), 9.5, 1e-9);
        EXPECT_NEAR(view.GetViewDefinition()->GetModelFar(), 14.5, 1e-9);
        pRoot->AddElement(new CSectionPlane(CPlane(0, 0, 1, 0)));
        view.SetupProjection();
        EXPECT_NEAR(view.GetViewDefinition()->GetModelNear(), 10 - 0.8 - 0.5, 1e-9);
        EXPECT_NEAR(view.GetViewDefinition()->GetModelFar(), 14 + 0.8 + 0.5, 1e-9);
    }
    view.SetModel(nullptr);
}

TEST(SketchViewTest, SetupProjectionKeepsTheContextBoxOfAnEditedInstanceInDepth)
{
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    scope.pModel->GetRenderingOptions()->SetDisplaySketchAxes(false);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), true);
    // A definition one unit deep along the view, placed 20 units away.
    CUndoSuspend suspend(true);
    CString name(u"Crate");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    CComponent* pRoot = scope.pModel->GetRootComponent();
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    pDefinition->AddEntity(new CConstructionPoint(CPoint3d(0, 0, 0)));
    pDefinition->AddEntity(new CConstructionPoint(CPoint3d(0, 1, 0)));
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pRoot->AddElement(pInstance);
    pInstance->SetTransform(CTransformation::Translation(CVector3d(0, 20, 0)));
    view.SetupProjection();
    EXPECT_NEAR(view.GetViewDefinition()->GetModelFar(), 31.5, 1e-9);

    // Editing it: its box reaches 30 pixels further, measured where it stands (30.5 units from the
    // eye, 48 pixels for the 35 degree field of view).
    scope.pModel->PushEditingPath(pInstance);
    view.SetupProjection();
    const double margin = 30 * 2 * 30.5 * std::tan(17.5 * M_PI / 180) / 48;
    EXPECT_NEAR(view.GetViewDefinition()->GetModelFar(), 31.5 + margin, 0.01 * margin);
    EXPECT_FALSE(view.IsTransformActive());
    scope.pModel->ClearEditingPath();
    view.SetModel(nullptr);
}

TEST(SketchViewTest, GroundShadowExtentsOfALowSunStayFinite)
{
    struct Case
    {
        double elevationDegrees;
        bool bAdds;
    };
    for (Case c : {Case{3, true}, Case{45, true}, Case{-2, false}, Case{0, false}})
    {
        SCOPED_TRACE(c.elevationDegrees);
        const double e = c.elevationDegrees * M_PI / 180;
        // The sun in the south-east, toward +x and -y.
        const CVector3d sun(std::cos(e) / std::sqrt(2.0), -std::cos(e) / std::sqrt(2.0), std::sin(e));
        CBoundingBox3d box;
        box.Add(CPoint3d(0, 0, 0));
        box.Add(CPoint3d(1, 1, 10));
        const CBoundingBox3d before = box;
        CSketchView::AddGroundShadowExtents(box, sun);
        if (!c.bAdds)
        {
            EXPECT_EQ(box.GetMin(), before.GetMin());
            EXPECT_EQ(box.GetMax(), before.GetMax());
            continue;
        }
        EXPECT_TRUE(std::isfinite(box.GetMin().m_x) && std::isfinite(box.GetMax().m_y));
        // The shadow falls away from the sun: toward -x and +y, from the top corner (0, 1, 10).
        const CVector3d h(sun.m_x, sun.m_y, 0);
        const double flat = h.LengthSquared();
        const bool bFlattened = sun.m_z * sun.m_z / flat < 0.01;
        const double reach =
            bFlattened ? 10 / (0.1 * flat) * std::sqrt(flat) : 10 / sun.m_z * std::sqrt(flat);
        EXPECT_NEAR(box.GetMin().m_x, -reach / std::sqrt(2.0), 1e-6 * reach);
        EXPECT_NEAR(box.GetMax().m_y, 1 + 0.001 + reach / std::sqrt(2.0), 1e-6 * reach);
    }
}

TEST(SketchViewTest, PrimitivesShareOneBeginAndStateChangesEndThem)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    view.Begin(GL_LINES);
    view.Begin(GL_LINES); // a second glBegin inside the first would be an error
    view.Vertex(0, 0, 0);
    view.Vertex(1, 0, 0);
    EXPECT_EQ(view.GetOpenPrimitive(), GL_LINES);
    view.Begin(GL_POINTS); // ends the lines first
    view.Vertex(0, 0, 0);
    view.SetLineWidth(2); // state GL refuses inside a primitive: ended first
    EXPECT_EQ(view.GetOpenPrimitive(), -1);
    view.End(); // nothing open: nothing issued
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Colour may change inside a primitive and is not an end.
    view.Begin(GL_LINES);
    view.SetColor(CColor(10, 20, 30, 255));
    EXPECT_EQ(view.GetOpenPrimitive(), GL_LINES);
    view.End();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SketchViewTest, LineWidthStippleColourAndOffsetReachGL)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    // A dense screen's pixels widen every line after the floor of a point, and an item buffer's
    // lines stay one pixel whatever the screen.
    struct WidthCase
    {
        double scale, density, width;
        int drawMode;
        double expected;
    };
    for (WidthCase c : {WidthCase{3, 1, 2, kDrawNormal, 6}, WidthCase{1, 1, 0.5, kDrawNormal, 1},
                        WidthCase{3, 1, 4, kDrawItemBuffer, 1}, WidthCase{1, 2, 3, kDrawNormal, 6},
                        WidthCase{0.5, 2, 1, kDrawNormal, 2}, WidthCase{1, 1.5, 1, kDrawNormal, 1.5},
                        WidthCase{2, 2, 2, kDrawNormal, 8}, WidthCase{1, 2, 4, kDrawItemBuffer, 1},
                        WidthCase{1, 0.5, 3, kDrawNormal, 3}})
    {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.density << " " << c.width);
        view.SetPixelDensity(c.density);
        view.SetLineWidthScale(c.scale);
        view.SetDrawMode(c.drawMode);
        view.SetLineWidth(c.width);
        EXPECT_DOUBLE_EQ(view.GetLineWidth(), c.expected);
        EXPECT_FLOAT_EQ(GLFloat(GL_LINE_WIDTH), static_cast<float>(c.expected));
    }
    view.SetDrawMode(kDrawNormal);
    view.SetLineWidthScale(1);

    // Each bit of a dash pattern is a point long: whole pixels, the nearest to the density.
    for (const auto& [density, repeat] : {std::pair{2.0, 2}, std::pair{1.5, 2}, std::pair{1.25, 1}})
    {
        view.SetPixelDensity(density);
        view.SetLineStipple(0);
        view.SetLineStipple(0x8888);
        GLint shown = 0;
        glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &shown);
        EXPECT_EQ(shown, repeat) << density;
    }
    view.SetLineStipple(0);
    // The reset's width of one point.
    view.SetPixelDensity(2);
    view.ResetDrawState();
    EXPECT_FLOAT_EQ(GLFloat(GL_LINE_WIDTH), 2.0f);
    view.SetPixelDensity(1);

    view.SetLineStipple(0x0F0F);
    EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
    GLint pattern = 0, repeat = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
    EXPECT_EQ(pattern, 0x0F0F);
    EXPECT_EQ(repeat, 1);
    // The same pattern again sends nothing: GL's state changed behind the view stays.
    glDisable(GL_LINE_STIPPLE);
    view.SetLineStipple(0x0F0F);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    // While a display list is compiled the state is sent whatever it was.
    view.SetCurrentDisplayList(7);
    view.SetLineStipple(0x0F0F);
    EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
    view.SetCurrentDisplayList(0);
    view.SetLineStipple(0);
    EXPECT_FALSE(view.IsLineStippled());
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));

    view.SetColor(CColor(255, 0, 0, 255));
    view.SetColor(CColor()); // the empty colour is ignored
    EXPECT_EQ(view.GetColor(), CColor(255, 0, 0, 255));
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 1.0f);
    EXPECT_FLOAT_EQ(current[1], 0.0f);
    view.SetColor(0.0, 1.0, 0.0, 0.5);
    EXPECT_EQ(view.GetColor(), CColor(0, 255, 0, 127));

    // The software context keeps offset units whole (scaled down, a face seen head-on hides its edges);
    // the pop goes back to the default.
    view.PushPolygonOffset(true, 1, 2);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FLOAT_EQ(GLFloat(GL_POLYGON_OFFSET_FACTOR), 1.0f);
    EXPECT_FLOAT_EQ(GLFloat(GL_POLYGON_OFFSET_UNITS), 2.0f);
    view.PushPolygonOffset(false, 2, 3);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    view.PopPolygonOffset();
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    view.PopPolygonOffset();
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FLOAT_EQ(GLFloat(GL_POLYGON_OFFSET_FACTOR), 0.0f);
    EXPECT_FLOAT_EQ(GLFloat(GL_POLYGON_OFFSET_UNITS), 0.0f);

    view.SetLighting(true);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    view.ResetDrawState();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(view.GetColor(), CColor(0, 0, 0, 255));
    EXPECT_DOUBLE_EQ(view.GetLineWidth(), 1.0);
}

TEST(SketchViewTest, MisusedStacksReportTheirLinesAndStayWhole)
{
    TestView view;
    struct Case
    {
        std::function<void()> action;
        const char* report;
    };
    const Case cases[] = {
        {[&] { view.PopLayer(); }, "baseapp/sketchview:1338: failed assertion `m_layerStack.size() > 0'"},
        {[&] { view.PushLayer(nullptr); }, "baseapp/sketchview:1331: failed assertion `pLayer'"},
        {[&] { view.PushMaterial(nullptr); },
         "baseapp/sketchview:1347: failed assertion `pMaterial != NULL'"},
        {[&] { view.PopMaterial(); }, ""},
        {[&] { view.PopMaterial(); },
         "baseapp/sketchview:1355: failed assertion `m_glMaterialStack.size() != 0'"},
        {[&] { view.PopPolygonOffset(); },
         "baseapp/sketchview:1720: failed assertion `!m_polygonOffsetStack.empty()'"},
        {[&] { view.SetCurrentDisplayList(3); }, ""},
        {[&] { view.SetCurrentDisplayList(4); },
         "baseapp/sketchview:1508: failed assertion `0 == dl || 0 == m_currentDisplayList'"},
        {[&] { view.CSketchView::Invalidate(false); }, "baseapp/sketchview:1834: failed assertion `0'"},
        {[&] { view.HideToolTip(0); }, "baseapp/sketchview:1503: failed assertion `0'"},
        {[&] { EXPECT_EQ(view.GetPlatformView(), nullptr); },
         "baseapp/sketchview:1044: failed assertion `0'"},
    };
    for (const Case& c : cases)
    {
        const std::string output = ViewOutput(c.action);
        EXPECT_EQ(output, c.report[0] != 0 ? std::string(c.report) + "\n" : std::string());
    }
    EXPECT_EQ(view.GetCurrentLayer(), nullptr);
    view.PopLayer();
    EXPECT_EQ(view.GetCurrentDisplayList(), 4u);
    EXPECT_EQ(view.GetGLMaterial(), nullptr);
}

TEST(SketchViewTest, BoxEdgesFacingTheEyeTakeTheFrontColour)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    CBoundingBox3d box;
    box.Add(CPoint3d(0, 0, 0));
    box.Add(CPoint3d(1, 1, 1));
    const CColor front(255, 0, 0, 255), back(0, 0, 255, 255);
    // Seen from outside beyond +x, -y and +z: the far corner is (0, 1, 0).
    view.DrawBoxEdges(box, CPoint3d(5, -5, 5), front, back, 1, 0);
    int fronts = 0, backs = 0;
    for (const CColor& c : view.m_styledColors)
        (c == front ? fronts : backs)++;
    EXPECT_EQ(fronts, 9);
    EXPECT_EQ(backs, 3);
    EXPECT_EQ(view.GetOpenPrimitive(), -1);
}

TEST(SketchViewTest, FogKeepsItsStateForInvalidDistances)
{
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    CRenderingOptions* pOptions = scope.pModel->GetRenderingOptions();
    pOptions->SetFogStartDist(10);
    pOptions->SetFogEndDist(5);
    glDisable(GL_FOG);
    view.SetupFog(true);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    pOptions->SetFogStartDist(2);
    pOptions->SetFogEndDist(40);
    view.SetupFog(true);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FLOAT_EQ(GLFloat(GL_FOG_START), 2.0f);
    EXPECT_FLOAT_EQ(GLFloat(GL_FOG_END), 40.0f);
    pOptions->SetFogStartDist(10);
    pOptions->SetFogEndDist(5);
    view.SetupFog(true);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    view.SetupFog(false);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    view.SetModel(nullptr);
}

TEST(SketchViewTest, LitQuadShowsTheShadeOfTheHeadlight)
{
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    struct Case
    {
        int renderMode;
        double tiltRadians;
        double expected; // grey 0.5 lit by model ambient, light ambient and diffuse times the cosine
    };
    const Case cases[] = {
        {2, 0, 0.5 * (0.2 + 0.2 + 0.8)},
        {2, M_PI / 3, 0.5 * (0.2 + 0.2 + 0.8 * 0.5)},
        {1, M_PI / 3, 0.5 * (0.0 + 1.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderMode);
        scope.pModel->GetRenderingOptions()->SetRenderMode(c.renderMode);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        view.SetupLights(false);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view.SetLighting(true);
        view.SetGLMaterial(0, CColor(128, 128, 128, 255), GL_FRONT_AND_BACK, 1);
        // A square about the origin facing the eye, tilted about the x axis.
        const double cz = std::cos(c.tiltRadians), sy = std::sin(c.tiltRadians);
        glBegin(GL_QUADS);
        glNormal3d(0, -cz, sy);
        for (auto [u, v] : {std::pair{-2.0, -2.0}, {2.0, -2.0}, {2.0, 2.0}, {-2.0, 2.0}})
            glVertex3d(u, v * sy, v * cz);
        glEnd();
        glFinish();
        const CColor centre = view.ReadPixel(TestView::kWidth / 2, TestView::kHeight / 2);
        EXPECT_NEAR(centre.GetRed(), c.expected * 255 * 128 / 127.5, 2.0);
        EXPECT_EQ(centre.GetRed(), centre.GetGreen());
        view.SetLighting(false);
    }
    view.SetModel(nullptr);
}

TEST(SketchViewTest, StatusTextNamesTheStandardViews)
{
    ResourceScope resources;
    TestView view;
    struct Case
    {
        CUnitVector3d direction;
        UINT id;
    };
    const Case cases[] = {
        {CUnitVector3d(0, 0, 1), 10064},  {CUnitVector3d(0, 0, -1), 10063}, {CUnitVector3d(1, 0, 0), 10062},
        {CUnitVector3d(-1, 0, 0), 10061}, {CUnitVector3d(0, 1, 0), 10059},  {CUnitVector3d(0, -1, 0), 10060},
        {CUnitVector3d(1, 1, 0), 0},
    };
    for (const Case& c : cases)
    {
        CString expected;
        if (c.id != 0)
        {
            ASSERT_TRUE(expected.LoadString(c.id)) << c.id;
            EXPECT_FALSE(expected.IsEmpty());
        }
        EXPECT_EQ(view.GetStatusText(c.direction), expected) << c.id;
    }
    view.LookAt(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), true);
    view.EnterTwoPointPerspective();
    EXPECT_TRUE(view.IsTwoPointPerspective());
    CString twoPoint;
    ASSERT_TRUE(twoPoint.LoadString(23036));
    EXPECT_EQ(view.GetStatusText(CUnitVector3d(0, 1, 0)), twoPoint);
}

TEST(SketchViewTest, AnimationSlotStopsAndReleasesTheRunningOne)
{
    struct Log
    {
        int finished = 0, released = 0;
    };
    class Animation : public IAnimation
    {
    public:
        explicit Animation(Log& log) : m_log(log) {}
        bool NextFrame(IModelView*) override { return true; }
        void Finish() override { ++m_log.finished; }
        void Pause(bool) override {}
        void Release() override
        {
            ++m_log.released;
            delete this;
        }

    private:
        Log& m_log;
    };
    Log log;
    {
        TestView view;
        view.SetAnimation(new Animation(log));
        EXPECT_TRUE(view.IsAnimating());
        // The base view has no frame timer to cancel: it says so.
        const std::string output = ViewOutput([&] { view.SetAnimation(new Animation(log)); });
        EXPECT_EQ(output, "baseapp/sketchview:4589: failed assertion `0'\n");
        EXPECT_EQ(log.finished, 1);
        EXPECT_EQ(log.released, 1);
    }
    // Destroying the view stops and releases the running animation.
    EXPECT_EQ(log.finished, 2);
    EXPECT_EQ(log.released, 2);
}

TEST(SketchViewTest, ResetOpenGLAnnouncesItself)
{
    struct Observer : IObserver
    {
        void OnNotify(const char* name, void* data) override { received.push_back(data); }
        std::vector<void*> received;
    } observer;
    CNotificationCenter::GetInstance()->AddObserver("ResetOpenGLNotification", &observer);
    {
        TestView view;
        view.ResetOpenGL();
        ASSERT_EQ(observer.received.size(), 1u);
        EXPECT_EQ(observer.received[0], static_cast<void*>(static_cast<CSketchView*>(&view)));
    }
    CNotificationCenter::GetInstance()->RemoveObserver(&observer);
}

namespace
{

// A unit cube of faces; corners numbered by bits x (1), y (2), z (4).
struct Cube
{
    Cube()
    {
        for (int i = 0; i < 8; ++i)
            vertices.push_back(new CVertex(CPoint3d(i & 1, (i >> 1) & 1, (i >> 2) & 1)));
        struct FaceSpec
        {
            int corners[4];
            double plane[4];
        };
        const FaceSpec specs[] = {
            {{0, 1, 3, 2}, {0, 0, -1, 0}}, {{4, 5, 7, 6}, {0, 0, 1, -1}}, {{0, 1, 5, 4}, {0, -1, 0, 0}},
            {{2, 3, 7, 6}, {0, 1, 0, -1}}, {{0, 2, 6, 4}, {-1, 0, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0, -1}},
        };
        for (const FaceSpec& spec : specs)
        {
            CEdge* ring[4];
            for (int i = 0; i < 4; ++i)
                ring[i] = Edge(spec.corners[i], spec.corners[(i + 1) % 4]);
            faces.push_back(
                new CFace(4, ring, CPlane(spec.plane[0], spec.plane[1], spec.plane[2], spec.plane[3])));
        }
    }
    ~Cube()
    {
        for (CFace* pFace : faces)
            pFace->Erase();
        for (auto& [key, pEdge] : edges)
            pEdge->Erase();
    }
    CEdge* Edge(int a, int b)
    {
        const auto key = std::minmax(a, b);
        auto it = edges.find(key);
        if (it != edges.end())
            return it->second;
        return edges[key] = new CEdge(vertices[key.first], vertices[key.second], false);
    }

    CUndoSuspend suspend;
    std::vector<CVertex*> vertices;
    std::map<std::pair<int, int>, CEdge*> edges;
    std::vector<CFace*> faces;
};

} // namespace

TEST(SketchViewTest, EdgeSilhouettesFollowTheProjection)
{
    TestView view;
    Cube cube;
    // The edge where the front face (-y) meets the top (+z).
    CEdge* pEdge = cube.Edge(4, 5);
    struct Case
    {
        CPoint3d eye, target;
        bool bPerspective;
        bool bSilhouette;
    };
    const Case cases[] = {
        // The eye a little above the edge sees the top; the parallel view looks up past it.
        {CPoint3d(0.5, -5, 1.2), CPoint3d(0.5, 0, 2), true, false},
        {CPoint3d(0.5, -5, 1.2), CPoint3d(0.5, 0, 2), false, true},
        {CPoint3d(0.5, -5, 0.8), CPoint3d(0.5, 0, 0.8), true, true},
        {CPoint3d(0.5, -5, 5), CPoint3d(0.5, 0.5, 0.5), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bPerspective ? "perspective" : "parallel");
        view.LookAt(c.eye, c.target, c.bPerspective);
        EXPECT_EQ(pEdge->IsSilhouette(&view), c.bSilhouette);
        // The same scene placed 10 up: the local eye keeps the answer.
        const CTransformation up = CTransformation::Translation(CVector3d(0, 0, 10));
        view.LookAt(up * c.eye, up * c.target, c.bPerspective);
        view.PushTransform(up, false);
        EXPECT_EQ(pEdge->IsSilhouette(&view), c.bSilhouette);
        view.PopTransform(false);
    }
}

TEST(SketchViewTest, ScreenLengthOfEdgesInPixels)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    for (bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective ? "perspective" : "parallel");
        view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), bPerspective);
        const CPoint3d a(-1, 0, 0), b(1, 0, 0);
        const double pixelsPerUnit = 1 / view.PixelsToModel(1, CPoint3d());
        EXPECT_NEAR(CEdge::GetScreenLength(a, b, &view), 2 * pixelsPerUnit, 1e-9);
        view.SetPixelScale(2.0);
        EXPECT_NEAR(CEdge::GetScreenLength(a, b, &view), pixelsPerUnit, 1e-9);
        view.SetPixelScale(1.0);
    }
    // A point in the eye's plane does not project: the model length is measured in pixels at the
    // midpoint instead.
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), true);
    const CPoint3d inEyePlane(3, -10, 0), ahead(3, 10, 0);
    CPoint3d screen;
    ASSERT_FALSE(view.ModelToScreen(inEyePlane, &screen));
    const double pixel = view.PixelsToModel(1, CPoint3d(3, 0, 0));
    EXPECT_NEAR(CEdge::GetScreenLength(inEyePlane, ahead, &view), 20 / pixel, 1e-9);
}

// Section planes cut lines in software for the scope's life.
struct SoftwareClippingScope
{
    SoftwareClippingScope() : bSaved(IsSoftwareSectionClipping()) { SetSoftwareSectionClipping(true); }
    ~SoftwareClippingScope() { SetSoftwareSectionClipping(bSaved); }
    bool bSaved;
};

// Looking along +y at the origin, 10 units of height over the 48 rows, on white, drawing state reset.
void StartFrontPicture(TestView& view)
{
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    view.SetupProjection();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view.ResetDrawState();
}

TEST(SketchViewTest, SoftwareClippedLinesStopAtTheSectionPlane)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    CUndoSuspend suspend(true);
    SoftwareClippingScope clipping;
    StartFrontPicture(view);
    CSectionPlane plane(CPlane(0, 0, 1, 0)); // keeps z above 0
    view.PushSectionPlane(&plane, true);
    // Through the centres of the pixels of one column.
    const double x = 0.5 * 10.0 / TestView::kHeight;
    view.DrawLine(CPoint3d(x, 0, -4), CPoint3d(x, 0, 4));
    // Wholly cut away: begun and ended, nothing drawn.
    view.DrawLine(CPoint3d(x + 1, 0, -4), CPoint3d(x + 1, 0, -1));
    EXPECT_EQ(view.GetOpenPrimitive(), -1);
    view.PopSectionPlane(true);
    glFinish();
    const int column = TestView::kWidth / 2;
    const double rowsPerUnit = TestView::kHeight / 10.0;
    auto row = [&](double z) { return static_cast<int>(TestView::kHeight / 2 - z * rowsPerUnit); };
    const CColor white(255, 255, 255, 255), black(0, 0, 0, 255);
    EXPECT_EQ(view.ReadPixel(column, row(2)), black);
    EXPECT_EQ(view.ReadPixel(column, row(-2)), white);
    EXPECT_EQ(view.ReadPixel(column + static_cast<int>(std::lround(rowsPerUnit)), row(-2)), white);
}

// Lines gathered while the model's edges are drawn come out as the lines drawn one by one would: each
// in the colour and width it was given, in the order given (under the depth test the first of two
// lines over the same pixels stays), software clipping still cuts them, and GL is left in the state
// the last line set.
TEST(SketchViewTest, GatheredLinesKeepTheirColourWidthOrderAndClipping)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    CUndoSuspend suspend(true);
    SoftwareClippingScope clipping;
    StartFrontPicture(view);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // The model point at the centre of a window pixel (y from the top).
    const double unit = 10.0 / TestView::kHeight;
    auto at = [&](int column, int row)
    {
        return CPoint3d((column + 0.5 - TestView::kWidth / 2.0) * unit, 0,
                        (TestView::kHeight / 2.0 - row - 0.5) * unit);
    };
    const CColor red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255);

    view.BeginLineBatch();
    view.SetColor(red);
    view.SetLineWidth(1);
    view.DrawLine(at(4, 10), at(60, 10));
    view.SetColor(green);
    view.SetLineWidth(1);
    view.DrawLine(at(4, 10), at(60, 10));
    view.DrawLine(at(20, 16), at(20, 40));
    // Below the section plane z = 0 (rows past 24) the line is cut away.
    CSectionPlane plane(CPlane(0, 0, 1, 0));
    view.PushSectionPlane(&plane, true);
    view.DrawLine(at(26, 16), at(26, 40));
    view.PopSectionPlane(true);
    view.SetColor(blue);
    view.SetLineWidth(3);
    view.DrawLine(at(40, 16), at(40, 40));
    view.EndLineBatch();
    EXPECT_EQ(view.GetOpenPrimitive(), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glFinish();

    struct Case
    {
        int column, row;
        CColor expected;
    };
    for (Case c : {Case{30, 10, red}, Case{20, 30, green}, Case{19, 30, white}, Case{21, 30, white},
                   Case{26, 20, green}, Case{26, 30, white}, Case{39, 30, blue}, Case{40, 30, blue},
                   Case{41, 30, blue}, Case{38, 30, white}, Case{42, 30, white}})
        EXPECT_EQ(view.ReadPixel(c.column, c.row), c.expected) << c.column << ", " << c.row;
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 0.0f);
    EXPECT_FLOAT_EQ(current[2], 1.0f);
    EXPECT_FLOAT_EQ(GLFloat(GL_LINE_WIDTH), 3.0f);

    // Blended without a depth test, a line drawn twice darkens twice: the repeat is drawn.
    view.SetLineWidth(1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    view.BeginLineBatch();
    view.SetColor(CColor(0, 0, 0, 128));
    view.DrawLine(at(4, 44), at(60, 44));
    view.DrawLine(at(4, 44), at(60, 44));
    view.EndLineBatch();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glFinish();
    const CColor twice = view.ReadPixel(30, 44);
    EXPECT_NEAR(twice.GetRed(), 255 * (127.0 / 255) * (127.0 / 255), 2.0);
}

// Lines of one colour gathered at several widths are drawn width by width, which changes no pixel and
// no depth: whichever of them comes first, each pixel ends in their colour at the nearest depth. Lines
// of two colours, or blended, keep the order they were given where it could show.
TEST(SketchViewTest, GatheredLinesOfSeveralWidthsMakeTheFrameOfLinesDrawnOneByOne)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    CUndoSuspend suspend(true);
    const int width = TestView::kWidth, height = TestView::kHeight;
    const double unit = 10.0 / height;
    // The model point at the centre of a window pixel (y from the top), at a depth along the view.
    auto at = [&](double column, double row, double depth)
    { return CPoint3d((column + 0.5 - width / 2.0) * unit, depth, (height / 2.0 - row - 0.5) * unit); };
    struct Line
    {
        bool bSecond;
        double width;
        CPoint3d p1, p2;
    };
    // Overlapping and crossing at equal depths and at different ones, each width met more than once.
    const std::vector<Line> lines = {
        {false, 1, at(2, 10, 0), at(60, 10, 0)},   {true, 3, at(2, 11, 0), at(60, 11, 0)},
        {false, 1, at(30, 2, 1), at(30, 45, -1)},  {true, 3, at(10, 2, 0), at(10, 45, 0)},
        {false, 5, at(2, 30, 1), at(60, 30, -1)},  {true, 1, at(2, 30, 0), at(60, 31, 0)},
        {false, 1, at(2, 11, 0), at(60, 11, 0)},   {true, 5, at(40, 2, -1), at(44, 45, 1)},
        {false, 3, at(2, 20, 0.5), at(60, 20, 0)}, {false, 1, at(2, 20, 0.5), at(60, 20, 0)},
    };
    const CColor black(0, 0, 0, 255), red(255, 0, 0, 255), clearBlue(0, 0, 255, 128);
    struct Case
    {
        const char* name;
        CColor second;
        bool bBlend;
        GLenum depthFunc;
    };
    for (const Case& c : {Case{"one colour", black, false, GL_LESS}, Case{"two colours", red, false, GL_LESS},
                          Case{"one colour, nearer or equal", black, false, GL_LEQUAL},
                          Case{"two colours, nearer or equal", red, false, GL_LEQUAL},
                          Case{"blended", clearBlue, true, GL_LESS}})
    {
        std::vector<unsigned char> pixels[2];
        std::vector<float> depths[2];
        for (int gathered = 0; gathered < 2; ++gathered)
        {
            StartFrontPicture(view);
            view.DepthFunc(static_cast<int>(c.depthFunc));
            if (c.bBlend)
            {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            if (gathered != 0)
                view.BeginLineBatch();
            for (const Line& line : lines)
            {
                view.SetColor(line.bSecond ? c.second : black);
                view.SetLineWidth(line.width);
                view.DrawLine(line.p1, line.p2);
            }
            if (gathered != 0)
                view.EndLineBatch();
            view.End();
            EXPECT_FLOAT_EQ(GLFloat(GL_LINE_WIDTH), 1.0f) << c.name;
            glDisable(GL_BLEND);
            view.DepthFunc(GL_LESS);
            glFinish();
            pixels[gathered].resize(static_cast<size_t>(width) * height * 4);
            depths[gathered].resize(static_cast<size_t>(width) * height);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels[gathered].data());
            glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths[gathered].data());
        }
        EXPECT_TRUE(pixels[1] == pixels[0]) << c.name;
        EXPECT_TRUE(depths[1] == depths[0]) << c.name;
        // Not a blank frame: where the second colour crosses the black drawn before it at the same
        // depth, the first stays under the strict test and the second wins under the other.
        if (!c.bBlend)
        {
            EXPECT_EQ(view.ReadPixel(10, 10), c.depthFunc == GL_LESS ? black : c.second) << c.name;
            EXPECT_EQ(view.ReadPixel(10, 40), c.second) << c.name;
        }
    }
}

TEST(SketchViewTest, InfiniteLinesCrossTheWholeViewAndRunToTheHorizon)
{
    TestView view;
    KV_REQUIRE_VIEW(view);
    const CColor red(255, 0, 0, 255), black(0, 0, 0, 255);
    auto inkRows = [&view, &black](int column, int& top, int& bottom)
    {
        top = TestView::kHeight;
        bottom = -1;
        for (int row = 0; row < TestView::kHeight; ++row)
            if (view.ReadPixel(column, row) != black)
            {
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    };
    auto frame = [&view](double farDistance)
    {
        view.GetViewDefinition()->SetUseForcedNearFar(true, 0.1, farDistance);
        view.LoadCamera();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    GLint depthBefore = 0, modeBefore = 0, depthAfter = 0, modeAfter = 0;

    // Parallel, 10 units over 48 rows: a line along x half a row above the middle fills row 23 edge to edge.
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    frame(100.0);
    view.DrawInfiniteLine(CLine3d(CRay3d(CPoint3d(0, 0, 5.0 / 48), CUnitVector3d(1, 0, 0)), true, true), 0,
                          true, red, 1.0);
    glFinish();
    for (int column : {0, TestView::kWidth / 2, TestView::kWidth - 1})
    {
        int top, bottom;
        inkRows(column, top, bottom);
        EXPECT_EQ(top, 23) << column;
        EXPECT_EQ(bottom, 23) << column;
    }

    // Perspective, the eye one unit above a ground line running away along +y: the line reaches the
    // horizon in the middle row beyond the far plane (where it is still 7 rows below), and the GL matrices
    // are left as they were.
    view.LookAt(CPoint3d(0.01, -10, 1), CPoint3d(0.01, 0, 1), true);
    frame(10.0);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    glGetIntegerv(GL_MATRIX_MODE, &modeBefore);
    view.DrawInfiniteLine(CLine3d(CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(0, 1, 0)), true, true), 0, true,
                          red, 1.0);
    glFinish();
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_EQ(modeAfter, modeBefore);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int top, bottom;
    inkRows(TestView::kWidth / 2 - 1, top, bottom);
    int topRight, bottomRight;
    inkRows(TestView::kWidth / 2, topRight, bottomRight);
    top = std::min(top, topRight);
    bottom = std::max(bottom, bottomRight);
    EXPECT_EQ(bottom, TestView::kHeight - 1);
    EXPECT_GE(top, TestView::kHeight / 2 - 1);
    EXPECT_LE(top, TestView::kHeight / 2);
}

// A perspective view asks on which side of the face's plane the eye is, a parallel view how the face
// turns against the viewing direction: an eye just above the top looking up sees the top's front only
// in perspective.
TEST(SketchViewTest, FaceFrontFacingFollowsTheProjection)
{
    TestView view;
    Cube cube;
    CFace* pBottom = cube.faces[0];
    CFace* pTop = cube.faces[1];
    struct Case
    {
        CPoint3d eye, target;
        bool bPerspective;
        bool bTopFront, bBottomFront;
    };
    const Case cases[] = {
        {CPoint3d(0.5, -5, 1.2), CPoint3d(0.5, 0, 2), true, true, false},
        {CPoint3d(0.5, -5, 1.2), CPoint3d(0.5, 0, 2), false, false, true},
        {CPoint3d(0.5, -5, 0.5), CPoint3d(0.5, 0, 0.5), true, false, false},
        {CPoint3d(0.5, -5, 0.5), CPoint3d(0.5, 0, 0.5), false, false, false},
        {CPoint3d(0.5, 0.5, 5), CPoint3d(0.5, 0.6, 0), true, true, false},
        {CPoint3d(0.5, 0.5, 5), CPoint3d(0.5, 0.6, 0), false, true, false},
        {CPoint3d(0.5, 0.5, -5), CPoint3d(0.5, 0.6, 0), true, false, true},
        {CPoint3d(0.5, 0.5, -5), CPoint3d(0.5, 0.6, 0), false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << (c.bPerspective ? "perspective" : "parallel") << " eye z " << c.eye.m_z);
        view.LookAt(c.eye, c.target, c.bPerspective);
        EXPECT_EQ(pTop->IsFrontFacing(&view), c.bTopFront);
        EXPECT_EQ(pBottom->IsFrontFacing(&view), c.bBottomFront);
    }
    // Inside an instance the view has entered, the faces are judged where the instance puts them: raised
    // above the eye, the top turns its back; turned over, the bottom looks up at the eye.
    view.LookAt(CPoint3d(0.5, -5, 1.2), CPoint3d(0.5, 0, 2), true);
    view.PushTransform(CTransformation::Translation(CVector3d(0, 0, 1)), false);
    EXPECT_FALSE(pTop->IsFrontFacing(&view));
    EXPECT_FALSE(pBottom->IsFrontFacing(&view));
    view.PopTransform(false);
    view.PushTransform(CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), M_PI), false);
    EXPECT_FALSE(pTop->IsFrontFacing(&view));
    EXPECT_TRUE(pBottom->IsFrontFacing(&view));
    view.PopTransform(false);
    EXPECT_TRUE(pTop->IsFrontFacing(&view));
}

TEST(SketchViewTest, TextThroughTheViewReachesItsFont)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    view.SetupProjection();
    auto* pFont = new CKvFont;
    pFont->Set(u"DejaVu Sans", false, false, 14, false, 1.0);
    const CColor white(255, 255, 255, 255), red(255, 0, 0, 255);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view.ResetDrawState();
    // Anchored at its centre (alignment 4) on the view's centre.
    view.DrawText(pFont, CPoint3d(0, 0, 0), CString(u"Hi"), 4, 0, &red, false, true, true, nullptr, false,
                  nullptr);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(view.InkBox(white, left, top, right, bottom));
    EXPECT_GT(right - left, 10);
    EXPECT_NEAR((left + right + 1) / 2.0, TestView::kWidth / 2.0, 2.0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, TestView::kHeight / 2.0, 3.0);
    // A null font draws nothing.
    view.DrawText(nullptr, CPoint3d(0, 0, 0), CString(u"Hi"), 4, 0, &red, false, true, true, nullptr, false,
                  nullptr);
    delete pFont;
}

// Fonts of the two outline kinds draw through their own caches: the glyph outlines as lines, or
// filled, placed and anchored like image text; filled glyphs of this size ink more pixels than their
// outlines.
TEST(SketchViewTest, OutlineFontsDrawTheirGlyphsAsGeometry)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    view.SetupProjection();
    const CColor white(255, 255, 255, 255), red(255, 0, 0, 255);
    int inked[3] = {};
    for (int kind : {kTextCacheOutline, kTextCacheFilledOutline})
    {
        auto* pFont = new CKvFont;
        pFont->Set(u"DejaVu Sans", false, false, 40, false, 1.0);
        pFont->SetTextCacheKind(kind);
        IGLTextCache* pCache = pFont->GetTextCache(nullptr);
        ASSERT_NE(pCache, nullptr);
        ASSERT_EQ(pCache->GetKind(), kind);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view.ResetDrawState();
        view.DrawText(pFont, CPoint3d(0, 0, 0), CString(u"Hi"), 4, 0, &red, false, true, true, nullptr, false,
                      pCache);
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(view.InkBox(white, left, top, right, bottom)) << kind;
        EXPECT_GT(right - left, 15) << kind;
        EXPECT_NEAR((left + right + 1) / 2.0, TestView::kWidth / 2.0, 2.0) << kind;
        EXPECT_NEAR((top + bottom + 1) / 2.0, TestView::kHeight / 2.0, 3.0) << kind;
        for (int y = 0; y < TestView::kHeight; ++y)
            for (int x = 0; x < TestView::kWidth; ++x)
                inked[kind] += view.ReadPixel(x, y) != white;
        delete pCache;
        delete pFont;
    }
    EXPECT_GT(inked[kTextCacheFilledOutline], inked[kTextCacheOutline]);
}

// Screen text is written with the view's own font and cache at a window position, its top-left
// corner there, in the foreground colour; without a view font nothing is drawn.
TEST(SketchViewTest, ScreenTextStandsBelowAndRightOfItsPosition)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    ModelScope scope;
    TestView view;
    KV_REQUIRE_VIEW(view);
    view.SetModel(scope.pModel);
    scope.pModel->GetRenderingOptions()->SetForegroundColor(CColor(0, 0, 255, 255));
    const CColor white(255, 255, 255, 255);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int left = 0, top = 0, right = 0, bottom = 0;
    view.DrawScreenText(10, 12, CString(u"Ab"));
    EXPECT_FALSE(view.InkBox(white, left, top, right, bottom));

    view.CreateFont();
    CKvFont* pFont = view.GetFont();
    ASSERT_NE(pFont, nullptr);
    view.CreateFont();
    EXPECT_EQ(view.GetFont(), pFont) << "a second call keeps the first font";
    EXPECT_EQ(pFont->GetFaceName(), CString(u"Lucida Grande"));
    EXPECT_EQ(pFont->GetPointSize(), 10);
    view.DrawScreenText(10, 12, CString(u"Ab"));
    ASSERT_TRUE(view.InkBox(white, left, top, right, bottom));
    const int width =
        static_cast<int>(view.GetFont()->MeasureText(&view, CString(u"Ab"), CPoint3d()).XRange().GetMax());
    EXPECT_GE(left, 10);
    EXPECT_GE(top, 12);
    EXPECT_LE(right, 10 + width);
    EXPECT_LT(top, 12 + 4);
    const CColor ink = view.ReadPixel((left + right) / 2, (top + bottom) / 2);
    EXPECT_GE(ink.GetBlue(), ink.GetRed());
    // The depth test is on again afterwards and the matrices are where they were.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(view.TextCache().m_text, CString(u"Ab"));
    // A reset of the GL context drops the cached image with its key, and the model's GL objects.
    const unsigned list = glGenLists(1);
    scope.pModel->GetShadowInfo()->SetModelDisplayList(list);
    ASSERT_TRUE(glIsList(list));
    view.ResetOpenGL();
    EXPECT_TRUE(view.TextCache().m_text.IsEmpty());
    EXPECT_EQ(scope.pModel->GetShadowInfo()->GetModelDisplayList(), 0u);
    EXPECT_FALSE(glIsList(list));
    view.DeleteFont();
    EXPECT_EQ(view.GetFont(), nullptr);
}

// Filled outline text in the view's pixels: the letter o of a TrueType face and of a CFF face inks its
// ring and leaves its hole and the corners of its box clear; a lone counterclockwise contour fills
// nothing and a clockwise one fills its inside.
TEST(SketchViewTest, FilledOutlinesInkOnlyTheRingOfAnO)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    TestView view;
    KV_REQUIRE_VIEW(view);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, TestView::kWidth, 0, TestView::kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    // Ink of the window pixel at (x, y), y counted from the bottom.
    const auto inked = [](double x, double y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0] < 128;
    };
    for (const char16_t* face : {u"DejaVu Sans", u"Nimbus Sans"})
    {
        const std::string name = CString(face).ToUTF8();
        const auto font = platform::FindFont(name, false, false, 100.0);
        ASSERT_FALSE(font->isSystem) << name << " is not installed (scripts/install-deps brings it)";
        CGLFontFilledOutlineCache cache;
        cache.SetText(u"o", 0, face, false, false, 100);
        const double minX = cache.m_bounds[0], maxX = cache.m_bounds[1];
        const double minY = cache.m_bounds[2], maxY = cache.m_bounds[3];
        ASSERT_GT(maxX - minX, 30.0) << name;
        // The glyph's box 40 pixels high, its lower left corner at window pixel (12, 4).
        const double s = 40.0 / (maxY - minY);
        glLoadIdentity();
        glTranslated(12.0, 4.0, 0.0);
        glScaled(s, s, 1.0);
        glTranslated(-minX, -minY, 0.0);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4ub(0, 0, 0, 255);
        cache.Draw();
        const auto pixel = [&](double fx, double fy)
        { return inked(12.0 + fx * (maxX - minX) * s, 4.0 + fy * 40.0); };
        EXPECT_TRUE(pixel(0.07, 0.5)) << name << ": left of the ring";
        EXPECT_TRUE(pixel(0.93, 0.5)) << name << ": right of the ring";
        EXPECT_TRUE(pixel(0.5, 0.05)) << name << ": bottom of the ring";
        EXPECT_TRUE(pixel(0.5, 0.95)) << name << ": top of the ring";
        EXPECT_FALSE(pixel(0.5, 0.5)) << name << ": the hole";
        EXPECT_FALSE(pixel(0.03, 0.03)) << name << ": the corner of the box";
        EXPECT_FALSE(inked(2, 2)) << name;
    }
    glLoadIdentity();
    for (bool clockwise : {false, true})
    {
        glClear(GL_COLOR_BUFFER_BIT);
        CKvFontOutline* pOutline = CKvFontOutline::Create();
        const double xs[4] = {10, 30, 30, 10}, ys[4] = {10, 10, 30, 30};
        for (int i = 0; i < 4; ++i)
        {
            const int k = clockwise ? 3 - i : i;
            if (i == 0)
                pOutline->MoveTo(tavrel::geometry::CPoint2d(xs[k], ys[k]));
            else
                pOutline->LineTo(tavrel::geometry::CPoint2d(xs[k], ys[k]));
        }
        pOutline->ClosePath();
        {
            CKvFontOutlineDrawerTesselate drawer;
            ASSERT_TRUE(drawer.Begin(pOutline->GetElementCount()));
            pOutline->Draw(&drawer, 0.5);
        }
        EXPECT_EQ(inked(20, 20), clockwise);
        delete pOutline;
    }
    glEnable(GL_DEPTH_TEST);
}

TEST(SketchViewTest, DrawHiddenDropsHiddenElementsFromTheSelection)
{
    ModelScope scope;
    TestView view;
    view.SetModel(scope.pModel);
    auto* pShown = new CConstructionPoint(CPoint3d(1, 0, 0));
    auto* pHidden = new CConstructionPoint(CPoint3d(2, 0, 0));
    scope.pModel->GetRootComponent()->AddEntity(pShown);
    scope.pModel->GetRootComponent()->AddEntity(pHidden);
    pHidden->SetHidden(true);
    CSelectionSet& selection = scope.pModel->GetSelectionSet();
    view.SetDrawHidden(true);
    EXPECT_TRUE(scope.pModel->GetRenderingOptions()->GetDrawHidden());
    selection.Add(pShown, true);
    selection.Add(pHidden, true);
    view.m_invalidations = 0;
    view.SetDrawHidden(false);
    EXPECT_FALSE(scope.pModel->GetRenderingOptions()->GetDrawHidden());
    EXPECT_TRUE(selection.Contains(pShown));
    EXPECT_FALSE(selection.Contains(pHidden));
    EXPECT_FALSE(pHidden->IsSelected());
    EXPECT_EQ(view.m_invalidations, 1);
    selection.Remove(pShown, true);
}

// The view's level of detail is its helper's: requirements nest, a model resets it, and a frame below
// full detail arms the timer that asks for one full-detail frame.
TEST(SketchViewTest, LevelOfDetailComesFromTheHelperAndItsTimerAsksForFullDetail)
{
    ModelScope scope;
    platform::RunLoop::main().reset();
    {
        platform::VirtualClockScope clock;
        TestView view;
        scope.pModel->GetRenderingOptions()->SetDisplayFog(false);
        view.SetModel(scope.pModel);
        EXPECT_EQ(view.PushRequiredLevelOfDetail(195), 195u);
        EXPECT_EQ(view.PushRequiredLevelOfDetail(7), 199u);
        EXPECT_EQ(view.PopRequiredLevelOfDetail(), 199u);
        EXPECT_EQ(view.PopRequiredLevelOfDetail(), 195u);

        LevelOfDetailHelper* pHelper = view.GetLevelOfDetailHelper();
        ASSERT_NE(pHelper, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            pHelper->BeginFrame();
            clock.clock().advance(1.0);
            pHelper->EndFrame();
        }
        EXPECT_DOUBLE_EQ(view.GetLevelOfDetailTime(), 1.0);
        pHelper->BeginFrame();
        EXPECT_FALSE(view.IsFullDetail());
        EXPECT_EQ(view.GetLevelOfDetail(), pHelper->GetFlags());
        EXPECT_EQ(view.GetLevelOfDetail() & LOD_TEXT, 0u);
        pHelper->EndFrame();
        // Not full detail, so no fast feedback whatever the frame time.
        EXPECT_FALSE(view.NeedsFastFeedback());

        view.StartFullDetailTimer();
        EXPECT_TRUE(view.GetLODTimer()->m_bArmed);
        EXPECT_EQ(view.GetLODTimer()->GetDelay(), 1000u) << "raised to the shortest delay";
        view.m_invalidations = 0;
        platform::RunLoop::main().advance(0.9);
        EXPECT_EQ(view.GetRequiredLevelOfDetail(), 0u);
        platform::RunLoop::main().advance(0.2);
        EXPECT_EQ(view.GetRequiredLevelOfDetail(), static_cast<unsigned>(LOD_FULL));
        EXPECT_EQ(view.m_invalidations, 1);
        EXPECT_FALSE(view.GetLODTimer()->m_bArmed);

        // A stopped timer never fires.
        view.SetRequiredLevelOfDetail(0);
        view.StartFullDetailTimer();
        view.StopFullDetailTimer();
        platform::RunLoop::main().advance(6.0);
        EXPECT_EQ(view.GetRequiredLevelOfDetail(), 0u);

        // Resetting the frame times brings full detail back.
        view.ResetFrameTimes();
        EXPECT_TRUE(view.IsFullDetail());
        EXPECT_EQ(view.GetLevelOfDetail(), static_cast<unsigned>(LOD_FULL));
    }
    platform::RunLoop::main().reset();
}

// The model keeps the camera of its last view, and the drawing base starts from that camera's eye.
TEST(SketchViewTest, StoreCameraInModelHandsTheCameraToTheModel)
{
    ModelScope scope;
    TestView view;
    view.SetModel(scope.pModel);
    view.LookAt(CPoint3d(3, -7, 2), CPoint3d(1, 1, 0), false);
    const CCamera& stored = scope.pModel->GetCamera();
    EXPECT_EQ(stored.GetEye(), CPoint3d(3, -7, 2));
    EXPECT_FALSE(stored.GetPerspective());
    EXPECT_EQ(stored.GetDirection(), view.GetViewDefinition()->GetCamera().GetDirection());
    EXPECT_EQ(view.GetLocalEyePoint(), CPoint3d(3, -7, 2));
    // Without a model only the drawing base follows.
    view.SetModel(nullptr);
    view.LookAt(CPoint3d(0, -5, 0), CPoint3d(0, 0, 0), true);
    EXPECT_EQ(view.GetLocalEyePoint(), CPoint3d(0, -5, 0));
}

namespace
{

// A frame of the model road in a view that gathers face fills, or in one that draws each face by
// itself as before; the fills it gathered are counted.
class ModelRoadView : public TestView
{
public:
    explicit ModelRoadView(bool bGathers) : m_bGathers(bGathers) {}
    bool UsesSceneGraph() override { return false; }
    bool BeginFaceBatch() override { return m_bGathers && CSketchView::BeginFaceBatch(); }
    bool AddFaceFill(const FaceFill& fill) override
    {
        const bool bAdded = CSketchView::AddFaceFill(fill);
        m_gathered += bAdded ? 1 : 0;
        return bAdded;
    }
    std::vector<unsigned char> Frame()
    {
        Refresh(0, false);
        MakeCurrent();
        glFinish();
        std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    int m_gathered = 0;

private:
    bool m_bGathers;
};

} // namespace

// Faces whose fills are gathered from the arrays the component keeps make the very picture of the faces
// drawn one by one: polygons of three to six corners at slants and overlapping, facing the eye or
// turning their back, with a selected face and a face that is not convex (both drawing themselves)
// between them, lit and in hidden-line mode, in both projections.
TEST(SketchViewTest, GatheredFaceFillsMakeThePictureOfFacesDrawnOneByOne)
{
    ModelScope scope;
    ModelRoadView gathering(true), oneByOne(false);
    KV_REQUIRE_VIEW(gathering);
    KV_REQUIRE_VIEW(oneByOne);
    CComponent* pRoot = scope.pModel->GetRootComponent();
    auto face = [&](const std::vector<CPoint3d>& corners)
    {
        std::vector<CEdge*> ring;
        std::vector<CVertex*> vertices;
        for (const CPoint3d& corner : corners)
            vertices.push_back(new CVertex(corner));
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            ring.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false));
            pRoot->AddElement(ring.back());
        }
        const CVector3d normal =
            tavrel::geometry::CrossProduct(corners[1] - corners[0], corners[2] - corners[0]);
        auto* pFace =
            new CFace(static_cast<int>(ring.size()), ring.data(), CPlane(corners[0], CUnitVector3d(normal)));
        pRoot->AddElement(pFace);
        return pFace;
    };
    auto regular = [](CPoint3d centre, int corners, double radius, double tilt, bool bReversed)
    {
        std::vector<CPoint3d> points;
        for (int k = 0; k < corners; ++k)
        {
            const double a = (bReversed ? -1 : 1) * 2 * M_PI * k / corners + 0.3;
            points.push_back(centre + CVector3d(radius * std::cos(a), radius * std::sin(a) * std::sin(tilt),
                                                radius * std::sin(a) * std::cos(tilt)));
        }
        return points;
    };
    face(regular(CPoint3d(-3, 0, 2), 3, 2.0, 0.2, false));
    face(regular(CPoint3d(-1.5, -0.5, 1), 4, 2.2, 0.9, false));
    face(regular(CPoint3d(0.5, 0.2, 1.5), 5, 2.0, -0.6, true));
    CFace* pSelected = face(regular(CPoint3d(2, 0.4, -1), 4, 1.8, 0.4, false));
    pSelected->SetSelectedFlag(true);
    face({CPoint3d(-5, 1, -4), CPoint3d(-1, 1, -4), CPoint3d(-1, 1, -3), CPoint3d(-4, 1, -3),
          CPoint3d(-4, 1, 0), CPoint3d(-5, 1, 0)});
    face(regular(CPoint3d(3, -0.3, 2.5), 6, 1.9, 1.2, true));
    face(regular(CPoint3d(-2.5, 0.6, -2), 4, 2.5, -1.1, false));
    face(regular(CPoint3d(1, -1, -3), 3, 2.4, 0.5, true));

    for (ModelRoadView* pView : {&gathering, &oneByOne})
        pView->SetModel(scope.pModel);
    struct Case
    {
        int renderMode;
        bool bPerspective;
    };
    for (Case c : {Case{2, false}, Case{2, true}, Case{1, false}, Case{1, true}})
    {
        SCOPED_TRACE(::testing::Message()
                     << "render mode " << c.renderMode << (c.bPerspective ? " perspective" : ""));
        scope.pModel->GetRenderingOptions()->SetRenderMode(c.renderMode);
        for (ModelRoadView* pView : {&gathering, &oneByOne})
            pView->LookAt(CPoint3d(1.5, -12, 3), CPoint3d(0, 0, 0), c.bPerspective);
        // A view's first frame after a change of camera is not yet the one compared.
        gathering.Frame();
        oneByOne.Frame();
        gathering.m_gathered = 0;
        const std::vector<unsigned char> gathered = gathering.Frame();
        const std::vector<unsigned char> drawn = oneByOne.Frame();
        // Six faces in their turn, the selected one and the one with a notch drawing themselves.
        EXPECT_EQ(gathering.m_gathered, 6);
        EXPECT_EQ(oneByOne.m_gathered, 0);
        EXPECT_TRUE(gathered == drawn);
        EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](unsigned char v) { return v < 200; }), 300);
    }
    for (ModelRoadView* pView : {&gathering, &oneByOne})
        pView->SetModel(nullptr);
    pRoot->EraseAll();
}
