/*
 * Assembles two axis figures out of small engine nodes, one coloured node per axis. The triad is
 * three bounded line segments under one auto-scaling transform; the sketch figure is six rays from
 * the sketch's origin, the negative ones in a set apart so that attributes added there leave the
 * positive ones alone. Width and colour go in through the render context, and where there is none
 * the same nodes are built without them. The builder keeps nothing between calls: each returns
 * freshly made nodes that the caller hangs into its own graph.
 */
#include "render/builders/coordinatesystembuilder.h"

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/Ray.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "engine/utils/qxUtilsFields.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/components/sketchcs.h"
#include "render/graphicsutils.h"
#include "render/rendercontext.h"

namespace korvanta::graphics
{

namespace
{
// In binary this is 1000 1000 1000 1000, so one bit in four is set.
constexpr uint16_t kNegativeAxisStipple = 0x8888;
constexpr int kTriadWidth = 3;
// 0.7 in single precision, as the axis colours have always been made.
constexpr double kAxisShade = 0.7f;

// The engine's vectors hold floats, so the model's doubles are narrowed here and lose their extra
// digits.
Qon::Math::qxVec3f UnitToFloats(const tavrel::geometry::CUnitVector3d& u)
{
    return Qon::Math::qxVec3f((float)u.X(), (float)u.Y(), (float)u.Z());
}
} // namespace

// Widened to double the shade is about 0.699999988, so a comparison with a plain 0.7 fails.
const tavrel::utils::CColor CoordinateSystemBuilder::kXAxisColor(kAxisShade, 0.0, 0.0, 1.0);
const tavrel::utils::CColor CoordinateSystemBuilder::kYAxisColor(0.0, kAxisShade, 0.0, 1.0);
const tavrel::utils::CColor CoordinateSystemBuilder::kZAxisColor(0.0, 0.0, kAxisShade, 1.0);

CoordinateSystemBuilder::CoordinateSystemBuilder(const BuildContext* build_context)
    : NodeBuilder(build_context)
{
}

CoordinateSystemBuilder::~CoordinateSystemBuilder() = default;

// The width sits on the outermost set and thus covers all three segments, while each segment
// brings its own colour. The transform lies between the two.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet> CoordinateSystemBuilder::Build()
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    // Either pointer may be null; the triad then carries no width attribute and is otherwise
    // complete.
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
        render_context->AddLineWidthAttr(kTriadWidth, set.get());
    Qon::qxSmartPointer<Qon::korvanta::AutoTransform> transform;
    transform.adopt(Qon::korvanta::AutoTransform::_instantiateFromPool(nullptr));
    // Auto scaling is what turns the segments' coordinates into pixels: the x axis runs from (0,
    // 0, 0) to (25, 0, 0), which without it would be 25 model units and would grow and shrink with
    // the zoom.
    transform->_autoScale = true;
    const Qon::Math::qxVec3f origin(0, 0, 0);
    // The returned pointer is a temporary that dies at the end of this statement, so from then on
    // the segment lives by its parent's reference alone.
    transform->appendChild(
        BuildAxisSegment(origin, Qon::Math::qxVec3f(kAxisLength, 0, 0), kXAxisColor).get());
    transform->appendChild(
        BuildAxisSegment(origin, Qon::Math::qxVec3f(0, kAxisLength, 0), kYAxisColor).get());
    transform->appendChild(
        BuildAxisSegment(origin, Qon::Math::qxVec3f(0, 0, kAxisLength), kZAxisColor).get());
    set->appendChild(transform.get());
    return set;
}

// The colour is put on the enclosing set rather than on the geometry, which keeps it from reaching
// the sibling axes.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet>
CoordinateSystemBuilder::BuildAxisSegment(const Qon::Math::qxVec3f& from, const Qon::Math::qxVec3f& to,
                                          const tavrel::utils::CColor& color)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
        render_context->AddColorAttr(color, set.get());
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node;
    node.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(2);
    // Both ends are passed together with the box, so that the bound attached below spans the whole
    // segment.
    SetBoundedPosition(geometry.get(), 0, from, bound.get());
    SetBoundedPosition(geometry.get(), 1, to, bound.get());
    // The count is of lines, not of vertices: one line uses both positions.
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, 1, 0, 0);
    node->addGeometryAttr(geometry.get());
    Qon::Utils::qxSetReference(node.get(), Qon::Sg::qxNode::k_bound, bound.get());
    set->appendChild(node.get());
    return set;
}

// Start and directions come from the sketch's own axes in model space, and no auto-scaling
// transform is put above them.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet> CoordinateSystemBuilder::BuildSketchAxes(const CSketchCS& axes)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root;
    root.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    const tavrel::geometry::CPoint3d& o = axes.GetOrigin();
    const Qon::Math::qxVec3f origin((float)o.X(), (float)o.Y(), (float)o.Z());
    const Qon::Math::qxVec3f x = UnitToFloats(axes.GetAxis(0));
    const Qon::Math::qxVec3f y = UnitToFloats(axes.GetAxis(1));
    const Qon::Math::qxVec3f z = UnitToFloats(axes.GetAxis(2));
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> positive;
    positive.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    positive->appendChild(BuildAxisRay(origin, x, kXAxisColor).get());
    positive->appendChild(BuildAxisRay(origin, y, kYAxisColor).get());
    positive->appendChild(BuildAxisRay(origin, z, kZAxisColor).get());
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> negative;
    negative.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
    {
        render_context->AddStateAttr(kStateLineStipple, false, negative.get());
        render_context->AddLineStippleAttr(kNegativeAxisStipple, negative.get());
    }
    // The negated directions start at the same origin and take the same colours, so each axis
    // reads as one straight line through the origin in a single colour.
    negative->appendChild(BuildAxisRay(origin, -x, kXAxisColor).get());
    negative->appendChild(BuildAxisRay(origin, -y, kYAxisColor).get());
    negative->appendChild(BuildAxisRay(origin, -z, kZAxisColor).get());
    root->appendChild(positive.get());
    root->appendChild(negative.get());
    return root;
}

// A ray is given by a start and a direction and has no second end to measure, so unlike
// BuildAxisSegment this sets no bound on its node.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet>
CoordinateSystemBuilder::BuildAxisRay(const Qon::Math::qxVec3f& start, const Qon::Math::qxVec3f& direction,
                                      const tavrel::utils::CColor& color)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
        render_context->AddColorAttr(color, set.get());
    Qon::qxSmartPointer<Qon::Sg::qxGeometry> node;
    node.adopt(Qon::Sg::qxGeometry::_instantiateFromPool(nullptr));
    node->setFlags(Qon::Sg::qxNode::IS_DYNAMIC, true);
    Qon::qxSmartPointer<Qon::korvanta::Ray> ray;
    ray.adopt(Qon::korvanta::Ray::_instantiateFromPool(nullptr));
    ray->Init(start, direction);
    node->addGeometryAttr(ray.get());
    set->appendChild(node.get());
    return set;
}

} // namespace korvanta::graphics
