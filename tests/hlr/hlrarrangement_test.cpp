#include "hlr/hlr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/lineutils.h"
#include "geometry/point2d.h"
#include "geometry/segmentintersection.h"
#include "geometry/tolerance.h"
#include "model/entity/smallblocks.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/hlr/hlritems_helpers.h"
#include "tests/support/onecore_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{
const CColor kBlack(0, 0, 0, 255);
const CColor kRed(200, 0, 0, 255);
const CColor kBlue(0, 0, 200, 255);
const CColor kGreen(0, 160, 0, 255);

// Everything the arrangement emits, in order: strokes and fills with the loops of each fill.
class DrawingRecorder : public IHlrOutput
{
public:
    struct Call
    {
        enum Kind
        {
            kEdge,
            kSection,
            kFill
        } kind;
        CColor colour;
        bool bProfile = false;
        CPoint3d from, to;
        std::vector<std::vector<CPoint2d>> loops; // fills: start points of each loop's uses
    };
    std::vector<Call> calls;

    void DrawEdge(CColor colour, bool profile, const CPoint3d& from, const CPoint3d& to) override
    {
        calls.push_back({Call::kEdge, colour, profile, from, to, {}});
    }
    void DrawSectionLine(CColor colour, const CPoint3d& from, const CPoint3d& to) override
    {
        calls.push_back({Call::kSection, colour, false, from, to, {}});
    }
    void FillFace(CColor colour, CFace* face) override
    {
        Call call{Call::kFill, colour, false, {}, {}, {}};
        for (int l = 0; l < face->CountLoops(); ++l)
        {
            std::vector<CPoint2d> loop;
            CEnumEdgeUseLoop uses(face->GetLoop(l));
            CEdgeUse* pUse = nullptr;
            while (uses.Next(pUse))
                loop.emplace_back(pUse->GetStart()->GetPosition().m_x, pUse->GetStart()->GetPosition().m_y);
            call.loops.push_back(loop);
        }
        calls.push_back(call);
    }
    void DrawTextLine(const CPoint3d&, const CVector3d&, const CVector3d&, double, double, bool, bool,
                      const CString&, const CString&, const CColor*) override
    {
    }
    void DrawFontTextLine(const CPoint3d&, const CVector3d&, const CVector3d&, double, double, CKvFont*,
                          const CString&, const CColor*) override
    {
    }
    void DrawTextImage(const CPoint3d&, void*, double, double, const CColor*) override {}

    std::vector<const Call*> Fills() const
    {
        std::vector<const Call*> fills;
        for (const Call& call : calls)
        {
            if (call.kind == Call::kFill)
                fills.push_back(&call);
        }
        return fills;
    }
    // The strokes as sorted texts "E x0,y0 x1,y1" (S for section lines, P for profiles), each with its
    // lower end first, so that the order and direction of emission do not matter.
    std::vector<std::string> Strokes() const
    {
        std::vector<std::string> texts;
        for (const Call& call : calls)
        {
            if (call.kind == Call::kFill)
                continue;
            CPoint3d a = call.from, b = call.to;
            if (std::tie(b.m_x, b.m_y) < std::tie(a.m_x, a.m_y))
                std::swap(a, b);
            char text[128];
            std::snprintf(text, sizeof text, "%c %g,%g %g,%g",
                          call.kind == Call::kSection ? 'S' : (call.bProfile ? 'P' : 'E'), Round(a.m_x),
                          Round(a.m_y), Round(b.m_x), Round(b.m_y));
            texts.push_back(text);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    double StrokeLength() const
    {
        double total = 0.0;
        for (const Call& call : calls)
        {
            if (call.kind != Call::kFill)
                total += std::hypot(call.to.m_x - call.from.m_x, call.to.m_y - call.from.m_y);
        }
        return total;
    }

private:
    static double Round(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }
};

std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

double LoopArea(const std::vector<CPoint2d>& loop)
{
    double twice = 0.0;
    for (size_t i = 0; i < loop.size(); ++i)
    {
        const CPoint2d& a = loop[i];
        const CPoint2d& b = loop[(i + 1) % loop.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return 0.5 * twice;
}

// Area of a fill: outer loop less its holes, whatever the loops' directions.
double FillArea(const DrawingRecorder::Call& fill)
{
    double area = 0.0;
    for (size_t l = 0; l < fill.loops.size(); ++l)
        area += (l == 0 ? 1.0 : -1.0) * std::fabs(LoopArea(fill.loops[l]));
    return area;
}

struct Piece
{
    double x0, y0, x1, y1;
    enum Kind
    {
        kModel,        // a visible model edge
        kSection,      // a visible section line
        kHiddenSection // a section line that is not drawn
    } kind = kModel;
};

class ArrangementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetPage(-10, -10, 10, 10);
        m_run.SetOutput(&m_out);
        m_run.SetModes(false, true);
        m_view.answers.pRenderingOptions = &m_options;
        m_run.SetView(&m_view);
    }
    void TearDown() override
    {
        for (CEdge* pEdge : m_sources)
            pEdge->Erase();
    }

    void SetPage(double x0, double y0, double x1, double y1)
    {
        CBoundingBox2d page;
        page.Add(CPoint2d(x0, y0));
        page.Add(CPoint2d(x1, y1));
        m_run.SetPageExtents(page);
    }
    // A model edge standing for the source of pieces; soft ones are left out of the drawing.
    CEdge* Source(bool bSoft = false)
    {
        auto* pEdge = new CEdge(new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)), true);
        if (bSoft)
            pEdge->SetSoftAndSmooth(true, true);
        m_sources.push_back(pEdge);
        return pEdge;
    }
    CHlrEdge* Add(double x0, double y0, double x1, double y1, CEdge* pSource, bool bHidden = false,
                  CColor colour = kBlack, bool bProfile = false)
    {
        return m_run.AddHlrEdge(m_run.GetArrangementVertex(CPoint3d(x0, y0, 0)),
                                m_run.GetArrangementVertex(CPoint3d(x1, y1, 0)), pSource, bProfile, colour,
                                bHidden);
    }
    void Add(const Piece& piece)
    {
        if (piece.kind == Piece::kModel)
            Add(piece.x0, piece.y0, piece.x1, piece.y1, Model());
        else
            Add(piece.x0, piece.y0, piece.x1, piece.y1, m_run.GetSectionMarker(),
                piece.kind == Piece::kHiddenSection, kRed);
    }
    void AddRectangle(double x0, double y0, double x1, double y1, CEdge* pSource)
    {
        Add(x0, y0, x1, y0, pSource);
        Add(x1, y0, x1, y1, pSource);
        Add(x1, y1, x0, y1, pSource);
        Add(x0, y1, x0, y0, pSource);
    }
    // A face item of the rectangle at depth z with the colour.
    void AddItem(double x0, double y0, double x1, double y1, double z, CColor colour)
    {
        const int index = kvtest::AddRect(m_run, x0, y0, x1, y1, z);
        m_run.GetItem(index)->colour = colour;
    }
    CEdge* Model()
    {
        if (m_pModel == nullptr)
            m_pModel = Source();
        return m_pModel;
    }
    // The arrangement edges still listed.
    int CountListedEdges() const
    {
        const auto& edges = m_run.GetHlrEdges();
        return static_cast<int>(
            std::count_if(edges.begin(), edges.end(), [](CHlrEdge* p) { return p != nullptr; }));
    }

