/*
 * Turns formatted reports into one text line and passes them to a replaceable handler whose answer
 * tells the caller whether to go on or break into the debugger. The extern "C" entry points and
 * report() meet in reportVaList(), which formats and calls _Handler. The default handler filters
 * by _ReportLevel and picks the output stream; checkIniFile() sets that level and the assert flag
 * from the registry. All of this state is static and so shared by the whole process.
 */
#include "engine/core/qxReportHandler.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRegistry.h"

namespace Qon::Core
{

qxReportHandler::HandlerFunction qxReportHandler::_Handler = &qxReportHandler::defaultReportHandler;
int qxReportHandler::_ReportLevel = qxReportHandler::kInfo;
bool qxReportHandler::_AssertOnErrors = true;

// The labels are indexed by report type, so their order must follow the enum, from the most severe
// to kDetail.
const char* qxReportHandler::getLabel(int type)
{
    static const char* const labels[] = {"INTERNAL ERROR", "ERROR", "WARNING", "DEPRECATION",
                                         "NOTICE",         "INFO",  "DETAIL"};
    if (type < 0 || type > kDetail)
        return "UNKNOWN";
    return labels[type];
}

int qxReportHandler::reportVaList(ReportType type, const char* format, va_list args)
{
    // A null handler silences reporting altogether, and the caller is told to continue.
    if (!_Handler)
        return kContinue;
    char buffer[kBufferLength];
    // Text longer than the buffer is cut off and still terminated, so the handler gets a valid
    // string.
    vsnprintf(buffer, sizeof buffer, format, args);
    return _Handler(type, buffer);
}

int qxReportHandler::report(ReportType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int answer = reportVaList(type, format, args);
    va_end(args);
    return answer;
}

int qxReportHandler::defaultReportHandler(ReportType type, const char* text)
{
    // A higher type is less severe: at the default kInfo, details are dropped and everything else
    // passes.
    if (type > _ReportLevel)
        return kContinue;
    if (type <= kDeprecated)
    {
        qxOutput::toStandardError("%s: %s\n", getLabel(type), text);
        // Flushed before returning, so the message is out even if the caller stops on the answer.
        qxOutput::flushStandardError();
        qxOutput::toStandardError("No stack trace available in this build.\n");
        qxOutput::flushStandardError();
        return (_AssertOnErrors && (type == kInternalError || type == kError)) ? kDebug : kContinue;
    }
    qxOutput::toStandardOut("%s: %s\n", getLabel(type), text);
    qxOutput::flushStandardOut();
    return kContinue;
}

void qxReportHandler::setDefaultReportHandlerFunctionLevel(ReportType level)
{
    // The strictest level is kError, so a caller can't switch errors off through this setter.
    _ReportLevel = level == kInternalError ? kError : level;
}

void qxReportHandler::dazCoreExit()
{
    _Handler = &defaultReportHandler;
    _ReportLevel = kInfo;
    qxOutput::setStandardOutFile(nullptr);
    qxOutput::setStandardErrorFile(nullptr);
}

void qxReportHandler::checkIniFile()
{
    qxRegistry* registry = DazCore ? DazCore->_registry : nullptr;
    if (!registry)
        return;
    bool assertOnErrors = true;
    // Section 2 is CORE. Passing false for store keeps these queries from adding keys to the
    // registry.
    registry->getValue(2, "assertOnErrors", assertOnErrors, true, false);
    _AssertOnErrors = assertOnErrors;
    qxStringRef level;
    if (!registry->getValue(2, "defaultReportLevel", level, "", false) || !level.c_str())
        return;
    static const struct
    {
        const char* name;
        int level;
    } levels[] = {{"kDetail", kDetail},
                  {"kInfo", kInfo},
                  {"kNotice", kNotice},
                  {"kWarning", kWarning},
                  {"kError", kError}};
    for (const auto& l : levels)
        if (std::strcmp(level.c_str(), l.name) == 0)
        {
            _ReportLevel = l.level;
            return;
        }
}

// Writes straight to stderr, past the report handler and its level, and then returns: stopping is
// up to the caller.
void qxAssertFailed(const char* file, int line, const char* expression)
{
    fprintf(stderr, "%s:%d: failed assertion `%s'\n", file, line, expression);
    fflush(stderr);
}

} // namespace Qon::Core

using Qon::Core::qxReportHandler;

// A null text is accepted. The cast to unsigned char is needed because toupper() is undefined for
// negative values other than EOF, which a plain char can hold.
void strupr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = (char)std::toupper((unsigned char)*p);
}

void strlwr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = (char)std::tolower((unsigned char)*p);
}

int stricmp(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

// A count of 0 or less compares nothing and gives "equal"; cast to size_t, a negative count would
// become a huge length.
int strnicmp(const char* a, const char* b, int count)
{
    return count <= 0 ? 0 : strncasecmp(a, b, (size_t)count);
}

// A variadic function can't hand its "..." on to another one, so each entry opens its own va_list
// and calls reportVaList() rather than report().
#define QX_REPORT_ENTRY(Name, Type)                                                                          \
    int Name(const char* format, ...)                                                                        \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        int answer = qxReportHandler::reportVaList(Type, format, args);                                      \
        va_end(args);                                                                                        \
        return answer;                                                                                       \
    }

extern "C"
{
    QX_REPORT_ENTRY(qxReportInternalError, qxReportHandler::kInternalError)
    QX_REPORT_ENTRY(qxReportError, qxReportHandler::kError)
    QX_REPORT_ENTRY(qxReportWarning, qxReportHandler::kWarning)
    QX_REPORT_ENTRY(qxReportDeprecated, qxReportHandler::kDeprecated)
    QX_REPORT_ENTRY(qxReportNotice, qxReportHandler::kNotice)
    QX_REPORT_ENTRY(qxReportInfo, qxReportHandler::kInfo)
    QX_REPORT_ENTRY(qxReportDetail, qxReportHandler::kDetail)
}
