/*
 * Checks construction lines and points through store and load under several file versions, and
 * then the bounds, intersections, moves and draw patterns of lines on their own. Each round trip
 * first sets the file version globally, since StoreTopology is not told it, and passes the same
 * version to LoadTopology. The originals are locals, while the loaded copies come back as plain
 * entities that the test casts and erases itself.
 */
#include "model/topology/constructionline.h"

#include <gtest/gtest.h>

#include "geometry/boundingbox.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/versioninfo.h"
#include "tests/support/modeltesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class ConstructionGeometry : public CheckedModelTest
{
};

TEST_F(ConstructionGeometry, LinesKeepTheirRangeAndPatternFrom4000On)
{
    // Ten units along +z, so the direction read back must be (0, 0, 1). The range is compared with
    // the segment's own m_tmin and m_tmax and not with fixed numbers.
    CConstructionLine segment(CPoint3d(1, 2, 3), CPoint3d(1, 2, 13));
    segment.SetStipple(0x1234);
    for (int version : {KORVANTA4_0, KORVANTA7_0, KORVANTA3_0})
    {
        SCOPED_TRACE(version);
        CVersionInfo::SetFileVersion(version);
        std::vector<CEntity*> read = LoadTopology(StoreTopology({&segment}), version);
        // An assertion that ends the test, because read[0] is used right after it.
        ASSERT_EQ(read.size(), 1u);
        auto* pLine = static_cast<CConstructionLine*>(read[0]);
        EXPECT_EQ(pLine->GetLine3d().GetOrigin(), CPoint3d(1, 2, 3));
        EXPECT_EQ(pLine->GetLine3d().GetDirection(), CUnitVector3d(0, 0, 1));
        if (version == KORVANTA3_0)
        {
            // The old layout has no range and no pattern: the line reads back infinite.
            EXPECT_FALSE(pLine->GetLine3d().HasStart());
            EXPECT_FALSE(pLine->GetLine3d().HasEnd());
            EXPECT_EQ(pLine->GetStipple(), 0);
        }
        else
        {
            EXPECT_EQ(pLine->GetLine3d().m_tmin, segment.GetLine3d().m_tmin);
            EXPECT_EQ(pLine->GetLine3d().m_tmax, segment.GetLine3d().m_tmax);
            EXPECT_EQ(pLine->GetStipple(), 0x1234);
        }
        pLine->Erase();
    }
}

TEST_F(ConstructionGeometry, PointsRoundTripInEveryVersion)
{
    CConstructionPoint point(CPoint3d(1, 2, 3), CPoint3d(-1, -2, -3));
    for (int version : {KORVANTA3_0, KORVANTA7_0})
    {
        CVersionInfo::SetFileVersion(version);
        std::vector<CEntity*> read = LoadTopology(StoreTopology({&point}), version);
        ASSERT_EQ(read.size(), 1u);
        auto* pPoint = static_cast<CConstructionPoint*>(read[0]);
        EXPECT_EQ(pPoint->GetPosition(), CPoint3d(1, 2, 3));
        EXPECT_EQ(pPoint->GetAnchor(), CPoint3d(-1, -2, -3));
        // The test never asks for the anchor line: a point built from a position and an anchor
        // must show it after loading too.
        EXPECT_TRUE(pPoint->ShowsAnchorLine());
        pPoint->Erase();
    }
}

TEST_F(ConstructionGeometry, BoundsIntersectionAndMoves)
{
    // An infinite line along y adds nothing but its origin, so the box shrinks to the single point
    // (5, 0, 0).
    CConstructionLine infinite(CRay3d(CPoint3d(5, 0, 0), CUnitVector3d(0, 1, 0)));
    CBoundingBox3d box;
    infinite.AddBounds(box);
    EXPECT_EQ(box.GetMin(), CPoint3d(5, 0, 0));
    EXPECT_EQ(box.GetMax(), CPoint3d(5, 0, 0));

    CConstructionLine segment(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
    CBoundingBox3d segmentBox;
    segment.AddBounds(segmentBox);
    EXPECT_EQ(segmentBox.GetMax(), CPoint3d(2, 0, 0));
    // The meeting point outside the segment still counts.
    CPoint3d hit;
    // The ray falls along x = 7 and meets the segment's line at (7, 0, 0), past its end at x = 2;
    // the result is 1 and hit is filled in.
    EXPECT_EQ(segment.Intersect(CRay3d(CPoint3d(7, 5, 0), CUnitVector3d(0, -1, 0)), hit), 1);
    EXPECT_EQ(hit, CPoint3d(7, 0, 0));
    // This ray runs parallel to the segment at y = 5. The result is 4, and hit is not read
    // afterwards.
    EXPECT_EQ(segment.Intersect(CRay3d(CPoint3d(0, 5, 0), CUnitVector3d(1, 0, 0)), hit), 4);
    // Moves the segment as a whole: the start goes to (0, 1, 0) and the end follows from (2, 0, 0)
    // to (2, 1, 0).
    segment.SetPosition(CPoint3d(0, 1, 0));
    CPoint3d end;
    ASSERT_TRUE(segment.GetLine3d().GetEndPoint(end));
    EXPECT_EQ(end, CPoint3d(2, 1, 0));
    // No pattern was set on this segment, so it draws with the default one until hiding it
    // switches to the hidden one.
    EXPECT_EQ(segment.GetDrawStipple(), kConstructionStipple);
    segment.SetHidden(true);
    EXPECT_EQ(segment.GetDrawStipple(), kConstructionStippleHidden);
    EXPECT_FALSE(segment.CanHaveMaterial(nullptr));
}

} // namespace