    CUndoSuspend m_noUndo;
    CRenderingOptions m_options;
    kvtest::RecordingView m_view;
    CHlr m_run;
    DrawingRecorder m_out;
    std::vector<CEdge*> m_sources;
    CEdge* m_pModel = nullptr;
};

// ---- crossings, splits and merges

TEST_F(ArrangementTest, CrossingsSplitsAndMergesGiveOneLinePerMaximalRun)
{
    struct Case
    {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<std::string> strokes;
    };
    const std::vector<Case> cases = {
        {"crossing in both interiors",
         {{-1, 0, 1, 0}, {0, -1, 0, 1}},
         {"E -1,0 0,0", "E 0,-1 0,0", "E 0,0 0,1", "E 0,0 1,0"}},
        {"touching at an end only", {{0, 0, 1, 0}, {1, 0, 2, 1}}, {"E 0,0 1,0", "E 1,0 2,1"}},
        {"an end on the other's inside",
         {{-1, 0, 1, 0}, {0, 0, 0, 1}},
         {"E -1,0 0,0", "E 0,0 0,1", "E 0,0 1,0"}},
        {"long piece covered by shorter ones",
         {{0, 0, 4, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}, {3, 0, 4, 0}},
         {"E 0,0 4,0"}},
        {"overlapping collinear pieces", {{0, 0, 3, 0}, {1, 0, 4, 0}}, {"E 0,0 4,0"}},
        {"pieces end to end, either direction", {{0, 0, 1, 1}, {2, 2, 1, 1}, {2, 2, 3, 3}}, {"E 0,0 3,3"}},
        {"a bend is kept", {{0, 0, 1, 0}, {1, 0, 2, 0.5}}, {"E 0,0 1,0", "E 1,0 2,0.5"}},
        {"section line and edge in a straight line",
         {{0, 0, 1, 0, Piece::kSection}, {1, 0, 2, 0}},
         {"E 1,0 2,0", "S 0,0 1,0"}},
        {"section pieces merge among themselves",
         {{0, 0, 1, 0, Piece::kSection}, {1, 0, 2, 0, Piece::kSection}},
         {"S 0,0 2,0"}},
        {"hidden section line on an edge leaves the edge",
         {{0, 0, 4, 0}, {1, 0, 3, 0, Piece::kHiddenSection}},
         {"E 0,0 4,0"}},
        {"visible section line on an edge takes it over",
         {{0, 0, 4, 0}, {1, 0, 3, 0, Piece::kSection}},
         {"E 0,0 1,0", "E 3,0 4,0", "S 1,0 3,0"}},
        {"hidden section line alone", {{0, 0, 4, 0, Piece::kHiddenSection}}, {}},
        {"zero-length piece", {{1, 1, 1, 1}}, {}},
        {"star of three crossing at one point",
         {{-1, 0, 1, 0}, {0, -1, 0, 1}, {-1, -1, 1, 1}},
         {"E -1,-1 0,0", "E -1,0 0,0", "E 0,-1 0,0", "E 0,0 0,1", "E 0,0 1,0", "E 0,0 1,1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHlr run;
        DrawingRecorder out;
        run.SetOutput(&out);
        run.SetModes(false, true);
        run.SetPageExtents(m_run.GetPageExtents());
        for (const Piece& p : c.pieces)
        {
            const bool bSection = p.kind != Piece::kModel;
            run.AddHlrEdge(run.GetArrangementVertex(CPoint3d(p.x0, p.y0, 0)),
                           run.GetArrangementVertex(CPoint3d(p.x1, p.y1, 0)),
                           bSection ? run.GetSectionMarker() : Model(), false, bSection ? kRed : kBlack,
                           p.kind == Piece::kHiddenSection);
        }
        run.DrawArrangement();
        EXPECT_EQ(out.Strokes(), Sorted(c.strokes));
    }
}

// A drawing of tens of thousands of pieces, too many to be crossed and split on one thread, comes out
// as a few pieces do: crosses and stars of three meet at their centres, and a T's bar is split where
// its stem stands, wherever in the list of pieces they are.
TEST_F(ArrangementTest, AManyPieceDrawingIsCrossedAndSplitAsAFewPiecesAre)
{
    const int groups = 9000;
    SetPage(-2, -2, 302, 272);
    using Stroke = std::array<long long, 4>;
    auto stroke = [](double x0, double y0, double x1, double y1)
    {
        Stroke s = {std::llround(x0 * 1e7), std::llround(y0 * 1e7), std::llround(x1 * 1e7),
                    std::llround(y1 * 1e7)};
        if (std::tie(s[2], s[3]) < std::tie(s[0], s[1]))
            s = {s[2], s[3], s[0], s[1]};
        return s;
    };
    std::vector<Stroke> expected;
    for (int k = 0; k < groups; ++k)
    {
        const double x = 3.0 * (k % 100), y = 3.0 * (k / 100);
        Add(x - 1, y, x + 1, y, Model());
        expected.push_back(stroke(x - 1, y, x, y));
        expected.push_back(stroke(x, y, x + 1, y));
        switch (k % 3)
        {
        case 0: // a cross
            Add(x, y - 1, x, y + 1, Model());
            expected.push_back(stroke(x, y - 1, x, y));
            expected.push_back(stroke(x, y, x, y + 1));
            break;
        case 1: // a T
            Add(x, y, x, y + 1, Model());
            expected.push_back(stroke(x, y, x, y + 1));
            break;
        default: // a star of three
            Add(x, y - 1, x, y + 1, Model());
            Add(x - 1, y - 1, x + 1, y + 1, Model());
            expected.push_back(stroke(x, y - 1, x, y));
            expected.push_back(stroke(x, y, x, y + 1));
            expected.push_back(stroke(x - 1, y - 1, x, y));
            expected.push_back(stroke(x, y, x + 1, y + 1));
        }
    }
    ASSERT_GT(m_run.GetHlrEdges().size(), 20000u) << "too few pieces to be crossed in parts";
    m_run.DrawArrangement();
    std::vector<Stroke> drawn;
    for (const auto& call : m_out.calls)
        drawn.push_back(stroke(call.from.m_x, call.from.m_y, call.to.m_x, call.to.m_y));
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(drawn.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        if (drawn[i] != expected[i] && differing++ < 5)
            ADD_FAILURE() << "stroke " << i << ": " << drawn[i][0] << "," << drawn[i][1] << " " << drawn[i][2]
                          << "," << drawn[i][3] << " where " << expected[i][0] << "," << expected[i][1] << " "
                          << expected[i][2] << "," << expected[i][3] << " (1e-7 units)";
    }
    EXPECT_EQ(differing, 0u);
}

// A drawing of many hashes (two lines across two others, each crossing both) is split in rounds of
// tens of thousands of edges, the vertices of a round found while the round before is split, and each
// line's second split comes in a later round, among the pieces of the first. The arrangement and its
// lines are the same as when every round is searched after the one before, on one core.
TEST_F(ArrangementTest, HashesSplitInRoundsGiveTheSameArrangementOnOneCoreOrMany)
{
    constexpr int kSide = 120;
    struct Drawn
    {
        size_t made = 0;
        std::vector<std::array<double, 4>> listed; // the ends of each listed edge; NaN for an empty slot
        DrawingRecorder out;
    };
    auto draw = [&](Drawn& drawn)
    {
        CHlr run;
        run.SetOutput(&drawn.out);
        run.SetModes(false, true);
        run.SetView(&m_view);
        CBoundingBox2d page;
        page.Add(CPoint2d(-1, -1));
        page.Add(CPoint2d(4 * kSide + 1, 4 * kSide + 1));
        run.SetPageExtents(page);
        auto add = [&](double x0, double y0, double x1, double y1)
        {
            run.AddHlrEdge(run.GetArrangementVertex(CPoint3d(x0, y0, 0)),
                           run.GetArrangementVertex(CPoint3d(x1, y1, 0)), Model(), false, kBlack, false);
        };
        for (int i = 0; i < kSide; ++i)
        {
            for (int j = 0; j < kSide; ++j)
            {
                const double x = 4.0 * i, y = 4.0 * j;
                add(x + 1, y, x + 1, y + 3);
                add(x + 2, y, x + 2, y + 3);
                add(x, y + 1, x + 3, y + 1);
                add(x, y + 2, x + 3, y + 2);
            }
        }
        drawn.made = run.GetHlrEdges().size();
        run.DrawArrangement();
        const double nan = std::nan("");
        for (const CHlrEdge* pEdge : run.GetHlrEdges())
        {
            if (pEdge == nullptr)
                drawn.listed.push_back({nan, nan, nan, nan});
            else
                drawn.listed.push_back(
                    {pEdge->GetStart()->GetPosition().m_x, pEdge->GetStart()->GetPosition().m_y,
                     pEdge->GetEnd()->GetPosition().m_x, pEdge->GetEnd()->GetPosition().m_y});
        }
    };
    Drawn many, one;
    draw(many);
    {
        OnOneCore oneCore;
        draw(one);
    }
    ASSERT_GT(many.made, 32768u + 20000u) << "too few edges for a round to be searched beside the one before";
    // Every line in three pieces, from its end to a crossing, to the next, to its other end.
    EXPECT_EQ(many.out.calls.size(), static_cast<size_t>(12 * kSide * kSide));
    ASSERT_EQ(many.listed.size(), one.listed.size());
    size_t differing = 0;
    for (size_t i = 0; i < many.listed.size(); ++i)
    {
        const auto& a = many.listed[i];
        const auto& b = one.listed[i];
        const bool bSame = std::isnan(a[0]) ? std::isnan(b[0]) : a == b;
        if (!bSame && differing++ < 5)
            ADD_FAILURE() << "edge " << i << ": " << a[0] << "," << a[1] << " " << a[2] << "," << a[3]
                          << " where " << b[0] << "," << b[1] << " " << b[2] << "," << b[3] << " on one core";
    }
    EXPECT_EQ(differing, 0u);
    ASSERT_EQ(many.out.calls.size(), one.out.calls.size());
    for (size_t i = 0; i < many.out.calls.size(); ++i)
    {
        ASSERT_EQ(many.out.calls[i].from, one.out.calls[i].from) << i;
        ASSERT_EQ(many.out.calls[i].to, one.out.calls[i].to) << i;
    }
}

// A model edge lying on the page frame stays drawn, whichever piece came last; pieces drawn unlike
// (hidden and shown, profile and plain, two colours) are not joined.
TEST_F(ArrangementTest, PiecesOnTheFrameOrDrawnUnlikeKeepTheirLook)
{
    SetPage(0, 0, 10, 10);
    Add(2, 0, 5, 0, Model());
    m_run.AddPageFrame();
    Add(5, 0, 7, 0, Model(), false, kBlack, true);
    Add(0, 5, 0, 7, Model(), false, kBlue);
    Add(0, 7, 0, 9, Model(), false, kBlack);
    m_run.DrawArrangement();
    EXPECT_EQ(m_out.Strokes(),
              (std::vector<std::string>{"E 0,5 0,7", "E 0,7 0,9", "E 2,0 5,0", "P 5,0 7,0"}));
    const auto blue = std::count_if(m_out.calls.begin(), m_out.calls.end(),
                                    [](const DrawingRecorder::Call& c) { return c.colour == kBlue; });
    EXPECT_EQ(blue, 1);
}

// Pieces entered beyond the page (no clipping on this road) are crossed like the others.
TEST_F(ArrangementTest, PiecesBeyondThePageAreStillCrossed)
{
    SetPage(0, 0, 1, 1);
    Add(20, 2, 40, 2, Model());
    Add(30, 1, 30, 3, Model());
    m_run.DrawArrangement();
    EXPECT_EQ(m_out.Strokes(), Sorted({"E 20,2 30,2", "E 30,1 30,2", "E 30,2 30,3", "E 30,2 40,2"}));
}

TEST_F(ArrangementTest, SoftEdgesAreLeftOutUnlessProfilesAndLinesComeLast)
{
    // Soft edges are not displayed by default.
    CEdge* pSoft = Source(true);
    Add(0, 0, 1, 0, pSoft);
    Add(0, 1, 1, 1, pSoft, false, kBlack, true);
    Add(0, 2, 1, 2, Model());
    m_run.AddLine(CPoint3d(5, 5, 0), CPoint3d(6, 6, 0), kGreen, false);
    m_run.DrawArrangement();
    EXPECT_EQ(m_out.Strokes(), (std::vector<std::string>{"E 0,2 1,2", "E 5,5 6,6", "P 0,1 1,1"}));
    ASSERT_FALSE(m_out.calls.empty());
    EXPECT_EQ(m_out.calls.back().colour, kGreen);
}

// ---- regions

// Two squares side by side over a background, page frame hidden: every bounded region filled once
// with the colour of the item in front, all fills before the first stroke, the frame never drawn.
TEST_F(ArrangementTest, RegionsAreFilledInTheFrontColourBeforeTheLines)
{
    m_run.SetShaded(true);
    SetPage(0, 0, 10, 10);
    m_run.AddPageFrame();
    AddRectangle(2, 2, 4, 4, Model());
    AddRectangle(4, 2, 6, 4, Model());
    AddItem(-50, -50, 50, 50, 0.0, kBlue);
    AddItem(2, 2, 4, 4, 1.0, kRed);
    AddItem(4, 2, 6, 4, 1.0, kGreen);
    AddItem(2, 2, 6, 4, 0.5, kBlack); // behind the two squares
    m_run.DrawArrangement();

    const auto fills = m_out.Fills();
    ASSERT_EQ(fills.size(), 3u);
    std::map<unsigned, double> areaByColour;
    for (const auto* pFill : fills)
        areaByColour[pFill->colour.GetRGBA()] += FillArea(*pFill);
    EXPECT_NEAR(areaByColour[kRed.GetRGBA()], 4.0, 1e-9);
    EXPECT_NEAR(areaByColour[kGreen.GetRGBA()], 4.0, 1e-9);
    EXPECT_NEAR(areaByColour[kBlue.GetRGBA()], 100.0 - 8.0, 1e-9); // the page less the squares
    size_t lastFill = 0, firstStroke = m_out.calls.size();
    for (size_t i = 0; i < m_out.calls.size(); ++i)
    {
        if (m_out.calls[i].kind == DrawingRecorder::Call::kFill)
            lastFill = i;
        else
            firstStroke = std::min(firstStroke, i);
    }
    EXPECT_LT(lastFill, firstStroke);
    EXPECT_EQ(m_out.Strokes(), Sorted({"E 2,2 4,2", "E 2,2 2,4", "E 2,4 4,4", "E 4,2 4,4", "E 4,2 6,2",
                                       "E 4,4 6,4", "E 6,2 6,4"}));
}

// A page's regions are made one at a time as they are filled: while one is, its neighbours are not made
// yet or no longer there, so every edge of it carries its own use alone.
TEST_F(ArrangementTest, ARegionIsFilledWithoutItsNeighboursMade)
{
    struct UsesRecorder : DrawingRecorder
    {
        int mostUses = 0;
        void FillRegion(CColor colour, CFace* region) override
        {
            for (int l = 0; l < region->CountLoops(); ++l)
            {
                CEnumEdgeUseLoop uses(region->GetLoop(l));
                CEdgeUse* pUse = nullptr;
                while (uses.Next(pUse))
                    mostUses = std::max(mostUses, pUse->GetEdge()->CountEdgeUses());
            }
            DrawingRecorder::FillRegion(colour, region);
        }
    } out;
    m_run.SetOutput(&out);
    m_run.SetShaded(true);
    for (int x = 0; x < 3; ++x)
    {
        for (int y = 0; y < 3; ++y)
        {
            AddRectangle(x, y, x + 1, y + 1, Model());
            AddItem(x, y, x + 1, y + 1, 1.0, (x + y) % 2 == 0 ? kRed : kGreen);
        }
    }
    m_run.DrawArrangement();

    std::map<unsigned, double> areaByColour;
    for (const auto* pFill : out.Fills())
        areaByColour[pFill->colour.GetRGBA()] += FillArea(*pFill);
    EXPECT_EQ(out.Fills().size(), 9u);
    EXPECT_NEAR(areaByColour[kRed.GetRGBA()], 5.0, 1e-9);
    EXPECT_NEAR(areaByColour[kGreen.GetRGBA()], 4.0, 1e-9);
    EXPECT_EQ(out.mostUses, 1);
}

// Geometry reaching past the page: the hidden frame closes the cut region, which is filled.
TEST_F(ArrangementTest, TheHiddenFrameClosesBorderRegions)
{
    m_run.SetShaded(true);
    SetPage(0, 0, 10, 10);
    m_run.AddPageFrame();
    // A face from (5, 5) to beyond the page, cut at the page: two of its sides remain.
    Add(5, 5, 10, 5, Model());
    Add(5, 5, 5, 10, Model());
    AddItem(5, 5, 20, 20, 1.0, kRed);
    m_run.DrawArrangement();
    const auto fills = m_out.Fills();
    ASSERT_EQ(fills.size(), 1u); // the rest of the page has no face under it
    EXPECT_EQ(fills[0]->colour, kRed);
    EXPECT_NEAR(FillArea(*fills[0]), 25.0, 1e-9);
    EXPECT_EQ(m_out.Strokes(), (std::vector<std::string>{"E 5,5 10,5", "E 5,5 5,10"}));
}

TEST_F(ArrangementTest, AnOutlineInsideARegionIsCutOutAndFilledOnItsOwn)
{
    m_run.SetShaded(true);
    AddRectangle(0, 0, 6, 6, Model());
    AddRectangle(2, 2, 3, 3, Model());
    AddItem(0, 0, 6, 6, 0.0, kBlue);
    AddItem(2, 2, 3, 3, 1.0, kRed);
    m_run.DrawArrangement();
    const auto fills = m_out.Fills();
    ASSERT_EQ(fills.size(), 2u);
    const auto* pOuter = fills[0]->colour == kBlue ? fills[0] : fills[1];
    const auto* pInner = fills[0]->colour == kBlue ? fills[1] : fills[0];
    EXPECT_EQ(pOuter->colour, kBlue);
    EXPECT_EQ(pOuter->loops.size(), 2u); // with its hole
    EXPECT_NEAR(FillArea(*pOuter), 36.0 - 1.0, 1e-9);
    EXPECT_EQ(pInner->colour, kRed);
    EXPECT_EQ(pInner->loops.size(), 1u);
    EXPECT_NEAR(FillArea(*pInner), 1.0, 1e-9);
}

// Holes within holes: a small part inside a larger part, both inside the page. The small part's outline
// comes first and is cut out of the page's region, then the larger one's takes its place there.
TEST_F(ArrangementTest, NestedPartsAreEachFilledOnceInTheirOwnColour)
{
    m_run.SetShaded(true);
    SetPage(0, 0, 10, 10);
    m_run.AddPageFrame();
    AddRectangle(4, 4, 5, 5, Model());
    AddRectangle(2, 2, 8, 8, Model());
    AddItem(-1, -1, 11, 11, 0.0, kBlue);
    AddItem(2, 2, 8, 8, 1.0, kRed);
    AddItem(4, 4, 5, 5, 2.0, kGreen);
    m_run.DrawArrangement();
    std::map<unsigned, double> areaByColour;
    for (const auto* pFill : m_out.Fills())
        areaByColour[pFill->colour.GetRGBA()] += FillArea(*pFill);
    EXPECT_EQ(m_out.Fills().size(), 3u);
    EXPECT_NEAR(areaByColour[kBlue.GetRGBA()], 100.0 - 36.0, 1e-9);
    EXPECT_NEAR(areaByColour[kRed.GetRGBA()], 36.0 - 1.0, 1e-9);
    EXPECT_NEAR(areaByColour[kGreen.GetRGBA()], 1.0, 1e-9);
}

// A triangle inside a square, touching it at one corner: the region between them passes that corner
// twice. Its walk starts there and still goes on to its end, so the region is filled once, less the
// triangle, and the triangle once on its own.
TEST_F(ArrangementTest, ARegionPassingOneVertexTwiceIsTracedWhole)
{
    m_run.SetShaded(true);
    Add(0, 0, 0, 4, Model()); // first: the trace starts at the shared corner, inside the region
    Add(0, 4, 4, 4, Model());
    Add(4, 4, 4, 0, Model());
    Add(4, 0, 0, 0, Model());
    Add(0, 0, 2, 1, Model());
    Add(2, 1, 1, 2, Model());
    Add(1, 2, 0, 0, Model());
    AddItem(-5, -5, 5, 5, 0.0, kBlue);
    kvtest::AddItem(m_run, {{CPoint3d(0, 0, 1), CPoint3d(2, 1, 1), CPoint3d(1, 2, 1)}});
    m_run.GetItem(1)->colour = kRed;
    m_run.DrawArrangement();
    std::map<unsigned, double> areaByColour;
    for (const auto* pFill : m_out.Fills())
        areaByColour[pFill->colour.GetRGBA()] += FillArea(*pFill);
    EXPECT_EQ(m_out.Fills().size(), 2u);
    EXPECT_NEAR(areaByColour[kBlue.GetRGBA()], 16.0 - 1.5, 1e-9);
    EXPECT_NEAR(areaByColour[kRed.GetRGBA()], 1.5, 1e-9);
}

TEST_F(ArrangementTest, DanglingPiecesLeaveTheRegionsAndShowOnTop)
{
    m_run.SetShaded(true);
    AddRectangle(0, 0, 4, 4, Model());
    Add(0, 2, 2, 2, Model());                                                  // a visible edge ending inside
    Add(4, 2, 3, 2, m_run.GetSectionMarker(), false, kRed);                    // a section line ending inside
    Add(2, 4, 2, 3, m_run.GetSectionMarker(), true, kRed);                     // a hidden one
    Add(2, 0, 2, 1, m_run.GetFrameMarker(), true, CColor(255, 255, 255, 255)); // frame, hidden
    AddItem(0, 0, 4, 4, 0.0, kBlue);
    m_run.DrawArrangement();
    const auto fills = m_out.Fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NEAR(FillArea(*fills[0]), 16.0, 1e-9);
    // The sides stay cut where the dangling pieces met them.
    EXPECT_EQ(m_out.Strokes(), Sorted({"E 0,0 0,2", "E 0,2 0,4", "E 4,0 4,2", "E 4,2 4,4", "E 0,4 2,4",
                                       "E 2,4 4,4", "E 0,0 2,0", "E 2,0 4,0", "E 0,2 2,2", "S 3,2 4,2"}));
    EXPECT_EQ(m_run.GetLines().size(), 2u);
    // The section piece keeps its cut colour.
    for (const auto& call : m_out.calls)
    {
        if (call.kind == DrawingRecorder::Call::kSection)
        {
            EXPECT_EQ(call.colour, kRed);
        }
    }
}

TEST_F(ArrangementTest, WithEdgesOffAShadedPageIsOnlyFilled)
{
    m_options.SetRenderMode(2);
    m_options.SetEdgeDisplayMode(0);
    m_run.SetShaded(true);
    AddRectangle(0, 0, 4, 4, Model());
    Add(0, 2, 2, 2, Model());
    m_run.AddLine(CPoint3d(5, 5, 0), CPoint3d(6, 6, 0), kGreen, false);
    AddItem(0, 0, 4, 4, 0.0, kBlue);
    m_run.DrawArrangement();
    ASSERT_EQ(m_out.calls.size(), 1u);
    EXPECT_EQ(m_out.calls[0].kind, DrawingRecorder::Call::kFill);
}

TEST_F(ArrangementTest, ARegionWithoutAFaceUnderItIsNotFilled)
{
    m_run.SetShaded(true);
    AddRectangle(0, 0, 4, 4, Model());
    AddItem(10, 10, 12, 12, 0.0, kBlue);
    m_run.DrawArrangement();
    EXPECT_TRUE(m_out.Fills().empty());
    EXPECT_EQ(m_out.Strokes().size(), 4u);
}

// A region handed over the other way round still finds its inside.
TEST_F(ArrangementTest, RegionColourSamplesInsideEitherWinding)
{
    AddItem(0, 0, 4, 4, 0.0, kRed);
    for (double normalZ : {-1.0, 1.0})
    {
        std::vector<CVertex*> v;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 4.0}, {4.0, 4.0}, {4.0, 0.0}})
            v.push_back(new CVertex(CPoint3d(x, y, 0)));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < v.size(); ++i)
            edges.push_back(new CEdge(v[i], v[(i + 1) % v.size()], true));
        // The loop runs counter-clockwise about the normal: clockwise seen from the eye for -z.
        auto* pFace = new CFace(
            4, edges.data(),
            tavrel::geometry::CPlane(CPoint3d(0, 0, 0), tavrel::geometry::CUnitVector3d(0, 0, normalZ)));
        CColor colour;
        EXPECT_TRUE(m_run.GetRegionColor(pFace, colour)) << normalZ;
        EXPECT_EQ(colour, kRed);
        pFace->Erase();
        for (CEdge* pEdge : edges)
            pEdge->Erase();
    }
}

