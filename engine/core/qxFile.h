#pragma once

#include <cstdarg>
#include <cstdio>

#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxStringObj.h"

namespace Qon::Core
{

class qxSemaphore;

bool checkFileExtension(const char* text, int length, const char* extension);

// The engine's file: a stdio-like interface over disk files (qxStandardFile) and named blocks of
// memory (qxMemoryFile). Creating the abstract class yields a qxStandardFile. Relative names are
// looked up along the process-wide search path, a comma-separated list of folders.
class qxFile : public qxNamedObject
{
    QX_DECLARE_CLASS(qxFile)
public:
    enum ReadMode
    {
        kDefaultReadMode = 0,
        kSequentialReadMode = 1,
        kChunkReadMode = 2
    };
    enum OpenMode
    {
        kRead = 0,
        kWrite = 1,
        kAppend = 2,
        kReadWrite = 3,
        kReadBinary = 4,
        kWriteBinary = 5,
        kAppendBinary = 6,
        kReadWriteBinary = 7,
        kDefaultOpenMode = 8
    };
    enum
    {
        kPathBufferSize = 512,
        kMaxOpenTries = 256
    };

    qxFile() {}

    virtual qxResult open(OpenMode mode) = 0;
    virtual void close() = 0;
    virtual qxFile* fopen(const char* name, const char* mode) = 0;
    virtual void fclose() = 0;
    virtual int fread(void* buffer, int size, int count) = 0;
    virtual void freadAsync(void* buffer, int size, void (*callback)(int count, void* user), void* user);
    virtual int fwrite(const void* buffer, int size, int count) = 0;
    virtual int fscanf(const char* format, ...) = 0;
    virtual int fprintf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual int fflush() = 0;
    virtual int fgetc() = 0;
    virtual int ungetc(int c) = 0;
    virtual int fputc(int c) = 0;
    virtual char* fgets(char* buffer, int size) = 0;
    virtual int fputs(const char* text) = 0;
    virtual int fseek(long offset, int whence) = 0;
    virtual int ftell() = 0;
    virtual int readPastChar(int c);
    virtual const char* generateFilename(const char* name);

    void setOpenMode(OpenMode mode) { _openMode = mode; }
    void setFileName(const char* name) { _fileName = name; }
    const char* getFileName() const { return _fileName.c_str(); }
    const char* getCompleteFilename() const { return _completeFilename.c_str(); }

    static bool isAbsolutePath(const char* text);
    static bool containsRelativePath(const char* text);
    static bool getNextPath(const char*& cursor, char* buffer, int size);
    static const char* getSearchPath();
    static void setSearchPath(const char* text);
    static void setSearchPathFromRegistry();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_fileName = nullptr;
    static inline qxMetaField* k_readMode = nullptr;
    static inline qxMetaField* k_openMode = nullptr;
    static inline qxMetaField* k_fileHandle = nullptr;
    static inline qxMetaField* k_optimalReadChunkSize = nullptr;
    static inline qxMetaField* k_optimalWriteChunkSize = nullptr;
    static inline qxMetaField* k_pageSize = nullptr;
    static inline qxMetaField* k_completeFilename = nullptr;

    qxStringRef _fileName;
    int _readMode;
    int _openMode;
    void* _fileHandle;
    int _optimalReadChunkSize;
    int _optimalWriteChunkSize;
    int _pageSize;
    qxStringRef _completeFilename;
};

// A disk file through a stdio stream.
class qxStandardFile : public qxFile
{
    QX_DECLARE_CLASS(qxStandardFile)
public:
    qxStandardFile() {}

    void userDestruct() override { close(); }

    qxResult open(OpenMode mode) override;
    void close() override;
    qxFile* fopen(const char* name, const char* mode) override;
    void fclose() override { close(); }
    int fread(void* buffer, int size, int count) override;
    int fwrite(const void* buffer, int size, int count) override;
    int fscanf(const char* format, ...) override;
    int fprintf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int fflush() override;
    int fgetc() override;
    int ungetc(int c) override;
    int fputc(int c) override;
    char* fgets(char* buffer, int size) override;
    int fputs(const char* text) override;
    int fseek(long offset, int whence) override;
    int ftell() override;

