/*
 * Checks radius and diameter dimensions: the geometry of the leader, the text shown, the records
 * written and read, and what is drawn and picked. Several tests build a free dimension, which
 * holds its own copy of an arc, set its angle and leader length and compare the computed points.
 * Others attach it to an edge and follow that link through erasing, moving and storing. A leader
 * length has two readings throughout: from zero up it is a multiple of the radius, below zero it
 * is a distance outside the circle.
 */
#include "model/text/dimensionradial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/lengthformatter.h"
#include "model/entity/backreferencemanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/text.h"
#include "model/topology/arccurve.h"
#include "model/topology/edge.h"
#include "model/undo/undomanager.h"
#include "platform/text/fonts.h"
#include "tests/support/archivetesting.h"
#include "tests/support/dimensiontesting.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using tavrel::geometry::CArc3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Adds a way to make a dimension without an edge, so that expected points follow from the radius 2
// and an angle alone. The caller ends the returned object with Erase.
class DimensionRadialTest : public DimensionTestBase
{
protected:
    // A free dimension of an arc of radius 2 about the origin in z = 0.
    CDimensionRadial* NewFree(double start, double end, bool bDiameter = false)
    {
        auto* pDimension = new CDimensionRadial;
        // The vector (2, 0, 0) gives both the radius and the direction of angle 0, and the +z
        // normal makes angles grow the same way as in OnCircle. A change to either moves the
        // points the tests expect.
        pDimension->SetArc(CArc3d(CPoint3d(0, 0, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1), start, end));
        pDimension->SetDiameter(bDiameter);
        pDimension->SetFont(m_pStyle->GetFont(), false);
        return pDimension;
    }
};

// The centre is taken to be the origin, so this fits only arcs built about it in the plane z = 0.
CPoint3d OnCircle(double radius, double angle)
{
    return CPoint3d(radius * std::cos(angle), radius * std::sin(angle), 0);
}

// Each coordinate is compared by itself, so a failure shows which one is off; 1e-9 leaves room for
// the rounding of sines and cosines.
void ExpectNear(const CPoint3d& actual, const CPoint3d& expected)
{
    EXPECT_NEAR(actual.m_x, expected.m_x, 1e-9);
    EXPECT_NEAR(actual.m_y, expected.m_y, 1e-9);
    EXPECT_NEAR(actual.m_z, expected.m_z, 1e-9);
}

} // namespace

TEST_F(DimensionRadialTest, LeaderPoints)
{
    // An angle within the span is used as it stands. At 1.25 pi a quarter arc is missed, but the
    // opposite angle 0.25 pi lies on it, so L0 stays at 1.25 pi while L1 crosses over to the arc.
    // At 0.6 pi neither angle is on the arc: L1 stops at the end, and the point at radius 3 is
    // projected onto the ray at pi / 2, giving 3 * cos(0.1 pi), about 2.85.
    struct Case
    {
        const char* what;
        double end;
        double t;
        // With radius 2, a length of 0.5 puts L0 at 1 from the centre and 1.5 puts it at 3, while
        // -2.0 means 2 beyond the circle, so 2 + 2 = 4.
        double leader;
        CPoint3d L0, L1;
    } cases[] = {
        {"halfway", kPi / 2, kPi / 4, 0.5, OnCircle(1, kPi / 4), OnCircle(2, kPi / 4)},
        {"outside by 2", kPi / 2, kPi / 4, -2.0, OnCircle(4, kPi / 4), OnCircle(2, kPi / 4)},
        {"opposite span", kPi / 2, kPi + kPi / 4, 1.5, OnCircle(3, kPi + kPi / 4), OnCircle(2, kPi / 4)},
        {"past the end", kPi / 2, 0.6 * kPi, 1.5, OnCircle(3 * std::cos(0.1 * kPi), kPi / 2),
         OnCircle(2, kPi / 2)},
        {"before the start", kPi / 2, 1.9 * kPi, 1.5, OnCircle(3 * std::cos(0.1 * kPi), 0), OnCircle(2, 0)},
        {"full circle", 2 * kPi, 1.2 * kPi, 1.5, OnCircle(3, 1.2 * kPi), OnCircle(2, 1.2 * kPi)},
    };
    for (const Case& c : cases)
    {
        CDimensionRadial* pDimension = NewFree(0, c.end);
        pDimension->SetAngle(c.t);
        pDimension->SetLeaderLength(c.leader);
        CPoint3d L0, L1, L2;
        pDimension->GetLeaderPoints(L0, L1, L2);
        SCOPED_TRACE(c.what);
        ExpectNear(L0, c.L0);
        ExpectNear(L1, c.L1);
        // L2 is L1 mirrored through the centre, here the origin, so a change of sign is enough.
        // This holds for the quarter arcs too, where L2 is on the circle but not on the arc.
        ExpectNear(L2, CPoint3d(-L1.m_x, -L1.m_y, 0));
        pDimension->Erase();
    }
}

