/*
 * Loads the model-view and projection matrices into their context stacks and reads them back. Both
 * classes declare their one field through the same template and read through the same helper,
 * differing in the stack they name. The model-view class also keeps one shared identity attribute,
 * which getIdentityAttr creates on demand and _classDestructor releases.
 */
#include "engine/attrs/qxModelViewMatrixAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Math::qxMatrix44f;
using Math::qxMatrix44fMetaField;

// Null until getIdentityAttr is first called, and null again after _classDestructor.
qxSmartPointer<qxModelViewMatrixAttr> g_identityMvm;

QX_IMPLEMENT_ATTRS_CLASS(qxModelViewMatrixAttr, qxVisualAttribute,
                         &qxModelViewMatrixAttr::dazRegisterInitialize,
                         &qxModelViewMatrixAttr::dazRegisterUser, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxProjectionMatrixAttr, qxVisualAttribute,
                         &qxProjectionMatrixAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTR_LIST(qxModelViewMatrixAttrList, ::Qon::Core::qxObjectList, qxModelViewMatrixAttr)

namespace
{

// The matrix field of both classes, the identity by default.
template <class C> void declareMatrixField()
{
    // A static inside a template exists once per instantiation, so each class gets its own table.
    // C must have an _m member and a _Meta.
    static const qxFieldDeclaration fields[] = {QX_FIELD(C, _m, qxMatrix44fMetaField)};
    qxFieldDeclarations declared(C::_Meta, fields);
    declared.template as<qxMatrix44fMetaField>(0)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

// Loads the matrix of `stack` into m, starting from the identity.
void readMatrix(Gfx::qxVisualContext* ctx, int stack, qxMatrix44f& m)
{
    // The identity is set first so that m holds a defined matrix even where the query writes
    // nothing.
    m.makeIdentity();
    ctx->getMatrix(stack, m);
}

} // namespace

void qxModelViewMatrixAttr::dazRegisterInitialize()
{
    declareMatrixField<qxModelViewMatrixAttr>();
    // Hooks the release of the shared identity into class teardown; without it the global would go
    // on holding its attribute.
    qxMetaObject::registerClassDestructor(&qxModelViewMatrixAttr::_classDestructor);
}

void qxModelViewMatrixAttr::dazRegisterUser() {}

void qxModelViewMatrixAttr::setMatrix(const qxMatrix44f& m)
{
    _m = m;
}

void qxModelViewMatrixAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The qualified call bypasses virtual dispatch. When oglContext yields null, nothing is
    // loaded.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, _m);
}

void qxModelViewMatrixAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    qxMatrix44f m;
    readMatrix(ctx, Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, m);
    setMatrix(m);
}

qxModelViewMatrixAttr* qxModelViewMatrixAttr::getIdentityAttr()
{
    // No matrix is set on the new attribute, because the constructor and the field default both
    // give the identity. Callers receive the same object, so calling setMatrix on it would change
    // the identity for all of them.
    if (!g_identityMvm)
        g_identityMvm.adopt(_instantiateFromPool(nullptr));
    return g_identityMvm;
}

void qxModelViewMatrixAttr::_classDestructor()
{
    // Drops the global's reference. Running it twice does no harm, and a later getIdentityAttr
    // creates a new attribute.
    g_identityMvm = nullptr;
}

void qxModelViewMatrixAttr::userUnregister()
{
    _classDestructor();
}

void qxProjectionMatrixAttr::dazRegisterInitialize()
{
    // There is no class destructor to register here, since this class keeps no shared object.
    declareMatrixField<qxProjectionMatrixAttr>();
}

void qxProjectionMatrixAttr::setMatrix(const qxMatrix44f& m)
{
    _m = m;
}

void qxProjectionMatrixAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setMatrix(Gfx::QX_GFX_MATRIX_STACK_PROJECTION, _m);
}

void qxProjectionMatrixAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    qxMatrix44f m;
    readMatrix(ctx, Gfx::QX_GFX_MATRIX_STACK_PROJECTION, m);
    setMatrix(m);
}

} // namespace Qon::Attrs
