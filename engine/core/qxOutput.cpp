/*
 * Sends formatted text to the engine's standard output and standard error. For each of the two, an
 * optional file and two flags choose the path: with a file set and its flag on, text goes through
 * a fixed buffer to the file and then, if printing is on, to the stream. Otherwise it is printed
 * straight to the stream, or dropped when printing is off.
 */
#include "engine/core/qxOutput.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qxFile.h"

namespace Qon::Core
{

bool qxOutput::_PrintfForStdOut = true;
bool qxOutput::_FileForStdOut = true;
bool qxOutput::_FprintfForStdErr = true;
bool qxOutput::_FileForStdErr = true;
qxFile* qxOutput::_StdOut = nullptr;
qxFile* qxOutput::_StdErr = nullptr;

namespace
{

// Formats into the 4096-byte buffer (longer text is cut), writes it to the file and, when asked,
// to the process's own stream too.
int toFile(qxFile* file, bool alsoPrint, FILE* stream, const char* format, va_list args)
{
    char buffer[qxOutput::_BufferLength];
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return n;
    // vsnprintf answers the length of the uncut text, so the stored length is measured: 5000
    // characters give n = 5000 but 4095 bytes here.
    int length = (int)std::strlen(buffer);
    int result = file->fwrite(buffer, 1, length);
    // With printing on, the caller gets the result of the stream, not that of the file.
    if (alsoPrint)
        result = fputs(buffer, stream);
    return result;
}

void hold(qxFile*& slot, qxFile* file)
{
    // The new file is referenced before the old one is released, so setting the same file again
    // cannot drop its last reference.
    if (file)
        file->ref();
    qxFile* old = slot;
    slot = file;
    if (old)
        old->release();
}

} // namespace

void qxOutput::setStandardOutFile(qxFile* file)
{
    hold(_StdOut, file);
}

void qxOutput::setStandardErrorFile(qxFile* file)
{
    hold(_StdErr, file);
}

int qxOutput::toStandardOutVaList(const char* format, va_list args)
{
    if (_StdOut && _FileForStdOut)
        return toFile(_StdOut, _PrintfForStdOut, stdout, format, args);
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
    if (_StdErr && _FileForStdErr)
        return toFile(_StdErr, _FprintfForStdErr, stderr, format, args);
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
    if (_StdOut)
        _StdOut->fflush();
    fflush(stdout);
}
void qxOutput::flushStandardError()
{
    if (_StdErr)
        _StdErr->fflush();
    fflush(stderr);
}

} // namespace Qon::Core
