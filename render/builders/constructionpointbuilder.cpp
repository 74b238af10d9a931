/*
 * Construction points are grouped by display material and selection in Add, and Build gives each
 * group an attribute set with the shared colour. Below it every point gets a small group of its
 * own, with a cross at its position and, if the point asks for it, a stippled line from its
 * anchor. Line pattern and width depend on the hidden flag of the single point, so they are set
 * per point and are not part of the key. The groups keep plain pointers, which must stay valid
 * until Build has run.
 */
#include "render/builders/constructionpointbuilder.h"

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/utils/qxUtilsFields.h"
#include "geometry/point3d.h"
#include "model/materials/material.h"
#include "model/topology/constructionpoint.h"
#include "render/builders/constructionlinebuilder.h"
#include "render/graphicsutils.h"
#include "render/rendercontext.h"

namespace korvanta::graphics
{

namespace
{
// Casts a model point to the engine's float vector, for anchor line vertices and for the cross
// position alike.
Qon::Math::qxVec3f PointToFloats(const tavrel::geometry::CPoint3d& p)
{
    return Qon::Math::qxVec3f((float)p.X(), (float)p.Y(), (float)p.Z());
}
} // namespace

// Material order decides first and selection breaks the tie, so with the same material the
// unselected group (0) comes before the selected one (1).
bool ConstructionPointKey::operator<(const ConstructionPointKey& other) const
{
    int order = CompareEntityOrder(material, other.material);
    return order ? order < 0 : selected < other.selected;
}

ConstructionPointBuilder::ConstructionPointBuilder(const BuildContext* build_context)
    : ConstructionGeometryBuilder(build_context)
{
}

ConstructionPointBuilder::~ConstructionPointBuilder() = default;

// A null point is skipped without being counted, which lets the build methods below use the
// grouped points without testing them. count is the number of points, not of groups.
void ConstructionPointBuilder::Add(const CConstructionPoint* point)
{
    if (!point)
        return;
    ConstructionPointKey key;
    key.material = GetDisplayMaterial(const_cast<CConstructionPoint*>(point),
                                      build_context_ ? build_context_->rendering_options_ : nullptr);
    key.selected = point->IsSelected() ? 1 : 0;
    groups_[key].push_back(point);
    ++count;
}

// Builds one child per group in key order, and an empty group when no point was added. The
// collected points are not cleared, so calling this again repeats them in new nodes.
Qon::qxSmartPointer<Qon::Sg::qxGroup> ConstructionPointBuilder::Build()
{
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group;
    group.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    for (const auto& [key, points] : groups_)
        group->appendChild(BuildGroup(key, points).get());
    return group;
}

Qon::qxSmartPointer<Qon::Sg::qxAttrSet>
ConstructionPointBuilder::BuildGroup(const ConstructionPointKey& key,
                                     const std::vector<const CConstructionPoint*>& points)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    // Uses the same colour rule as guide lines, so points and lines of one material and selection
    // match. A null colour, as when there is no render context, is left out.
    if (Qon::Attrs::qxColorAttr* color =
            GetConstructionKeyColor(build_context_, key.material, key.selected != 0))
        set->appendAttr(color);
    for (const CConstructionPoint* point : points)
        set->appendChild(BuildPoint(point).get());
    return set;
}

// The cross is always built, the anchor line only on request. The two are separate children
// because they need different attributes: a stipple for the line, a width for the cross.
Qon::qxSmartPointer<Qon::Sg::qxGroup> ConstructionPointBuilder::BuildPoint(const CConstructionPoint* point)
{
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group;
    group.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    if (point->ShowsAnchorLine())
        group->appendChild(BuildAnchorLine(point).get());
    group->appendChild(BuildCross(point).get());
    return group;
}

// Builds the line from anchor to position directly in the coordinates of the point, with no
// transform above it, unlike the cross.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet>
ConstructionPointBuilder::BuildAnchorLine(const CConstructionPoint* point)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
    {
        // The patterns are those of guide lines without one of their own, so hidden and visible
        // anchor lines look like hidden and visible guides. Without a render context the line is
        // still built, just without stipple attributes.
        render_context->AddLineStippleAttr(point->IsHiddenFlag() ? ConstructionLineBuilder::kHiddenStipple
                                                                 : ConstructionLineBuilder::kStipple,
                                           set.get());
        render_context->AddStateAttr(kStateLineStipple, false, set.get());
    }
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node;
    node.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(2);
    // The box is passed along with both positions and handed to the node only afterwards, so that
    // it takes in both ends of the line. A vertex added here later must go through the same call,
    // or the node's bound would not account for it.
    SetBoundedPosition(geometry.get(), 0, PointToFloats(point->GetAnchor()), bound.get());
    SetBoundedPosition(geometry.get(), 1, PointToFloats(point->GetPosition()), bound.get());
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, 1, 0, 0);
    node->addGeometryAttr(geometry.get());
    Qon::Utils::qxSetReference(node.get(), Qon::Sg::qxNode::k_bound, bound.get());
    set->appendChild(node.get());
    return set;
}

// The cross is modelled around the origin and put in place by the transform. Its vertices
// therefore stay the same for every point, and only _position differs.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet> ConstructionPointBuilder::BuildCross(const CConstructionPoint* point)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    // Hidden points get a thinner cross, width 1 against 2. Both lie within the factory's range of
    // line widths, 1 to 22.
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
        render_context->AddLineWidthAttr(point->IsHiddenFlag() ? 1 : 2, set.get());
    Qon::qxSmartPointer<Qon::korvanta::AutoTransform> transform;
    transform.adopt(Qon::korvanta::AutoTransform::_instantiateFromPool(nullptr));
    transform->_autoAlign = true;
    transform->_autoScale = true;
    // The location belongs here and not in the vertices: adding it to both would shift the cross
    // away from its point.
    transform->_position = PointToFloats(point->GetPosition());
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node;
    node.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    node->setFlags(Qon::Sg::qxNode::IS_DYNAMIC, true);
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(4);
    // Vertices are read in pairs: 0 and 1 form the arm along x, 2 and 3 the arm along y. Each arm
    // is twice kCrossSize long, and z stays 0.
    geometry->setPosition(0, Qon::Math::qxVec3f(kCrossSize, 0, 0));
    geometry->setPosition(1, Qon::Math::qxVec3f(-kCrossSize, 0, 0));
    geometry->setPosition(2, Qon::Math::qxVec3f(0, kCrossSize, 0));
    geometry->setPosition(3, Qon::Math::qxVec3f(0, -kCrossSize, 0));
    // Two lines over four vertices; the count must change together with the number of positions
    // created above.
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, 2, 0, 0);
    node->addGeometryAttr(geometry.get());
    transform->appendChild(node.get());
    set->appendChild(transform.get());
    return set;
}

} // namespace korvanta::graphics
