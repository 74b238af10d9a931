/*
 * Checks linear dimensions from measured value to pixels: directions, text placement, extension
 * lines, records of several schemas, followed entities, transformation, validity, picking and
 * drawing. A dimension holds two point references, either free points or bound to vertices and
 * edges, and GetLocalGeometry turns them into a frame and six local points. Style and options are
 * read when a method runs, so tests change them between calls on the same dimension. A test that
 * owns both erases the dimension before the edges and vertices it refers to.
 */
#include "model/text/dimensionlinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/lengthformatter.h"
#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/entity/backreferencemanager.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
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

using namespace kvtest;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

class DimensionLinearTest : public DimensionTestBase
{
protected:
    // Both ends are given as coordinates, so the dimension follows no entity. The caller has to
    // erase it or add it to a component.
    CDimensionLinear* NewFree(const CPoint3d& a, const CPoint3d& b)
    {
        auto* pDimension = new CDimensionLinear(CPointRef(a), CPointRef(b));
        pDimension->SetFont(m_pStyle->GetFont(), false);
        return pDimension;
    }

    // Points 2 and 3 are the ends of the dimension line. The length is taken in the local frame,
    // so no view transformation enters it.
    static double LineLength(CDimensionLinear* pDimension)
    {
        CTransformation frame;
        CPoint3d points[6];
        pDimension->GetLocalGeometry(frame, points);
        return points[2].Distance(points[3]);
    }
};

// Expected values pass through the same formatter as the dimension's text, so the tests do not
// depend on how a length is written.
std::string Formatted(double length)
{
    return CLengthFormatter().Format(length).ToUTF8();
}

} // namespace

// From (1, 1, 0) to (4, 5, 2) the points differ by 3, 4 and 2. The plane's normal is z, so the 2
// is dropped: direction 0 measures 5 (3 and 4 combined), direction 1 the 3 along x and direction 2
// the 4 along y.
TEST_F(DimensionLinearTest, DirectionsMeasureTheInPlaneSpan)
{
    CDimensionLinear* pDimension = NewFree(CPoint3d(1, 1, 0), CPoint3d(4, 5, 2));
    double lengths[3];
    for (int direction : {0, 1, 2})
    {
        pDimension->SetMeasureDirection(direction);
        lengths[direction] = LineLength(pDimension);
        // Without a view the text holds the unscaled length, the same one the local geometry
        // gives.
        EXPECT_EQ(pDimension->GetValueText(nullptr, nullptr).ToUTF8(), Formatted(lengths[direction]));
    }
    EXPECT_NEAR(lengths[0], 5.0, 1e-9);
    EXPECT_NEAR(lengths[1], 3.0, 1e-9);
    EXPECT_NEAR(lengths[2], 4.0, 1e-9);
    // A point straight above the other along the normal spans nothing in the plane.
    pDimension->SetSecondPointRef(CPointRef(CPoint3d(1, 1, 7)));
    pDimension->SetMeasureDirection(0);
    EXPECT_EQ(LineLength(pDimension), 0.0);
    EXPECT_EQ(pDimension->GetValueText(nullptr, nullptr).ToUTF8(), Formatted(0.0));
    pDimension->Erase();
}

// The points are 1/3 apart and the view scales by 2, so the text must read 2/3. That value has no
// exact short form, which is why the formatter puts its marker in front.
TEST_F(DimensionLinearTest, ValueIsTheLengthAsDrawnWithoutTheApproximateMarkerUnlessShown)
{
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(1.0 / 3.0, 0, 0));
    m_view.PushTransform(CTransformation::Scaling(2.0), false);
    const std::string exact = Formatted(2.0 / 3.0);
    // The substr(2) below removes exactly these two characters; without the marker it would cut
    // into the number.
    ASSERT_EQ(exact.rfind("~ ", 0), 0u) << "the formatter marks the inexact value";
    m_pStyle->SetShowNonAssociative(true);
    EXPECT_EQ(pDimension->GetValueText(&m_view, nullptr).ToUTF8(), exact);
    m_pStyle->SetShowNonAssociative(false);
    EXPECT_EQ(pDimension->GetValueText(&m_view, nullptr).ToUTF8(), exact.substr(2));
    m_view.PopTransform(false);
    pDimension->Erase();
}

