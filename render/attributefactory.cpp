#include "render/attributefactory.h"

#include <algorithm>
#include <cmath>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "render/edgeeffects.h"

using Qon::qxSmartPointer;
using Qon::qxTypeWrapper;
using Qon::Math::qxVec4f;
using tavrel::utils::CColor;
using namespace Qon::Attrs;
using Qon::korvanta::GeometryStateAttr;
using Qon::korvanta::LayerAttr;
using Qon::korvanta::MaterialAttr;

namespace korvanta::graphics
{

namespace
{
const float kPolygonOffsetBase[kPolygonOffsetLast] = {4.0f, 3.0f, 2.0f, 1.0f, -1.5f, -2.5f};

template <class T> T* CreateInSlot(qxSmartPointer<T>& slot)
{
    slot = qxTypeWrapper<T>();
    return slot.get();
}

// A new reference for a material attribute's field; the field's old reference goes.
template <class T> void SetField(T*& field, T* value)
{
    if (value)
        value->ref();
    T* old = field;
    field = value;
    if (old)
        old->release();
}

template <class T> T* AsState(qxVisualAttribute* attr)
{
    return static_cast<T*>(attr);
}
} // namespace

AttributeFactory::AttributeFactory()
    : render_options_(nullptr), line_width_scale_(1.0f), polygon_offset_scale_(1.0f)
{
}

AttributeFactory::~AttributeFactory()
{
    // Retired attributes go first, then the caches in the reverse of their order.
    ReleaseRetiredAttributes();
}

void AttributeFactory::SetRenderOptions(CRenderingOptions* render_options)
{
    KV_ASSERT(render_options != NULL);
    render_options_ = render_options;
}

void AttributeFactory::SetLineWidthScale(double scale)
{
    if (std::fabs(scale - line_width_scale_) < tavrel::geometry::g_lengthTolerance)
        return;
    line_width_scale_ = static_cast<float>(scale);
    for (int width = kLineWidthMin; width <= kLineWidthMax; ++width)
    {
        if (!line_width_attrs_[width - 1].isNull())
            SetLineWidth(width, line_width_attrs_[width - 1]);
    }
}

void AttributeFactory::SetPolygonOffsetScale(double scale)
{
    if (std::fabs(scale - polygon_offset_scale_) < tavrel::geometry::g_lengthTolerance)
        return;
    polygon_offset_scale_ = static_cast<float>(scale);
}

void AttributeFactory::ReleaseRetiredAttributes()
{
    retired_attrs_.clear();
    if (edge_shapes_)
        edge_shapes_->DropUnused();
}

EdgeShapeCache& AttributeFactory::GetEdgeShapes()
{
    if (!edge_shapes_)
        edge_shapes_ = std::make_unique<EdgeShapeCache>();
    return *edge_shapes_;
}

// ---- fixed families

qxVisualAttribute* AttributeFactory::GetState(int state, bool on)
{
    if (state < 0 || state >= kStateLast)
    {
        KV_ASSERT(false);
        return nullptr;
    }
    return cache_.GetState(state, on);
}

qxClipPlaneStateAttr* AttributeFactory::GetClipPlaneState(uint16_t unit_id, bool on)
{
    if (!(unit_id < kClipPlanesMax))
    {
        KV_ASSERT((unit_id >= 0) && (unit_id < kClipPlanesMax));
        return nullptr;
    }
    auto& slot = clip_plane_states_[unit_id][on ? 1 : 0];
    if (slot.isNull())
    {
        CreateInSlot(slot)->setUnitID(static_cast<short>(unit_id));
        slot->_state = on;
    }
    return slot.get();
}

qxColorAttr* AttributeFactory::GetColor(int color)
{
    if (color < 0 || color >= kColorLast)
    {
        KV_ASSERT((color >= 0) && (color < kColorLast));
        return nullptr;
    }
    auto& slot = color_attrs_[color];
    if (slot.isNull())
        SetColorAttr(color, CreateInSlot(slot));
    return slot.get();
}

void AttributeFactory::SetColorAttr(int color, qxColorAttr* color_attr)
{
    if (render_options() == nullptr || color_attr == nullptr)
    {
        KV_ASSERT((render_options() != NULL) && (color_attr != NULL));
        return;
    }
    const CRenderingOptions& options = *render_options_;
    CColor value;
    switch (color)
    {
    case kColorBackground:
        value = options.GetBackgroundColor();
        break;
    case kColorConstruction:
        value = options.GetConstructionColor();
        break;
    case kColorForeground:
        value = options.GetForegroundColor();
        break;
    case kColorLocked:
        value = options.GetLockedColor();
        break;
    case kColorSectionActive:
        value = options.GetSectionActiveColor();
        break;
    case kColorSectionDefaultCut:
        value = options.GetSectionDefaultCutColor();
        break;
    case kColorSectionInactive:
        value = options.GetSectionInactiveColor();
        break;
    case kColorHighlight:
        value = options.GetHighlightColor();
        break;
    case kColorRedAxis:
        value = options.GetAxisColor(1);
        break;
    case kColorGreenAxis:
        value = options.GetAxisColor(2);
        break;
    case kColorBlueAxis:
        value = options.GetAxisColor(3);
        break;
    default:
        KV_ASSERT((color >= 0) && (color < kColorLast));
        return;
    }
    color_attr->set(RenderContext::ColorToVec4(value));
}

uint16_t AttributeFactory::GetLineStipplePattern(int stipple)
{
    switch (stipple)
    {
    case kLineStippleDashed:
        return 0x0F0F;
    case kLineStippleDotted:
        return 0x3333;
    default:
        KV_ASSERT(false);
        return 0xFFFF;
    }
}

qxLineStippleAttr* AttributeFactory::GetLineStipple(int stipple)
{
    if (stipple < 0 || stipple >= kLineStippleLast)
    {
        KV_ASSERT((stipple >= 0) && (stipple < kLineStippleLast));
        return nullptr;
    }
    auto& slot = line_stipple_attrs_[stipple];
    if (slot.isNull())
        CreateInSlot(slot)->_pattern = GetLineStipplePattern(stipple);
    return slot.get();
}

qxLineWidthAttr* AttributeFactory::GetLineWidth(int width)
{
    if (width < kLineWidthMin || width > kLineWidthMax)
    {
        KV_ASSERT((width >= kLineWidthMin) && (width <= kLineWidthMax));
        width = std::clamp<int>(width, kLineWidthMin, kLineWidthMax);
    }
    auto& slot = line_width_attrs_[width - 1];
    if (slot.isNull())
        SetLineWidth(width, CreateInSlot(slot));
    return slot.get();
}

void AttributeFactory::SetLineWidth(int width, qxLineWidthAttr* width_attr)
{
    if (width <= 0 || width_attr == nullptr)
    {
        KV_ASSERT((width > 0) && (width_attr != NULL));
        return;
    }
    // A scaled line never gets thinner than one pixel.
    width_attr->_width = std::max(1.0f, static_cast<float>(width) * line_width_scale_);
}

void AttributeFactory::GetPolygonOffsetValues(int offset, float& slope, float& constant)
{
    slope = kPolygonOffsetBase[offset];
    constant = kPolygonOffsetBase[offset];
}

qxPolygonOffsetAttr* AttributeFactory::GetPolygonOffset(int offset)
{
    if (offset < 0 || offset >= kPolygonOffsetLast)
    {
        KV_ASSERT((offset >= 0) && (offset < kPolygonOffsetLast));
        return nullptr;
    }
    auto& slot = polygon_offset_attrs_[offset];
    if (slot.isNull())
    {
        float slope = 0.0f, constant = 0.0f;
        GetPolygonOffsetValues(offset, slope, constant);
        CreateInSlot(slot)->_slopeFactor = slope;
        slot->_constantFactor = constant * polygon_offset_scale_;
    }
    return slot.get();
}

qxPolygonStippleAttr* AttributeFactory::GetPolygonStipple(int stipple)
{
    return cache_.GetPolygonStipple(stipple);
}

qxCullFaceAttr* AttributeFactory::GetCullFace(int mode)
{
    // The mode is the engine's own.
    return cache_.GetCullFace(mode);
}

qxFrontFaceWindingOrderAttr* AttributeFactory::GetFrontFaceWinding(int order)
{
    if (order != 0 && order != 1)
    {
        KV_ASSERT(false);
        return nullptr;
    }
    return cache_.GetFrontFaceWinding(order);
}

GeometryStateAttr* AttributeFactory::GetComponentState(int state)
{
    return cache_.GetComponentState(state, [this](int key, GeometryStateAttr* attr)
                                    { SetComponentStateAttr(key, attr); });
}

void AttributeFactory::SetComponentStateAttr(int state, GeometryStateAttr* state_attr)
{
    if (state_attr == nullptr)
    {
        KV_ASSERT(state_attr != NULL);
        return;
    }
    if (state < 0 || state >= kComponentStateLast)
    {
        KV_ASSERT(false);
        state = kComponentStateNormal;
    }
    if (render_options_ == nullptr)
    {
        KV_ASSERT(render_options() != NULL);
        return;
    }
    RenderContext::FillComponentState(state, *render_options_, state_attr);
}

LayerAttr* AttributeFactory::GetLayerAttr(CLayer* layer)
{
    if (layer == nullptr)
    {
        KV_ASSERT(layer != NULL);
        return nullptr;
    }
    auto& slot = layer_attrs_[layer];
    if (slot.isNull())
        CreateInSlot(slot)->_layer = layer;
    return slot.get();
}

qxAlphaFunctionAttr* AttributeFactory::GetAlphaFunction()
{
    return cache_.GetAlphaFunction();
}

// ---- materials

MaterialAttr* AttributeFactory::GetMaterial(CMaterial* material)
{
    if (material == nullptr)
    {
        KV_ASSERT(material != NULL);
        return nullptr;
    }
    return cache_.GetMaterial(material,
                              [this](CMaterial* key, MaterialAttr* attr) { SetMaterialAttr(key, attr); });
}

MaterialAttr* AttributeFactory::FindMaterial(CMaterial* material) const
{
    return cache_.FindMaterial(material);
}

MaterialAttr* AttributeFactory::GetDefaultMaterial(int side)
{
    return cache_.GetDefaultMaterial(side, [this](int key, MaterialAttr* attr)
                                     { SetDefaultMaterialAttr(key, attr); });
}

void AttributeFactory::SetMaterialAttr(CMaterial* material, MaterialAttr* material_attr)
{
    if (render_options() == nullptr || material == nullptr || material_attr == nullptr)
    {
        KV_ASSERT((render_options() != NULL) && (material != NULL) && (material_attr != NULL));
        return;
    }
    CRenderingOptions* options = render_options_;
    const qxVec4f color = RenderContext::ComputeMaterialColor(material, options);
    const bool textured = RenderContext::IsTextureDrawn(material, options);
    qxVec4f lighting = color;
    if (textured)
    {
        lighting = qxVec4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else if (options->GetRenderMode() == 1)
    {
        lighting = RenderContext::ColorToVec4(options->GetBackgroundColor());
        lighting.w = color.w;
    }

    qxSmartPointer<qxMaterialAttr> lightingMaterial;
    CreateInSlot(lightingMaterial)->setAmbient(lighting);
    lightingMaterial->setDiffuse(lighting);
    SetField(material_attr->_material, lightingMaterial.get());
    qxSmartPointer<qxColorAttr> colorAttr;
    CreateInSlot(colorAttr)->set(color);
    SetField(material_attr->_color, colorAttr.get());

    qxSmartPointer<qxTextureBindAttr> bind;
    qxSmartPointer<qxTextureMatrixAttr> matrix;
    if (textured)
    {
        CreateInSlot(bind)->setTexture(RenderContext::CreateTextureAttr(material->GetTexture(), options));
        matrix = RenderContext::CreateTextureMatrixAttr(material->GetTexture());
    }
    SetField(material_attr->_texture_state,
             textured ? AsState<qxTextureStateAttr>(GetState(kStateTexture, true)) : nullptr);
    SetField(material_attr->_texture_bind, bind.get());
    SetField(material_attr->_texture_matrix_state,
             textured ? AsState<qxTextureMatrixStateAttr>(GetState(kStateTextureMatrix, true)) : nullptr);
    SetField(material_attr->_texture_matrix, matrix.get());

    const RenderContext::Transparency transparency = RenderContext::DecideTransparency(material, options);
    SetField(material_attr->_blend_state,
             transparency.blend ? AsState<qxBlendStateAttr>(GetState(kStateBlend, true)) : nullptr);
    SetField(material_attr->_alpha_state,
             transparency.alphaTest ? AsState<qxAlphaStateAttr>(GetState(kStateAlpha, true)) : nullptr);
    SetField(material_attr->_alpha_function, transparency.alphaTest ? GetAlphaFunction() : nullptr);
    SetField(material_attr->_depth_write_state,
             transparency.depthWriteOff ? AsState<qxDepthWriteStateAttr>(GetState(kStateDepthWrite, false))
                                        : nullptr);
    SetField(material_attr->_stencil_state,
             transparency.stencilOff ? AsState<qxStencilStateAttr>(GetState(kStateStencil, false)) : nullptr);
}

void AttributeFactory::SetDefaultMaterialAttr(int side, MaterialAttr* material_attr)
{
    if (material_attr == nullptr || render_options_ == nullptr)
    {
        KV_ASSERT(material_attr != NULL);
        return;
    }
    const CRenderingOptions& options = *render_options_;
    CColor color = options.GetRenderMode() == 1 ? options.GetBackgroundColor()
                   : side == 1                  ? options.GetFaceFrontColor()
                                                : options.GetFaceBackColor();
    const bool xray = options.GetModelTransparency();
    if (xray)
        color.SetAlpha(options.GetModelTransparencyAlpha());
    const qxVec4f value = RenderContext::ColorToVec4(color);
    qxSmartPointer<qxMaterialAttr> lightingMaterial;
    CreateInSlot(lightingMaterial)->setAmbient(value);
    lightingMaterial->setDiffuse(value);
    SetField(material_attr->_material, lightingMaterial.get());
    qxSmartPointer<qxColorAttr> colorAttr;
    CreateInSlot(colorAttr)->set(value);
    SetField(material_attr->_color, colorAttr.get());
    // Faces without a material switch off any texture they would inherit.
    SetField(material_attr->_texture_state, AsState<qxTextureStateAttr>(GetState(kStateTexture, false)));
    SetField(material_attr->_texture_bind, static_cast<qxTextureBindAttr*>(nullptr));
    SetField(material_attr->_texture_matrix_state,
             AsState<qxTextureMatrixStateAttr>(GetState(kStateTextureMatrix, false)));
    SetField(material_attr->_texture_matrix, static_cast<qxTextureMatrixAttr*>(nullptr));
    SetField(material_attr->_blend_state,
             xray ? AsState<qxBlendStateAttr>(GetState(kStateBlend, true)) : nullptr);
    SetField(material_attr->_alpha_state, static_cast<qxAlphaStateAttr*>(nullptr));
    SetField(material_attr->_alpha_function, static_cast<qxAlphaFunctionAttr*>(nullptr));
    SetField(material_attr->_depth_write_state,
             xray ? AsState<qxDepthWriteStateAttr>(GetState(kStateDepthWrite, false)) : nullptr);
    SetField(material_attr->_stencil_state,
             xray ? AsState<qxStencilStateAttr>(GetState(kStateStencil, false)) : nullptr);
}

// ---- invalidation

void AttributeFactory::Retire(qxAttr* attr)
{
    if (attr)
        retired_attrs_.emplace_back(attr);
}

template <class T> void AttributeFactory::InvalidateSlot(qxSmartPointer<T>& slot)
{
    if (slot.isNull())
        return;
    Retire(slot.get());
    slot = nullptr;
}

void AttributeFactory::InvalidateColor(int color)
{
    if (color < 0 || color >= kColorLast)
    {
        KV_ASSERT((color >= 0) && (color < kColorLast));
        return;
    }
    InvalidateSlot(color_attrs_[color]);
}

void AttributeFactory::InvalidateComponentStates()
{
    for (int state = 0; state < kComponentStateLast; ++state)
        InvalidateSlot(cache_.ComponentStateSlot(state));
}

void AttributeFactory::InvalidateMaterial(CMaterial* material)
{
    if (material == nullptr)
    {
        KV_ASSERT(material != NULL);
        return;
    }
    AttributeCache::MaterialMap& materials = cache_.Materials();
    auto found = materials.find(material);
    if (found == materials.end())
        return;
    Retire(found->second.get());
    materials.erase(found);
}

void AttributeFactory::InvalidateMaterials()
{
    for (auto& [material, attr] : cache_.Materials())
        Retire(attr.get());
    cache_.Materials().clear();
    InvalidateDefaultMaterials();
}

void AttributeFactory::InvalidateDefaultMaterials()
{
    for (int side = 0; side < 2; ++side)
        InvalidateSlot(cache_.DefaultMaterialSlot(side));
}

// ---- notifications

void AttributeFactory::OnRenderingOptionsChange(const RenderingOptionsChange* notification)
{
    if (notification == nullptr)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    switch (notification->code)
    {
    case 1:
    case 3:
    case 38:
    case 39:
        InvalidateMaterials();
        break;
    case 12:
        InvalidateColor(kColorBackground);
        InvalidateComponentStates();
        // Hidden-line faces are painted in the background colour.
        if (render_options_ && render_options_->GetRenderMode() == 1)
            InvalidateMaterials();
        break;
    case 13:
        InvalidateColor(kColorForeground);
        break;
    case 14:
        InvalidateColor(kColorHighlight);
        break;
    case 15:
        InvalidateColor(kColorConstruction);
        break;
    case 27:
        InvalidateComponentStates();
        break;
    case 34:
        InvalidateColor(kColorLocked);
        break;
    case 36:
        InvalidateDefaultMaterials();
        break;
    case 40:
        InvalidateColor(kColorSectionActive);
        break;
    case 41:
        InvalidateColor(kColorSectionInactive);
        break;
    case 42:
        InvalidateColor(kColorSectionDefaultCut);
        break;
    default:
        break;
    }
}

void AttributeFactory::OnMaterialNotification(const MaterialNotificationData* notification)
{
    if (notification == nullptr)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    if (notification->kind == 1 || notification->kind == 2 || notification->kind == 4)
        InvalidateMaterial(notification->pMaterial);
}

void AttributeFactory::OnLayerNotification(const CLayerChangeData* notification)
{
    if (notification == nullptr)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    if (notification->m_code == kLayerRemoved && notification->m_pLayer &&
        notification->m_pLayer->GetMaterial())
        InvalidateMaterial(notification->m_pLayer->GetMaterial());
}

void AttributeFactory::OnMaxTextureSizeChanged()
{
    InvalidateMaterials();
}

void AttributeFactory::OnMipmapSettingChanged()
{
    InvalidateMaterials();
}

} // namespace korvanta::graphics
