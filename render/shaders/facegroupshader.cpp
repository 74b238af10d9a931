#include "render/shaders/facegroupshader.h"

#include <algorithm>
#include <cmath>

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
#include "engine/gfx/qxGfxState.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSorter.h"
#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "render/attributefactory.h"
#include "render/builders/facebuilder.h"
#include "render/shaders/shaderhelper.h"
#include "viewapi/imodelview.h"

namespace korvanta::graphics
{

using Qon::Attrs::qxNonRefCountedAttrList;
using Qon::korvanta::FaceGroup;
using Qon::korvanta::FaceProperty;
using Qon::korvanta::FrameInfo;
using Qon::korvanta::MaterialAttr;
using Qon::Math::qxVec4f;

namespace
{
// The group's scratch list, which each drawing step fills and leaves empty.
qxNonRefCountedAttrList* ScratchListOf(FaceGroup* face_group)
{
    qxNonRefCountedAttrList* attr_list = face_group->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return nullptr;
    }
    KV_ASSERT(attr_list->getCount() == 0);
    return attr_list;
}

void AppendIfPresent(qxNonRefCountedAttrList* list, Qon::Attrs::qxAttr* attr)
{
    if (attr)
        list->append(attr);
}

// A side's lighting material of one colour, from the traversal's pool of the frame.
void AppendColorMaterial(Qon::Sg::qxCommonTraversal* traversal, const qxVec4f& color,
                         qxNonRefCountedAttrList* list)
{
    auto* material = traversal->allocateAttrFromPool<Qon::Attrs::qxMaterialAttr>();
    if (!material)
        return;
    material->setAmbient(color);
    material->setDiffuse(color);
    list->append(material);
}

qxVec4f Fade(const Qon::korvanta::GeometryStateAttr* fade, const qxVec4f& color)
{
    const float fade_weight = fade->_fadeWeight;
    KV_ASSERT(fade_weight >= 0.0f && fade_weight <= 1.0f);
    qxVec4f faded;
    faded.lerp(fade_weight, fade->_fadeColor, color);
    return faded;
}

// The frame's switch, as the scene handed it to the face group shader of the traversal's library
// (image faces draw their geometry here too).
bool DrawsClusters(Qon::Sg::qxCommonTraversal* traversal, const FrameInfo* frame_info,
                   CRenderingOptions* render_options)
{
    Qon::korvanta::ShaderLibrary* library = Qon::korvanta::ShaderLibrary::GetShaderLibrary(traversal);
    const auto* shader =
        library ? dynamic_cast<const FaceGroupShader*>(library->face_group_shader_) : nullptr;
    const bool nicer_transparency = shader && shader->GetNicerTransparency();
    return FaceGroupShader::UseClusteredGeometry(frame_info->lod_flags_,
                                                 render_options->GetTransparencySort(), nicer_transparency);
}

// Whether a draw now textures anything. A unit whose state cannot be read counts as textured: its
// draw then keeps the coordinates it always had.
bool DrawsTextured(Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
        return true;
    for (int unit = 0; unit < Qon::Gfx::kGfxTextureUnits; ++unit)
    {
        Qon::Sg::qxAttrStack* stack =
            stack_mgr->getStack(Qon::Attrs::qxTextureStateAttr::getClassTypeSafe(), unit);
        auto* state = stack ? Qon::Attrs::qxTextureStateAttr::dynamicCast(stack->getTopOrDefault()) : nullptr;
        if (!state || state->_enabled)
            return true;
    }
    return false;
}

} // namespace

FaceGroupShader::FaceGroupShader(AttributeFactory* attr_factory) : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

bool FaceGroupShader::UseClusteredGeometry(unsigned int lod_flags, int transparency_sort,
                                           bool nicer_transparency)
{
    if ((lod_flags & LOD_SORTED_TRANSPARENCY) == 0)
        return false;
    return transparency_sort == 1 || (transparency_sort >= 2 && nicer_transparency);
}

