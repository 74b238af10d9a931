/*
 * Implements files and folders behind common base classes: qxFile holds the helpers for names and
 * the search path, qxStandardFile works on stdio streams, and qxMemoryFile reads registered bytes
 * or writes into a byte list. A standard file is looked up through the comma-separated search
 * path, which is shared by the whole process. Memory files are found by name in the static list
 * _Entries, guarded by _EntriesLock and created when the class is registered. open picks the mode
 * and fills _fileHandle, the other calls depend on that state, and close clears it. Folders join
 * paths and list directory contents by kind.
 */
#include "engine/core/qxFile.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSemaphore.h"

namespace Qon::Core
{

namespace
{
// The search path: made on first use with ".", dropped by setSearchPath(null).
std::string searchPath;
bool searchPathMade = false;
} // namespace

// The text is measured by length and need not end in a zero. The extension may be given with or
// without its dot, and case is ignored: for "a.PNG" with length 5 and ".png", n is 3, text[1] is
// the dot and the last three characters match.
bool checkFileExtension(const char* text, int length, const char* extension)
{
    if (!text || !extension)
        return false;
    if (extension[0] == '.')
        ++extension;
    int n = (int)std::strlen(extension);
    if (length < n + 1 || text[length - n - 1] != '.')
        return false;
    return strncasecmp(text + length - n, extension, (size_t)n) == 0;
}

// ---- qxFile

QX_IMPLEMENT_ABSTRACT_CLASS(qxFile, qxNamedObject, &qxFile::dazRegisterInitialize, nullptr, nullptr)

void qxFile::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxFile, _fileName, qxStringMetaField),
        QX_FIELD(qxFile, _readMode, qxEnumMetaField),
        QX_FIELD(qxFile, _openMode, qxEnumMetaField),
        QX_FIELD(qxFile, _fileHandle, qxRawRefMetaField),
        QX_FIELD(qxFile, _optimalReadChunkSize, qxIntMetaField),
        QX_FIELD(qxFile, _optimalWriteChunkSize, qxIntMetaField),
        QX_FIELD(qxFile, _pageSize, qxIntMetaField),
        QX_FIELD(qxFile, _completeFilename, qxStringMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxStringMetaField>(0)->setDefault("DefaultFileName");
    // The handle and the completed name describe one open file in this run, so they are marked as
    // not persistent.
    declared.field(3)->_persistent = false;
    declared.as<qxIntMetaField>(4)->setDefault(1048576);
    declared.as<qxIntMetaField>(5)->setDefault(1048576);
    declared.as<qxIntMetaField>(6)->setDefault(4096);
    declared.field(7)->_persistent = false;
    declared.complete();
    // Only the function's address is stored, so qxStandardFile is not asked for its class while
    // qxFile is still registering.
    _Meta->_abstractProxy = &qxStandardFile::getClassMetaSafe;
}

// The read finishes before this returns, and the callback runs on the caller's thread inside the
// call. Elements are 1 byte, so count is a number of bytes; buffer is already filled when the
// callback sees it.
void qxFile::freadAsync(void* buffer, int size, void (*callback)(int count, void* user), void* user)
{
    int count = fread(buffer, 1, size);
    if (callback)
        callback(count, user);
}

int qxFile::readPastChar(int c)
{
    // Only the low byte is compared, so a negative char works: -23 becomes 233, which is what
    // fgetc gives for that byte. The position ends up just after the match.
    int wanted = c & 0xFF;
    for (int read = fgetc(); read != -1; read = fgetc())
        if ((read & 0xFF) == wanted)
            return c;
    return 0;
}

const char* qxFile::generateFilename(const char* name)
{
    _completeFilename = name;
    return _completeFilename.c_str();
}

bool qxFile::isAbsolutePath(const char* text)
{
    // A colon anywhere counts, which covers drive letters as well as prefixes of the form "name:".
    return text && (text[0] == '/' || text[0] == '\\' || std::strchr(text, ':'));
}

bool qxFile::containsRelativePath(const char* text)
{
    // A separator anywhere is enough, so a path starting with '/' passes too; fopen therefore
    // tests isAbsolutePath first.
    return text && (std::strchr(text, '/') || std::strchr(text, '\\'));
}

