/*
 * Draws the instances gathered in one group under attributes derived from the group's shared
 * property key. Shade drops invisible groups, lets GetAttributes sort the attributes into an
 * ordinary and an override list, pushes both, traverses the children and undoes the pushes in
 * reverse. Both lists belong to the node and must be empty again when Shade ends, since the next
 * visit starts by asserting it.
 */
#include "render/shaders/componentinstancegroupshader.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "render/attributefactory.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

using Qon::korvanta::ComponentInstanceProperty;

ComponentInstanceGroupShader::ComponentInstanceGroupShader(AttributeFactory* attr_factory)
    : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN
ComponentInstanceGroupShader::Shade(Qon::korvanta::ComponentInstanceGroup* comp_inst_group,
                                    Qon::Sg::qxCommonTraversal* traversal)
{
    if (!comp_inst_group || !traversal)
    {
        KV_ASSERT((comp_inst_group != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    const ComponentInstanceProperty& key = comp_inst_group->_compInstProperty;
    if (!IsVisible(key, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = comp_inst_group->_attrList;
    Qon::Attrs::qxNonRefCountedAttrList* override_attr_list = comp_inst_group->_overrideAttrList;
    // If either list is missing, the children are drawn with whatever attributes are already in
    // force.
    if (!attr_list || !override_attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        KV_ASSERT(override_attr_list != NULL);
        return Qon::Sg::qxTraverseGroup(traversal, comp_inst_group);
    }
    KV_ASSERT(attr_list->getCount() == 0);
    KV_ASSERT(override_attr_list->getCount() == 0);
    GetAttributes(key, traversal, attr_list, override_attr_list);

    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    PushAttributes(stack_mgr, attr_list);
    const int overrides = override_attr_list->getCount();
    if (stack_mgr)
        for (int i = 0; i < overrides; ++i)
            stack_mgr->fastPushOverride(override_attr_list->get(i));
    Qon::Sg::QX_TRAVERSAL_RETURN result = Qon::Sg::qxTraverseGroup(traversal, comp_inst_group);
    // Overrides come off before the ordinary attributes, mirroring the order in which they went
    // on.
    if (stack_mgr)
        for (int i = 0; i < overrides; ++i)
            stack_mgr->fastPopOverride(override_attr_list->get(i));
    // Emptied even without a stack manager; entries left behind would be pushed again on the next
    // visit.
    override_attr_list->remove(0, overrides);
    PopAttributes(stack_mgr, attr_list);
    return result;
}

void ComponentInstanceGroupShader::GetAttributes(const ComponentInstanceProperty& key,
                                                 Qon::Sg::qxCommonTraversal* traversal,
                                                 Qon::Attrs::qxNonRefCountedAttrList* attr_list,
                                                 Qon::Attrs::qxNonRefCountedAttrList* override_attr_list)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return;
    if (!attr_list || !override_attr_list || !attr_factory_)
        return;
    auto* layer = static_cast<CLayer*>(const_cast<void*>(key.layer));
    CMaterial* material = nullptr;
    // When colouring by layer the key's own material is ignored. A layer without a material, or no
    // layer at all, adds none, and the inherited material stays in force.
    if (!render_options->GetDisplayColorByLayer())
        material = static_cast<CMaterial*>(const_cast<void*>(key.material));
    else if (layer)
        material = layer->GetMaterial();
    if (material)
    {
        if (Qon::korvanta::MaterialAttr* material_attr = attr_factory_->GetMaterial(material))
            attr_list->append(material_attr);
    }
    // The default layer adds nothing: the root's default-layer attribute stays in force.
    if (layer)
    {
        if (Qon::korvanta::LayerAttr* layer_attr = attr_factory_->GetLayerAttr(layer))
            attr_list->append(layer_attr);
    }
    // Faces and lines each need two attributes, one that switches stippling on and one that gives
    // the pattern. Those the factory cannot supply are skipped.
    if (key.hidden)
    {
        Qon::Attrs::qxAttr* stipples[] = {
            attr_factory_->GetState(kStatePolygonStipple, true),
            attr_factory_->GetPolygonStipple(kPolygonStippleGrid),
            attr_factory_->GetState(kStateLineStipple, true),
            attr_factory_->GetLineStipple(kLineStippleDotted),
        };
        for (Qon::Attrs::qxAttr* attr : stipples)
            if (attr)
                attr_list->append(attr);
    }
    // Groups that receive no shadows have the stencil state off during this pass; in the other
    // passes the key's flag changes nothing here.
    if (!key.receives_shadows && Qon::korvanta::FrameInfo::GetFrameInfo(traversal)->shadow_pass_ == 2)
    {
        if (Qon::Attrs::qxAttr* stencil = attr_factory_->GetState(kStateStencil, false))
            attr_list->append(stencil);
    }
    if (key.mirrored)
    {
        // A mirrored placement turns the faces' winding over; the opposite order keeps their fronts.
        const int order = GetFrontFaceWinding(traversal);
        // The order is read before this group's attributes are pushed, so it reflects the
        // enclosing groups. A mirrored group inside another one finds 1 where the outer found 0,
        // and sets it back to 0: two mirrorings cancel out. Forcing a fixed value would break such
        // nesting.
        if (order == 0 || order == 1)
        {
            if (Qon::Attrs::qxAttr* winding = attr_factory_->GetFrontFaceWinding(order == 0 ? 1 : 0))
                attr_list->append(winding);
        }
        else
        {
            KV_ASSERT(false);
        }
    }
    // The highlight goes into the override list so that colours set by nodes further down do not
    // replace it. A locked selection gets a different colour.
    if (key.selected && CRenderingOptions::UseNewComponentHighlight())
    {
        if (Qon::Attrs::qxAttr* color = attr_factory_->GetColor(key.locked ? kColorLocked : kColorHighlight))
            override_attr_list->append(color);
    }
}

} // namespace korvanta::graphics
