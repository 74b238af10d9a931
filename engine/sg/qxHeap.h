// A binary min-heap of engine objects keyed by a float: the priority queue of the multi-resolution
// mesh generator. Entries know their place in the heap, so that they can be removed or moved after
// their key changed. Position 0 holds nothing; the root is position 1.
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Sg
{

class qxHeapable : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxHeapable)
public:
    qxHeapable() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_heapKey = nullptr;
    static inline Core::qxMetaField* k_heapPosition = nullptr;

    float _heapKey;
    unsigned int _heapPosition; // 0 while outside a heap
};

QX_DECLARE_SG_OBJECT_LIST(qxHeapableList, Core::qxTObjectList, qxHeapable)

class qxHeap : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxHeap)
public:
    qxHeap() {}

    void userInstantiate(bool fromFile) override;
    // A file's heap is rebuilt from the entries it holds: position 0 empty, every entry present
    // once, in heap order, knowing its place.
    void postFileRead() override;

    void push(qxHeapable* h);
    // The entry with the smallest key, taken out; null when the heap is empty.
    qxHeapable* pop();
    // Nothing for an entry that is not in this heap.
    void remove(qxHeapable* h);
    // Moves the entry to its place after its key changed.
    void reheap(qxHeapable* h);
    void heapUp(unsigned int i);
    void heapDown(unsigned int i);
    void swap(unsigned int i, unsigned int j);
    unsigned int getCount() const;
    bool contains(const qxHeapable* h) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_heap = nullptr;

    qxHeapableList* _heap; // created
};

} // namespace Qon::Sg
