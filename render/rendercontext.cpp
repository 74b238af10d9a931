/*
 * Makes and shares the engine attributes that are hung on the scene: colours, line and polygon
 * settings, on/off states and material bundles. A getter creates its attribute on the first
 * request and gives out the same object afterwards. Notifications only note what went stale, in
 * dirty bits and two sets of materials; ApplyPendingChanges then rewrites the existing attributes
 * in place, so whatever holds them follows without being rebuilt. Getters that read the rendering
 * options need render_options_ to be set by then.
 */
#include "render/rendercontext.h"

#include <memory>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/gfx/qxImage.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxBitMask.h"
#include "foundation/cexception.h"
#include "geometry/transformation.h"
#include "image/imagerep.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"

using Qon::qxSmartPointer;
using Qon::qxTypeWrapper;
using Qon::Math::qxVec4f;
using tavrel::utils::CColor;
using namespace Qon::Attrs;
using Qon::korvanta::GeometryStateAttr;
using Qon::korvanta::MaterialAttr;

namespace korvanta::graphics
{

namespace
{
// Each bit marks one group of attributes made stale by a changed option. The bit for all materials
// covers the default ones too, because RefreshAllMaterialAttrs ends with them.
enum : uint32_t
{
    kDirtyDefaultMaterials = 0x1,
    kDirtyAllMaterials = 0x2,
    kDirtyBackground = 0x4,
    kDirtyForeground = 0x8,
    kDirtyHighlight = 0x10,
    kDirtyLocked = 0x20,
    kDirtyConstruction = 0x40,
    kDirtySectionActive = 0x80,
    kDirtySectionInactive = 0x100,
    kDirtySectionDefaultCut = 0x200,
    kDirtySectionCutWidth = 0x400,
    kDirtyComponentStates = 0x800
};

const qxVec4f kWhite(1.0f, 1.0f, 1.0f, 1.0f);

qxVec4f ToVec4(CColor color)
{
    return qxVec4f(color.GetRedF(), color.GetGreenF(), color.GetBlueF(), color.GetAlphaF());
}

// A bundle field holds one counted reference; the new one is taken before the old one goes.
template <class T> void ReplaceField(T*& field, T* value)
{
    // The order matters when value is the object already in the field: releasing first could drop
    // its last reference and destroy what is about to be stored. A null value just clears the
    // field.
    if (value)
        value->ref();
    T* old = field;
    field = value;
    if (old)
        old->release();
}

template <class T> T* NewAttr(qxSmartPointer<T>& slot)
{
    // The slot holds the reference; the plain pointer returned is good only while the slot keeps
    // that object.
    slot = qxTypeWrapper<T>();
    return slot.get();
}

} // namespace

namespace
{
void Append(qxVisualAttribute* attr, Qon::Sg::qxAttrSet* set)
{
    // The getters return null for a state or mode out of range, so such a request adds nothing to
    // the set.
    if (set && attr)
        set->appendAttr(attr);
}
} // namespace

RenderContext::RenderContext() : render_options_(nullptr), dirty_flags_(0) {}

RenderContext::~RenderContext() = default;

// ---- value caches

qxSmartPointer<qxColorAttr> RenderContext::GetColorAttr(CColor color)
{
    // operator[] makes an empty slot for a colour not seen before, so one lookup serves both the
    // test and the store. The attribute is shared by everyone who asks for this colour, so a
    // caller must not change it.
    auto& slot = color_attrs_[color];
    if (slot.isNull())
        SetColor(NewAttr(slot), color);
    return slot;
}

qxSmartPointer<qxLineStippleAttr> RenderContext::GetLineStippleAttr(int32_t pattern)
{
    // The whole number is the key but only its low 16 bits reach the attribute: 0x1FFFF and 0xFFFF
    // get separate attributes with the same pattern.
    auto& slot = line_stipple_attrs_[pattern];
    if (slot.isNull())
        NewAttr(slot)->_pattern = static_cast<unsigned short>(pattern & 0xFFFF);
    return slot;
}

qxSmartPointer<qxLineWidthAttr> RenderContext::GetLineWidthAttr(int32_t width)
{
    auto& slot = line_width_attrs_[width];
    if (slot.isNull())
        NewAttr(slot)->_width = static_cast<float>(width);
    return slot;
}

qxSmartPointer<qxVisualAttribute> RenderContext::GetStateAttr(int state, bool off)
{
    if (state < 0 || state >= kStateLast)
    {
        KV_ASSERT((state >= 0) && (state < kStateLast));
        return {};
    }
    // The cache is asked for "on" while callers pass "off", hence the negation:
    // GetStateAttr(kStateBlend, false) is blending switched on.
    return cache_.GetState(state, !off);
}

qxSmartPointer<qxCullFaceAttr> RenderContext::GetCullFaceAttr(int mode)
{
    if (mode != 0 && mode != 1)
    {
        KV_ASSERT(false);
        return {};
    }
    // Mode 0 culls the front faces here.
    return cache_.GetCullFace(mode == 0 ? Qon::Gfx::QX_GFX_CULL_FACE_MODE_FRONT
                                        : Qon::Gfx::QX_GFX_CULL_FACE_MODE_BACK);
}

qxSmartPointer<qxAlphaFunctionAttr> RenderContext::GetAlphaFunctionAttr()
{
    return cache_.GetAlphaFunction();
}

qxPolygonOffsetAttr* RenderContext::GetPolygonOffsetAttr(float slopeFactor, float constantFactor)
{
    // The pair of factors is the key and is compared exactly, so factors that differ by a rounding
    // error get attributes of their own. The map keeps the reference; the caller gets a plain
    // pointer.
    auto& slot = polygon_offset_attrs_[{slopeFactor, constantFactor}];
    if (slot.isNull())
    {
        NewAttr(slot)->_slopeFactor = slopeFactor;
        slot->_constantFactor = constantFactor;
    }
    return slot.get();
}

qxPolygonStippleAttr* RenderContext::GetPolygonStippleAttr(int stipple)
{
    return cache_.GetPolygonStipple(stipple);
}

qxFrontFaceWindingOrderAttr* RenderContext::GetFrontFaceWindingAttr(int order)
{
    if (order != 0 && order != 1)
    {
        KV_ASSERT((order == 0) || (order == 1));
        return nullptr;
    }
    return cache_.GetFrontFaceWinding(order);
}

GeometryStateAttr* RenderContext::GetComponentStateAttr(int state)
{
    // The cache owns the slot and is handed the function that fills it, so the rules for the
    // content stay in this class and are the same ones ApplyPendingChanges uses.
    return cache_.GetComponentState(state, [this](int key, GeometryStateAttr* attr)
                                    { SetComponentStateAttr(key, attr); });
}

qxColorAttr* RenderContext::GetOptionColorAttr(qxSmartPointer<qxColorAttr>& slot, CColor color)
{
    // The colour passed in counts only on the first request. Later changes of the option arrive
    // through RewriteOptionColors, which needs the matching dirty bit to be set.
    if (slot.isNull())
        SetColor(NewAttr(slot), color);
    return slot.get();
}

qxColorAttr* RenderContext::GetBackgroundColorAttr()
{
    return GetOptionColorAttr(background_color_attr_, render_options_->GetBackgroundColor());
}

qxColorAttr* RenderContext::GetForegroundColorAttr()
{
    return GetOptionColorAttr(foreground_color_attr_, render_options_->GetForegroundColor());
}

qxColorAttr* RenderContext::GetHighlightColorAttr()
{
    return GetOptionColorAttr(highlight_color_attr_, render_options_->GetHighlightColor());
}

qxColorAttr* RenderContext::GetLockedColorAttr()
{
    return GetOptionColorAttr(locked_color_attr_, render_options_->GetLockedColor());
}

qxColorAttr* RenderContext::GetConstructionColorAttr()
{
    return GetOptionColorAttr(construction_color_attr_, render_options_->GetConstructionColor());
}

qxColorAttr* RenderContext::GetSectionActiveColorAttr()
{
    return GetOptionColorAttr(section_active_color_attr_, render_options_->GetSectionActiveColor());
}

qxColorAttr* RenderContext::GetSectionInactiveColorAttr()
{
    return GetOptionColorAttr(section_inactive_color_attr_, render_options_->GetSectionInactiveColor());
}

qxColorAttr* RenderContext::GetSectionDefaultCutColorAttr()
{
    return GetOptionColorAttr(section_default_cut_color_attr_, render_options_->GetSectionDefaultCutColor());
}

qxLineWidthAttr* RenderContext::GetSectionCutWidthAttr()
{
    // As with the option colours, the width is read once here and afterwards rewritten by
    // ApplyPendingChanges.
    if (section_cut_width_attr_.isNull())
        NewAttr(section_cut_width_attr_)->_width = static_cast<float>(render_options_->GetSectionCutWidth());
    return section_cut_width_attr_.get();
}

Qon::Sg::qxBitMask* RenderContext::GetBitMask()
{
    if (bit_mask_.isNull())
        NewAttr(bit_mask_);
    return bit_mask_.get();
}

// ---- appenders

void RenderContext::AddColorAttr(CColor color, Qon::Sg::qxAttrSet* set)
{
    Append(GetColorAttr(color), set);
}

void RenderContext::AddLineStippleAttr(int32_t pattern, Qon::Sg::qxAttrSet* set)
{
    Append(GetLineStippleAttr(pattern), set);
}

void RenderContext::AddLineWidthAttr(int32_t width, Qon::Sg::qxAttrSet* set)
{
    Append(GetLineWidthAttr(width), set);
}

void RenderContext::AddPolygonOffsetAttr(float slopeFactor, float constantFactor, Qon::Sg::qxAttrSet* set)
{
    Append(GetPolygonOffsetAttr(slopeFactor, constantFactor), set);
}

void RenderContext::AddStateAttr(int state, bool off, Qon::Sg::qxAttrSet* set)
{
    Append(GetStateAttr(state, off), set);
}

void RenderContext::AddCullFaceAttr(int mode, Qon::Sg::qxAttrSet* set)
{
    Append(GetCullFaceAttr(mode), set);
}

// ---- building blocks

void RenderContext::SetComponentStateAttr(int state, GeometryStateAttr* attr)
{
    FillComponentState(state, *render_options_, attr);
}

void RenderContext::FillComponentState(int state, const CRenderingOptions& options, GeometryStateAttr* attr)
{
    if (attr == nullptr)
        return;
    // A state that is neither of the two below keeps this: normal, with no fading.
    int value = Qon::korvanta::GEOMETRY_STATE_NORMAL;
    double weight = 0.0;
    if (state == kComponentStateOtherInstance)
    {
        value = options.GetInstanceHidden() ? Qon::korvanta::GEOMETRY_STATE_HIDDEN
                                            : Qon::korvanta::GEOMETRY_STATE_FADED;
        // The weight is stored even when the state is hidden, so it need not be zero there.
        weight = options.GetInstanceFade();
    }
    else if (state == kComponentStateInactive)
    {
        value = options.GetInactiveHidden() ? Qon::korvanta::GEOMETRY_STATE_HIDDEN
                                            : Qon::korvanta::GEOMETRY_STATE_FADED;
        weight = options.GetInactiveFade();
    }
    attr->_state = value;
    attr->_fadeWeight = static_cast<float>(weight);
    // Faded geometry goes towards the background colour, which is why a background change also
    // marks the component states dirty.
    attr->_fadeColor = ToVec4(options.GetBackgroundColor());
}

void RenderContext::SetColor(qxColorAttr* color_attr, CColor color)
{
    KV_ASSERT(color_attr != NULL);
    if (color_attr)
        color_attr->set(ToVec4(color));
}

// ---- material bundles

RenderContext::Transparency RenderContext::DecideTransparency(CMaterial* material, CRenderingOptions* options)
{
    Transparency result;
    // X-ray makes each material transparent, whatever its own settings; otherwise both the
    // material and the option have to ask for it.
    const bool xray = options->GetModelTransparency();
    if (xray || (material->IsTransparent() && options->GetMaterialTransparency()))
    {
        result.blend = true;
        result.stencilOff = true;
        // Depth writing goes off so that a see-through face does not hide what is drawn behind it
        // later. Without x-ray a material with opaque parts keeps it on, since those parts must
        // hide things. One with both opaque and clear parts therefore blends, tests alpha and
        // still writes depth.
        result.depthWriteOff = xray || !material->HasOpaqueParts();
        result.alphaTest = !xray && material->HasClearParts();
    }
    return result;
}

qxVec4f RenderContext::ColorToVec4(CColor color)
{
    return ToVec4(color);
}

bool RenderContext::IsTextureDrawn(CMaterial* material, CRenderingOptions* options)
{
    if (!material->IsTextured())
        return false;
    // An image's material shows its texture in any render mode and with the texture option off, so
    // this test comes before the options are read.
    if (material->IsUsedByImage())
        return true;
    const int mode = options->GetRenderMode();
    return mode >= 2 && mode <= 4 && options->GetTexture();
}

qxVec4f RenderContext::ComputeMaterialColor(CMaterial* material, CRenderingOptions* options)
{
    CColor color = material->GetDisplayColor();
    if (options->GetModelTransparency())
    {
        // The two effects multiply: an x-ray alpha of 0.5 and a material transparency of 0.4 give
        // 0.5 * 0.6 = 0.3.
        double alpha = options->GetModelTransparencyAlpha();
        if (material->GetUseTransparency())
            alpha *= 1.0 - material->GetTransparency();
        color.SetAlpha(alpha);
    }
    else if (options->GetMaterialTransparency() && material->GetUseTransparency())
    {
        // Transparency is the opposite of alpha: 0.4 gives 0.6. When neither branch applies, the
        // display colour keeps the alpha it came with.
        color.SetAlpha(1.0 - material->GetTransparency());
    }
    return ToVec4(color);
}

qxSmartPointer<qxTextureAttr> RenderContext::CreateTextureAttr(CTexture* texture, CRenderingOptions* options)
{
    if (texture == nullptr)
        return {};
    // Stays -1 when neither transparency setting is on. In x-ray the product is cut to a whole
    // number: 201 at 0.5 gives 100.
    int alpha = -1;
    if (options->GetModelTransparency())
        alpha = static_cast<int>(texture->GetAlpha() * options->GetModelTransparencyAlpha());
    else if (options->GetMaterialTransparency())
        alpha = texture->GetAlpha();
    // GetPreparedImage reports through this flag whether the image is now ours to delete.
    bool owned = false;
    tavrel::imageutils::ImageRep* image = texture->GetPreparedImage(alpha, true, owned);
    if (image == nullptr)
        return {};
    // Takes the image only when it was handed over, so that the early exits and the end of the
    // function free it; an image that still belongs to someone else is left alone.
    std::unique_ptr<tavrel::imageutils::ImageRep> ownedImage(owned ? image : nullptr);

    int format = -1;
    switch (image->GetFormat())
    {
    case tavrel::imageutils::ImageRep::kFormatRGBA:
        format = Qon::Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8A8;
        break;
    case tavrel::imageutils::ImageRep::kFormatGrey:
        format = Qon::Gfx::QX_GFX_TEXTURE_FORMAT_L8;
        break;
    case tavrel::imageutils::ImageRep::kFormatRGB:
        format = Qon::Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8;
        break;
    default:
        KV_ASSERT(FALSE);
        break;
    }
    qxSmartPointer<Qon::Gfx::qxImage> engineImage;
    NewAttr(engineImage)
        ->loadBuffer(image->GetPixelData(), static_cast<Qon::Gfx::QX_GFX_TEXTURE_FORMAT>(format),
                     image->GetWidth(), image->GetHeight());
    // The pixels must last until loadBuffer has returned, so the temporary image goes only now.
    ownedImage.reset();

    qxSmartPointer<qxTextureAttr> attr;
    NewAttr(attr)->setImage(engineImage, 0);
    attr->_source = 0;
    // CreateTextureMatrixAttr turns coordinates into numbers of repeats, which run well past 1, so
    // the image has to tile in both directions.
    attr->setWrapS(Qon::Gfx::QX_GFX_TEXTURE_WRAP_REPEAT);
    attr->setWrapT(Qon::Gfx::QX_GFX_TEXTURE_WRAP_REPEAT);
    CKorvantaModel* model = options->GetModel();
    // The choice is fixed in the attribute when it is made, so a change of the setting needs the
    // bundles refreshed; OnMipmapSettingChanged asks for that. Options without a model get no
    // mipmaps.
    if (model && model->GetUseMipMaps())
    {
        attr->_mipmapMode = 1;
        attr->setMinificationFilter(Qon::Gfx::QX_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR);
    }
    else
    {
        attr->_mipmapMode = 0;
        attr->setMinificationFilter(Qon::Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
    }
    attr->setMagnificationFilter(Qon::Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
    return attr;
}

// Texture coordinates in model lengths become image repeats, the image's vertical turned over.
qxSmartPointer<qxTextureMatrixAttr> RenderContext::CreateTextureMatrixAttr(CTexture* texture)
{
    qxSmartPointer<qxTextureMatrixAttr> matrix;
    if (texture == nullptr)
        return matrix;
    float m[16];
    // With an image 2 long and 4 high, the coordinates (6, 4) become (3, -1): three repeats across
    // and one, upside down, along the height. Neither scale may be zero.
    tavrel::geometry::CTransformation::Scaling(1.0 / texture->GetXScale(), -1.0 / texture->GetYScale(), 1.0)
        .GetMatrix(m);
    NewAttr(matrix);
    // Column-major floats become the engine's row-vector matrix.
    for (int i = 0; i < 16; ++i)
        matrix->_m(i / 4, i % 4) = m[i];
    return matrix;
}

MaterialAttr* RenderContext::GetMaterialAttr(CMaterial* material)
{
    return cache_.GetMaterial(material,
                              [this](CMaterial* key, MaterialAttr* attr) { SetMaterialAttr(key, attr); });
}

MaterialAttr* RenderContext::FindMaterialAttr(CMaterial* material) const
{
    // A lookup without a fill function, so that a refresh can pass over materials that have no
    // bundle, where GetMaterialAttr would make one.
    return cache_.FindMaterial(material);
}

void RenderContext::SetMaterialAttr(CMaterial* material, MaterialAttr* material_attr)
{
    // Fills a new bundle and refills an old one by the same path. So each field has to be written
    // on each call, with null where it does not apply, or a value from the earlier settings would
    // stay behind.
    KV_ASSERT(material_attr != NULL);
    if (material_attr == nullptr || material == nullptr)
        return;
    CRenderingOptions* options = render_options_;
    const qxVec4f color = ComputeMaterialColor(material, options);
    const bool textured = IsTextureDrawn(material, options);
    qxVec4f lighting = color;
    if (textured)
    {
        // A texture brings its own colours, so the lit colour is plain white. Its alpha of 1 is no
        // loss, as CreateTextureAttr has already passed the transparency to the image; _color
        // below still gets the material's colour.
        lighting = kWhite;
    }
    else if (options->GetRenderMode() == 1)
    {
        // Hidden-line faces take the background's colour but keep the material's alpha, so x-ray
        // still works on them.
        lighting = ToVec4(options->GetBackgroundColor());
        lighting.w = color.w;
    }

    // The material and the colour belong to this bundle alone, so they are made once and then
    // changed in place. The shared attributes below are swapped instead.
    if (material_attr->_material == nullptr)
        material_attr->_material =
            static_cast<qxMaterialAttr*>(qxMaterialAttr::_instantiateFromPool(nullptr));
    material_attr->_material->setAmbient(lighting);
    material_attr->_material->setDiffuse(lighting);
    if (material_attr->_color == nullptr)
        material_attr->_color = static_cast<qxColorAttr*>(qxColorAttr::_instantiateFromPool(nullptr));
    material_attr->_color->set(color);

    // On/off attributes are shared between bundles, so the field is pointed at another one and the
    // attribute itself is never altered. The cast relies on the state number and the field's type
    // matching.
    ReplaceField(material_attr->_texture_state,
                 static_cast<qxTextureStateAttr*>(GetStateAttr(kStateTexture, !textured).get()));
    // Stays null for an untextured material, which clears the field. Otherwise the texture is
    // built anew on each refresh, which makes refreshing many textured materials costly.
    qxSmartPointer<qxTextureBindAttr> bind;
    if (textured)
        NewAttr(bind)->setTexture(CreateTextureAttr(material->GetTexture(), options));
    ReplaceField(material_attr->_texture_bind, bind.get());
    ReplaceField(material_attr->_texture_matrix_state,
                 static_cast<qxTextureMatrixStateAttr*>(GetStateAttr(kStateTextureMatrix, !textured).get()));
    // The local pointer gives up its reference at the end of the function; the field survives
    // because ReplaceField takes one of its own.
    qxSmartPointer<qxTextureMatrixAttr> matrix;
    if (textured)
        matrix = CreateTextureMatrixAttr(material->GetTexture());
    ReplaceField(material_attr->_texture_matrix, matrix.get());

    const Transparency transparency = DecideTransparency(material, options);
    // Null leaves a setting out of the bundle altogether; it does not force it to the opposite
    // state.
    auto* blend =
        transparency.blend ? static_cast<qxBlendStateAttr*>(GetStateAttr(kStateBlend, false).get()) : nullptr;
    auto* stencil = transparency.stencilOff
                        ? static_cast<qxStencilStateAttr*>(GetStateAttr(kStateStencil, true).get())
                        : nullptr;
    auto* depthWrite = transparency.depthWriteOff
                           ? static_cast<qxDepthWriteStateAttr*>(GetStateAttr(kStateDepthWrite, true).get())
                           : nullptr;
    auto* alphaState = transparency.alphaTest
                           ? static_cast<qxAlphaStateAttr*>(GetStateAttr(kStateAlpha, false).get())
                           : nullptr;
    // The smart pointer returned is gone after this line, so the plain pointer relies on the cache
    // still holding a reference until ReplaceField takes another.
    qxAlphaFunctionAttr* alphaFunction = transparency.alphaTest ? GetAlphaFunctionAttr().get() : nullptr;
    ReplaceField(material_attr->_blend_state, blend);
    ReplaceField(material_attr->_alpha_state, alphaState);
    ReplaceField(material_attr->_alpha_function, alphaFunction);
    ReplaceField(material_attr->_depth_write_state, depthWrite);
    ReplaceField(material_attr->_stencil_state, stencil);
}

MaterialAttr* RenderContext::GetDefaultMaterialAttr(int side)
{
    return cache_.GetDefaultMaterial(side, [this](int key, MaterialAttr* attr)
                                     { SetDefaultMaterialAttr(key, attr); });
}

void RenderContext::SetDefaultMaterialAttr(int side, MaterialAttr* material_attr)
{
    // Must write the same fields as SetMaterialAttr, since these bundles are refilled in place as
    // well.
    KV_ASSERT(material_attr != NULL);
    if (material_attr == nullptr)
        return;
    CRenderingOptions* options = render_options_;
    // In hidden-line mode both sides get the background colour; otherwise side 0 is the front and
    // any other number the back.
    CColor color = options->GetRenderMode() == 1
                       ? options->GetBackgroundColor()
                       : (side == 0 ? options->GetFaceFrontColor() : options->GetFaceBackColor());
    // The default faces have no transparency of their own, so x-ray alone decides about alpha,
    // blending, depth writing and stencil.
    const bool xray = options->GetModelTransparency();
    if (xray)
        color.SetAlpha(options->GetModelTransparencyAlpha());
    const qxVec4f value = ToVec4(color);
    if (material_attr->_material == nullptr)
        material_attr->_material =
            static_cast<qxMaterialAttr*>(qxMaterialAttr::_instantiateFromPool(nullptr));
    material_attr->_material->setAmbient(value);
    material_attr->_material->setDiffuse(value);
    if (material_attr->_color == nullptr)
        material_attr->_color = static_cast<qxColorAttr*>(qxColorAttr::_instantiateFromPool(nullptr));
    material_attr->_color->set(value);
    ReplaceField(material_attr->_texture_state,
                 static_cast<qxTextureStateAttr*>(GetStateAttr(kStateTexture, true).get()));
    // The cast gives the template its type, which a bare nullptr does not; default faces never
    // carry a texture.
    ReplaceField(material_attr->_texture_bind, static_cast<qxTextureBindAttr*>(nullptr));
    ReplaceField(material_attr->_texture_matrix_state,
                 static_cast<qxTextureMatrixStateAttr*>(GetStateAttr(kStateTextureMatrix, true).get()));
    ReplaceField(material_attr->_texture_matrix, static_cast<qxTextureMatrixAttr*>(nullptr));
    ReplaceField(material_attr->_blend_state,
                 xray ? static_cast<qxBlendStateAttr*>(GetStateAttr(kStateBlend, false).get()) : nullptr);
    // Default faces have no clear parts to cut out, so the alpha test stays out even in x-ray.
    ReplaceField(material_attr->_alpha_state, static_cast<qxAlphaStateAttr*>(nullptr));
    ReplaceField(material_attr->_alpha_function, static_cast<qxAlphaFunctionAttr*>(nullptr));
    ReplaceField(material_attr->_depth_write_state,
                 xray ? static_cast<qxDepthWriteStateAttr*>(GetStateAttr(kStateDepthWrite, true).get())
                      : nullptr);
    ReplaceField(material_attr->_stencil_state,
                 xray ? static_cast<qxStencilStateAttr*>(GetStateAttr(kStateStencil, true).get()) : nullptr);
}

void RenderContext::RefreshDefaultMaterialAttrs()
{
    for (int side = 0; side < 2; ++side)
    {
        // Looks into the slot directly, so a side nobody has asked for is skipped and not created.
        if (MaterialAttr* attr = cache_.DefaultMaterialSlot(side).get())
            SetDefaultMaterialAttr(side, attr);
    }
}

void RenderContext::RefreshAllMaterialAttrs()
{
    // Rewrites the bundles already in the cache and adds none; a material first drawn later reads
    // the current options then.
    for (auto& [material, attr] : cache_.Materials())
        SetMaterialAttr(material, attr);
    RefreshDefaultMaterialAttrs();
}

void RenderContext::RefreshMaterialAttrs(const std::set<CMaterial*>& materials)
{
    for (CMaterial* material : materials)
    {
        // The pointer serves only as a key until a bundle is found, so a material whose bundle has
        // been removed is not read.
        if (MaterialAttr* attr = FindMaterialAttr(material))
            SetMaterialAttr(material, attr);
    }
}

void RenderContext::RemoveMaterialAttrs(const std::set<CMaterial*>& materials)
{
    // The pointer is used only as a key, so this works even if the material has been destroyed
    // since its notification. A material without a bundle changes nothing.
    for (CMaterial* material : materials)
        cache_.Materials().erase(material);
}

// ---- change tracking

void RenderContext::OnRenderingOptionsChange(const RenderingOptionsChange* notification)
{
    KV_ASSERT(notification != NULL);
    if (notification == nullptr)
        return;
    switch (notification->code)
    {
    case 1:
    case 3:
    case 38:
    case 39:
        // These options can affect any material, so a full refresh is due, and the list of single
        // materials is dropped as it would only repeat part of that work.
        dirty_flags_ |= kDirtyAllMaterials;
        changed_materials_.clear();
        break;
    case 12:
        // The background is also the fade colour of the component states, so both go stale
        // together.
        dirty_flags_ |= kDirtyBackground | kDirtyComponentStates;
        // Hidden-line faces are painted in the background colour.
        if (render_options_ && render_options_->GetRenderMode() == 1)
            dirty_flags_ |= kDirtyAllMaterials;
        break;
    case 13:
        dirty_flags_ |= kDirtyForeground;
        break;
    case 14:
        dirty_flags_ |= kDirtyHighlight;
        break;
    case 15:
        dirty_flags_ |= kDirtyConstruction;
        break;
    case 27:
        dirty_flags_ |= kDirtyComponentStates;
        break;
    case 34:
        dirty_flags_ |= kDirtyLocked;
        break;
    case 36:
        // The face colours are read only by SetDefaultMaterialAttr, so the materials' own bundles
        // can stay as they are.
        dirty_flags_ |= kDirtyDefaultMaterials;
        break;
    case 40:
        dirty_flags_ |= kDirtySectionActive;
        break;
    case 41:
        dirty_flags_ |= kDirtySectionInactive;
        break;
    case 42:
        dirty_flags_ |= kDirtySectionDefaultCut;
        break;
    case 43:
        dirty_flags_ |= kDirtySectionCutWidth;
        break;
    // Other codes touch nothing that is kept here.
    default:
        break;
    }
}

void RenderContext::OnMaterialNotification(const MaterialNotificationData* notification)
{
    KV_ASSERT(notification != NULL);
    if (notification == nullptr)
        return;
    CMaterial* material = notification->pMaterial;
    KV_ASSERT(material != NULL);
    if (material == nullptr)
        return;
    switch (notification->kind)
    {
    case 2:
    case 4:
        // With a full refresh already pending, remembering single materials would gain nothing.
        if ((dirty_flags_ & kDirtyAllMaterials) == 0)
            changed_materials_.insert(material);
        break;
    case 1:
        // Recorded even when a full refresh is pending, because that refresh walks the cached
        // bundles and must not meet a removed material.
        removed_materials_.insert(material);
        break;
    default:
        break;
    }
}

void RenderContext::OnLayerNotification(const CLayerChangeData* notification)
{
    KV_ASSERT(notification != NULL);
    if (notification == nullptr)
        return;
    // A removed layer takes its material with it. The material is fetched now, while the
    // notification still gives access to the layer.
    if (notification->m_code == kLayerRemoved && notification->m_pLayer &&
        notification->m_pLayer->GetMaterial())
        removed_materials_.insert(notification->m_pLayer->GetMaterial());
}

void RenderContext::OnMipmapSettingChanged()
{
    // changed_materials_ may keep its entries here: ApplyPendingChanges ignores them when this bit
    // is set and clears them at the end.
    dirty_flags_ |= kDirtyAllMaterials;
}

void RenderContext::OnMaxTextureSizeChanged()
{
    dirty_flags_ |= kDirtyAllMaterials;
}

void RenderContext::RewriteOptionColors(uint32_t flags)
{
    // Ties a dirty bit to the attribute it covers and to the option that supplies its colour. A
    // new option colour needs a row here as well as its getter, or it would keep its first value.
    struct OptionColor
    {
        uint32_t bit;
        qxSmartPointer<qxColorAttr>* slot;
        CColor (CRenderingOptions::*get)() const;
    };
    const OptionColor colors[] = {
        {kDirtyBackground, &background_color_attr_, &CRenderingOptions::GetBackgroundColor},
        {kDirtyForeground, &foreground_color_attr_, &CRenderingOptions::GetForegroundColor},
        {kDirtyHighlight, &highlight_color_attr_, &CRenderingOptions::GetHighlightColor},
        {kDirtyLocked, &locked_color_attr_, &CRenderingOptions::GetLockedColor},
        {kDirtyConstruction, &construction_color_attr_, &CRenderingOptions::GetConstructionColor},
        {kDirtySectionActive, &section_active_color_attr_, &CRenderingOptions::GetSectionActiveColor},
        {kDirtySectionInactive, &section_inactive_color_attr_, &CRenderingOptions::GetSectionInactiveColor},
        {kDirtySectionDefaultCut, &section_default_cut_color_attr_,
         &CRenderingOptions::GetSectionDefaultCutColor},
    };
    for (const OptionColor& color : colors)
    {
        // A slot that is still null was never asked for, and its getter will read the current
        // colour when it is.
        if ((flags & color.bit) != 0 && !color.slot->isNull())
            SetColor(color.slot->get(), (render_options_->*color.get)());
    }
}

void RenderContext::ApplyPendingChanges()
{
    // Removal comes before any refresh. A material both changed and removed then has no bundle
    // left, so RefreshMaterialAttrs passes over it without reading it.
    RemoveMaterialAttrs(removed_materials_);
    removed_materials_.clear();
    // One copy of the bits drives all the steps below, which are independent of each other apart
    // from the choice between a full and a partial material refresh.
    const uint32_t flags = dirty_flags_;
    if (render_options_ != nullptr)
    {
        if ((flags & kDirtyAllMaterials) != 0)
        {
            RefreshAllMaterialAttrs();
        }
        else
        {
            // The cheaper path: only the materials reported as changed, and the default faces only
            // when their own bit is set.
            RefreshMaterialAttrs(changed_materials_);
            if ((flags & kDirtyDefaultMaterials) != 0)
                RefreshDefaultMaterialAttrs();
        }
        RewriteOptionColors(flags);
        if ((flags & kDirtySectionCutWidth) != 0 && !section_cut_width_attr_.isNull())
            section_cut_width_attr_->_width = static_cast<float>(render_options_->GetSectionCutWidth());
        if ((flags & kDirtyComponentStates) != 0)
        {
            // Goes over each state, made or not: FillComponentState returns at once for a slot
            // that is still null.
            for (int state = 0; state < kComponentStateLast; ++state)
                SetComponentStateAttr(state, cache_.ComponentStateSlot(state));
        }
    }
    // Cleared even without rendering options, so changes reported before the options are set are
    // forgotten rather than applied later.
    changed_materials_.clear();
    dirty_flags_ = 0;
}

} // namespace korvanta::graphics