// Positions 0 and 2 put the text above and below the line whatever the side. Positions 3 and 4
// depend on the sign of the offset: 3 lies away from the measured points, so offset -2 turns it
// from +3 to -3 pixels, and 4 lies towards them. Position 1 centres the text and breaks the line,
// and the unknown 9 behaves like 1.
TEST_F(DimensionLinearTest, TextPositionsPlaceTheAlignedText)
{
    struct Case
    {
        int position;
        double offset;
        int alignment;
        double dy; // T - P along y, in pixels
        bool bBroken;
    } cases[] = {
        {0, 2, 1, 3, false},  {1, 2, 4, 0, true},    {2, 2, 7, -3, false}, {3, 2, 1, 3, false},
        {4, 2, 7, -3, false}, {3, -2, 7, -3, false}, {4, -2, 1, 3, false}, {9, 2, 4, 0, true},
    };
    // With width 1 the distance is 0.5 + 2 = 2.5 pixels, rounded to the 3 in the table. Another
    // width would change the expected numbers.
    m_pStyle->SetLineWidth(1);
    m_pStyle->SetKeepTextReadable(false);
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    pDimension->SetTextAligned(true);
    for (const Case& c : cases)
    {
        pDimension->SetTextPosition(c.position);
        pDimension->SetOffset(c.offset);
        CPoint3d T;
        int alignment = 4, justification = 0;
        const bool bBroken = pDimension->GetTextPlacement(&m_view, T, alignment, justification);
        SCOPED_TRACE(testing::Message() << c.position << " " << c.offset);
        EXPECT_EQ(bBroken, c.bBroken);
        EXPECT_EQ(alignment, c.alignment);
        EXPECT_EQ(justification, 1);
        // Three pixels: half the line width, two, rounded.
        EXPECT_NEAR(T.m_x, 5.0, 1e-9);
        // Pixels become model units here: at 0.1 units per pixel, offset 2 with +3 pixels gives y
        // = 2.3. The x above is the middle of 0 and 10.
        EXPECT_NEAR(T.m_y, c.offset + c.dy * m_view.answers.modelPerPixel, 1e-9);
    }
    pDimension->Erase();
}

// Only the sign of the argument counts: -5 becomes -1, 7 becomes 1 and 0 stays 0.
TEST_F(DimensionLinearTest, TextOutsideTakesOnlyThreeValues)
{
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    pDimension->SetTextOutside(-1);
    EXPECT_EQ(pDimension->GetTextOutsideValue(), -1.0);
    pDimension->SetTextOutside(-5);
    EXPECT_EQ(pDimension->GetTextOutsideValue(), -1.0);
    pDimension->SetTextOutside(7);
    EXPECT_EQ(pDimension->GetTextOutsideValue(), 1.0);
    EXPECT_EQ(pDimension->GetTextOutside(), 1);
    pDimension->SetTextOutside(0);
    EXPECT_EQ(pDimension->GetTextOutside(), 0);
    pDimension->Erase();
}

// With h as a quarter of the text height, an extension line starts h / 2 from its point and runs h
// past the dimension line. For a text height of 0.8 and offset 1 that is from y = 0.1 to 1.2. At
// offset 0 the gap and the overrun both vanish and the line shrinks to its point.
TEST_F(DimensionLinearTest, ExtensionLinesStartClearOfThePointsExceptAtOffsetZero)
{
    // No edge effects that would widen the gap at the measured points.
    m_options.SetJitterEdges(false);
    m_options.SetDrawSilhouettes(false);
    m_options.SetExtendLines(false);
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    // Measured at the middle of the dimension line for offset 1. The pass with offset 0 does not
    // use h.
    const double h = pDimension->GetTextHeight(&m_view, CPoint3d(2, 1, 0)) * 0.25;
    for (double offset : {1.0, 0.0})
    {
        pDimension->SetOffset(offset);
        m_view.ClearLog();
        pDimension->DrawDimension(&m_view, true);
        const std::vector<ViewCall> vertices = m_view.log.CallsOf("Vertex");
        // The extension lines are drawn first, two vertices each. The dimension line and its
        // arrows may add more after them, so the count is only a lower bound.
        ASSERT_GE(vertices.size(), 4u);
        const double gap = offset != 0.0 ? h * 0.5 : 0.0;
        const double over = offset != 0.0 ? h : 0.0;
        EXPECT_EQ(vertices[0].args, FormatPoint(CPoint3d(0, gap, 0))) << offset;
        EXPECT_EQ(vertices[1].args, FormatPoint(CPoint3d(0, offset + over, 0))) << offset;
        EXPECT_EQ(vertices[2].args, FormatPoint(CPoint3d(4, gap, 0))) << offset;
        EXPECT_EQ(vertices[3].args, FormatPoint(CPoint3d(4, offset + over, 0))) << offset;
        EXPECT_EQ(m_view.TransformDepth(), 0);
    }
    pDimension->Erase();
}

