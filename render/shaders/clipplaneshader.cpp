/*
 * Clips what lies below a clip-plane node by holding engine attributes in force while its children
 * are traversed. Shade lets GetAttributes fill the node's own attribute list, pushes that list,
 * traverses the children and pops it again. GetAttributes gets its unit from NextClipPlaneUnit,
 * which reads the attribute stacks, so the planes of enclosing nodes must still be pushed when a
 * nested node is shaded. If GetAttributes adds no plane, the children are drawn without this cut.
 */
#include "render/shaders/clipplaneshader.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/options/renderingoptions.h"
#include "render/attributefactory.h"
#include "render/graphicsutils.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

namespace
{
// The section-cuts bit of the section display flags.
constexpr int kShowSectionCuts = 2;
} // namespace

// The factory is borrowed: the defaulted destructor leaves it alone.
ClipPlaneShader::ClipPlaneShader(AttributeFactory* attr_factory) : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN ClipPlaneShader::Shade(Qon::korvanta::ClipPlane* clip_plane,
                                                    Qon::Sg::qxCommonTraversal* traversal)
{
    if (!clip_plane || !traversal)
    {
        KV_ASSERT((clip_plane != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = clip_plane->_attrList;
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    // Children are still drawn here, only without this node's plane.
    if (!attr_list || !stack_mgr)
    {
        KV_ASSERT(attr_list != NULL);
        return Qon::Sg::qxTraverseGroup(traversal, clip_plane);
    }
    KV_ASSERT(attr_list->getCount() == 0);
    const int first = attr_list->getCount();
    GetAttributes(traversal, attr_list, clip_plane);
    // The pop below must get the same first and count as this push, and must run before the
    // return; otherwise the plane would go on clipping the siblings that are drawn next.
    const int count = PushAttrList(stack_mgr, attr_list, first);
    Qon::Sg::QX_TRAVERSAL_RETURN result = Qon::Sg::qxTraverseGroup(traversal, clip_plane);
    PopAttrList(stack_mgr, attr_list, first, count);
    return result;
}

int ClipPlaneShader::NextClipPlaneUnit(Qon::Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
    {
        KV_ASSERT(traversal != NULL);
        return -1;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return -1;
    }
    Qon::Gfx::qxCapabilityManager* capability_mgr = stack_mgr->_capabilityManager;
    if (!capability_mgr)
    {
        KV_ASSERT(capability_mgr != NULL);
        return -1;
    }
    static const uint16_t unit_count =
        (uint16_t)capability_mgr->getIntegerCapability(Qon::Gfx::QX_GFX_CAPABILITY_CLIP_PLANES);
    // Each unit has its own stack: the unit after the highest one holding a plane.
    Qon::Core::qxMetaObject* type = Qon::Attrs::qxClipPlaneAttr::getClassTypeSafe();
    int unit = 0;
    // Searching downwards makes the first plane found the highest one. With six units and planes
    // on 0 and 1, units 5 to 2 are empty, unit 1 answers and the result is 2. Gaps below the
    // highest plane are not reused.
    for (int u = (int)unit_count - 1; u >= 0; --u)
    {
        auto* top = static_cast<Qon::Attrs::qxClipPlaneAttr*>(stack_mgr->getTop(type, u));
        if (top)
        {
            unit = top->getUnitID() + 1;
            break;
        }
    }
    // With the last of six units taken, unit is 6 and the result is -1. A count of zero also gives
    // -1.
    return unit < (int)unit_count ? unit : -1;
}

void ClipPlaneShader::GetAttributes(Qon::Sg::qxCommonTraversal* traversal,
                                    Qon::Attrs::qxNonRefCountedAttrList* list,
                                    Qon::korvanta::ClipPlane* clip_plane)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options || !list || !clip_plane)
        return;
    // With section cuts off no unit is taken either, so nested nodes see the stacks unchanged.
    if ((render_options->GetSectionDisplayFlags() & kShowSectionCuts) == 0)
        return;
    const int unit = NextClipPlaneUnit(traversal);
    if (unit < 0)
        return;
    const Qon::Math::qxVec4f& model_plane = clip_plane->_plane;
    const float coefficients[4] = {model_plane.x, model_plane.y, model_plane.z, model_plane.w};
    float eye_plane[4];
    TransformPlane(eye_plane, coefficients, traversal->getTopMatrix());
    // Points with a plane value of at least zero are kept, so a smaller fourth coefficient moves
    // the cut into them: (0, 0, 1, 0) becomes (0, 0, 1, -0.001), which keeps z from 0.001 upwards.
    eye_plane[3] -= kClipPlaneOffset;
    auto* plane_attr = traversal->allocateAttrFromPool<Qon::Attrs::qxClipPlaneAttr>();
    if (!plane_attr)
    {
        KV_ASSERT(plane_attr != NULL);
        return;
    }
    plane_attr->setUnitID((short)unit);
    plane_attr->_plane = Qon::Math::qxVec4f(eye_plane[0], eye_plane[1], eye_plane[2], eye_plane[3]);
    // The plane is already in eye space; any other matrix here would transform it a second time.
    plane_attr->_modelViewMatrix.makeIdentity();
    list->append(plane_attr);
    if (!attr_factory_)
        return;
    if (Qon::Attrs::qxAttr* state = attr_factory_->GetClipPlaneState((uint16_t)unit, true))
        list->append(state);
}

} // namespace korvanta::graphics
