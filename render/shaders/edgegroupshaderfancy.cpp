#include "render/shaders/edgegroupshaderfancy.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "render/attributefactory.h"
#include "render/graphicsutils.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

using Qon::korvanta::EdgeProperty;

namespace
{
// A selected group never draws thinner than this.
constexpr int kSelectedMinWidth = 2;

// The profile test reads the two faces around every edge, far apart in memory. The loop over a
// group asks for them ahead, one link of the chain (uses, loops, planes) per stage, so that each
// link has arrived by the time the next one is read.
void PrefetchEdgeTopology(const CEdge* edge, int stage)
{
    CEdgeUse* use = edge ? edge->GetEdgeUse() : nullptr;
    if (!use)
        return;
    CEdgeUse* partner = use->GetPartner();
    if (stage == 0)
    {
        __builtin_prefetch(use);
        if (partner)
            __builtin_prefetch(partner);
        return;
    }
    CLoop* loop = use->GetLoop();
    CLoop* other = partner ? partner->GetLoop() : nullptr;
    if (stage == 1)
    {
        __builtin_prefetch(loop);
        __builtin_prefetch(other);
        return;
    }
    if (loop && loop->GetFace())
        __builtin_prefetch(&loop->GetFace()->GetPlane());
    if (other && other->GetFace())
        __builtin_prefetch(&other->GetFace()->GetPlane());
    // The effects read both end positions too.
    __builtin_prefetch(edge->GetStart());
    __builtin_prefetch(edge->GetEnd());
}
} // namespace

EdgeGroupShaderFancy::EdgeGroupShaderFancy(AttributeFactory* attr_factory, bool keeps_lines)
    : attr_factory_(attr_factory), keeps_lines_(keeps_lines)
{
    KV_ASSERT(attr_factory != NULL);
}

EdgeGroupShaderFancy::~EdgeGroupShaderFancy() = default;

