// The process-wide pool that makes alike attributes one shared object, filed by class. Classes on
// the non-sharable list (textures, texture bindings, lights, light states) are never shared.
#pragma once

#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{
class qxMetaObject;
class qxMetaObjectList;
} // namespace Qon::Core

namespace Qon::Attrs
{

class qxAttrPool : public Core::qxObject
{
    QX_DECLARE_ATTRS_CLASS(qxAttrPool)
public:
    qxAttrPool() {}

    void userResetFields(bool atCreation) override;

    // The process-wide pool, created in the current memory pool on the first call.
    static qxAttrPool* getStaticAttrPool();
    // The pool's own alike attribute (a shallow copy of `attr` made on the first request), or attr
    // itself when its class is not sharable; null for null.
    qxSmartPointer<qxAttr> getSharedAttr(qxSmartPointer<qxAttr> attr);
    void addNonSharableType(Core::qxMetaObject* meta);
    bool isNonSharableType(Core::qxMetaObject* meta) const;
    // Forgets every shared attribute; the non-sharable classes stay.
    void reset();

    static void userUnregister();
    static void _classDestructor();
    static void dazRegisterInitialize();
    static void dazRegisterUser();

    static inline Core::qxMetaField* k_metaList = nullptr;
    static inline Core::qxMetaField* k_nonSharableMetaList = nullptr;
    static inline Core::qxMetaField* k_attributeList = nullptr;

    // Sorted by meta-object address; entry i of _attributeList holds the shared attributes of
    // class i, in the order they were added.
    Core::qxMetaObjectList* _metaList;
    Core::qxMetaObjectList* _nonSharableMetaList;
    qxAttrListList* _attributeList;

private:
    // The position of meta in _metaList, or where it belongs (found tells which).
    int findClass(Core::qxMetaObject* meta, bool& found) const;

    static qxAttrPool* staticAttrPool;
};

} // namespace Qon::Attrs
