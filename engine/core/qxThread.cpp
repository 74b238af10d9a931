/*
 * Runs engine threads on POSIX threads and keeps a process-wide list of them. Activating a thread
 * resets its done semaphore, registers it with the manager, which takes a reference for the run,
 * and starts a system thread in body. Body calls the user's function; its cleanup handler then
 * unlists the thread, drops that reference and signals the semaphore that getFunctionResult waits
 * on, while join reaps the system thread. The list is shared between threads, so it is read and
 * changed under the manager's semaphore with cancellation held off. Static helpers go through the
 * manager and have a fallback for when there is none.
 */
#include "engine/core/qxThread.h"

#include <algorithm>
#include <climits>
#include <sched.h>
#include <unistd.h>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSemaphore.h"

namespace Qon::Core
{

namespace
{

// Runs with the calling thread's cancellation held off, restoring it afterwards.
template <class F> void withoutCancellation(F f)
{
    int old;
    // A cancel acted on while f holds a semaphore would end the thread with the semaphore still
    // taken, so requests stay pending until the old state is back. Restoring the saved state,
    // rather than enabling outright, lets calls nest: removeThreadFromSystem calls removeThread
    // inside its own section and must still be shielded when that returns.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
    f();
    pthread_setcancelstate(old, &old);
}

} // namespace

// ---- qxThread

qxMetaField* qxThread::k_priority = nullptr;
qxMetaField* qxThread::k_type = nullptr;
qxMetaField* qxThread::k_scope = nullptr;
qxMetaField* qxThread::k_state = nullptr;
qxMetaField* qxThread::k_arg = nullptr;
qxMetaField* qxThread::k_stack = nullptr;
qxMetaField* qxThread::k_stackSize = nullptr;
qxMetaField* qxThread::k_function = nullptr;
qxMetaField* qxThread::k_isMaster = nullptr;
qxMetaField* qxThread::k_userStack = nullptr;

QX_IMPLEMENT_ABSTRACT_CLASS(qxThread, qxNamedObject, &qxThread::dazRegisterInitialize, nullptr, nullptr)

void qxThread::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxThread, _priority, qxEnumMetaField),
        QX_FIELD(qxThread, _type, qxEnumMetaField),
        QX_FIELD(qxThread, _scope, qxEnumMetaField),
        QX_FIELD(qxThread, _state, qxEnumMetaField),
        QX_FIELD(qxThread, _arg, qxRawRefMetaField),
        QX_FIELD(qxThread, _stack, qxRawRefMetaField),
        QX_FIELD(qxThread, _stackSize, qxUnsignedIntMetaField),
        QX_FIELD(qxThread, _function, qxRawRefMetaField),
        QX_FIELD(qxThread, _isMaster, qxBoolMetaField),
        QX_FIELD(qxThread, _userStack, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers index the table above: 0 is _priority and 6 is _stackSize. A row inserted before
    // them shifts the positions, so these calls must change with the table.
    declared.as<qxEnumMetaField>(0)->setDefault((int)kNormal);
    declared.as<qxUnsignedIntMetaField>(6)->setDefault(4096u);
    declared.complete();
    _Meta->_abstractProxy = &qxPthreadThread::getClassMetaSafe;
}

void qxThread::userConstruct()
{
    // _stackSize is both input and output here: it is read as the requested size and rewritten as
    // the size obtained. The call is virtual, so the check for an active run in qxPthreadThread
    // applies as well.
    createStack(_stackSize);
}

void qxThread::userDestruct()
{
    freeOwnStack();
}

// Frees the block only if createStack allocated it; memory handed to setStack belongs to the
// caller and is merely forgotten. The pointer ends up null either way, so a second call does
// nothing.
void qxThread::freeOwnStack()
{
    if (_stack && !_userStack)
        qxMemory::qxFree(_stack);
    _stack = nullptr;
}

qxResult qxThread::setFunction(Function function)
{
    _function = reinterpret_cast<void*>(function);
    return Qon::kSuccess;
}

qxResult qxThread::setFunctionArgument(void* arg)
{
    _arg = arg;
    return Qon::kSuccess;
}

qxResult qxThread::setStack(void* memory, unsigned int size)
{
    // This has to come before _userStack turns true, because freeOwnStack reads the flag to decide
    // who owns the old block. In the other order a stack allocated here would leak.
    freeOwnStack();
    _userStack = true;
    _stack = memory;
    _stackSize = size;
    return Qon::kSuccess;
}

