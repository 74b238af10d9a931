/*
 * Implements a stopwatch in nanoseconds and an alarm that calls a function after a delay. The
 * stopwatch banks the time of finished spans and, while running, adds the span since the last
 * start, with all readings coming from one replaceable clock function. The alarm passes itself to
 * its own thread, which sleeps, checks for a stop, calls the user's function and keeps the result
 * in the alarm. Waiting for that result goes through the thread's join and done semaphore.
 */
#include "engine/core/qxTimer.h"

#include <sys/time.h>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxThread.h"

namespace Qon::Core
{

// ---- qxTimer

qxTimer* qxTimer::_GlobalTimer = nullptr;

QX_IMPLEMENT_ABSTRACT_CLASS(qxTimer, qxObject, &qxTimer::dazRegisterInitialize, nullptr, nullptr)

void qxTimer::dazRegisterInitialize()
{
    _Meta->_abstractProxy = &qxLongTimer::getClassMetaSafe;
}

double qxTimer::getDoubleFromLong(long long nanoseconds)
{
    // Whole seconds and the remainder are converted apart, so the integer division is exact before
    // any rounding. For example 2500000000 gives 2 + 500000000 / 1000000000.0 = 2.5.
    return (double)(nanoseconds / 1000000000LL) + (double)(nanoseconds % 1000000000LL) / 1000000000.0;
}

// ---- qxLongTimer

QX_IMPLEMENT_ABSTRACT_CLASS(qxLongTimer, qxTimer, &qxLongTimer::dazRegisterInitialize, nullptr, nullptr)

void qxLongTimer::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLongTimer, _startTime, qxLongMetaField),
        QX_FIELD(qxLongTimer, _additionalTime, qxLongMetaField),
        QX_FIELD(qxLongTimer, _resetTime, qxLongMetaField),
        QX_FIELD(qxLongTimer, _isStopped, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Index 3 is _isStopped: a new timer stands still until it is started.
    declared.as<qxBoolMetaField>(3)->setDefault(true);
    declared.complete();
    _Meta->_abstractProxy = &qxMacosLongTimer::getClassMetaSafe;
}

long long qxLongTimer::getTimeAsLong()
{
    // With 3 s banked, a start at 10 s and a clock at 12 s, a running timer reads 3 + (12 - 10) =
    // 5 s, while a stopped one reads 3 s.
    return _isStopped ? _additionalTime : _additionalTime + (getTimeOfDay() - _startTime);
}

void qxLongTimer::start()
{
    // A second start must not move _startTime, or the time since the first one would be lost.
    if (!_isStopped)
        return;
    _isStopped = false;
    _startTime = getTimeOfDay();
}

void qxLongTimer::stop()
{
    if (_isStopped)
        return;
    // Banks the current span. The check above matters here: a repeated stop would add the time
    // since the same start once more.
    _additionalTime += getTimeOfDay() - _startTime;
    _isStopped = true;
}

void qxLongTimer::reset()
{
    // Keeps the timer running or stopped as it was. A running one begins a new span now; a stopped
    // one needs no start time, because start() sets it.
    _additionalTime = _resetTime;
    if (!_isStopped)
        _startTime = getTimeOfDay();
}

void qxLongTimer::resetAndStop()
{
    _isStopped = true;
    _additionalTime = _resetTime;
}

void qxLongTimer::resetAndStart()
{
    _isStopped = false;
    _additionalTime = _resetTime;
    _startTime = getTimeOfDay();
}

void qxLongTimer::setResetTime(double seconds)
{
    // The cast selects the overload that takes nanoseconds; without it the product is a double and
    // the method would call itself without end. 1.5 becomes 1500000000, and any fraction of a
    // nanosecond is cut off.
    setResetTime((long long)(seconds * 1000000000.0));
}

// ---- qxMacosLongTimer

qxMacosLongTimer::ClockFunction qxMacosLongTimer::_Clock = &qxMacosLongTimer::systemTimeOfDay;

QX_IMPLEMENT_CLASS(qxMacosLongTimer, qxLongTimer, nullptr, nullptr, nullptr)

long long qxMacosLongTimer::systemTimeOfDay()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // Widened to 64 bits before multiplying, so the product does not overflow a 32-bit type. 12 s
    // and 34 microseconds give 12000034000.
    return (long long)now.tv_sec * 1000000000LL + (long long)now.tv_usec * 1000LL;
}

