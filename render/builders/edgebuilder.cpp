/*
 * Sorts a component's edges into groups by key and turns each group into a node that can be drawn
 * as a line list. Edges are filed first, either one at a time with a key worked out here or as
 * whole lists under a key the caller has; building the graph then walks the groups in key order. A
 * group is built with its edge list and its bound but with an empty vertex array, which is filled
 * later by a static step that knows nothing but the group node. That step finds the array by
 * position, as the first attribute of the group's first child, so the two must change together.
 */
#include "render/builders/edgebuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "platform/base/cores.h"
#include "render/graphicsutils.h"

namespace korvanta::graphics
{

using Qon::qxSmartPointer;
using Qon::korvanta::EdgeProperty;

namespace
{
// Three-way comparison with false before true: (false, true) gives -1, (true, false) gives 1 and
// equal flags give 0.
int CompareFlag(bool a, bool b)
{
    return a == b ? 0 : (a ? 1 : -1);
}

// The bounds and the written segments both pass through this, so they round alike and a drawn end
// cannot fall outside its group's box by a rounding step.
Qon::Math::qxVec3f ToVec3f(const tavrel::geometry::CPoint3d& p)
{
    return Qon::Math::qxVec3f((float)p.X(), (float)p.Y(), (float)p.Z());
}
} // namespace

// The first field that differs decides, and the later ones are not looked at. Two keys that differ
// in none of these fields share a group, so a field added to the key but not compared here would
// let edges that differ in it fall together under the key filed first.
bool EdgeKeyLess::operator()(const EdgeProperty& a, const EdgeProperty& b) const
{
    int order = CompareEntityOrder(static_cast<const CMaterial*>(a.material),
                                   static_cast<const CMaterial*>(b.material));
    if (!order)
        order = CompareEntityOrder(static_cast<const CLayer*>(a.layer), static_cast<const CLayer*>(b.layer));
    if (!order)
        order = CompareFlag(a.hidden, b.hidden);
    if (!order)
        order = CompareFlag(a.highlighted, b.highlighted);
    if (!order)
        order = CompareFlag(a.soft, b.soft);
    return order < 0;
}

// The component is kept as a bare pointer and not owned; it is handed on to the graph and asked
// about display lists while groups are built.
EdgeBuilder::EdgeBuilder(const BuildContext* build_context, CComponent* parent_component)
    : NodeBuilder(build_context), parent_component_(parent_component)
{
}

EdgeBuilder::~EdgeBuilder() = default;

// The key is taken as the edge stands now, so a later change of its material or flags does not
// move it to another group. Nothing looks for duplicates: an edge added twice is counted and
// listed twice.
void EdgeBuilder::AddEdge(CEdge* edge)
{
    EdgeProperty key;
    if (!FiledKey(edge, &key))
        return;
    groups_[key].push_back(edge);
    ++edge_count_;
}

// A null edge is reported, while one that lacks an end is passed over silently. Building and
// writing later read both ends without a check, so this is the test they depend on. The key is
// left untouched when the answer is false.
bool EdgeBuilder::FiledKey(CEdge* edge, EdgeProperty* key)
{
    if (!edge)
    {
        KV_ASSERT(edge != NULL);
        return false;
    }
    if (!edge->GetStart() || !edge->GetEnd())
        return false;
    GetElementProperty(edge, key);
    // Softness belongs to edges alone, so it is added after the properties that are read for any
    // element.
    key->soft = edge->IsSoft();
    return true;
}

// The edges are not tested here: the caller must pass only those that FiledKey accepts, since a
// missing end would be dereferenced in BuildEdgeGroup.
void EdgeBuilder::AddEdges(const EdgeProperty& key, std::vector<CEdge*>&& edges)
{
    // Looking up the key below creates its entry, so an empty list let through would leave a group
    // with no edges in the graph.
    if (edges.empty())
        return;
    // Counted before the move below, after which the incoming vector can no longer be relied on
    // for its size.
    edge_count_ += (uint32_t)edges.size();
    // With three edges for a new key the vector is taken over whole; two more for the same key are
    // then appended, giving five in the order they came.
    std::vector<CEdge*>& mine = groups_[key];
    if (mine.empty())
        mine = std::move(edges);
    else
        mine.insert(mine.end(), edges.begin(), edges.end());
}

// The filed groups are left in place, so a second call builds another graph from the same edges.
// With nothing filed the graph comes back without children.
qxSmartPointer<Qon::korvanta::EdgeGraph> EdgeBuilder::BuildEdgeGraph()
{
    qxSmartPointer<Qon::korvanta::EdgeGraph> graph;
    graph.adopt(Qon::korvanta::EdgeGraph::_instantiateFromPool(nullptr));
    graph->_parentComponent = parent_component_;
    for (auto& [key, edges] : groups_)
    {
        // Each list is sized once: one grown edge by edge copies itself again for every thousand
        // edges of a large group.
        qxSmartPointer<Qon::korvanta::EdgeList> list;
        list.adopt(Qon::korvanta::EdgeList::_instantiateFromPool(nullptr));
        list->append((int)edges.size(), edges.data());
        qxSmartPointer<Qon::korvanta::EdgeGroup> group = BuildEdgeGroup(key, list.get());
        graph->appendChild(group.get());
    }
    return graph;
}

// A null list is accepted and counts as no edges, which leaves the bound empty.
qxSmartPointer<Qon::korvanta::EdgeGroup> EdgeBuilder::BuildEdgeGroup(const EdgeProperty& key,
                                                                     Qon::korvanta::EdgeList* edge_list)
{
    qxSmartPointer<Qon::korvanta::EdgeGroup> group;
    group.adopt(Qon::korvanta::EdgeGroup::_instantiateFromPool(nullptr));
    group->_edgeProperty = key;
    Qon::Utils::qxSetReference(group.get(), Qon::korvanta::EdgeGroup::k_edgeList, edge_list);

    qxSmartPointer<Qon::korvanta::GeometryShader> shader;
    shader.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    if (UseDisplayList(parent_component_))
        shader->setFlags(Qon::Sg::qxNode::USE_RENDER_LIST, true);
    qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    // The box is attached while still empty; the same object is extended further down, once the
    // ends have been measured.
    Qon::Utils::qxSetReference(shader.get(), Qon::Sg::qxNode::k_bound, bound.get());

    const int count = edge_list ? edge_list->getCount() : 0;
    // Each edge's ends bound the group: a large group is bounded in parts at once.
    // An axis not met yet is NaN, which extending a box by leaves as it is, as a NaN end does.
    struct PartBound
    {
        Qon::Math::qxVec3f low{NAN, NAN, NAN}, high{NAN, NAN, NAN};
    };
    const unsigned part_count = platform::PartsFor((size_t)count);
    std::vector<PartBound> bounds(part_count);
    platform::RunInParts(part_count, (size_t)count,
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             // Each part writes to its own slot alone, so the threads need no
                             // lock.
                             PartBound& mine = bounds[part];
                             for (size_t i = begin; i < end; ++i)
                             {
                                 CEdge* edge = edge_list->get((int)i);
                                 const Qon::Math::qxVec3f ends[2] = {ToVec3f(edge->GetStart()->GetPosition()),
                                                                     ToVec3f(edge->GetEnd()->GetPosition())};
                                 for (const Qon::Math::qxVec3f& end_point : ends)
                                     for (int axis = 0; axis < 3; ++axis)
                                     {
                                         float& low = mine.low[axis];
                                         float& high = mine.high[axis];
                                         // A comparison with NaN is false, so without the second
                                         // test the first end would never be taken. From NaN, an
                                         // end at 5 sets the low to 5 and one at 2 then lowers it
                                         // to 2; a NaN end after that changes nothing.
                                         if (end_point[axis] < low || std::isnan(low))
                                             low = end_point[axis];
                                         if (high < end_point[axis] || std::isnan(high))
                                             high = end_point[axis];
                                     }
                             }
                         });
    // The parts are joined on the calling thread after they have finished; one that met no edges
    // still holds NaN and adds nothing.
    for (const PartBound& part : bounds)
    {
        bound->extendBy(part.low);
        bound->extendBy(part.high);
    }
    // The segments themselves are written when a draw first needs them (WriteSegments).
    qxSmartPointer<Qon::Attrs::qxGeometryAttr1_5> geometry;
    geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    // Zero vertices mark the group as not yet written: WriteSegments compares this count with two
    // per edge.
    geometry->configureVertexArray(Qon::Gfx::qxVertexFormat(Qon::Gfx::qxVertexFormat::kPositions), 0, 0,
                                   nullptr);
    shader->addGeometryAttr(geometry.get());
    group->appendChild(shader.get());
    return group;
}

