/*
 * Gathers polylines under a key of material, stipple and highlight, and later makes one node from
 * each gathered list. AddPolyline reads the polyline's state once, when it is called, so a later
 * change of selection or hiding does not move it to another group. BuildPolylineGraph leaves the
 * groups in place, and a second call builds new nodes from the same polylines. The groups hold
 * plain pointers, so the polylines must stay alive until the last build.
 */
#include "render/builders/polylinebuilder.h"

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxNode.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "model/materials/material.h"
#include "model/topology/polyline3d.h"
#include "render/rendercontext.h"

namespace korvanta::graphics
{

using Qon::qxSmartPointer;

namespace
{
// Read as 16 bits, 0x3333 is 0011 four times, two bits on and two off; 0xFFFF has every bit on and
// so no gaps.
constexpr uint16_t kHiddenStipple = 0x3333;
constexpr uint16_t kSolidStipple = 0xFFFF;
} // namespace

// Keys that are not less in either direction share a map entry. For one material the hidden group
// (0x3333) comes before the solid one (0xFFFF), each with its unhighlighted polylines first.
bool PolylineKeyLess::operator()(const PolylineProperty& a, const PolylineProperty& b) const
{
    int order = CompareEntityOrder(a.material, b.material);
    if (order)
        return order < 0;
    if (a.stipple != b.stipple)
        return a.stipple < b.stipple;
    return (unsigned int)a.highlighted < (unsigned int)b.highlighted;
}

PolylineBuilder::PolylineBuilder(const BuildContext* build_context) : NodeBuilder(build_context) {}

PolylineBuilder::~PolylineBuilder() = default;

void PolylineBuilder::AddPolyline(CPolyline3d* polyline)
{
    if (!polyline)
    {
        KV_ASSERT(polyline != NULL);
        return;
    }
    PolylineProperty key;
    key.material =
        GetDisplayMaterial(polyline, build_context_ ? build_context_->rendering_options_ : nullptr);
    key.stipple = polyline->IsHiddenFlag() ? kHiddenStipple : kSolidStipple;
    // Reduced to 0 or 1, so that selected polylines cannot spread over several keys.
    key.highlighted = polyline->IsSelected() ? 1 : 0;
    groups_[key].push_back(polyline);
    ++polyline_count_;
}

qxSmartPointer<Qon::Sg::qxGroup> PolylineBuilder::BuildPolylineGraph()
{
    qxSmartPointer<Qon::Sg::qxGroup> graph;
    graph.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    for (const auto& [key, polylines] : groups_)
    {
        qxSmartPointer<Qon::Sg::qxAttrSet> group = BuildPolylineGroup(key, polylines);
        graph->appendChild(group.get());
    }
    return graph;
}

qxSmartPointer<Qon::Sg::qxAttrSet>
PolylineBuilder::BuildPolylineGroup(const PolylineProperty& key, const std::vector<CPolyline3d*>& polylines)
{
    qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    RenderContext* context = build_context_ ? build_context_->render_context_ : nullptr;
    if (!context)
    {
        // Building goes on without a context: the lines keep their geometry but get no colour or
        // stipple here.
        KV_ASSERT(context != NULL);
    }
    else
    {
        Qon::Attrs::qxAttr* color = nullptr;
        // Highlight goes before material: selected polylines of two materials still form two
        // groups, both in the highlight colour.
        if (key.highlighted)
            color = context->GetHighlightColorAttr();
        else if (key.material)
        {
            // The bundle applies nothing itself: its colour, which keeps its identity across
            // refills, is what draws the lines.
            Qon::korvanta::MaterialAttr* material = context->GetMaterialAttr(key.material);
            color = material ? material->_color : nullptr;
        }
        else
            color = context->GetForegroundColorAttr();
        if (color)
            set->appendAttr(color);
        if (key.stipple != kSolidStipple)
        {
            context->AddStateAttr(kStateLineStipple, false, set.get());
            context->AddLineStippleAttr(key.stipple, set.get());
        }
    }
    qxSmartPointer<Qon::korvanta::GeometryShader> shader;
    shader.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    // The bound has to be attached before the geometry is added, because AddPolylineGeometry finds
    // it through the shader and extends it point by point.
    Qon::Utils::qxSetReference(shader.get(), Qon::Sg::qxNode::k_bound, bound.get());
    AddPolylineGeometry(polylines, shader.get());
    set->appendChild(shader.get());
    return set;
}

// Counts the points first, then fills one shared vertex array and describes it as strips.
// Polylines of 3 and 4 points give 7 vertices and two strips of lengths 3 and 4.
void PolylineBuilder::AddPolylineGeometry(const std::vector<CPolyline3d*>& polylines,
                                          Qon::korvanta::GeometryShader* shader)
{
    if (!shader)
        return;
    unsigned int num_vertices = 0;
    for (CPolyline3d* polyline : polylines)
        num_vertices += (unsigned int)polyline->CountPoints();
    qxSmartPointer<Qon::Attrs::qxGeometryAttr1_5> geometry;
    geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    geometry->configureVertexArray(Qon::Gfx::qxVertexFormat(Qon::Gfx::qxVertexFormat::kPositions),
                                   num_vertices, 0, nullptr);
    Qon::Gfx::qxVertexArray* vertices = geometry->getVertexArray();
    auto* bound = static_cast<Qon::Math::qxAABox*>(shader->_bound);
    unsigned int vertex_index = 0;
    for (CPolyline3d* polyline : polylines)
        for (const tavrel::geometry::CPoint3d& p : polyline->GetPoints())
        {
            Qon::Math::qxVec3f point((float)p.X(), (float)p.Y(), (float)p.Z());
            // The array was sized from CountPoints; if GetPoints yields more, the extra points are
            // kept out of it and the check after the loop reports the difference.
            if (vertices && vertex_index < num_vertices)
                vertices->setPosition(vertex_index, point);
            if (bound)
                bound->extendBy(point);
            ++vertex_index;
        }
    if (vertex_index != num_vertices)
        KV_ASSERT(vertex_index == num_vertices);
    if (vertices)
        vertices->commit();
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINE_STRIP, (unsigned int)polylines.size(), 0, 0);
    // Strips take their vertices one after another, so the lengths must follow the order in which
    // the points were written.
    for (size_t i = 0; i < polylines.size(); ++i)
        geometry->setPrimitiveLength((unsigned int)i, (unsigned int)polylines[i]->CountPoints());
    shader->addGeometryAttr(geometry.get());
}

} // namespace korvanta::graphics
