#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/transformation.h"
#include "model/root/debugmenu.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionstyle.h"
#include "tests/support/dimensiontesting.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;

namespace
{

bool s_bDebugMenu = false;

class DimensionLinearDraw : public DimensionTestBase
{
protected:
    void SetUp() override
    {
        DimensionTestBase::SetUp();
        m_savedQuery = DebugMenuDisplayedQuery();
        DebugMenuDisplayedQuery() = [] { return s_bDebugMenu; };
    }
    void TearDown() override
    {
        DebugMenuDisplayedQuery() = m_savedQuery;
        s_bDebugMenu = false;
        DimensionTestBase::TearDown();
    }

    DebugMenuQuery m_savedQuery = nullptr;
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
