/*
 * Runs a first-in, first-out queue of item pointers shared between threads, with optional service
 * threads that keep taking items and pass them to a function. The items lie in a ring that doubles
 * when full, up to a maximum. An insert lock guards the filling end, a remove lock the emptying
 * end, and a counting semaphore makes removers wait for items. A change of ring size needs both
 * locks, the insert lock first. The queue must be activated before use, since that allocates the
 * ring, and its service threads must be gone before the ring is freed.
 */
#include "engine/core/qxQueue.h"

#include <climits>
#include <cstring>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSemaphore.h"
#include "engine/core/qxThread.h"

namespace Qon::Core
{

// ---- qxQueue

qxMetaField* qxQueue::k_serviceThreads = nullptr;

static const qxVoidFunction qxQueue_regDependents[] = {&qxThreadList::dazRegister, nullptr};
QX_IMPLEMENT_ABSTRACT_CLASS(qxQueue, qxObject, &qxQueue::dazRegisterInitialize, nullptr,
                            qxQueue_regDependents)

void qxQueue::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxQueue, _serviceThreads, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxThreadList::getClassTypeSafe(), true}});
    declared.complete();
    _Meta->_abstractProxy = &qxStandardQueue::getClassMetaSafe;
}

void qxQueue::userDestruct()
{
    removeAllServiceFunctions();
}

namespace
{

struct ServiceArguments
{
    qxQueue::ServiceFunction fn;
    qxQueue* queue;
};

// Thread body of a service thread: copies its arguments, then loops until the service function
// returns something other than success. A failed remove is simply tried again.
void* serviceBody(void* arg)
{
    ServiceArguments args;
    int old;
    // Cancellation is held off until the argument block is copied and freed; a thread cancelled in
    // between would leak it.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
    std::memcpy(&args, arg, sizeof args);
    qxMemory::qxFree(arg);
    pthread_setcancelstate(old, &old);
    while (true)
    {
        void* item = nullptr;
        if (args.queue->remove(&item, true) != Qon::kSuccess)
            continue;
        if (args.fn(item) != Qon::kSuccess)
            break;
    }
    return nullptr;
}

} // namespace

qxThread* qxQueue::addServiceFunction(ServiceFunction fn, unsigned int stackSize)
{
    qxMemoryPool* pool = getMemoryPool();
    auto* thread = static_cast<qxThread*>(qxThread::getClassTypeSafe()->createInstance(pool));
    if (!thread)
        return nullptr;
    auto* args = reinterpret_cast<ServiceArguments*>(qxMemory::qxMalloc(sizeof(ServiceArguments), pool));
    if (!args)
    {
        thread->release();
        return nullptr;
    }
    args->fn = fn;
    args->queue = this;
    thread->setFunction(&serviceBody);
    thread->setFunctionArgument(args);
    thread->createStack(stackSize);
    // Ownership of the argument block passes with a successful start: serviceBody frees it. If the
    // start fails, no body runs, so it is freed here.
    if (thread->activate() != Qon::kSuccess)
    {
        qxMemory::qxFree(args);
        thread->release();
        return nullptr;
    }
    _serviceThreads->append(thread);
    return thread;
}

// Every service thread is stopped and waited for, so that none is left inside the queue.
void qxQueue::removeAllServiceFunctions()
{
    if (!_serviceThreads)
        return;
    for (int i = 0; i < _serviceThreads->getCount(); ++i)
    {
        qxThread* thread = _serviceThreads->get(i);
        if (!thread)
            continue;
        // A thread whose function ended the loop by itself may no longer be active; it needs no
        // stop but is still joined.
        if (thread->isActive())
            thread->stop();
        thread->join(thread);
        thread->release();
    }
    _serviceThreads->removeAll();
}

// ---- qxStandardQueue

qxMetaField* qxStandardQueue::k_insertLock = nullptr;
qxMetaField* qxStandardQueue::k_removeLock = nullptr;
qxMetaField* qxStandardQueue::k_queueSema = nullptr;
qxMetaField* qxStandardQueue::k_capacity = nullptr;
qxMetaField* qxStandardQueue::k_insertElement = nullptr;
qxMetaField* qxStandardQueue::k_removeElement = nullptr;
qxMetaField* qxStandardQueue::k_data = nullptr;
qxMetaField* qxStandardQueue::k_maxCapacity = nullptr;

