/*
 * Defines a stopwatch and a delayed function call, each as an abstract class with a concrete one
 * behind it. The stopwatch layers split the work: qxTimer is the interface, qxLongTimer does the
 * arithmetic on 64-bit nanoseconds, and qxMacosLongTimer supplies the clock. An alarm is given a
 * delay and a function, then activated; qxSoftwareAlarm carries it out on a thread and keeps the
 * result for getFunctionResult().
 */
#pragma once

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxThread;

// The engine's stopwatch in 64-bit nanoseconds. Creating the abstract class yields a
// qxMacosLongTimer.
class qxTimer : public qxObject
{
    QX_DECLARE_CLASS(qxTimer)
public:
    qxTimer() {}

    virtual double getResolutionAsDouble() = 0;
    virtual long long getResolutionAsLong() = 0;
    virtual double getTimeAsDouble() = 0;
    virtual long long getTimeAsLong() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void reset() = 0;
    virtual void resetAndStop() = 0;
    virtual void resetAndStart() = 0;
    // The overloads differ in unit as well as type: 2.0 means two seconds, 2LL two nanoseconds. A
    // plain int is ambiguous between them and does not compile.
    virtual void setResetTime(double seconds) = 0;
    virtual void setResetTime(long long nanoseconds) = 0;
    virtual double getResetTimeAsDouble() = 0;
    virtual long long getResetTimeAsLong() = 0;
    virtual bool isStopped() = 0;

    static double getDoubleFromLong(long long nanoseconds);

    static void dazRegisterInitialize();
    static qxTimer* _GlobalTimer;
};

class qxLongTimer : public qxTimer
{
    QX_DECLARE_CLASS(qxLongTimer)
public:
    qxLongTimer() {}

    // Supplies nanoseconds from any fixed origin, since only differences between two readings are
    // used.
    virtual long long getTimeOfDay() = 0;

    double getResolutionAsDouble() override { return getDoubleFromLong(getResolutionAsLong()); }
    double getTimeAsDouble() override { return getDoubleFromLong(getTimeAsLong()); }
    long long getTimeAsLong() override;
    void start() override;
    void stop() override;
    void reset() override;
    void resetAndStop() override;
    void resetAndStart() override;
    void setResetTime(double seconds) override;
    // Changes what the next reset loads; the current reading stays as it is.
    void setResetTime(long long nanoseconds) override { _resetTime = nanoseconds; }
    double getResetTimeAsDouble() override { return getDoubleFromLong(_resetTime); }
    long long getResetTimeAsLong() override { return _resetTime; }
    bool isStopped() override { return _isStopped; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_startTime = nullptr;
    static inline qxMetaField* k_additionalTime = nullptr;
    static inline qxMetaField* k_resetTime = nullptr;
    static inline qxMetaField* k_isStopped = nullptr;

    // Clock reading at the start of the current span. It has no meaning while the timer is
    // stopped.
    long long _startTime;
    // Time gathered before the current span, and the whole reading while stopped.
    long long _additionalTime;
    // The reading a reset goes back to. A value other than zero gives the timer a head start.
    long long _resetTime;
    bool _isStopped;
};

// Time of day from the system clock. Every timer reads the one clock function, which tests may
// replace (null restores the system clock).
class qxMacosLongTimer : public qxLongTimer
{
    QX_DECLARE_CLASS(qxMacosLongTimer)
public:
    typedef long long (*ClockFunction)();

    qxMacosLongTimer() {}

    long long getTimeOfDay() override;
    long long getResolutionAsLong() override;

    static long long systemTimeOfDay();
    static void setClockFunction(ClockFunction clock);

    // setClockFunction() puts the system clock in place of null, so getTimeOfDay() can call
    // through it without a test.
    static ClockFunction _Clock;
};

// Runs a function once, after a delay, on a thread of its own. Creating the abstract class
// yields a qxSoftwareAlarm.
class qxAlarm : public qxObject
{
    QX_DECLARE_CLASS(qxAlarm)
public:
    typedef void* (*Function)(void*);

    qxAlarm() {}

    virtual qxResult getFunctionResult(bool block, void** result) = 0;
    virtual qxResult activate() = 0;
    virtual qxResult deactivate() = 0;
    virtual bool isActive() = 0;

    // The thread reads the delay as its sleep begins, so a change made later counts only for the
    // next activation.
    void setDelay(unsigned long long nanoseconds) { _seconds = nanoseconds; }
    // The argument is kept as a bare pointer; what it points to must still be alive when the delay
    // has passed and the function runs.
    void setFunction(Function function, void* arg)
    {
        _function = reinterpret_cast<void*>(function);
        _arg = arg;
    }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_seconds = nullptr;
    static inline qxMetaField* k_function = nullptr;
    static inline qxMetaField* k_arg = nullptr;

    unsigned long long _seconds; // the delay, in nanoseconds
    void* _function;
    void* _arg;
};

// Lends the alarm its thread's life cycle: the alarm counts as active through both the delay and
// the function, and deactivating it asks that thread to stop.
class qxSoftwareAlarm : public qxAlarm
{
    QX_DECLARE_CLASS(qxSoftwareAlarm)
public:
    qxSoftwareAlarm() {}
    void userConstruct() override;

    qxResult getFunctionResult(bool block, void** result) override;
    qxResult activate() override;
    qxResult deactivate() override;
    bool isActive() override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_thread = nullptr;
    static inline qxMetaField* k_result = nullptr;

    // May be null, in which case activating, deactivating and fetching the result fail and
    // isActive() is false.
    qxThread* _thread;
    // Written by the alarm's thread after the function returns. A run stopped during the delay
    // leaves the previous value.
    void* _result;

private:
    static void* body(void* self);
};

} // namespace Qon::Core
