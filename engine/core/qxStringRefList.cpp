/*
 * Keeps reference counts right around the generic list, which moves, copies and inserts handles as
 * plain bits. Growing calls either assign into a zeroed slot or count the copied bits, and
 * shrinking calls empty slots before the base closes the gap. A failed allocation is noticed by
 * comparing _count before and after.
 */
#include "engine/core/qxStringRefList.h"

#include <cstring>

#include "engine/core/qxRefMetaField.h"

namespace Qon::Core
{

QX_IMPLEMENT_CLASS(qxStringRefList, qxDataList, &qxStringRefList::dazRegisterInitialize, nullptr, nullptr)

void qxStringRefList::dazRegisterInitialize()
{
    redeclareData(_Meta, &qxStringRefList::k_data, qxStringMetaField::_MetaField, true);
}

// The generic field copy duplicated the handles without counting them.
void qxStringRefList::refAll()
{
    for (int i = 0; i < _count; ++i)
    {
        // Placement construction adds one count and runs no destructor on the old bits, whose
        // reference belongs to the source list.
        qxStringRef* slot = &getArray()[i];
        ::new (static_cast<void*>(slot)) qxStringRef(qxStringRef(*slot));
    }
}

void qxStringRefList::userCopyDeep(const qxObject*)
{
    refAll();
}

void qxStringRefList::userCopyShallow(const qxObject*)
{
    refAll();
}

void qxStringRefList::userDestruct()
{
    releaseStrings(0, _count);
    _count = 0;
}

void qxStringRefList::preWrite()
{
    clean();
}

// Inserts the handle's bits after taking the reference that the slot will hold.
void qxStringRefList::insertReferenced(int index, const qxStringRef& string)
{
    // Raw storage runs no destructor at the end of the scope, so the count taken here passes to
    // the slot with the bits. If the base could not insert, the copy is destroyed by hand to give
    // it back.
    alignas(qxStringRef) unsigned char held[sizeof(qxStringRef)];
    qxStringRef* copy = ::new (static_cast<void*>(held)) qxStringRef(string);
    int before = _count;
    qxTDataList<qxStringRef>::insert(index, 1, copy);
    if (_count == before)
        copy->~qxStringRef();
}

void qxStringRefList::append(qxStringRef string)
{
    int before = _count;
    setCount(_count + 1);
    if (_count > before)
        set(_count - 1, string);
}

void qxStringRefList::prepend(qxStringRef string)
{
    insertReferenced(0, string);
}

int qxStringRefList::appendUnique(qxStringRef string)
{
    int i = find(string, 0);
    if (i >= 0)
        return i;
    append(string);
    return _count - 1;
}

int qxStringRefList::appendUnique(qxStringRef string, qxListComparator compare)
{
    int i = find(string, compare, 0);
    if (i >= 0)
        return i;
    append(string);
    return _count - 1;
}

int qxStringRefList::prependUnique(qxStringRef string)
{
    int i = find(string, 0);
    if (i >= 0)
        return i;
    prepend(string);
    return 0;
}

int qxStringRefList::prependUnique(qxStringRef string, qxListComparator compare)
{
    int i = find(string, compare, 0);
    if (i >= 0)
        return i;
    prepend(string);
    return 0;
}

void qxStringRefList::setCount(int count)
{
    if (count < _count)
    {
        releaseStrings(count, _count - count);
        _count = count;
        return;
    }
    if (count == _count || (count > _capacity && !reserve(count, (int)sizeof(qxStringRef))))
        return;
    // New slots are zeroed because set assigns over them, and leftover bits would be taken for a
    // handle that owns a reference.
    std::memset(static_cast<void*>(getArray() + _count), 0, (size_t)(count - _count) * sizeof(qxStringRef));
    _count = count;
}

void qxStringRefList::releaseStrings(int start, int n)
{
    for (int i = start; i < start + n; ++i)
        getArray()[i] = qxStringRef();
}

void qxStringRefList::remove(int index)
{
    releaseStrings(index, 1);
    qxTDataList<qxStringRef>::remove(index);
    // After the tail has moved down, the last handle's bits remain here without a count of their
    // own.
    std::memset(static_cast<void*>(getArray() + _count), 0, sizeof(qxStringRef));
}

void qxStringRefList::remove(int index, int n)
{
    if (n <= 0)
        return;
    releaseStrings(index, n);
    qxTDataList<qxStringRef>::remove(index, n);
    // With 5 strings, remove(1, 2) releases slots 1 and 2, moves 3 and 4 down, and zeroes the
    // vacated slots 3 and 4.
    std::memset(static_cast<void*>(getArray() + _count), 0, (size_t)n * sizeof(qxStringRef));
}

void qxStringRefList::clearAll()
{
    // The count stays: a list of 3 still has 3 slots, each null.
    releaseStrings(0, _count);
}

qxResult qxStringRefList::removeByValue(qxStringRef string, int start)
{
    int i = find(string, start);
    if (i < 0)
        return Qon::kFailure;
    remove(i);
    return Qon::kSuccess;
}

qxResult qxStringRefList::removeByValue(qxStringRef string, qxListComparator compare, int start)
{
    int i = find(string, compare, start);
    if (i < 0)
        return Qon::kFailure;
    remove(i);
    return Qon::kSuccess;
}

int qxStringRefList::removeAllByValue(qxStringRef string, int start)
{
    int removed = 0;
    // Searches again from i, not i + 1, because the removal moved the next string into i: for A,
    // A, B it removes slot 0 twice and answers 2.
    for (int i = find(string, start); i >= 0; i = find(string, i))
    {
        remove(i);
        ++removed;
    }
    return removed;
}

int qxStringRefList::removeAllByValue(qxStringRef string, qxListComparator compare, int start)
{
    int removed = 0;
    for (int i = find(string, compare, start); i >= 0; i = find(string, compare, i))
    {
        remove(i);
        ++removed;
    }
    return removed;
}

int qxStringRefList::sortedRemoveAllByValue(qxStringRef string)
{
    int i = sortedFind(string);
    if (i < 0)
        return 0;
    int first;
    // The hit may lie anywhere among equal strings, so it is widened to the whole run: a hit at 3
    // with matches in 2 to 4 gives first = 2 and n = 3.
    int n = qxListMatchingRun(
        i, _count, [&](int k) { return getArray()[k] == string; }, first);
    remove(first, n);
    return n;
}

int qxStringRefList::sortedRemoveAllByValue(qxStringRef string, qxListComparator compare)
{
    int i = sortedFind(string, compare);
    if (i < 0)
        return 0;
    int first;
    int n = qxListMatchingRun(
        i, _count, [&](int k) { return compare(&getArray()[k], &string) == 0; }, first);
    remove(first, n);
    return n;
}

void qxStringRefList::concatenate(const qxStringRefList* other)
{
    if (!other || other->_count == 0)
        return;
    int start = _count;
    int n = other->_count;
    // The base copies raw bits, so both lists share one count per string until the loop below adds
    // this list's own.
    qxTDataList<qxStringRef>::append(n, other->getArray());
    if (_count == start)
        return;
    for (int i = start; i < _count; ++i)
    {
        qxStringRef* slot = &getArray()[i];
        ::new (static_cast<void*>(slot)) qxStringRef(qxStringRef(*slot));
    }
}

} // namespace Qon::Core
