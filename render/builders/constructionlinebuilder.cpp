/*
 * Guide lines are gathered by Add into groups that share display material, stipple pattern and
 * selection, and Build later turns each group into one attribute set holding the colour, the
 * pattern and a single geometry node. Within a node, the extent of each guide decides its
 * geometry: two opposite rays, one ray or a two-vertex segment. The groups hold plain pointers, so
 * the lines added must still exist when Build runs. Build leaves the groups in place, so another
 * call makes new nodes from the same lines. The colour choice is a free function because the point
 * builder uses it as well.
 */
#include "render/builders/constructionlinebuilder.h"

#include <tuple>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/Ray.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "model/materials/material.h"
#include "model/topology/constructionline.h"
#include "render/graphicsutils.h"
#include "render/rendercontext.h"

namespace korvanta::graphics
{

namespace
{
// Casts the model's coordinates to the float vector that the engine geometry takes.
Qon::Math::qxVec3f ToFloats(const tavrel::geometry::CPoint3d& p)
{
    return Qon::Math::qxVec3f((float)p.X(), (float)p.Y(), (float)p.Z());
}
} // namespace

// Strict ordering for the group map: material first, then pattern, then selection. With equal
// materials, 0x0F0F unselected sorts before 0x0F0F selected, and both before 0x3333. Every field
// that changes how a group is drawn has to take part here, or guides that differ in it would fall
// into one group and be drawn alike.
bool ConstructionLineKey::operator<(const ConstructionLineKey& other) const
{
    int order = CompareEntityOrder(material, other.material);
    if (order)
        return order < 0;
    return std::tie(stipple, selected) < std::tie(other.stipple, other.selected);
}

// Picks the colour in a fixed order: highlight for a selection, then the material's colour, then
// the general construction colour. Selection is tested first, so a selected guide with a material
// still shows as highlighted. Without a render context the result is null, and the callers then
// append no colour at all.
Qon::Attrs::qxColorAttr* GetConstructionKeyColor(const BuildContext* build_context, const CMaterial* material,
                                                 bool selected)
{
    RenderContext* render_context = build_context ? build_context->render_context_ : nullptr;
    if (!render_context)
        return nullptr;
    if (selected)
        return render_context->GetHighlightColorAttr();
    if (material)
    {
        // A material for which the context gives no attribute falls through to the construction
        // colour. The cast is there because the lookup takes a non-const material.
        Qon::korvanta::MaterialAttr* material_attr =
            render_context->GetMaterialAttr(const_cast<CMaterial*>(material));
        if (material_attr)
            return material_attr->_color;
    }
    return render_context->GetConstructionColorAttr();
}

ConstructionLineBuilder::ConstructionLineBuilder(const BuildContext* build_context)
    : ConstructionGeometryBuilder(build_context)
{
}

ConstructionLineBuilder::~ConstructionLineBuilder() = default;

// Files one guide under its key; a null line is ignored and not counted. count grows by one per
// line, so it is the number of guides, not of groups.
void ConstructionLineBuilder::Add(const CConstructionLine* line)
{
    if (!line)
        return;
    auto* element = const_cast<CConstructionLine*>(line);
    ConstructionLineKey key;
    key.material = GetDisplayMaterial(element, build_context_ ? build_context_->rendering_options_ : nullptr);
    // A pattern of 0 means the line has none of its own. The line's own pattern takes precedence
    // over the hidden one: a hidden line with 0xFFFF keeps 0xFFFF, while a hidden line with 0 gets
    // 0x3333 and a visible one with 0 gets 0x0F0F.
    key.stipple =
        line->GetStipple() != 0 ? line->GetStipple() : (line->IsHiddenFlag() ? kHiddenStipple : kStipple);
    key.selected = line->IsSelected() ? 1 : 0;
    groups_[key].push_back(line);
    ++count;
}

// Children follow the key order of the map, not the order of the Add calls. With nothing added the
// result is an empty group, not null.
Qon::qxSmartPointer<Qon::Sg::qxGroup> ConstructionLineBuilder::Build()
{
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group;
    group.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    for (const auto& [key, lines] : groups_)
        group->appendChild(BuildGroup(key, lines).get());
    return group;
}

Qon::qxSmartPointer<Qon::Sg::qxAttrSet>
ConstructionLineBuilder::BuildGroup(const ConstructionLineKey& key,
                                    const std::vector<const CConstructionLine*>& lines)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    if (Qon::Attrs::qxColorAttr* color =
            GetConstructionKeyColor(build_context_, key.material, key.selected != 0))
        set->appendAttr(color);
    RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr;
    // Solid guides carry no stipple attributes, and neither do guides built without a render
    // context; their geometry is built all the same.
    if (key.stipple != kSolid && render_context)
    {
        render_context->AddStateAttr(kStateLineStipple, false, set.get());
        render_context->AddLineStippleAttr(key.stipple, set.get());
    }
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node;
    node.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    node->setFlags(Qon::Sg::qxNode::IS_DYNAMIC, true);
    // All lines of the group go into this one node as separate geometry attributes, so they share
    // the attributes set above.
    AddLineGeometry(lines, node.get());
    set->appendChild(node.get());
    return set;
}

// Sorts guides by their open ends, and the order of the tests matters: lines open at both ends are
// dealt with first, then those that yield a ray, and what remains is treated as finite.
void ConstructionLineBuilder::AddLineGeometry(const std::vector<const CConstructionLine*>& lines,
                                              Qon::Sg::qxGeometry* node)
{
    for (const CConstructionLine* guide : lines)
    {
        const tavrel::geometry::CLine3d& line = guide->GetLine3d();
        if (!line.HasStart() && !line.HasEnd())
        {
            // A line without ends is split at its origin into two rays running opposite ways,
            // which together cover its whole length.
            AddRay(line.GetOrigin(), line.GetDirection(), node);
            AddRay(line.GetOrigin(), -line.GetDirection(), node);
            continue;
        }
        tavrel::geometry::CRay3d ray;
        if (line.GetRay(ray))
        {
            AddRay(ray.GetOrigin(), ray.GetDirection(), node);
            continue;
        }
        if (!line.HasStart() || !line.HasEnd())
            AfxAssertFailedLine(__FILE__, __LINE__, "line.IsFinite()");
        tavrel::geometry::CPoint3d start, end;
        line.GetStartPoint(start);
        line.GetEndPoint(end);
        AddSegment(start, end, node);
    }
}

void ConstructionLineBuilder::AddSegment(const tavrel::geometry::CPoint3d& start,
                                         const tavrel::geometry::CPoint3d& end, Qon::Sg::qxGeometry* node)
{
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(2);
    geometry->setPosition(0, ToFloats(start));
    geometry->setPosition(1, ToFloats(end));
    // The count is in lines, not vertices: one line uses the two positions set above.
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, 1, 0, 0);
    node->addGeometryAttr(geometry.get());
}

// Only the start and direction are passed on, since a ray has no end point to store; the direction
// is a unit vector by its type.
void ConstructionLineBuilder::AddRay(const tavrel::geometry::CPoint3d& start,
                                     const tavrel::geometry::CUnitVector3d& direction,
                                     Qon::Sg::qxGeometry* node)
{
    Qon::qxSmartPointer<Qon::korvanta::Ray> ray;
    ray.adopt(Qon::korvanta::Ray::_instantiateFromPool(nullptr));
    ray->Init(ToFloats(start),
              Qon::Math::qxVec3f((float)direction.X(), (float)direction.Y(), (float)direction.Z()));
    node->addGeometryAttr(ray.get());
}

} // namespace korvanta::graphics