// The original differs from the style in its text position, 3 against 0, so the value in the copy
// tells whether it came from the record or from the style.
TEST_F(DimensionLinearTest, RoundTripsInEveryFileVersion)
{
    CDimensionLinear original(CPointRef(CPoint3d(1, 2, 3)), CPointRef(CPoint3d(4, 6, 3)));
    original.SetText(u"<> mm");
    original.SetMeasureDirection(2);
    original.SetOffset(-1.5);
    original.SetTextOutside(1);
    original.SetTextPosition(3);
    // The axis has to lie in the plane of the dimension; both points share z = 3, and y is
    // perpendicular to the z normal.
    original.SetXAxis(CUnitVector3d(0, 1, 0));
    m_pStyle->SetTextPosition(0);
    for (int version : kFileVersions)
    {
        FileVersionScope scope(version);
        const Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(&original); });
        CDimensionLinear* pCopy = nullptr;
        // ReadObject creates a new dimension, which the test owns and erases at the end of each
        // pass.
        Load(bytes, [&](CArchive& ar)
             { pCopy = static_cast<CDimensionLinear*>(ar.ReadObject(RUNTIME_CLASS(CDimensionLinear))); });
        ASSERT_NE(pCopy, nullptr);
        SCOPED_TRACE(version);
        EXPECT_EQ(pCopy->GetText().ToUTF8(), "<> mm");
        EXPECT_EQ(pCopy->GetFirstPoint(), CPoint3d(1, 2, 3));
        EXPECT_EQ(pCopy->GetSecondPoint(), CPoint3d(4, 6, 3));
        EXPECT_EQ(pCopy->GetXAxis(), CUnitVector3d(0, 1, 0));
        EXPECT_EQ(pCopy->GetMeasureDirection(), 2);
        EXPECT_EQ(pCopy->GetOffset(), -1.5);
        // Schemas 4 and below drop the text side; before version 6 the style gives the text position.
        EXPECT_EQ(pCopy->GetTextOutsideValue(), version >= KORVANTA6_0 ? 1.0 : 0.0);
        EXPECT_EQ(pCopy->GetTextPosition(), version >= KORVANTA6_0 ? 3 : 0);
        // Written again in the same version, the record is the same byte for byte (older forms drop
        // the text side, so only their length stays).
        const Bytes again = Store([&](CArchive& ar) { ar.WriteObject(pCopy); });
        if (version >= KORVANTA6_0)
            EXPECT_EQ(again, bytes);
        else
            EXPECT_EQ(again.size(), bytes.size());
        pCopy->Erase();
    }
}