    static void dazRegisterInitialize();

private:
    FILE* stream() const { return static_cast<FILE*>(_fileHandle); }
};

// One named block of memory that memory files open by name; the bytes belong to the caller.
class qxMemoryFileEntry : public qxNamedObject
{
    QX_DECLARE_CLASS(qxMemoryFileEntry)
public:
    qxMemoryFileEntry() {}
    static void dazRegisterInitialize();
    static inline qxMetaField* k_buffer = nullptr;
    static inline qxMetaField* k_size = nullptr;

    void* _buffer;
    unsigned int _size;
};

QX_DECLARE_OBJECT_LIST(qxMemoryFileEntryList, qxTObjectList, qxMemoryFileEntry)

// A file over a registered block of memory (reading) or over a caller's byte list (writing).
class qxMemoryFile : public qxFile
{
    QX_DECLARE_CLASS(qxMemoryFile)
public:
    qxMemoryFile() {}

    qxResult open(OpenMode mode) override;
    void close() override;
    qxFile* fopen(const char* name, const char* mode) override;
    void fclose() override { close(); }
    int fread(void* buffer, int size, int count) override;
    int fwrite(const void* buffer, int size, int count) override;
    int fscanf(const char*, ...) override { return -1; }
    int fprintf(const char*, ...) override { return -1; }
    int fflush() override { return 0; }
    int fgetc() override;
    int ungetc(int) override { return -1; }
    int fputc(int) override { return -1; }
    char* fgets(char*, int) override { return nullptr; }
    int fputs(const char*) override { return -1; }
    int fseek(long offset, int whence) override;
    int ftell() override { return _iSeekPosition; }

    void setWriteBuffer(qxUnsignedCharList* buffer);

    static void setMemoryFile(const char* name, const void* bytes, unsigned int size);
    static const void* getMemoryFile(const char* name, unsigned int* size);
    static const char* getMemoryFilename(const void* bytes);
    static void removeMemoryFile(const void* bytes);
    static void removeMemoryFile(const char* name);
    static void lockEntryList();
    static void unlockEntryList();

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void classDestructor();
    static inline qxMetaField* k_bIsOpen = nullptr;
    static inline qxMetaField* k_buffer = nullptr;
    static inline qxMetaField* k_iBufferSize = nullptr;
    static inline qxMetaField* k_iSeekPosition = nullptr;
    static inline qxMetaField* k_writeBuffer = nullptr;

    static qxMemoryFileEntryList* _Entries;
    static qxSemaphore* _EntriesLock;

    bool _bIsOpen;
    void* _buffer;
    int _iBufferSize;
    int _iSeekPosition;
    qxUnsignedCharList* _writeBuffer;
};

// A folder of the file system. Creating the abstract class yields a qxStandardFolder.
class qxFolder : public qxObject
{
    QX_DECLARE_CLASS(qxFolder)
public:
    qxFolder() {}

    // A new string "folder/name".
    virtual qxSmartPointer<qxStringObj> getPathToFile(const char* name) const;
    // New lists (the caller owns the reference), or null when the folder cannot be read.
    virtual qxStringRefList* getFiles() const { return nullptr; }
    virtual qxStringRefList* getSubFolders() const { return nullptr; }
    virtual qxStringRefList* getFilesAndSubFolders() const { return nullptr; }

    void setFolderName(const char* name) { _folderName = name; }
    const char* getFolderName() const { return _folderName.c_str(); }
    void appendRelativePath(const char* path);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_folderName = nullptr;

    qxStringRef _folderName;
};

// Lists a folder with the system's directory reading, sorted by name so that every file system
// gives the same order.
class qxStandardFolder : public qxFolder
{
    QX_DECLARE_CLASS(qxStandardFolder)
public:
    qxStandardFolder() {}

    qxStringRefList* getFiles() const override;
    qxStringRefList* getSubFolders() const override;
    qxStringRefList* getFilesAndSubFolders() const override;

    static void dazRegisterInitialize();

private:
    enum Kind
    {
        kFiles,
        kFolders,
        kAll
    };
    qxStringRefList* list(Kind kind) const;
};

} // namespace Qon::Core
