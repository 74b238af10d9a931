#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/transformation.h"
#include "model/root/modelhost.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionstyle.h"
#include "tests/support/dimensiontesting.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::utils::CColor;

namespace
{

bool s_bDebugMenu = false;

// The application's debug menu as the model hears it.
class DebugMenuHost : public IModelHost
{
public:
    bool IsDebugMenuDisplayed() override { return s_bDebugMenu; }
};

class DimensionLinearDraw : public DimensionTestBase
{
protected:
    void SetUp() override
    {
        DimensionTestBase::SetUp();
        m_pSavedHost = SetModelHost(&m_host);
    }
    void TearDown() override
    {
        SetModelHost(m_pSavedHost);
        s_bDebugMenu = false;
        DimensionTestBase::TearDown();
    }

    DebugMenuHost m_host;
    IModelHost* m_pSavedHost = nullptr;
};

} // namespace

// The two measured points are marked only on a selected dimension while the debug menu shows: one
// point primitive of both, in the dimension's own frame, before the extension lines.
TEST_F(DimensionLinearDraw, MarksTheMeasuredPointsOfASelectedDimensionOnlyWithTheDebugMenu)
{
    auto* pDimension = new CDimensionLinear(CPointRef(CPoint3d(1, 2, 0)), CPointRef(CPoint3d(5, 5, 0)));
    pDimension->SetFont(m_pStyle->GetFont(), false);
    pDimension->SetOffset(1.0);
    CTransformation frame;
    CPoint3d points[6];
    pDimension->GetLocalGeometry(frame, points);
    const std::string markers = "Begin(GL_POINTS)\nVertex(" + kvtest::FormatPoint(points[0]) + ")\nVertex(" +
                                kvtest::FormatPoint(points[1]) + ")\nEnd()";

    const auto draw = [&](bool bSelected, bool bDebugMenu)
    {
        pDimension->SetSelectedFlag(bSelected);
        s_bDebugMenu = bDebugMenu;
        m_view.ClearLog();
        pDimension->DrawDimension(&m_view, true);
        EXPECT_EQ(m_view.TransformDepth(), 0);
        return m_view.Commands({"Begin", "Vertex", "End"});
    };
    const std::string plain = draw(false, false);
    ASSERT_EQ(plain.find("GL_POINTS"), std::string::npos);

    EXPECT_EQ(draw(true, true), markers + "\n" + plain);
    EXPECT_EQ(draw(true, false), plain);
    EXPECT_EQ(draw(false, true), plain);
    pDimension->Erase();
}

// On screen the markers are points five pixels wide, and the point size is back to one afterwards.
TEST_F(DimensionLinearDraw, MarkersAreFivePixelPoints)
{
    kvtest::GLTestView view(200, 120);
    KV_REQUIRE_GL(view);
    CViewDefinition definition;
    LookAt(view, definition, CPoint3d(2, 0.5, 10), CPoint3d(2, 0.5, 0));
    m_pStyle->SetColor(CColor(0, 0, 0, 255));
    auto* pDimension = new CDimensionLinear(CPointRef(CPoint3d(0, 0, 0)), CPointRef(CPoint3d(4, 0, 0)));
    pDimension->SetFont(m_pStyle->GetFont(), false);
    pDimension->SetOffset(1.0);
    pDimension->SetSelectedFlag(true);
    const CColor white(255, 255, 255, 255);
    // Two pixels beside each measured point, along the dimension: only a wide point reaches there.
    const auto besidePoints = [&](bool bDebugMenu)
    {
        s_bDebugMenu = bDebugMenu;
        view.BeginFrame(white);
        pDimension->Draw(&view);
        std::vector<bool> inked;
        for (const CPoint3d& p : {CPoint3d(0, 0, 0), CPoint3d(4, 0, 0)})
        {
            CPoint3d screen;
            EXPECT_TRUE(view.ModelToScreen(p, &screen));
            for (int dx : {-2, 2})
                inked.push_back(
                    view.ReadPixel(static_cast<int>(screen.m_x) + dx, static_cast<int>(screen.m_y)) != white);
        }
        GLfloat size = 0;
        glGetFloatv(GL_POINT_SIZE, &size);
        EXPECT_EQ(size, 1.0f);
        return inked;
    };
    EXPECT_EQ(besidePoints(false), std::vector<bool>(4, false));
    EXPECT_EQ(besidePoints(true), std::vector<bool>(4, true));
    pDimension->Erase();
}
