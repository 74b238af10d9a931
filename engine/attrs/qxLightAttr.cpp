/*
 * Sends lighting to the OpenGL visual context through three attributes: a global switch, a light
 * with its parameters, and an on/off state for one light. Setters and field hooks only record
 * values and raise _changed; the values reach the context in apply. A light's apply creates the
 * context's light while the handle is -1, and qxLightStateAttr triggers that creation if it is
 * applied first. Handle and _vc belong together: reset needs both to delete the light, then clears
 * both so that a later apply starts anew.
 */
#include "engine/attrs/qxLightAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxVec3f;
using Math::qxVec3fMetaField;
using Math::qxVec4f;
using Math::qxVec4fMetaField;

static const qxVoidFunction qxLightAttr_dependents[] = {&Gfx::qxVisualContext::dazRegister, nullptr};
static const qxVoidFunction qxLightStateAttr_dependents[] = {&qxLightAttr::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxLightingStateAttr, qxVisualAttribute, &qxLightingStateAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxLightAttr, qxVisualAttribute, &qxLightAttr::dazRegisterInitialize, nullptr,
                         qxLightAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxLightStateAttr, qxVisualAttribute, &qxLightStateAttr::dazRegisterInitialize,
                         nullptr, qxLightStateAttr_dependents)
QX_IMPLEMENT_ATTR_LIST(qxLightList, ::Qon::Core::qxObjectList, qxLightAttr)
QX_IMPLEMENT_ATTR_LIST(qxLightStateAttrList, ::Qon::Core::qxObjectList, qxLightStateAttr)

// ---- Lighting switch

void qxLightingStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxLightingStateAttr, _enabled, qxBoolMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    declared.complete();
}

void qxLightingStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    // Without an OpenGL context nothing is sent. The qualified call bypasses virtual dispatch, so
    // an override in a class derived from qxOglVisualContext would not run.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setLightingState(_enabled);
}

void qxLightingStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        setState(ctx->getLightingState());
}

void qxLightingStateAttr::setState(bool enabled)
{
    _enabled = enabled;
}

// ---- Light

void qxLightAttr::dazRegisterInitialize()
{
    // The numbers passed to declared below are positions in this table. An entry added in the
    // middle shifts every later default, hook and transient mark, so those numbers must move with
    // it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLightAttr, _lightType, qxEnumMetaField),
        QX_FIELD(qxLightAttr, _lightId, qxIntMetaField),
        QX_FIELD(qxLightAttr, _position, qxVec3fMetaField),
        QX_FIELD(qxLightAttr, _ambient, qxVec4fMetaField),
        QX_FIELD(qxLightAttr, _diffuse, qxVec4fMetaField),
        QX_FIELD(qxLightAttr, _specular, qxVec4fMetaField),
        QX_FIELD(qxLightAttr, _direction, qxVec3fMetaField),
        QX_FIELD(qxLightAttr, _falloff, qxFloatMetaField),
        QX_FIELD(qxLightAttr, _cutoff, qxFloatMetaField),
        QX_FIELD(qxLightAttr, _attenuation, qxVec3fMetaField),
        QX_FIELD(qxLightAttr, _shininess, qxFloatMetaField),
        QX_FIELD(qxLightAttr, _cachedPosition, qxVec3fMetaField),
        QX_FIELD(qxLightAttr, _cachedDirection, qxVec3fMetaField),
        QX_FIELD(qxLightAttr, _vc, qxObjectRefMetaField),
        QX_FIELD(qxLightAttr, _changed, qxBoolMetaField),
        QX_FIELD(qxLightAttr, _cacheable, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxSetEnumField(declared.field(0), &Gfx::getQX_GFX_LIGHT_TYPEMetaEnum, Gfx::QX_GFX_LIGHT_TYPE_POINT);

    qxMetaField* id = declared.field(1);
    declared.as<qxIntMetaField>(1)->setDefault(-1);
    qxSetTransient(id);
    // The handle stands for one light object in one context. A copy must not take it over, or two
    // lights would delete the same object; comparison skips it so that equal parameters still
    // count as alike.
    id->_shallowCopyMethod = id->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    id->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;

    declared.as<qxVec3fMetaField>(2)->setDefault(qxVec3f(0, 0, 0));
    declared.as<qxVec4fMetaField>(3)->setDefault(qxVec4f(0.6f, 0.6f, 0.6f, 1));
    declared.as<qxVec4fMetaField>(4)->setDefault(qxVec4f(1, 1, 1, 1));
    declared.as<qxVec4fMetaField>(5)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.as<qxVec3fMetaField>(6)->setDefault(qxVec3f(0, 0, 1));
    declared.as<qxFloatMetaField>(7)->setDefault(0);
    declared.as<qxFloatMetaField>(8)->setDefault(180);
    declared.as<qxVec3fMetaField>(9)->setDefault(qxVec3f(1, 0, 0));
    declared.as<qxFloatMetaField>(10)->setDefault(0);
    declared.as<qxVec3fMetaField>(11)->setDefault(qxVec3f(0, 0, 0));
    declared.as<qxVec3fMetaField>(12)->setDefault(qxVec3f(0, 0, -1));
    // Fields 0 to 10 are the parameters, apart from 1, the handle. Writing the handle, the cached
    // eye-space values or the flags therefore does not cause the parameters to be sent again.
    for (int k = 0; k <= 10; ++k)
        if (k != 1)
            declared.field(k)->_invarianceFunction = &qxLightAttr::lightChanged;

    qxSetSharedReference(declared.field(13), Gfx::qxVisualContext::getClassTypeLazy(), false);
    qxSetTransient(declared.field(13));
    for (int k : {14, 15})
    {
        declared.as<qxBoolMetaField>(k)->setDefault(true);
        qxSetTransient(declared.field(k));
    }
    declared.complete();
}

void qxLightAttr::lightChanged(qxObject* object, qxObject*)
{
    if (qxLightAttr* light = dynamicCast(object))
        light->_changed = true;
}

void qxLightAttr::userDestruct()
{
    // Runs before the base class teardown because reset still needs _vc to delete the context's
    // light.
    reset();
    qxVisualAttribute::userDestruct();
}

void qxLightAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    if (_lightId == -1)
    {
        _lightId = gl->qxOglVisualContext::createLight((Gfx::QX_GFX_LIGHT_TYPE)_lightType);
        setVisualContext(ctx);
        // The new light object has received none of the parameters, so the block below must run
        // even if _changed was cleared earlier.
        _changed = true;
    }
    // For a cacheable light, the first apply sends everything and clears _changed, the second
    // sends placement only, and after setDiffuse the third sends the whole block again. One flag
    // covers all parameters, so they are re-sent together.
    if (!_cacheable || _changed)
    {
        gl->qxOglVisualContext::setLightAmbient(_lightId, _ambient);
        gl->qxOglVisualContext::setLightDiffuse(_lightId, _diffuse);
        gl->qxOglVisualContext::setLightSpecular(_lightId, _specular);
        if (_lightType == Gfx::QX_GFX_LIGHT_TYPE_SPOT)
        {
            gl->qxOglVisualContext::setLightCutoffAngle(_lightId, _cutoff);
            gl->qxOglVisualContext::setLightFalloffRate(_lightId, _falloff);
        }
        if (_lightType == Gfx::QX_GFX_LIGHT_TYPE_POINT || _lightType == Gfx::QX_GFX_LIGHT_TYPE_SPOT)
            gl->qxOglVisualContext::setLightAttenuation(_lightId, _attenuation);
        _changed = false;
    }
    // Placement goes out even when unchanged: OpenGL transforms a light's position and direction
    // by the modelview matrix current when they are set, so the same values can mean a different
    // place after the matrix changes.
    switch (_lightType)
    {
    case Gfx::QX_GFX_LIGHT_TYPE_DIRECTIONAL:
        gl->qxOglVisualContext::setLightDirection(_lightId, _direction);
        break;
    case Gfx::QX_GFX_LIGHT_TYPE_POINT:
        gl->qxOglVisualContext::setLightPosition(_lightId, _position);
        break;
    case Gfx::QX_GFX_LIGHT_TYPE_SPOT:
        gl->qxOglVisualContext::setLightDirection(_lightId, _direction);
        gl->qxOglVisualContext::setLightPosition(_lightId, _position);
        break;
    default:
        break;
    }
}

