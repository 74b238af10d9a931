// The innermost level of the clustering of a face group's triangles: a rectangle in the plane of
// two unit axes, cut into equal cells no wider than a spacing limit along either axis. Each cell is
// one cluster and collects, whole, the triangles of the faces whose centroid falls into it.
#pragma once

#include <vector>

#include "render/builders/facebuilder.h"

namespace korvanta::graphics
{

class PlanarGridClustering
{
public:
    PlanarGridClustering() = default;

    void Initialize(const float e1[3], const float e2[3], const float origin[3], const float far_corner[3],
                    float max_cell_spacing);
    void SetFrame(const float e1[3], const float e2[3], const float origin[3]);
    void SetExtent(const float far_corner[3], float max_cell_spacing);
    // The span holding a coordinate measured from the origin: a coordinate on a boundary belongs
    // to the span after it, coordinates outside fall into the first or the last span.
    static int SpanIndex(float coordinate, int num_spans, float span_width);
    int CellIndex(const float point[3]) const;
    // Appends the records to the cell holding the point; the cells are made on the first call.
    void AddGeometry(const FaceVertex* first, const FaceVertex* last, const float point[3]);
    // The cell's records; null for an empty cell or an index outside the grid.
    const FaceVertexList* GetCluster(int cluster_index) const;
    // The mean position of the cell's records; (0, 0, 0) for an empty cell.
    void GetClusterCentre(int cluster_index, float centre[3]) const;
    int GetClusterCount() const { return static_cast<int>(grid_.size()); }

    const float* e1() const { return e1_; }
    const float* e2() const { return e2_; }
    const float* origin() const { return origin_; }
    const float* span_width() const { return span_width_; }
    const int* num_spans() const { return num_spans_; }

private:
    float e1_[3] = {1.0f, 0.0f, 0.0f};
    float e2_[3] = {0.0f, 1.0f, 0.0f};
    float origin_[3] = {0.0f, 0.0f, 0.0f};
    float span_width_[2] = {0.0f, 0.0f};
    int num_spans_[2] = {0, 0};
    std::vector<FaceVertexList> grid_;
};

} // namespace korvanta::graphics