TEST_F(ArrangementTest, TheFrontItemIsTheNearestOneWhoseInsideHoldsThePoint)
{
    // Back plane at z 0, a nearer square with a hole at z 2, a tilted square rising to the right.
    AddItem(-10, -10, 10, 10, 0.0, kBlue);
    kvtest::AddItem(m_run, {{CPoint3d(0, 0, 2), CPoint3d(4, 0, 2), CPoint3d(4, 4, 2), CPoint3d(0, 4, 2)},
                            {CPoint3d(1, 1, 2), CPoint3d(1, 3, 2), CPoint3d(3, 3, 2), CPoint3d(3, 1, 2)}});
    m_run.GetItem(1)->colour = kRed;
    kvtest::AddItem(m_run, {{CPoint3d(5, 0, 0), CPoint3d(9, 0, 4), CPoint3d(9, 4, 4), CPoint3d(5, 4, 0)}});
    m_run.GetItem(2)->colour = kGreen;
    AddItem(-10, -10, 10, 10, 0.0, kBlack); // as deep as the first: the first wins
    struct Case
    {
        double x, y;
        int item; // -1: none
    };
    for (const Case c :
         {Case{0.5, 0.5, 1}, Case{2, 2, 0}, Case{-5, -5, 0}, Case{6, 2, 2}, Case{20, 0, -1}, Case{5.5, 2, 2}})
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        HlrItem* pItem = m_run.FindFrontItemAt(CPoint2d(c.x, c.y));
        EXPECT_EQ(pItem, c.item < 0 ? nullptr : m_run.GetItem(c.item));
    }
}

