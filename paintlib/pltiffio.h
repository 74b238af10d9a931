// libtiff over memory: a TIFF handle that reads from bytes or writes into a growing buffer, with errors
// and warnings collected in the handle's own record instead of being printed.
#pragma once

#include <string>
#include <tiffio.h>
#include <vector>

class PLTIFFMemory
{
public:
    PLTIFFMemory();
    ~PLTIFFMemory();
    PLTIFFMemory(const PLTIFFMemory&) = delete;
    PLTIFFMemory& operator=(const PLTIFFMemory&) = delete;

    // Opens bytes for reading; NULL on failure (the reason is in GetMessage).
    TIFF* OpenRead(const unsigned char* data, size_t size);
    // Opens an empty buffer for writing; GetWritten holds the bytes after Close.
    TIFF* OpenWrite();
    // Closes the handle (writing out the directory of a written file).
    void Close();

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
    TIFF* open(const char* mode);

    TIFF* m_pTiff = nullptr;
    const unsigned char* m_pData = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
    bool m_Writing = false;
    std::vector<unsigned char> m_Written;
    bool m_Error = false;
    std::string m_Message;
};
