/*
 * Tests a grid that sorts triangles into cells of a plane, each cell collecting the vertices of
 * the faces whose reference point falls in it. Initialize takes two axes, an origin, a far corner
 * and a spacing, and derives the number and width of the spans; AddGeometry then picks a cell from
 * a point and appends vertices to it. Failed assertions print a message and let the call go on, so
 * the tests capture the output and also check the result that follows.
 */
#include "render/planargridclustering.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/model_helpers.h"

namespace korvanta::graphics
{

namespace
{
const float kX[3] = {1, 0, 0};
const float kY[3] = {0, 1, 0};
const float kZero[3] = {0, 0, 0};

// One triangle around a point, so that its records can be told apart by x.
FaceVertexList TriangleAt(float x, float y)
{
    FaceVertexList list;
    // The vertices step 0.1 along x from the given point, so TriangleAt(2, 2) has x values 2, 2.1
    // and 2.2 and its first vertex lies exactly on the point.
    for (int k = 0; k < 3; ++k)
        list.push_back(FaceVertex{{x + 0.1f * (float)k, y, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    return list;
}
} // namespace

TEST(PlanarGridClusteringTest, ExtentsBecomeSpansNoWiderThanTheSpacing)
{
    struct Case
    {
        float far_x;
        float far_y;
        float spacing;
        int spans[2];
        float widths[2];
    };
    // The span count is the extent over the spacing, rounded up and at least 1, and the width is
    // the extent over that count: 10 / 3 gives 4 spans of 2.5. A far corner on the negative side
    // keeps its sign in the width, so -10 gives -2.5.
    const Case cases[] = {
        {10, 10, 3, {4, 4}, {2.5f, 2.5f}},
        {-10, 1, 3, {4, 1}, {-2.5f, 1}},
        {9, 3, 3, {3, 1}, {3, 3}},
        {0, 6, 2, {1, 3}, {0, 2}},
        // A grid far larger than its spacing keeps to 64 cells a side.
        {1000, 3, 1, {64, 3}, {15.625f, 1}},
        {1e30f, 1e30f, 1e-30f, {64, 64}, {1e30f / 64, 1e30f / 64}},
    };
    for (const Case& c : cases)
    {
        PlanarGridClustering grid;
        // The z of 7 lies along neither axis of the grid, so it must not affect the spans.
        const float far_corner[3] = {c.far_x, c.far_y, 7};
        grid.Initialize(kX, kY, kZero, far_corner, c.spacing);
        EXPECT_EQ(grid.num_spans()[0], c.spans[0]) << c.far_x;
        EXPECT_EQ(grid.num_spans()[1], c.spans[1]) << c.far_x;
        EXPECT_FLOAT_EQ(grid.span_width()[0], c.widths[0]) << c.far_x;
        EXPECT_FLOAT_EQ(grid.span_width()[1], c.widths[1]) << c.far_x;
        // No cells until something is added.
        EXPECT_EQ(grid.GetClusterCount(), 0);
        EXPECT_EQ(grid.GetCluster(0), nullptr);
    }
}

TEST(PlanarGridClusteringTest, CoordinatesOnABoundaryBelongToTheSpanAfterIt)
{
    struct Case
    {
        float coordinate;
        int spans;
        float width;
        int index;
    };
    // The index is the coordinate over the width, rounded down and held within 0 to spans - 1. So
    // 7.5 / 2.5 gives 3, 100 / 2.5 = 40 is held at 3, and 1 / -2.5 is negative and becomes 0.
    const Case cases[] = {
        {2.5f, 4, 2.5f, 1}, {-1, 4, 2.5f, 0},     {100, 4, 2.5f, 3}, {0, 4, 2.5f, 0},     {2.4f, 4, 2.5f, 0},
        {7.5f, 4, 2.5f, 3}, {-2.5f, 4, -2.5f, 1}, {1, 4, -2.5f, 0},  {-100, 4, -2.5f, 3}, {5, 1, 2.5f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanarGridClustering::SpanIndex(c.coordinate, c.spans, c.width), c.index)
            << c.coordinate << " " << c.width;
}

TEST(PlanarGridClusteringTest, DegenerateGridsReportAndStayInsideTheirCells)
{
    // Flat along x: one span of width 0, every point in it.
    PlanarGridClustering flat;
    const float far_corner[3] = {0, 5, 0};
    flat.Initialize(kX, kY, kZero, far_corner, 2);
    FaceVertexList triangle = TriangleAt(50, 1);
    const float point[3] = {50, 1, 0};
    // The extent along y is 5 with a spacing of 2, hence 3 spans. The point has y = 1, below the
    // first boundary at 5 / 3, so the triangle lands in cell 0 even though its x of 50 is far
    // outside the flat extent.
    std::string out = CapturedOutput([&] { flat.AddGeometry(triangle.data(), triangle.data() + 3, point); });
    EXPECT_NE(out.find("failed assertion `fabs(span_width) > 0'"), std::string::npos);
    EXPECT_EQ(flat.GetClusterCount(), 3);
    ASSERT_NE(flat.GetCluster(0), nullptr);

    // e2 along e1.
    PlanarGridClustering parallel;
    out = CapturedOutput([&] { parallel.SetFrame(kX, kX, kZero); });
    EXPECT_NE(out.find("failed assertion `e2_.length() > 0'"), std::string::npos);

    // No spacing, or no extent set at all: one cell, addressed within the grid.
    PlanarGridClustering unspaced, unset;
    const float corner[3] = {10, 10, 0};
    // Both grids write into one captured string, so the two searches below show that each message
    // appeared, not which grid printed it.
    out = CapturedOutput(
        [&]
        {
            unspaced.Initialize(kX, kY, kZero, corner, 0);
            unspaced.AddGeometry(triangle.data(), triangle.data() + 3, point);
            unset.AddGeometry(triangle.data(), triangle.data() + 3, point);
        });
    EXPECT_NE(out.find("failed assertion `max_cell_spacing > 0'"), std::string::npos);
    EXPECT_NE(out.find("failed assertion `num_spans > 0'"), std::string::npos);
    for (PlanarGridClustering* grid : {&unspaced, &unset})
    {
        EXPECT_EQ(grid->GetClusterCount(), 1);
        ASSERT_NE(grid->GetCluster(0), nullptr);
        EXPECT_EQ(grid->GetCluster(0)->size(), 3u);
    }

    out = CapturedOutput(
        [&]
        {
            // The flat grid has 3 cells, so -1 and 3 are the nearest indices outside it on either
            // side.
            EXPECT_EQ(flat.GetCluster(-1), nullptr);
            EXPECT_EQ(flat.GetCluster(3), nullptr);
        });
    EXPECT_NE(
        out.find("failed assertion `cluster_index >= 0 && cluster_index < static_cast<int>(grid_.size())'"),
        std::string::npos);
}

TEST(PlanarGridClusteringTest, FacesOfOneCellFormOneClusterInTheOrderAdded)
{
    PlanarGridClustering grid;
    const float far_corner[3] = {10, 10, 0};
    grid.Initialize(kX, kY, kZero, far_corner, 3);
    const FaceVertexList a = TriangleAt(1, 1), b = TriangleAt(2, 2), c = TriangleAt(9, 6);
    const float pa[3] = {1, 1, 0}, pb[3] = {2, 2, 0}, pc[3] = {9, 6, 0};
    grid.AddGeometry(a.data(), a.data() + 3, pa);
    // The triangle of another cell goes in between a and b, which shows that the order within a
    // cell does not depend on the additions being consecutive.
    grid.AddGeometry(c.data(), c.data() + 3, pc);
    grid.AddGeometry(b.data(), b.data() + 3, pb);
    ASSERT_EQ(grid.GetClusterCount(), 16);
    // Cells are numbered along x first: 9 / 2.5 gives column 3 and 6 / 2.5 gives row 2, so with 4
    // columns the index is 11.
    EXPECT_EQ(grid.CellIndex(pc), 3 + 2 * 4);
    const FaceVertexList* first = grid.GetCluster(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->size(), 6u);
    EXPECT_FLOAT_EQ((*first)[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ((*first)[3].position[0], 2.0f);
    // The x values 1, 1.1, 1.2, 2, 2.1 and 2.2 sum to 9.6, and 9.6 / 6 is 1.6; y is three times 1
    // and three times 2, giving 1.5. The midpoint of the bounds gives the same numbers.
    float centre[3];
    grid.GetClusterCentre(0, centre);
    EXPECT_FLOAT_EQ(centre[0], 1.6f);
    EXPECT_FLOAT_EQ(centre[1], 1.5f);
    // A cell that received nothing.
    EXPECT_EQ(grid.GetCluster(1), nullptr);
    grid.GetClusterCentre(1, centre);
    EXPECT_EQ(centre[0], 0.0f);
    EXPECT_EQ(centre[1], 0.0f);
    EXPECT_EQ(centre[2], 0.0f);
}

} // namespace korvanta::graphics
