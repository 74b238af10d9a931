#pragma once

#include <cstdarg>

// The engine's message channel: every error, warning, notice and detail goes through one
// replaceable handler. The C entry points return the handler's answer (kContinue, kDebug,
// kNotAgain, kExit); a site that gets kNotAgain keeps a flag of its own and stays silent.
extern "C"
{
    int qxReportInternalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    int qxReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    int qxReportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    int qxReportDeprecated(const char* format, ...) __attribute__((format(printf, 1, 2)));
    int qxReportNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
    int qxReportInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    int qxReportDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

namespace Qon::Core
{

class qxReportHandler
{
public:
    enum ReportType
    {
        kInternalError = 0,
        kError = 1,
        kWarning = 2,
        kDeprecated = 3,
        kNotice = 4,
        kInfo = 5,
        kDetail = 6
    };
    // Answers of a handler; the same numbers as qxErrorHandler::ReturnType.
    enum Answer
    {
        kContinue = 0,
        kDebug = 1,
        kNotAgain = 2,
        kExit = 3
    };
    enum
    {
        kBufferLength = 4096
    };

    typedef int (*HandlerFunction)(ReportType type, const char* text);

    static int report(ReportType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static int reportVaList(ReportType type, const char* format, va_list args);
    static int defaultReportHandler(ReportType type, const char* text);
    static void setDefaultReportHandlerFunctionLevel(ReportType level);
    // Reads "assertOnErrors" and "defaultReportLevel" of section CORE from the core registry.
    static void checkIniFile();
    static const char* getLabel(int type);
    static void dazCoreExit();

    static HandlerFunction _Handler;
    static int _ReportLevel;
    static bool _AssertOnErrors;
};

// Prints the system's assertion line ("file:line: failed assertion `expr'") and goes on.
void qxAssertFailed(const char* file, int line, const char* expression);

} // namespace Qon::Core

// Case conversion in place and case-insensitive comparison, which the C library here lacks.
void strupr(char* text);
void strlwr(char* text);
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, int count);

#define QX_ASSERT(expression)                                                                                \
    ((expression) ? (void)0 : ::Qon::Core::qxAssertFailed(__FILE__, __LINE__, #expression))
