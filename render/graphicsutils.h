// Conversions between the model's value types and the engine's math types, for builders and
// shaders. Engine matrices use row vectors; a model transformation's column-major floats are the
// same sixteen numbers.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace tavrel::geometry
{
class CBoundingBox3d;
class CTransformation;
} // namespace tavrel::geometry
namespace tavrel::utils
{
class CColor;
}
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

namespace korvanta::graphics
{

void ToMatrix44f(const tavrel::geometry::CTransformation& transformation, Qon::Math::qxMatrix44f& matrix);
void ToTransformation(const Qon::Math::qxMatrix44f& matrix,
                      tavrel::geometry::CTransformation& transformation);
// The normal through the transposed adjoint, so non-uniform scales keep it perpendicular; the
// length is left as it comes out.
void TransformNormal(Qon::Math::qxVec3f& out, const Qon::Math::qxVec3f& normal,
                     const Qon::Math::qxMatrix44f& matrix);
void ToVec4f(float out[4], const double in[4]);
void ColorToVec4f(float out[4], const tavrel::utils::CColor& color);
void ToAABox(const tavrel::geometry::CBoundingBox3d& box, Qon::Math::qxAABox* qx_box);
// ToAABox under the name the face builder knows it by.
inline void ConvertBoundingBox(const tavrel::geometry::CBoundingBox3d& box, Qon::Math::qxAABox* qx_box)
{
    ToAABox(box, qx_box);
}
// A new geometry attribute of positions only with room for count vertices; the caller writes them
// with setPosition and closes the attribute with configurePrimitive.
Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> CreatePositionGeometry(unsigned int count);
// A new geometry attribute of positions only whose vertices are the count points, written once into
// an array that is not zeroed first; the caller closes it with configurePrimitive.
Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> CreatePositionGeometry(const Qon::Math::qxVec3f* points,
                                                                       unsigned int count);
// Sizes the geometry's vertex array for count vertices of format, for a caller that writes every byte
// of every vertex before anything draws: the array is not zeroed, which for a large one would touch
// all its pages twice. Null when the array could not be made at that size.
Qon::Gfx::qxVertexArray* ConfigureVertexArrayForWriting(Qon::Attrs::qxGeometryAttr* geometry,
                                                        unsigned int format, unsigned int count,
                                                        unsigned int flags = 0);
// Writes the point as vertex i and extends the bound by it (when there is a bound).
void SetBoundedPosition(Qon::Attrs::qxGeometryAttr* geometry, unsigned int i, const Qon::Math::qxVec3f& point,
                        Qon::Math::qxAABox* bound);
// A plane (a, b, c, d) moved by the matrix, with a unit normal again.
void TransformPlane(float out[4], const float plane[4], const Qon::Math::qxMatrix44f& matrix);

} // namespace korvanta::graphics