qxResult qxThread::createStack(unsigned int size)
{
    freeOwnStack();
    _userStack = false;
    _stack =
        size ? qxMemory::qxMallocAligned(size, (unsigned short)getRequiredStackAlignment(), getMemoryPool())
             : nullptr;
    _stackSize = _stack ? size : 0;
    // A size of 0 asks for no stack and succeeds with a null block. A failed allocation also
    // leaves null and size 0, but reports kFailure: for 4096 bytes that could not be had,
    // _stackSize becomes 0. The old block is gone in both cases.
    return _stack || !size ? Qon::kSuccess : Qon::kFailure;
}

// Only records the value; no scheduler call is made. qxPthreadThread overrides this to refuse,
// which leaves _priority as it was.
qxResult qxThread::setPriority(Priority priority)
{
    _priority = priority;
    return Qon::kSuccess;
}

qxResult qxThread::setPriorityFromInterruptHandler(Priority priority)
{
    return setPriority(priority);
}

qxMetaEnum* qxThread::Type_Meta = nullptr;
qxMetaEnum* qxThread::Scope_Meta = nullptr;
qxMetaEnum* qxThread::State_Meta = nullptr;
qxMetaEnum* qxThread::Priority_Meta = nullptr;
qxMetaEnum* qxThread::StopType_Meta = nullptr;

// The names and values are parallel arrays and the last argument is their length, so a new
// enumerator goes into both at the same position and raises the count. The other enum getters
// below follow the same pattern.
qxMetaEnum* qxThread::getTypeMetaEnum()
{
    static const char* const names[] = {"kUser", "kSystem"};
    static const int values[] = {kUser, kSystem};
    return qxMetaEnum::getOrCreate(&Type_Meta, "Type", names, values, 2);
}

qxMetaEnum* qxThread::getScopeMetaEnum()
{
    static const char* const names[] = {"kLocal", "kGlobal", "kGlobalBound"};
    static const int values[] = {kLocal, kGlobal, kGlobalBound};
    return qxMetaEnum::getOrCreate(&Scope_Meta, "Scope", names, values, 3);
}

qxMetaEnum* qxThread::getStateMetaEnum()
{
    static const char* const names[] = {"kJoinable", "kUnJoinable"};
    static const int values[] = {kJoinable, kUnJoinable};
    return qxMetaEnum::getOrCreate(&State_Meta, "State", names, values, 2);
}

qxMetaEnum* qxThread::getPriorityMetaEnum()
{
    // The last two names share the value 255, so the number alone cannot tell kUrgent from kLast.
    static const char* const names[] = {"kFirst", "kLow", "kNormal", "kHigh", "kUrgent", "kLast"};
    static const int values[] = {kFirst, kLow, kNormal, kHigh, kUrgent, kLast};
    return qxMetaEnum::getOrCreate(&Priority_Meta, "Priority", names, values, 6);
}

qxMetaEnum* qxThread::getStopTypeMetaEnum()
{
    static const char* const names[] = {"kImmediate", "kDeferred"};
    static const int values[] = {kImmediate, kDeferred};
    return qxMetaEnum::getOrCreate(&StopType_Meta, "StopType", names, values, 2);
}

// Returns null before the manager exists, after it is torn down, and on a system thread that is
// not in the manager's list, such as one started outside the engine.
qxThread* qxThread::getCallingThread()
{
    return qxThreadManager::_ThreadManager ? qxThreadManager::_ThreadManager->getCallingThread() : nullptr;
}

void qxThread::sleepCallingThread(unsigned long long nanoseconds)
{
    // The main thread's object only serves to reach the platform's implementation; the thread that
    // sleeps is the one making the call. Both paths work in whole microseconds and drop the rest:
    // 1500 ns becomes 1 and 999 ns becomes 0.
    if (qxThread* main =
            qxThreadManager::_ThreadManager ? qxThreadManager::_ThreadManager->getMainThread() : nullptr)
        main->internalSleep(nanoseconds);
    else
        usleep((useconds_t)(nanoseconds / 1000));
}

void qxThread::checkForStopInCallingThread()
{
    // Uses the same detour as sleepCallingThread. When a cancel is pending and enabled, the call
    // does not return: the cleanup handlers run and the calling thread ends.
    if (qxThread* main =
            qxThreadManager::_ThreadManager ? qxThreadManager::_ThreadManager->getMainThread() : nullptr)
        main->internalCheckForStop();
    else
        pthread_testcancel();
}

