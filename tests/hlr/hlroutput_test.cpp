#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plane.h"
#include "hlr/hlr.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/entity/pointref.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "platform/text/fonts.h"
#include "tests/hlr/hlrrun_helpers.h"
#include "tests/support/topology_helpers.h"

using kvtest::HlrCall;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

// The walk of one run over the model, seen from straight above (parallel, x right, y up), with line
// extensions of 20 pixels (0.2 model units in the recording view).
class HlrWalk : public kvtest::HlrRunTest
{
protected:
    void SetUp() override
    {
        LookAt(CPoint3d(2, 2, 50), CPoint3d(2, 2, 0), false, CVector3d(0, 1, 0));
        options.SetEdgeDisplayMode(1);
        options.SetExtendLines(true);
        options.SetLineExtension(20);
    }
    // Every line of the model through the hider, nothing hidden; with regions the pieces stay in the
    // run's arrangement and lines.
    void Walk(bool bRegions, bool bAllEdges)
    {
        out.calls.clear();
        run = std::make_unique<CHlr>();
        PrepareRun(*run);
        run->SetOutput(&out);
        ASSERT_TRUE(run->SetupPrintCamera());
        run->SetModes(true, bRegions);
        run->SetAllEdges(bAllEdges);
        run->OutputEntities(Root(), run->GetViewTransform());
        EXPECT_EQ(run->GetClipPlanes(), nullptr);
    }
    // A piece as text, its ends in model x and y (the page is the model seen from above), the lower end
    // first.
    static std::string Piece(CPoint3d a, CPoint3d b)
    {
        if (std::make_pair(b.m_x, b.m_y) < std::make_pair(a.m_x, a.m_y))
            std::swap(a, b);
        char text[96];
        std::snprintf(text, sizeof text, "(%g %g)-(%g %g)", a.m_x + 2 + 0.0, a.m_y + 2 + 0.0, b.m_x + 2 + 0.0,
                      b.m_y + 2 + 0.0);
        return text;
    }
    // Every piece the walk gave: emitted strokes, lines on top and arrangement edges, sorted.
    std::vector<std::string> Pieces(bool bHiddenToo = true) const
    {
        std::vector<std::string> pieces;
        for (const HlrCall& call : out.calls)
            pieces.push_back(Piece(call.from, call.to));
        for (const CHlrLine* pLine : run->GetLines())
            pieces.push_back(Piece(pLine->m_from, pLine->m_to));
        for (const CHlrEdge* pEdge : run->GetHlrEdges())
        {
            if (pEdge != nullptr && (bHiddenToo || !pEdge->m_bHidden))
                pieces.push_back(Piece(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition()));
        }
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    }
    // A face over the corners (anticlockwise seen from above) with its edges, in the root.
    CFace* AddFace(const std::vector<CPoint3d>& corners, std::vector<CEdge*>* pEdges = nullptr)
    {
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(AddLooseEdge(corners[i], corners[(i + 1) % corners.size()]));
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(),
                                CPlane(corners[0], corners[1], corners[2]));
        Root()->AddElement(pFace);
        if (pEdges != nullptr)
            *pEdges = edges;
        return pFace;
    }

    kvtest::RecordingHlrOutput out;
    std::unique_ptr<CHlr> run;
};

