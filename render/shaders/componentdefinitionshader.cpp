/*
 * Draws a component definition under the attributes that suit the instance being traversed. Shade
 * first asks ShouldTraverse whether to draw at all, then collects attributes through
 * GetAttributes, pushes them, draws the selection box and axes, and finally draws either the
 * children or a plain box. The instance attributes on the traversal's stack tell one placement
 * from another, and both GetComponentState and GetCurrentInstance read them. The node's attribute
 * list is shared scratch space: it has to be empty when Shade starts, and DrawBounds borrows its
 * tail in between. For components that face the camera, drawing also writes the turned transform
 * back to the instance.
 */
#include "render/shaders/componentdefinitionshader.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/korvanta/VectorFunctions.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "geometry/transformation.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/instancepath.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "render/attributefactory.h"
#include "render/graphicsutils.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

using Qon::korvanta::ComponentInstanceAttr;
using Qon::korvanta::FrameInfo;

namespace
{

// Below this many pixels the small-component test is off.
constexpr float kMinSmallComponentPixels = 0.000001f;

// A null result is treated by GetComponentState as a depth of zero.
Qon::Sg::qxAttrStack* InstanceStack(Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal ? traversal->getAttrStackManager() : nullptr;
    return stack_mgr ? stack_mgr->getStack(ComponentInstanceAttr::getClassTypeSafe(), 0) : nullptr;
}

} // namespace

