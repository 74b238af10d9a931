/*
 * Defines the engine's thread interface, its POSIX implementation and the manager that lists
 * running threads. A caller sets the function and argument, calls activate(), and then waits with
 * getFunctionResult() or join(); the POSIX class refuses new settings while a run is active. Each
 * run holds a reference to its thread object, so the object outlives the caller's interest until
 * the run ends. The manager's list itself counts no references, and the static helpers of qxThread
 * use the manager to find the current thread or the platform's implementation.
 */
#pragma once

#include <pthread.h>

#include "engine/core/qxObjectList.h"

namespace Qon::Core
{

class qxSemaphore;
class qxMetaEnum;

// An engine thread with its function, argument, stack and result. Creating the abstract class
// yields the POSIX implementation.
class qxThread : public qxNamedObject
{
    QX_DECLARE_CLASS(qxThread)
public:
    enum Type
    {
        kUser = 0,
        kSystem = 1
    };
    enum Scope
    {
        kLocal = 0,
        kGlobal = 1,
        kGlobalBound = 2
    };
    enum State
    {
        kJoinable = 0,
        kUnJoinable = 1
    };
    // Values rise with urgency from 0 to 255, and kNormal, at 128, is the default given to the
    // field at registration.
    enum Priority
    {
        kFirst = 0,
        kLow = 50,
        kNormal = 128,
        kHigh = 200,
        kUrgent = 255,
        kLast = 255
    };
    // On POSIX, kImmediate selects asynchronous cancellation, which may strike at any instruction.
    // With kDeferred a stop takes effect at cancellation points, for example in
    // internalCheckForStop().
    enum StopType
    {
        kImmediate = 0,
        kDeferred = 1
    };
    typedef void* (*Function)(void*);

    qxThread() {}
    void userConstruct() override;
    void userDestruct() override;

    virtual bool isEqual(qxThread* other) = 0;
    virtual qxResult join(qxThread* other) = 0;
    virtual qxResult internalSleep(unsigned long long nanoseconds) = 0;
    virtual void internalExitThread(void* result) = 0;
    // Operations a platform may lack fail by default, so callers must check the result.
    // qxPthreadThread overrides none of the wakeup, suspend, resume or relative priority calls,
    // and they return kFailure there.
    virtual qxResult wakeup() { return Qon::kFailure; }
    virtual qxResult wakeupFromInterruptHandler() { return Qon::kFailure; }
    virtual void yield() = 0;
    virtual qxResult activate() = 0;
    virtual qxResult deactivate() = 0;
    virtual bool isActive() const = 0;
    virtual qxResult setFunction(Function function);
    // The function is stored as a plain pointer so that it can be described as a raw reference
    // field. It must be cast back to exactly this signature before it is called.
    virtual Function getFunction() const { return reinterpret_cast<Function>(_function); }
    virtual qxResult setFunctionArgument(void* arg);
    virtual void* getFunctionArgument() const { return _arg; }
    virtual qxResult setStack(void* memory, unsigned int size);
    virtual void* getStack() const { return _stack; }
    virtual qxResult createStack(unsigned int size);
    virtual unsigned int getStackSize() const { return _stackSize; }
    // A null result is allowed and turns the call into a pure wait or test for the end of the run,
    // which is how qxSoftwareAlarm uses it.
    virtual qxResult getFunctionResult(bool block, void** result) = 0;
    // Bytes, passed by createStack to the aligned allocator. It concerns the object's own block,
    // not the stack the system makes for a POSIX thread.
    virtual unsigned int getRequiredStackAlignment() const { return 4; }
    virtual unsigned int getRequiredStackSizeDivisibility() const { return 1; }
    virtual qxResult stop() = 0;
    virtual qxResult stopFromInterruptHandler() { return stop(); }
    virtual qxResult suspend() { return Qon::kFailure; }
    virtual qxResult suspendFromInterruptHandler() { return Qon::kFailure; }
    virtual qxResult resume() { return Qon::kFailure; }
    virtual qxResult resumeFromInterruptHandler() { return Qon::kFailure; }
    virtual qxResult setPriority(Priority priority);
    virtual qxResult setPriorityFromInterruptHandler(Priority priority);
    virtual qxResult setPriorityMoreThan(qxThread*) { return Qon::kFailure; }
    virtual qxResult setPriorityLessThan(qxThread*) { return Qon::kFailure; }
    virtual qxResult setPriorityBetween(qxThread*, qxThread*) { return Qon::kFailure; }
    virtual void setThreadToCurrent() = 0;
    virtual void internalSetStopType(StopType type) = 0;
    virtual void internalCheckForStop() = 0;

    // These three are plain stores that work at any time, unlike the function and stack setters,
    // which the POSIX class refuses during a run.
    void setState(State state) { _state = state; }
    void setType(Type type) { _type = type; }
    void setScope(Scope scope) { _scope = scope; }
    Priority getPriority() const { return (Priority)_priority; }

    static qxMetaEnum* getTypeMetaEnum();
    static qxMetaEnum* getScopeMetaEnum();
    static qxMetaEnum* getStateMetaEnum();
    static qxMetaEnum* getPriorityMetaEnum();
    static qxMetaEnum* getStopTypeMetaEnum();
    static qxMetaEnum* Type_Meta;
    static qxMetaEnum* Scope_Meta;
    static qxMetaEnum* State_Meta;
    static qxMetaEnum* Priority_Meta;
    static qxMetaEnum* StopType_Meta;

