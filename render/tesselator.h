// The render pipeline's face tessellator: one model face into a record of float vertices with
// normals, as one convex polygon when the face allows it, else as the triangles GLU makes of its
// loops and openings. The polytope clipper and the section-cut builder cut these records.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/math/qxVec.h"
#include "model/algorithms/facetesselator.h"

class CFace;

namespace tavrel::geometry
{
class CPoint3d;
class CVector3d;
} // namespace tavrel::geometry

namespace korvanta::graphics
{

enum PrimitiveType : int
{
    PRIMITIVE_TYPE_NONE = 0,
    // Every three consecutive vertices form a triangle.
    PRIMITIVE_TYPE_TRIANGLES = 2,
    // The vertices form one polygon, in order.
    PRIMITIVE_TYPE_POLYGON = 3
};

struct PrimitiveVertex
{
    Qon::Math::qxVec3f position;
    Qon::Math::qxVec3f normal;
};
static_assert(sizeof(PrimitiveVertex) == 6 * sizeof(float));

class Primitive
{
public:
    int type() const { return type_; }
    void set_type(int type) { type_ = type; }
    std::vector<PrimitiveVertex>& vertices() { return vertices_; }
    const std::vector<PrimitiveVertex>& vertices() const { return vertices_; }
    std::size_t size() const { return vertices_.size(); }
    void clear()
    {
        vertices_.clear();
        type_ = PRIMITIVE_TYPE_NONE;
    }

private:
    std::vector<PrimitiveVertex> vertices_;
    int type_ = PRIMITIVE_TYPE_NONE;
};

// Appends the fan of the polygon first .. last: (vertex 0, vertex i - 1, vertex i) for i = 2 .. n - 1.
void TriangulatePolygon(const PrimitiveVertex* first, const PrimitiveVertex* last,
                        std::vector<PrimitiveVertex>* output);

class Tesselator : public CFaceTesselator
{
public:
    Tesselator();
    ~Tesselator() override;

    // Appends the face's vertices to the record and sets its type.
    void Tesselate(CFace* face, Primitive* output);
    // No relationship drives the face, it has at most one loop and that loop is convex.
    static bool IsSimpleFace(CFace* face);

    void BeginPrimitive(unsigned int kind);
    void AddVertex(const tavrel::geometry::CPoint3d& point);
    void EndPrimitive();
    void SetNormal(const tavrel::geometry::CVector3d& normal);

private:
    using CFaceTesselator::Tesselate;

    void Begin(unsigned int type) override;
    void Vertex(const double* pRecord) override;
    void End() override;
    void Normal(const double* pNormal) override;
    void EmitSimpleFace(CFace* face);

    Primitive* output_ = nullptr;
    PrimitiveVertex current_{};
};

} // namespace korvanta::graphics
