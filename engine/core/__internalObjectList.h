#pragma once

#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxStringMetaField;
class qxUnsignedIntMetaField;

// The meta system's growable list of object pointers; entries hold no reference. It holds the
// core's class list and registration lists, every meta object's field, subclass and instance lists,
// and the pending registration functions.
class __internalObjectList : public qxObject
{
    QX_DECLARE_CLASS(__internalObjectList)
public:
    __internalObjectList() {}
    // The bootstrap constructor: a block of 4 entries from the list's own pool, no entries.
    __internalObjectList(qxMetaObject* meta, bool);
    static qxObject* instanceFunction(qxMemoryPool* pool);

    void userRelease() override;
    void clean() override;

    int append(qxObject* object);
    void insert(int position, qxObject* object);
    void set(int index, qxObject* object);
    int remove(int index);
    int remove(qxObject* object);
    int findAndRemove(qxObject* object);
    int find(const qxObject* object) const;
    void fit(int index);
    void expandToIndex(int index);
    void releaseAll(int from);
    void setCount(int count) { _count = count; }
    qxObject* searchMetas(qxStringMetaField* field, const char* text) const;
    qxObject* searchMetas(qxUnsignedIntMetaField* field, const char* text) const;

    int getCount() const { return _count; }
    int getCapacity() const;
    qxObject* get(int i) const { return _data[i]; }
    qxObject* operator[](int i) const { return _data[i]; }

    // Plain function pointers kept in the registration lists.
    int appendFunction(void (*fn)()) { return append(reinterpret_cast<qxObject*>(fn)); }
    void (*getFunction(int i) const)() { return reinterpret_cast<void (*)()>(_data[i]); }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_data = nullptr;
    static inline qxMetaField* k_count = nullptr;

    qxObject** _data;
    int _count;
};

} // namespace Qon::Core