// Through the index kept over the items, the front item is the one asking every item gives: inside,
// on the edges and corners of items on a lattice (shared boxes and depths, so ties go to the first
// made), under items that cover many cells, and off them all.
TEST_F(ArrangementTest, TheFrontItemThroughTheIndexIsTheOneEveryItemGives)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pos(0, 30);
    std::uniform_int_distribution<int> size(1, 5);
    std::uniform_int_distribution<int> depth(0, 3);
    for (int i = 0; i < 300; ++i)
    {
        const double x = pos(random), y = pos(random);
        const double w = i % 60 == 0 ? 25 : size(random), h = i % 60 == 0 ? 20 : size(random);
        // The large ones lie flat, at the depths of smaller ones made before them.
        const double z0 = depth(random), z1 = i % 3 == 1 ? z0 + 1.0 : z0;
        kvtest::AddItem(m_run, {{CPoint3d(x, y, z0), CPoint3d(x + w, y, z0), CPoint3d(x + w, y + h, z1),
                                 CPoint3d(x, y + h, z1)}});
    }
    std::vector<CPoint2d> points;
    for (double x = -1.0; x <= 37.0; x += 0.5)
        for (double y = -1.0; y <= 37.0; y += 0.5)
            points.emplace_back(x, y);
    std::vector<HlrItem*> everyItem;
    for (const CPoint2d& p : points)
        everyItem.push_back(m_run.FindFrontItemAt(p));
    ASSERT_GT(std::count(everyItem.begin(), everyItem.end(), nullptr), 0);
    ASSERT_LT(std::count(everyItem.begin(), everyItem.end(), nullptr), static_cast<long>(points.size()) / 2);
    m_run.BuildItemIndex();
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_EQ(m_run.FindFrontItemAt(points[k]), everyItem[k]) << points[k].x << ", " << points[k].y;
    m_run.ReleaseItemIndex();
}