// The result of GetTextPlacement tells the two placements apart: false while the leader ends
// within the circle, true once it ends outside.
TEST_F(DimensionRadialTest, DiameterInsideTheCircleCentresItsText)
{
    CDimensionRadial* pDimension = NewFree(0, 2 * kPi, true);
    pDimension->SetAngle(0.3);
    // The length 0.0 puts the text at the centre, and 1.0 puts it exactly on the circle, which
    // still counts as inside.
    for (double leader : {0.0, 0.5, 1.0})
    {
        pDimension->SetLeaderLength(leader);
        CPoint3d T;
        int alignment = 0, justification = 0;
        EXPECT_FALSE(pDimension->GetTextPlacement(&m_view, T, alignment, justification));
        EXPECT_EQ(alignment, 4);
        ExpectNear(T, OnCircle(2 * leader, 0.3));
    }
    // Beyond the circle the text stands beside the leader's end, one text height on.
    pDimension->SetLeaderLength(1.5);
    CPoint3d T;
    int alignment = 0, justification = 0;
    EXPECT_TRUE(pDimension->GetTextPlacement(&m_view, T, alignment, justification));
    // Alignment 3 anchors the text at the middle of its left edge, where 4 anchors it at its
    // centre.
    EXPECT_EQ(alignment, 3);
    EXPECT_EQ(justification, 0);
    const CPoint3d L0 = OnCircle(3, 0.3);
    ExpectNear(T, L0 + CVector3d(pDimension->GetTextHeight(&m_view, L0), 0, 0));
    pDimension->Erase();
}

// The value is measured under the view's current transformation, so each push needs its pop before
// the next step; a scale left behind would change the later values.
TEST_F(DimensionRadialTest, ValueFollowsEvenScalingAndShowsItsPrefix)
{
    m_pStyle->SetShowPrefix(false);
    CDimensionRadial* pDimension = NewFree(0, kPi);
    const std::string radius = CLengthFormatter().Format(2.0).ToUTF8();
    EXPECT_EQ(pDimension->GetValueText(&m_view, nullptr).ToUTF8(), radius);
    // Equal factors in x and y keep a circle in z = 0 round, so the radius 2 reads as 4. The z
    // factor has no effect in that plane.
    m_view.PushTransform(CTransformation::Scaling(2, 2, 1), false);
    EXPECT_EQ(pDimension->GetValueText(&m_view, nullptr).ToUTF8(), CLengthFormatter().Format(4.0).ToUTF8());
    m_view.PopTransform(false);
    // Stretched along x alone the arc becomes part of an ellipse, which has no single radius to
    // show.
    m_view.PushTransform(CTransformation::Scaling(2, 1, 1), false);
    EXPECT_EQ(pDimension->GetValueText(&m_view, nullptr).ToUTF8(), "?");
    m_view.PopTransform(false);
    pDimension->SetDiameter(true);
    m_pStyle->SetShowPrefix(true);
    CString prefix;
    prefix.LoadString(21441);
    // With an empty prefix the comparison below could pass without a prefix being shown at all.
    ASSERT_FALSE(prefix.IsEmpty());
    // No scale is in force any more: this 4.0 is the diameter, 2 * 2.
    EXPECT_EQ(pDimension->GetValueText(&m_view, nullptr).ToUTF8(),
              prefix.ToUTF8() + CLengthFormatter().Format(4.0).ToUTF8());
    pDimension->Erase();
}

