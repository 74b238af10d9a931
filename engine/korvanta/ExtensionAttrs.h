// The library's attributes. Four are markers that the render pipeline pushes so that shaders
// further down the graph can read them (GeometryStateAttr, MaterialAttr, ComponentInstanceAttr,
// LayerAttr); two draw (GeometryAttr through the application's own functions, FaceGeometryAttr
// with what the transparency sorter needs of a face).
//
// Model pointers and function pointers are never written to or taken from a scene file: each
// attribute clears them when it is reset, which an attribute read from a file is after its fields
// were read.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/math/qxVec.h"

class CComponentInstance;
class CLayer;

namespace Qon::Core
{
class qxMetaEnum;
}
namespace Qon::Math
{
class qxPlane;
}
namespace Qon::Attrs
{
class qxAlphaFunctionAttr;
class qxAlphaStateAttr;
class qxBlendStateAttr;
class qxColorAttr;
class qxDepthWriteStateAttr;
class qxMaterialAttr;
class qxStencilStateAttr;
class qxTextureBindAttr;
class qxTextureMatrixAttr;
class qxTextureMatrixStateAttr;
class qxTextureStateAttr;
} // namespace Qon::Attrs

namespace Qon::korvanta
{

enum GeometryState : int
{
    GEOMETRY_STATE_NORMAL = 0,
    GEOMETRY_STATE_FADED = 1,
    GEOMETRY_STATE_HIDDEN = 2
};
Core::qxMetaEnum* getGeometryStateMetaEnum();

// How the geometry below is shown: normally, faded towards a colour, or not at all.
class GeometryStateAttr : public Attrs::qxVisualAttribute
{
    QX_DECLARE_KORVANTA_CLASS(GeometryStateAttr)
public:
    GeometryStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_state = nullptr;
    static inline Core::qxMetaField* k_fadeWeight = nullptr;
    static inline Core::qxMetaField* k_fadeColor = nullptr;

    int _state; // GeometryState
    float _fadeWeight;
    Math::qxVec4f _fadeColor;
};

// The engine attributes of one application material, which the shaders push; filled by the
// render pipeline's attribute factory.
class MaterialAttr : public Attrs::qxVisualAttribute
{
    QX_DECLARE_KORVANTA_CLASS(MaterialAttr)
public:
    MaterialAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_material = nullptr;
    static inline Core::qxMetaField* k_color = nullptr;
    static inline Core::qxMetaField* k_texture_state = nullptr;
    static inline Core::qxMetaField* k_texture_bind = nullptr;
    static inline Core::qxMetaField* k_texture_matrix_state = nullptr;
    static inline Core::qxMetaField* k_texture_matrix = nullptr;
    static inline Core::qxMetaField* k_blend_state = nullptr;
    static inline Core::qxMetaField* k_alpha_state = nullptr;
    static inline Core::qxMetaField* k_alpha_function = nullptr;
    static inline Core::qxMetaField* k_depth_write_state = nullptr;
    static inline Core::qxMetaField* k_stencil_state = nullptr;

    Attrs::qxMaterialAttr* _material;
    Attrs::qxColorAttr* _color;
    Attrs::qxTextureStateAttr* _texture_state;
    Attrs::qxTextureBindAttr* _texture_bind;
    Attrs::qxTextureMatrixStateAttr* _texture_matrix_state;
    Attrs::qxTextureMatrixAttr* _texture_matrix;
    Attrs::qxBlendStateAttr* _blend_state;
    Attrs::qxAlphaStateAttr* _alpha_state;
    Attrs::qxAlphaFunctionAttr* _alpha_function;
    Attrs::qxDepthWriteStateAttr* _depth_write_state;
    Attrs::qxStencilStateAttr* _stencil_state;
};

// The model's component instance that the geometry below belongs to.
class ComponentInstanceAttr : public Attrs::qxAttr
{
    QX_DECLARE_KORVANTA_CLASS(ComponentInstanceAttr)
public:
    ComponentInstanceAttr() {}
    void userResetFields(bool atCreation) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_instance = nullptr;

    CComponentInstance* _instance;
};

// The model's layer of the geometry below.
class LayerAttr : public Attrs::qxAttr
{
    QX_DECLARE_KORVANTA_CLASS(LayerAttr)
public:
    LayerAttr() {}
    void userResetFields(bool atCreation) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_layer = nullptr;

    CLayer* _layer;
};

// Geometry that the application draws and bounds itself.
class GeometryAttr : public Attrs::qxGeometryAttr1_5
{
    QX_DECLARE_KORVANTA_CLASS(GeometryAttr)
public:
    typedef void (*DrawFunction)(GeometryAttr* attr, Gfx::qxVisualContext* context);
    typedef void (*BoundFunction)(GeometryAttr* attr, Math::qxVec3f* min, Math::qxVec3f* max);

    GeometryAttr() {}
    void userResetFields(bool atCreation) override;
    using Attrs::qxGeometryAttr1_5::apply;
    // The draw function, when there is one.
    void apply(Gfx::qxVisualContext* context) override;
    // The bound function, when there is one; otherwise the outputs stay as they are.
    void computeBound(Math::qxVec3f* min, Math::qxVec3f* max) override;
    // Draws the attribute's own vertex data, for a draw function that wants it.
    void applyGeometryAttr(Gfx::qxVisualContext* context);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_userData = nullptr;
    static inline Core::qxMetaField* k_drawFunction = nullptr;
    static inline Core::qxMetaField* k_boundFunction = nullptr;

    Core::qxObject* _userData; // counted, for the application
    DrawFunction _drawFunction;
    BoundFunction _boundFunction;
};

// The triangles of a face or face group, with the side they show and their component instance.
class FaceGeometryAttr : public Attrs::qxGeometryAttr1_5
{
    QX_DECLARE_KORVANTA_CLASS(FaceGeometryAttr)
public:
    FaceGeometryAttr() {}
    // Makes the plane on first use.
    void setReferencePlane(const Math::qxVec3f& normal, float distance);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_is_back_face = nullptr;
    static inline Core::qxMetaField* k_reference_plane = nullptr;
    static inline Core::qxMetaField* k_component_id = nullptr;

    bool _is_back_face;
    Math::qxPlane* _reference_plane; // counted
    int _component_id;
};

} // namespace Qon::korvanta
