/*
 * Works out the matrix that turns a group towards the eye. computeTransform takes the billboard's
 * and the eye's frames in world space, picks an up vector by _mode and passes it, with the vector
 * to the eye, to g_rotateTo, which builds the rotation; the position is written last. g_rotateTo
 * keeps up exact and bends the facing direction to fit, so the modes differ just in the up vector
 * they supply.
 */
#include "engine/sg/qxBillboard.h"

#include <cmath>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxVec3f;

QX_IMPLEMENT_SG_CLASS(qxBillboard, qxGroup, &qxBillboard::dazRegisterInitialize, nullptr, nullptr)

qxMetaEnum* qxBillboard::getModeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"ABOUT_UP", "ABOUT_AXIS", "ABOUT_POINT_WORLD_UP",
                                        "ABOUT_POINT_EYE_UP"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "Mode", names, values, 4);
}

void qxBillboard::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBillboard, _mode, qxIntMetaField),
        QX_FIELD(qxBillboard, _axis, Math::qxVec3fMetaField),
        QX_FIELD(qxBillboard, _origin, Math::qxVec3fMetaField),
        QX_FIELD(qxBillboard, _mvm, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<Math::qxVec3fMetaField>(1)->setDefault(qxVec3f(0, 0, 1));
    Utils::qxRestrictReference(declared.field(3), Attrs::qxModelViewMatrixAttr::getClassTypeSafe(), false);
    declared.field(3)->_persistent = false;
    declared.complete();
}

bool qxBillboard::isTransformable() const
{
    return false;
}

namespace
{
qxVec3f crossOf(const qxVec3f& a, const qxVec3f& b)
{
    qxVec3f c;
    c.cross(a, b);
    return c;
}
qxVec3f normalised(qxVec3f v)
{
    v.normalize();
    return v;
}
qxVec3f asDirection(const qxVec3f& v, const qxMatrix44f& m)
{
    qxVec3f out;
    out.transformVector(v, m);
    return out;
}
} // namespace

void qxBillboard::computeTransform(qxMatrix44f& out, const qxMatrix44f& model, const qxMatrix44f& eye) const
{
    // _origin turns with the model before it is added: without rotation or scale, a translation of
    // (10, 0, 0) and an origin of (1, 2, 0) give p = (11, 2, 0).
    qxVec3f p = model.getTranslation() + asDirection(_origin, model);
    qxVec3f v = eye.getTranslation() - p;
    qxVec3f up(0, 1, 0);
    switch (_mode)
    {
    case ABOUT_POINT_WORLD_UP:
        // The part of world up at right angles to v, so that Z can point straight at the eye. For
        // v = (0, 3, 4) the inner cross product is (4, 0, 0) and up becomes (0, 16, -12).
        up = crossOf(v, crossOf(qxVec3f(0, 1, 0), v));
        break;
    case ABOUT_POINT_EYE_UP:
    {
        qxVec3f s = normalised(crossOf(asDirection(qxVec3f(0, 1, 0), eye), v));
        up = normalised(crossOf(v, s));
        break;
    }
    case ABOUT_AXIS:
        up = asDirection(_axis, model);
        break;
    default:
        break;
    }
    // With the eye along the up vector the modes that derive up from the view find none; world up
    // then still gives a proper rotation instead of a matrix that flattens the subtree to a point.
    if (up.dot(up) == 0.0f || !std::isfinite(up.dot(up)))
        up = qxVec3f(0, 1, 0);
    g_rotateTo(out, up, v);
    // g_rotateTo sets the whole matrix, last row included, so the position has to follow it.
    out.setTranslation(p);
}

void g_rotateTo(qxMatrix44f& m, const qxVec3f& up, const qxVec3f& dir)
{
    qxVec3f u = normalised(up);
    qxVec3f d = normalised(dir);
    qxVec3f x;
    qxVec3f z;
    // Nearly parallel vectors give no usable cross product; the basis then leans on the fixed X
    // axis, or on Z when up itself lies along X.
    if (std::fabs(std::fabs(u.dot(d)) - 1.0f) >= 1e-6f)
    {
        // Z is dir without its part along up: u = (0, 1, 0) and d = (0, 0.6, 0.8) give x = (1, 0,
        // 0) and z = (0, 0, 1).
        x = normalised(crossOf(u, d));
        z = normalised(crossOf(x, u));
    }
    else if (std::fabs(std::fabs(u.dot(qxVec3f(1, 0, 0))) - 1.0f) < 1e-6f)
    {
        x = normalised(crossOf(u, qxVec3f(0, 0, 1)));
        z = normalised(crossOf(x, u));
    }
    else
    {
        z = normalised(crossOf(qxVec3f(1, 0, 0), u));
        x = normalised(crossOf(u, z));
    }
    m.set(Math::qxVec4f(x, 0), Math::qxVec4f(u, 0), Math::qxVec4f(z, 0), Math::qxVec4f(0, 0, 0, 1));
}

QX_IMPLEMENT_SG_CLASS(qxSegment, qxGroup, nullptr, nullptr, nullptr)

bool qxSegment::isTransformable() const
{
    return false;
}

} // namespace Qon::Sg