static const qxVoidFunction qxStandardQueue_regDependents[] = {&qxSemaphore::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxStandardQueue, qxQueue, &qxStandardQueue::dazRegisterInitialize, nullptr,
                   qxStandardQueue_regDependents)

void qxStandardQueue::dazRegisterInitialize()
{
    // The row positions serve as indexes below: 0 to 2 are the semaphores, 3 the capacity, 6 the
    // ring, 7 the maximum. Reordering rows means changing those numbers too.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxStandardQueue, _insertLock, qxObjectRefMetaField),
        QX_FIELD(qxStandardQueue, _removeLock, qxObjectRefMetaField),
        QX_FIELD(qxStandardQueue, _queueSema, qxObjectRefMetaField),
        QX_FIELD(qxStandardQueue, _capacity, qxUnsignedIntMetaField),
        QX_FIELD(qxStandardQueue, _insertElement, qxUnsignedIntMetaField),
        QX_FIELD(qxStandardQueue, _removeElement, qxUnsignedIntMetaField),
        QX_FIELD(qxStandardQueue, _data, qxMemoryRefMetaField),
        QX_FIELD(qxStandardQueue, _maxCapacity, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxSemaphore::getClassTypeSafe(), true},
                                {1, qxSemaphore::getClassTypeSafe(), true},
                                {2, qxSemaphore::getClassTypeSafe(), true}});
    declared.as<qxUnsignedIntMetaField>(3)->setDefault(4u);
    qxMemoryRefMetaField* data = declared.as<qxMemoryRefMetaField>(6);
    data->_memType = qxRawRefMetaField::_MetaField;
    data->_destruct = true;
    data->_releaseOnCopy = true;
    data->_releaseOnReset = true;
    declared.as<qxUnsignedIntMetaField>(7)->setDefault(8192u);
    declared.complete();
    _Meta->_writeProxy = &qxQueue::getClassMetaSafe;
}

void qxStandardQueue::userConstruct()
{
    if (!_insertLock || !_removeLock || !_queueSema)
        return;
    _insertLock->activate();
    _removeLock->activate();
    // The count mirrors the items ready for removal, so it starts at 0. Its maximum is the largest
    // 32-bit signed value, leaving the limit on items to the ring.
    _queueSema->setInitialResourceCount(0);
    _queueSema->setMaxResourceCount(2147483647u);
    _queueSema->activate();
}

void qxStandardQueue::userDestruct()
{
    // The service threads go first: none may still be taking an item from the ring.
    qxQueue::userDestruct();
    if (isActive())
        deactivate();
}

qxResult qxStandardQueue::activate()
{
    // A second call keeps the existing ring and the items in it.
    if (_data)
        return Qon::kSuccess;
    _data = qxMemory::qxMalloc(_capacity * (unsigned)sizeof(void*), getMemoryPool());
    _insertElement = _removeElement = 0;
    _occupied = 0;
    return _data ? Qon::kSuccess : Qon::kFailure;
}

// Frees the ring only; the objects its pointers refer to are left alone.
qxResult qxStandardQueue::deactivate()
{
    qxMemory::qxFree(_data);
    _data = nullptr;
    return Qon::kSuccess;
}

unsigned int qxStandardQueue::getCount() const
{
    int n = _queueSema ? _queueSema->getCurrentResourceCount() : 0;
    return n > 0 ? (unsigned)n : 0u;
}

// Moves the items into a new ring, oldest first from slot 0. On an active queue the caller must
// hold both locks, because the ring and both positions change. With capacity 4, remove position 3
// and 3 items, slots 3, 0 and 1 become 0, 1 and 2. A failure leaves the old ring as it was.
qxResult qxStandardQueue::internalSetCapacity(unsigned int count)
{
    if (count == _capacity)
        return Qon::kSuccess;
    // The semaphore count can be lower than this: a remover lowers it before taking its item out.
    // With 3 items and one such remover, getCount gives 2 while 3 slots still matter.
    unsigned int occupied = _occupied;
    if (count < occupied || count == 0)
        return Qon::kFailure;
    qxMemory* fresh = qxMemory::qxMalloc(count * (unsigned)sizeof(void*), getMemoryPool());
    if (!fresh)
        return Qon::kFailure;
    void** items = reinterpret_cast<void**>(fresh);
    for (unsigned int k = 0; k < occupied; ++k)
        items[k] = ring()[(_removeElement + k) % _capacity];
    qxMemory::qxFree(_data);
    _data = fresh;
    _removeElement = 0;
    // The modulo matters when the new ring is exactly full: 3 items in 3 slots give position 0,
    // not 3.
    _insertElement = occupied % count;
    _capacity = count;
    return Qon::kSuccess;
}

