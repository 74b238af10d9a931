/*
 * Keeps the current colour and the scene's ambient light as attributes that apply sends to an
 * OpenGL context and synchronizeDefault fills from a context. qxColorAttr holds its colour in two
 * forms: _color is the editable vector and _colorPacked is the value sent. Construction, file
 * reading, set and the field hook all go through colorChanged, which derives the second from the
 * first. The ambient attribute sends its vector as it is.
 */
#include "engine/attrs/qxColorAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxVec4f;
using Math::qxVec4fMetaField;

QX_IMPLEMENT_ATTRS_CLASS(qxColorAttr, qxVisualAttribute, &qxColorAttr::dazRegisterInitialize, nullptr,
                         nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxSceneAmbientColorAttr, qxVisualAttribute,
                         &qxSceneAmbientColorAttr::dazRegisterInitialize, nullptr, nullptr)

void qxColorAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxColorAttr, _color, qxVec4fMetaField),
        QX_FIELD(qxColorAttr, _colorPacked, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxVec4fMetaField>(0)->setDefault(qxVec4f(1, 1, 1, 1));
    // Lets a change made through the meta field refresh the packed form. The index follows the
    // table above: 0 is _color, 1 is _colorPacked.
    declared.field(0)->_invarianceFunction = &qxColorAttr::colorChanged;
    declared.as<qxUnsignedIntMetaField>(1)->setDefault(0xFFFFFFFFu);
    // The packed value is not stored with the scene, which is why postFileRead has to derive it
    // again.
    qxSetTransient(declared.field(1));
    declared.complete();
}

void qxColorAttr::colorChanged(qxObject* object, qxObject*)
{
    // An object of another class casts to null and is left alone.
    if (qxColorAttr* attr = dynamicCast(object))
        attr->_colorPacked = attr->_color.packColor(1);
}

void qxColorAttr::userConstruct()
{
    qxVisualAttribute::userConstruct();
    colorChanged(this);
}

void qxColorAttr::postFileRead()
{
    qxVisualAttribute::postFileRead();
    colorChanged(this);
}

void qxColorAttr::set(const qxVec4f& color)
{
    _color = color;
    // The plain member write above does not run the field's hook, so the packed form is refreshed
    // here.
    colorChanged(this);
}

void qxColorAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The qualified name bypasses virtual dispatch, so an override in a class derived from
    // qxOglVisualContext is not reached.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setColor(_colorPacked);
}

// Only the packed form comes from the context; _color keeps its value.
void qxColorAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        _colorPacked = ctx->getColor();
}

void qxSceneAmbientColorAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxSceneAmbientColorAttr, _color, qxVec4fMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxVec4fMetaField>(0)->setDefault(qxVec4f(0, 0, 0, 0));
    declared.complete();
}

void qxSceneAmbientColorAttr::set(const qxVec4f& color)
{
    _color = color;
}

void qxSceneAmbientColorAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setSceneAmbient(_color);
}

void qxSceneAmbientColorAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        ctx->getSceneAmbient(_color);
}

} // namespace Qon::Attrs
