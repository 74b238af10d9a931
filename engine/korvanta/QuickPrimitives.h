// Light value types of the transparency sorter's inner loops, in place of the engine's counted
// math objects: a box and a 2D extent with an explicit empty state, a ray in double precision with
// a triangle test, and a read-only view of the triangles of a geometry attribute.
#pragma once

#include "engine/math/qxVec.h"

namespace Qon::Math
{
class qxAABox;
}
namespace Qon::Attrs
{
class qxGeometryAttr;
}
namespace Qon::Gfx
{
class qxVertexArray;
}

namespace Qon::korvanta
{

class QuickRay;

// Empty when the minimum x exceeds the maximum x (the other axes are not looked at).
class QuickAABox
{
public:
    QuickAABox() = default;
    explicit QuickAABox(const Math::qxAABox& box);

    void Set(const Math::qxVec3f& min, const Math::qxVec3f& max) { min_ = min, max_ = max; }
    bool IsEmpty() const { return min_.x > max_.x; }
    void Expand(const Math::qxVec3f& point);
    void Expand(const Math::qxVec3f* points, int count);
    // Both corners per axis; they are not re-sorted.
    void Scale(float sx, float sy, float sz);
    Math::qxVec3f GetCenter() const { return (min_ + max_) * 0.5f; }
    // Slab test; on a hit the outputs that are not null get the entry and exit parameters.
    bool IntersectRay(const QuickRay& ray, float* tNear, float* tFar) const;

    Math::qxVec3f min_{1, 1, 1};
    Math::qxVec3f max_{0, 0, 0};
};

// Empty when the minimum exceeds the maximum on either axis.
class QuickExtent2D
{
public:
    QuickExtent2D() = default;
    QuickExtent2D(const Math::qxVec2f& min, const Math::qxVec2f& max) : min_(min), max_(max) {}

    bool IsEmpty() const { return min_.x > max_.x || min_.y > max_.y; }
    // Edges included.
    bool IsPointInExtent(const Math::qxVec2f& p) const;
    void Expand(const Math::qxVec2f& point);
    void Expand(const QuickExtent2D& other);
    void Scale(float factor);
    // The common part; empty when either is empty (or they do not meet).
    QuickExtent2D Intersect(const QuickExtent2D& other) const;

    Math::qxVec2f min_{0, 0};
    Math::qxVec2f max_{-1, -1};
};

// A ray whose dominant direction component is +-1, so that the parameter of a point is its
// distance along the dominant axis.
class QuickRay
{
public:
    QuickRay() = default;
    QuickRay(const Math::qxVec3f& from, const Math::qxVec3f& to) { Reset(from, to); }

    // From `from` towards `to`; the target parameter is where the ray reaches `to`.
    void Reset(const Math::qxVec3f& from, const Math::qxVec3f& to);
    // Moeller-Trumbore. A non-zero t passed in receives the hit parameter (also for a hit behind
    // the origin, which answers false); a zero t stays zero and answers false.
    bool IntersectTriangle(const Math::qxVec3f& a, const Math::qxVec3f& b, const Math::qxVec3f& c,
                           float& t) const;

    static Math::qxVec3d AsIgVec3d(const Math::qxVec3f& v) { return {v.x, v.y, v.z}; }
    static Math::qxVec3f AsIgVec3f(const Math::qxVec3d& v) { return {(float)v.x, (float)v.y, (float)v.z}; }

    Math::qxVec3d origin_;
    Math::qxVec3d direction_;
    int dominant_axis_ = 0;
    float target_parameter_ = 0.0f;
};

// The triangles of a geometry attribute's vertex array (its index array is not used): a triangle
// strip (draw mode 4) keeps the winding of its first triangle; every other mode is read as a list.
class TriangleContainer
{
public:
    explicit TriangleContainer(const Attrs::qxGeometryAttr* geometry);

    class Iterator
    {
    public:
        Iterator() = default;
        Iterator(const TriangleContainer* container, int index) : container_(container), index_(index) {}
        // The corners of the current triangle; nothing at the end.
        void get(Math::qxVec3f& a, Math::qxVec3f& b, Math::qxVec3f& c) const;
        Iterator& operator++();
        Iterator& operator+=(int n);
        bool operator==(const Iterator& other) const
        {
            return container_ == other.container_ && index_ == other.index_;
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }
        int index() const { return index_; }

    private:
        const TriangleContainer* container_ = nullptr;
        int index_ = -1;
    };

    int size() const;
    Iterator begin() const;
    Iterator end() const { return Iterator(this, -1); }
    bool isStrip() const { return primitive_type_ == 4; }
    int vertexCount() const;
    Math::qxVec3f position(int i) const;

private:
    const Gfx::qxVertexArray* vertices_ = nullptr;
    int primitive_type_ = 0;
};

} // namespace Qon::korvanta
