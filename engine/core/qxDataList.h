#pragma once

#include <cstdint>
#include <new>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxMemoryRefMetaField;

// compare(element address, key address): negative when the element sorts before the key.
typedef int (*qxListComparator)(const void* element, const void* key);

// The one search behind every sorted operation of the lists. compareAt(i) compares element i with
// the key. Answers the index of an equal element met on the way (equal set), else the last lo.
template <class Compare> int qxListBinarySearch(int count, Compare compareAt, bool& equal)
{
    int lo = 0;
    int hi = count - 1;
    equal = false;
    while (lo < hi)
    {
        int mid = (lo + hi) >> 1;
        int r = compareAt(mid);
        if (r < 0)
            lo = mid + 1;
        else if (r > 0)
            hi = mid - 1;
        else
        {
            equal = true;
            return mid;
        }
    }
    return lo;
}

// Position of an exact match, or -1.
template <class Compare> int qxListSortedFind(int count, Compare compareAt)
{
    if (count <= 0)
        return -1;
    bool equal;
    int i = qxListBinarySearch(count, compareAt, equal);
    if (equal)
        return i;
    return compareAt(i) == 0 ? i : -1;
}

// Where the key goes to keep the order (0 ... count); in front of an equal element that was met.
template <class Compare> int qxListBinaryInsert(int count, Compare compareAt)
{
    if (count <= 0)
        return 0;
    bool equal;
    int i = qxListBinarySearch(count, compareAt, equal);
    if (equal)
        return i;
    return compareAt(i) < 0 ? i + 1 : i;
}

// The run of matching neighbours around a match at i in a sorted list: its first index and length.
template <class Match> int qxListMatchingRun(int i, int count, Match matches, int& first)
{
    int lo = i;
    while (lo > 0 && matches(lo - 1))
        --lo;
    int hi = i;
    while (hi + 1 < count && matches(hi + 1))
        ++hi;
    first = lo;
    return hi - lo + 1;
}

// The engine's growable array of plain values. It knows only the size of an element, which every
// operation takes as its last argument (the ...4 forms for 4-byte elements). The buffer is the
// memory-reference field _data, so the field machinery frees, copies and stores it.
class qxDataList : public qxObject
{
    QX_DECLARE_CLASS(qxDataList)
public:
    enum
    {
        _InitialCapacity = 4,
        _MaxDoubleCapacity = 1024
    };

    qxDataList() {}

    virtual int getElementSize() const;
    // A list whose block goes back holds nothing: its count never reaches into freed elements.
    void userDeallocateFields() override;

    // The growth rule: at least 4, doubling below 1024, then 1024 more at a time.
    static int growCapacity(int capacity, int required);

    qxDataList* setCapacity(int capacity, int elementSize);
    qxDataList* resizeAndSetCount(int count, int elementSize);
    int resizeAndSetCount4For1(int value);
    void append(int n, const void* source, int elementSize);
    void append4(int n, const void* source) { append(n, source, 4); }
    void insert(int index, int n, const void* source, int elementSize);
    void insert4(int index, int n, const void* source) { insert(index, n, source, 4); }
    int remove(int index, int elementSize);
    int remove4(int index) { return remove(index, 4); }
    qxDataList* remove(int index, int n, int elementSize);
    qxDataList* remove4(int index, int n) { return remove(index, n, 4); }
    int find(const void* key, qxListComparator compare, int start, int elementSize) const;
    int find4(const void* key, qxListComparator compare, int start) const
    {
        return find(key, compare, start, 4);
    }
    int sortedFind(const void* key, qxListComparator compare, int elementSize) const;
    int sortedFind4(const void* key, qxListComparator compare) const { return sortedFind(key, compare, 4); }
    int binaryInsert(const void* key, qxListComparator compare, int elementSize) const;
    int binaryInsert4(const void* key, qxListComparator compare) const
    {
        return binaryInsert(key, compare, 4);
    }
    int findFirstUnsorted(qxListComparator compare, int elementSize) const;
    void bubbleSort(qxListComparator compare, int elementSize);
    void bubbleSort4(qxListComparator compare) { bubbleSort(compare, 4); }

    int getCount() const { return _count; }
    int getCapacity() const { return _capacity; }
    void* getData() const { return _data; }
    void* elementAt(int i, int elementSize) const
    {
        return reinterpret_cast<char*>(_data) + (size_t)i * (size_t)elementSize;
    }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_count = nullptr;
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_data = nullptr;

    // A list class's own description of _data, with the element field type of its elements and
    // the class's own handle, in the place of the inherited one.
    static qxMemoryRefMetaField* redeclareData(qxMetaObject* meta, qxMetaField** handle,
                                               qxMetaField* elementType, bool refCounted);

    int _count;
    int _capacity;
    qxMemory* _data;

protected:
    // Grows so that at least `required` elements fit; false when the pool had no memory.
    bool reserve(int required, int elementSize);
    // Appends or inserts n elements; a source inside this list's own buffer is copied first.
    void place(int index, int n, const void* source, int elementSize);
};

// Ordering of the typed layer's forms without a comparator: pointers by address, numbers by value.
template <class T> struct qxListOrder
{
    static bool less(const T& a, const T& b) { return a < b; }
};
template <class P> struct qxListOrder<P*>
{
    static bool less(P* a, P* b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); }
};