void qxMacosLongTimer::setClockFunction(ClockFunction clock)
{
    // Takes effect at once for running timers too. Their _startTime came from the earlier clock,
    // so swap clocks before starting or resetting the timers to be measured.
    _Clock = clock ? clock : &qxMacosLongTimer::systemTimeOfDay;
}

long long qxMacosLongTimer::getTimeOfDay()
{
    return _Clock();
}

long long qxMacosLongTimer::getResolutionAsLong()
{
    // Shared by all timers: the warning comes with each call until the report handler answers
    // kNotAgain, and then stays off for the rest of the process.
    static bool silenced = false;
    if (!silenced &&
        qxReportWarning(
            "## qxMacosLongTimer::getResolutionAsLong returning hardcoded value. Unimplemented!") ==
            qxReportHandler::kNotAgain)
        silenced = true;
    // In nanoseconds, equal to the one-microsecond step of the values gettimeofday delivers.
    return 1000;
}

// ---- qxAlarm

QX_IMPLEMENT_ABSTRACT_CLASS(qxAlarm, qxObject, &qxAlarm::dazRegisterInitialize, nullptr, nullptr)

void qxAlarm::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAlarm, _seconds, qxUnsignedLongMetaField),
        QX_FIELD(qxAlarm, _function, qxRawRefMetaField),
        QX_FIELD(qxAlarm, _arg, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
    _Meta->_abstractProxy = &qxSoftwareAlarm::getClassMetaSafe;
}

// ---- qxSoftwareAlarm

static const qxVoidFunction qxSoftwareAlarm_regDependents[] = {&qxThread::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxSoftwareAlarm, qxAlarm, &qxSoftwareAlarm::dazRegisterInitialize, nullptr,
                   qxSoftwareAlarm_regDependents)

void qxSoftwareAlarm::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSoftwareAlarm, _thread, qxObjectRefMetaField),
        QX_FIELD(qxSoftwareAlarm, _result, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* thread = declared.as<qxObjectRefMetaField>(0);
    thread->_metaObject = qxThread::getClassTypeSafe();
    thread->_construct = true;
    thread->_destruct = true;
    declared.complete();
    _Meta->_writeProxy = &qxAlarm::getClassMetaSafe;
}

void qxSoftwareAlarm::userConstruct()
{
    if (!_thread)
        return;
    // The thread runs body, not the user's function. That one stays in the alarm and is read only
    // after the delay, so it can still be set after construction.
    _thread->setFunction(&qxSoftwareAlarm::body);
    _thread->setFunctionArgument(this);
}

void* qxSoftwareAlarm::body(void* self)
{
    auto* alarm = static_cast<qxSoftwareAlarm*>(self);
    qxThread::sleepCallingThread(alarm->_seconds);
    // A stop that arrived during the delay ends the thread here, before the user's function is
    // called.
    qxThread::checkForStopInCallingThread();
    // Without a function the alarm is a pure delay, and _result keeps its earlier value.
    if (alarm->_function)
        alarm->_result = reinterpret_cast<Function>(alarm->_function)(alarm->_arg);
    return alarm->_result;
}

qxResult qxSoftwareAlarm::activate()
{
    return _thread ? _thread->activate() : Qon::kFailure;
}

qxResult qxSoftwareAlarm::deactivate()
{
    return _thread ? _thread->deactivate() : Qon::kFailure;
}

bool qxSoftwareAlarm::isActive()
{
    return _thread && _thread->isActive();
}

qxResult qxSoftwareAlarm::getFunctionResult(bool block, void** result)
{
    if (!_thread)
        return Qon::kFailure;
    // Joining first also reaps the system thread. The outcome is ignored because the call below
    // waits on the done semaphore anyway, for instance when another caller has already joined.
    if (_thread->isActive() && block)
        _thread->join(_thread);
    // Null is passed because only the end of the run matters here; the value handed out is the
    // alarm's own _result.
    if (_thread->getFunctionResult(block, nullptr) != Qon::kSuccess)
        return Qon::kFailure;
    if (result)
        *result = _result;
    return Qon::kSuccess;
}

} // namespace Qon::Core
