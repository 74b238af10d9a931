/*
 * Draws an image face from the side turned to the viewer. Shade gathers lighting, polygon-offset
 * and material attributes in the face's own scratch list, then pushes that list around a single
 * DrawGeometry call. The list has to be empty on entry and PopAttrList empties it again, so a
 * return added between the first append and the pop would leave stale entries for the next draw of
 * the face. Side 0 is the front and side 1 the back throughout, and both the offset and the
 * material are chosen by it.
 */
#include "render/shaders/imagefaceshader.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/components/componentinstance.h"
#include "model/entity/entity.h"
#include "render/attributefactory.h"
#include "render/graphicsutils.h"
#include "render/shaders/facegroupshader.h"
#include "render/shaders/shaderhelper.h"
#include "viewapi/imodelview.h"

namespace korvanta::graphics
{

namespace
{
// Polygon-offset indices: away from the viewer, and towards it.
constexpr int kImageBehind = 2;
constexpr int kImageInFront = 4;

bool IsCImage(const CEntity* entity)
{
    return entity && entity->GetEntityType() == KVR_Image;
}

// The factory's answers and the fields of a material attribute can be null. Dropping them here
// matters because PushAttrList hands each list entry to the stack manager without a check.
void AppendImageAttr(Qon::Attrs::qxNonRefCountedAttrList* list, Qon::Attrs::qxAttr* attr)
{
    if (attr)
        list->append(attr);
}
} // namespace

ImageFaceShader::ImageFaceShader(AttributeFactory* attr_factory) : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN ImageFaceShader::Shade(Qon::korvanta::ImageFace* image_face,
                                                    Qon::Sg::qxCommonTraversal* traversal)
{
    if (!image_face || !traversal)
    {
        KV_ASSERT((image_face != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    // Tested before anything is appended, so a face that is not drawn leaves its list empty.
    if (!ShouldDrawComponent(image_face->_parentComponent, LOD_FACES, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = image_face->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    KV_ASSERT(attr_list->getCount() == 0);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr || !attr_factory_)
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    AppendImageAttr(attr_list, attr_factory_->GetState(kStateLighting, true));

    Qon::Math::qxVec3f normal;
    TransformNormal(normal, image_face->_faceNormal, traversal->getCompositeMatrix());
    // After the composite transform a z of zero or less counts as the back: z = 0.4 gives side 0,
    // while z = 0 (edge-on) and z = -0.4 give side 1. A winding of 0 then swaps the two.
    int side = normal.z <= 0.0f ? 1 : 0;
    // Mirrored instances turn their faces inside out.
    if (GetFrontFaceWinding(traversal) == 0)
        side = 1 - side;
    GetPolygonOffsetAttributes(stack_mgr, attr_list, side);
    GetMaterialAttributes(side, image_face, attr_list);

    // The count returned here goes to PopAttrList, so that exactly the attributes pushed are
    // popped and the list ends up empty.
    const int count = PushAttrList(stack_mgr, attr_list, 0);
    FaceGroupShader::DrawGeometry(image_face, side, traversal);
    PopAttrList(stack_mgr, attr_list, 0, count);
    return Qon::Sg::QX_TRAVERSAL_CONTINUE;
}

// Reads the ComponentInstanceAttr on top of the stack, so the enclosing instance must have been
// pushed before. Glued gives 4 from the front and 2 from behind; free gives 2 from the front and 4
// from behind. A missing stack, attribute or instance answers 2.
int ImageFaceShader::GetPolygonOffsetIndex(Qon::Sg::qxAttrStackManager* stack_mgr, int side)
{
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return kImageBehind;
    }
    auto* instance_attr = static_cast<Qon::korvanta::ComponentInstanceAttr*>(
        stack_mgr->getTop(Qon::korvanta::ComponentInstanceAttr::getClassTypeSafe()));
    if (!instance_attr)
    {
        KV_ASSERT(instance_attr != NULL);
        return kImageBehind;
    }
    CComponentInstance* instance = instance_attr->_instance;
    if (!instance)
    {
        KV_ASSERT(instance != NULL);
        return kImageBehind;
    }
    KV_ASSERT(IsCImage(instance));
    // A glued image lies on its face: over it from the front, under it from behind.
    const bool glued = instance->IsGlued();
    return (glued && side == 0) || (!glued && side == 1) ? kImageInFront : kImageBehind;
}

void ImageFaceShader::GetPolygonOffsetAttributes(Qon::Sg::qxAttrStackManager* stack_mgr,
                                                 Qon::Attrs::qxNonRefCountedAttrList* list, int side)
{
    const int index = GetPolygonOffsetIndex(stack_mgr, side);
    if (!list || !attr_factory_)
        return;
    // The state and the offset itself are separate attributes; both go in the list, so both are
    // undone together after the draw.
    AppendImageAttr(list, attr_factory_->GetState(kStatePolygonOffset, true));
    AppendImageAttr(list, attr_factory_->GetPolygonOffset(index));
}

// Without a material or its attribute the list stays as it was: the face is still drawn, with the
// lighting and offset already gathered and whatever material state the stacks hold.
void ImageFaceShader::GetMaterialAttributes(int side, Qon::korvanta::ImageFace* image_face,
                                            Qon::Attrs::qxNonRefCountedAttrList* list)
{
    if (!image_face || !list || !attr_factory_)
        return;
    const Qon::korvanta::FaceProperty& key = image_face->_faceProperty;
    auto* face_material =
        static_cast<CMaterial*>(const_cast<void*>(side == 0 ? key.front_material : key.back_material));
    if (!face_material)
    {
        KV_ASSERT(face_material != NULL);
        return;
    }
    Qon::korvanta::MaterialAttr* material_attr = attr_factory_->GetMaterial(face_material);
    if (!material_attr)
    {
        KV_ASSERT(material_attr != NULL);
        return;
    }
    // The parts of the material attribute are appended one by one, whereas RootComponentShader
    // appends the MaterialAttr itself.
    AppendImageAttr(list, material_attr->_material);
    Qon::Attrs::qxTextureStateAttr* texture_state = material_attr->_texture_state;
    // A null is reported here and then skipped by the append below; the same goes for the texture
    // binding.
    if (!texture_state)
        KV_ASSERT(texture_state != NULL);
    AppendImageAttr(list, texture_state);
    Qon::Attrs::qxTextureBindAttr* texture_bind = material_attr->_texture_bind;
    if (!texture_bind)
        KV_ASSERT(texture_bind != NULL);
    AppendImageAttr(list, texture_bind);
    AppendImageAttr(list, material_attr->_texture_matrix_state);
    AppendImageAttr(list, material_attr->_texture_matrix);
    AppendImageAttr(list, material_attr->_blend_state);
    AppendImageAttr(list, material_attr->_alpha_state);
    AppendImageAttr(list, material_attr->_alpha_function);
    AppendImageAttr(list, material_attr->_depth_write_state);
    AppendImageAttr(list, material_attr->_stencil_state);
}

} // namespace korvanta::graphics
