/*
 * Formats printf-style reports, hands them to the callback held by qxReportHandler and returns its
 * answer to the reporter. The three report methods differ in the type they pass on;
 * internalErrorHandling builds the text and makes the call. One shared object is made at class
 * registration, or on the first request through getErrorHandler, and classDestructor releases it.
 * From then on _Unregistered keeps a new one from being made.
 */
#include "engine/core/qxErrorHandler.h"

#include <cstdio>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxSystemMemory.h"

namespace Qon::Core
{

qxErrorHandler* qxErrorHandler::_Handler = nullptr;
bool qxErrorHandler::_Unregistered = false;
qxMetaEnum* qxErrorHandler::ErrorType_Meta = nullptr;
qxMetaEnum* qxErrorHandler::ReturnType_Meta = nullptr;

QX_IMPLEMENT_CLASS(qxErrorHandler, qxObject, &qxErrorHandler::dazRegisterInitialize,
                   &qxErrorHandler::dazRegisterUser, nullptr)

void qxErrorHandler::dazRegisterInitialize()
{
    qxMetaObject::registerClassDestructor(&qxErrorHandler::classDestructor);
}

void qxErrorHandler::dazRegisterUser()
{
    // An existing object is kept, so running the registration again neither leaks it nor swaps it
    // under its users.
    if (!_Unregistered && !_Handler)
        _Handler = static_cast<qxErrorHandler*>(_Meta->createInstance());
}

void qxErrorHandler::classDestructor()
{
    if (_Handler)
        _Handler->release();
    _Handler = nullptr;
    _Unregistered = true;
}

qxErrorHandler* qxErrorHandler::getErrorHandler()
{
    // Asking for the class type is relied on to run the registration, which fills _Handler. After
    // classDestructor the result is null.
    if (!_Handler && !_Unregistered)
        getClassTypeSafe();
    return _Handler;
}

qxMetaEnum* qxErrorHandler::getErrorTypeMetaEnum()
{
    static const char* const names[] = {"kInternalError", "kError", "kWarning"};
    static const int values[] = {kInternalError, kError, kWarning};
    return qxMetaEnum::getOrCreate(&ErrorType_Meta, "ErrorType", names, values, 3);
}

qxMetaEnum* qxErrorHandler::getReturnTypeMetaEnum()
{
    static const char* const names[] = {"kContinue", "kDebug", "kNotAgain", "kExit"};
    static const int values[] = {kContinue, kDebug, kNotAgain, kExit};
    return qxMetaEnum::getOrCreate(&ReturnType_Meta, "ReturnType", names, values, 4);
}

// The text buffer comes from system memory, so that reporting works when the pools cannot.
int qxErrorHandler::internalErrorHandling(int type, const char* format, va_list args)
{
    // With no callback installed there is no one to answer, so the report is dropped and the
    // reporter is told to go on.
    if (!qxReportHandler::_Handler)
        return kContinue;
    qxSystemMemory* system = qxSystemMemoryStartup();
    char* buffer =
        system ? static_cast<char*>(system->systemMalloc(qxReportHandler::kBufferLength)) : nullptr;
    if (!buffer)
    {
        qxOutput::toStandardError("OUT OF MEMORY: qxErrorHandler::internalErrorHandling().\n");
        qxOutput::flushStandardError();
        return kDebug;
    }
    // Longer text is cut to kBufferLength - 1 characters plus the closing zero. The buffer is
    // freed right after the call, so a callback that wants to keep the text must copy it.
    vsnprintf(buffer, qxReportHandler::kBufferLength, format, args);
    int answer = qxReportHandler::_Handler((qxReportHandler::ReportType)type, buffer);
    system->systemFree(buffer);
    return answer;
}

// The va_list has to be started and ended in the function that has the variable arguments, so the
// three entry points share this body.
#define QX_ERROR_HANDLER_ENTRY(Name, Type)                                                                   \
    int qxErrorHandler::Name(const char* format, ...)                                                        \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        int answer = internalErrorHandling(Type, format, args);                                              \
        va_end(args);                                                                                        \
        return answer;                                                                                       \
    }

QX_ERROR_HANDLER_ENTRY(reportError, kError)
QX_ERROR_HANDLER_ENTRY(reportWarning, kWarning)
QX_ERROR_HANDLER_ENTRY(reportInternalError, kInternalError)

} // namespace Qon::Core
