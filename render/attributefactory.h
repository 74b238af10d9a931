// The render scene's store of shared engine attributes for its shaders: one attribute per value,
// handed to every node drawn with that value. Attributes that depend on options, materials or
// layers are retired when those change and built anew on the next request; a retired attribute
// stays alive on the retired list until the next frame, so nodes and render packages of the frame
// in flight never lose it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxSmartPointer.h"
#include "render/attributecache.h"
#include "render/rendercontext.h"

class CLayer;

namespace Qon::Attrs
{
class qxClipPlaneStateAttr;
}
namespace Qon::korvanta
{
class LayerAttr;
}

namespace korvanta::graphics
{

class EdgeShapeCache;

// Colours of the rendering options by index.
enum
{
    kColorBackground = 0,
    kColorConstruction,
    kColorForeground,
    kColorLocked,
    kColorSectionActive,
    kColorSectionDefaultCut,
    kColorSectionInactive,
    kColorHighlight,
    kColorRedAxis,
    kColorGreenAxis,
    kColorBlueAxis,
    kColorLast
};

enum
{
    kLineStippleDashed = 0,
    kLineStippleDotted,
    kLineStippleLast
};

enum
{
    kLineWidthMin = 1,
    kLineWidthMax = 22
};

enum
{
    kPolygonOffsetLast = 6
};

enum
{
    kClipPlanesMax = 6
};

class AttributeFactory
{
public:
    AttributeFactory();
    ~AttributeFactory();
    AttributeFactory(const AttributeFactory&) = delete;
    AttributeFactory& operator=(const AttributeFactory&) = delete;

    void SetRenderOptions(CRenderingOptions* render_options);
    CRenderingOptions* render_options() const { return render_options_; }
    void SetLineWidthScale(double scale);
    void SetPolygonOffsetScale(double scale);
    float GetLineWidthScale() const { return line_width_scale_; }
    float GetPolygonOffsetScale() const { return polygon_offset_scale_; }
    // Once a frame: also drops the kept edge shapes of edge groups that are gone.
    void ReleaseRetiredAttributes();
    size_t GetRetiredCount() const { return retired_attrs_.size(); }
    // What the fancy edge-group shader keeps of the edge groups it draws, for the scene's lifetime.
    EdgeShapeCache& GetEdgeShapes();

    // Getters hand out the cached attribute; the factory keeps the reference.
    Qon::Attrs::qxVisualAttribute* GetState(int state, bool on);
    Qon::Attrs::qxClipPlaneStateAttr* GetClipPlaneState(uint16_t unit_id, bool on);
    Qon::Attrs::qxColorAttr* GetColor(int color);
    Qon::Attrs::qxLineStippleAttr* GetLineStipple(int stipple);
    Qon::Attrs::qxLineWidthAttr* GetLineWidth(int width);
    Qon::Attrs::qxPolygonOffsetAttr* GetPolygonOffset(int offset);
    Qon::Attrs::qxPolygonStippleAttr* GetPolygonStipple(int stipple);
    Qon::Attrs::qxCullFaceAttr* GetCullFace(int mode);
    Qon::Attrs::qxFrontFaceWindingOrderAttr* GetFrontFaceWinding(int order);
    Qon::korvanta::GeometryStateAttr* GetComponentState(int state);
    Qon::korvanta::LayerAttr* GetLayerAttr(CLayer* layer);
    Qon::Attrs::qxAlphaFunctionAttr* GetAlphaFunction();
    // Material attributes: side 0 back, 1 front for faces without a material.
    Qon::korvanta::MaterialAttr* GetMaterial(CMaterial* material);
    Qon::korvanta::MaterialAttr* GetDefaultMaterial(int side);

    // Building blocks.
    void SetColorAttr(int color, Qon::Attrs::qxColorAttr* color_attr);
    void SetComponentStateAttr(int state, Qon::korvanta::GeometryStateAttr* state_attr);
    void SetLineWidth(int width, Qon::Attrs::qxLineWidthAttr* width_attr);
    static uint16_t GetLineStipplePattern(int stipple);
    static void GetPolygonOffsetValues(int offset, float& slope, float& constant);
    void SetMaterialAttr(CMaterial* material, Qon::korvanta::MaterialAttr* material_attr);
    void SetDefaultMaterialAttr(int side, Qon::korvanta::MaterialAttr* material_attr);

    // Invalidation: the cached attribute is retired and its slot emptied.
    void Retire(Qon::Attrs::qxAttr* attr);
    void InvalidateColor(int color);
    void InvalidateComponentStates();
    void InvalidateMaterial(CMaterial* material);
    void InvalidateMaterials();
    void InvalidateDefaultMaterials();

    void OnRenderingOptionsChange(const RenderingOptionsChange* notification);
    void OnMaterialNotification(const MaterialNotificationData* notification);
    void OnLayerNotification(const CLayerChangeData* notification);
    void OnMaxTextureSizeChanged();
    void OnMipmapSettingChanged();

    Qon::korvanta::MaterialAttr* FindMaterial(CMaterial* material) const;

private:
    template <class T> void InvalidateSlot(Qon::qxSmartPointer<T>& slot);

    CRenderingOptions* render_options_;
    AttributeCache cache_;
    Qon::qxSmartPointer<Qon::Attrs::qxClipPlaneStateAttr> clip_plane_states_[kClipPlanesMax][2];
    std::map<CLayer*, Qon::qxSmartPointer<Qon::korvanta::LayerAttr>> layer_attrs_;
    Qon::qxSmartPointer<Qon::Attrs::qxColorAttr> color_attrs_[kColorLast];
    Qon::qxSmartPointer<Qon::Attrs::qxLineStippleAttr> line_stipple_attrs_[kLineStippleLast];
    Qon::qxSmartPointer<Qon::Attrs::qxLineWidthAttr> line_width_attrs_[kLineWidthMax];
    float line_width_scale_;
    Qon::qxSmartPointer<Qon::Attrs::qxPolygonOffsetAttr> polygon_offset_attrs_[kPolygonOffsetLast];
    float polygon_offset_scale_;
    std::vector<Qon::qxSmartPointer<Qon::Attrs::qxAttr>> retired_attrs_;
    std::unique_ptr<EdgeShapeCache> edge_shapes_;
};

} // namespace korvanta::graphics