// An edge turning a corner at (4, 0) and free at its other end: only the corner end is extended.
TEST_F(HlrWalk, LineExtensionsAreOneSegmentOrSeparatePieces)
{
    AddLooseEdge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    AddLooseEdge(CPoint3d(4, 0, 0), CPoint3d(4, 4, 0));
    struct Case
    {
        bool bRegions;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        // Edge and extension as one segment from the moved start to the moved end.
        {false, {"(0 0)-(4.2 0)", "(4 -0.2)-(4 4)"}},
        // The extension alone, then the edge with its true ends.
        {true, {"(0 0)-(4 0)", "(4 -0.2)-(4 0)", "(4 0)-(4 4)", "(4 0)-(4.2 0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bRegions ? "regions" : "no regions");
        Walk(c.bRegions, false);
        EXPECT_EQ(Pieces(), c.pieces);
    }
    // Extensions off in the options, or edges not shown: the edges alone.
    for (auto off : {+[](CRenderingOptions& o) { o.SetExtendLines(false); },
                     +[](CRenderingOptions& o) { o.SetEdgeDisplayMode(0); }})
    {
        off(options);
        Walk(true, false);
        EXPECT_EQ(Pieces(), (std::vector<std::string>{"(0 0)-(4 0)", "(4 0)-(4 4)"}));
        options.SetExtendLines(true);
        options.SetEdgeDisplayMode(1);
    }
}

// A quadrilateral split along a diagonal that meets its sides at sharp corners, so that the diagonal
// would be extended at both ends.
TEST_F(HlrWalk, WithAllEdgesInvisibleAndSoftEdgesGoOutWithoutExtensions)
{
    const CPoint3d a(0, 0, 0), b(4, 0, 0), c(4, 1, 0), d(0, 1, 0);
    std::vector<CEdge*> first, second;
    CFace* pLower = AddFace({a, b, c}, &first);
    AddFace({a, c, d}, &second);
    CEdge* pDiagonal = first[2];
    ASSERT_EQ(pDiagonal, second[0]);
    const std::string diagonal = "(0 0)-(4 1)";
    auto count = [this](const std::string& piece)
    {
        const std::vector<std::string> pieces = Pieces();
        return std::count(pieces.begin(), pieces.end(), piece);
    };
    // Pieces along the diagonal's line beyond its ends.
    auto extended = [this]()
    {
        int beyond = 0;
        auto onDiagonalBeyond = [](const CPoint3d& p) {
            return std::fabs(p.m_y + 2 - (p.m_x + 2) / 4) < 1e-9 &&
                   (p.m_x + 2 > 4 + 1e-9 || p.m_x + 2 < -1e-9);
        };
        for (const CHlrEdge* pEdge : run->GetHlrEdges())
            beyond += onDiagonalBeyond(pEdge->GetStart()->GetPosition()) ||
                      onDiagonalBeyond(pEdge->GetEnd()->GetPosition());
        return beyond == 2;
    };
    struct Case
    {
        const char* what;
        bool bSoft, bHidden, bAllEdges;
        int shown;      // the diagonal's own piece
        bool bExtended; // pieces beyond its corner at (4, 1)
    };
    const Case cases[] = {
        {"plain", false, false, false, 1, true},  {"soft, all edges", true, false, true, 1, false},
        {"soft", true, false, false, 0, false},   {"hidden, all edges", false, true, true, 1, false},
        {"hidden", false, true, false, 0, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        pDiagonal->SetSoft(k.bSoft);
        pDiagonal->SetHidden(k.bHidden);
        Walk(true, k.bAllEdges);
        EXPECT_EQ(count(diagonal), k.shown);
        EXPECT_EQ(extended(), k.bExtended) << testing::PrintToString(Pieces());
    }

    // An invisible edge none of whose faces shows is left out even with all edges.
    pDiagonal->SetSoft(false);
    pDiagonal->SetHidden(true);
    pLower->SetHidden(true);
    {
        std::unique_ptr<CEnumFace> it(pDiagonal->EnumFaces());
        CFace* pFace = nullptr;
        while (it->Next(pFace))
            pFace->SetHidden(true);
    }
    Walk(true, true);
    EXPECT_EQ(count(diagonal), 0);
}

// ---- annotations behind an active section plane

class HlrWalkSection : public HlrWalk
{
protected:
    void SetUp() override
    {
        HlrWalk::SetUp();
        LookAt(CPoint3d(2, -30, 10), CPoint3d(2, 0, 0), false);
        options.SetSectionDisplayFlags(kSectionDisplayCuts);
        // Keeps z above 0.
        m_pPlane = new CSectionPlane(CPlane(0, 0, 1, 0));
        Root()->AddElement(m_pPlane);
        Root()->SetActiveSectionPlane(m_pPlane);
    }
    CSectionPlane* m_pPlane = nullptr;
};

TEST_F(HlrWalkSection, ALinearDimensionBehindThePlaneIsCutAwayBeyondTheTolerance)
{
    struct Case
    {
        double depth;
        bool bDrawn;
    };
    for (const Case c : {Case{0.002, false}, Case{0.0005, true}, Case{-1.0, true}})
    {
        SCOPED_TRACE(c.depth);
        auto* pDimension =
            new CDimensionLinear(CPointRef(CPoint3d(0, 0, -c.depth)), CPointRef(CPoint3d(4, 0, 0)));
        // Its font comes from the model's dimension style, as for every dimension a model holds.
        pDimension->ApplyStyle(m_pModel->GetDimensionStyle());
        Root()->AddElement(pDimension);
        Walk(false, false);
        const size_t drawn = out.calls.size() + run->GetTextLines().size();
        EXPECT_EQ(drawn > 0, c.bDrawn) << drawn;
        pDimension->SetHidden(true);
    }
}

// A radial dimension on a circle of radius 2 about the origin, behind the plane x = 0 (which keeps x
// above 0): the mark on the circle decides for a radius, and the opposite point as well for a diameter.
TEST_F(HlrWalk, ARadialDimensionBehindThePlaneIsCutAwayByItsMarkedPoints)
{
    constexpr double kPi = 3.14159265358979323846;
    auto* pPlane = new CSectionPlane(CPlane(1, 0, 0, 0));
    Root()->AddElement(pPlane);
    Root()->SetActiveSectionPlane(pPlane);
    std::vector<CEdge*> circle;
    kvtest::BuildArc(2.0, 0.0, 2 * kPi, 4, circle);
    for (CEdge* pEdge : circle)
        Root()->AddElement(pEdge);
    // The circle's own chords run between its four vertices on the axes; the dimension's lines do not.
    auto isChord = [](const HlrCall& call)
    {
        auto onAxisVertex = [](const CPoint3d& p)
        {
            const double x = p.m_x + 2, y = p.m_y + 2;
            return std::fabs(std::hypot(x, y) - 2) < 1e-6 && (std::fabs(x) < 1e-6 || std::fabs(y) < 1e-6);
        };
        return onAxisVertex(call.from) && onAxisVertex(call.to);
    };
    struct Case
    {
        const char* what;
        bool bDiameter;
        double angle; // of the mark on the circle
        bool bDrawn;
    };
    const Case cases[] = {
        {"radius, opposite point behind", false, kPi / 4, true},
        {"diameter, opposite point behind", true, kPi / 4, false},
        {"radius, mark behind", false, 5 * kPi / 4, false},
        {"diameter, mark behind", true, 5 * kPi / 4, false},
        {"diameter, both on the plane", true, kPi / 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* pDimension = new CDimensionRadial(circle[0]);
        pDimension->SetDiameter(c.bDiameter);
        pDimension->SetAngle(c.angle);
        pDimension->SetLeaderLength(1.5);
        pDimension->ApplyStyle(m_pModel->GetDimensionStyle());
        Root()->AddElement(pDimension);
        Walk(false, false);
        const auto lines = std::count_if(out.calls.begin(), out.calls.end(),
                                         [&](const HlrCall& call) { return !isChord(call); });
        const size_t drawn = static_cast<size_t>(lines) + run->GetTextLines().size();
        EXPECT_EQ(drawn > 0, c.bDrawn) << drawn;
        pDimension->SetHidden(true);
    }
}

// A text not attached to a point is drawn whatever the section planes cut.
TEST_F(HlrWalkSection, ATextOnThePageIsDrawnBehindAnyPlane)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    options.SetDisplayText(true);
    auto* pText = new CText(CString(u"Section A"), 0.5, 0.5);
    pText->SetFont(
        m_pModel->m_pFontManager->GetFont(u"DejaVu Sans", false, false, 14, kTextCacheImage, false, 1.0),
        false);
    Root()->AddEntity(pText);
    Walk(false, false);
    ASSERT_EQ(run->GetTextLines().size(), 1u);
    EXPECT_EQ(run->GetTextLines()[0]->m_text.ToUTF8(), "Section A");
}

TEST_F(HlrWalkSection, SectionCutsShowOnlyWithTheCutsSwitchedOn)
{
    AddBox(CPoint3d(0, 0, -1), CPoint3d(4, 2, 1));
    for (int flags : {int(kSectionDisplayCuts), int(kSectionDisplayPlanes), 0})
    {
        SCOPED_TRACE(flags);
        options.SetSectionDisplayFlags(flags);
        Walk(false, false);
        const std::vector<HlrCall> cuts = out.Of(HlrCall::kSection);
        const std::vector<HlrCall> strokes = out.Of(HlrCall::kEdge);
        if (flags & kSectionDisplayCuts)
        {
            // The four sides of the cut; the box's edges only above the plane.
            EXPECT_EQ(cuts.size(), 4u);
            EXPECT_EQ(strokes.size(), 8u);
        }
        else
        {
            EXPECT_TRUE(cuts.empty());
            EXPECT_EQ(strokes.size(), 12u);
        }
    }
}

// The section-slice run: only the cut, seen along the plane or through the camera.
TEST_F(HlrWalkSection, TheSectionSliceRunDrawsOnlyTheCut)
{
    AddBox(CPoint3d(0, 0, -1), CPoint3d(4, 2, 1));
    for (bool bAlong : {true, false})
    {
        SCOPED_TRACE(bAlong ? "along the plane" : "through the camera");
        out.calls.clear();
        CHlr run;
        PrepareRun(run);
        ASSERT_TRUE(run.RunSectionSlice(Root(), &out, bAlong, false));
        EXPECT_EQ(out.calls.size(), 4u);
        EXPECT_EQ(out.Count(HlrCall::kSection), 4);
        if (bAlong)
        {
            // Seen from the cut-away side, the box's centre at the origin: the 4 x 2 rectangle.
            double width = 0.0, height = 0.0;
            for (const HlrCall& call : out.calls)
            {
                width = std::max(width, std::fabs(call.to.m_x - call.from.m_x));
                height = std::max(height, std::fabs(call.to.m_y - call.from.m_y));
            }
            EXPECT_NEAR(std::max(width, height), 4.0, 1e-9);
            EXPECT_NEAR(std::min(width, height), 2.0, 1e-9);
        }
    }
    // Without an active plane there is nothing to draw along.
    Root()->SetActiveSectionPlane(nullptr);
    out.calls.clear();
    CHlr run;
    PrepareRun(run);
    EXPECT_FALSE(run.RunSectionSlice(Root(), &out, true, false));
    EXPECT_TRUE(out.calls.empty());
}

// An output that gives up ends the slice as it ends a full run: a HideError as a run not completed,
// anything else on up to the caller; either way the view's layer comes off again.
TEST_F(HlrWalkSection, AThrowingOutputEndsTheSectionSliceWithTheViewAsItWas)
{
    AddBox(CPoint3d(0, 0, -1), CPoint3d(4, 2, 1));
    for (bool bAlong : {true, false})
    {
        for (kvtest::HlrThrow how : kvtest::kHlrThrows)
        {
            SCOPED_TRACE(testing::Message() << "along " << bAlong << " throw " << static_cast<int>(how));
            view.log.Clear();
            CHlr run;
            PrepareRun(run);
            kvtest::ExpectRunEndsOnThrow(out, how,
                                         [&] { return run.RunSectionSlice(Root(), &out, bAlong, false); });
            EXPECT_GT(view.Count("PushLayer"), 0);
            EXPECT_EQ(view.Count("PushLayer"), view.Count("PopLayer"));
        }
    }
}

} // namespace