// ---- qxPthreadThread

qxMetaField* qxPthreadThread::k_threadIDLock = nullptr;
qxMetaField* qxPthreadThread::k_threadDoneSema = nullptr;
qxMetaField* qxPthreadThread::k_result = nullptr;
qxMetaField* qxPthreadThread::k_isActive = nullptr;
qxMetaField* qxPthreadThread::k_threadID = nullptr;

// The manager, with the object standing for the engine's thread, exists before any thread runs.
static const qxVoidFunction pthreadThreadDependents[] = {&qxSemaphore::dazRegister,
                                                         &qxThreadManager::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxPthreadThread, qxThread, &qxPthreadThread::dazRegisterInitialize, nullptr,
                   pthreadThreadDependents)

void qxPthreadThread::userConstruct()
{
    qxThread::userConstruct();
    // Activating the lock here lets getThreadID obtain it before the first run. The activate()
    // method repeats the step if the lock is found inactive.
    if (_threadIDLock)
        _threadIDLock->activate();
}

void qxPthreadThread::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPthreadThread, _threadIDLock, qxObjectRefMetaField),
        QX_FIELD(qxPthreadThread, _threadDoneSema, qxObjectRefMetaField),
        QX_FIELD(qxPthreadThread, _result, qxRawRefMetaField),
        QX_FIELD(qxPthreadThread, _isActive, qxBoolMetaField),
        QX_FIELD(qxPthreadThread, _threadID, qxUnsignedLongMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences(
        {{0, qxSemaphore::getClassTypeSafe(), true}, {1, qxSemaphore::getClassTypeSafe(), true}});
    // Index 4 is _threadID. A pthread_t means something only inside the process that made it, so
    // it is kept out of persistent data.
    declared.field(4)->_persistent = false;
    declared.complete();
    _Meta->_writeProxy = &qxThread::getClassMetaSafe;
}

void qxPthreadThread::userDestruct()
{
    // A system thread keeps its resources until it is joined or detached, so a run that is still
    // pending is settled here, before the base class frees the stack.
    if (_joinPending && !_isMaster)
    {
        // The last reference can go on the thread itself (its end step); it cannot join itself.
        if (pthread_equal(id(), pthread_self()))
            pthread_detach(id());
        else
        {
            // Without the cancel, the join would wait for the user's function to finish by itself.
            // With deferred cancellation it can still wait until that function reaches a
            // cancellation point.
            if (_isActive)
                pthread_cancel(id());
            pthread_join(id(), nullptr);
        }
        _joinPending = false;
    }
    qxThread::userDestruct();
}

// Waits on the lock that activate() holds around pthread_create, so a caller on another thread
// gets the id once the start is complete rather than a leftover from before it.
pthread_t qxPthreadThread::getThreadID()
{
    pthread_t value;
    _threadIDLock->obtainResource(true);
    value = id();
    _threadIDLock->releaseResource();
    return value;
}

// Compares system ids, not object addresses, and answers false for null.
bool qxPthreadThread::isEqual(qxThread* other)
{
    auto* o = static_cast<qxPthreadThread*>(other);
    return o && pthread_equal(id(), o->id());
}

qxResult qxPthreadThread::join(qxThread* other)
{
    // The thread waited for is other, not this; activate() passes the object itself to reap its
    // own earlier run. Null, a run that was never started or is already joined, and the calling
    // thread are refused, the last because a thread that joins itself can never finish.
    auto* o = static_cast<qxPthreadThread*>(other);
    if (!o || !o->_joinPending || pthread_equal(o->id(), pthread_self()))
        return Qon::kFailure;
    void* value = nullptr;
    if (pthread_join(o->id(), &value) != 0)
        return Qon::kFailure;
    // A pthread_t may be joined only once, so the flag is cleared at once and a second join
    // returns kFailure.
    o->_joinPending = false;
    // PTHREAD_CANCELED is the system's mark for a cancelled thread, not something the function
    // returned, so _result keeps the value it already had.
    if (value != PTHREAD_CANCELED)
        o->_result = value;
    // The system may give the id of a joined thread to a new one. Zeroing the field keeps this
    // object from being matched with an unrelated later thread.
    o->_threadID = 0;
    return Qon::kSuccess;
}