Qon::Sg::QX_TRAVERSAL_RETURN FaceGroupShader::Shade(FaceGroup* face_group,
                                                    Qon::Sg::qxCommonTraversal* traversal)
{
    if (!face_group || !traversal)
    {
        KV_ASSERT((face_group != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    const FaceProperty& key = face_group->_faceProperty;
    if (ShouldShade(traversal, key))
        DrawFaces(face_group, traversal);
    // Selected faces show their highlight even where the faces themselves are not drawn.
    if (key.selected)
        DrawSelection(face_group, traversal);
    return Qon::Sg::QX_TRAVERSAL_CONTINUE;
}

bool FaceGroupShader::ShouldShade(Qon::Sg::qxCommonTraversal* traversal, const FaceProperty& key)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return false;
    if (render_options->GetRenderMode() == 0)
        return false;
    return IsVisible(key, traversal);
}

void FaceGroupShader::DrawFaces(FaceGroup* face_group, Qon::Sg::qxCommonTraversal* traversal)
{
    qxNonRefCountedAttrList* attr_list = ScratchListOf(face_group);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!attr_list || !stack_mgr || !attr_factory_)
        return;
    const FaceProperty& key = face_group->_faceProperty;
    if (key.hidden)
    {
        AppendIfPresent(attr_list, attr_factory_->GetState(kStatePolygonStipple, true));
        AppendIfPresent(attr_list, attr_factory_->GetPolygonStipple(kPolygonStippleGrid));
    }
    if (!key.receives_shadows)
    {
        // Faces that take no shadow stay out of the stencil test of the shadowing pass.
        CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
        if (render_options && Qon::korvanta::FrameInfo::GetFrameInfo(traversal)->shadow_pass_ == 2)
            AppendIfPresent(attr_list, attr_factory_->GetState(kStateStencil, false));
    }
    const int count = PushAttrList(stack_mgr, attr_list, 0);
    PrepareBulkGeometry(traversal, face_group);
    DrawSide(traversal, 1, face_group);
    DrawSide(traversal, 0, face_group);
    PopAttrList(stack_mgr, attr_list, 0, count);
}

void FaceGroupShader::DrawSide(Qon::Sg::qxCommonTraversal* traversal, int side, FaceGroup* face_group)
{
    qxNonRefCountedAttrList* attr_list = face_group->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr || !attr_factory_)
        return;
    const int first = attr_list->getCount();
    GetSideAttributes(traversal, side, face_group, attr_list);
    AppendIfPresent(attr_list, attr_factory_->GetCullFace(side == 0 ? Qon::Gfx::QX_GFX_CULL_FACE_MODE_BACK
                                                                    : Qon::Gfx::QX_GFX_CULL_FACE_MODE_FRONT));
    const int count = PushAttrList(stack_mgr, attr_list, first);
    if (CullsEverything(traversal, side, face_group))
    {
        // The side goes through the frame as before, so that the frame's draws keep their order
        // (draws under one state are drawn together, at that state's first draw), but draws nothing.
        ++passes_left_out_;
        traversal->dispatch(face_group->_bulkStandIn[side]);
    }
    else
        DrawGeometry(face_group, side, traversal);
    PopAttrList(stack_mgr, attr_list, first, count);
}

