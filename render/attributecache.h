// The attributes that the shaders' attribute factory and the scene graph's render context both keep:
// one object per value, made on the first request and held by the cache. Attributes of a fixed value
// are made here; those whose value comes from the rendering options are filled by the owner, which
// also decides whether a change rewrites them in place or empties their slot.
#pragma once

#include <map>

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxSmartPointer.h"

class CMaterial;

namespace Qon::Attrs
{
class qxAlphaFunctionAttr;
class qxCullFaceAttr;
class qxFrontFaceWindingOrderAttr;
class qxPolygonStippleAttr;
} // namespace Qon::Attrs
namespace Qon::korvanta
{
class GeometryStateAttr;
class MaterialAttr;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

// On/off states.
enum
{
    kStateAlpha = 0,
    kStateBlend,
    kStateDepthWrite,
    kStateLighting,
    kStateLineStipple,
    kStateNormalizeNormals,
    kStatePolygonOffset,
    kStatePolygonStipple,
    kStateStencil,
    kStateTexture,
    kStateTextureMatrix,
    kStateLast
};

// How a component's geometry draws while a component is edited.
enum
{
    kComponentStateNormal = 0,
    kComponentStateOtherInstance,
    kComponentStateInactive,
    kComponentStateLast
};

enum
{
    kPolygonStippleGrid = 0,
    kPolygonStippleDots,
    kPolygonStippleLast
};

class AttributeCache
{
public:
    using MaterialMap = std::map<CMaterial*, Qon::qxSmartPointer<Qon::korvanta::MaterialAttr>>;

    AttributeCache();
    ~AttributeCache();
    AttributeCache(const AttributeCache&) = delete;
    AttributeCache& operator=(const AttributeCache&) = delete;

    // Fixed values; null for a value out of range, which all but a state and an order also report.
    Qon::Attrs::qxVisualAttribute* GetState(int state, bool enabled);
    Qon::Attrs::qxPolygonStippleAttr* GetPolygonStipple(int stipple);
    Qon::Attrs::qxAlphaFunctionAttr* GetAlphaFunction();
    Qon::Attrs::qxCullFaceAttr* GetCullFace(int engine_mode);
    Qon::Attrs::qxFrontFaceWindingOrderAttr* GetFrontFaceWinding(int order);

    // Values of the options: `fill` gets the attribute just made. Side 0 and 1 of the default
    // material are the owner's to name. A state or side out of range is reported; null then.
    template <class Fill> Qon::korvanta::GeometryStateAttr* GetComponentState(int state, Fill fill)
    {
        return IsComponentState(state) ? Filled(component_states_[state], fill, state) : nullptr;
    }
    template <class Fill> Qon::korvanta::MaterialAttr* GetDefaultMaterial(int side, Fill fill)
    {
        return IsSide(side) ? Filled(default_materials_[side], fill, side) : nullptr;
    }
    template <class Fill> Qon::korvanta::MaterialAttr* GetMaterial(CMaterial* material, Fill fill)
    {
        return Filled(materials_[material], fill, material);
    }
    Qon::korvanta::MaterialAttr* FindMaterial(CMaterial* material) const;

    // What is held, for the owner to rewrite in place or to empty; an empty slot is made anew on the
    // next request.
    Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr>& ComponentStateSlot(int state)
    {
        return component_states_[state];
    }
    Qon::qxSmartPointer<Qon::korvanta::MaterialAttr>& DefaultMaterialSlot(int side)
    {
        return default_materials_[side];
    }
    MaterialMap& Materials() { return materials_; }

    // Building blocks.
    static Qon::qxSmartPointer<Qon::Attrs::qxVisualAttribute> CreateStateAttr(int state, bool enabled);
    static void MakePolygonStipplePattern(int stipple, unsigned char pattern[128]);

private:
    // Report a value out of range.
    static bool IsComponentState(int state);
    static bool IsSide(int side);
    static Qon::korvanta::GeometryStateAttr*
    MakeIn(Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr>& slot);
    static Qon::korvanta::MaterialAttr* MakeIn(Qon::qxSmartPointer<Qon::korvanta::MaterialAttr>& slot);
    template <class T, class Fill, class Key>
    static T* Filled(Qon::qxSmartPointer<T>& slot, Fill& fill, Key key)
    {
        if (slot.isNull())
            fill(key, MakeIn(slot));
        return slot.get();
    }

    Qon::qxSmartPointer<Qon::Attrs::qxVisualAttribute> states_[kStateLast][2];
    MaterialMap materials_;
    Qon::qxSmartPointer<Qon::korvanta::MaterialAttr> default_materials_[2];
    Qon::qxSmartPointer<Qon::Attrs::qxPolygonStippleAttr> polygon_stipples_[kPolygonStippleLast];
    Qon::qxSmartPointer<Qon::Attrs::qxAlphaFunctionAttr> alpha_function_;
    Qon::qxSmartPointer<Qon::Attrs::qxCullFaceAttr> cull_faces_[2];
    Qon::qxSmartPointer<Qon::Attrs::qxFrontFaceWindingOrderAttr> front_faces_[2];
    Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr> component_states_[kComponentStateLast];
};

} // namespace korvanta::graphics