// For a point beyond the circle the third argument picks the stored form. At 5 from the centre,
// false gives the distance -(5 - 2) = -3 and true gives the multiple 5 / 2 = 2.5.
TEST_F(DimensionRadialTest, SetLeaderPointBeyondTheArcStoresADistance)
{
    CDimensionRadial* pDimension = NewFree(0, kPi);
    pDimension->SetLeaderPoint(OnCircle(5, 0.5), true, false);
    EXPECT_NEAR(pDimension->GetAngle(), 0.5, 1e-9);
    EXPECT_NEAR(pDimension->GetLeaderLength(), -3.0, 1e-9);
    pDimension->SetLeaderPoint(OnCircle(5, 0.5), false, true);
    EXPECT_NEAR(pDimension->GetLeaderLength(), 2.5, 1e-9);
    // Inside the circle the multiple is stored even with the flag false: 1 / 2 = 0.5.
    pDimension->SetLeaderPoint(OnCircle(1, 0.5), false, false);
    EXPECT_NEAR(pDimension->GetLeaderLength(), 0.5, 1e-9);
    pDimension->Erase();
}

TEST_F(DimensionRadialTest, ErasedEdgeLeavesAFreeCopyThatKeepsDrawing)
{
    std::vector<CEdge*> edges;
    BuildArc(2.0, 0.0, kPi / 2, 4, edges);
    auto* pDimension = new CDimensionRadial(edges[0]);
    pDimension->SetAngle(kPi / 4);
    pDimension->SetLeaderLength(1.5);
    EXPECT_TRUE(pDimension->IsAssociative());
    // Taken while the edge still supplies the arc, to be compared with the points computed from
    // the copy.
    CPoint3d before[3];
    pDimension->GetLeaderPoints(before[0], before[1], before[2]);
    // Only the notice is sent. The edge object itself lives on, so it can still be looked up in
    // the manager below and erased at the end.
    CEntity::NotifyBackReferences(edges[0], kBackReferenceErased, nullptr);
    EXPECT_EQ(pDimension->GetArcEdge(), nullptr);
    EXPECT_FALSE(pDimension->IsAssociative());
    EXPECT_FALSE(m_pModel->GetBackReferenceManager()->HasReference(edges[0], pDimension));
    CPoint3d after[3];
    pDimension->GetLeaderPoints(after[0], after[1], after[2]);
    for (int i = 0; i < 3; ++i)
        ExpectNear(after[i], before[i]);
    pDimension->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(DimensionRadialTest, MovedAloneTheLeaderFollowsWhileAFreeArcKeepsItsPlace)
{
    // A free dimension moves with its arc copy: angle and leader stay.
    CDimensionRadial* pFree = NewFree(0, kPi);
    pFree->SetAngle(0.5);
    pFree->SetLeaderLength(1.5);
    // Through CEntity the name lookup starts in the base class, while the attached dimension below
    // is moved by the form with three arguments.
    static_cast<CEntity*>(pFree)->Transform(CTransformation::Translation(CVector3d(3, 0, 0)));
    EXPECT_EQ(pFree->GetArc().m_centre, CPoint3d(3, 0, 0));
    EXPECT_NEAR(pFree->GetAngle(), 0.5, 1e-9);
    EXPECT_NEAR(pFree->GetLeaderLength(), 1.5, 1e-9);
    pFree->Erase();
    // Attached to an edge that stays, the leader's end moves and the angle and length follow it.
    std::vector<CEdge*> edges;
    BuildArc(2.0, 0.0, kPi / 2, 4, edges);
    auto* pAttached = new CDimensionRadial(edges[0]);
    pAttached->SetAngle(kPi / 4);
    pAttached->SetLeaderLength(1.5);
    // The turn is about the arc's centre, so the leader's end stays at radius 3 and the length at
    // 1.5. The new angle, pi / 4 + pi / 8 = 3 pi / 8, is still within the quarter arc.
    const CTransformation turn =
        CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), kPi / 8);
    pAttached->Transform(turn, 0, 2);
    EXPECT_NEAR(pAttached->GetAngle(), 3 * kPi / 8, 1e-9);
    EXPECT_NEAR(pAttached->GetLeaderLength(), 1.5, 1e-9);
    pAttached->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