bool FaceGroupShader::CullsEverything(Qon::Sg::qxCommonTraversal* traversal, int side, FaceGroup* face_group)
{
    const Qon::korvanta::FacePlanes& planes = face_group->_bulkPlanes;
    if (!planes.set || !face_group->_bulkStandIn[side] || !face_group->_bulkGeometry[0] ||
        !face_group->_bulkGeometry[1])
        return false;
    FrameInfo* frame_info = FrameInfo::GetFrameInfo(traversal);
    CRenderingOptions* render_options = frame_info ? frame_info->rendering_options_ : nullptr;
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!render_options || !stack_mgr || DrawsClusters(traversal, frame_info, render_options))
        return false;
    // The draw would make the arrays again, with texture coordinates.
    if (DrawsTextured(traversal) && !FaceBuilder::BulkGeometryHasTextureCoords(face_group))
        return false;
    // Translucent draws are sorted by what they draw, and a sorter that keeps every draw apart may
    // give each side both cullings.
    Qon::Sg::qxSorter* sorter = traversal->getSorter();
    if (sorter && sorter->_forceNoSeparate)
        return false;
    auto* blend = Qon::Attrs::qxBlendStateAttr::dynamicCast(
        stack_mgr->getTopOrDefault(Qon::Attrs::qxBlendStateAttr::getClassTypeSafe()));
    if (!blend || blend->_enabled)
        return false;
    // The culling in force must be the side's own: an enclosing override leaves both passes.
    auto* cull = Qon::Attrs::qxCullFaceAttr::dynamicCast(
        stack_mgr->getTopOrDefault(Qon::Attrs::qxCullFaceAttr::getClassTypeSafe()));
    const int culled =
        side == 0 ? Qon::Gfx::QX_GFX_CULL_FACE_MODE_BACK : Qon::Gfx::QX_GFX_CULL_FACE_MODE_FRONT;
    if (!cull || !cull->_enabled || cull->_mode != culled)
        return false;
    auto* winding = Qon::Attrs::qxFrontFaceWindingOrderAttr::dynamicCast(
        stack_mgr->getTopOrDefault(Qon::Attrs::qxFrontFaceWindingOrderAttr::getClassTypeSafe()));
    if (!winding || (winding->_frontFaceWindingOrder != Qon::Gfx::QX_GFX_WINDING_ORDER_CCW &&
                     winding->_frontFaceWindingOrder != Qon::Gfx::QX_GFX_WINDING_ORDER_CW))
        return false;
    return SideCullingEverything(planes, traversal->getCompositeMatrix(),
                                 winding->_frontFaceWindingOrder == Qon::Gfx::QX_GFX_WINDING_ORDER_CCW) ==
           side;
}

int FaceGroupShader::SideCullingEverything(const Qon::korvanta::FacePlanes& planes,
                                           const Qon::Math::qxMatrix44f& model_to_clip,
                                           bool counter_clockwise)
{
    if (!planes.set)
        return -1;
    // A triangle's facing is the sign of the determinant of its corners' clip x, y and w (their
    // window area's sign wherever w > 0, clipped or not). With those three as A p + t, a triangle of
    // unit normal m and area a at point p has the determinant 2 a m . V(p), V(p) = det(A) p + adj(A) t.
    const int columns[3] = {0, 1, 3};
    double a[3][3], t[3];
    for (int r = 0; r < 3; ++r)
    {
        for (int i = 0; i < 3; ++i)
            a[r][i] = model_to_clip(i, columns[r]);
        t[r] = model_to_clip(3, columns[r]);
    }
    double adj[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Cofactor (c, r): the minor without row c and column r.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            adj[r][c] = a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0];
        }
    const double det = a[0][0] * adj[0][0] + a[0][1] * adj[1][0] + a[0][2] * adj[2][0];
    double shift[3];
    for (int r = 0; r < 3; ++r)
        shift[r] = adj[r][0] * t[0] + adj[r][1] * t[1] + adj[r][2] * t[2];
    const double* n = planes.normal;
    const double toward = n[0] * shift[0] + n[1] * shift[1] + n[2] * shift[2];
    const double low = det * planes.offset_low + toward, high = det * planes.offset_high + toward;
    // Over the box of the corners: the largest V (its length is convex in p), the largest clip
    // coordinates and the largest sum of the terms that make one, for the pipeline's rounding.
    double reach = 0.0, clip = 0.0, terms = 0.0;
    for (int corner = 0; corner < 8; ++corner)
    {
        const double p[3] = {(corner & 1) ? planes.high[0] : planes.low[0],
                             (corner & 2) ? planes.high[1] : planes.low[1],
                             (corner & 4) ? planes.high[2] : planes.low[2]};
        double v = 0.0, c = 0.0;
        for (int r = 0; r < 3; ++r)
        {
            const double vr = det * p[r] + shift[r];
            const double cr = a[r][0] * p[0] + a[r][1] * p[1] + a[r][2] * p[2] + t[r];
            v += vr * vr;
            c += cr * cr;
            terms = std::max(terms, std::fabs(a[r][0] * p[0]) + std::fabs(a[r][1] * p[1]) +
                                        std::fabs(a[r][2] * p[2]) + std::fabs(t[r]));
        }
        reach = std::max(reach, std::sqrt(v));
        clip = std::max(clip, std::sqrt(c));
    }
    double norm = 0.0;
    for (const auto& row : a)
        for (double entry : row)
            norm += entry * entry;
    // The longest edge of any triangle in clip x, y and w.
    const double edge = planes.longest_edge * std::sqrt(norm);
    // Every triangle's m . V lies within the planes' deviation of n . V; it must clear the edge-on
    // view by a margin. Rounding moves each corner's clip coordinates by at most `moved` (a few units
    // in the last place of the terms, through the products, the division by w and the window's
    // scale), which changes a triangle's determinant by at most moved (edge^2 + 4 clip edge), doubled
    // for what the first order leaves out: the smallest triangle's determinant must clear that.
    constexpr double kEdgeOnMargin = 1.0 / 64.0;
    constexpr double kRounding = 16.0 / 16777216.0;
    const double moved = std::sqrt(3.0) * kRounding * terms;
    const double least = std::min(std::fabs(low), std::fabs(high));
    if (!std::isfinite(least) || !std::isfinite(reach) || !std::isfinite(clip) || !std::isfinite(edge) ||
        reach <= 0.0 || (low > 0.0) != (high > 0.0) || low == 0.0)
        return -1;
    const double clearance = least - planes.deviation * reach;
    if (clearance <= kEdgeOnMargin * reach ||
        2.0 * planes.smallest_area * clearance <= 2.0 * moved * (edge * edge + 4.0 * clip * edge))
        return -1;
    const bool fronts_shown = (low > 0.0) == counter_clockwise;
    // Shown fronts leave the back side's pass, which culls front faces, nothing to draw.
    return fronts_shown ? 1 : 0;
}

