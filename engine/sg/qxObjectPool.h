// Per-frame recycling of short-lived objects: a pool hands out instances of one class and is rewound
// at the start of the next frame, so that a frame's objects are created once and reused. The
// attribute pool manager keeps one pool per attribute class.
#pragma once

#include "engine/attrs/qxLightAttr.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/sg/qxSgLibrary.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

// Entries 0 to _freeIndex - 1 are handed out, the rest are available; the list holds one reference
// to each instance.
class qxObjectPool : public Core::qxObjectList
{
    QX_DECLARE_SG_CLASS(qxObjectPool)
public:
    qxObjectPool() {}

    // Rewinds and sets the class; existing entries stay in the list.
    void setObjectMeta(Core::qxMetaObject* type);
    Core::qxMetaObject* getObjectMeta() const { return _objectMeta; }
    // The next available instance (the pool keeps it); null when the pool has no class or memory.
    Core::qxObject* allocate();
    // Gives a handed-out instance back before the pool is rewound; its fields return to their
    // defaults.
    void deallocate(Core::qxObject* object);
    // Makes every instance available again, with the state its last user left.
    void rewind() { _freeIndex = 0; }
    int getFreeIndex() const { return _freeIndex; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_objectMeta = nullptr;
    static inline Core::qxMetaField* k_freeIndex = nullptr;
    static inline Core::qxMetaField* k_capabilityIncrease = nullptr;

    Core::qxMetaObject* _objectMeta;
    int _freeIndex;
    int _capabilityIncrease;
};

// A pool whose class is fixed when it is created.
template <class T> class qxTObjectPool : public qxObjectPool
{
public:
    qxTObjectPool() {}
    void userInstantiate(bool fromFile) override
    {
        qxObjectPool::userInstantiate(fromFile);
        setObjectMeta(T::getClassTypeSafe());
    }
    T* allocate() { return static_cast<T*>(qxObjectPool::allocate()); }
};

class qxMatrixObjectPool : public qxTObjectPool<Utils::qxMatrixObject>
{
    QX_DECLARE_SG_CLASS(qxMatrixObjectPool)
public:
    qxMatrixObjectPool() {}
};

class qxLightStateAttrPool : public qxTObjectPool<Attrs::qxLightStateAttr>
{
    QX_DECLARE_SG_CLASS(qxLightStateAttrPool)
public:
    qxLightStateAttrPool() {}
};

QX_DECLARE_SG_OBJECT_LIST(qxAttrPoolList, Core::qxTObjectList, qxObjectPool)

// One pool per attribute class, made on first request and kept sorted by class.
class qxAttrPoolManager : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAttrPoolManager)
public:
    qxAttrPoolManager() {}

    void userInstantiate(bool fromFile) override;

    // The pool for the class, created when missing (the manager keeps it).
    qxObjectPool* getAttrPool(Core::qxMetaObject* type);
    qxObjectPool* findAttrPool(Core::qxMetaObject* type) const;
    void insertAttrPool(qxObjectPool* pool);
    // Rewinds every pool.
    void reset();
    int getPoolCount() const { return _attrPools ? _attrPools->getCount() : 0; }
    qxObjectPool* getPool(int i) const { return _attrPools->get(i); }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_attrPools = nullptr;
    static inline Core::qxMetaField* k_sortKey = nullptr;

    qxAttrPoolList* _attrPools;
    Core::qxRefMetaField* _sortKey;
};

} // namespace Qon::Sg