// Thousands of faces stacked over one point: the index's answer outgrows a search's first room, and
// the item in front is still the one asking every item gives.
TEST_F(ArrangementTest, TheFrontItemUnderThousandsOfStackedItemsIsTheOneEveryItemGives)
{
    for (int i = 0; i < 6000; ++i)
        kvtest::AddRect(m_run, 0.001 * (i % 7), 0.001 * (i % 5), 10.0 - 0.001 * (i % 3), 10.0,
                        (i * 37 % 6000) * 0.001);
    const CPoint2d points[] = {{5.0, 5.0}, {0.0035, 9.99}, {9.999, 0.0001}, {20.0, 20.0}};
    std::vector<HlrItem*> everyItem;
    for (const CPoint2d& p : points)
        everyItem.push_back(m_run.FindFrontItemAt(p));
    EXPECT_NE(everyItem[0], nullptr);
    EXPECT_EQ(everyItem[3], nullptr);
    m_run.BuildItemIndex();
    for (size_t k = 0; k < std::size(points); ++k)
        EXPECT_EQ(m_run.FindFrontItemAt(points[k]), everyItem[k]) << points[k].x << ", " << points[k].y;
    m_run.ReleaseItemIndex();
}

// Parts that touch a region's boundary, at a vertex or along a piece of an edge, are joined to it in
// the arrangement: the region's own walk goes round them, so they are never cut in again as holes.
// Each region is filled once, less what lies in front of it or is a hole of its face, in the colour of
// the face in front; a hole with nothing behind it stays unfilled.
TEST_F(ArrangementTest, PartsTouchingARegionLeaveItWithoutThemAndInItsOwnColour)
{
    using kvtest::Loop;
    struct Rect
    {
        double x0, y0, x1, y1;
    };
    struct Case
    {
        const char* name;
        std::vector<Loop> lines;      // closed polygons of visible edges
        std::vector<Loop> frontLoops; // the face in front (red): outer loop, then holes
        bool bBackground;             // a blue face behind everything
        double blue, red;             // filled areas expected by colour
        size_t fills;
        double areaTolerance = 1e-9;
    };
    const Loop square{CPoint3d(0, 0, 0), CPoint3d(6, 0, 0), CPoint3d(6, 6, 0), CPoint3d(0, 6, 0)};
    const auto rect = [](const Rect& r)
    {
        return Loop{CPoint3d(r.x0, r.y0, 0), CPoint3d(r.x1, r.y0, 0), CPoint3d(r.x1, r.y1, 0),
                    CPoint3d(r.x0, r.y1, 0)};
    };
    const Loop flush = rect({0, 2, 2, 4}); // shares a piece of the square's left side
    const Loop corner{CPoint3d(0, 0, 0), CPoint3d(2, 1, 0), CPoint3d(1, 2, 0)}; // shares its corner
    const Loop onSide{CPoint3d(3, 0, 0), CPoint3d(4, 1, 0), CPoint3d(3, 2, 0),
                      CPoint3d(2, 1, 0)};  // a vertex on its side
    const Loop apart = rect({4, 4, 5, 5}); // touches nothing
    // Just within the tolerance of the square's left side the part is joined to it; just beyond, it
    // is a part of its own cut out as a hole. Either way the square's fill leaves it out.
    const double tol = tavrel::geometry::g_lengthTolerance;
    const Loop near = rect({0.9 * tol, 2, 2, 4});
    const Loop beyond = rect({1.5 * tol, 2, 2, 4});
    const std::vector<Case> cases = {
        // A part in front of the square's face.
        {"piece in front", {square, flush}, {flush}, true, 32.0, 4.0, 2},
        {"corner in front", {square, corner}, {corner}, true, 34.5, 1.5, 2},
        {"vertex in front", {square, onSide}, {onSide}, true, 34.0, 2.0, 2},
        {"touching and apart in front", {square, flush, apart}, {flush}, true, 32.0, 4.0, 3},
        // The square's face with a hole touching its outer loop: over the background the hole shows
        // it, over nothing it stays empty.
        {"hole along a piece", {square, flush}, {square, flush}, true, 4.0, 32.0, 2},
        {"hole at the corner", {square, corner}, {square, corner}, true, 1.5, 34.5, 2},
        {"hole at a vertex", {square, onSide}, {square, onSide}, true, 2.0, 34.0, 2},
        {"hole along a piece, nothing behind", {square, flush}, {square, flush}, false, 0.0, 32.0, 1},
        {"hole at the corner, nothing behind", {square, corner}, {square, corner}, false, 0.0, 34.5, 1},
        {"within the tolerance", {square, near}, {near}, true, 32.0, 4.0, 2, 0.01},
        {"beyond the tolerance", {square, beyond}, {beyond}, true, 32.0, 4.0, 2, 0.01},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHlr run;
        DrawingRecorder out;
        run.SetOutput(&out);
        run.SetModes(false, true);
        run.SetShaded(true);
        run.SetView(&m_view);
        CBoundingBox2d page;
        page.Add(CPoint2d(-10, -10));
        page.Add(CPoint2d(10, 10));
        run.SetPageExtents(page);
        for (const Loop& loop : c.lines)
        {
            for (size_t i = 0; i < loop.size(); ++i)
            {
                const CPoint3d& a = loop[i];
                const CPoint3d& b = loop[(i + 1) % loop.size()];
                run.AddHlrEdge(run.GetArrangementVertex(a), run.GetArrangementVertex(b), Model(), false,
                               kBlack, false);
            }
        }
        if (c.bBackground)
            run.GetItem(kvtest::AddRect(run, -20, -20, 20, 20, 0.0))->colour = kBlue;
        std::vector<Loop> front = c.frontLoops;
        for (Loop& loop : front)
        {
            for (CPoint3d& p : loop)
                p.m_z = 1.0;
        }
        run.GetItem(kvtest::AddItem(run, front))->colour = kRed;
        run.DrawArrangement();

        std::map<unsigned, double> areaByColour;
        for (const auto* pFill : out.Fills())
            areaByColour[pFill->colour.GetRGBA()] += FillArea(*pFill);
        EXPECT_EQ(out.Fills().size(), c.fills);
        EXPECT_NEAR(areaByColour[kBlue.GetRGBA()], c.blue, c.areaTolerance);
        EXPECT_NEAR(areaByColour[kRed.GetRGBA()], c.red, c.areaTolerance);
    }
}