// Works on a group shaped as BuildEdgeGroup leaves it. A group with another first child or first
// attribute, or with no list, is refused rather than cast wrongly.
bool EdgeBuilder::WriteSegments(Qon::korvanta::EdgeGroup* group)
{
    Qon::korvanta::EdgeList* edge_list = group ? group->_edgeList : nullptr;
    auto* shader = group && group->getChildCount() > 0 &&
                           group->getChild(0)->isOfType(Qon::korvanta::GeometryShader::getClassTypeSafe())
                       ? static_cast<Qon::korvanta::GeometryShader*>(group->getChild(0))
                       : nullptr;
    auto* geometry = shader && shader->getAttrCount() > 0 &&
                             shader->getAttr(0)->isOfType(Qon::Attrs::qxGeometryAttr::getClassTypeSafe())
                         ? static_cast<Qon::Attrs::qxGeometryAttr*>(shader->getAttr(0))
                         : nullptr;
    if (!edge_list || !geometry)
        return false;
    const int count = edge_list->getCount();
    Qon::Gfx::qxVertexArray* written = geometry->getVertexArray();
    // For 500 edges an array of 1000 vertices counts as written. The test goes by number alone, so
    // ends that have moved since do not cause a new writing.
    if (count <= 0 || (written && written->getVertexCount() == (unsigned int)(2 * count)))
        return false;
    // The ends go straight into the array, whose layout is looked up once; both ends of every edge
    // are written, which are all the array holds.
    Qon::Gfx::qxVertexArray* vertices = ConfigureVertexArrayForWriting(
        geometry, Qon::Gfx::qxVertexFormat::kPositions, (unsigned int)(2 * count));
    Qon::Gfx::qxComponentEditInfo positions;
    positions._component = Qon::Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
    // The size is checked before locking because the loop below writes two places per edge, and a
    // smaller array would be overrun.
    const bool locked = vertices && vertices->getVertexCount() == (unsigned int)(2 * count) &&
                        vertices->lock(&positions) == Qon::kSuccess;
    // Without the positions at hand nothing writes the ends: they read as zeros, as a fresh array's.
    if (!locked && vertices && vertices->getData())
        std::memset(vertices->getData(), 0,
                    (size_t)vertices->getVertexCount() * (size_t)vertices->getStride());
    // Each edge's ends have their own place: a large group is written in parts at once.
    if (locked)
        platform::RunInParts(platform::PartsFor((size_t)count), (size_t)count,
                             [&](unsigned, size_t begin, size_t end)
                             {
                                 for (size_t i = begin; i < end; ++i)
                                 {
                                     CEdge* edge = edge_list->get((int)i);
                                     const Qon::Math::qxVec3f ends[2] = {
                                         ToVec3f(edge->GetStart()->GetPosition()),
                                         ToVec3f(edge->GetEnd()->GetPosition())};
                                     // Edge i owns vertices 2i and 2i + 1: the end of edge 3 is
                                     // vertex 7, which at a stride of 12 bytes starts at byte 84.
                                     // The stride is in bytes, hence the byte pointer.
                                     for (size_t end_index = 0; end_index < 2; ++end_index)
                                         std::memcpy(static_cast<unsigned char*>(positions._data) +
                                                         (2 * i + end_index) * positions._stride,
                                                     &ends[end_index], sizeof ends[end_index]);
                                 }
                             });
    if (locked)
        vertices->unlock(&positions, 0);
    // The primitive count is one line per edge, half the number of vertices. It is set even when
    // the positions could not be locked.
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, (unsigned int)count, 0, 0);
    return true;
}

} // namespace korvanta::graphics