qxResult qxPthreadThread::internalSleep(unsigned long long nanoseconds)
{
    usleep((useconds_t)(nanoseconds / 1000));
    return Qon::kSuccess;
}

void qxPthreadThread::internalExitThread(void* result)
{
    // The engine's own thread is left running, and the call returns for it. On other threads
    // pthread_exit does not return, but it does run the cleanup handler pushed in body, so
    // unlisting and signalling still happen.
    if (_isMaster)
        return;
    // Has to be stored before the exit: the assignment in body is skipped on this path, and the
    // cleanup handler may wake readers of _result.
    _result = result;
    pthread_exit(result);
}

void qxPthreadThread::yield()
{
    sched_yield();
}

// Body reads the function and argument on the new thread, so both are fixed while a run is active;
// the base class does the storing. The stack setters below refuse for the same period, since the
// base versions free the old block.
qxResult qxPthreadThread::setFunction(Function function)
{
    return _isActive ? Qon::kFailure : qxThread::setFunction(function);
}

qxResult qxPthreadThread::setFunctionArgument(void* arg)
{
    return _isActive ? Qon::kFailure : qxThread::setFunctionArgument(arg);
}

qxResult qxPthreadThread::setStack(void* memory, unsigned int size)
{
    return _isActive ? Qon::kFailure : qxThread::setStack(memory, size);
}

qxResult qxPthreadThread::createStack(unsigned int size)
{
    return _isActive ? Qon::kFailure : qxThread::createStack(size);
}

// Cleanup handler of body, run on the ending thread whether it returns, exits or is cancelled. The
// thread leaves the manager's list before its reference is dropped, because the list holds no
// references and would otherwise be left with a dangling pointer.
void qxPthreadThread::removeThreadFromSystem(void* self)
{
    auto* thread = static_cast<qxPthreadThread*>(self);
    withoutCancellation(
        [&]
        {
            if (qxThreadManager::_ThreadManager)
                qxThreadManager::_ThreadManager->removeThread(thread);
            thread->_isActive = false;
            // The run's own reference goes before the waiters are woken: a woken waiter may stop
            // the engine at once, and nothing of the engine may be touched after that. When it is
            // the last reference nobody holds the thread, so nobody waits for it.
            qxSemaphore* done = thread->_threadDoneSema;
            // The count must be read before release(), since the object may be gone afterwards.
            // With a count of 1 the run holds the sole reference, release() destroys the thread
            // and done is not touched; with 2, somebody else still holds it and the semaphore is
            // signalled.
            bool last = thread->getRefCount() == 1;
            thread->release();
            if (!last && done)
                done->releaseResource();
        });
}

void* qxPthreadThread::body(void* self)
{
    auto* thread = static_cast<qxPthreadThread*>(self);
    void* result = nullptr;
    // The push and pop are macros that open and close one block, so they must stay paired in this
    // function, with no return between them.
    pthread_cleanup_push(&qxPthreadThread::removeThreadFromSystem, thread);
    // The new thread can get here before pthread_create has filled in the id for activate().
    // Storing it here as well lets getCallingThread find this thread from the first line of the
    // user's function.
    thread->_threadID = (unsigned long long)pthread_self();
    if (Function f = thread->getFunction())
        result = f(thread->_arg);
    // The pop below runs the handler, which wakes readers of the result and may destroy the
    // thread. So the field is written first, and after the pop only the local copy is used.
    thread->_result = result;
    pthread_cleanup_pop(1);
    return result;
}