TEST_F(ArrangementTest, TracedFacesSplitIntoRegionsAndOutlines)
{
    AddRectangle(0, 0, 2, 2, Model());
    Add(2, 0, 3, 0, Model());
    Add(3, 0, 3, 2, Model());
    Add(3, 2, 2, 2, Model());
    AddRectangle(5, 5, 6, 6, Model());
    std::vector<CHlrEdge*> edges(m_run.GetHlrEdges().begin(), m_run.GetHlrEdges().end());
    std::vector<CFace*> regions, outlines;
    EXPECT_TRUE(m_run.TraceFaces(edges, regions, outlines));
    EXPECT_EQ(regions.size(), 3u);
    EXPECT_EQ(outlines.size(), 2u);
    for (CFace* pFace : regions)
        EXPECT_LE(pFace->GetNormal().m_z, 0.0);
    for (CFace* pFace : outlines)
        EXPECT_GT(pFace->GetNormal().m_z, 0.0);
    // Every edge bounds a region on one side and a region or an outline on the other.
    for (CHlrEdge* pEdge : edges)
        EXPECT_EQ(pEdge->CountEdgeUses(), 2);
    for (CFace* pFace : regions)
        pFace->Erase();
    for (CFace* pFace : outlines)
        pFace->Erase();
}

