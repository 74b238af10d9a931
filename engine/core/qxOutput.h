#pragma once

#include <cstdarg>

namespace Qon::Core
{

class qxFile;

// The engine's standard output and standard error. Both go to the process's stdout and stderr;
// a redirect file (a qxFile) can be set once files exist in the engine.
class qxOutput
{
public:
    enum
    {
        _BufferLength = 4096
    };

    static int toStandardOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int toStandardOutVaList(const char* format, va_list args);
    static int toStandardError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int toStandardErrorVaList(const char* format, va_list args);
    static void flushStandardOut();
    static void flushStandardError();
    // A file that receives the engine's output (null ends the redirection); the output holds a
    // reference to it.
    static void setStandardOutFile(qxFile* file);
    static void setStandardErrorFile(qxFile* file);

    static qxFile* _StdOut;
    static qxFile* _StdErr;

    static bool _PrintfForStdOut;
    static bool _FileForStdOut;
    static bool _FprintfForStdErr;
    static bool _FileForStdErr;
};

} // namespace Qon::Core
