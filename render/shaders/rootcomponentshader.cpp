/*
 * Shades the root of the model's node tree: GetAttributes collects the defaults in the node's
 * scratch list, and Shade pushes them, traverses the children and pops them again. What is pushed
 * here is what the helpers in shaderhelper.cpp find on the stacks when no nearer node has pushed
 * its own, such as the layer for a key without one. The list must be empty on entry and unchanged
 * during the traversal, because PopAttributes reads its length again.
 */
#include "render/shaders/rootcomponentshader.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "render/attributefactory.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

namespace
{
// The level-of-detail flag of frames that draw shadows on faces.
constexpr unsigned int kLodFaceShadows = 0x80;
} // namespace

RootComponentShader::RootComponentShader(AttributeFactory* attr_factory) : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN RootComponentShader::Shade(Qon::korvanta::RootComponent* root_comp,
                                                        Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::korvanta::ComponentIDField::GenerateComponentID(traversal);
    if (!root_comp || !traversal)
    {
        KV_ASSERT((root_comp != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    CComponent* component = root_comp->_component;
    KV_ASSERT(component != NULL);
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = root_comp->_attrList;
    // Without a list there is nowhere to gather attributes, but the children are still traversed,
    // so the model draws with what the stacks already hold.
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return Qon::Sg::qxTraverseGroup(traversal, root_comp);
    }
    KV_ASSERT(attr_list->getCount() == 0);
    // GetAttributes may return early and leave the list empty; the push and pop then do nothing
    // and the traversal goes on.
    GetAttributes(component, traversal, attr_list);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    PushAttributes(stack_mgr, attr_list);
    Qon::Sg::QX_TRAVERSAL_RETURN result = Qon::Sg::qxTraverseGroup(traversal, root_comp);
    PopAttributes(stack_mgr, attr_list);
    return result;
}

// Each early return comes before the first append, so a missing frame, model, option set or
// default layer adds nothing at all rather than part of the defaults.
void RootComponentShader::GetAttributes(CComponent* component, Qon::Sg::qxCommonTraversal* traversal,
                                        Qon::Attrs::qxNonRefCountedAttrList* attr_list)
{
    Qon::korvanta::FrameInfo* frame_info =
        traversal ? Qon::korvanta::FrameInfo::GetFrameInfo(traversal) : nullptr;
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return;
    }
    CKorvantaModel* model = frame_info->model_;
    if (!model)
    {
        KV_ASSERT(model != NULL);
        return;
    }
    KV_ASSERT(component == model->GetRootComponent());
    CRenderingOptions* render_options = frame_info->rendering_options_;
    if (!render_options)
    {
        KV_ASSERT(render_options != NULL);
        return;
    }
    if (!attr_list || !attr_factory_ || !component)
        return;
    CLayerManager* layers = component->GetLayerManager();
    CLayer* default_layer = layers ? layers->GetDefaultLayer() : nullptr;
    if (!default_layer)
    {
        KV_ASSERT(default_layer != NULL);
        return;
    }
    // IsKeyVisible looks up this attribute for keys whose layer is null, which is how hiding the
    // default layer reaches them.
    if (Qon::korvanta::LayerAttr* layer_attr = attr_factory_->GetLayerAttr(default_layer))
        attr_list->append(layer_attr);
    // While colouring by layer, GetEdgeMaterialAttr falls back to this material for edges without
    // a layer. A default layer without material pushes none.
    if (render_options->GetDisplayColorByLayer() && default_layer->GetMaterial())
    {
        if (Qon::korvanta::MaterialAttr* material_attr =
                attr_factory_->GetMaterial(default_layer->GetMaterial()))
            attr_list->append(material_attr);
    }
    if (Qon::Attrs::qxAttr* width = attr_factory_->GetLineWidth(1))
        attr_list->append(width);
    // The shadow settings are consulted just in frames that carry the flag; the stencil state then
    // also needs shadows switched on and shown on all faces.
    if (frame_info->lod_flags_ & kLodFaceShadows)
    {
        CShadowInfo* shadow_info = model->GetShadowInfo();
        KV_ASSERT(shadow_info != NULL);
        if (shadow_info && shadow_info->GetDisplayShadows() && shadow_info->GetDisplayOnAllFaces())
        {
            if (Qon::Attrs::qxAttr* stencil = attr_factory_->GetState(kStateStencil, true))
                attr_list->append(stencil);
        }
    }
    // When the root itself is the active component, nothing is marked inactive.
    if (component != model->GetActiveComponent())
    {
        if (Qon::Attrs::qxAttr* state = attr_factory_->GetComponentState(kComponentStateInactive))
            attr_list->append(state);
    }
}

} // namespace korvanta::graphics