// A square cut in a T: the walk from the left region reaches the two on the right through the two
// pieces of the middle line. Which it traces first must follow the order the pieces were made in, not
// where the allocator put them: here the freed blocks the pieces take are handed out in another order
// each time.
TEST_F(ArrangementTest, RegionsAreTracedInTheSameOrderWhereverTheEdgesLie)
{
    const CPoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0},
                               {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {1, 1, 0}};
    const int pieces[][2] = {{7, 5}, {1, 7}, {7, 3}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}};
    std::mt19937 random(3);
    std::vector<std::pair<long, long>> first;
    for (int attempt = 0; attempt < 24; ++attempt)
    {
        CHlr run;
        CVertex* vertices[8];
        for (int i = 0; i < 8; ++i)
            vertices[i] = run.GetArrangementVertex(points[i]);
        void* blocks[7];
        for (void*& pBlock : blocks)
            pBlock = CSmallBlocks::AllocateForModel(sizeof(CHlrEdge));
        std::shuffle(std::begin(blocks), std::end(blocks), random);
        for (void* pBlock : blocks)
            CSmallBlocks::FreeForModel(pBlock, sizeof(CHlrEdge));
        for (const auto& piece : pieces)
            run.AddHlrEdge(vertices[piece[0]], vertices[piece[1]], Model(), false, kBlack, false);
        std::vector<CHlrEdge*> edges(run.GetHlrEdges().begin(), run.GetHlrEdges().end());
        std::vector<CFace*> regions, outlines;
        ASSERT_TRUE(run.TraceFaces(edges, regions, outlines));
        ASSERT_EQ(regions.size(), 3u);
        // Each region by the mean of its edges' midpoints, in tenths.
        std::vector<std::pair<long, long>> order;
        for (CFace* pFace : regions)
        {
            double x = 0.0, y = 0.0;
            int count = 0;
            std::unique_ptr<CEnumEdge> it(pFace->EnumEdges());
            CEdge* pEdge = nullptr;
            while (it && it->Next(pEdge))
            {
                x += pEdge->GetMidPoint().m_x;
                y += pEdge->GetMidPoint().m_y;
                ++count;
            }
            order.emplace_back(std::lround(10.0 * x / count), std::lround(10.0 * y / count));
        }
        for (auto* pList : {&regions, &outlines})
            for (CFace* pFace : *pList)
                pFace->Erase();
        if (attempt == 0)
            first = order;
        else
            EXPECT_EQ(order, first) << "attempt " << attempt;
    }
}

// A page of more regions than one thread colours: an output that takes a region of one loop as its
// corners gets what the region's face gives an output that takes faces, in the same order among the
// lines and the regions with holes, and one core gives the same as many.
TEST_F(ArrangementTest, ALargePageGivesTheSameRegionsAsLoopsOrFacesOnOneCoreOrMany)
{
    struct LoopRecorder : DrawingRecorder
    {
        int loopFills = 0;
        bool FillRegionLoop(CColor colour, const CPoint2d* corners, size_t count) override
        {
            calls.push_back(
                {Call::kFill, colour, false, {}, {}, {std::vector<CPoint2d>(corners, corners + count)}});
            ++loopFills;
            return true;
        }
    };
    // A grid of cells, each its own colour's face in front, inside a frame whose face lies behind:
    // the grid's outline is a hole of the frame's region.
    constexpr int kCells = 142;
    auto draw = [&](DrawingRecorder& out)
    {
        CHlr run;
        run.SetOutput(&out);
        run.SetModes(false, true);
        run.SetView(&m_view);
        run.SetShaded(true);
        CBoundingBox2d page;
        page.Add(CPoint2d(-10, -10));
        page.Add(CPoint2d(kCells + 10, kCells + 10));
        run.SetPageExtents(page);
        auto add = [&](double x0, double y0, double x1, double y1)
        {
            run.AddHlrEdge(run.GetArrangementVertex(CPoint3d(x0, y0, 0)),
                           run.GetArrangementVertex(CPoint3d(x1, y1, 0)), Model(), false, kBlack, false);
        };
        for (int i = 0; i <= kCells; ++i)
        {
            for (int j = 0; j < kCells; ++j)
            {
                add(j, i, j + 1, i);
                add(i, j, i, j + 1);
            }
        }
        add(-5, -5, kCells + 5, -5);
        add(kCells + 5, -5, kCells + 5, kCells + 5);
        add(kCells + 5, kCells + 5, -5, kCells + 5);
        add(-5, kCells + 5, -5, -5);
        run.GetItem(kvtest::AddRect(run, -5, -5, kCells + 5, kCells + 5, 0.0))->colour = kBlue;
        for (int x = 0; x < kCells; ++x)
        {
            for (int y = 0; y < kCells; ++y)
                run.GetItem(kvtest::AddRect(run, x, y, x + 1, y + 1, 1.0))->colour =
                    CColor(static_cast<unsigned char>(x), static_cast<unsigned char>(y), 100, 255);
        }
        run.BuildItemIndex();
        run.DrawArrangement();
    };
    DrawingRecorder faces;
    draw(faces);
    LoopRecorder loops, loopsOnOneCore;
    draw(loops);
    {
        OnOneCore oneCore;
        draw(loopsOnOneCore);
    }
    ASSERT_EQ(faces.Fills().size(), static_cast<size_t>(kCells * kCells + 1));
    // The frame's region, with its hole, still comes as a face.
    EXPECT_EQ(loops.loopFills, kCells * kCells);
    EXPECT_EQ(loopsOnOneCore.loopFills, kCells * kCells);
    for (const DrawingRecorder* pOther :
         {static_cast<const DrawingRecorder*>(&loops), static_cast<const DrawingRecorder*>(&loopsOnOneCore)})
    {
        ASSERT_EQ(pOther->calls.size(), faces.calls.size());
        for (size_t i = 0; i < faces.calls.size(); ++i)
        {
            const DrawingRecorder::Call& a = faces.calls[i];
            const DrawingRecorder::Call& b = pOther->calls[i];
            ASSERT_EQ(a.kind, b.kind) << i;
            ASSERT_EQ(a.colour, b.colour) << i;
            ASSERT_EQ(a.from, b.from) << i;
            ASSERT_EQ(a.to, b.to) << i;
            ASSERT_EQ(a.loops.size(), b.loops.size()) << i;
            for (size_t l = 0; l < a.loops.size(); ++l)
            {
                ASSERT_EQ(a.loops[l].size(), b.loops[l].size()) << i;
                for (size_t k = 0; k < a.loops[l].size(); ++k)
                {
                    ASSERT_EQ(a.loops[l][k].x, b.loops[l][k].x) << i;
                    ASSERT_EQ(a.loops[l][k].y, b.loops[l][k].y) << i;
                }
            }
        }
    }
}

// ---- diagnostics

TEST_F(ArrangementTest, DiagnosticsSelectTheFaceEdgeBehindAPieceThatBoundsNoRegion)
{
    std::vector<CVertex*> v{new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)),
                            new CVertex(CPoint3d(0, 1, 0))};
    std::vector<CEdge*> triangle{new CEdge(v[0], v[1], true), new CEdge(v[1], v[2], true),
                                 new CEdge(v[2], v[0], true)};
    auto* pFace =
        new CFace(3, triangle.data(),
                  tavrel::geometry::CPlane(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(0, 1, 0)));
    auto pModel = std::make_unique<CKorvantaModel>();

    // Only loose sources: nothing to select.
    Add(0, 0, 4, 0, Model());
    EXPECT_TRUE(m_run.SelectUnusedSourceEdge(pModel.get()));
    // A face's edge behind a piece that crosses another: the split leaves cleared entries behind.
    Add(2, -1, 2, 1, triangle[1]);
    m_run.DrawArrangement();
    EXPECT_LT(CountListedEdges(), static_cast<int>(m_run.GetHlrEdges().size()));
    EXPECT_FALSE(m_run.SelectUnusedSourceEdge(pModel.get()));
    EXPECT_TRUE(triangle[1]->IsSelected());
    EXPECT_FALSE(Model()->IsSelected());
    EXPECT_EQ(m_view.Count("Invalidate"), 1);
    EXPECT_EQ(m_run.CountFaces(), 0); // the list holds edges only

    pModel->GetSelectionSet().Clear(true);
    pFace->Erase();
    for (CEdge* pEdge : triangle)
        pEdge->Erase();
}

// ---- random arrangements