// Takes one folder off a comma-separated list and leaves a prefix ready to be put before a file
// name. From "data,.,maps/" three calls give "data/", "" and "maps/", and the fourth returns false
// because cursor is then null.
bool qxFile::getNextPath(const char*& cursor, char* buffer, int size)
{
    if (!cursor || !*cursor)
        return false;
    const char* end = std::strchr(cursor, ',');
    size_t length = end ? (size_t)(end - cursor) : std::strlen(cursor);
    // Keeps room for the added '/' and the closing zero. The comparison is signed, so a size below
    // 3 is refused rather than wrapping. A folder that is too long leaves cursor where it was, and
    // the false result ends the caller's loop.
    if ((long)length > (long)size - 3)
        return false;
    if (length == 1 && cursor[0] == '.')
        buffer[0] = 0;
    else
    {
        std::memcpy(buffer, cursor, length);
        if (length > 0 && buffer[length - 1] != '/' && buffer[length - 1] != '\\')
            buffer[length++] = '/';
        buffer[length] = 0;
    }
    cursor = end ? end + 1 : nullptr;
    return true;
}

const char* qxFile::getSearchPath()
{
    if (!searchPathMade)
    {
        searchPath.assign(1, '.');
        searchPathMade = true;
    }
    // The pointer leads into the shared string and is good only until the path is next set.
    return searchPath.c_str();
}

void qxFile::setSearchPath(const char* text)
{
    // A null text clears the flag, so the next getSearchPath starts again from ".".
    searchPathMade = text != nullptr;
    searchPath = text ? text : "";
}

void qxFile::setSearchPathFromRegistry()
{
    // Can be called before the core or its registry exists; the path is then the current folder,
    // as it is when no value is stored.
    qxRegistry* registry = DazCore ? DazCore->_registry : nullptr;
    if (!registry)
    {
        setSearchPath(".");
        return;
    }
    qxStringRef path;
    registry->getValue(2, "searchFilePath", path, ".", false);
    setSearchPath(path.c_str() ? path.c_str() : ".");
}

// ---- qxStandardFile

QX_IMPLEMENT_CLASS(qxStandardFile, qxFile, &qxStandardFile::dazRegisterInitialize, nullptr, nullptr)

void qxStandardFile::dazRegisterInitialize()
{
    _Meta->_writeProxy = &qxFile::getClassMetaSafe;
}

qxResult qxStandardFile::open(OpenMode mode)
{
    if (mode == kDefaultOpenMode)
        mode = (OpenMode)_openMode;
    // Indexed by OpenMode, so the order must follow the enum. A mode outside the range opens for
    // reading.
    static const char* const texts[] = {"r", "w", "a+", "w+", "rb", "wb", "a+b", "w+b"};
    const char* text = mode >= kRead && mode <= kReadWriteBinary ? texts[mode] : "r";
    // Kept even if opening fails, so a later open with kDefaultOpenMode repeats this mode.
    _openMode = mode;
    // fopen assigns _fileName from its argument, so the name is held in a local instead of passing
    // the member's own text.
    qxStringRef name = _fileName;
    return fopen(name.c_str(), text) ? Qon::kSuccess : Qon::kFailure;
}

// Tries the possible places for a name in order and keeps the first stream that opens. With the
// search path "data,mods", "maps/a.txt" is tried as given, then as "data/maps/a.txt" and
// "mods/maps/a.txt"; a bare "a.txt" is tried only in the folders. In a write mode the first folder
// where the file can be created wins.
qxFile* qxStandardFile::fopen(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    _fileName = name;
    close();
    char path[kPathBufferSize];
    int tries = 0;
    auto attempt = [&](const char* folder)
    {
        // Names too long for path also use up a try, so kMaxOpenTries bounds the whole search,
        // including the attempt without a folder.
        if (tries++ >= kMaxOpenTries)
            return false;
        int n = std::snprintf(path, sizeof path, "%s%s", folder, name);
        if (n < 0 || n >= (int)sizeof path)
            return false;
        // Recorded before the open, so after a failure _completeFilename still shows the last path
        // tried.
        generateFilename(path);
        _fileHandle = std::fopen(path, mode);
        return _fileHandle != nullptr;
    };
    if (isAbsolutePath(name))
        return attempt("") ? this : nullptr;
    if (containsRelativePath(name) && attempt(""))
        return this;
    // Works on a copy, so the cursor stays valid even if the shared search path is replaced
    // meanwhile.
    std::string folders = getSearchPath();
    const char* cursor = folders.c_str();
    char folder[kPathBufferSize];
    while (tries < kMaxOpenTries && getNextPath(cursor, folder, (int)sizeof folder))
        if (attempt(folder))
            return this;
    return nullptr;
}

