/*
 * Draws an endless ray by turning it, at each draw, into a strip of two to four model-space
 * points. Init stores the ray and makes the vertex array. apply then projects the ray, cuts it at
 * the side planes, presses what lies beyond the depth limits, takes the points back through the
 * inverse matrix and lets the base class draw them once UpdateVertexArray has written them. The
 * two plane sets are shared by the rays and must exist, through userRegister, or apply draws
 * nothing.
 */
#include "engine/korvanta/Ray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/Polytope.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxMatrix44.h"

namespace Qon::korvanta
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxVec4f;

Polytope* Ray::side_planes_ = nullptr;
Polytope* Ray::near_far_planes_ = nullptr;

QX_IMPLEMENT_KORVANTA_CLASS(Ray, Attrs::qxGeometryAttr1_5, &Ray::dazRegisterInitialize, &Ray::dazRegisterUser,
                            nullptr)
QX_IMPLEMENT_KORVANTA_USER_REGISTRATION(Ray)

void Ray::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        {"start_", &k_start, (int)offsetof(Ray, start_), &qxFieldFactory<Math::qxVec4fMetaField>},
        {"direction_", &k_direction, (int)offsetof(Ray, direction_), &qxFieldFactory<Math::qxVec4fMetaField>},
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<Math::qxVec4fMetaField>(0)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.complete();
}

void Ray::userRegister()
{
    // Frees earlier planes first, so that registering twice leaks nothing.
    userUnregister();
    // A plane (a, b, c, d) keeps the points with ax + by + cz + dw >= 0, so {-1, 0, 0, 1} means x
    // <= w. The depth pair below likewise keeps -0.999w <= z <= 0.999w.
    side_planes_ = new Polytope({{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}});
    near_far_planes_ = new Polytope({{0, 0, 1, -Z_NEAR_PLANE}, {0, 0, -1, Z_FAR_PLANE}});
}

void Ray::userUnregister()
{
    delete side_planes_;
    delete near_far_planes_;
    side_planes_ = nullptr;
    near_far_planes_ = nullptr;
}

bool Ray::Init(const Math::qxVec3f& start, const Math::qxVec3f& direction)
{
    start_ = qxVec4f(start, 1.0f);
    direction_ = qxVec4f(direction, 0.0f);
    return _vertexArray || ConfigureVertexArray();
}

bool Ray::ConfigureVertexArray()
{
    // Four is the most that apply produces: the two ends and one crossing of each depth limit.
    return configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), 4, 2, nullptr) > 0;
}

bool Ray::UpdateVertexArray(const qxVec4f* points, int count)
{
    if (!points || count < 2 || !_vertexArray || (unsigned int)count > _vertexArray->getVertexCount())
        return false;
    Gfx::qxComponentEditInfo edit;
    edit._component = Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
    edit._count = (unsigned int)count;
    if (_vertexArray->lock(&edit) != Qon::kSuccess)
        return false;
    for (int i = 0; i < count; ++i)
    {
        float xyz[3] = {points[i].x, points[i].y, points[i].z};
        // The w is dropped here, so the points must already be divided by it.
        std::memcpy(static_cast<unsigned char*>(edit._data) + (size_t)i * edit._stride, xyz, sizeof xyz);
    }
    _vertexArray->unlock(&edit, 0);
    if (!configurePrimitive(Gfx::QX_GFX_DRAW_LINE_STRIP, 1, 0, 0))
        return false;
    // The array keeps its four vertices; the strip length holds drawing to those just written and
    // leaves out older ones behind them.
    setPrimitiveLength(0, (unsigned int)count);
    return true;
}

void Ray::computeBound(Math::qxVec3f* min, Math::qxVec3f* max)
{
    // In double the product may pass the float range before it is clamped: a direction of 2 gives
    // about 6.8e38, cut to 3.4e38, while a direction of 0 leaves the start coordinate.
    const double far = 3.4028235e38;
    // Kept to the float range: a corner at infinity would turn box arithmetic into NaN.
    auto reach = [&](float start, float direction)
    { return (float)std::clamp((double)start + far * direction, -far, far); };
    if (min)
        *min = start_.xyz();
    if (max)
        *max = Math::qxVec3f(reach(start_.x, direction_.x), reach(start_.y, direction_.y),
                             reach(start_.z, direction_.z));
}

