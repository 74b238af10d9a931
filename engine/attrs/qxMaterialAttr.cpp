/*
 * Registers the material attribute and the material colour mode, and carries material values to
 * and from the graphics context. Reading goes through synchronizeDefault, which hands each queried
 * value to its setter, and the colour setters limit what they store. Applying sends the stored
 * values on unchanged, so a colour written straight into a field reaches the context without being
 * limited.
 */
#include "engine/attrs/qxMaterialAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxVec4f;
using Math::qxVec4fMetaField;

QX_IMPLEMENT_ATTRS_CLASS(qxMaterialAttr, qxVisualAttribute, &qxMaterialAttr::dazRegisterInitialize, nullptr,
                         nullptr)
QX_IMPLEMENT_MODE_ATTR(qxMaterialModeAttr, _mode, QX_GFX_MATERIAL_COMPONENT,
                       Gfx::QX_GFX_MATERIAL_COMPONENT_NONE, setMaterialColorMode, getMaterialColorMode)

namespace
{

// Each component raised to 0 and then lowered to 1.
qxVec4f clampColor(const qxVec4f& color)
{
    const qxVec4f low(0, 0, 0, 0);
    const qxVec4f high(1, 1, 1, 1);
    qxVec4f out = color;
    // For example (1.5, -0.2, 0.5, 1) becomes (1, 0, 0.5, 1). Both comparisons are false for a NaN
    // component, which therefore passes through unchanged.
    for (int i = 0; i < 4; ++i)
    {
        if (out[i] < low[i])
            out[i] = low[i];
        if (out[i] > high[i])
            out[i] = high[i];
    }
    return out;
}

} // namespace

void qxMaterialAttr::dazRegisterInitialize()
{
    // The numbers passed to as<>() below are positions in this table, so inserting or moving a row
    // means renumbering them.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMaterialAttr, _shininess, qxFloatMetaField),
        QX_FIELD(qxMaterialAttr, _diffuse, qxVec4fMetaField),
        QX_FIELD(qxMaterialAttr, _ambient, qxVec4fMetaField),
        QX_FIELD(qxMaterialAttr, _emission, qxVec4fMetaField),
        QX_FIELD(qxMaterialAttr, _specular, qxVec4fMetaField),
        QX_FIELD(qxMaterialAttr, _flags, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(0);
    // Positions 1 to 4 are the diffuse, ambient, emission and specular colours; each defaults to
    // black with a fourth component of 1.
    for (int k = 1; k <= 4; ++k)
        declared.as<qxVec4fMetaField>(k)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.as<qxUnsignedIntMetaField>(5)->setDefault(0);
    declared.complete();
}

void qxMaterialAttr::setShininess(float shininess)
{
    _shininess = shininess;
}

void qxMaterialAttr::setDiffuse(const qxVec4f& color)
{
    _diffuse = clampColor(color);
}

void qxMaterialAttr::setEmissive(const qxVec4f& color)
{
    _emission = clampColor(color);
}

void qxMaterialAttr::setAmbient(const qxVec4f& color)
{
    _ambient = clampColor(color);
}

void qxMaterialAttr::setSpecular(const qxVec4f& color)
{
    _specular = clampColor(color);
}

void qxMaterialAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The qualified name calls this class's own setMaterial without virtual dispatch. The four
    // colours share one type, so the compiler would not notice them being swapped.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setMaterial(_ambient, _diffuse, _specular, _emission, _shininess);
}

void qxMaterialAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    qxVec4f ambient, diffuse, specular, emission;
    float shininess = 0;
    ctx->getMaterial(&ambient, &diffuse, &specular, &emission, &shininess);
    // The setters are virtual, so a subclass that overrides one also sees the values read here.
    // _flags is left as it was.
    setAmbient(ambient);
    setDiffuse(diffuse);
    setSpecular(specular);
    setEmissive(emission);
    setShininess(shininess);
}

} // namespace Qon::Attrs