void FaceGroupShader::PrepareBulkGeometry(Qon::Sg::qxCommonTraversal* traversal, FaceGroup* face_group)
{
    FrameInfo* frame_info = FrameInfo::GetFrameInfo(traversal);
    CRenderingOptions* render_options = frame_info ? frame_info->rendering_options_ : nullptr;
    qxNonRefCountedAttrList* attr_list = face_group->_attrList;
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!render_options || !attr_list || !stack_mgr || DrawsClusters(traversal, frame_info, render_options))
        return;
    const bool built = face_group->_bulkGeometry[0] && face_group->_bulkGeometry[1];
    if (built && FaceBuilder::BulkGeometryHasTextureCoords(face_group))
        return;
    bool textured = false;
    for (int side : {1, 0})
    {
        const int first = attr_list->getCount();
        GetSideAttributes(traversal, side, face_group, attr_list);
        const int count = PushAttrList(stack_mgr, attr_list, first);
        textured = textured || DrawsTextured(traversal);
        PopAttrList(stack_mgr, attr_list, first, count);
    }
    if (!built || textured)
        FaceBuilder::BuildBulkGeometry(face_group, textured);
}

void FaceGroupShader::GetSideAttributes(Qon::Sg::qxCommonTraversal* traversal, int side,
                                        FaceGroup* face_group, qxNonRefCountedAttrList* list)
{
    FrameInfo* frame_info = traversal ? FrameInfo::GetFrameInfo(traversal) : nullptr;
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return;
    }
    CRenderingOptions* render_options = frame_info->rendering_options_;
    if (!render_options)
    {
        KV_ASSERT(render_options != NULL);
        return;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return;
    }
    if (!list || !attr_factory_ || !face_group)
        return;

    // The factory's default materials are numbered 1 for the front, 0 for the back.
    const int default_side = side == 0 ? 1 : 0;
    const FaceProperty& key = face_group->_faceProperty;
    MaterialAttr* material_attr = nullptr;
    switch (render_options->GetRenderMode())
    {
    case 1:
    case 2:
    case 3:
    {
        CMaterial* material =
            static_cast<CMaterial*>(const_cast<void*>(side == 0 ? key.front_material : key.back_material));
        if (render_options->GetDisplayColorByLayer())
        {
            auto* layer = static_cast<const CLayer*>(key.layer);
            material = layer ? layer->GetMaterial() : nullptr;
        }
        if (material)
            material_attr = attr_factory_->GetMaterial(material);
        else
            material_attr = static_cast<MaterialAttr*>(stack_mgr->getTop(MaterialAttr::getClassTypeSafe()));
        if (!material_attr)
            material_attr = attr_factory_->GetDefaultMaterial(default_side);
        break;
    }
    case 5:
        material_attr = attr_factory_->GetDefaultMaterial(default_side);
        break;
    default:
        KV_ASSERT(false);
        break;
    }
    if (!material_attr)
    {
        KV_ASSERT(material_attr != NULL);
        return;
    }

    auto* fade = static_cast<Qon::korvanta::GeometryStateAttr*>(
        stack_mgr->getTop(Qon::korvanta::GeometryStateAttr::getClassTypeSafe()));
    const bool faded = fade && fade->_state == Qon::korvanta::GEOMETRY_STATE_FADED;
    const bool textures_allowed = !faded && (frame_info->lod_flags_ & LOD_TEXTURES) != 0;

    if (!material_attr->_texture_state)
    {
        Qon::Attrs::qxMaterialAttr* material = material_attr->_material;
        if (!material)
            KV_ASSERT(material != NULL);
        else if (faded)
            AppendColorMaterial(traversal, Fade(fade, material->_diffuse), list);
        else
            list->append(material);
    }
    else if (textures_allowed)
    {
        list->append(material_attr->_texture_state);
        AppendIfPresent(list, material_attr->_texture_bind);
        AppendIfPresent(list, material_attr->_texture_matrix_state);
        AppendIfPresent(list, material_attr->_texture_matrix);
        AppendIfPresent(list, material_attr->_material);
    }
    else
    {
        // A textured material drawn without its texture shows its average colour.
        Qon::Attrs::qxColorAttr* color_attr = material_attr->_color;
        if (!color_attr)
            KV_ASSERT(color_attr != NULL);
        qxVec4f color = color_attr ? color_attr->_color : qxVec4f::TVector;
        if (faded)
            color = Fade(fade, color);
        AppendColorMaterial(traversal, color, list);
    }
    AppendIfPresent(list, material_attr->_blend_state);
    AppendIfPresent(list, material_attr->_alpha_state);
    AppendIfPresent(list, material_attr->_alpha_function);
    AppendIfPresent(list, material_attr->_depth_write_state);
    AppendIfPresent(list, material_attr->_stencil_state);
}