// Builds the record for a given schema field by field. Schemas above 1 begin with the base part,
// schema 0 has two nulls in place of the points, schemas up to 3 store an angle and later ones the
// axis itself, and the text side follows only above schema 2.
TEST_F(DimensionLinearTest, HandBuiltRecordsOfOlderSchemas)
{
    const double angle = 3.14159265358979323846 / 2;
    auto record = [&](UINT s)
    {
        ByteWriter w;
        if (s > 1)
            w.U8(0).U8(0).U8(0).U8(0).Str("t"); // the base of schema 0: a colour and the text
        // Two nulls load as references of type none. The other branch writes the same run of
        // fields twice, once for each measured point, with only the coordinates different.
        if (s == 0)
            w.Null().Null();
        else
            w.I32(1)
                .I32(4)
                .Point(1, 0, 0)
                .Null()
                .Null()
                .I32(0)
                .I32(0)
                .I32(1)
                .I32(4)
                .Point(5, 0, 0)
                .Null()
                .Null()
                .I32(0)
                .I32(0);
        w.Point(0, 0, 1);
        // The angle is a quarter turn, so it carries the plane's x axis onto its y axis, which is
        // what the check below expects.
        if (s <= 3)
            w.F64(angle);
        else
            w.Point(0, 1, 0);
        // The measure direction, then the offset. In schema 0 the offset is the last field.
        w.I32(1).F64(2.5);
        if (s > 2)
            w.F64(1.0);
        return w.Bytes();
    };
    // None of these records holds a text position, so the 2 found after loading must come from the
    // style.
    m_pStyle->SetTextPosition(2);
    // These schemas take each branch of the builder both ways: 0 has neither base nor points, 3 is
    // the last with an angle and 4 the first with an axis.
    for (UINT s : {0u, 3u, 4u})
    {
        SchemaScope schemas({{RUNTIME_CLASS(CDimensionLinear), s}});
        CDimensionLinear dimension;
        Load(record(s), [&](CArchive& ar) { dimension.Serialize(ar); });
        SCOPED_TRACE(s);
        EXPECT_EQ(dimension.GetText().ToUTF8(), s > 1 ? "t" : "");
        EXPECT_EQ(dimension.GetFirstPointRef().GetType(), s == 0 ? kPointRefNone : kPointRefPlain);
        if (s != 0)
        {
            EXPECT_EQ(dimension.GetSecondPoint(), CPoint3d(5, 0, 0));
        }
        EXPECT_EQ(dimension.GetNormal(), CUnitVector3d(0, 0, 1));
        // The angle of older records turns the plane's own x axis.
        const CTransformation plane(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
        EXPECT_TRUE(dimension.GetXAxis().IsEqual(s <= 3 ? plane.GetYAxis() : CUnitVector3d(0, 1, 0), 1e-9));
        EXPECT_EQ(dimension.GetMeasureDirection(), 1);
        EXPECT_EQ(dimension.GetOffset(), 2.5);
        EXPECT_EQ(dimension.GetTextOutsideValue(), 0.0)
            << "a side of 1.0 read from schemas 3 and 4 is dropped";
        EXPECT_EQ(dimension.GetTextPosition(), 2);
        Bytes cut = record(s);
        // Each of the three records ends in an eight-byte double. Removing three bytes leaves five
        // of them, so the last read has to fail.
        cut.resize(cut.size() - 3);
        EXPECT_TRUE(LoadFails(cut, [&](CArchive& ar) { CDimensionLinear().Serialize(ar); }));
    }
}

// Once the first vertex is replaced by the second, both references name the same vertex and
// nothing is left to measure. The dimension then leaves its component and gives up its back
// reference, so the test must not erase it again.
TEST_F(DimensionLinearTest, CoincidentPointsAfterAMergeEraseTheDimension)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pA = new CVertex(CPoint3d(0, 0, 0));
    auto* pB = new CVertex(CPoint3d(3, 0, 0));
    auto* pEdge = new CEdge(pA, pB, false);
    auto* pDimension = new CDimensionLinear(CPointRef(pA), CPointRef(pB));
    pRoot->AddElement(pDimension);
    // Finding it once beforehand makes the later count of 0 a removal and not an element that was
    // never added.
    ASSERT_EQ(std::count(pRoot->GetElements().begin(), pRoot->GetElements().end(), pDimension), 1);
    // The first vertex merges into the second: both points are now one.
    CEntity::NotifyBackReferences(pA, CPointRef::kEventReplaced, pB);
    EXPECT_EQ(std::count(pRoot->GetElements().begin(), pRoot->GetElements().end(), pDimension), 0);
    EXPECT_FALSE(m_pModel->GetBackReferenceManager()->HasReference(pB, pDimension));
    pEdge->Erase();
}

// One entity may serve both points, so a notification has to update both references and not stop
// at the first match. This dimension starts with coinciding points, belongs to no component and
// survives the replacement.
TEST_F(DimensionLinearTest, NoReferenceStaysOnAnErasedOrReplacedEntity)
{
    auto* pA = new CVertex(CPoint3d(0, 0, 0));
    auto* pB = new CVertex(CPoint3d(4, 0, 0));
    auto* pEdge = new CEdge(pA, pB, false);
    auto* pC = new CVertex(CPoint3d(0, 2, 0));
    // Both points on one vertex, then on one edge: every use follows.
    auto* pDimension = new CDimensionLinear(CPointRef(pA), CPointRef(pA));
    CEntity::NotifyBackReferences(pA, CPointRef::kEventReplaced, pC);
    EXPECT_EQ(pDimension->GetFirstPointRef().GetEntity(), pC);
    EXPECT_EQ(pDimension->GetSecondPointRef().GetEntity(), pC);
    pDimension->SetFirstPointRef(CPointRef(pEdge, CPoint3d(1, 0, 0)));
    pDimension->SetSecondPointRef(CPointRef(pEdge, CPoint3d(3, 0, 0)));
    // Both points are evaluated while the edge still exists. After the notification the references
    // are plain points that must give the same positions, (1, 0, 0) and (3, 0, 0).
    pDimension->GetFirstPoint();
    pDimension->GetSecondPoint();
    CEntity::NotifyBackReferences(pEdge, kBackReferenceErased, nullptr);
    EXPECT_EQ(pDimension->GetFirstPointRef().GetType(), kPointRefPlain);
    EXPECT_EQ(pDimension->GetSecondPointRef().GetType(), kPointRefPlain);
    EXPECT_EQ(pDimension->GetFirstPoint(), CPoint3d(1, 0, 0));
    EXPECT_EQ(pDimension->GetSecondPoint(), CPoint3d(3, 0, 0));
    // An entry left in the manager would keep pointing at an erased edge.
    EXPECT_FALSE(m_pModel->GetBackReferenceManager()->HasReference(pEdge, pDimension));
    EXPECT_FALSE(pDimension->IsAssociative());
    pDimension->Erase();
    pEdge->Erase();
    // The edge joins pA and pB only, so this vertex needs its own Erase.
    pC->Erase();
}