    static qxThread* getCallingThread();
    static void sleepCallingThread(unsigned long long nanoseconds);
    static void checkForStopInCallingThread();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_priority = nullptr;
    static inline qxMetaField* k_type = nullptr;
    static inline qxMetaField* k_scope = nullptr;
    static inline qxMetaField* k_state = nullptr;
    static inline qxMetaField* k_arg = nullptr;
    static inline qxMetaField* k_stack = nullptr;
    static inline qxMetaField* k_stackSize = nullptr;
    static inline qxMetaField* k_function = nullptr;
    static inline qxMetaField* k_isMaster = nullptr;
    static inline qxMetaField* k_userStack = nullptr;

    int _type;
    int _scope;
    int _state;
    int _priority;
    void* _arg;
    // Owned by the object while _userStack is false, borrowed from the caller of setStack while it
    // is true. Change the two together, as freeOwnStack trusts the flag.
    void* _stack;
    unsigned int _stackSize;
    void* _function;
    // Marks the object that stands for the engine's starting thread. Stopping, exiting and the
    // join at destruction all skip such an object.
    bool _isMaster;
    bool _userStack;

protected:
    void freeOwnStack();
};

// A POSIX thread. Linux needs stacks of at least PTHREAD_STACK_MIN and aligned to its own rules,
// so the system thread runs on a stack the system makes, at least as large as the one asked for;
// the stack memory of the object stays the caller's to use or inspect.
class qxPthreadThread : public qxThread
{
    QX_DECLARE_CLASS(qxPthreadThread)
public:
    enum : unsigned int
    {
        // A floor in bytes for the system thread's stack only; _stackSize is not raised to it.
        kMinimumSystemStack = 256 * 1024
    };

    qxPthreadThread() {}
    void userConstruct() override;
    void userDestruct() override;

    bool isEqual(qxThread* other) override;
    qxResult join(qxThread* other) override;
    qxResult internalSleep(unsigned long long nanoseconds) override;
    void internalExitThread(void* result) override;
    void yield() override;
    qxResult activate() override;
    qxResult deactivate() override;
    bool isActive() const override { return _isActive; }
    qxResult setFunction(Function function) override;
    qxResult setFunctionArgument(void* arg) override;
    qxResult setStack(void* memory, unsigned int size) override;
    qxResult createStack(unsigned int size) override;
    qxResult getFunctionResult(bool block, void** result) override;
    qxResult stop() override;
    qxResult setPriority(Priority) override { return Qon::kFailure; }
    qxResult setPriorityFromInterruptHandler(Priority) override { return Qon::kFailure; }
    void setThreadToCurrent() override;
    void internalSetStopType(StopType type) override;
    void internalCheckForStop() override;

    pthread_t getThreadID();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_threadIDLock = nullptr;
    static inline qxMetaField* k_threadDoneSema = nullptr;
    static inline qxMetaField* k_result = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_threadID = nullptr;

    // Guards the start and the cancelling of a run, so that the id is not handed out or cancelled
    // halfway through a start.
    qxSemaphore* _threadIDLock;
    // Has no units while a run is under way and gains one when it ends. activate() rebuilds it for
    // each run.
    qxSemaphore* _threadDoneSema;
    // The last value a function returned or passed to internalExitThread(). A cancelled run leaves
    // it as it was.
    void* _result;
    // True from just before the system thread is created until its cleanup handler or stop()
    // clears it. It is separate from _joinPending: a run that has ended is inactive but may still
    // need a join.
    bool _isActive;
    unsigned long long _threadID; // the pthread_t

    // A run whose system thread has not been joined yet (not a described field).
    bool _joinPending = false;
    // Set by the first start and kept from then on. It lets getFunctionResult() fail at once for a
    // thread that never ran, where a blocking wait would have no run to signal it.
    bool _everActivated = false;

private:
    // Static because pthread_create and pthread_cleanup_push take plain function pointers; the
    // object travels as the argument.
    static void* body(void* self);
    static void removeThreadFromSystem(void* self);
    // Reads the field without taking _threadIDLock, so that stop() and getThreadID() can call it
    // while they hold the lock.
    pthread_t id() const { return (pthread_t)_threadID; }
};

// The first list type is built on the counting list and the second on the non-counting one. The
// manager uses the second, which is why addThread() takes a reference by hand.
QX_DECLARE_OBJECT_LIST(qxThreadList, qxTObjectList, qxThread)
QX_DECLARE_OBJECT_LIST(qxNonRefCountedThreadList, qxTNonRefCountedObjectList, qxThread)

// Knows every running engine thread; one per process, made when the class registers, with an
// object standing for the thread that started the engine.
class qxThreadManager : public qxObject
{
    QX_DECLARE_CLASS(qxThreadManager)
public:
    qxThreadManager() {}
    void userConstruct() override;

    // Left to the platform class because matching a thread needs the platform's own id.
    virtual qxThread* getCallingThread() = 0;
    virtual void addThread(qxThread* thread);
    virtual void removeThread(qxThread* thread);
    // Includes the object for the engine's starting thread, so the count is 1 when that is the
    // only one running.
    int getThreadCount();
    qxThread* getMainThread();

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void classDestructor();
    static inline qxMetaField* k_threadList = nullptr;
    static inline qxMetaField* k_sema = nullptr;
    // Null before registration and again after classDestructor(), so users outside the manager
    // test it first.
    static qxThreadManager* _ThreadManager;

    // Read and changed only while _sema is held. Entry 0 is taken to be the engine's starting
    // thread.
    qxNonRefCountedThreadList* _threadList;
    qxSemaphore* _sema;
};

class qxPthreadThreadManager : public qxThreadManager
{
    QX_DECLARE_CLASS(qxPthreadThreadManager)
public:
    qxPthreadThreadManager() {}
    qxThread* getCallingThread() override;
    static void dazRegisterInitialize();
};

} // namespace Qon::Core
