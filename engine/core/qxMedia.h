#pragma once

#include "engine/core/qxFile.h"

namespace Qon::Core
{

// A storage driver that media files read and write through. Paths with a "prefix:" go to the
// registered media that handles the prefix (the last registered first), others to the default.
class qxMedia : public qxObject
{
    QX_DECLARE_CLASS(qxMedia)
public:
    qxMedia() {}

    virtual void* createHandle() = 0;
    virtual void releaseHandle(void* handle) = 0;
    virtual qxResult openHandle(void* handle, const char* path, int openMode) = 0;
    virtual void closeHandle(void* handle) = 0;
    virtual int writeHandle(void* handle, const void* bytes, int size) = 0;
    virtual int readHandle(void* handle, void* buffer, int size) = 0;
    virtual void readHandleAsync(void* handle, void* buffer, int size,
                                 void (*callback)(void* user, int count), void* user) = 0;
    virtual int seekHandle(void* handle, long offset, int whence) = 0;
    virtual int tellHandle(void* handle) = 0;
    virtual bool handlesPath(const char* path, int prefixLength) = 0;

    static void registerMedia(qxMedia* media);
    static void unregisterMedia(qxMedia* media);
    static void setDefaultMedia(qxMedia* media);
    static qxMedia* findMedia(const char* path);

    static void dazRegisterUser();
    static void classDestructor();
    static qxObjectList* gRegisteredMedia;
    static qxMedia* gDefaultMedia;
};

QX_DECLARE_OBJECT_LIST(qxMediaList, qxTObjectList, qxMedia)

// A file over a media. Text files are read whole into a buffer of the file object's pool and
// written back by fflush; binary files pass every call to the media.
class qxMediaFile : public qxFile
{
    QX_DECLARE_CLASS(qxMediaFile)
public:
    enum
    {
        kPrintBufferSize = 16384,
        kScanPieceSize = 512
    };

    qxMediaFile() {}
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

    bool fit(int n);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_isBinary = nullptr;
    static inline qxMetaField* k_isOpen = nullptr;
    static inline qxMetaField* k_write = nullptr;
    static inline qxMetaField* k_read = nullptr;
    static inline qxMetaField* k_bufSize = nullptr;
    static inline qxMetaField* k_fileSize = nullptr;
    static inline qxMetaField* k_bufPos = nullptr;
    static inline qxMetaField* k_fBuf = nullptr;
    static inline qxMetaField* k_media = nullptr;

    bool _isBinary;
    bool _isOpen;
    bool _write;
    bool _read;
    int _bufSize;
    int _fileSize;
    int _bufPos;
    qxMemory* _fBuf;
    qxMedia* _media;

private:
    void setMedia(qxMedia* media);
    int writeText(const char* bytes, int n);
    char* text() const { return reinterpret_cast<char*>(_fBuf); }
};

} // namespace Qon::Core
