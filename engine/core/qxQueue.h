#pragma once

#include <atomic>

#include "engine/core/qxThread.h"

namespace Qon::Core
{

class qxSemaphore;

// A work queue of untyped items, served by threads. Creating the abstract class yields the
// ring-buffer implementation.
class qxQueue : public qxObject
{
    QX_DECLARE_CLASS(qxQueue)
public:
    typedef qxResult (*ServiceFunction)(void* item);

    qxQueue() {}
    void userDestruct() override;

    virtual qxResult activate() = 0;
    virtual qxResult deactivate() = 0;
    virtual bool isActive() const = 0;
    virtual qxResult insert(void* item, bool block) = 0;
    virtual qxResult remove(void** item, bool block) = 0;
    virtual unsigned int getCount() const = 0;
    virtual bool isFull() const = 0;
    virtual qxResult setCapacity(unsigned int count) = 0;
    virtual unsigned int getCapacity() const = 0;
    virtual qxResult setMaxCapacity(unsigned int count) = 0;
    virtual unsigned int getMaxCapacity() const = 0;

    // A thread that removes items (waiting for them) and hands each to fn until fn fails. The
    // queue keeps the thread's creation reference.
    qxThread* addServiceFunction(ServiceFunction fn, unsigned int stackSize);
    qxThreadList* getServiceFunctions() const { return _serviceThreads; }
    int getServiceFunctionCount() const { return _serviceThreads ? _serviceThreads->getCount() : 0; }
    void removeAllServiceFunctions();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_serviceThreads = nullptr;

    qxThreadList* _serviceThreads;
};

class qxStandardQueue : public qxQueue
{
    QX_DECLARE_CLASS(qxStandardQueue)
public:
    qxStandardQueue() {}
    void userConstruct() override;
    void userDestruct() override;

    qxResult activate() override;
    qxResult deactivate() override;
    bool isActive() const override { return _data != nullptr; }
    qxResult insert(void* item, bool block) override;
    qxResult remove(void** item, bool block) override;
    unsigned int getCount() const override;
    bool isFull() const override { return getCount() == _capacity; }
    qxResult setCapacity(unsigned int count) override;
    unsigned int getCapacity() const override { return _capacity; }
    qxResult setMaxCapacity(unsigned int count) override;
    unsigned int getMaxCapacity() const override { return _maxCapacity; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_insertLock = nullptr;
    static inline qxMetaField* k_removeLock = nullptr;
    static inline qxMetaField* k_queueSema = nullptr;
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_insertElement = nullptr;
    static inline qxMetaField* k_removeElement = nullptr;
    static inline qxMetaField* k_data = nullptr;
    static inline qxMetaField* k_maxCapacity = nullptr;

    qxSemaphore* _insertLock;
    qxSemaphore* _removeLock;
    qxSemaphore* _queueSema;
    unsigned int _capacity;
    unsigned int _insertElement;
    unsigned int _removeElement;
    qxMemory* _data;
    unsigned int _maxCapacity;

    // Items in the ring, those already counted off by a remover included: the item count of the
    // semaphore alone would let an insert overwrite an item that is about to be taken.
    std::atomic<unsigned int> _occupied{0};

private:
    void** ring() const { return reinterpret_cast<void**>(_data); }
    qxResult internalSetCapacity(unsigned int count);
};

} // namespace Qon::Core