void qxStandardFile::close()
{
    if (stream())
        std::fclose(stream());
    // Clearing the handle makes a second close do nothing and sends the other calls down their
    // closed-file results.
    _fileHandle = nullptr;
}

int qxStandardFile::fread(void* buffer, int size, int count)
{
    // The sizes are checked while still signed, because a negative value cast to size_t would
    // become a huge count. A closed file gives 0 here, where the memory file gives -1.
    return stream() && size > 0 && count > 0 ? (int)std::fread(buffer, (size_t)size, (size_t)count, stream())
                                             : 0;
}

int qxStandardFile::fwrite(const void* buffer, int size, int count)
{
    return stream() && size > 0 && count > 0 ? (int)std::fwrite(buffer, (size_t)size, (size_t)count, stream())
                                             : 0;
}

int qxStandardFile::fscanf(const char* format, ...)
{
    if (!stream() || !format)
        return -1;
    va_list args;
    va_start(args, format);
    int n = std::vfscanf(stream(), format, args);
    va_end(args);
    return n;
}

int qxStandardFile::fprintf(const char* format, ...)
{
    if (!stream() || !format)
        return -1;
    va_list args;
    va_start(args, format);
    int n = std::vfprintf(stream(), format, args);
    va_end(args);
    return n;
}

int qxStandardFile::fflush()
{
    return stream() ? std::fflush(stream()) : -1;
}

int qxStandardFile::fgetc()
{
    return stream() ? std::fgetc(stream()) : -1;
}

int qxStandardFile::ungetc(int c)
{
    return stream() ? std::ungetc(c, stream()) : -1;
}

int qxStandardFile::fputc(int c)
{
    return stream() ? std::fputc(c, stream()) : -1;
}

char* qxStandardFile::fgets(char* buffer, int size)
{
    return stream() ? std::fgets(buffer, size, stream()) : nullptr;
}

int qxStandardFile::fputs(const char* text)
{
    return stream() && text ? std::fputs(text, stream()) : -1;
}

int qxStandardFile::fseek(long offset, int whence)
{
    return stream() ? std::fseek(stream(), offset, whence) : -1;
}

int qxStandardFile::ftell()
{
    return stream() ? (int)std::ftell(stream()) : -1;
}

// ---- Memory files

QX_IMPLEMENT_CLASS(qxMemoryFileEntry, qxNamedObject, &qxMemoryFileEntry::dazRegisterInitialize, nullptr,
                   nullptr)
QX_IMPLEMENT_ELEMENT_LIST(qxMemoryFileEntryList, qxObjectList)

void qxMemoryFileEntry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMemoryFileEntry, _buffer, qxRawRefMetaField),
        QX_FIELD(qxMemoryFileEntry, _size, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

qxMemoryFileEntryList* qxMemoryFile::_Entries = nullptr;
qxSemaphore* qxMemoryFile::_EntriesLock = nullptr;

// Named as a dependent because dazRegisterInitialize needs the class of qxUnsignedCharList for the
// _writeBuffer field.
static const qxVoidFunction qxMemoryFile_regDependents[] = {&qxUnsignedCharList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxMemoryFile, qxFile, &qxMemoryFile::dazRegisterInitialize, &qxMemoryFile::dazRegisterUser,
                   qxMemoryFile_regDependents)

void qxMemoryFile::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMemoryFile, _bIsOpen, qxBoolMetaField),
        QX_FIELD(qxMemoryFile, _buffer, qxRawRefMetaField),
        QX_FIELD(qxMemoryFile, _iBufferSize, qxIntMetaField),
        QX_FIELD(qxMemoryFile, _iSeekPosition, qxIntMetaField),
        QX_FIELD(qxMemoryFile, _writeBuffer, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(4)->_metaObject = qxUnsignedCharList::getClassTypeSafe();
    declared.complete();
    _Meta->_writeProxy = &qxFile::getClassMetaSafe;
}

