/*
 * Declares the process-wide object through which code reports errors and warnings with
 * printf-style text and gets a ReturnType value back as an int.
 */
#pragma once

#include <cstdarg>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxMetaEnum;

// The object form of the report channel: one object per process, made when the class registers.
class qxErrorHandler : public qxObject
{
    QX_DECLARE_CLASS(qxErrorHandler)
public:
    // These numbers are cast straight to qxReportHandler::ReportType, so both enums must keep the
    // same values.
    enum ErrorType
    {
        kInternalError = 0,
        kError = 1,
        kWarning = 2
    };
    enum ReturnType
    {
        kContinue = 0,
        kDebug = 1,
        kNotAgain = 2,
        kExit = 3
    };

    qxErrorHandler() {}

    static qxErrorHandler* getErrorHandler();
    // The hidden this pointer counts as argument 1, so the format is argument 2 and its values
    // start at 3.
    int reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int reportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int reportInternalError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static qxMetaEnum* getErrorTypeMetaEnum();
    static qxMetaEnum* getReturnTypeMetaEnum();

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void classDestructor();

    static qxErrorHandler* _Handler;
    static bool _Unregistered;
    static qxMetaEnum* ErrorType_Meta;
    static qxMetaEnum* ReturnType_Meta;

private:
    static int internalErrorHandling(int type, const char* format, va_list args);
};

} // namespace Qon::Core