// The factory is not owned. GetAttributes and DrawBounds both test it again and add or draw
// nothing without it.
ComponentDefinitionShader::ComponentDefinitionShader(AttributeFactory* attr_factory)
    : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN ComponentDefinitionShader::Shade(Qon::korvanta::ComponentDefinition* comp_defn,
                                                              Qon::Sg::qxCommonTraversal* traversal)
{
    // Runs ahead of the early returns, so definitions that are then skipped go through it as well.
    Qon::korvanta::ComponentIDField::GenerateComponentID(traversal);
    if (!comp_defn || !traversal)
    {
        KV_ASSERT((comp_defn != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    CComponentDefinition* definition = comp_defn->_definition;
    KV_ASSERT(definition != NULL);
    // Must come before the attributes are collected: a return from here leaves the list empty and
    // the stacks untouched.
    if (!ShouldTraverse(definition, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = comp_defn->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return Qon::Sg::qxTraverseGroup(traversal, comp_defn);
    }
    KV_ASSERT(attr_list->getCount() == 0);
    // The face-camera matrix is worked out from the model-view stack as it stands before the push
    // below, so these two steps cannot change places.
    GetAttributes(definition, attr_list, traversal);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    PushAttributes(stack_mgr, attr_list);

    FrameInfo* frame_info = FrameInfo::GetFrameInfo(traversal);
    CRenderingOptions* render_options = frame_info ? frame_info->rendering_options_ : nullptr;
    CKorvantaModel* model = frame_info ? frame_info->model_ : nullptr;

    CComponentInstance* instance = GetCurrentInstance(traversal);
    KV_ASSERT(instance != NULL);
    if (instance)
    {
        KV_ASSERT(instance->GetDefinition() == definition);
        // The box is drawn while the definition's own attributes are in force, so it turns with a
        // component that faces the camera. A locked instance gets its own colour.
        if (instance->GetDefinition() == definition && instance->IsSelected())
            DrawBounds(comp_defn, instance->IsLocked() ? kColorLocked : kColorHighlight, 2, traversal);
    }

    if (!frame_info)
        KV_ASSERT(frame_info != NULL);
    else if (!render_options)
        KV_ASSERT(render_options != NULL);
    else if (render_options->GetDisplayInstanceAxes())
    {
        if (!model)
            KV_ASSERT(model != NULL);
        else if (instance && instance->GetParentComponent() == model->GetActiveComponent())
        {
            KV_ASSERT(comp_defn->_componentAxes != NULL);
            if (comp_defn->_componentAxes)
                traversal->dispatch(comp_defn->_componentAxes);
        }
    }

    bool draw_children = true;
    if (Qon::Math::qxVolume* volume = comp_defn->_bound)
    {
        KV_ASSERT(volume->isOfExactType(Qon::Math::qxAABox::getClassMeta()));
        const float threshold = frame_info ? frame_info->view_parameter_ : 0.0f;
        // The component being edited is exempt, so its contents stay visible however small it
        // gets. Without frame info the threshold is zero and the test is off.
        if (volume->isOfExactType(Qon::Math::qxAABox::getClassMeta()) &&
            threshold > kMinSmallComponentPixels && model && definition != model->GetActiveComponent())
        {
            auto* box = static_cast<Qon::Math::qxAABox*>(volume);
            const Qon::Math::qxVec3f centre = (box->_min + box->_max) * 0.5f;
            const Qon::Math::qxVec3f diagonal = box->_max - box->_min;
            // The pixel threshold is converted to a model-space length at the centre of the box,
            // so the same component can pass close to the viewer and fail farther away.
            const float diameter = traversal->computeModelSpaceDiameter(centre, threshold);
            // Comparing squares saves a root. A diagonal of (1, 2, 2) gives 9: against a diameter
            // of 4 it is below 16 and the box replaces the children, while against 3 it is not
            // below 9 and they are drawn.
            if (diagonal.dot(diagonal) < diameter * diameter)
            {
                DrawBounds(comp_defn, kColorForeground, 1, traversal);
                draw_children = false;
            }
        }
    }
    Qon::Sg::QX_TRAVERSAL_RETURN result =
        draw_children ? Qon::Sg::qxTraverseGroup(traversal, comp_defn) : Qon::Sg::QX_TRAVERSAL_CONTINUE;
    // Reached on both paths, with or without children; a return before this would leave the
    // attributes in force for the nodes that follow.
    PopAttributes(stack_mgr, attr_list);
    return result;
}

// Takes the top of the instance stack, which is the innermost placement entered so far. Null means
// that no instance attribute is in force, and callers must check for it.
CComponentInstance* ComponentDefinitionShader::GetCurrentInstance(Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal ? traversal->getAttrStackManager() : nullptr;
    auto* instance_attr = stack_mgr ? static_cast<ComponentInstanceAttr*>(
                                          stack_mgr->getTop(ComponentInstanceAttr::getClassTypeSafe()))
                                    : nullptr;
    if (!instance_attr)
    {
        KV_ASSERT(instance_attr != NULL);
        return nullptr;
    }
    return instance_attr->_instance;
}

// Compares the stack of instances traversed with the path being edited. If the path is A then B,
// reaching the active definition through A and B gives the normal state, and reaching it through A
// and C gives the other-instance state. The definition must not be null; both callers here rule
// that out first. Missing frame info or model counts as inactive.
int ComponentDefinitionShader::GetComponentState(Qon::Sg::qxCommonTraversal* traversal,
                                                 CComponentDefinition* definition)
{
    FrameInfo* frame_info = traversal ? FrameInfo::GetFrameInfo(traversal) : nullptr;
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return kComponentStateInactive;
    }
    CKorvantaModel* model = frame_info->model_;
    if (!model)
    {
        KV_ASSERT(model != NULL);
        return kComponentStateInactive;
    }
    CComponent* component = definition;
    KV_ASSERT(model == component->GetModel());
    if (definition != model->GetActiveComponent())
        return kComponentStateInactive;
    // The edited instance path, outermost first, against the instances the traversal went through.
    const CInstancePath& path = model->GetEditingPath();
    Qon::Sg::qxAttrStack* stack = InstanceStack(traversal);
    const int depth = stack ? stack->getDepth() : 0;
    // Equal depths also keep the index in the loop valid for both sequences. If both are empty the
    // loop does not run and the state is normal.
    if (depth != path.GetDepth())
        return kComponentStateOtherInstance;
    for (int i = depth - 1; i >= 0; --i)
    {
        auto* attr = static_cast<ComponentInstanceAttr*>(stack->elementAt(i));
        if (!attr || attr->_instance != path.GetInstance(i))
            return kComponentStateOtherInstance;
    }
    return kComponentStateNormal;
}

// Only other placements of the edited definition can be skipped, and only when the option hides
// them. Missing options count as not hidden.
bool ComponentDefinitionShader::ShouldTraverse(CComponentDefinition* definition,
                                               Qon::Sg::qxCommonTraversal* traversal)
{
    if (!definition)
    {
        KV_ASSERT(definition != NULL);
        return false;
    }
    if (GetComponentState(traversal, definition) != kComponentStateOtherInstance)
        return true;
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return true;
    return !render_options->GetInstanceHidden();
}

void ComponentDefinitionShader::GetAttributes(CComponentDefinition* definition,
                                              Qon::Attrs::qxNonRefCountedAttrList* attr_list,
                                              Qon::Sg::qxCommonTraversal* traversal)
{
    if (!definition)
    {
        KV_ASSERT(definition != NULL);
        return;
    }
    FrameInfo* frame_info = traversal ? FrameInfo::GetFrameInfo(traversal) : nullptr;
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
    KV_ASSERT(model == definition->GetModel());
    if (!attr_list || !attr_factory_)
        return;
    const int state = GetComponentState(traversal, definition);
    // An inactive definition adds no state attribute, so whatever its ancestors set stays in
    // force.
    if (state == kComponentStateNormal || state == kComponentStateOtherInstance)
    {
        if (Qon::Attrs::qxAttr* state_attr = attr_factory_->GetComponentState(state))
            attr_list->append(state_attr);
    }
    CComponentBehavior* behavior = definition->GetBehavior();
    if (!behavior || !behavior->GetAlwaysFaceCamera())
        return;
    CRenderingOptions* render_options = frame_info->rendering_options_;
    KV_ASSERT(render_options != NULL);
    if (render_options && frame_info->shadow_pass_ == 2)
    {
        if (Qon::Attrs::qxAttr* stencil = attr_factory_->GetState(kStateStencil, false))
            attr_list->append(stencil);
    }
    // While the definition is being edited neither the drawn matrix nor the instance's stored
    // transform is turned, so the geometry does not swing round under the user's edits.
    if (!model->IsDefinitionBeingEdited(definition))
        AddFaceCameraMatrix(attr_list, traversal);
}

// Works in eye space, where (0, 0, 1) points towards the viewer. That direction is flattened onto
// the plane across the component's z axis and reversed, and the y axis is then rotated onto it.
// With z along (0, 1, 0), the projection is (0, 0, 1) and y ends up along (0, 0, -1).
void ComponentDefinitionShader::AddFaceCameraMatrix(Qon::Attrs::qxNonRefCountedAttrList* attr_list,
                                                    Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return;
    }
    Qon::Sg::qxAttrStack* model_view_stack =
        stack_mgr->getStack(Qon::Attrs::qxModelViewMatrixAttr::getClassTypeSafe(), 0);
    if (!model_view_stack)
    {
        KV_ASSERT(model_view_stack != NULL);
        return;
    }
    auto* current = static_cast<Qon::Attrs::qxModelViewMatrixAttr*>(model_view_stack->getTopOrDefault());
    auto* matrix_attr = traversal->allocateAttrFromPool<Qon::Attrs::qxModelViewMatrixAttr>();
    if (!current || !matrix_attr)
        return;
    const Qon::Math::qxMatrix44f& m = current->_m;
    const Qon::Math::qxVec3f z = Qon::korvanta::ModelSpaceAxisInEyeSpace(Qon::korvanta::Z_AXIS, m);
    Qon::Math::qxVec3f p = Qon::korvanta::ProjectVectorOnPlane(Qon::Math::qxVec3f(0, 0, 1), z);
    // Looking straight down z leaves a projection of nearly zero length, which could not be
    // normalized.
    if (p.dot(p) <= Qon::korvanta::EQUAL_TOL_SQ)
    {
        // Seen along its z axis, the component has no way to turn.
        matrix_attr->setMatrix(m);
    }
    else
    {
        p.normalize();
        p = p * -1.0f;
        const Qon::Math::qxVec3f y = Qon::korvanta::ModelSpaceAxisInEyeSpace(Qon::korvanta::Y_AXIS, m);
        const Qon::Math::qxVec3f origin = Qon::korvanta::ModelSpaceOriginInEyeSpace(m);
        Qon::Math::qxMatrix44f turned;
        // The rotation is expressed in eye space, so it is the second factor and acts after the
        // model-view matrix. Turning about the eye-space origin of the component keeps it in
        // place.
        turned.multiply(m, Qon::korvanta::MakeRotationMatrixByAxes(y, p, origin));
        matrix_attr->setMatrix(turned);
    }
    attr_list->append(matrix_attr);

    // Picking and exports see the orientation that is drawn; the write is no edit of the user's.
    CComponentInstance* instance = GetCurrentInstance(traversal);
    if (!instance)
        return;
    const Qon::Math::qxMatrix44f& view_inverse = traversal->getViewMatrixInverse();
    const Qon::Math::qxVec3f view = Qon::korvanta::ViewDirectionInWorldSpace(view_inverse);
    const int num_attrs = model_view_stack->getDepth();
    KV_ASSERT(num_attrs >= 1);
    Qon::Math::qxMatrix44f parent_to_world;
    parent_to_world.makeIdentity();
    // The top entry is the component's own matrix, as the turned one is not pushed yet, and the
    // entry beneath it belongs to the parent. Multiplying that by the inverse view leaves parent
    // to world. With a single entry there is no parent, and identity is used.
    if (num_attrs >= 2)
    {
        auto* below =
            static_cast<Qon::Attrs::qxModelViewMatrixAttr*>(model_view_stack->elementAt(num_attrs - 2));
        if (below)
            parent_to_world.multiply(below->_m, view_inverse);
    }
    tavrel::geometry::CTransformation parent;
    ToTransformation(parent_to_world, parent);
    const tavrel::geometry::CTransformation turned =
        instance->GetFaceCameraTransform(tavrel::geometry::CVector3d(view.x, view.y, view.z), parent);
    // Both guards last to the end of the function and must exist before SetTransform, since this
    // write happens during drawing.
    CUndoSuspend undo_off(true);
    CNotificationSuspender quiet;
    instance->SetTransform(turned);
}

// Borrows the end of the node's attribute list and gives it back as found, because Shade later
// pops by that same list. With two entries present, colour and width go in at 2 and 3, and
// remove(2, 2) takes them out again.
void ComponentDefinitionShader::DrawBounds(Qon::korvanta::ComponentDefinition* comp_defn, int color,
                                           int width, Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = comp_defn ? comp_defn->_attrList : nullptr;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal ? traversal->getAttrStackManager() : nullptr;
    if (!stack_mgr || !attr_factory_)
        return;
    const int before = attr_list->getCount();
    if (Qon::Attrs::qxAttr* color_attr = attr_factory_->GetColor(color))
        attr_list->append(color_attr);
    if (Qon::Attrs::qxAttr* width_attr = attr_factory_->GetLineWidth(width))
        attr_list->append(width_attr);
    const int after = attr_list->getCount();
    for (int i = before; i < after; ++i)
        stack_mgr->fastPushAttr(attr_list->get(i));
    Qon::Sg::qxNode* comp_bounds = comp_defn->_componentBounds;
    KV_ASSERT(comp_bounds != NULL);
    if (comp_bounds)
        traversal->dispatch(comp_bounds);
    // Runs even when there was no bounds node to draw, so the pushes above are matched either way.
    for (int i = before; i < after; ++i)
        stack_mgr->fastPopAttr(attr_list->get(i));
    attr_list->remove(before, after - before);
}

} // namespace korvanta::graphics