Qon::Sg::QX_TRAVERSAL_RETURN EdgeGroupShaderFancy::Shade(Qon::korvanta::EdgeGroup* edge_group,
                                                         Qon::Sg::qxCommonTraversal* traversal)
{
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    if (!ShouldDraw(edge_group->_edgeProperty, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    if (!keeps_lines_)
    {
        EdgeBuckets buckets;
        FillBuckets(edge_group, traversal, &buckets);
        DrawBuckets(buckets, edge_group, traversal);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    ViewTransforms view;
    if (!view.Initialize(traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    // Lines kept for this group serve only the list and the view they were decided for.
    const auto found = kept_.find(edge_group);
    if (found != kept_.end() && found->second.edges.get() == edge_group->_edgeList &&
        found->second.view == view)
    {
        DrawLines(found->second.lines, edge_group, traversal);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    EdgeBuckets buckets;
    FillBuckets(edge_group, traversal, &buckets);
    KeptLines& kept = kept_[edge_group];
    kept.edges = edge_group->_edgeList;
    kept.view = view;
    kept.lines = MakeLines(buckets);
    DrawLines(kept.lines, edge_group, traversal);
    return Qon::Sg::QX_TRAVERSAL_CONTINUE;
}

bool EdgeGroupShaderFancy::ShouldDraw(const EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return false;
    if (render_options->GetEdgeType() == 1 && !key.hidden && !key.soft)
        return false;
    if (key.highlighted)
        return true;
    if (render_options->GetEdgeDisplayMode() == 0 && !render_options->GetDrawSilhouettes())
        return false;
    if (key.soft && !render_options->GetDrawHidden() && !render_options->GetDrawSilhouettes())
        return false;
    return IsEdgeVisible(traversal, key);
}

bool EdgeGroupShaderFancy::FillBuckets(Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal, EdgeBuckets* buckets)
{
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return false;
    }
    EdgeEffects effects;
    if (!effects.Initialize(traversal))
        return false;
    Qon::korvanta::EdgeList* edges = edge_group->_edgeList;
    const int count = edges ? edges->getCount() : 0;
    effects.ExpectEdges(static_cast<size_t>(count));
    // The group's positions and faces as kept since its second frame: the frame's work is what the
    // view decides, the edges themselves are only asked for their flags.
    const std::vector<EdgeShape>* kept =
        attr_factory_ && count > 0 ? attr_factory_->GetEdgeShapes().GetForFrame(edges) : nullptr;
    if (kept != nullptr)
    {
        const std::vector<EdgeShape>& shapes = *kept;
        for (int i = 0; i < count; ++i)
        {
            if (i + 16 < count)
                __builtin_prefetch(edges->get(i + 16));
            const CEdge* edge = edges->get(i);
            if (!edge)
            {
                KV_ASSERT(edge != NULL);
                continue;
            }
            effects.AddEdge(edge, &shapes[(size_t)i], buckets);
        }
        return true;
    }
    for (int i = 0; i < count; ++i)
    {
        // Eight edges apart per stage, the edge itself first.
        if (i + 32 < count)
            __builtin_prefetch(edges->get(i + 32));
        if (i + 24 < count)
            PrefetchEdgeTopology(edges->get(i + 24), 0);
        if (i + 16 < count)
            PrefetchEdgeTopology(edges->get(i + 16), 1);
        if (i + 8 < count)
            PrefetchEdgeTopology(edges->get(i + 8), 2);
        const CEdge* edge = edges->get(i);
        if (!edge)
        {
            KV_ASSERT(edge != NULL);
            continue;
        }
        effects.AddEdge(edge, buckets);
    }
    return true;
}

void EdgeGroupShaderFancy::DrawBuckets(const EdgeBuckets& buckets, Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal)
{
    if (buckets.empty() || !attr_factory_)
        return;
    DrawLines(MakeLines(buckets), edge_group, traversal);
}

EdgeGroupShaderFancy::StyledLines EdgeGroupShaderFancy::MakeLines(const EdgeBuckets& buckets)
{
    StyledLines lines;
    lines.reserve(buckets.size());
    for (const auto& [style, points] : buckets)
    {
        const unsigned int n = (unsigned int)points.size();
        Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(n);
        SetPositions(geometry.get(), points.data(), n);
        geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, n / 2, 0, 0);
        lines.emplace_back(style, std::move(geometry));
    }
    return lines;
}

void EdgeGroupShaderFancy::DrawLines(const StyledLines& lines, Qon::korvanta::EdgeGroup* edge_group,
                                     Qon::Sg::qxCommonTraversal* traversal)
{
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return;
    }
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = edge_group->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return;
    }
    KV_ASSERT(attr_list->getCount() == 0);
    if (lines.empty() || !attr_factory_)
        return;
    if (!geometry_shader_)
        geometry_shader_.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    if (!geometry_attrs_)
        geometry_attrs_.adopt(Qon::Attrs::qxAttrList::_instantiateFromPool(nullptr));
    const EdgeProperty& key = edge_group->_edgeProperty;
    for (const auto& [style, geometry] : lines)
    {
        Qon::Attrs::qxColorAttr* color_attr = nullptr;
        if (style.color_index == -1)
        {
            Qon::korvanta::MaterialAttr* material_attr = GetEdgeMaterialAttr(key, traversal, attr_factory_);
            color_attr = material_attr ? material_attr->_color : attr_factory_->GetColor(kColorForeground);
        }
        else
        {
            color_attr = attr_factory_->GetColor(style.color_index);
        }
        if (color_attr)
            attr_list->append(color_attr);
        else
            KV_ASSERT(color_attr != NULL);
        if (style.stipple_index != -1)
        {
            if (Qon::Attrs::qxAttr* pattern = attr_factory_->GetLineStipple(style.stipple_index))
                attr_list->append(pattern);
            if (Qon::Attrs::qxAttr* state = attr_factory_->GetState(kStateLineStipple, true))
                attr_list->append(state);
        }
        int width = style.width;
        if (key.highlighted && width <= 1)
            width = kSelectedMinWidth;
        if (width > 1)
        {
            if (Qon::Attrs::qxAttr* width_attr = attr_factory_->GetLineWidth(width))
                attr_list->append(width_attr);
        }
        const int count = attr_list->getCount();
        for (int i = 0; i < count; ++i)
            stack_mgr->fastPushAttr(attr_list->get(i));

        geometry_attrs_->append(geometry.get());
        geometry_shader_->addGeometryAttr(geometry.get());
        traversal->dispatch(geometry_shader_.get());

        for (int i = 0; i < count; ++i)
            stack_mgr->fastPopAttr(attr_list->get(i));
        // The list holds no references: the factory keeps the attributes.
        attr_list->resizeAndSetCount(0, (int)sizeof(Qon::Attrs::qxAttr*));
        geometry_shader_->removeGeometryAttr(0);
    }
}

} // namespace korvanta::graphics
