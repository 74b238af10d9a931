/*
 * Carries points, planes, boxes, colours and matrices over from the model's types to the engine's,
 * and makes position-only geometry for builders. The conversions keep no state and write through
 * their output parameters. Geometry is made in two ways: one sizes an array for the caller to
 * fill, the other takes the finished points, goes through ConfigureVertexArrayForWriting and
 * copies them in as one batch. That second way skips the zeroing, so whoever uses it has to write
 * each byte of the array before it is drawn.
 */
#include "render/graphicsutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "foundation/cexception.h"
#include "foundation/color.h"
#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "platform/base/pagefill.h"

namespace korvanta::graphics
{

using Qon::Math::qxMatrix44f;
using Qon::Math::qxVec3f;

void ToMatrix44f(const tavrel::geometry::CTransformation& transformation, qxMatrix44f& matrix)
{
    // The matrix is filled through the address of its first element, so its sixteen floats must
    // lie next to each other in memory.
    transformation.GetMatrix(&matrix[0]);
}

void ToTransformation(const qxMatrix44f& matrix, tavrel::geometry::CTransformation& transformation)
{
    transformation.Set(&matrix[0]);
}

void TransformNormal(qxVec3f& out, const qxVec3f& normal, const qxMatrix44f& matrix)
{
    // The adjoint is the inverse times the determinant, so nothing is divided and a flattening
    // matrix still gives finite numbers. The length changes with it: a uniform scale by 2 has an
    // adjoint of 8 * 1/2, so a unit normal comes out 4 long.
    qxMatrix44f inverseTranspose;
    inverseTranspose.adjoint(matrix);
    inverseTranspose.transpose();
    out.transformVector(normal, inverseTranspose);
}

void ToVec4f(float out[4], const double in[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>(in[i]);
}

void ColorToVec4f(float out[4], const tavrel::utils::CColor& color)
{
    out[0] = color.GetRedF();
    out[1] = color.GetGreenF();
    out[2] = color.GetBlueF();
    out[3] = color.GetAlphaF();
}

void ToAABox(const tavrel::geometry::CBoundingBox3d& box, Qon::Math::qxAABox* qx_box)
{
    if (!qx_box)
    {
        KV_ASSERT(qx_box != NULL);
        return;
    }
    // Emptied first, since extendBy only grows a box and would otherwise keep whatever it held
    // before.
    qx_box->empty();
    tavrel::geometry::CPoint3d low = box.GetMin();
    tavrel::geometry::CPoint3d high = box.GetMax();
    qx_box->extendBy(qxVec3f((float)low.X(), (float)low.Y(), (float)low.Z()));
    qx_box->extendBy(qxVec3f((float)high.X(), (float)high.Y(), (float)high.Z()));
}

void TransformPlane(float out[4], const float plane[4], const qxMatrix44f& matrix)
{
    qxVec3f normal(plane[0], plane[1], plane[2]);
    // For the plane a x + b y + c z + d = 0 this is the point nearest the origin: (0, 0, 1, -5)
    // gives (0, 0, 5). That holds only for a unit normal, so the plane must come in normalised.
    qxVec3f point(-plane[3] * plane[0], -plane[3] * plane[1], -plane[3] * plane[2]);
    qxVec3f movedNormal;
    TransformNormal(movedNormal, normal, matrix);
    float length = std::sqrt(movedNormal.x * movedNormal.x + movedNormal.y * movedNormal.y +
                             movedNormal.z * movedNormal.z);
    // TransformNormal does not keep the length, so it is restored here; a normal that collapsed to
    // zero stays zero instead of being divided by zero.
    if (length > 0.0f)
        movedNormal = qxVec3f(movedNormal.x / length, movedNormal.y / length, movedNormal.z / length);
    qxVec3f movedPoint;
    movedPoint.transformPoint(point, matrix);
    out[0] = movedNormal.x;
    out[1] = movedNormal.y;
    out[2] = movedNormal.z;
    // d is worked out again from the moved point. Moving (0, 0, 1, -5) up by 2 takes the point to
    // (0, 0, 7) and gives d = -7.
    out[3] = -(movedNormal.x * movedPoint.x + movedNormal.y * movedPoint.y + movedNormal.z * movedPoint.z);
}

namespace
{

// Writes count points as the vertices from 0 on, with one look at the array's layout for them all.
void SetPositions(Qon::Attrs::qxGeometryAttr* geometry, const qxVec3f* points, unsigned int count)
{
    Qon::Gfx::qxVertexArray* vertices = geometry ? geometry->getVertexArray() : nullptr;
    if (!vertices || count == 0)
        return;
    const Qon::Gfx::qxVertexLayout layout(vertices->getVertexFormat());
    const int offset = layout.offsetOf(Qon::Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    unsigned char* data = vertices->getData();
    if (offset < 0 || !data)
        return;
    // An array smaller than asked for gets as many points as it holds, so the copy cannot run past
    // its end.
    count = std::min(count, vertices->getVertexCount());
    for (unsigned int i = 0; i < count; ++i)
        std::memcpy(data + (size_t)i * layout.stride + offset, &points[i], sizeof(qxVec3f));
    vertices->commit();
}

} // namespace

Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> CreatePositionGeometry(unsigned int count)
{
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry;
    geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    geometry->configureVertexArray(Qon::Gfx::qxVertexFormat(Qon::Gfx::qxVertexFormat::kPositions), count, 1,
                                   nullptr);
    return geometry;
}

Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> CreatePositionGeometry(const qxVec3f* points,
                                                                       unsigned int count)
{
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry;
    geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    // The result is not looked at because SetPositions fetches the array again and writes nothing
    // when there is none. The caller still gets a geometry back in that case, without the points.
    ConfigureVertexArrayForWriting(geometry.get(), Qon::Gfx::qxVertexFormat::kPositions, count, 1);
    SetPositions(geometry.get(), points, count);
    return geometry;
}

Qon::Gfx::qxVertexArray* ConfigureVertexArrayForWriting(Qon::Attrs::qxGeometryAttr* geometry,
                                                        unsigned int format, unsigned int count,
                                                        unsigned int flags)
{
    // An empty array of the format first: the geometry makes its array when it has none.
    if (!geometry || !geometry->configureVertexArray(Qon::Gfx::qxVertexFormat(format), 0, flags, nullptr))
        return nullptr;
    Qon::Gfx::qxVertexArray* vertices = geometry->getVertexArray();
    if (!vertices || !vertices->configureForWriting(format, count, flags))
        return nullptr;
    // A large model's array is tens of megabytes of fresh pages: other cores take their faults.
    platform::FillPages(vertices->getData(),
                        (size_t)vertices->getVertexCount() * (size_t)vertices->getStride());
    // The vertex count may be written only after this returns non-null; a caller that skips the
    // test has no array to write to.
    return vertices;
}

void SetBoundedPosition(Qon::Attrs::qxGeometryAttr* geometry, unsigned int i, const qxVec3f& point,
                        Qon::Math::qxAABox* bound)
{
    if (bound)
        bound->extendBy(point);
    geometry->setPosition(i, point);
}

} // namespace korvanta::graphics
