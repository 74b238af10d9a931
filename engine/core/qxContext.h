#pragma once

#include "engine/core/qxObjectList.h"

namespace Qon::Core
{

class qxDriverDatabase;
class qxContextExtInfoList;
class qxContextExtList;

// The base of the engine's contexts and the host of their extensions: every class derived from
// qxContextExt is described once per context, and an extension object is made on request.
class qxContext : public qxObject
{
    QX_DECLARE_CLASS(qxContext)
public:
    qxContext() {}

    virtual void makeCurrent() {}
    virtual bool isCurrent() { return true; }
    virtual qxContextExtInfoList* getExtList();
    virtual qxObject* getExt(const char* name);
    virtual void detectDriverDatabaseProperties(qxDriverDatabase*) {}

    void generateExtList();
    qxMetaObject* getExtMeta(const char* name);
    qxObject* findExtInstance(const qxMetaObject* meta) const;
    int getExtCount() const { return _iNumExts; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_pExtList = nullptr;
    static inline qxMetaField* k_iNumExts = nullptr;
    static inline qxMetaField* k_pExtInstances = nullptr;

    qxContextExtInfoList* _pExtList;
    int _iNumExts;
    qxContextExtList* _pExtInstances;
};

// An optional feature of a context, defined in other libraries.
class qxContextExt : public qxContext
{
    QX_DECLARE_CLASS(qxContextExt)
public:
    qxContextExt() {}

    virtual bool isSupported(qxContext* context) = 0;
    virtual void initialize(qxContext* context) = 0;
};

// One extension class as a context sees it.
class qxContextExtInfo : public qxObject
{
    QX_DECLARE_CLASS(qxContextExtInfo)
public:
    qxContextExtInfo() {}

    static void dazRegisterInitialize();
    static inline qxMetaField* k_pMeta = nullptr;
    static inline qxMetaField* k_pName = nullptr;
    static inline qxMetaField* k_pVendorName = nullptr;

    qxMetaObject* _pMeta;
    qxStringRef _pName;
    qxMemory* _pVendorName;
};

QX_DECLARE_OBJECT_LIST(qxContextExtList, qxTObjectList, qxContextExt)
QX_DECLARE_OBJECT_LIST(qxContextExtInfoList, qxTObjectList, qxContextExtInfo)
QX_DECLARE_OBJECT_LIST(qxContextList, qxTNonRefCountedObjectList, qxContext)

} // namespace Qon::Core