void FaceGroupShader::DrawGeometry(FaceGroup* face_group, int side, Qon::Sg::qxCommonTraversal* traversal)
{
    FrameInfo* frame_info = traversal ? FrameInfo::GetFrameInfo(traversal) : nullptr;
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return;
    }
    CRenderingOptions* render_options = frame_info->rendering_options_;
    if (!render_options)
    {
        KV_ASSERT(render_options != NULL);
        return;
    }
    if (!face_group || (side != 0 && side != 1))
        return;
    Qon::Sg::qxNode* geometry = nullptr;
    if (!DrawsClusters(traversal, frame_info, render_options))
    {
        // Faces no draw has textured keep no texture coordinates; the first draw that textures them
        // makes the arrays again with their coordinates, which then serve every draw.
        const bool textured = DrawsTextured(traversal);
        if (!face_group->_bulkGeometry[0] || !face_group->_bulkGeometry[1] ||
            (textured && !FaceBuilder::BulkGeometryHasTextureCoords(face_group)))
            FaceBuilder::BuildBulkGeometry(face_group, textured);
        geometry = face_group->_bulkGeometry[side];
    }
    else
    {
        if (!face_group->_clusteredGeometry[0] || !face_group->_clusteredGeometry[1])
        {
            CComponent* component = face_group->_parentComponent;
            if (!component)
            {
                KV_ASSERT(component != NULL);
                return;
            }
            CKorvantaModel* model = component->GetModel();
            if (!model)
            {
                KV_ASSERT(model != NULL);
                return;
            }
            const tavrel::geometry::CBoundingBox3d bounds = component->GetBounds();
            // The model's visible bounds are measured once per frame, by the first group that asks.
            Qon::Math::qxVec3f low, high;
            if (!frame_info->GetModelVisibleBounds(&low, &high))
            {
                const tavrel::geometry::CBoundingBox3d visible = CComponent::GetVisibleBounds(
                    model->GetRootComponent(), tavrel::geometry::CTransformation(), *render_options);
                const tavrel::geometry::CPoint3d a = visible.GetMin(), b = visible.GetMax();
                low = Qon::Math::qxVec3f((float)a.X(), (float)a.Y(), (float)a.Z());
                high = Qon::Math::qxVec3f((float)b.X(), (float)b.Y(), (float)b.Z());
                frame_info->SetModelVisibleBounds(low, high);
            }
            tavrel::geometry::CBoundingBox3d visible_bounds;
            if (low.x <= high.x)
            {
                visible_bounds.Add(tavrel::geometry::CPoint3d(low.x, low.y, low.z));
                visible_bounds.Add(tavrel::geometry::CPoint3d(high.x, high.y, high.z));
            }
            FaceBuilder::BuildClusteredGeometry(face_group, bounds, visible_bounds);
        }
        geometry = face_group->_clusteredGeometry[side];
        // The sorter tells the drawings of one component from another's by this mark.
        SetComponentID(geometry, Qon::korvanta::ComponentIDField::GetCurrentID(traversal));
    }
    if (!geometry)
    {
        KV_ASSERT(geometry != NULL);
        return;
    }
    traversal->dispatch(geometry);
}

