/*
 * Registers the library's attribute classes with the engine's field system and implements what
 * little they do when applied. Each dazRegisterInitialize lists the fields in a table, adjusts
 * them by table index and then completes the declaration. The state and material attributes send
 * nothing themselves and serve as data for the shaders. GeometryAttr forwards drawing and bounding
 * to function pointers. Attributes that hold a pointer into the model or to a function clear it in
 * userResetFields, after the base class has reset its own fields.
 */
#include "engine/korvanta/ExtensionAttrs.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/korvanta/KorvantaFields.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxPlane.h"

namespace Qon::korvanta
{

using namespace Qon::Core;

qxMetaEnum* getGeometryStateMetaEnum()
{
    // Keeps the enum between calls; getOrCreate receives its address. The two arrays below are
    // parallel and the 3 is their length, so a new state needs an entry in both and a higher
    // count.
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"GEOMETRY_STATE_NORMAL", "GEOMETRY_STATE_FADED",
                                        "GEOMETRY_STATE_HIDDEN"};
    static const int values[] = {GEOMETRY_STATE_NORMAL, GEOMETRY_STATE_FADED, GEOMETRY_STATE_HIDDEN};
    return qxMetaEnum::getOrCreate(&meta, "GeometryState", names, values, 3);
}

// ---- GeometryStateAttr

QX_IMPLEMENT_KORVANTA_CLASS(GeometryStateAttr, Attrs::qxVisualAttribute,
                            &GeometryStateAttr::dazRegisterInitialize, nullptr, nullptr)

void GeometryStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(GeometryStateAttr, _state, qxEnumMetaField),
        QX_FIELD(GeometryStateAttr, _fadeWeight, qxFloatMetaField),
        QX_FIELD(GeometryStateAttr, _fadeColor, Math::qxVec4fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Attrs::qxSetEnumField(declared.field(0), &getGeometryStateMetaEnum, GEOMETRY_STATE_NORMAL);
    // For GeometryShader a weight of 0 means the fade colour alone, so code that sets the state to
    // faded but leaves this default loses the object's own colour entirely.
    declared.as<qxFloatMetaField>(1)->setDefault(0.0f);
    declared.complete();
}

// Read from the stack by the shaders; nothing to send.
void GeometryStateAttr::apply(Gfx::qxVisualContext*) {}
void GeometryStateAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

// ---- MaterialAttr

namespace
{
// The classes that the fields of MaterialAttr refer to, closed by a null entry. A class added to
// kinds below belongs here as well.
const qxVoidFunction materialFirst[] = {
    &Attrs::qxMaterialAttr::dazRegister,           &Attrs::qxColorAttr::dazRegister,
    &Attrs::qxTextureStateAttr::dazRegister,       &Attrs::qxTextureBindAttr::dazRegister,
    &Attrs::qxTextureMatrixStateAttr::dazRegister, &Attrs::qxTextureMatrixAttr::dazRegister,
    &Attrs::qxBlendStateAttr::dazRegister,         &Attrs::qxAlphaStateAttr::dazRegister,
    &Attrs::qxAlphaFunctionAttr::dazRegister,      &Attrs::qxDepthWriteStateAttr::dazRegister,
    &Attrs::qxStencilStateAttr::dazRegister,       nullptr};
} // namespace

QX_IMPLEMENT_KORVANTA_CLASS(MaterialAttr, Attrs::qxVisualAttribute, &MaterialAttr::dazRegisterInitialize,
                            nullptr, materialFirst)

void MaterialAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(MaterialAttr, _material, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _color, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _texture_state, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _texture_bind, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _texture_matrix_state, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _texture_matrix, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _blend_state, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _alpha_state, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _alpha_function, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _depth_write_state, qxObjectRefMetaField),
        QX_FIELD(MaterialAttr, _stencil_state, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // kinds[i] is the target class of fields[i]: index 3 pairs _texture_bind with
    // qxTextureBindAttr. declareReference accepts any meta object, so a swapped pair would still
    // compile and give a field the wrong class.
    qxMetaObject* kinds[] = {
        Attrs::qxMaterialAttr::getClassTypeSafe(),           Attrs::qxColorAttr::getClassTypeSafe(),
        Attrs::qxTextureStateAttr::getClassTypeSafe(),       Attrs::qxTextureBindAttr::getClassTypeSafe(),
        Attrs::qxTextureMatrixStateAttr::getClassTypeSafe(), Attrs::qxTextureMatrixAttr::getClassTypeSafe(),
        Attrs::qxBlendStateAttr::getClassTypeSafe(),         Attrs::qxAlphaStateAttr::getClassTypeSafe(),
        Attrs::qxAlphaFunctionAttr::getClassTypeSafe(),      Attrs::qxDepthWriteStateAttr::getClassTypeSafe(),
        Attrs::qxStencilStateAttr::getClassTypeSafe()};
    // The 11 has to equal the length of both arrays. With false, the attributes are not made along
    // with their owner.
    for (int i = 0; i < 11; ++i)
        declareReference(declared.field(i), kinds[i], false);
    declared.complete();
}