// Creates the shared list and its lock once for the class, and registers classDestructor to
// release both.
void qxMemoryFile::dazRegisterUser()
{
    qxMemoryPool* pool = qxMemoryPool::getCurrentMemoryPool();
    _Entries = qxMemoryFileEntryList::_instantiateFromPool(pool);
    _EntriesLock = static_cast<qxSemaphore*>(qxSemaphore::getClassTypeSafe()->createInstance(pool));
    if (_EntriesLock)
        _EntriesLock->activate();
    qxMetaObject::registerClassDestructor(&qxMemoryFile::classDestructor);
}

void qxMemoryFile::classDestructor()
{
    if (_Entries)
        _Entries->release();
    if (_EntriesLock)
        _EntriesLock->release();
    // Null pointers here make later lookups find nothing and turn locking into a no-op.
    _Entries = nullptr;
    _EntriesLock = nullptr;
}

void qxMemoryFile::lockEntryList()
{
    if (_EntriesLock)
        _EntriesLock->obtainResource(true);
}

void qxMemoryFile::unlockEntryList()
{
    if (_EntriesLock)
        _EntriesLock->releaseResource();
}

namespace
{
// Does not lock: the caller must hold the entry lock during the search and for as long as it uses
// the entry. Returns the first match in order of registration, or null if the list does not exist.
template <class Match> qxMemoryFileEntry* firstEntry(Match match)
{
    qxMemoryFileEntryList* entries = qxMemoryFile::_Entries;
    for (int i = 0; entries && i < entries->getCount(); ++i)
    {
        qxMemoryFileEntry* e = entries->get(i);
        if (e && match(e))
            return e;
    }
    return nullptr;
}
qxMemoryFileEntry* entryNamed(const char* name)
{
    return firstEntry([&](qxMemoryFileEntry* e)
                      { return name && e->getName() && std::strcmp(e->getName(), name) == 0; });
}
} // namespace

// Registers bytes under a name without copying them, so the caller must keep them alive until the
// entry is removed and open readers are done. A name may be registered twice; lookups then find
// the older entry until it is removed.
void qxMemoryFile::setMemoryFile(const char* name, const void* bytes, unsigned int size)
{
    // Lets this be called before the class is registered, since registration is what creates
    // _Entries.
    if (!_Meta)
        dazRegister();
    if (!bytes || !_Entries)
        return;
    qxMemoryFileEntry* entry = qxMemoryFileEntry::_instantiateFromPool(_Entries->getMemoryPool());
    if (!entry)
        return;
    entry->setName(name);
    entry->_buffer = const_cast<void*>(bytes);
    entry->_size = size;
    lockEntryList();
    _Entries->append(entry);
    unlockEntryList();
    // Drops the reference from creation; from here the list keeps the entry alive.
    entry->release();
}

const void* qxMemoryFile::getMemoryFile(const char* name, unsigned int* size)
{
    lockEntryList();
    qxMemoryFileEntry* e = entryNamed(name);
    const void* bytes = e ? e->_buffer : nullptr;
    // size is optional, and is set to 0 when the name is unknown.
    if (size)
        *size = e ? e->_size : 0;
    unlockEntryList();
    return bytes;
}

const char* qxMemoryFile::getMemoryFilename(const void* bytes)
{
    lockEntryList();
    qxMemoryFileEntry* e = firstEntry([&](qxMemoryFileEntry* x) { return x->_buffer == bytes; });
    const char* name = e ? e->getName() : nullptr;
    unlockEntryList();
    return name;
}

// Removes one entry, the first with this pointer. A char pointer picks the overload that takes a
// name, so bytes held as char must be cast to a void pointer to get here.
void qxMemoryFile::removeMemoryFile(const void* bytes)
{
    lockEntryList();
    // A match proves that _Entries exists, so the list needs no null check of its own.
    if (qxMemoryFileEntry* e = firstEntry([&](qxMemoryFileEntry* x) { return x->_buffer == bytes; }))
        _Entries->removeAllByValue(e, 0);
    unlockEntryList();
}

void qxMemoryFile::removeMemoryFile(const char* name)
{
    lockEntryList();
    if (qxMemoryFileEntry* e = entryNamed(name))
        _Entries->removeAllByValue(e, 0);
    unlockEntryList();
}

