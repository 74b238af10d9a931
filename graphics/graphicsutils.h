// Conversions between the model's value types and the engine's math types, for builders and
// shaders. Engine matrices use row vectors; a model transformation's column-major floats are the
// same sixteen numbers.
#pragma once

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
// A plane (a, b, c, d) moved by the matrix, with a unit normal again.
void TransformPlane(float out[4], const float plane[4], const Qon::Math::qxMatrix44f& matrix);

} // namespace korvanta::graphics
