// Splits the triangles of a face group into clusters of nearby, similarly oriented faces, so that
// transparent geometry can be sorted cluster by cluster: three partitionings (one per coordinate
// axis) take the faces whose normal lies nearest their axis, cut the component box into slabs
// across that axis, and each slab sorts its faces into the cells of a planar grid.
#pragma once

#include <vector>

#include "engine/math/qxVec.h"
#include "render/builders/facebuilder.h"
#include "render/planargridclustering.h"

namespace tavrel::geometry
{
class CBoundingBox3d;
}

namespace korvanta::graphics
{

constexpr int kNumPartitionings = 3;
constexpr int kEndOfBins = -1;

struct Partitioning
{
    Qon::Math::qxVec3f axis;
    float start = 0.0f;
    float slab_width = 0.0f;
    std::vector<PlanarGridClustering> bins;
};

class GeomClustering
{
public:
    // A walk over every cell of every slab of every partitioning, empty cells included.
    class Iterator
    {
    public:
        Iterator() = default;
        Iterator& operator++();
        bool operator==(const Iterator& other) const;
        bool operator!=(const Iterator& other) const { return !(*this == other); }
        // Null at the end and for an empty cell.
        const FaceVertexList* GetCell() const;
        // (a, b, c, d) of the plane a x + b y + c z = d across the partitioning's axis through the
        // cell's centroid.
        void GetPlane(float plane[4]) const;

    private:
        friend class GeomClustering;
        const GeomClustering* clusters_ = nullptr;
        int partitioning_index_ = kEndOfBins;
        const PlanarGridClustering* slab_ = nullptr;
        int cell_ = -1;
    };

    GeomClustering() = default;

    // box: the component's bounds, which the slabs cut; reference_box: what sets the cell spacing.
    void InitPartitionings(const tavrel::geometry::CBoundingBox3d& box,
                           const tavrel::geometry::CBoundingBox3d& reference_box);
    void InitPartitioning(const tavrel::geometry::CBoundingBox3d& box, int frame, float slab_size,
                          float cell_spacing, Partitioning* partitioning);
    static float GetCellSpacing(const tavrel::geometry::CBoundingBox3d& reference_box);
    static float GetDefaultSlabSize(const tavrel::geometry::CBoundingBox3d& box);
    static void GetBoxExtremes(const tavrel::geometry::CBoundingBox3d& box,
                               const Qon::Math::qxVec3f& direction, Qon::Math::qxVec3f* p_min,
                               Qon::Math::qxVec3f* p_max);
    // Files one face's triangles, whole, by their centroid; the normal chooses the partitioning.
    void AddGeometry(const FaceVertexList& geom, const Qon::Math::qxVec3f& normal);
    int FindPartitioning(const Qon::Math::qxVec3f& normal) const;
    static int GetSlabIndex(const Partitioning& partitioning, const Qon::Math::qxVec3f& point);
    void AddToSlab(const FaceVertexList& geom, const Qon::Math::qxVec3f& point, Partitioning* partitioning,
                   int bin_index);
    static Qon::Math::qxVec3f GetCentroid(const FaceVertexList& geom);
    static float GetSlabCenter(const Partitioning& partitioning, int slab_index);
    Qon::Math::qxVec3f GetPartitionAxis(int partition_index) const;

    Iterator Begin() const;
    Iterator End() const;

    const Partitioning& GetPartitioning(int index) const { return partitionings_[index]; }

private:
    Partitioning partitionings_[kNumPartitionings];
};

} // namespace korvanta::graphics