void qxMemoryFile::setWriteBuffer(qxUnsignedCharList* buffer)
{
    // _writeBuffer is declared as an object reference, so it is changed through its meta field
    // rather than by plain assignment.
    static_cast<qxObjectRefMetaField*>(k_writeBuffer)->set(this, buffer);
}

// Reading looks up the registered bytes by _fileName; writing needs a list set earlier with
// setWriteBuffer. Append and read-write modes fail. An open file stays as it is, so close must
// come before a change of mode.
qxResult qxMemoryFile::open(OpenMode mode)
{
    if (_bIsOpen)
        return Qon::kSuccess;
    if (mode == kDefaultOpenMode)
        mode = (OpenMode)_openMode;
    if (mode == kRead || mode == kReadBinary)
    {
        unsigned int size = 0;
        const void* bytes = getMemoryFile(_fileName.c_str(), &size);
        if (!bytes)
            return Qon::kFailure;
        _buffer = const_cast<void*>(bytes);
        _iBufferSize = (int)size;
    }
    else if (mode == kWrite || mode == kWriteBinary)
    {
        if (!_writeBuffer)
            return Qon::kFailure;
        // Empties the list so that writing starts at 0; _buffer stays null until the first fwrite
        // makes room.
        _writeBuffer->_count = 0;
        _buffer = nullptr;
        _iBufferSize = 0;
    }
    else
        return Qon::kFailure;
    _openMode = mode;
    _iSeekPosition = 0;
    _bIsOpen = true;
    // There is no stream behind a memory file, so the object itself serves as the non-null handle.
    _fileHandle = this;
    return Qon::kSuccess;
}

qxFile* qxMemoryFile::fopen(const char* name, const char* mode)
{
    if (!mode)
        return nullptr;
    _fileName = name;
    OpenMode m;
    if (!std::strcmp(mode, "r"))
        m = kRead;
    else if (!std::strcmp(mode, "rb"))
        m = kReadBinary;
    else if (!std::strcmp(mode, "w"))
        m = kWrite;
    else if (!std::strcmp(mode, "wb"))
        m = kWriteBinary;
    else
        return nullptr;
    return open(m) == Qon::kSuccess ? this : nullptr;
}

void qxMemoryFile::close()
{
    // _writeBuffer is left alone, so the written bytes can still be read from the list after
    // closing.
    _buffer = nullptr;
    _iBufferSize = 0;
    _iSeekPosition = 0;
    _bIsOpen = false;
    _fileHandle = nullptr;
}

int qxMemoryFile::fread(void* buffer, int size, int count)
{
    if (!_bIsOpen)
        return -1;
    if (size <= 0 || count <= 0 || _iSeekPosition < 0 || _iSeekPosition >= _iBufferSize)
        return 0;
    long long wanted = (long long)size * count;
    long long left = _iBufferSize - _iSeekPosition;
    long long n = wanted < left ? wanted : left;
    std::memcpy(buffer, static_cast<const char*>(_buffer) + _iSeekPosition, (size_t)n);
    _iSeekPosition += (int)n;
    // Counts whole elements, while the position moves over all the bytes copied. With 10 bytes
    // left, size 4 and count 3, it copies 10 bytes and returns 2.
    return (int)(n / size);
}

// Writes all the elements or none, growing the list when the data passes its end. At position 6 of
// 8 bytes, size 2 and count 3 give an end of 12, so the list grows to 12 before the copy.
int qxMemoryFile::fwrite(const void* buffer, int size, int count)
{
    if (!_bIsOpen)
        return -1;
    long long n = (long long)size * count;
    if (size <= 0 || count <= 0 || n <= 0)
        return 0;
    long long end = _iSeekPosition + n;
    // Positions are ints, so a write ending beyond the int range is refused, as is one from a
    // position that fseek left below 0.
    if (end > 0x7FFFFFFF || _iSeekPosition < 0)
        return 0;
    if (end > _iBufferSize)
    {
        if (!_writeBuffer)
            return 0;
        _writeBuffer->resizeAndSetCount((int)end, 1);
        if (_writeBuffer->getCount() != (int)end)
            return 0;
        // Resizing can move the storage, so the pointer must be fetched again before the copy.
        _buffer = _writeBuffer->getData();
        _iBufferSize = (int)end;
    }
    std::memcpy(static_cast<char*>(_buffer) + _iSeekPosition, buffer, (size_t)n);
    _iSeekPosition = (int)end;
    return count;
}

