/*
 * Sorts face geometry into clusters by facing direction and position, so that faces lying near a
 * common plane end up together. Three partitionings each cut the box into slabs along one
 * coordinate axis, and every slab holds a planar grid that does the clustering within it.
 * InitPartitionings has to run first, since adding geometry reads the axes, slab bounds and grids
 * it sets up. AddGeometry then picks a partitioning from the normal and a slab from the centroid,
 * and the iterator walks partitionings, slabs and cells in that order to read the clusters back.
 */
#include "render/geomclustering.h"

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"

namespace korvanta::graphics
{

using Qon::Math::qxVec3f;
using tavrel::geometry::CBoundingBox3d;

namespace
{
// Each partitioning's axis, then the two in-plane axes of its slabs' grids.
const qxVec3f kFrames[kNumPartitionings][3] = {
    {qxVec3f(1, 0, 0), qxVec3f(0, 1, 0), qxVec3f(0, 0, 1)},
    {qxVec3f(0, 1, 0), qxVec3f(1, 0, 0), qxVec3f(0, 0, 1)},
    {qxVec3f(0, 0, 1), qxVec3f(0, 1, 0), qxVec3f(1, 0, 0)},
};

float DotOfCluster(const qxVec3f& a, const qxVec3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void ToClusterFloats(const qxVec3f& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Both reports a bad index and returns false, so callers still need a fallback result of their
// own.
bool IsSlabIndexValid(const Partitioning& partitioning, int slab_index)
{
    if (slab_index >= 0 && slab_index < static_cast<int>(partitioning.bins.size()))
        return true;
    KV_ASSERT(slab_index >= 0 && slab_index < static_cast<int>(partitioning.bins.size()));
    return false;
}
} // namespace

// An upper bound rather than the final width: a diagonal of 70 gives 2, which InitPartitioning may
// lower and then rounds to a whole number of slabs.
float GeomClustering::GetDefaultSlabSize(const CBoundingBox3d& box)
{
    return (float)(box.GetDiagonal() / 35.0);
}

// The spacing follows the middle extent but stays between 1/32 and 1/8 of the largest; the
// smallest extent plays no part. Extents 80, 20 and 5 give max(5, 2.5) = 5, under the limit of 10.
// With a middle extent of 4 the lower limit of 2.5 takes over.
float GeomClustering::GetCellSpacing(const CBoundingBox3d& reference_box)
{
    float extents[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const double low = reference_box.GetMin(axis), high = reference_box.GetMax(axis);
        // An axis whose maximum does not exceed its minimum counts as flat, so no negative extent
        // reaches the sort.
        extents[axis] = high > low ? (float)(high - low) : 0.0f;
    }
    std::sort(extents, extents + 3);
    const float largest = extents[2], middle = extents[1];
    if (std::fabs(largest) <= 1e-6f)
        return 1.0f;
    if (std::fabs(middle) <= 1e-6f)
        return largest / 8.0f;
    return std::min(largest / 8.0f, std::max(middle / 4.0f, largest / 32.0f));
}

// The strict comparisons keep the first corner met among equals. If the box is flat along the
// direction, both results are corner 0.
void GeomClustering::GetBoxExtremes(const CBoundingBox3d& box, const qxVec3f& direction, qxVec3f* p_min,
                                    qxVec3f* p_max)
{
    if (!p_min || !p_max)
    {
        KV_ASSERT(p_min != NULL && p_max != NULL);
        return;
    }
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        const tavrel::geometry::CPoint3d c = box.GetCorner(i);
        const qxVec3f corner((float)c.X(), (float)c.Y(), (float)c.Z());
        const float d = DotOfCluster(corner, direction);
        if (i == 0)
        {
            *p_min = *p_max = corner;
            lowest = highest = d;
        }
        else if (d < lowest)
        {
            *p_min = corner;
            lowest = d;
        }
        else if (d > highest)
        {
            *p_max = corner;
            highest = d;
        }
    }
}

// The two boxes have separate roles: the first places and sizes the slabs, the reference box sets
// only the grid spacing.
void GeomClustering::InitPartitionings(const CBoundingBox3d& box, const CBoundingBox3d& reference_box)
{
    const float slab_size = GetDefaultSlabSize(box);
    const float cell_spacing = GetCellSpacing(reference_box);
    for (int i = 0; i < kNumPartitionings; ++i)
        InitPartitioning(box, i, slab_size, cell_spacing, &partitionings_[i]);
}

void GeomClustering::InitPartitioning(const CBoundingBox3d& box, int frame, float slab_size,
                                      float cell_spacing, Partitioning* partitioning)
{
    if (!partitioning)
    {
        KV_ASSERT(partitioning != NULL);
        return;
    }
    const qxVec3f* axes = kFrames[std::clamp(frame, 0, kNumPartitionings - 1)];
    qxVec3f lowest, highest;
    GetBoxExtremes(box, axes[0], &lowest, &highest);
    const float dmin = DotOfCluster(lowest, axes[0]), dmax = DotOfCluster(highest, axes[0]);
    // Capping the size at a quarter of the extent yields at least four slabs on an axis that has
    // extent. With extent 10 and size 3, the size becomes 2.5 and four slabs result.
    if (dmax > dmin + 1e-6f)
        slab_size = std::min(slab_size, (dmax - dmin) / 4.0f);
    const float extent = std::fabs(dmax - dmin);
    // A box without extent (or without size at all) keeps one slab.
    const double slabs = slab_size > 0.0f ? std::floor((double)(extent / slab_size) + 0.5) : 1.0;
    // The range test comes before the cast because converting an oversized or NaN double to int is
    // undefined; such counts fall back to one slab.
    const int n = slabs >= 1.0 && slabs <= 1e6 ? (int)slabs : 1;
    partitioning->axis = axes[0];
    partitioning->start = dmin;
    // Recomputed from the rounded count so that the slabs span the extent exactly: extent 10 at
    // size 0.7 gives 14 slabs of about 0.714.
    partitioning->slab_width = extent / (float)n;
    partitioning->bins.resize((size_t)n);

    qxVec3f u_low, u_high, v_low, v_high;
    GetBoxExtremes(box, axes[1], &u_low, &u_high);
    GetBoxExtremes(box, axes[2], &v_low, &v_high);
    // u_low has the least coordinate along the first in-plane axis and v_low along the second, so
    // the component-wise minimum has both. Its component along the slab axis depends on which of
    // the tied corners came first.
    const qxVec3f lo(std::min(u_low.x, v_low.x), std::min(u_low.y, v_low.y), std::min(u_low.z, v_low.z));
    const qxVec3f hi(std::max(u_high.x, v_high.x), std::max(u_high.y, v_high.y),
                     std::max(u_high.z, v_high.z));
    float e1[3], e2[3], origin[3], far_corner[3];
    ToClusterFloats(axes[1], e1);
    ToClusterFloats(axes[2], e2);
    ToClusterFloats(lo, origin);
    ToClusterFloats(hi, far_corner);
    for (PlanarGridClustering& grid : partitioning->bins)
        grid.Initialize(e1, e2, origin, far_corner, cell_spacing);
}

// The plain mean of the vertices, not weighted by area, so a vertex listed twice counts twice. An
// empty list gives the origin.
qxVec3f GeomClustering::GetCentroid(const FaceVertexList& geom)
{
    qxVec3f sum(0.0f, 0.0f, 0.0f);
    if (geom.empty())
        return sum;
    for (const FaceVertex& v : geom)
    {
        sum.x += v.position[0];
        sum.y += v.position[1];
        sum.z += v.position[2];
    }
    const float scale = 1.0f / (float)geom.size();
    return qxVec3f(sum.x * scale, sum.y * scale, sum.z * scale);
}

// The sign of the normal is ignored, so opposite facings share a partitioning. A normal of (0.6,
// -0.8, 0) scores 0.6, 0.8 and 0 and selects index 1. Ties go to the lower index, as does a zero
// normal.
int GeomClustering::FindPartitioning(const qxVec3f& normal) const
{
    int best = 0;
    float best_dot = std::fabs(DotOfCluster(partitionings_[0].axis, normal));
    for (int i = 1; i < kNumPartitionings; ++i)
    {
        const float dot = std::fabs(DotOfCluster(partitionings_[i].axis, normal));
        if (dot > best_dot)
        {
            best = i;
            best_dot = dot;
        }
    }
    return best;
}

int GeomClustering::GetSlabIndex(const Partitioning& partitioning, const qxVec3f& point)
{
    const int count = static_cast<int>(partitioning.bins.size());
    const float p = DotOfCluster(point, partitioning.axis);
    float bound = partitioning.start + partitioning.slab_width;
    for (int i = 0; i < count; ++i)
    {
        if (bound > p)
            return i;
        bound += partitioning.slab_width;
    }
    return count - 1;
}

void GeomClustering::AddToSlab(const FaceVertexList& geom, const qxVec3f& point, Partitioning* partitioning,
                               int bin_index)
{
    if (geom.empty())
    {
        KV_ASSERT(!geom.empty());
        return;
    }
    if (!partitioning)
    {
        KV_ASSERT(partitioning != NULL);
        return;
    }
    if (!(0 <= bin_index && bin_index < static_cast<int>(partitioning->bins.size())))
    {
        KV_ASSERT(0 <= bin_index && bin_index < static_cast<int>(partitioning->bins.size()));
        return;
    }
    float centroid[3];
    ToClusterFloats(point, centroid);
    partitioning->bins[(size_t)bin_index].AddGeometry(geom.data(), geom.data() + geom.size(), centroid);
}

// The geometry goes whole into the slab of its centroid, even where its vertices reach across a
// slab boundary.
void GeomClustering::AddGeometry(const FaceVertexList& geom, const qxVec3f& normal)
{
    if (geom.empty())
        return;
    const qxVec3f centroid = GetCentroid(geom);
    Partitioning& partitioning = partitionings_[FindPartitioning(normal)];
    AddToSlab(geom, centroid, &partitioning, GetSlabIndex(partitioning, centroid));
}

float GeomClustering::GetSlabCenter(const Partitioning& partitioning, int slab_index)
{
    if (!IsSlabIndexValid(partitioning, slab_index))
        return partitioning.start;
    return partitioning.start + ((float)slab_index + 0.5f) * partitioning.slab_width;
}

qxVec3f GeomClustering::GetPartitionAxis(int partition_index) const
{
    if (!(partition_index >= 0 && partition_index < kNumPartitionings))
    {
        KV_ASSERT(partition_index >= 0 && partition_index < kNumPartitionings);
        return qxVec3f(0.0f, 0.0f, 0.0f);
    }
    return partitionings_[partition_index].axis;
}

GeomClustering::Iterator GeomClustering::Begin() const
{
    const Partitioning& partitioning = partitionings_[0];
    if (!IsSlabIndexValid(partitioning, 0))
        return End();
    Iterator it;
    it.clusters_ = this;
    it.partitioning_index_ = 0;
    it.slab_ = &partitioning.bins[0];
    it.cell_ = 0;
    return it;
}

// Only the partitioning index marks the end; comparisons ignore the slab and cell set here.
GeomClustering::Iterator GeomClustering::End() const
{
    Iterator it;
    it.clusters_ = this;
    it.partitioning_index_ = kEndOfBins;
    it.slab_ = partitionings_[0].bins.data() + partitionings_[0].bins.size();
    it.cell_ = -1;
    return it;
}

// Advances the cell first, then the slab, then the partitioning. Each slab is entered at cell 0
// without a look at its cluster count, so a slab without clusters still takes one step. Advancing
// an end iterator leaves it at the end.
GeomClustering::Iterator& GeomClustering::Iterator::operator++()
{
    if (!clusters_)
    {
        KV_ASSERT(clusters_ != NULL);
        return *this;
    }
    if (partitioning_index_ == kEndOfBins)
        return *this;
    if (++cell_ < slab_->GetClusterCount())
        return *this;
    cell_ = 0;
    const Partitioning* partitioning = &clusters_->partitionings_[partitioning_index_];
    // The slab's index is recovered from its address, so the bins must not be resized while an
    // iterator is in use.
    const size_t slab_index = (size_t)(slab_ - partitioning->bins.data());
    if (slab_index + 1 < partitioning->bins.size())
    {
        ++slab_;
        return *this;
    }
    // The next partitioning that has slabs, or the end.
    while (++partitioning_index_ < kNumPartitionings)
    {
        partitioning = &clusters_->partitionings_[partitioning_index_];
        if (!partitioning->bins.empty())
        {
            slab_ = partitioning->bins.data();
            return *this;
        }
    }
    *this = clusters_->End();
    return *this;
}

// End iterators compare equal whichever clustering they came from, so the end test precedes the
// comparison of clusterings.
bool GeomClustering::Iterator::operator==(const Iterator& other) const
{
    const bool at_end = partitioning_index_ == kEndOfBins,
               other_at_end = other.partitioning_index_ == kEndOfBins;
    if (at_end || other_at_end)
        return at_end && other_at_end;
    return clusters_ == other.clusters_ && partitioning_index_ == other.partitioning_index_ &&
           slab_ == other.slab_ && cell_ == other.cell_;
}

const FaceVertexList* GeomClustering::Iterator::GetCell() const
{
    if (partitioning_index_ == kEndOfBins || !slab_)
        return nullptr;
    return slab_->GetCluster(cell_);
}

// The first three values are the partitioning's axis and the fourth is d in axis · p = d, with the
// plane running through the cluster's centre rather than the slab's. Axis (0, 1, 0) and centre (3,
// 2, 5) give (0, 1, 0, 2). At the end all four stay zero.
void GeomClustering::Iterator::GetPlane(float plane[4]) const
{
    plane[0] = plane[1] = plane[2] = plane[3] = 0.0f;
    if (partitioning_index_ == kEndOfBins || !clusters_ || !slab_)
    {
        KV_ASSERT(partitioning_index_ != kEndOfBins);
        return;
    }
    const int partition_index = partitioning_index_;
    const qxVec3f axis = clusters_->GetPartitionAxis(partition_index);
    float centre[3];
    slab_->GetClusterCentre(cell_, centre);
    plane[0] = axis.x;
    plane[1] = axis.y;
    plane[2] = axis.z;
    plane[3] = axis.x * centre[0] + axis.y * centre[1] + axis.z * centre[2];
}

} // namespace korvanta::graphics
