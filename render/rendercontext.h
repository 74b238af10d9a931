// The scene graph's store of shared engine attributes for the node builders: one attribute object
// per distinct value, handed to every node that draws with that value. When rendering options,
// materials or layers change, the attributes already handed out are rewritten in place at the next
// update, so nodes built earlier draw with the new values without being rebuilt.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxVec.h"
#include "foundation/color.h"
#include "render/attributecache.h"

struct CLayerChangeData;
class CMaterial;
class CRenderingOptions;
class CTexture;
struct MaterialNotificationData;
struct RenderingOptionsChange;

namespace Qon::Attrs
{
class qxAlphaFunctionAttr;
class qxColorAttr;
class qxCullFaceAttr;
class qxFrontFaceWindingOrderAttr;
class qxLineStippleAttr;
class qxLineWidthAttr;
class qxPolygonOffsetAttr;
class qxPolygonStippleAttr;
class qxTextureAttr;
class qxTextureMatrixAttr;
} // namespace Qon::Attrs
namespace Qon::Sg
{
class qxAttrSet;
class qxBitMask;
} // namespace Qon::Sg
namespace Qon::korvanta
{
class GeometryStateAttr;
class MaterialAttr;
} // namespace Qon::korvanta
namespace korvanta::graphics
{

class RenderContext
{
public:
    // Colour keys compare the packed value, so colours differing only in alpha are two keys.
    struct ColorLess
    {
        bool operator()(const tavrel::utils::CColor& a, const tavrel::utils::CColor& b) const
        {
            return a.GetRGBA() < b.GetRGBA();
        }
    };

    RenderContext();
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Getters that give the caller a reference of its own.
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> GetColorAttr(tavrel::utils::CColor color);
    Qon::qxSmartPointer<Qon::Attrs::qxLineStippleAttr> GetLineStippleAttr(int32_t pattern);
    Qon::qxSmartPointer<Qon::Attrs::qxLineWidthAttr> GetLineWidthAttr(int32_t width);
    Qon::qxSmartPointer<Qon::Attrs::qxVisualAttribute> GetStateAttr(int state, bool off);
    Qon::qxSmartPointer<Qon::Attrs::qxCullFaceAttr> GetCullFaceAttr(int mode);
    Qon::qxSmartPointer<Qon::Attrs::qxAlphaFunctionAttr> GetAlphaFunctionAttr();

    // Getters whose reference stays with the render context; a caller that keeps one takes its own.
    Qon::Attrs::qxPolygonOffsetAttr* GetPolygonOffsetAttr(float slopeFactor, float constantFactor);
    Qon::Attrs::qxPolygonStippleAttr* GetPolygonStippleAttr(int stipple);
    Qon::Attrs::qxFrontFaceWindingOrderAttr* GetFrontFaceWindingAttr(int order);
    Qon::korvanta::GeometryStateAttr* GetComponentStateAttr(int state);
    Qon::Attrs::qxColorAttr* GetBackgroundColorAttr();
    Qon::Attrs::qxColorAttr* GetForegroundColorAttr();
    Qon::Attrs::qxColorAttr* GetHighlightColorAttr();
    Qon::Attrs::qxColorAttr* GetLockedColorAttr();
    Qon::Attrs::qxColorAttr* GetConstructionColorAttr();
    Qon::Attrs::qxColorAttr* GetSectionActiveColorAttr();
    Qon::Attrs::qxColorAttr* GetSectionInactiveColorAttr();
    Qon::Attrs::qxColorAttr* GetSectionDefaultCutColorAttr();
    Qon::Attrs::qxLineWidthAttr* GetSectionCutWidthAttr();
    Qon::Sg::qxBitMask* GetBitMask();

    // Appenders: the getter's attribute added to the set's attribute list.
    void AddColorAttr(tavrel::utils::CColor color, Qon::Sg::qxAttrSet* set);
    void AddLineStippleAttr(int32_t pattern, Qon::Sg::qxAttrSet* set);
    void AddLineWidthAttr(int32_t width, Qon::Sg::qxAttrSet* set);
    void AddPolygonOffsetAttr(float slopeFactor, float constantFactor, Qon::Sg::qxAttrSet* set);
    void AddStateAttr(int state, bool off, Qon::Sg::qxAttrSet* set);
    void AddCullFaceAttr(int mode, Qon::Sg::qxAttrSet* set);

