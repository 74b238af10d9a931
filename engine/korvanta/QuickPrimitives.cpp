/*
 * Grows and intersects boxes and 2D extents, casts rays at boxes and triangles, and walks the
 * triangles of a vertex array. A ray is set up by Reset, whose scaling of the direction fixes the
 * unit of the parameters that the intersection tests return. TriangleContainer reads strips and
 * plain lists through one iterator, whose index means something different for each and is negative
 * once the walk has ended.
 */
#include "engine/korvanta/QuickPrimitives.h"

#include <algorithm>
#include <cmath>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/VectorFunctions.h"
#include "engine/math/qxVolume.h"

namespace Qon::korvanta
{

using Math::qxVec2f;
using Math::qxVec3d;
using Math::qxVec3f;

// ---- QuickAABox

QuickAABox::QuickAABox(const Math::qxAABox& box) : min_(box._min), max_(box._max) {}

void QuickAABox::Expand(const qxVec3f& point)
{
    if (IsEmpty())
    {
        min_ = max_ = point;
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        min_[i] = std::min(min_[i], point[i]);
        max_[i] = std::max(max_[i], point[i]);
    }
}

void QuickAABox::Expand(const qxVec3f* points, int count)
{
    for (int i = 0; points && i < count; ++i)
        Expand(points[i]);
}

void QuickAABox::Scale(float sx, float sy, float sz)
{
    min_ = qxVec3f(min_.x * sx, min_.y * sy, min_.z * sz);
    max_ = qxVec3f(max_.x * sx, max_.y * sy, max_.z * sz);
}

// Narrows the range enter..leave by the box's slab on each axis; the ray hits if something is left
// that is not wholly behind the origin. A slab 2..4 seen from 0 along +1 gives 2..4, along -1 it
// gives -4..-2 and fails. From inside the box tNear comes out negative. The outputs are written
// only on a hit.
bool QuickAABox::IntersectRay(const QuickRay& ray, float* tNear, float* tFar) const
{
    float enter = -3.4028235e38f;
    float leave = 3.4028235e38f;
    for (int axis = 0; axis < 3; ++axis)
    {
        float origin = (float)ray.origin_[axis];
        float direction = (float)ray.direction_[axis];
        if (direction > 1e-6f || direction < -1e-6f)
        {
            float t1 = (min_[axis] - origin) / direction;
            float t2 = (max_[axis] - origin) / direction;
            if (t1 > t2)
                std::swap(t1, t2);
            enter = std::max(enter, t1);
            leave = std::min(leave, t2);
            if (enter > leave || leave < 0)
                return false;
        }
        else if (origin < min_[axis] || origin > max_[axis])
            return false;
    }
    if (tNear)
        *tNear = enter;
    if (tFar)
        *tFar = leave;
    return true;
}

// ---- QuickExtent2D

bool QuickExtent2D::IsPointInExtent(const qxVec2f& p) const
{
    return min_.x <= p.x && p.x <= max_.x && min_.y <= p.y && p.y <= max_.y;
}

void QuickExtent2D::Expand(const qxVec2f& point)
{
    if (IsEmpty())
    {
        min_ = max_ = point;
        return;
    }
    min_ = qxVec2f(std::min(min_.x, point.x), std::min(min_.y, point.y));
    max_ = qxVec2f(std::max(max_.x, point.x), std::max(max_.y, point.y));
}

void QuickExtent2D::Expand(const QuickExtent2D& other)
{
    // The corners of an empty extent are no real points and must not stretch this one.
    if (other.IsEmpty())
        return;
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    Expand(other.min_);
    Expand(other.max_);
}

void QuickExtent2D::Scale(float factor)
{
    if (IsEmpty())
        return;
    min_ *= factor;
    max_ *= factor;
}

QuickExtent2D QuickExtent2D::Intersect(const QuickExtent2D& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return QuickExtent2D();
    // Extents 0..4 and 3..6 give 3..4. Disjoint ones take no branch of their own: 0..1 and 2..3
    // give a min of 2 and a max of 1.
    return QuickExtent2D(qxVec2f(std::max(min_.x, other.min_.x), std::max(min_.y, other.min_.y)),
                         qxVec2f(std::min(max_.x, other.max_.x), std::min(max_.y, other.max_.y)));
}

// ---- QuickRay

void QuickRay::Reset(const qxVec3f& from, const qxVec3f& to)
{
    origin_ = AsIgVec3d(from);
    qxVec3d span = AsIgVec3d(to) - origin_;
    dominant_axis_ = GetDominantIndex(span);
    double along = span[dominant_axis_];
    if (along == 0.0)
    {
        // From and to coincide: no direction to go.
        direction_ = qxVec3d();
        target_parameter_ = 0.0f;
        return;
    }
    // The absolute value keeps the signs of the span while the dominant component becomes 1 or -1.
    // A span of (2, -4, 1) with y dominant gives the direction (0.5, -1, 0.25) and a target
    // parameter of 4, so parameters count distance along that axis, not length along the ray.
    direction_ = span * std::fabs(1.0 / along);
    target_parameter_ = (float)(along / direction_[dominant_axis_]);
}

bool QuickRay::IntersectTriangle(const qxVec3f& a, const qxVec3f& b, const qxVec3f& c, float& t) const
{
    qxVec3d A = AsIgVec3d(a);
    qxVec3d e1 = AsIgVec3d(b) - A;
    qxVec3d e2 = AsIgVec3d(c) - A;
    qxVec3d p;
    p.cross(direction_, e2);
    double det = p.dot(e1);
    // Either sign of det passes, so both sides of a triangle can be hit. The limit is absolute and
    // det grows with the triangle's area, so very small triangles are dropped as well as edge-on
    // ones.
    if (det <= 1e-6 && det >= -1e-6)
        return false;
    double inverse = 1.0 / det;
    qxVec3d s = origin_ - A;
    double u = s.dot(p) * inverse;
    if (u < 0.0 || u > 1.0)
        return false;
    qxVec3d q;
    q.cross(s, e1);
    double v = direction_.dot(q) * inverse;
    // u and v are the weights of b and c, and a has the rest, so their sum may not pass 1: 0.7 and
    // 0.4 lie beyond the edge from b to c.
    if (v < 0.0 || u + v > 1.0)
        return false;
    if (t != 0.0f)
        t = (float)(e2.dot(q) * inverse);
    return t > 0.0f;
}

// ---- TriangleContainer

TriangleContainer::TriangleContainer(const Attrs::qxGeometryAttr* geometry)
{
    if (!geometry)
        return;
    vertices_ = geometry->getVertexArray();
    primitive_type_ = geometry->_primType;
}

int TriangleContainer::vertexCount() const
{
    return vertices_ ? (int)vertices_->getVertexCount() : 0;
}

qxVec3f TriangleContainer::position(int i) const
{
    qxVec3f p;
    if (vertices_)
        vertices_->getPosition((unsigned int)i, p);
    return p;
}

int TriangleContainer::size() const
{
    int n = vertexCount();
    if (n < 3)
        return 0;
    return isStrip() ? n - 2 : n / 3;
}

TriangleContainer::Iterator TriangleContainer::begin() const
{
    if (size() == 0)
        return end();
    // The index names a strip triangle's last vertex but a list triangle's first, so a strip
    // starts at 2; get() and both step operators rely on this.
    return Iterator(this, isStrip() ? 2 : 0);
}

void TriangleContainer::Iterator::get(qxVec3f& a, qxVec3f& b, qxVec3f& c) const
{
    if (!container_ || index_ < 0)
        return;
    int i = index_;
    if (!container_->isStrip())
    {
        a = container_->position(i), b = container_->position(i + 1), c = container_->position(i + 2);
        return;
    }
    // Odd strip triangles are turned back to the winding of the first.
    if (i % 2)
        a = container_->position(i - 2), b = container_->position(i), c = container_->position(i - 1);
    else
        a = container_->position(i - 2), b = container_->position(i - 1), c = container_->position(i);
}

TriangleContainer::Iterator& TriangleContainer::Iterator::operator++()
{
    if (!container_ || index_ < 0)
        return *this;
    int n = container_->vertexCount();
    // Vertices left over in a list are skipped, in line with size(): with 7 vertices the index
    // goes 0, 3 and then -1, since 6 is above 4.
    if (container_->isStrip())
        index_ = index_ + 1 >= n ? -1 : index_ + 1;
    else
        index_ = index_ + 3 > n - 3 ? -1 : index_ + 3;
    return *this;
}

// Steps may be negative. Leaving the range at either end sets -1, and no later step brings the
// iterator back. In a strip of 6 vertices, index 4 moved by -2 lands on the first triangle, by -3
// it ends. The sum is taken in long long so that a large step can't overflow before the range
// check.
TriangleContainer::Iterator& TriangleContainer::Iterator::operator+=(int steps)
{
    if (!container_ || index_ < 0)
        return *this;
    int n = container_->vertexCount();
    long long next;
    bool valid;
    if (container_->isStrip())
    {
        next = (long long)index_ + steps;
        valid = next > 1 && next < n;
    }
    else
    {
        next = (long long)index_ + 3LL * steps;
        valid = next >= 0 && next <= n - 3;
    }
    index_ = valid ? (int)next : -1;
    return *this;
}

} // namespace Qon::korvanta