// The mark changes just the next store, which writes the arc in place of the edge and clears the
// mark. In memory the dimension keeps its edge.
TEST_F(DimensionRadialTest, MarkedDetachWritesTheArcOnceAndStaysAttached)
{
    std::vector<CEdge*> edges;
    BuildArc(2.0, 0.0, kPi / 2, 4, edges);
    auto* pDimension = new CDimensionRadial(edges[0]);
    pDimension->SetAngle(0.5);
    pDimension->SetLeaderLength(1.5);
    FileVersionScope scope(KORVANTA7_0);
    const Bytes attached = Store([&](CArchive& ar) { pDimension->Serialize(ar); });
    // The empty set leaves the edge outside it, which is what makes the dimension due for
    // detaching.
    pDimension->DetachOutside(CEntitySet(), true);
    const Bytes detached = Store([&](CArchive& ar) { pDimension->Serialize(ar); });
    EXPECT_EQ(pDimension->GetArcEdge(), edges[0]);
    EXPECT_FALSE(pDimension->IsWriteDetached());
    EXPECT_EQ(Store([&](CArchive& ar) { pDimension->Serialize(ar); }), attached);
    // Detached: the base, no edge, the leader and the arc the edge has.
    CArc3d arc = pDimension->GetArc();
    // The qualified call bypasses virtual dispatch and writes the base part alone.
    Bytes expected = Store([&](CArchive& ar) { pDimension->CDimension::Serialize(ar); });
    ByteWriter w;
    // A null edge, the angle, the leader length and the diameter flag.
    w.Null().F64(0.5).F64(1.5).U8(0);
    Append(expected, w.Bytes());
    Append(expected, Store([&](CArchive& ar) { SerializeArc3d(ar, arc, true); }));
    EXPECT_EQ(detached, expected);
    pDimension->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(DimensionRadialTest, HandBuiltRecordsOfSchemasOneAndTwo)
{
    for (UINT s : {1u, 2u})
    {
        ByteWriter w;
        w.U8(0).U8(0).U8(0).U8(0).Str("r"); // the base of schema 0: a colour and the text
        w.Null().F64(0.25).F64(-1.5).U8(1);
        // Centre, normal, the radius vector whose length gives the radius 3, then both angles.
        // Schema 2 adds a second radius vector at right angles to the first.
        w.Point(1, 2, 0).Point(0, 0, 1).Point(3, 0, 0).F64(0).F64(kPi);
        if (s >= 2)
            w.Point(0, 3, 0);
        SchemaScope schemas({{RUNTIME_CLASS(CDimensionRadial), s}});
        CDimensionRadial dimension;
        Load(w.Bytes(), [&](CArchive& ar) { dimension.Serialize(ar); });
        SCOPED_TRACE(s);
        EXPECT_EQ(dimension.GetText().ToUTF8(), "r");
        EXPECT_EQ(dimension.GetArcEdge(), nullptr);
        EXPECT_EQ(dimension.GetAngle(), 0.25);
        EXPECT_EQ(dimension.GetLeaderLength(), -1.5);
        EXPECT_TRUE(dimension.IsDiameter());
        const CArc3d arc = dimension.GetArc();
        EXPECT_EQ(arc.m_centre, CPoint3d(1, 2, 0));
        EXPECT_NEAR(arc.m_radius, 3.0, 1e-9);
        EXPECT_NEAR(arc.m_endAngle, kPi, 1e-12);
        Bytes cut = w.Bytes();
        // Five bytes are less than one double, so the record breaks off inside its last number and
        // the read has to fail.
        cut.resize(cut.size() - 5);
        EXPECT_TRUE(LoadFails(cut, [&](CArchive& ar) { CDimensionRadial().Serialize(ar); }));
    }
}

// Angle pi / 2 and length 1.5 give L0 = (0, 3), L1 = (0, 2) and L2 = (0, -2). The whole figure
// lies along x = 0, which makes it easy to sample beside it.
TEST_F(DimensionRadialTest, DrawnLeaderAndArrowLandOnTheArc)
{
    GLTestView view(160, 160);
    KV_REQUIRE_GL(view);
    CViewDefinition definition;
    LookAt(view, definition, CPoint3d(0, 0, 12), CPoint3d(0, 0, 0));
    CDimensionRadial* pDimension = NewFree(0, 2 * kPi, true);
    pDimension->SetAngle(kPi / 2);
    pDimension->SetLeaderLength(1.5);
    pDimension->SetArrowType(kAArrowClosed);
    const CColor white(255, 255, 255, 255);
    view.BeginFrame(white);
    pDimension->Draw(&view);
    CPoint3d L0, L1, L2;
    pDimension->GetLeaderPoints(L0, L1, L2);
    auto inkNear = [&](const CPoint3d& p) { return InkNear(view, p, white); };
    // The diameter line across the circle (this view draws no text, so no gap opens), the arrows inside
    // both of its ends, the leader out to L0, and nothing beside the line.
    EXPECT_TRUE(inkNear(CPoint3d(0, 0, 0)));
    // The samples sit 0.7 of the arrow size back from each tip and 0.2 to the side, off the line
    // itself. The signs differ because the two arrows point in opposite directions.
    const double size = 0.75 * pDimension->GetTextHeight(&view, L1);
    EXPECT_TRUE(inkNear(L1 + CVector3d(0.2 * size, -0.7 * size, 0)));
    EXPECT_TRUE(inkNear(L2 + CVector3d(-0.2 * size, 0.7 * size, 0)));
    EXPECT_TRUE(inkNear(L1 + (L0 - L1) * 0.5));
    EXPECT_FALSE(inkNear(CPoint3d(1, 0, 0)));
    EXPECT_FALSE(inkNear(CPoint3d(-1, 1, 0)));

    RecordingPickHelper helper(&view);
    helper.answers.isElementVisible = [](CDrawingElement*) { return true; };
    helper.answers.pickMethod = kPickPoint;
    helper.answers.testSegment = [&](const CPoint3d& a, const CPoint3d& b)
    {
        // Hit when the pixel (80, 40), on the leader between the circle and L0, lies on the segment.
        CPoint3d sa, sb;
        view.ModelToScreen(a, &sa);
        view.ModelToScreen(b, &sb);
        const double x = 80, y = 40;
        const double len = std::hypot(sb.m_x - sa.m_x, sb.m_y - sa.m_y);
        // The parameter t is where the pixel projects onto the segment, 0 at its start and 1 at
        // its end. A segment seen as a single point gives 0 / 0, and that NaN fails the range test
        // and counts as a miss.
        const double t = ((x - sa.m_x) * (sb.m_x - sa.m_x) + (y - sa.m_y) * (sb.m_y - sa.m_y)) / (len * len);
        const double px = sa.m_x + t * (sb.m_x - sa.m_x), py = sa.m_y + t * (sb.m_y - sa.m_y);
        return t >= 0 && t <= 1 && std::hypot(px - x, py - y) < 2 ? 1 : 0;
    };
    // With point tests missing, a hit must come from a segment.
    helper.answers.testPoint = [](const CPoint3d&) { return 0; };
    EXPECT_EQ(pDimension->Pick(helper), 1);
    helper.answers.testSegment = [](const CPoint3d&, const CPoint3d&) { return 0; };
    EXPECT_EQ(pDimension->Pick(helper), 0);
    pDimension->Erase();
}
