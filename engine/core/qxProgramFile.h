#pragma once

#include "engine/core/qxFile.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Core
{

class qxSymbolTable;

// The abstract reader of a program file on disk. Every failure prints its message with the path
// to standard output, closes the file and answers kFailure.
class qxProgramFile : public qxObject
{
    QX_DECLARE_CLASS(qxProgramFile)
public:
    qxProgramFile() {}

    void userDestruct() override;

    virtual void reset();
    virtual qxResult open(const char* path);
    virtual qxResult close();
    virtual qxResult readBlock(unsigned int offset, unsigned int size, void** buffer);
    virtual qxResult loadSymbols();
    virtual qxResult loadSymbolTable(qxSymbolTable* table, bool functionsOnly);
    virtual qxResult demangle(const char* name, char* buffer, int length, int unused);
    virtual void dumpHeader();
    virtual void dumpSectionHeaders();
    virtual void dumpSymbols();

    // Bytes in the open file (0 when closed): nothing is read past it.
    unsigned long getFileLength() const { return _fileLength; }
    const char* getPath() const;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_fileName = nullptr;
    static inline qxMetaField* k_file = nullptr;

    qxStringRef _fileName;
    qxFile* _file;

protected:
    // Prints one failure message with the path, flushes and closes.
    qxResult fail(const char* format);

    unsigned long _fileLength = 0;
};

} // namespace Qon::Core
