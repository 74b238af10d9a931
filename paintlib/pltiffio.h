// libtiff over memory: a TIFF handle that reads from bytes or writes into a growing buffer, with errors
// and warnings collected in the handle's own record instead of being printed.
#pragma once

#include <cstdint>
#include <string>
#include <tiffio.h>
#include <vector>

// The libtiff functions the codecs call. libtiff, and the half-dozen compression libraries it brings,
// is loaded when the first TIFF is read or written rather than with every program that links this kit.
struct PLTIFFLibrary
{
    // Null when libtiff cannot be loaded.
    static const PLTIFFLibrary* Get();

    decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc;
    decltype(&::TIFFOpenOptionsFree) OpenOptionsFree;
    decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
    decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
    decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
    decltype(&::TIFFClientOpenExt) ClientOpenExt;
    decltype(&::TIFFClose) Close;
    decltype(&::TIFFGetField) GetField;
    decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted;
    decltype(&::TIFFSetField) SetField;
    decltype(&::TIFFNumberOfStrips) NumberOfStrips;
    decltype(&::TIFFGetStrileOffset) GetStrileOffset;
    decltype(&::TIFFGetStrileByteCount) GetStrileByteCount;
    decltype(&::TIFFIsTiled) IsTiled;
    decltype(&::TIFFRGBAImageOK) RGBAImageOK;
    decltype(&::TIFFScanlineSize) ScanlineSize;
    decltype(&::TIFFStripSize) StripSize;
    decltype(&::TIFFTileSize) TileSize;
    decltype(&::TIFFReadScanline) ReadScanline;
    decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented;
    decltype(&::TIFFDefaultStripSize) DefaultStripSize;
    decltype(&::TIFFWriteScanline) WriteScanline;
};

class PLTIFFMemory
{
public:
    PLTIFFMemory();
    ~PLTIFFMemory();
    PLTIFFMemory(const PLTIFFMemory&) = delete;
    PLTIFFMemory& operator=(const PLTIFFMemory&) = delete;

    // Opens bytes for reading; NULL on failure (the reason is in GetMessage), also when libtiff
    // cannot be loaded. No single block libtiff takes for them may pass maxAlloc bytes (nor 512 MB).
    TIFF* OpenRead(const unsigned char* data, size_t size, uint64_t maxAlloc = UINT64_MAX);
    // Opens an empty buffer for writing; GetWritten holds the bytes after Close.
    TIFF* OpenWrite();
    // Closes the handle (writing out the directory of a written file).
    void Close();

    // The library the open handle belongs to; valid once an open succeeded.
    const PLTIFFLibrary& Lib() const { return *m_pLib; }
    bool HasError() const { return m_Error; }
    const std::string& GetMessage() const { return m_Message; }
    const std::vector<unsigned char>& GetWritten() const { return m_Written; }

    // Callbacks for libtiff; public so that the file's C callbacks can reach them.
    void onError(const char* module, const char* fmt, va_list ap);
    tmsize_t read(void* buffer, tmsize_t size);
    tmsize_t write(const void* buffer, tmsize_t size);
    toff_t seek(toff_t offset, int whence);
    toff_t size() const;

private:
    TIFF* open(const char* mode, uint64_t maxAlloc);

    const PLTIFFLibrary* m_pLib = nullptr;
    TIFF* m_pTiff = nullptr;
    const unsigned char* m_pData = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
    bool m_Writing = false;
    std::vector<unsigned char> m_Written;
    bool m_Error = false;
    std::string m_Message;
};