qxResult qxPthreadThread::activate()
{
    // Both semaphores are needed for a run, and an active run is not restarted; nothing has been
    // changed when this fails.
    if (_isActive || !_threadDoneSema || !_threadIDLock)
        return Qon::kFailure;
    if (!_threadIDLock->isActive())
        _threadIDLock->activate();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    size_t size = _stackSize;
    // With the default _stackSize of 4096 the system thread still gets at least 256 * 1024 =
    // 262144 bytes. A request above the minimum, say 1048576, is passed on as it is.
    size_t minimum = std::max<size_t>(PTHREAD_STACK_MIN, kMinimumSystemStack);
    pthread_attr_setstacksize(&attributes, size > minimum ? size : minimum);

    // The semaphore may still carry the signal of an earlier run. Restarting it at 0 makes
    // getFunctionResult wait for the run that begins now.
    if (_threadDoneSema->isActive())
        _threadDoneSema->deactivate();
    _threadDoneSema->setInitialResourceCount(0);
    _threadDoneSema->activate();
    // An earlier run that has ended still leaves a system thread to reap. That must happen before
    // _threadID is overwritten, as the old id would then be lost.
    if (_joinPending)
        join(this);
    // Either branch takes the one reference that removeThreadFromSystem releases. It is taken
    // before pthread_create because the new thread can finish, and release it, before that call
    // returns.
    if (qxThreadManager::_ThreadManager)
        qxThreadManager::_ThreadManager->addThread(this);
    else
        ref();

    // The lock keeps getThreadID and stop() out until _threadID and _joinPending are set.
    // _isActive is raised before the creation because a short run may already have cleared it when
    // pthread_create returns; raised afterwards, it would stay true for a finished thread.
    _threadIDLock->obtainResource(true);
    _isActive = true;
    _everActivated = true;
    pthread_t created;
    int rc = pthread_create(&created, &attributes, &qxPthreadThread::body, this);
    if (rc == 0)
    {
        _threadID = (unsigned long long)created;
        _joinPending = true;
    }
    _threadIDLock->releaseResource();
    pthread_attr_destroy(&attributes);
    return rc == 0 ? Qon::kSuccess : Qon::kFailure;
}

// Only requests the end of the run: success means the request was accepted, not that the thread is
// gone, which join() waits for. The engine's own thread and an object with no run left to join are
// refused, since id() would not name a run to cancel.
qxResult qxPthreadThread::stop()
{
    if (_isMaster || !_joinPending)
        return Qon::kFailure;
    _threadIDLock->obtainResource(true);
    int rc = pthread_cancel(id());
    _isActive = false;
    _threadIDLock->releaseResource();
    return rc == 0 ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxPthreadThread::deactivate()
{
    return stop();
}

qxResult qxPthreadThread::getFunctionResult(bool block, void** result)
{
    if (!_everActivated || !_threadDoneSema)
        return Qon::kFailure;
    // The semaphore acts as a latch. It stands at 0 during a run and gets one unit when the run
    // ends; each reader takes that unit and puts it back below, so later readers succeed too. With
    // block false, a run still under way gives kFailure.
    if (_threadDoneSema->obtainResource(block) != Qon::kSuccess)
        return Qon::kFailure;
    if (result)
        *result = _result;
    _threadDoneSema->releaseResource();
    return Qon::kSuccess;
}

// Binds the object to the calling thread without starting anything. That thread already has a
// system stack, so the block made by userConstruct is given back. _joinPending stays false, so
// stop() and join() refuse an object bound only this way.
void qxPthreadThread::setThreadToCurrent()
{
    _threadID = (unsigned long long)pthread_self();
    freeOwnStack();
}

void qxPthreadThread::internalSetStopType(StopType type)
{
    // POSIX sets the cancel type for the calling thread only, so the thread this object stands for
    // is affected just when it makes the call itself.
    int old;
    pthread_setcanceltype(type == kImmediate ? PTHREAD_CANCEL_ASYNCHRONOUS : PTHREAD_CANCEL_DEFERRED, &old);
}

void qxPthreadThread::internalCheckForStop()
{
    pthread_testcancel();
}

// ---- Lists of threads

QX_IMPLEMENT_ELEMENT_LIST(qxThreadList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxNonRefCountedThreadList, qxNonRefCountedObjectList)

// ---- qxThreadManager

qxMetaField* qxThreadManager::k_threadList = nullptr;
qxMetaField* qxThreadManager::k_sema = nullptr;
qxThreadManager* qxThreadManager::_ThreadManager = nullptr;

// Both classes have to be registered first, because dazRegisterUser creates a manager at once and
// the manager's two fields are objects of these classes.
static const qxVoidFunction qxThreadManager_regDependents[] = {&qxNonRefCountedThreadList::dazRegister,
                                                               &qxSemaphore::dazRegister, nullptr};
QX_IMPLEMENT_ABSTRACT_CLASS(qxThreadManager, qxObject, &qxThreadManager::dazRegisterInitialize,
                            &qxThreadManager::dazRegisterUser, qxThreadManager_regDependents)
QX_IMPLEMENT_CLASS(qxPthreadThreadManager, qxThreadManager, &qxPthreadThreadManager::dazRegisterInitialize,
                   nullptr, nullptr)

// Scene files name the platform's thread manager by its abstract class.
void qxPthreadThreadManager::dazRegisterInitialize()
{
    qxFieldDeclarations declared(_Meta, nullptr, 0);
    declared.complete();
    _Meta->_writeProxy = &qxThreadManager::getClassMetaSafe;
}

void qxThreadManager::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxThreadManager, _threadList, qxObjectRefMetaField),
        QX_FIELD(qxThreadManager, _sema, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxNonRefCountedThreadList::getClassTypeSafe(), true},
                                {1, qxSemaphore::getClassTypeSafe(), true}});
    declared.complete();
    _Meta->_volatile = true;
    _Meta->_abstractProxy = &qxPthreadThreadManager::getClassMetaSafe;
}

