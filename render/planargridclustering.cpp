/*
 * Sorts face records into the cells of a bounded grid laid on a plane. SetFrame fixes two
 * perpendicular unit axes and an origin; SetExtent measures along those axes, so it has to come
 * second. AddGeometry turns a point into a span on each axis, joins the two into one cell index
 * and appends the records there. The cells are allocated at the first AddGeometry from the span
 * counts of that moment, so frame and extent must be settled before geometry arrives.
 */
#include "render/planargridclustering.h"

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"

namespace korvanta::graphics
{

namespace
{
// Cells per axis at most: a component far larger than the visible model (a huge definition placed
// tiny, or a broken file) would otherwise ask for more cells than memory holds. Models drawn at
// their own scale need at most 32.
constexpr double kMaxSpans = 64.0;

float DotOfGrid(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

void PlanarGridClustering::Initialize(const float e1[3], const float e2[3], const float origin[3],
                                      const float far_corner[3], float max_cell_spacing)
{
    SetFrame(e1, e2, origin);
    SetExtent(far_corner, max_cell_spacing);
}

void PlanarGridClustering::SetFrame(const float e1[3], const float e2[3], const float origin[3])
{
    // e1 is divided by its length, so it must not be a zero vector.
    const float scale1 = 1.0f / std::sqrt(DotOfGrid(e1, e1));
    for (int k = 0; k < 3; ++k)
        e1_[k] = e1[k] * scale1;
    // Takes the part of e2 that runs along e1 away, leaving the two perpendicular. With e1 = (1,
    // 0, 0) and e2 = (3, 4, 0), along is 3, the rest is (0, 4, 0) and the axis becomes (0, 1, 0).
    const float along = DotOfGrid(e2, e1_);
    for (int k = 0; k < 3; ++k)
        e2_[k] = e2[k] - along * e1_[k];
    const float length = std::sqrt(DotOfGrid(e2_, e2_));
    // Written as a negated test so that NaN fails it too. Parallel axes leave no remainder and end
    // up here, undivided.
    if (!(length > 0))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "e2_.length() > 0");
    }
    else
    {
        for (float& c : e2_)
            c /= length;
    }
    for (int k = 0; k < 3; ++k)
        origin_[k] = origin[k];
}

void PlanarGridClustering::SetExtent(const float far_corner[3], float max_cell_spacing)
{
    if (!(max_cell_spacing > 0))
    {
        KV_ASSERT(max_cell_spacing > 0);
        // One span per axis keeps every index inside the grid.
        max_cell_spacing = INFINITY;
    }
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = far_corner[k] - origin_[k];
    // The extents are signed: a far corner on the negative side of the origin gives a negative
    // span width, which SpanIndex handles.
    const float extent[2] = {DotOfGrid(d, e1_), DotOfGrid(d, e2_)};
    for (int a = 0; a < 2; ++a)
    {
        // An extent of 10 with a spacing of 4 gives ceil(2.5) = 3 spans of about 3.33; an extent
        // of -10 gives 3 spans of about -3.33.
        double count = std::ceil(std::fabs((double)extent[a]) / (double)max_cell_spacing);
        // A NaN extent or spacing counts as flat as well.
        if (!(count > 1.0))
            count = 1.0;
        // Capped while still a double, since a huge count would not fit an int. Beyond the cap the
        // spans grow wider than the spacing: 1000 at a spacing of 1 becomes 64 spans of 15.625.
        count = std::min(count, kMaxSpans);
        const float m = (float)count;
        span_width_[a] = extent[a] / m;
        num_spans_[a] = (int)m;
    }
}

int PlanarGridClustering::SpanIndex(float coordinate, int num_spans, float span_width)
{
    if (num_spans <= 0)
    {
        KV_ASSERT(num_spans > 0);
        return 0;
    }
    if (!(std::fabs(span_width) > 0))
        AfxAssertFailedLine(__FILE__, __LINE__, "fabs(span_width) > 0");
    if (num_spans == 1)
        return 0;
    float boundary = span_width;
    if (span_width > 0)
    {
        // Walks the inner boundaries upwards. With 4 spans of width 2, the coordinate 5 stops at
        // boundary 6 and gives span 2, 4 gives span 2 as well, -1 gives 0, and 9 passes them all
        // and gives 3.
        for (int k = 1; k < num_spans; ++k)
        {
            if (boundary > coordinate)
                return k - 1;
            boundary += span_width;
        }
    }
    else if (span_width < 0)
    {
        // The boundaries run downwards here, so the comparison turns round: with width -2 the
        // coordinate -5 stops at -6 and gives span 2.
        for (int k = 1; k < num_spans; ++k)
        {
            if (boundary < coordinate)
                return k - 1;
            boundary += span_width;
        }
    }
    // A NaN coordinate fails each comparison and ends here too, so the index stays in range.
    return num_spans - 1;
}

int PlanarGridClustering::CellIndex(const float point[3]) const
{
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = point[k] - origin_[k];
    const int i = SpanIndex(DotOfGrid(d, e1_), num_spans_[0], span_width_[0]);
    const int j = SpanIndex(DotOfGrid(d, e2_), num_spans_[1], span_width_[1]);
    // Spans along e1 vary fastest: with 3 of them, i = 2 and j = 1 make cell 5.
    const int cell_index = i + j * num_spans_[0];
    if (cell_index >= static_cast<int>(grid_.size()))
        KV_ASSERT(cell_index < static_cast<int>(grid_.size()));
    return cell_index;
}

void PlanarGridClustering::AddGeometry(const FaceVertex* first, const FaceVertex* last, const float point[3])
{
    if (grid_.empty())
    {
        // A grid used before its extent was set still gets its one cell.
        const int spans1 = num_spans_[0] > 0 ? num_spans_[0] : 1;
        const int spans2 = num_spans_[1] > 0 ? num_spans_[1] : 1;
        grid_.resize((size_t)spans1 * (size_t)spans2);
    }
    const int cell_index = CellIndex(point);
    // An empty range still leaves the grid allocated, so the cluster count is known from then on.
    if (cell_index < 0 || cell_index >= static_cast<int>(grid_.size()) || first == last)
        return;
    grid_[(size_t)cell_index].insert(grid_[(size_t)cell_index].end(), first, last);
}

const FaceVertexList* PlanarGridClustering::GetCluster(int cluster_index) const
{
    // Asking for the first cell of a grid that never received geometry is allowed and raises no
    // assertion.
    if (cluster_index == 0 && grid_.empty())
        return nullptr;
    if (cluster_index < 0 || cluster_index >= static_cast<int>(grid_.size()))
    {
        KV_ASSERT(cluster_index >= 0 && cluster_index < static_cast<int>(grid_.size()));
        return nullptr;
    }
    const FaceVertexList& cell = grid_[(size_t)cluster_index];
    return cell.empty() ? nullptr : &cell;
}

void PlanarGridClustering::GetClusterCentre(int cluster_index, float centre[3]) const
{
    centre[0] = centre[1] = centre[2] = 0.0f;
    const FaceVertexList* cell = GetCluster(cluster_index);
    if (!cell)
        return;
    for (const FaceVertex& v : *cell)
        for (int k = 0; k < 3; ++k)
            centre[k] += v.position[k];
    // GetCluster gives null for an empty cell, so the size is never zero here. The mean is over
    // records, so a corner repeated in several triangles counts once for each.
    const float scale = 1.0f / (float)cell->size();
    for (int k = 0; k < 3; ++k)
        centre[k] *= scale;
}

} // namespace korvanta::graphics