namespace
{
qxVec4f along(const qxVec4f& p, float t, const qxVec4f& d)
{
    return p + d * t;
}

// The depth of a point outside the depth limits pressed onto them.
qxVec4f pressed(qxVec4f p)
{
    // With w at or below zero the division would flip or blow up the depth, so such a point stays
    // as it is. Otherwise z / w is clamped and multiplied back: z = 6 with w = 2 becomes 1.998.
    if (!(p.w > 0.0f))
        return p;
    p.z = std::clamp(p.z / p.w, Ray::Z_NEAR_PLANE, Ray::Z_FAR_PLANE) * p.w;
    return p;
}
} // namespace

void Ray::apply(Gfx::qxVisualContext* context)
{
    if (!context || !side_planes_ || !near_far_planes_)
        return;
    qxMatrix44f modelView, projection;
    context->getMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, modelView);
    context->getMatrix(Gfx::QX_GFX_MATRIX_STACK_PROJECTION, projection);
    qxMatrix44f toClip;
    toClip.multiply(modelView, projection);
    qxMatrix44f fromClip;
    if (fromClip.invert(toClip) != Qon::kSuccess)
        return;

    qxVec4f p0;
    p0.transformPoint(start_, toClip);
    // Scaled by |w|, not w: a start behind the eye keeps its side of the line (dividing by a
    // negative w would hand the clipper the opposite ray).
    if (p0.w != 0.0f)
        p0 = p0 / std::fabs(p0.w);
    qxVec4f p1; // the point at infinity of the direction
    p1.transformPoint(direction_, toClip);
    // Parameter 1 on this line is infinity. For a start with |w| = 1, t = 0.5 is the start plus
    // one direction and t = 0.75 the start plus three.
    qxVec4f d = p1 - p0;

    Polytope::LineClippingResult clip = {Polytope::LineClippingResult::kOutside, 0.0f, 1.0f};
    side_planes_->ClipLine(p0, p1, clip);
    if (clip.status == Polytope::LineClippingResult::kOutside)
        return;
    if (clip.status == Polytope::LineClippingResult::kClipped)
    {
        // p1 is cut before p0, since both cuts measure from the uncut p0. Afterwards d is renewed,
        // because the depth clipping below measures along the shortened segment.
        if (clip.t_leave < 1.0f)
            p1 = along(p0, clip.t_leave, d);
        if (clip.t_enter > 0.0f)
            p0 = along(p0, clip.t_enter, d);
        d = p1 - p0;
    }
    // The far end still at infinity: the ray leaves through the far side, or the view is
    // orthographic and no side cut it.
    if (std::fabs(p1.w) <= 5e-7f)
        return;

    near_far_planes_->ClipLine(p0, p1, clip);
    const bool inside = clip.status == Polytope::LineClippingResult::kInside;
    qxVec4f out[4];
    int n = 0;
    // Points go out in their order along the ray: start, entry, exit, end. A segment wholly beyond
    // a depth limit still gives its two pressed ends.
    out[n++] = inside ? p0 : pressed(p0);
    if (clip.status == Polytope::LineClippingResult::kClipped)
    {
        if (clip.t_enter > 0.0f)
            out[n++] = along(p0, clip.t_enter, d);
        if (clip.t_leave < 1.0f)
            out[n++] = along(p0, clip.t_leave, d);
    }
    out[n++] = inside ? p1 : pressed(p1);

    for (int i = 0; i < n; ++i)
    {
        qxVec4f model;
        model.transformPoint(out[i], fromClip);
        // Written as a negated comparison so that a NaN is turned away along with zero.
        if (!(std::fabs(model.w) > 0.0f))
            return;
        out[i] = model / model.w;
    }
    if (UpdateVertexArray(out, n))
        Attrs::qxGeometryAttr1_5::apply(context);
}

} // namespace Qon::korvanta