// The offset is the distance of the dimension line from the measured points. It changes when the
// line moves without them and stays when both move together.
TEST_F(DimensionLinearTest, MovedAloneItsLineFollowsWhileFreePointsKeepTheOffset)
{
    auto* pA = new CVertex(CPoint3d(0, 0, 0));
    auto* pB = new CVertex(CPoint3d(4, 0, 0));
    auto* pEdge = new CEdge(pA, pB, false);
    auto* pAttached = new CDimensionLinear(CPointRef(pA), CPointRef(pB));
    pAttached->SetOffset(1.0);
    // Given alone while its geometry stays: the dimension line moves by the transformation.
    pAttached->Transform(CTransformation::Translation(CVector3d(0, 3, 0)), 0, 2);
    EXPECT_NEAR(pAttached->GetOffset(), 4.0, 1e-9);
    // Moved with everything it refers to, an offset scales with it.
    pAttached->Transform(CTransformation::Scaling(2.0), 3, 3);
    EXPECT_NEAR(pAttached->GetOffset(), 8.0, 1e-9);
    CDimensionLinear* pFree = NewFree(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    pFree->SetOffset(1.0);
    // The cast reaches the Transform that takes a transformation alone. Free points move with it,
    // from y = 0 to y = 3, so the distance of 1 remains.
    static_cast<CEntity*>(pFree)->Transform(CTransformation::Translation(CVector3d(0, 3, 0)));
    EXPECT_EQ(pFree->GetFirstPoint(), CPoint3d(0, 3, 0));
    EXPECT_NEAR(pFree->GetOffset(), 1.0, 1e-9);
    pFree->Erase();
    pAttached->Erase();
    pEdge->Erase();
}

// A first argument of 0 only reports, and 1 also repairs. The bad direction gives 1 when reported
// and 0 once repaired to direction 1. An offset that is not a number is not repaired and gives 2
// until the test sets a real one.
TEST_F(DimensionLinearTest, ValidityReportsAndRepairsTheMeasureDirection)
{
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    m_pModel->GetRootComponent()->AddElement(pDimension);
    // The setter accepts 7 as it is; only the validity check rejects it.
    pDimension->SetMeasureDirection(7);
    const CString expected = MessageText(21761u, static_cast<LPCTSTR>(GetEntityDescription(pDimension)));
    // Emptied before the check, so the message found afterwards can only come from it.
    ClearMessageLog();
    EXPECT_EQ(pDimension->CheckValidity(0, nullptr), 1);
    EXPECT_NE(GetMessageLog().Find(expected), -1);
    EXPECT_EQ(pDimension->CheckValidity(1, nullptr), 0);
    EXPECT_EQ(pDimension->GetMeasureDirection(), 1);
    pDimension->SetOffset(std::nan(""));
    EXPECT_EQ(pDimension->CheckValidity(1, nullptr), 2);
    pDimension->SetOffset(0.0);
    EXPECT_EQ(pDimension->CheckValidity(1, nullptr), 0);
    EXPECT_TRUE(CheckTextAndDimensionValidity(m_pModel->GetRootComponent()));
    EXPECT_TRUE(m_pModel->CheckReferences());
    // Removes the messages these checks produced, so that code running later does not find them.
    ClearMessageLog();
}

// The tests for points and segments are lambdas, so the outcome depends on what geometry Pick
// submits and not on a real projection.
TEST_F(DimensionLinearTest, WindowHoldingThePointsButNotTheTextMisses)
{
    // A short dimension under a large text: the text rectangle reaches past the window around the lines.
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(0.1, 0, 0));
    pDimension->SetOffset(0.1);
    RecordingPickHelper helper(&m_view);
    helper.answers.isElementVisible = [](CDrawingElement*) { return true; };
    auto inside = [](const CPoint3d& p, double margin)
    { return p.m_x > -margin && p.m_x < 0.1 + margin && p.m_y > -margin && p.m_y < 0.1 + margin; };
    helper.answers.pickMethod = kPickWindow;
    // With a margin of 0.01 the window spans -0.01 to 0.11 and holds the measured points, but not
    // the whole text rectangle. The margin of 100 below takes in everything, and the pick
    // succeeds.
    helper.answers.testPoint = [&](const CPoint3d& p) { return inside(p, 0.01) ? 1 : 0; };
    EXPECT_EQ(pDimension->Pick(helper), 0);
    helper.answers.testPoint = [&](const CPoint3d& p) { return inside(p, 100.0) ? 1 : 0; };
    EXPECT_EQ(pDimension->Pick(helper), 1);
    // A crossing pick through the dimension line hits it.
    helper.answers.pickMethod = kPickCrossing;
    // The dimension line lies at y = 0.1, so both of its ends pass the 0.05 limit and the segment
    // counts as crossed.
    helper.answers.testSegment = [](const CPoint3d& a, const CPoint3d& b)
    { return a.m_y > 0.05 && b.m_y > 0.05 ? 1 : 0; };
    EXPECT_EQ(pDimension->Pick(helper), 1);
    EXPECT_EQ(m_view.TransformDepth(), 0);
    pDimension->Erase();
}

