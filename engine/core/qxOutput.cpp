#include "engine/core/qxOutput.h"

#include <cstdio>

namespace Qon::Core
{

bool qxOutput::_PrintfForStdOut = true;
bool qxOutput::_FileForStdOut = true;
bool qxOutput::_FprintfForStdErr = true;
bool qxOutput::_FileForStdErr = true;

int qxOutput::toStandardOutVaList(const char* format, va_list args)
{
    if (!_PrintfForStdOut)
        return 0;
    return vprintf(format, args);
}

int qxOutput::toStandardOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = toStandardOutVaList(format, args);
    va_end(args);
    return result;
}

int qxOutput::toStandardErrorVaList(const char* format, va_list args)
{
    if (!_FprintfForStdErr)
        return 0;
    return vfprintf(stderr, format, args);
}

int qxOutput::toStandardError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = toStandardErrorVaList(format, args);
    va_end(args);
    return result;
}

void qxOutput::flushStandardOut()
{
    fflush(stdout);
}
void qxOutput::flushStandardError()
{
    fflush(stderr);
}

} // namespace Qon::Core
