/*
 * Opens a program file, learns its length and reads blocks that lie within that length. The open
 * file is held through a reference field, and path, file and length are cleared together by reset.
 * A read that fails prints a message and closes the file, so it must be opened again before the
 * next block. The symbol and dump calls at the end are defaults that fail or do nothing.
 */
#include "engine/core/qxProgramFile.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qxFile.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Core
{

static const qxVoidFunction qxProgramFile_regDependents[] = {&qxFile::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxProgramFile, qxObject, &qxProgramFile::dazRegisterInitialize, nullptr,
                   qxProgramFile_regDependents)

void qxProgramFile::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxProgramFile, _fileName, qxStringMetaField),
        QX_FIELD(qxProgramFile, _file, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Path, file and the class itself are marked as not persistent, so a stored scene carries none
    // of them.
    declared.field(0)->_persistent = false;
    qxObjectRefMetaField* file = declared.as<qxObjectRefMetaField>(1);
    file->_metaObject = qxFile::getClassTypeSafe();
    file->_destruct = true;
    file->_persistent = false;
    declared.complete();
    _Meta->_persistent = false;
}

void qxProgramFile::userDestruct()
{
    if (_file)
        close();
}

const char* qxProgramFile::getPath() const
{
    const char* path = _fileName.c_str();
    return path ? path : "";
}

void qxProgramFile::reset()
{
    _fileName = (const char*)nullptr;
    static_cast<qxObjectRefMetaField*>(k_file)->set(this, nullptr);
    _fileLength = 0;
}

qxResult qxProgramFile::fail(const char* format)
{
    // The message comes before close, because close clears the path that getPath gives.
    qxOutput::toStandardOut(format, getPath());
    qxOutput::flushStandardOut();
    close();
    return Qon::kFailure;
}

qxResult qxProgramFile::open(const char* path)
{
    reset();
    _fileName = path;
    qxFile* file = qxFile::_instantiateFromPool(getMemoryPool());
    if (file)
    {
        file->_fileName = path;
        static_cast<qxObjectRefMetaField*>(k_file)->set(this, file);
        // The field holds its own reference by now, so the creation reference is given back.
        file->release();
    }
    if (!_file || _file->open(qxFile::kReadBinary) != Qon::kSuccess)
    {
        qxOutput::toStandardOut("Unable to open: %s\n", path ? path : "");
        qxOutput::flushStandardOut();
        static_cast<qxObjectRefMetaField*>(k_file)->set(this, nullptr);
        return Qon::kFailure;
    }
    // The length is found by seeking to the end, and the position is then set back to the start.
    // Either seek failing, or a negative position, fails the open.
    long length = -1;
    if (_file->fseek(0, SEEK_END) == 0)
        length = _file->ftell();
    if (length < 0 || _file->fseek(0, SEEK_SET) != 0)
        return fail("Error reading: %s\n");
    _fileLength = (unsigned long)length;
    return Qon::kSuccess;
}

qxResult qxProgramFile::readBlock(unsigned int offset, unsigned int size, void** buffer)
{
    if (!_file || !buffer)
        return Qon::kFailure;
    // The file says where and how much: both are checked against its length first.
    if (offset > _fileLength || _file->fseek((long)offset, SEEK_SET) != 0)
    {
        qxOutput::toStandardOut("Error seeking to offset 0x%x in: %s\n", offset, getPath());
        qxOutput::flushStandardOut();
        close();
        return Qon::kFailure;
    }
    // The offset is known to be at most the length, so this subtraction cannot wrap. With a length
    // of 100, offset 90 and size 20 fail as 20 > 10, while offset 100 with size 0 passes.
    if (size > _fileLength - offset)
        return fail("Error reading: %s\n");
    // A null *buffer asks for memory from the pool, at least one byte so that size 0 also gives a
    // pointer. It stays in *buffer even when the read below fails, and is the caller's from then
    // on.
    if (!*buffer)
    {
        *buffer = getMemoryPool()->malloc(size ? size : 1);
        if (!*buffer)
        {
            qxOutput::toStandardOut("Error allocating buffer size 0x%x in: %s\n", size, getPath());
            qxOutput::flushStandardOut();
            close();
            return Qon::kFailure;
        }
    }
    std::memset(*buffer, 0, size);
    // One item of the full size is asked for, so a short read answers 0 and counts as a failure.
    if (size > 0 && _file->fread(*buffer, (int)size, 1) != 1)
        return fail("Error reading: %s\n");
    return Qon::kSuccess;
}

qxResult qxProgramFile::close()
{
    if (_file)
        _file->close();
    reset();
    return Qon::kSuccess;
}

qxResult qxProgramFile::loadSymbols()
{
    return Qon::kFailure;
}

qxResult qxProgramFile::loadSymbolTable(qxSymbolTable*, bool)
{
    return Qon::kFailure;
}

qxResult qxProgramFile::demangle(const char*, char*, int, int)
{
    return Qon::kFailure;
}

void qxProgramFile::dumpHeader() {}
void qxProgramFile::dumpSectionHeaders() {}
void qxProgramFile::dumpSymbols() {}

} // namespace Qon::Core
