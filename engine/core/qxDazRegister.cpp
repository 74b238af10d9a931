#include "engine/core/qxDazRegister.h"

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"

using namespace Qon::Core;

namespace Qon::Core
{

qxMetaObject* qxGetClassTypeSafe(qxMetaObject** storage, qxRegisterInternalFunction registerInternal)
{
    if (*storage && (*storage)->hasInternals())
        return *storage;
    ::qxDazRegister(registerInternal);
    return *storage;
}

qxMetaObject* qxGetClassTypeLazy(qxMetaObject** storage)
{
    if (!*storage)
    {
        *storage =
            static_cast<qxMetaObject*>(qxMetaObject::_instantiateFromPool(DazCore->_metaObjectMemoryPool));
        DazCore->registerStaticReset(reinterpret_cast<void**>(storage));
    }
    return *storage;
}

qxObject* qxInstantiateRegistered(qxMetaObject** storage, qxRegisterInternalFunction registerInternal,
                                  qxMemoryPool* pool)
{
    ::qxDazRegister(registerInternal);
    return *storage ? (*storage)->createInstance(pool) : nullptr;
}

qxObject* qxInstantiateBootstrap(qxMetaObject* meta, qxInstanceFunction instanceFunction, qxMemoryPool* pool)
{
    if (meta && meta->hasInternals())
        return meta->createInstance(pool);
    if (!pool)
        pool = qxMemoryPool::_CurrentMemoryPool;
    return instanceFunction ? instanceFunction(pool) : nullptr;
}

} // namespace Qon::Core

void qxDazRegister(qxRegisterInternalFunction registerInternal)
{
    qxPendingList pending = registerInternal();
    if (pending.isNull())
        return;
    int count = pending->getCount();
    for (int i = 0; i < count; ++i)
        pending->getFunction(i)();
}

qxPendingList qxDazRegister(bool abstract, qxMetaObject** metaStorage,
                            qxRegisterInternalFunction parentRegistration, qxMetaFunction parentMeta,
                            qxMetaFunction ownMeta, const char* name, int size,
                            qxVTableFunction tableRetrieval, qxInstanceFunction instanceFunction,
                            qxVoidFunction initialisation, qxVoidFunction userHook,
                            const qxVoidFunction* dependents, qxConstructFunction constructFunction)
{
    if (!*metaStorage)
    {
        *metaStorage =
            static_cast<qxMetaObject*>(qxMetaObject::_instantiateFromPool(DazCore->_metaObjectMemoryPool));
        DazCore->registerStaticReset(reinterpret_cast<void**>(metaStorage));
    }
    qxMetaObject* meta = *metaStorage;
    qxPendingList result;
    if (meta->_validity & qxMetaObject::kBusy)
        return result;
    meta->_validity |= qxMetaObject::kBusy;
    if (meta->_validity & qxMetaObject::kInternals)
    {
        meta->_validity &= ~qxMetaObject::kBusy;
        return result;
    }
    bool registeredHere = false;
    if (!(meta->_validity & qxMetaObject::kFields))
    {
        if (!(meta->_validity & qxMetaObject::kInheritance))
        {
            result = parentRegistration();
            meta->initParentInfo(parentMeta());
            meta->_validity |= qxMetaObject::kInheritance;
        }
        meta->_name = name;
        meta->_sizeofSize = size;
        meta->_getMetaObjectFunction = ownMeta;
        meta->_abstractState = abstract;
        if (!abstract)
        {
            meta->_vTablePointer = tableRetrieval ? tableRetrieval() : nullptr;
            meta->_constructFunction = constructFunction;
            meta->_instanceFunction = instanceFunction;
        }
        if (initialisation)
            initialisation();
        meta->appendToDazCore();
        meta->_validity |= qxMetaObject::kFields;
        registeredHere = true;
    }
    meta->validate();
    if (meta->_setupFunction)
        meta->_setupFunction(meta);
    if (result.isNull())
        result.adopt(__internalObjectList::_instantiateFromPool(DazCore->_metaObjectMemoryPool));
    if (dependents)
        for (const qxVoidFunction* fn = dependents; *fn; ++fn)
            result->appendFunction(*fn);
    if (registeredHere && userHook)
        result->appendFunction(userHook);
    meta->_validity |= qxMetaObject::kInternals;
    meta->_validity &= ~qxMetaObject::kBusy;
    return result;
}