qxResult qxStandardQueue::insert(void* item, bool block)
{
    if (!_data)
        return Qon::kFailure;
    // Waits only when the ring is full and may not grow. No lock is held while sleeping, so
    // removers and capacity changes can go on.
    while (_occupied >= _capacity && _occupied >= _maxCapacity)
    {
        if (!block)
            return Qon::kFailure;
        qxThread::sleepCallingThread(100000000ull);
    }
    if (_insertLock->obtainResource(block) != Qon::kSuccess)
        return Qon::kFailure;
    if (_occupied >= _capacity)
    {
        if (_removeLock->obtainResource(block) != Qon::kSuccess)
        {
            _insertLock->releaseResource();
            return Qon::kFailure;
        }
        // Checked again because a remover may have freed a slot before the lock was obtained.
        // Doubling stops at the maximum: 4 becomes 8, but 5000 with a maximum of 8192 becomes
        // 8192.
        if (_occupied >= _capacity)
            internalSetCapacity(_capacity * 2 < _maxCapacity ? _capacity * 2 : _maxCapacity);
        _removeLock->releaseResource();
        // Another inserter filled the ring to its maximum meanwhile.
        if (_occupied >= _capacity)
        {
            _insertLock->releaseResource();
            return block ? insert(item, block) : Qon::kFailure;
        }
    }
    ring()[_insertElement] = item;
    _insertElement = (_insertElement + 1) % _capacity;
    ++_occupied;
    _insertLock->releaseResource();
    // Released last, so that a remover it wakes finds the item stored and counted.
    _queueSema->releaseResource();
    return Qon::kSuccess;
}

qxResult qxStandardQueue::remove(void** item, bool block)
{
    // The semaphore comes before the lock: waiting on an empty queue then doesn't hold the remove
    // lock, which a capacity change needs.
    if (_queueSema->obtainResource(block) != Qon::kSuccess)
        return Qon::kFailure;
    if (_removeLock->obtainResource(block) != Qon::kSuccess)
    {
        // The item stays waiting for the next remover.
        _queueSema->releaseResource();
        return Qon::kFailure;
    }
    // A null pointer discards the oldest item.
    if (item)
        *item = ring()[_removeElement];
    _removeElement = (_removeElement + 1) % _capacity;
    --_occupied;
    _removeLock->releaseResource();
    return Qon::kSuccess;
}

qxResult qxStandardQueue::setCapacity(unsigned int count)
{
    // An early check without locks; internalSetCapacity compares again with the occupied slots
    // once both are held.
    if (count == 0 || count > _maxCapacity || count < getCount())
        return Qon::kFailure;
    if (!isActive())
    {
        // Without a ring only the number is kept; activate allocates from it.
        _capacity = count;
        return Qon::kSuccess;
    }
    // Both locks are always taken insert lock first.
    _insertLock->obtainResource(true);
    _removeLock->obtainResource(true);
    qxResult result = internalSetCapacity(count);
    _removeLock->releaseResource();
    _insertLock->releaseResource();
    return result;
}

qxResult qxStandardQueue::setMaxCapacity(unsigned int count)
{
    // No resize is needed when the ring already fits under the new maximum.
    if (count >= _capacity || !isActive())
    {
        _maxCapacity = count;
        return Qon::kSuccess;
    }
    _insertLock->obtainResource(true);
    if (count < getCount() || count < _occupied)
    {
        _insertLock->releaseResource();
        return Qon::kFailure;
    }
    _removeLock->obtainResource(true);
    qxResult result = internalSetCapacity(count);
    // The maximum drops only if the ring shrank with it; a count of 0 fails and changes neither.
    if (result == Qon::kSuccess)
        _maxCapacity = count;
    _removeLock->releaseResource();
    _insertLock->releaseResource();
    return result;
}

} // namespace Qon::Core