// A default light is a fresh light: nothing is read from the context.
void qxLightAttr::synchronizeDefault(Gfx::qxVisualContext*)
{
    _lightId = -1;
    _changed = true;
    _cacheable = true;
}

void qxLightAttr::reset()
{
    // Deletion has to come before setVisualContext(nullptr), which drops the reference the call
    // goes through. A light that was never created skips it, so calling reset twice is harmless.
    if (_lightId != -1 && _vc)
        _vc->deleteLight(_lightId);
    _lightId = -1;
    setVisualContext(nullptr);
    _changed = true;
    _cacheable = true;
}

void qxLightAttr::setDiffuse(const qxVec4f& color)
{
    _diffuse = color;
    _changed = true;
}

void qxLightAttr::setAmbient(const qxVec4f& color)
{
    _ambient = color;
    _changed = true;
}

void qxLightAttr::setSpecular(const qxVec4f& color)
{
    _specular = color;
    _changed = true;
}

void qxLightAttr::setPosition(const qxVec3f& position)
{
    _position = position;
    // Placement is sent on every apply anyway; raising the flag here also makes the next apply
    // re-send colours and the other parameters.
    _changed = true;
}

void qxLightAttr::setDirection(const qxVec3f& direction)
{
    _direction = direction;
    _changed = true;
}

void qxLightAttr::setCutoffAngle(float degrees)
{
    // Stored as given, with no range check, and sent only for a spot light.
    _cutoff = degrees;
    _changed = true;
}

void qxLightAttr::setFalloffRate(float rate)
{
    _falloff = rate;
    _changed = true;
}

void qxLightAttr::setAttenuation(const qxVec3f& factors)
{
    _attenuation = factors;
    _changed = true;
}

void qxLightAttr::setVisualContext(Gfx::qxVisualContext* context)
{
    qxSetReference(this, k_vc, context);
}

// ---- Light state

void qxLightStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLightStateAttr, _light, qxObjectRefMetaField),
        QX_FIELD(qxLightStateAttr, _enabled, qxBoolMetaField),
        QX_FIELD(qxLightStateAttr, _internal, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(0)->_metaObject = qxLightAttr::getClassTypeLazy();
    declared.as<qxBoolMetaField>(1)->setDefault(true);
    qxSetTransient(declared.field(2));
    declared.complete();
}

void qxLightStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl || !_light)
        return;
    // Switching needs a valid handle, so a light not yet created is applied in full first. One
    // that already has a handle is not applied here; its pending changes wait for its own apply.
    if (_light->_lightId == -1)
        _light->apply(ctx);
    gl->qxOglVisualContext::setLightState(_light->_lightId, _enabled);
}

void qxLightStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    // With no context or no light, _enabled keeps its value.
    if (ctx && _light)
        setState(ctx->getLightState(_light->_lightId));
}

void qxLightStateAttr::setState(bool enabled)
{
    _enabled = enabled;
}

void qxLightStateAttr::setLight(qxLightAttr* light)
{
    qxSetReference(this, k_light, light);
}

} // namespace Qon::Attrs