// Must run on the engine's starting thread, since setThreadToCurrent records the id of whoever
// calls it. The object made here is the first in the list, which is what getMainThread relies on.
void qxThreadManager::dazRegisterUser()
{
    qxMemoryPool* pool = qxMemoryPool::getCurrentMemoryPool();
    _ThreadManager = static_cast<qxThreadManager*>(_Meta->createInstance(pool));
    if (!_ThreadManager)
        return;
    auto* main = static_cast<qxThread*>(qxThread::getClassTypeSafe()->createInstance(pool));
    if (main)
    {
        main->_isMaster = true;
        // The id is set before the object is listed, so a search of the list can match it straight
        // away.
        main->setThreadToCurrent();
        _ThreadManager->addThread(main);
        // Gives back the creation reference. The one addThread took remains and keeps the object
        // alive until classDestructor.
        main->release();
    }
    qxMetaObject::registerClassDestructor(&qxThreadManager::classDestructor);
}

void qxThreadManager::classDestructor()
{
    qxThreadManager* manager = _ThreadManager;
    if (!manager)
        return;
    // Finds the engine's object by the id of the calling thread, so this too belongs on the
    // starting thread. The release() pays back addThread's reference, because removeThread does
    // not.
    if (qxThread* main = manager->getCallingThread())
    {
        manager->removeThread(main);
        main->release();
    }
    // Cleared before the release so that code reached while the manager is destroyed sees no
    // manager instead of a dying one.
    _ThreadManager = nullptr;
    manager->release();
}

void qxThreadManager::userConstruct()
{
    if (_sema)
        _sema->activate();
}

// Takes a reference that removeThread does not give back; whoever unlists the thread must release
// it, as removeThreadFromSystem and classDestructor do. Null is ignored.
void qxThreadManager::addThread(qxThread* thread)
{
    if (!thread)
        return;
    withoutCancellation(
        [&]
        {
            thread->ref();
            _sema->obtainResourcePseudoBlocking();
            _threadList->append(thread);
            _sema->releaseResource();
        });
}

void qxThreadManager::removeThread(qxThread* thread)
{
    withoutCancellation(
        [&]
        {
            _sema->obtainResourcePseudoBlocking();
            _threadList->removeByValue(thread, 0);
            _sema->releaseResource();
        });
}

int qxThreadManager::getThreadCount()
{
    int n = 0;
    withoutCancellation(
        [&]
        {
            _sema->obtainResourcePseudoBlocking();
            n = _threadList->getCount();
            _sema->releaseResource();
        });
    return n;
}

// Depends on the engine's object being added first and staying at index 0 while other threads come
// and go. The pointer is returned without a reference, and is null for an empty list.
qxThread* qxThreadManager::getMainThread()
{
    qxThread* main = nullptr;
    withoutCancellation(
        [&]
        {
            _sema->obtainResourcePseudoBlocking();
            main = _threadList->getCount() > 0 ? _threadList->get(0) : nullptr;
            _sema->releaseResource();
        });
    return main;
}

// Searches the list for the id that body or setThreadToCurrent stored, stopping at the first
// match. The result carries no extra reference and is null when the calling thread is not listed.
qxThread* qxPthreadThreadManager::getCallingThread()
{
    qxThread* found = nullptr;
    pthread_t self = pthread_self();
    withoutCancellation(
        [&]
        {
            _sema->obtainResourcePseudoBlocking();
            for (int i = 0; i < _threadList->getCount() && !found; ++i)
            {
                auto* t = static_cast<qxPthreadThread*>(_threadList->get(i));
                if (t && pthread_equal((pthread_t)t->_threadID, self))
                    found = t;
            }
            _sema->releaseResource();
        });
    return found;
}

} // namespace Qon::Core