int qxMemoryFile::fgetc()
{
    if (!_bIsOpen || _iSeekPosition < 0 || _iSeekPosition >= _iBufferSize)
        return -1;
    // Read as unsigned so that a byte of 0xFF gives 255 and is not mistaken for the -1 that marks
    // the end.
    return static_cast<const unsigned char*>(_buffer)[_iSeekPosition++];
}

int qxMemoryFile::fseek(long offset, int whence)
{
    long long base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? _iSeekPosition
                     : whence == SEEK_END ? _iBufferSize
                                          : -1;
    // Reached for an unknown whence, and for SEEK_CUR from a negative position. The position stays
    // put, and the result tells whether it lies within the file.
    if (base < 0)
        return _iSeekPosition < 0 || _iSeekPosition > _iBufferSize ? -1 : 0;
    long long position = base + offset;
    position = std::clamp(position, -0x7FFFFFFFll, 0x7FFFFFFFll);
    // The new position is stored even when -1 is returned. In a 10-byte file, -12 from SEEK_END
    // leaves it at -2, where reads yield nothing until SEEK_SET or SEEK_END moves it back; 10
    // itself is valid and means the end.
    _iSeekPosition = (int)position;
    return position < 0 || position > _iBufferSize ? -1 : 0;
}

// ---- Folders

QX_IMPLEMENT_CLASS(qxFolder, qxObject, &qxFolder::dazRegisterInitialize, nullptr, nullptr)

void qxFolder::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxFolder, _folderName, qxStringMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
    _Meta->_abstractProxy = &qxStandardFolder::getClassMetaSafe;
}

// Joins with one '/', so "data" and "a.txt" give "data/a.txt". The result is null if the string
// object cannot be created.
qxSmartPointer<qxStringObj> qxFolder::getPathToFile(const char* name) const
{
    qxSmartPointer<qxStringObj> path;
    path.adopt(qxStringObj::_instantiateFromPool(getMemoryPool()));
    if (path)
        path->printf("%s/%s", _folderName.c_str() ? _folderName.c_str() : "", name ? name : "");
    return path;
}

void qxFolder::appendRelativePath(const char* path)
{
    qxSmartPointer<qxStringObj> joined = getPathToFile(path);
    // The joined path is complete before _folderName is replaced, and a failed join leaves the
    // folder unchanged.
    if (joined)
        _folderName = joined->c_str();
}

QX_IMPLEMENT_CLASS(qxStandardFolder, qxFolder, &qxStandardFolder::dazRegisterInitialize, nullptr, nullptr)

void qxStandardFolder::dazRegisterInitialize()
{
    _Meta->_writeProxy = &qxFolder::getClassMetaSafe;
}

// Returns null if the folder cannot be opened, but an empty list if nothing in it fits the kind.
// kFiles takes whatever is not a directory, and links are judged by their target.
qxStringRefList* qxStandardFolder::list(Kind kind) const
{
    const char* folder = _folderName.c_str();
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir)
        return nullptr;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        if (kind != kAll)
        {
            struct stat info;
            // d_name is relative to the folder, so stat needs the joined path. An entry that stat
            // cannot read is skipped here but still listed by kAll, which does no stat.
            std::string path = std::string(folder) + "/" + entry->d_name;
            if (stat(path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode) != (kind == kFolders))
                continue;
        }
        names.push_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order, so sorting by byte value makes the result repeatable; capitals
    // come before small letters.
    std::sort(names.begin(), names.end());
    qxStringRefList* result = qxStringRefList::_instantiateFromPool(getMemoryPool());
    if (!result)
        return nullptr;
    for (const std::string& n : names)
        result->append(n.c_str());
    return result;
}

qxStringRefList* qxStandardFolder::getFiles() const
{
    return list(kFiles);
}

qxStringRefList* qxStandardFolder::getSubFolders() const
{
    return list(kFolders);
}

qxStringRefList* qxStandardFolder::getFilesAndSubFolders() const
{
    return list(kAll);
}

} // namespace Qon::Core