// The shaders push the members; the attribute itself sends nothing.
void MaterialAttr::apply(Gfx::qxVisualContext*) {}
void MaterialAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

// ---- ComponentInstanceAttr and LayerAttr

QX_IMPLEMENT_KORVANTA_CLASS(ComponentInstanceAttr, Attrs::qxAttr,
                            &ComponentInstanceAttr::dazRegisterInitialize, nullptr, nullptr)

void ComponentInstanceAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(ComponentInstanceAttr, _instance, qxStructMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // declareModelPointer casts the field to qxStructMetaField without a check, so the table above
    // must name that type.
    declareModelPointer(declared.field(0));
    declared.complete();
}

void ComponentInstanceAttr::userResetFields(bool atCreation)
{
    Attrs::qxAttr::userResetFields(atCreation);
    _instance = nullptr;
}

QX_IMPLEMENT_KORVANTA_CLASS(LayerAttr, Attrs::qxAttr, &LayerAttr::dazRegisterInitialize, nullptr, nullptr)

void LayerAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(LayerAttr, _layer, qxStructMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declareModelPointer(declared.field(0));
    declared.complete();
}

void LayerAttr::userResetFields(bool atCreation)
{
    Attrs::qxAttr::userResetFields(atCreation);
    _layer = nullptr;
}

// ---- GeometryAttr

QX_IMPLEMENT_KORVANTA_CLASS(GeometryAttr, Attrs::qxGeometryAttr1_5, &GeometryAttr::dazRegisterInitialize,
                            nullptr, nullptr)

void GeometryAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(GeometryAttr, _userData, qxObjectRefMetaField),
        QX_FIELD(GeometryAttr, _drawFunction, qxRawRefMetaField),
        QX_FIELD(GeometryAttr, _boundFunction, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(0), qxObject::getClassTypeSafe(), false);
    // The address of a function means nothing in another process, so neither pointer is stored.
    declared.field(1)->_persistent = false;
    declared.field(2)->_persistent = false;
    declared.complete();
}

void GeometryAttr::userResetFields(bool atCreation)
{
    Attrs::qxGeometryAttr1_5::userResetFields(atCreation);
    _drawFunction = nullptr;
    _boundFunction = nullptr;
}

void GeometryAttr::apply(Gfx::qxVisualContext* context)
{
    // Without a draw function nothing is drawn, even when the attribute holds vertex data of its
    // own; there is no fall back to the base class.
    if (_drawFunction)
        _drawFunction(this, context);
}

void GeometryAttr::computeBound(Math::qxVec3f* min, Math::qxVec3f* max)
{
    if (_boundFunction)
        _boundFunction(this, min, max);
}

void GeometryAttr::applyGeometryAttr(Gfx::qxVisualContext* context)
{
    // The qualified call bypasses the virtual apply above. A plain apply(context) would run
    // _drawFunction again, and a draw function that calls this method would recurse without end.
    Attrs::qxGeometryAttr1_5::apply(context);
}

// ---- FaceGeometryAttr

namespace
{
const qxVoidFunction faceGeometryFirst[] = {&Math::qxPlane::dazRegister, nullptr};
}

QX_IMPLEMENT_KORVANTA_CLASS(FaceGeometryAttr, Attrs::qxGeometryAttr1_5,
                            &FaceGeometryAttr::dazRegisterInitialize, nullptr, faceGeometryFirst)

void FaceGeometryAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(FaceGeometryAttr, _is_back_face, qxBoolMetaField),
        QX_FIELD(FaceGeometryAttr, _reference_plane, qxObjectRefMetaField),
        QX_FIELD(FaceGeometryAttr, _component_id, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(1), Math::qxPlane::getClassTypeSafe(), false);
    declared.complete();
}

void FaceGeometryAttr::setReferencePlane(const Math::qxVec3f& normal, float distance)
{
    // Later calls rewrite the same plane object, so whatever else refers to it sees the new
    // values.
    if (!_reference_plane)
    {
        qxSmartPointer<Math::qxPlane> plane;
        // adopt takes over the reference that comes with the new object, and the field gets its
        // own through qxSetReference. The plane therefore outlives the local pointer, which lets
        // go at the end of the block.
        plane.adopt(Math::qxPlane::_instantiateFromPool(nullptr));
        Attrs::qxSetReference(this, k_reference_plane, plane);
    }
    // Tested again because the pool may yield no plane; the field then stays null and the call has
    // no effect.
    if (_reference_plane)
        _reference_plane->create(normal, distance);
}

} // namespace Qon::korvanta
