/*
 * Answers the model shaders' questions about the current frame and the attribute stacks, and
 * brackets their drawing with pushes and pops. Visibility combines the frame's options and
 * level-of-detail flags with what enclosing nodes have pushed, so the answers depend on where in
 * the traversal they are asked. Missing frame data makes the visibility tests answer false, while
 * a missing state or winding attribute gives a default: normal state, winding 1. PushAttrList and
 * PopAttrList must be called as a pair with the same list and start index.
 */
#include "render/shaders/shaderhelper.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "render/attributefactory.h"

namespace korvanta::graphics
{

using Qon::korvanta::FrameInfo;

CRenderingOptions* GetFrameRenderOptions(Qon::Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
    {
        KV_ASSERT(traversal != NULL);
        return nullptr;
    }
    FrameInfo* frame_info = FrameInfo::GetFrameInfo(traversal);
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return nullptr;
    }
    CRenderingOptions* render_options = frame_info->rendering_options_;
    if (!render_options)
        KV_ASSERT(render_options != NULL);
    return render_options;
}

bool IsEdgeVisible(Qon::Sg::qxCommonTraversal* traversal, const Qon::korvanta::EdgeProperty& key)
{
    return IsKeyVisible(key.layer, key.hidden, traversal);
}

bool IsKeyVisible(const void* key_layer, bool hidden, Qon::Sg::qxCommonTraversal* traversal)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    // Without options nothing counts as visible. Past this point traversal is not null, since
    // GetFrameRenderOptions answers null for a null one.
    if (!render_options)
        return false;
    if (hidden && !render_options->GetDrawHidden())
        return false;
    auto* layer = static_cast<const CLayer*>(key_layer);
    if (!layer)
    {
        // The default layer draws as the enclosing instance's layer.
        Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
        auto* layer_attr = stack_mgr ? static_cast<Qon::korvanta::LayerAttr*>(
                                           stack_mgr->getTop(Qon::korvanta::LayerAttr::getClassTypeSafe()))
                                     : nullptr;
        layer = layer_attr ? layer_attr->_layer : nullptr;
    }
    // With no layer in the key and none on the stack, the key counts as visible. A null key layer
    // under a pushed hidden layer answers false.
    return !layer || !layer->IsHidden();
}

Qon::korvanta::MaterialAttr* GetEdgeMaterialAttr(const Qon::korvanta::EdgeProperty& key,
                                                 Qon::Sg::qxCommonTraversal* traversal,
                                                 AttributeFactory* attr_factory)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return nullptr;
    auto* material = static_cast<CMaterial*>(const_cast<void*>(key.material));
    // Colouring by layer replaces the edge's own material even when the layer has none. An edge
    // with a red material on a layer without material therefore goes on to the stack lookup below,
    // not back to red.
    if (render_options->GetDisplayColorByLayer())
    {
        auto* layer = static_cast<const CLayer*>(key.layer);
        material = layer ? layer->GetMaterial() : nullptr;
    }
    if (material)
    {
        if (!attr_factory)
        {
            KV_ASSERT(attr_factory != NULL);
            return nullptr;
        }
        return attr_factory->GetMaterial(material);
    }
    // An edge without material takes the enclosing instance's material; the stack's default is
    // no material of anybody's.
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    return stack_mgr ? static_cast<Qon::korvanta::MaterialAttr*>(
                           stack_mgr->getTop(Qon::korvanta::MaterialAttr::getClassTypeSafe()))
                     : nullptr;
}

bool ShouldDrawComponent(CComponent* parent_component, unsigned int lod_mask,
                         Qon::Sg::qxCommonTraversal* traversal)
{
    if (!parent_component || !traversal)
    {
        KV_ASSERT((parent_component != NULL) && (traversal != NULL));
        return false;
    }
    FrameInfo* frame_info = FrameInfo::GetFrameInfo(traversal);
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return false;
    }
    // The mask passes if it shares one bit with the flags: flags 0x81 with mask 0x01 pass, flags
    // 0x80 with mask 0x01 do not. In the second case only children of the active component go on.
    if ((frame_info->lod_flags_ & lod_mask) == 0)
    {
        CKorvantaModel* model = frame_info->model_;
        if (!model)
        {
            KV_ASSERT(model != NULL);
            return false;
        }
        if (model->GetActiveComponent() != parent_component)
            return false;
    }
    // A hidden state wins in both cases, even for the component being edited.
    return GetComponentState(traversal) != Qon::korvanta::GEOMETRY_STATE_HIDDEN;
}

// No traversal, stack or pushed attribute means the normal state, so ShouldDrawComponent treats an
// unmarked component as drawable.
Qon::korvanta::GeometryState GetComponentState(Qon::Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
    {
        KV_ASSERT(traversal != NULL);
        return Qon::korvanta::GEOMETRY_STATE_NORMAL;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return Qon::korvanta::GEOMETRY_STATE_NORMAL;
    }
    auto* state = static_cast<Qon::korvanta::GeometryStateAttr*>(
        stack_mgr->getTop(Qon::korvanta::GeometryStateAttr::getClassTypeSafe()));
    return state ? static_cast<Qon::korvanta::GeometryState>(state->_state)
                 : Qon::korvanta::GEOMETRY_STATE_NORMAL;
}

// Answers 1 unless an enclosing node has pushed another order; ImageFaceShader swaps its sides on
// 0.
int GetFrontFaceWinding(Qon::Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
    {
        KV_ASSERT(traversal != NULL);
        return 1;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return 1;
    }
    auto* winding = static_cast<Qon::Attrs::qxFrontFaceWindingOrderAttr*>(
        stack_mgr->getTop(Qon::Attrs::qxFrontFaceWindingOrderAttr::getClassTypeSafe()));
    return winding ? winding->_frontFaceWindingOrder : 1;
}

// The length is returned even when there is no stack manager, so the matching PopAttrList still
// shortens the list. With first = 2 and five entries, entries 2, 3 and 4 are pushed and 5 is
// returned.
int PushAttrList(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* list, int first)
{
    const int count = list ? list->getCount() : 0;
    if (stack_mgr)
        for (int i = first; i < count; ++i)
            stack_mgr->fastPushAttr(list->get(i));
    return count;
}

// Only entries from first up to count are popped, and the list keeps those before first: first = 2
// and count = 5 remove three entries. When count does not exceed first, nothing was pushed and
// remove is not called.
void PopAttrList(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* list, int first,
                 int count)
{
    if (!list)
        return;
    if (stack_mgr)
        for (int i = first; i < count; ++i)
            stack_mgr->fastPopAttr(list->get(i));
    if (count > first)
        list->remove(first, count - first);
}

void PushAttributes(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* attr_list)
{
    if (stack_mgr)
        PushAttrList(stack_mgr, attr_list, 0);
}

// The length is taken now, not at the push, so the list must hold the same attributes as when
// PushAttributes ran.
void PopAttributes(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* attr_list)
{
    PopAttrList(stack_mgr, attr_list, 0, attr_list ? attr_list->getCount() : 0);
}

} // namespace korvanta::graphics
