/*
 * Keeps arrays of pointers to engine objects in three ways: owning a reference per filled slot,
 * holding bare pointers, or arranged by "this before that" pairs. The owning list wraps the
 * storage work of its base, taking references before a pointer is stored and giving them up after
 * it has left its slot, so object destruction does not meet a half-changed slot. Searches by field
 * value read the field straight from each element, and the binary ones need a list already sorted
 * by that field's address value. The dependency list turns its pairs into a computed order, then
 * places objects by that order, so the order must be recomputed before the objects are rearranged.
 */
#include "engine/core/qxObjectList.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxStringRefList.h"

#include <cstring>

namespace Qon::Core
{

// ---- Searches by field value, shared by both object lists.

namespace
{

// Reads the field at its fixed position in each non-null element.
template <class Matches> qxObject* firstMatching(const qxTDataList<qxObject*>* list, Matches matches)
{
    for (int i = 0; i < list->_count; ++i)
    {
        qxObject* element = list->getArray()[i];
        if (element && matches(element))
            return element;
    }
    return nullptr;
}

// Copies the raw bytes, which avoids alignment and aliasing trouble when reading at a computed
// address. T must match the type the field really stores, because nothing here checks it.
template <class T> T fieldValue(const qxObject* object, const qxMetaField* field)
{
    T value;
    std::memcpy(&value, field->fieldAddress(object), sizeof value);
    return value;
}

// Unrelated pointers have no guaranteed order under <, so sorting and binary search compare them
// as integers. Both must use this same order to agree.
uintptr_t word(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

const void* qxObjectListSearch::valueOf(const qxObject* object, qxRefMetaField* field)
{
    return fieldValue<const void*>(object, field);
}

qxObject* qxObjectListSearch::search(const qxTDataList<qxObject*>* list, qxObjectRefMetaField* field,
                                     qxObject* value)
{
    // The casts select the untyped overload. Passing both arguments unchanged would select this
    // same function again and recurse without end.
    return search(list, static_cast<qxRefMetaField*>(field), static_cast<void*>(value));
}

qxObject* qxObjectListSearch::search(const qxTDataList<qxObject*>* list, qxMemoryRefMetaField* field,
                                     qxMemory* value)
{
    return search(list, static_cast<qxRefMetaField*>(field), static_cast<void*>(value));
}

// Compares addresses, not contents. A null value is a valid request: it finds the first element
// whose field is null.
qxObject* qxObjectListSearch::search(const qxTDataList<qxObject*>* list, qxRefMetaField* field, void* value)
{
    if (!field)
        return nullptr;
    return firstMatching(list, [&](qxObject* e) { return valueOf(e, field) == value; });
}

qxObject* qxObjectListSearch::search(const qxTDataList<qxObject*>* list, qxIntMetaField* field, int value)
{
    if (!field)
        return nullptr;
    return firstMatching(list, [&](qxObject* e) { return fieldValue<int>(e, field) == value; });
}

// The comparison is exact, with no tolerance: a NaN matches nothing, and 0.0 matches -0.0.
qxObject* qxObjectListSearch::search(const qxTDataList<qxObject*>* list, qxFloatMetaField* field, float value)
{
    if (!field)
        return nullptr;
    return firstMatching(list, [&](qxObject* e) { return fieldValue<float>(e, field) == value; });
}

qxObject* qxObjectListSearch::search(const qxTDataList<qxObject*>* list, qxStringMetaField* field,
                                     const char* value)
{
    // A null value ends the search here, so elements whose string is unset cannot be looked up
    // this way; strcmp must not receive null either.
    if (!field || !value)
        return nullptr;
    return firstMatching(list,
                         [&](qxObject* e)
                         {
                             const char* text = field->get(e).c_str();
                             return text && std::strcmp(text, value) == 0;
                         });
}

// Answers the position where value is, or where it would have to be inserted: with field values
// 10, 20, 40, a search for 30 gives 2 and one for 50 gives 3, the count. Only a null field gives
// -1. The list must be sorted ascending by the field and hold no null elements, since each probed
// element is read.
int qxObjectListSearch::fastBinaryFind(const qxTDataList<qxObject*>* list, qxRefMetaField* field,
                                       const void* value)
{
    if (!field)
        return -1;
    return qxListBinaryInsert(list->_count,
                              [&](int i)
                              {
                                  uintptr_t v = word(valueOf(list->getArray()[i], field));
                                  return v < word(value) ? -1 : (v > word(value) ? 1 : 0);
                              });
}

qxObject* qxObjectListSearch::fastBinarySearch(const qxTDataList<qxObject*>* list, qxRefMetaField* field,
                                               const void* value)
{
    int i = fastBinaryFind(list, field, value);
    // A value above all others gives the count as its position, which is no element to read.
    if (i < 0 || i >= list->_count)
        return nullptr;
    qxObject* element = list->getArray()[i];
    // The position may be a mere insertion point, so the value found there has to be confirmed.
    return valueOf(element, field) == value ? element : nullptr;
}

// Sorts ascending by the address in the field, as fastBinaryFind needs. Slots are exchanged
// directly, so reference counts do not change. Field values 3, 1, 2 become 1, 3, 2 and then 1, 2,
// 3 in the first pass; a second pass without exchanges ends the loop. Null elements are not
// allowed.
void qxObjectListSearch::bubbleSort(qxTDataList<qxObject*>* list, qxRefMetaField* field)
{
    if (!field || list->_count < 2)
        return;
    qxObject** a = list->getArray();
    bool exchanged = true;
    while (exchanged)
    {
        exchanged = false;
        for (int i = 1; i < list->_count; ++i)
        {
            // The strict comparison leaves equal neighbours in place. Exchanging them too would
            // keep the loop running forever.
            if (word(valueOf(a[i], field)) < word(valueOf(a[i - 1], field)))
            {
                qxObject* t = a[i];
                a[i] = a[i - 1];
                a[i - 1] = t;
                exchanged = true;
            }
        }
    }
}

// ---- qxObjectList

qxMetaField* qxObjectList::k_data = nullptr;

QX_IMPLEMENT_CLASS(qxObjectList, qxDataList, &qxObjectList::dazRegisterInitialize, nullptr, nullptr)

void qxObjectList::dazRegisterInitialize()
{
    redeclareData(_Meta, &qxObjectList::k_data, qxObjectRefMetaField::_MetaField, true);
}

qxMetaObject* qxObjectList::getElementType() const
{
    return qxObject::_Meta;
}

// Also answers null while this class has no meta object yet, so a call before registration is a
// failed cast and not a crash.
qxObjectList* qxObjectList::dynamicCast(qxObject* object)
{
    if (!object || !_Meta || !object->isOfType(_Meta))
        return nullptr;
    return static_cast<qxObjectList*>(object);
}

static void refIf(qxObject* object)
{
    if (object)
        object->ref();
}

static void releaseIf(qxObject* object)
{
    if (object)
        object->release();
}

// Counts in slots, not bytes. Vacated slots must become null because setCount grows over them
// without writing: a stale pointer would reappear there without a reference behind it.
void qxObjectList::nullSlots(int from, int n)
{
    std::memset(static_cast<void*>(getArray() + from), 0, (size_t)n * sizeof(qxObject*));
}

void qxObjectList::append(qxObject* object)
{
    int before = _count;
    refIf(object);
    qxTDataList<qxObject*>::append(object);
    // The base append reports nothing, so an unchanged count is the sign that the object was not
    // stored; its reference is then given back.
    if (_count == before)
        releaseIf(object);
}

int qxObjectList::appendUnique(qxObject* object)
{
    int i = find(object, 0);
    if (i >= 0)
        return i;
    append(object);
    return _count - 1;
}

int qxObjectList::appendUnique(qxObject* object, qxListComparator compare)
{
    int i = find(object, compare, 0);
    if (i >= 0)
        return i;
    append(object);
    return _count - 1;
}

// Works as a unit: references are taken on all n objects first, and if the count did not move they
// are all returned. Null entries are accepted and carry no reference. The index is passed on
// unchecked.
void qxObjectList::insert(int index, int n, qxObject* const* objects)
{
    if (n <= 0)
        return;
    int before = _count;
    for (int k = 0; k < n; ++k)
        refIf(objects[k]);
    qxTDataList<qxObject*>::insert(index, n, objects);
    if (_count == before)
        for (int k = 0; k < n; ++k)
            releaseIf(objects[k]);
}

void qxObjectList::insert(int index, qxObject* object)
{
    insert(index, 1, &object);
}

void qxObjectList::prepend(qxObject* object)
{
    insert(0, 1, &object);
}

int qxObjectList::prependUnique(qxObject* object)
{
    int i = find(object, 0);
    if (i >= 0)
        return i;
    prepend(object);
    return 0;
}

int qxObjectList::prependUnique(qxObject* object, qxListComparator compare)
{
    int i = find(object, compare, 0);
    if (i >= 0)
        return i;
    prepend(object);
    return 0;
}

// The other list keeps its own references, so each shared object ends up with one more.
void qxObjectList::concatenate(const qxObjectList* other)
{
    if (other)
        insert(_count, other->_count, other->getArray());
}

// The new reference comes before the old release so that storing an object into the slot it
// already occupies is harmless: a count of 1 goes to 2 and back to 1 instead of reaching zero. The
// index must lie within the count.
void qxObjectList::set(int index, qxObject* object)
{
    refIf(object);
    qxObject* old = getArray()[index];
    getArray()[index] = object;
    releaseIf(old);
}

// Each slot holds its own reference, so a list of 3 adds 3 to the object. With null, the result is
// the same as clearAll: the count stays and the slots are null.
void qxObjectList::setAll(qxObject* object)
{
    // The new references come first, so an object already in the list stays alive.
    for (int i = 0; object && i < _count; ++i)
        object->ref();
    for (int i = 0; i < _count; ++i)
    {
        qxObject* old = getArray()[i];
        getArray()[i] = object;
        releaseIf(old);
    }
}

void qxObjectList::setCount(int count)
{
    if (count > _count)
    {
        // New buffers of object lists come zero-filled and vacated slots are null.
        if (count > _capacity && !reserve(count, (int)sizeof(qxObject*)))
            return;
        _count = count;
        return;
    }
    // Shrinking from 5 to 3 releases slots 3 and 4. Each is nulled before its release, which also
    // prepares it for later growth.
    for (int i = count; i < _count; ++i)
    {
        qxObject* old = getArray()[i];
        getArray()[i] = nullptr;
        releaseIf(old);
    }
    _count = count;
}

void qxObjectList::remove(int index)
{
    qxObject* old = getArray()[index];
    qxTDataList<qxObject*>::remove(index);
    // The base has already lowered the count, so _count now names the slot just past the end:
    // removing from 4 elements leaves 3, and slot 3 is nulled. The release comes last, when the
    // list is consistent again, since it may destroy the object.
    nullSlots(_count, 1);
    releaseIf(old);
}

// References go first, while the doomed slots are still at their old places; then the gap is
// closed. Removing 3 at index 2 from 7 releases slots 2 to 4, leaves a count of 4 and nulls slots
// 4 to 6. The range must lie within the count.
void qxObjectList::remove(int index, int n)
{
    if (n <= 0)
        return;
    for (int i = index; i < index + n; ++i)
    {
        qxObject* old = getArray()[i];
        getArray()[i] = nullptr;
        releaseIf(old);
    }
    qxTDataList<qxObject*>::remove(index, n);
    nullSlots(_count, n);
}

void qxObjectList::removeAll()
{
    clearAll();
    _count = 0;
}

// Releases the objects but keeps the count, so the list still has the same number of slots, now
// null. Use removeAll to empty it.
void qxObjectList::clearAll()
{
    for (int i = 0; i < _count; ++i)
    {
        qxObject* old = getArray()[i];
        getArray()[i] = nullptr;
        releaseIf(old);
    }
}

// Removes just the first match at or after start. If the list held the last reference, the object
// no longer exists on return.
qxResult qxObjectList::removeByValue(qxObject* object, int start)
{
    int i = find(object, start);
    if (i < 0)
        return Qon::kFailure;
    remove(i);
    return Qon::kSuccess;
}

qxResult qxObjectList::removeByValue(qxObject* object, qxListComparator compare, int start)
{
    int i = find(object, compare, start);
    if (i < 0)
        return Qon::kFailure;
    remove(i);
    return Qon::kSuccess;
}

int qxObjectList::removeAllByValue(qxObject* object, int start)
{
    int removed = 0;
    // The search resumes at i and not i + 1, because the removal moved the next element into slot
    // i. With A, A, B, removing A hits index 0 twice.
    for (int i = find(object, start); i >= 0; i = find(object, i))
    {
        remove(i);
        ++removed;
    }
    return removed;
}

int qxObjectList::removeAllByValue(qxObject* object, qxListComparator compare, int start)
{
    int removed = 0;
    for (int i = find(object, compare, start); i >= 0; i = find(object, compare, i))
    {
        remove(i);
        ++removed;
    }
    return removed;
}

// Needs a sorted list. sortedFind may land anywhere in a run of equal entries, so the run is
// widened both ways and removed in one step, closing the gap once.
int qxObjectList::sortedRemoveAllByValue(qxObject* object)
{
    int i = sortedFind(object);
    if (i < 0)
        return 0;
    int first;
    int n = qxListMatchingRun(
        i, _count, [&](int k) { return getArray()[k] == object; }, first);
    remove(first, n);
    return n;
}

int qxObjectList::sortedRemoveAllByValue(qxObject* object, qxListComparator compare)
{
    int i = sortedFind(object, compare);
    if (i < 0)
        return 0;
    int first;
    // The comparator receives the addresses of the slots holding the pointers, as with qsort, not
    // the objects themselves.
    int n = qxListMatchingRun(
        i, _count, [&](int k) { return compare(&getArray()[k], &object) == 0; }, first);
    remove(first, n);
    return n;
}

// Keeps a list sorted by the field while adding to it, and answers the object's position, or -1
// for a null field. With field values 10 and 30, an object with 20 goes in at 1. An object already
// at the found position is not added again. The object must not be null, since its field is read.
int qxObjectList::fastBinaryInsert(qxRefMetaField* field, qxObject* object)
{
    if (!field)
        return -1;
    int p = fastBinaryFind(field, qxObjectListSearch::valueOf(object, field));
    if (p == _count)
        append(object);
    else if (getArray()[p] != object)
        insert(p, object);
    return p;
}

// ---- qxNonRefCountedObjectList

qxMetaField* qxNonRefCountedObjectList::k_data = nullptr;

QX_IMPLEMENT_CLASS(qxNonRefCountedObjectList, qxDataList, &qxNonRefCountedObjectList::dazRegisterInitialize,
                   nullptr, nullptr)

void qxNonRefCountedObjectList::dazRegisterInitialize()
{
    // The last argument is true for the reference-counting list and false here, where slots hold
    // bare pointers.
    redeclareData(_Meta, &qxNonRefCountedObjectList::k_data, qxObjectRefMetaField::_MetaField, false);
}

qxMetaObject* qxNonRefCountedObjectList::getElementType() const
{
    return qxObject::_Meta;
}

// Same placement as in qxObjectList, but no reference is taken: the caller must see to it that the
// object outlives its slot.
int qxNonRefCountedObjectList::fastBinaryInsert(qxRefMetaField* field, qxObject* object)
{
    if (!field)
        return -1;
    if (_count == 0)
    {
        append(object);
        return 0;
    }
    int p = fastBinaryFind(field, qxObjectListSearch::valueOf(object, field));
    if (p == _count)
        append(object);
    else if (getArray()[p] != object)
        qxTDataList<qxObject*>::insert(p, 1, &object);
    return p;
}

// For a list whose entries each stand for a reference held by the caller, which is handed over
// here. An object listed twice is released twice.
void qxNonRefCountedObjectList::removeAndReleaseAll()
{
    for (int i = 0; i < _count; ++i)
        releaseIf(getArray()[i]);
    _count = 0;
}

// ---- Typed object lists

QX_IMPLEMENT_OBJECT_LIST(qxMetaObjectList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxMetaObjectListList, qxObjectList)
QX_IMPLEMENT_OBJECT_LIST(qxMetaFieldList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxIntListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxFloatListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxShortListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxUnsignedShortListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxPointerListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxObjectListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxStringRefListList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxNamedObjectList, qxObjectList)

// ---- qxDependencyOrderedList

qxMetaField* qxDependencyOrderedList::k_objectList = nullptr;
qxMetaField* qxDependencyOrderedList::k_dependencies = nullptr;
qxMetaField* qxDependencyOrderedList::k_order = nullptr;
qxMetaField* qxDependencyOrderedList::k_checkPoints = nullptr;
qxMetaField* qxDependencyOrderedList::k_hasCircularDependencies = nullptr;

// The classes whose meta objects dazRegisterInitialize asks for below; the null ends the table.
static const qxVoidFunction qxDependencyOrderedList_regDependents[] = {
    &qxObjectList::dazRegister, &qxDependencyList::dazRegister, &qxPointerList::dazRegister,
    &qxStringRefList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxDependencyOrderedList, qxObject, &qxDependencyOrderedList::dazRegisterInitialize,
                   nullptr, qxDependencyOrderedList_regDependents)

void qxDependencyOrderedList::dazRegisterInitialize()
{
    // The numbers given to declareReferences are positions in this table, so moving or inserting a
    // row means renumbering them.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDependencyOrderedList, _objectList, qxObjectRefMetaField),
        QX_FIELD(qxDependencyOrderedList, _dependencies, qxObjectRefMetaField),
        QX_FIELD(qxDependencyOrderedList, _order, qxObjectRefMetaField),
        QX_FIELD(qxDependencyOrderedList, _checkPoints, qxObjectRefMetaField),
        QX_FIELD(qxDependencyOrderedList, _hasCircularDependencies, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxObjectList::getClassTypeSafe(), true},
                                {1, qxDependencyList::getClassTypeSafe(), true},
                                {2, qxPointerList::getClassTypeSafe(), true},
                                {3, qxStringRefList::getClassTypeSafe(), true}});
    declared.complete();
}

void qxDependencyOrderedList::appendDependency(void* before, void* after)
{
    _dependencies->append(qxDependency{before, after});
    computeOrder();
    reOrderObjects();
}

qxResult qxDependencyOrderedList::removeDependency(void* before, void* after)
{
    qxResult result = _dependencies->removeByValue(qxDependency{before, after}, 0);
    // Dropping a pair cannot invalidate an order that satisfied all pairs, so nothing is
    // recomputed then. With a circle, the removal may have broken it, and a proper order may now
    // exist.
    if (_hasCircularDependencies)
    {
        computeOrder();
        reOrderObjects();
    }
    return result;
}

void qxDependencyOrderedList::removeAllDependencies(void* pointer)
{
    // Runs backwards so that a removal shifts only entries already examined.
    for (int i = _dependencies->_count - 1; i >= 0; --i)
    {
        const qxDependency& d = _dependencies->get(i);
        if (d._before == pointer || d._after == pointer)
            _dependencies->remove(i);
    }
    if (_hasCircularDependencies)
    {
        computeOrder();
        reOrderObjects();
    }
}

// Leaves the computed order as it is, so objects stay where they are and later placements still
// follow it until computeOrder runs again.
void qxDependencyOrderedList::removeAllDependencies()
{
    _dependencies->_count = 0;
}

// Builds the order in breadths: each pass takes the pointers whose predecessors have all been
// placed by earlier passes. With pairs (A,B), (B,C) and (A,C), the passes yield A, then B, then C.
// Pointers named in no pair do not appear in the order.
void qxDependencyOrderedList::computeOrder()
{
    _hasCircularDependencies = false;
    _order->_count = 0;
    qxSmartPointer<qxPointerList> remaining;
    remaining.adopt(qxPointerList::_instantiateFromPool(nullptr));
    qxSmartPointer<qxPointerList> ready;
    ready.adopt(qxPointerList::_instantiateFromPool(nullptr));
    // Without the work lists the order stays empty, and internalAppend then treats each object as
    // unconstrained.
    if (!remaining || !ready)
        return;
    for (int i = 0; i < _dependencies->_count; ++i)
    {
        remaining->sortedAddUnique(_dependencies->get(i)._before);
        remaining->sortedAddUnique(_dependencies->get(i)._after);
    }
    while (remaining->_count > 0)
    {
        ready->_count = 0;
        ready->concatenate(remaining);
        for (int i = 0; i < _dependencies->_count; ++i)
        {
            const qxDependency& d = _dependencies->get(i);
            // A predecessor not yet in the order blocks its successor for this pass. The order is
            // extended only after all pairs were checked, so members of one breadth cannot unblock
            // each other.
            if (_order->find(d._before, 0) < 0)
                ready->sortedRemoveByValue(d._after);
        }
        // Everything left waits for something else that is left, which means a circle. Placing the
        // first remaining pointer anyway breaks it: for (A,B) and (B,A), one is forced and the
        // other is ready in the next pass.
        if (ready->_count == 0)
        {
            _hasCircularDependencies = true;
            ready->append(remaining->get(0));
        }
        for (int i = 0; i < ready->_count; ++i)
            remaining->sortedRemoveByValue(ready->get(i));
        _order->concatenate(ready);
        // Guards against a pool that could not grow a list: no breadth may be empty twice.
        if (ready->_count == 0)
            break;
    }
}

// Walks the object list and the order side by side to find the place. With order A, B, C and list
// A, C, adding B matches A, then fails to find C before B's position, so B goes in front of C. The
// list must already follow the order, because j never moves back.
void qxDependencyOrderedList::internalAppend(qxObject* object, bool unique)
{
    int p = _order->find(static_cast<void*>(object), 0);
    if (p < 0)
    {
        // An object in no pair may stand anywhere, so it goes to the end.
        if (unique)
            _objectList->appendUnique(object);
        else
            _objectList->append(object);
        return;
    }
    int j = 0;
    for (int k = 0; k < _objectList->_count; ++k)
    {
        qxObject* item = _objectList->get(k);
        if (unique && item == object)
            return;
        while (j < p && _order->get(j) != static_cast<void*>(item))
            ++j;
        // The item is not among the entries before the object's position: it either comes later in
        // the order or is in no pair. Constrained objects therefore end up ahead of unconstrained
        // ones.
        if (j == p)
        {
            _objectList->insert(k, object);
            return;
        }
    }
    _objectList->append(object);
}

void qxDependencyOrderedList::reOrderObjects()
{
    qxSmartPointer<qxObjectList> copy;
    copy.adopt(qxObjectList::_instantiateFromPool(nullptr));
    if (!copy)
        return;
    // The copy's references keep the objects alive while the list is emptied and refilled.
    // Re-adding one by one lets internalAppend place each against an already ordered list, and
    // unconstrained objects keep their relative sequence.
    copy->concatenate(_objectList);
    _objectList->removeAll();
    for (int i = 0; i < copy->_count; ++i)
        internalAppend(copy->get(i), false);
}

// Removes one occurrence and ignores an absent object. Its pairs and its place in the order
// remain, so it returns to the same relative position if added again.
void qxDependencyOrderedList::remove(qxObject* object)
{
    _objectList->removeByValue(object, 0);
}

void qxDependencyOrderedList::remove(unsigned int index)
{
    _objectList->remove((int)index);
}

void qxDependencyOrderedList::removeAll()
{
    _objectList->removeAll();
}

// Pairs with an end missing from the list count as satisfied. A circle of two or more objects, all
// in the list, gives false, since no arrangement fulfils all its pairs.
bool qxDependencyOrderedList::checkForIntegrity() const
{
    for (int i = 0; i < _dependencies->_count; ++i)
    {
        const qxDependency& d = _dependencies->get(i);
        int b = _objectList->find(static_cast<qxObject*>(d._before), 0);
        int a = _objectList->find(static_cast<qxObject*>(d._after), 0);
        if (a >= 0 && b >= 0 && a < b)
            return false;
    }
    return true;
}

void qxDependencyOrderedList::appendCheckPoint(const char* name)
{
    _checkPoints->append(qxStringRef(name));
}

void qxDependencyOrderedList::removeCheckPoint(const char* name)
{
    _checkPoints->removeAllByValue(qxStringRef(name), 0);
}

const char* qxDependencyOrderedList::getCheckPoint(const char* name) const
{
    qxStringRef key(name);
    int i = _checkPoints->find(key, 0);
    // The text comes from the stored entry, not from the local key, which is gone on return.
    return i < 0 ? nullptr : _checkPoints->get(i).c_str();
}

} // namespace Qon::Core