// Union length of pieces on integer points: pieces on one line are merged as intervals.
double UnionLength(const std::vector<Piece>& pieces)
{
    std::map<std::tuple<long, long, long>, std::vector<std::pair<double, double>>> lines;
    for (const Piece& p : pieces)
    {
        long dx = std::lround(p.x1 - p.x0), dy = std::lround(p.y1 - p.y0);
        if (dx == 0 && dy == 0)
            continue;
        const long g = std::gcd(std::labs(dx), std::labs(dy));
        dx /= g;
        dy /= g;
        if (dx < 0 || (dx == 0 && dy < 0))
        {
            dx = -dx;
            dy = -dy;
        }
        const long offset = dy * std::lround(p.x0) - dx * std::lround(p.y0);
        const double norm = std::hypot(dx, dy);
        double t0 = (p.x0 * dx + p.y0 * dy) / norm, t1 = (p.x1 * dx + p.y1 * dy) / norm;
        if (t1 < t0)
            std::swap(t0, t1);
        lines[{dx, dy, offset}].emplace_back(t0, t1);
    }
    double total = 0.0;
    for (auto& [key, intervals] : lines)
    {
        std::sort(intervals.begin(), intervals.end());
        double start = intervals[0].first, end = intervals[0].second;
        for (const auto& [a, b] : intervals)
        {
            if (a > end)
            {
                total += end - start;
                start = a;
            }
            end = std::max(end, b);
        }
        total += end - start;
    }
    return total;
}

TEST_F(ArrangementTest, RandomArrangementsKeepTheirLengthAndLeaveNoCrossing)
{
    for (unsigned seed : {1u, 2u, 3u, 7u, 42u, 1234u})
    {
        for (bool bShaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (bShaded ? " shaded" : ""));
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> coordinate(0, 8);
            std::uniform_int_distribution<int> choice(0, 9);
            CHlr run;
            DrawingRecorder out;
            run.SetOutput(&out);
            run.SetModes(false, true);
            run.SetShaded(bShaded);
            CBoundingBox2d page;
            page.Add(CPoint2d(0, 0));
            page.Add(CPoint2d(8, 8));
            run.SetPageExtents(page);
            if (bShaded)
            {
                run.AddPageFrame();
                const int index = kvtest::AddRect(run, -1, -1, 9, 9, 0.0);
                run.GetItem(index)->colour = kBlue;
            }
            std::vector<Piece> pieces;
            for (int i = 0; i < 40; ++i)
            {
                Piece p{double(coordinate(random)), double(coordinate(random)), 0, 0};
                switch (choice(random))
                {
                case 0: // zero length
                    p.x1 = p.x0;
                    p.y1 = p.y0;
                    break;
                case 1: // on the page frame
                    p.y0 = 0;
                    p.x1 = coordinate(random);
                    p.y1 = 0;
                    break;
                case 2: // repeating an earlier piece, or part of it, the other way round
                    if (!pieces.empty())
                    {
                        const Piece& q = pieces[random() % pieces.size()];
                        p = {q.x1, q.y1, (q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2};
                        if (std::fmod(p.x1, 1.0) != 0.0 || std::fmod(p.y1, 1.0) != 0.0)
                            p = {q.x1, q.y1, q.x0, q.y0};
                    }
                    break;
                default:
                    p.x1 = coordinate(random);
                    p.y1 = coordinate(random);
                }
                pieces.push_back(p);
                run.AddHlrEdge(run.GetArrangementVertex(CPoint3d(p.x0, p.y0, 0)),
                               run.GetArrangementVertex(CPoint3d(p.x1, p.y1, 0)), Model(), false, kBlack,
                               false);
            }
            run.DrawArrangement();

            // Dangling pieces of the shaded page come back as lines drawn on top: the same length.
            EXPECT_NEAR(out.StrokeLength(), UnionLength(pieces), 1e-6);
            std::vector<const DrawingRecorder::Call*> strokes;
            for (const auto& call : out.calls)
            {
                if (call.kind != DrawingRecorder::Call::kFill)
                    strokes.push_back(&call);
            }
            for (size_t i = 0; i < strokes.size(); ++i)
            {
                for (size_t j = i + 1; j < strokes.size(); ++j)
                {
                    CPoint3d at;
                    const int kind = tavrel::geometry::IntersectSegments(at, strokes[i]->from, strokes[i]->to,
                                                                         strokes[j]->from, strokes[j]->to,
                                                                         nullptr, nullptr);
                    EXPECT_EQ(kind & (tavrel::geometry::kHitAInterior | tavrel::geometry::kHitBInterior), 0)
                        << "strokes " << i << " and " << j << " cross or overlap";
                }
            }
            if (bShaded)
            {
                // The blue background fills the whole page once, whatever the pieces cut it into, but
                // for slivers too thin to hold a sample point two tolerances in from their sides.
                double filled = 0.0;
                for (const auto* pFill : out.Fills())
                    filled += FillArea(*pFill);
                EXPECT_NEAR(filled, 64.0, 1e-3);
            }
        }
    }
}
// Near-degenerate input: pieces about the tolerance long, ends jittered within it, nearly collinear
// runs and pieces along the page frame. The stage ends, draws nothing longer than it was given, and
// (under the sanitizers) touches nothing freed.
TEST_F(ArrangementTest, NearlyDegenerateArrangementsEnd)
{
    const double tol = tavrel::geometry::g_lengthTolerance;
    for (unsigned seed : {5u, 11u, 99u})
    {
        for (bool bShaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (bShaded ? " shaded" : ""));
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> grid(0, 4);
            std::uniform_real_distribution<double> jitter(-1.5 * tol, 1.5 * tol);
            std::uniform_int_distribution<int> choice(0, 3);
            CHlr run;
            DrawingRecorder out;
            run.SetOutput(&out);
            run.SetModes(false, true);
            run.SetShaded(bShaded);
            CBoundingBox2d page;
            page.Add(CPoint2d(0, 0));
            page.Add(CPoint2d(4, 4));
            run.SetPageExtents(page);
            if (bShaded)
            {
                run.AddPageFrame();
                run.GetItem(kvtest::AddRect(run, -1, -1, 5, 5, 0.0))->colour = kBlue;
            }
            double given = 0.0;
            for (int i = 0; i < 60; ++i)
            {
                double x0 = grid(random) + jitter(random), y0 = grid(random) + jitter(random);
                double x1 = grid(random) + jitter(random), y1 = grid(random) + jitter(random);
                switch (choice(random))
                {
                case 0: // about the tolerance long
                    x1 = x0 + 2 * jitter(random);
                    y1 = y0 + 2 * jitter(random);
                    break;
                case 1: // along the frame
                    y0 = jitter(random);
                    y1 = jitter(random);
                    break;
                case 2: // nearly collinear with the diagonal
                    y0 = x0 + jitter(random);
                    y1 = x1 + jitter(random);
                    break;
                default:
                    break;
                }
                CHlrEdge* pEdge = run.AddHlrEdge(run.GetArrangementVertex(CPoint3d(x0, y0, 0)),
                                                 run.GetArrangementVertex(CPoint3d(x1, y1, 0)), Model(),
                                                 false, kBlack, choice(random) == 0);
                if (pEdge != nullptr && !pEdge->m_bHidden)
                    given += std::hypot(x1 - x0, y1 - y0) + 4 * tol;
            }
            run.DrawArrangement();
            EXPECT_LE(out.StrokeLength(), given);
            for (const auto* pFill : out.Fills())
                EXPECT_FALSE(pFill->loops.empty());
        }
    }
}
} // namespace