// The typed layer: the element type fixes the element size. Values are stored by copying T.
template <class T> class qxTDataList : public qxDataList
{
public:
    qxTDataList() {}

    int getElementSize() const override { return (int)sizeof(T); }
    void clean() override
    {
        if (_count < _capacity)
            setCapacity(_count, (int)sizeof(T));
    }

    T* getArray() const { return reinterpret_cast<T*>(_data); }
    T& operator[](int i) const { return getArray()[i]; }
    T& get(int i) const { return getArray()[i]; }

    void append(const T& value)
    {
        // The value may be an element of this list, whose buffer growth replaces.
        T held(value);
        if (_count >= _capacity && !reserve(_count + 1, (int)sizeof(T)))
            return;
        ::new (static_cast<void*>(getArray() + _count)) T(held);
        ++_count;
    }
    void append(int n, const T* values) { qxDataList::append(n, values, (int)sizeof(T)); }
    void insert(int index, int n, const T* values) { qxDataList::insert(index, n, values, (int)sizeof(T)); }
    int remove(int index) { return qxDataList::remove(index, (int)sizeof(T)); }
    qxDataList* remove(int index, int n) { return qxDataList::remove(index, n, (int)sizeof(T)); }
    void concatenate(const qxTDataList<T>* other)
    {
        if (other)
            qxDataList::append(other->_count, other->_data, (int)sizeof(T));
    }
    void setAll(const T& value)
    {
        for (int i = 0; i < _count; ++i)
            getArray()[i] = value;
    }
    int find(const T& value, qxListComparator compare, int start) const
    {
        return qxDataList::find(&value, compare, start, (int)sizeof(T));
    }
    int find(const T& value, int start = 0) const
    {
        int count = _count;
        for (int i = start; i < count; ++i)
            if (getArray()[i] == value)
                return i;
        return -1;
    }
    int sortedFind(const T& value, qxListComparator compare) const
    {
        return qxDataList::sortedFind(&value, compare, (int)sizeof(T));
    }
    int sortedFind(const T& value) const
    {
        return qxListSortedFind(_count, [&](int i) { return order(getArray()[i], value); });
    }
    int binaryInsert(const T& value) const
    {
        return qxListBinaryInsert(_count, [&](int i) { return order(getArray()[i], value); });
    }
    int sortedAddUnique(const T& value)
    {
        int i = binaryInsert(value);
        if (i == _count || !(getArray()[i] == value))
            insert(i, 1, &value);
        return i;
    }
    qxResult sortedRemoveByValue(const T& value)
    {
        int i = sortedFind(value);
        if (i < 0)
            return Qon::kFailure;
        remove(i);
        return Qon::kSuccess;
    }
    qxResult removeByValue(const T& value, int start = 0)
    {
        int i = find(value, start);
        if (i < 0)
            return Qon::kFailure;
        remove(i);
        return Qon::kSuccess;
    }
    void bubbleSort(qxListComparator compare) { qxDataList::bubbleSort(compare, (int)sizeof(T)); }

private:
    static int order(const T& element, const T& key)
    {
        if (qxListOrder<T>::less(element, key))
            return -1;
        return qxListOrder<T>::less(key, element) ? 1 : 0;
    }
};

// `_before` must come before `_after`.
struct qxDependency
{
    void* _before;
    void* _after;
    bool operator==(const qxDependency& other) const
    {
        return _before == other._before && _after == other._after;
    }
};

// One descriptor of the block memory pool.
struct qxMemoryDescriptor
{
    unsigned int _sizeAndStatus;
    bool operator==(const qxMemoryDescriptor& other) const { return _sizeAndStatus == other._sizeAndStatus; }
};
template <> struct qxListOrder<qxDependency>
{
    static bool less(const qxDependency& a, const qxDependency& b)
    {
        return qxListOrder<void*>::less(a._before, b._before) ||
               (a._before == b._before && qxListOrder<void*>::less(a._after, b._after));
    }
};
template <> struct qxListOrder<qxMemoryDescriptor>
{
    static bool less(const qxMemoryDescriptor& a, const qxMemoryDescriptor& b)
    {
        return a._sizeAndStatus < b._sizeAndStatus;
    }
};

// A registered typed value list: the typed layer plus its own description of _data.
#define QX_DECLARE_DATA_LIST(Name, T)                                                                        \
    class Name : public qxTDataList<T>                                                                       \
    {                                                                                                        \
        QX_DECLARE_CLASS(Name)                                                                               \
    public:                                                                                                  \
        Name() {}                                                                                            \
        static void dazRegisterInitialize();                                                                 \
        static inline qxMetaField* k_data = nullptr;                                                         \
    };

QX_DECLARE_DATA_LIST(qxBoolList, bool)
QX_DECLARE_DATA_LIST(qxCharList, char)
QX_DECLARE_DATA_LIST(qxUnsignedCharList, unsigned char)
QX_DECLARE_DATA_LIST(qxShortList, short)
QX_DECLARE_DATA_LIST(qxUnsignedShortList, unsigned short)
QX_DECLARE_DATA_LIST(qxIntList, int)
QX_DECLARE_DATA_LIST(qxUnsignedIntList, unsigned int)
QX_DECLARE_DATA_LIST(qxLongList, long long)
QX_DECLARE_DATA_LIST(qxUnsignedLongList, unsigned long long)
QX_DECLARE_DATA_LIST(qxFloatList, float)
QX_DECLARE_DATA_LIST(qxDoubleList, double)
QX_DECLARE_DATA_LIST(qxPointerList, void*)
QX_DECLARE_DATA_LIST(qxMemoryDescriptorList, qxMemoryDescriptor)
QX_DECLARE_DATA_LIST(qxDependencyList, qxDependency)

} // namespace Qon::Core
