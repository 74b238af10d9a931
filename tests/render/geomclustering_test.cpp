/*
 * Checks how a clustering cuts a box into slabs along the axes, picks an axis by a face's normal
 * and a slab by its centroid, and walks the cells that result. The expected numbers are worked out
 * by hand from small boxes, most of them cubes of side 10. Partitionings are set up from a box
 * before geometry is added or looked up. Failed assertions in the clustering print and carry on,
 * so the tests capture that output and then check the returned values.
 */
#include "render/geomclustering.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "geometry/boundingbox.h"
#include "tests/support/model_helpers.h"

namespace korvanta::graphics
{

namespace
{
using Qon::Math::qxVec3f;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;

CBoundingBox3d Box(const CPoint3d& low, const CPoint3d& high)
{
    CBoundingBox3d box;
    box.Add(low);
    box.Add(high);
    return box;
}

FaceVertexList TriangleAround(float x, float y, float z)
{
    // The three points lie on a line along x and their offsets cancel, so the centroid is (x, y,
    // z) itself. The shape has no area; its place and normal are what count.
    FaceVertexList list;
    for (float dx : {-0.01f, 0.0f, 0.01f})
        list.push_back(FaceVertex{{x + dx, y, z}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    return list;
}
} // namespace

TEST(GeomClusteringTest, SlabsCutEachAxisOfTheBox)
{
    struct Case
    {
        CBoundingBox3d box;
        int slabs[3];
        float widths[3];
    };
    // A width is the extent over the slab count: 10 / 20 = 0.5, 1 / 4 = 0.25. The thin sides of
    // the long box still get four slabs, though one slab as wide as those along x would cover
    // them.
    const Case cases[] = {
        // A cube of side 10: diagonal 17.3, slab size 0.49.
        {Box({0, 0, 0}, {10, 10, 10}), {20, 20, 20}, {0.5f, 0.5f, 0.5f}},
        {Box({0, 0, 0}, {100, 1, 1}), {35, 4, 4}, {100.0f / 35, 0.25f, 0.25f}},
        // Flat in z: one slab of no width there; diagonal 14.1, so 25 slabs of 0.4 across x and y.
        {Box({0, 0, 2}, {10, 10, 2}), {25, 25, 1}, {0.4f, 0.4f, 0}},
    };
    for (const Case& c : cases)
    {
        GeomClustering clustering;
        clustering.InitPartitionings(c.box, c.box);
        for (int i = 0; i < kNumPartitionings; ++i)
        {
            const Partitioning& p = clustering.GetPartitioning(i);
            EXPECT_EQ((int)p.bins.size(), c.slabs[i]) << i;
            EXPECT_NEAR(p.slab_width, c.widths[i], 1e-5) << i;
            EXPECT_EQ(p.start, (float)c.box.GetMin(i)) << i;
        }
    }
}

TEST(GeomClusteringTest, CellSpacingFollowsTheTwoLargestExtents)
{
    struct Case
    {
        CBoundingBox3d box;
        float spacing;
    };
    // The values fit a quarter of the second extent, held between 1/32 and 1/8 of the largest: 20
    // / 4 = 5 stands, 1 / 4 rises to 100 / 32 = 3.125 and 60 / 4 = 15 falls to 100 / 8 = 12.5.
    // Without a second extent it is 16 / 8 = 2; a point or an empty box gives 1.
    const Case cases[] = {
        {Box({0, 0, 0}, {100, 1, 1}), 3.125f}, {Box({0, 0, 0}, {100, 60, 1}), 12.5f},
        {Box({0, 0, 0}, {100, 20, 1}), 5.0f},  {Box({0, 0, 0}, {16, 0, 0}), 2.0f},
        {Box({3, 3, 3}, {3, 3, 3}), 1.0f},     {CBoundingBox3d(), 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GeomClustering::GetCellSpacing(c.box), c.spacing);
}

TEST(GeomClusteringTest, NormalsChooseThePartitioningAndCentroidsTheSlab)
{
    GeomClustering clustering;
    clustering.InitPartitionings(Box({0, 0, 0}, {10, 10, 10}), Box({0, 0, 0}, {10, 10, 10}));
    // The component of largest size decides, whatever its sign. A tie goes to the lower axis, so
    // (0, 1, 1) gives 1, and the zero vector gives 0.
    struct Case
    {
        qxVec3f normal;
        int partitioning;
    };
    for (const Case& c : {Case{qxVec3f(0.6f, 0.8f, 0), 1}, Case{qxVec3f(0, 0, -1), 2},
                          Case{qxVec3f(1, 1, 0), 0}, Case{qxVec3f(0, 1, 1), 1}, Case{qxVec3f(0, 0, 0), 0}})
        EXPECT_EQ(clustering.FindPartitioning(c.normal), c.partitioning);

    // Twenty slabs of 0.5 along x. Points outside the box go to the nearest end slab: -3 to slab 0
    // and 50 to slab 19.
    const Partitioning& x = clustering.GetPartitioning(0);
    struct Slab
    {
        float at;
        int slab;
    };
    // Boundaries lie at 0.5, 1.0, ...: a point on one belongs to the slab above it.
    for (const Slab& s : {Slab{0.5f, 1}, Slab{0.49f, 0}, Slab{-3, 0}, Slab{9.99f, 19}, Slab{50, 19}})
        EXPECT_EQ(GeomClustering::GetSlabIndex(x, qxVec3f(s.at, 0, 0)), s.slab) << s.at;
    // Slab 2 runs from 1.0 to 1.5.
    EXPECT_FLOAT_EQ(GeomClustering::GetSlabCenter(x, 2), 1.25f);
}

TEST(GeomClusteringTest, AWalkVisitsEveryCellAndFindsTheOneFace)
{
    GeomClustering clustering;
    const CBoundingBox3d box = Box({0, 0, 0}, {10, 10, 10});
    clustering.InitPartitionings(box, box);
    clustering.AddGeometry(TriangleAround(3, 4, 5.2f), qxVec3f(0, 0, 1));
    // A slab without geometry still takes one step of the walk, with a null cell.
    int cells = 0, found = 0;
    float plane[4] = {};
    for (GeomClustering::Iterator it = clustering.Begin(); it != clustering.End(); ++it)
    {
        ++cells;
        if (const FaceVertexList* cell = it.GetCell())
        {
            ++found;
            EXPECT_EQ(cell->size(), 3u);
            it.GetPlane(plane);
        }
    }
    EXPECT_EQ(found, 1);
    // Sixty slabs, of which only the one holding the face has its grid's cells: 8 x 8 of 1.25, the
    // spacing of a cube of side 10.
    EXPECT_EQ(cells, 59 + 64);
    EXPECT_EQ(plane[0], 0.0f);
    EXPECT_EQ(plane[1], 0.0f);
    EXPECT_EQ(plane[2], 1.0f);
    // The distance is that of the face, not of the middle of its slab: 5.2 falls in slab 10, whose
    // centre is 5.25.
    EXPECT_FLOAT_EQ(plane[3], 5.2f);

    GeomClustering::Iterator end = clustering.End();
    ++end;
    EXPECT_TRUE(end == clustering.End());
    std::string out = CapturedOutput([&] { end.GetPlane(plane); });
    EXPECT_NE(out.find("failed assertion `partitioning_index_ != kEndOfBins'"), std::string::npos);
    // The entry was 1 after the walk, so 0 shows that the failed call cleared the plane.
    EXPECT_EQ(plane[2], 0.0f);

    // A clustering never initialised walks nothing.
    GeomClustering empty;
    out = CapturedOutput([&] { EXPECT_TRUE(empty.Begin() == empty.End()); });
    EXPECT_NE(out.find("failed assertion"), std::string::npos);
}

TEST(GeomClusteringTest, BadArgumentsAreReported)
{
    GeomClustering clustering;
    qxVec3f corner;
    std::string out = CapturedOutput(
        [&]
        {
            GeomClustering::GetBoxExtremes(Box({0, 0, 0}, {1, 1, 1}), qxVec3f(1, 0, 0), &corner, nullptr);
            clustering.InitPartitioning(Box({0, 0, 0}, {1, 1, 1}), 0, 1, 1, nullptr);
            EXPECT_EQ(clustering.GetPartitionAxis(3), qxVec3f(0, 0, 0));
            clustering.AddToSlab(TriangleAround(0, 0, 0), qxVec3f(0, 0, 0), nullptr, 0);
        });
    for (const char* text : {"p_min != NULL && p_max != NULL", "partitioning != NULL",
                             "partition_index >= 0 && partition_index < kNumPartitionings"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
}

} // namespace korvanta::graphics
