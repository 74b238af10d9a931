/*
 * Orders entries by smallest key in a list whose slot 0 is a null filler, so the parent of i is i
 * / 2 and its children are 2i and 2i + 1. An entry's _heapPosition mirrors its slot; swap updates
 * both together, and contains depends on that match. push appends and sifts up, while pop and
 * remove first swap the leaving entry with the last slot. Whoever changes a _heapKey calls reheap
 * before the heap is used again.
 */
#include "engine/sg/qxHeap.h"

#include <vector>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxHeapable, ::Qon::Core::qxObject, &qxHeapable::dazRegisterInitialize, nullptr, nullptr)

void qxHeapable::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxHeapable, _heapKey, qxFloatMetaField),
        QX_FIELD(qxHeapable, _heapPosition, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxHeapableList, ::Qon::Core::qxObjectList, qxHeapable)

static const qxVoidFunction heapThen[] = {&qxHeapableList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxHeap, ::Qon::Core::qxObject, &qxHeap::dazRegisterInitialize, nullptr, heapThen)

void qxHeap::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxHeap, _heap, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxHeapableList::getClassTypeLazy(), true);
    declared.complete();
}

void qxHeap::userInstantiate(bool fromFile)
{
    qxObject::userInstantiate(fromFile);
    // A heap read from a file gets its filler in postFileRead instead.
    if (!fromFile && _heap && _heap->getCount() == 0)
        _heap->append(nullptr);
}

void qxHeap::postFileRead()
{
    qxObject::postFileRead();
    if (!_heap)
        return;
    // These references keep the entries alive while removeAll empties the list.
    std::vector<qxSmartPointer<qxHeapable>> entries;
    for (int i = 1; i < _heap->getCount(); ++i)
    {
        qxHeapable* h = _heap->get(i);
        bool seen = false;
        for (auto& e : entries)
            seen |= e.get() == h;
        if (h && !seen)
            entries.push_back(h);
    }
    _heap->removeAll();
    _heap->append(nullptr);
    for (auto& h : entries)
    {
        h->_heapPosition = 0;
        push(h);
    }
}

unsigned int qxHeap::getCount() const
{
    return _heap && _heap->getCount() > 1 ? (unsigned int)_heap->getCount() - 1 : 0;
}

bool qxHeap::contains(const qxHeapable* h) const
{
    // The position alone proves nothing, as it may belong to another heap, so the slot must hold
    // this very entry.
    return h && _heap && h->_heapPosition >= 1 && h->_heapPosition < (unsigned int)_heap->getCount() &&
           _heap->get((int)h->_heapPosition) == h;
}

void qxHeap::swap(unsigned int i, unsigned int j)
{
    // Exchanging raw pointers leaves the reference counts alone. Neither index may be 0, since the
    // filler is null.
    qxObject** slots = _heap->getArray();
    qxObject* held = slots[i];
    slots[i] = slots[j];
    slots[j] = held;
    static_cast<qxHeapable*>(slots[i])->_heapPosition = i;
    static_cast<qxHeapable*>(slots[j])->_heapPosition = j;
}

void qxHeap::heapUp(unsigned int i)
{
    // Equal keys do not move. An entry at 5 is compared with 2, then with 1.
    while (i > 1 && _heap->get((int)(i / 2))->_heapKey > _heap->get((int)i)->_heapKey)
    {
        swap(i, i / 2);
        i /= 2;
    }
}

void qxHeap::heapDown(unsigned int i)
{
    const unsigned int count = (unsigned int)_heap->getCount();
    for (;;)
    {
        const unsigned int left = 2 * i, right = 2 * i + 1;
        if (left >= count)
            return;
        const float key = _heap->get((int)i)->_heapKey;
        const float lk = _heap->get((int)left)->_heapKey;
        const bool hasRight = right < count;
        const float rk = hasRight ? _heap->get((int)right)->_heapKey : 0.0f;
        unsigned int next;
        // The smaller child rises, the left one on a tie: for key 9 over 4 and 3, the 3 goes up.
        // The 0.0f for a missing right child is never compared.
        if (lk < key)
            next = hasRight && rk < lk ? right : left;
        else if (hasRight && rk < key)
            next = right;
        else
            return;
        swap(i, next);
        i = next;
    }
}

void qxHeap::push(qxHeapable* h)
{
    if (!h || !_heap || _heap->getCount() == 0 || contains(h))
        return;
    h->_heapPosition = (unsigned int)_heap->getCount();
    _heap->append(h);
    // Sifts only if the append really stored the entry.
    if (_heap->get((int)h->_heapPosition) == h)
        heapUp(h->_heapPosition);
}

qxHeapable* qxHeap::pop()
{
    if (!_heap || _heap->getCount() < 2)
        return nullptr;
    // Holds the root while the list drops its own reference, as its position is still to be
    // written.
    qxSmartPointer<qxHeapable> root = _heap->get(1);
    const int last = _heap->getCount() - 1;
    if (last > 1)
        swap(1, (unsigned int)last);
    _heap->remove(last);
    if (_heap->getCount() > 1)
        heapDown(1);
    root->_heapPosition = 0;
    // The caller's object lives on in whatever else holds it (the generator's edge list).
    return root.get();
}

void qxHeap::remove(qxHeapable* h)
{
    if (!contains(h))
        return;
    qxSmartPointer<qxHeapable> held = h;
    const unsigned int at = h->_heapPosition;
    const int last = _heap->getCount() - 1;
    if ((int)at != last)
        swap(at, (unsigned int)last);
    _heap->remove(last);
    h->_heapPosition = 0;
    // The entry moved into the gap may belong above it as well as below.
    if ((int)at < _heap->getCount())
    {
        qxHeapable* moved = _heap->get((int)at);
        heapUp(at);
        // heapUp may have moved the entry, so sinking starts from its current position; if it did
        // rise, this stops at once.
        heapDown(moved->_heapPosition);
    }
}

void qxHeap::reheap(qxHeapable* h)
{
    if (!contains(h))
        return;
    const unsigned int at = h->_heapPosition;
    // At the root a grown key must sink too, or the next pop would not be the cheapest.
    if (at > 1 && _heap->get((int)(at / 2))->_heapKey > h->_heapKey)
        heapUp(at);
    else
        heapDown(at);
}

} // namespace Qon::Sg
