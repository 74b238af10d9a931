/*
 * Hands out reusable objects of one class from a growing list, and keeps such pools sorted by
 * class. The list is split at _freeIndex: allocate moves the split up and creates instances when
 * it reaches the end, deallocate swaps an object back across it, and a rewind moves it to zero.
 * The manager finds a pool by binary search on the pool's own _objectMeta field, so a pool needs
 * its class before it is inserted.
 */
#include "engine/sg/qxObjectPool.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

// ---- qxObjectPool

QX_IMPLEMENT_SG_CLASS(qxObjectPool, ::Qon::Core::qxObjectList, &qxObjectPool::dazRegisterInitialize, nullptr,
                      nullptr)

void qxObjectPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxObjectPool, _objectMeta, qxObjectRefMetaField),
        QX_FIELD(qxObjectPool, _freeIndex, qxIntMetaField),
        QX_FIELD(qxObjectPool, _capabilityIncrease, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxMetaObject::_Meta, false);
    // A class is the running program's, not an object a scene file can hold: a typed pool finds its
    // class again when it is read.
    declared.field(0)->_persistent = false;
    declared.as<qxIntMetaField>(2)->setDefault(50);
    declared.complete();
}

void qxObjectPool::setObjectMeta(qxMetaObject* type)
{
    _freeIndex = 0;
    Utils::qxSetReference(this, k_objectMeta, type);
}

qxObject* qxObjectPool::allocate()
{
    if (_freeIndex >= _count)
    {
        if (!_objectMeta)
            return nullptr;
        // Growth comes in steps: with the default of 50, the 51st request creates entries 50 to 99
        // at once. A zero or negative step still adds one entry, or there would be no slot to hand
        // out.
        int increase = _capabilityIncrease > 0 ? _capabilityIncrease : 1;
        int first = _count;
        setCount(first + increase);
        if (_count != first + increase)
            return nullptr;
        for (int i = first; i < _count; ++i)
        {
            qxObject* instance = _objectMeta->createInstance(getMemoryPool());
            set(i, instance);
            if (instance)
                instance->release(); // the list holds the only reference
        }
        // An index beyond the old end is pulled back to the first new entry: with 5 entries and an
        // index of 7, the next object comes from slot 5.
        if (_freeIndex > first)
            _freeIndex = first;
    }
    return get(_freeIndex++);
}

void qxObjectPool::deallocate(qxObject* object)
{
    if (!object)
        return;
    int i = qxTDataList<qxObject*>::find(object, 0);
    if (i < 0)
        return;
    object->resetFields();
    if (i >= _freeIndex)
        return; // already available
    // The object trades places with the last one handed out, so the handed-out range has no gaps:
    // with _freeIndex 4 and the object in slot 1, the entry in slot 3 moves to 1, the object to 3,
    // and _freeIndex becomes 3.
    int last = _freeIndex - 1;
    if (i != last)
    {
        // Exchanging two slots leaves every reference where it was.
        qxObject** slots = getArray();
        slots[i] = slots[last];
        slots[last] = object;
    }
    --_freeIndex;
}

// ---- qxMatrixObjectPool, qxAttrPoolList

QX_IMPLEMENT_SG_CLASS(qxMatrixObjectPool, qxObjectPool, nullptr, nullptr, nullptr)
QX_IMPLEMENT_SG_CLASS(qxLightStateAttrPool, qxObjectPool, nullptr, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAttrPoolList, ::Qon::Core::qxObjectList, qxObjectPool)

// ---- qxAttrPoolManager

static const qxVoidFunction poolManagerThen[] = {&qxAttrPoolList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxAttrPoolManager, ::Qon::Core::qxObject, &qxAttrPoolManager::dazRegisterInitialize,
                      nullptr, poolManagerThen)

void qxAttrPoolManager::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAttrPoolManager, _attrPools, qxObjectRefMetaField),
        QX_FIELD(qxAttrPoolManager, _sortKey, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAttrPoolList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(1), qxRefMetaField::_Meta, false);
    // The key is looked up again whenever a manager is made or read.
    declared.field(1)->_persistent = false;
    declared.complete();
}

void qxAttrPoolManager::userInstantiate(bool fromFile)
{
    qxObject::userInstantiate(fromFile);
    // The key is the pool class's own field descriptor for _objectMeta. If it is not found the key
    // is null, and then searches find nothing and insertions do nothing.
    qxMetaObject* pool = qxObjectPool::getClassTypeSafe();
    qxMetaField* field = pool ? pool->getMetaField("_objectMeta") : nullptr;
    qxRefMetaField* key =
        field && field->isOfType(qxRefMetaField::_Meta) ? static_cast<qxRefMetaField*>(field) : nullptr;
    Utils::qxSetReference(this, k_sortKey, key);
}

qxObjectPool* qxAttrPoolManager::findAttrPool(qxMetaObject* type) const
{
    if (!_attrPools || !_sortKey || !type)
        return nullptr;
    return static_cast<qxObjectPool*>(_attrPools->fastBinarySearch(_sortKey, type));
}

void qxAttrPoolManager::insertAttrPool(qxObjectPool* pool)
{
    if (_attrPools && _sortKey && pool)
        _attrPools->fastBinaryInsert(_sortKey, pool);
}

qxObjectPool* qxAttrPoolManager::getAttrPool(qxMetaObject* type)
{
    if (!type)
        return nullptr;
    if (qxObjectPool* found = findAttrPool(type))
        return found;
    qxSmartPointer<qxObjectPool> pool;
    pool.adopt(qxObjectPool::_instantiateFromPool(nullptr));
    if (pool.isNull())
        return nullptr;
    pool->setObjectMeta(type);
    insertAttrPool(pool);
    // Searching again, rather than returning the local pointer, gives null when the insertion did
    // not take place. The local reference ends with this call, so the caller may only get a pool
    // that the list holds.
    return findAttrPool(type);
}

void qxAttrPoolManager::reset()
{
    for (int i = 0; i < getPoolCount(); ++i)
        if (qxObjectPool* pool = getPool(i))
            pool->rewind();
}

} // namespace Qon::Sg