// Draws into a real GL view and reads pixels back, which checks the frame and the local points
// against the picture. The camera looks straight down at (2, 0.5, 0), the middle of the area
// between measured points and dimension line.
TEST_F(DimensionLinearTest, DrawnLinesAndArrowsLandWhereTheGeometrySays)
{
    GLTestView view(200, 120);
    KV_REQUIRE_GL(view);
    CViewDefinition definition;
    LookAt(view, definition, CPoint3d(2, 0.5, 10), CPoint3d(2, 0.5, 0));
    m_pStyle->SetColor(CColor(0, 0, 0, 255));
    CDimensionLinear* pDimension = NewFree(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    pDimension->SetOffset(1.0);
    pDimension->SetArrowType(kAArrowClosed);
    // An empty text shows the measured value, so a text is still drawn and the line still has its
    // gap.
    pDimension->SetText(u"");
    const CColor white(255, 255, 255, 255);
    view.BeginFrame(white);
    pDimension->Draw(&view);
    CTransformation frame;
    CPoint3d P[6];
    pDimension->GetLocalGeometry(frame, P);
    auto pixelAt = [&](const CPoint3d& local)
    {
        // Local points go through the frame into the model before they are projected; without it
        // they would only fit a dimension whose frame is the identity.
        CPoint3d screen;
        EXPECT_TRUE(view.ModelToScreen(frame * local, &screen));
        return view.ReadPixel(static_cast<int>(screen.m_x), static_cast<int>(screen.m_y));
    };
    // Thin lines may land a pixel beside the computed place, so they are looked for nearby. The
    // filled arrow and the empty areas are read at the exact pixel.
    auto darkNear = [&](const CPoint3d& local) { return InkNear(view, frame * local, white); };
    // The dimension line (clear of the gap its text leaves in the middle), both extension lines, and
    // the inside of the arrow at the first end.
    EXPECT_TRUE(darkNear(P[2] + (P[3] - P[2]) * 0.25));
    EXPECT_TRUE(darkNear(CPoint3d(0, 0.6, 0)));
    EXPECT_TRUE(darkNear(CPoint3d(4, 0.6, 0)));
    // The arrow is 0.75 of the text height long. At 0.7 of that length from the tip the triangle
    // is wide enough for the exact pixel to lie inside it.
    const double size = 0.75 * pDimension->GetTextHeight(&view, P[2]);
    EXPECT_NE(pixelAt(P[2] + CVector3d(size * 0.7, 0, 0)), white);
    // Nothing between the extension lines below the dimension line, nor below the measured points.
    EXPECT_EQ(pixelAt(CPoint3d(2, 0.5, 0)), white);
    EXPECT_EQ(pixelAt(CPoint3d(2, -0.5, 0)), white);
    // The value text is handed to the view at the middle of the dimension line.
    const std::vector<ViewCall> texts = view.log.CallsOf("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].args.find(FormatPoint(CPoint3d(2, 1, 0))), std::string::npos) << texts[0].args;
    pDimension->Erase();
}