void FaceGroupShader::DrawSelection(FaceGroup* face_group, Qon::Sg::qxCommonTraversal* traversal)
{
    qxNonRefCountedAttrList* attr_list = ScratchListOf(face_group);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!attr_list || !stack_mgr || !attr_factory_)
        return;
    AppendIfPresent(attr_list, attr_factory_->GetState(kStateLighting, false));
    AppendIfPresent(attr_list, attr_factory_->GetState(kStatePolygonOffset, false));
    AppendIfPresent(attr_list, attr_factory_->GetColor(kColorHighlight));
    AppendIfPresent(attr_list, attr_factory_->GetState(kStatePolygonStipple, true));
    AppendIfPresent(attr_list, attr_factory_->GetPolygonStipple(kPolygonStippleDots));
    const int count = PushAttrList(stack_mgr, attr_list, 0);
    DrawGeometry(face_group, 0, traversal);
    PopAttrList(stack_mgr, attr_list, 0, count);
}

void SetComponentID(Qon::Sg::qxNode* node, int id)
{
    if (!node)
        return;
    if (node->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe()))
    {
        auto* geometry = static_cast<Qon::Sg::qxGeometry*>(node);
        for (int i = 0; i < geometry->getGeometryAttrCount(); ++i)
        {
            Qon::Attrs::qxAttr* attr = geometry->getGeometryAttr(i);
            if (attr && attr->isOfType(Qon::korvanta::FaceGeometryAttr::getClassTypeSafe()))
                static_cast<Qon::korvanta::FaceGeometryAttr*>(attr)->_component_id = id;
        }
    }
    else if (node->isOfType(Qon::Sg::qxGroup::getClassTypeSafe()))
    {
        auto* group = static_cast<Qon::Sg::qxGroup*>(node);
        for (int i = 0; i < group->getChildCount(); ++i)
            SetComponentID(group->getChild(i), id);
    }
}

} // namespace korvanta::graphics
