// The model-view and projection matrices. Applying loads the whole matrix into the context's
// stack, so whoever builds the attribute stores the accumulated matrix in it.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxMatrix44.h"

namespace Qon::Attrs
{

class qxModelViewMatrixAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxModelViewMatrixAttr)
public:
    qxModelViewMatrixAttr() { _m.makeIdentity(); }
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setMatrix(const Math::qxMatrix44f& m);

    // One shared attribute holding the identity, created on the first call.
    static qxModelViewMatrixAttr* getIdentityAttr();
    static void _classDestructor();
    static void userUnregister();

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static inline Core::qxMetaField* k_m = nullptr;

    Math::qxMatrix44f _m;
};

class qxProjectionMatrixAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxProjectionMatrixAttr)
public:
    qxProjectionMatrixAttr() { _m.makeIdentity(); }
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setMatrix(const Math::qxMatrix44f& m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;

    Math::qxMatrix44f _m;
};

QX_DECLARE_ATTR_LIST(qxModelViewMatrixAttrList, Core::qxTObjectList, qxModelViewMatrixAttr)

// The shared identity model-view attribute (see qxModelViewMatrixAttr::getIdentityAttr).
extern qxSmartPointer<qxModelViewMatrixAttr> g_identityMvm;

} // namespace Qon::Attrs