    void SetComponentStateAttr(int state, Qon::korvanta::GeometryStateAttr* attr);
    static void SetColor(Qon::Attrs::qxColorAttr* color_attr, tavrel::utils::CColor color);

    // Material bundles: one per model material, and one per side for faces without a material.
    Qon::korvanta::MaterialAttr* GetMaterialAttr(CMaterial* material);
    Qon::korvanta::MaterialAttr* FindMaterialAttr(CMaterial* material) const;
    void SetMaterialAttr(CMaterial* material, Qon::korvanta::MaterialAttr* material_attr);
    Qon::korvanta::MaterialAttr* GetDefaultMaterialAttr(int side);
    void SetDefaultMaterialAttr(int side, Qon::korvanta::MaterialAttr* material_attr);
    void RefreshDefaultMaterialAttrs();
    void RefreshAllMaterialAttrs();
    void RefreshMaterialAttrs(const std::set<CMaterial*>& materials);
    void RemoveMaterialAttrs(const std::set<CMaterial*>& materials);

    static bool IsTextureDrawn(CMaterial* material, CRenderingOptions* options);
    static Qon::Math::qxVec4f ComputeMaterialColor(CMaterial* material, CRenderingOptions* options);
    static Qon::qxSmartPointer<Qon::Attrs::qxTextureAttr> CreateTextureAttr(CTexture* texture,
                                                                            CRenderingOptions* options);
    // Shared with the attribute factory, which builds the same values for the shaders.
    static Qon::qxSmartPointer<Qon::Attrs::qxTextureMatrixAttr> CreateTextureMatrixAttr(CTexture* texture);
    static void FillComponentState(int state, const CRenderingOptions& options,
                                   Qon::korvanta::GeometryStateAttr* attr);
    static Qon::Math::qxVec4f ColorToVec4(tavrel::utils::CColor color);
    // The states a material drawn see-through needs.
    struct Transparency
    {
        bool blend = false;
        bool alphaTest = false;
        bool depthWriteOff = false;
        bool stencilOff = false;
    };
    static Transparency DecideTransparency(CMaterial* material, CRenderingOptions* options);

    // Model changes only record what is out of date; ApplyPendingChanges rewrites it once.
    void OnRenderingOptionsChange(const RenderingOptionsChange* notification);
    void OnMaterialNotification(const MaterialNotificationData* notification);
    void OnLayerNotification(const CLayerChangeData* notification);
    void OnMipmapSettingChanged();
    void OnMaxTextureSizeChanged();
    void ApplyPendingChanges();
    void FinishUpdate() {}

    uint32_t GetDirtyFlags() const { return dirty_flags_; }
    const std::set<CMaterial*>& GetChangedMaterials() const { return changed_materials_; }
    const std::set<CMaterial*>& GetRemovedMaterials() const { return removed_materials_; }

    CRenderingOptions* render_options_;

private:
    Qon::Attrs::qxColorAttr* GetOptionColorAttr(Qon::qxSmartPointer<Qon::Attrs::qxColorAttr>& slot,
                                                tavrel::utils::CColor color);
    void RewriteOptionColors(uint32_t flags);

    std::map<tavrel::utils::CColor, Qon::qxSmartPointer<Qon::Attrs::qxColorAttr>, ColorLess> color_attrs_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> background_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> foreground_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> highlight_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> locked_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> construction_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> section_active_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> section_inactive_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> section_default_cut_color_attr_;
    Qon::qxSmartPointer<Qon::Attrs::qxLineWidthAttr> section_cut_width_attr_;
    std::map<int32_t, Qon::qxSmartPointer<Qon::Attrs::qxLineStippleAttr>> line_stipple_attrs_;
    std::map<int32_t, Qon::qxSmartPointer<Qon::Attrs::qxLineWidthAttr>> line_width_attrs_;
    std::map<std::pair<float, float>, Qon::qxSmartPointer<Qon::Attrs::qxPolygonOffsetAttr>>
        polygon_offset_attrs_;
    AttributeCache cache_;
    Qon::qxSmartPointer<Qon::Sg::qxBitMask> bit_mask_;
    uint32_t dirty_flags_;
    std::set<CMaterial*> changed_materials_;
    std::set<CMaterial*> removed_materials_;
};

} // namespace korvanta::graphics
