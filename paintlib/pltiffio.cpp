/*
 * Lets libtiff work on memory instead of files, with the library itself loaded at run time. An
 * open hands libtiff the PLTIFFMemory object as its client handle, and the free functions pass
 * reads, writes, seeks and size queries on to it. Both directions share one position, and
 * m_Writing decides whether it runs over the caller's bytes or over m_Written. The first error is
 * kept as text, and warnings are dropped.
 */
#include "paintlib/pltiffio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
// No single allocation of libtiff may exceed this; a lying strip size cannot make it reserve more.
constexpr tmsize_t MaxAlloc = tmsize_t(512) << 20;

PLTIFFMemory* memoryOf(thandle_t handle)
{
    return static_cast<PLTIFFMemory*>(handle);
}

// Answering 1 tells libtiff the message is dealt with, so its process-wide handler does not print
// it as well.
int onErrorExt(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    static_cast<PLTIFFMemory*>(user)->onError(module, fmt, ap);
    return 1;
}

int onWarningExt(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

tmsize_t onRead(thandle_t h, void* buffer, tmsize_t size)
{
    return memoryOf(h)->read(buffer, size);
}

tmsize_t onWrite(thandle_t h, void* buffer, tmsize_t size)
{
    return memoryOf(h)->write(buffer, size);
}

toff_t onSeek(thandle_t h, toff_t offset, int whence)
{
    return memoryOf(h)->seek(offset, whence);
}

int onClose(thandle_t)
{
    return 0;
}

toff_t onSize(thandle_t h)
{
    return memoryOf(h)->size();
}

// 0 means no mapping, so libtiff fetches the data through onRead.
int onMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void onUnmap(thandle_t, void*, toff_t) {}
} // namespace

const PLTIFFLibrary* PLTIFFLibrary::Get()
{
    // The lambda runs once, on the first call, and a failed load is remembered too: later calls
    // answer null without trying again.
    static const PLTIFFLibrary* s_library = []() -> const PLTIFFLibrary*
    {
        // Loaded once for the rest of the process: the codecs' handles may be anywhere.
        void* handle = dlopen(KV_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        static PLTIFFLibrary library;
        bool all = true;
        auto bind = [handle, &all](auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            // One missing symbol makes Get answer null, so a library it does return has no null
            // entries.
            all = all && function != nullptr;
        };
        bind(library.OpenOptionsAlloc, "TIFFOpenOptionsAlloc");
        bind(library.OpenOptionsFree, "TIFFOpenOptionsFree");
        bind(library.OpenOptionsSetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc");
        bind(library.OpenOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR");
        bind(library.OpenOptionsSetWarningHandlerExtR, "TIFFOpenOptionsSetWarningHandlerExtR");
        bind(library.ClientOpenExt, "TIFFClientOpenExt");
        bind(library.Close, "TIFFClose");
        bind(library.GetField, "TIFFGetField");
        bind(library.GetFieldDefaulted, "TIFFGetFieldDefaulted");
        bind(library.SetField, "TIFFSetField");
        bind(library.NumberOfStrips, "TIFFNumberOfStrips");
        bind(library.GetStrileOffset, "TIFFGetStrileOffset");
        bind(library.GetStrileByteCount, "TIFFGetStrileByteCount");
        bind(library.IsTiled, "TIFFIsTiled");
        bind(library.RGBAImageOK, "TIFFRGBAImageOK");
        bind(library.ScanlineSize, "TIFFScanlineSize");
        bind(library.StripSize, "TIFFStripSize");
        bind(library.TileSize, "TIFFTileSize");
        bind(library.ReadScanline, "TIFFReadScanline");
        bind(library.ReadRGBAImageOriented, "TIFFReadRGBAImageOriented");
        bind(library.DefaultStripSize, "TIFFDefaultStripSize");
        bind(library.WriteScanline, "TIFFWriteScanline");
        return all ? &library : nullptr;
    }();
    return s_library;
}

PLTIFFMemory::PLTIFFMemory() = default;

PLTIFFMemory::~PLTIFFMemory()
{
    Close();
}

// Called from inside libtiff's C code, so no exception may leave it. Only the first message is
// kept, cut to 511 characters, and m_Error is set even when storing the text fails.
void PLTIFFMemory::onError(const char* module, const char* fmt, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), fmt, ap);
    if (!m_Error)
    {
        try
        {
            m_Message = (module && *module ? std::string(module) + ": " : std::string()) + text;
        }
        catch (...)
        {
        }
    }
    m_Error = true;
}

tmsize_t PLTIFFMemory::read(void* buffer, tmsize_t size)
{
    if (m_Writing)
    {
        const size_t n = m_Pos < m_Written.size() ? std::min<size_t>(size, m_Written.size() - m_Pos) : 0;
        std::memcpy(buffer, m_Written.data() + m_Pos, n);
        m_Pos += n;
        return static_cast<tmsize_t>(n);
    }
    // A read across the end gives what is left, one at the end 0 bytes: with 100 bytes and
    // position 90, asking for 20 gives 10.
    const size_t n = m_Pos < m_Size ? std::min<size_t>(size, m_Size - m_Pos) : 0;
    std::memcpy(buffer, m_pData + m_Pos, n);
    m_Pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t PLTIFFMemory::write(const void* buffer, tmsize_t size)
{
    if (!m_Writing || size < 0)
        return -1;
    try
    {
        // The buffer grows only when the write passes its end, and resize fills a gap left by a
        // seek with zeros. With 8 bytes held and position 12, writing 4 makes 16, of which bytes 8
        // to 11 are zero.
        if (m_Pos + size > m_Written.size())
            m_Written.resize(m_Pos + size);
    }
    catch (...)
    {
        return -1;
    }
    std::memcpy(m_Written.data() + m_Pos, buffer, size);
    m_Pos += size;
    return size;
}

toff_t PLTIFFMemory::seek(toff_t offset, int whence)
{
    const size_t end = m_Writing ? m_Written.size() : m_Size;
    size_t base = 0;
    if (whence == SEEK_CUR)
        base = m_Pos;
    else if (whence == SEEK_END)
        base = end;
    // toff_t is unsigned, so a step back arrives as a wrapped number and the sum wraps back:
    // position 10 with offset -4 gives 6. A target before the start stays huge and is refused
    // below.
    const toff_t target = base + offset;
    // Reading may not seek past the data; writing may (the gap is filled when written).
    if (!m_Writing && target > end)
        return static_cast<toff_t>(-1);
    if (target > (toff_t(1) << 31))
        return static_cast<toff_t>(-1);
    m_Pos = static_cast<size_t>(target);
    return target;
}

toff_t PLTIFFMemory::size() const
{
    return m_Writing ? m_Written.size() : m_Size;
}

TIFF* PLTIFFMemory::open(const char* mode, uint64_t maxAlloc)
{
    m_pLib = PLTIFFLibrary::Get();
    if (!m_pLib)
    {
        m_Message = "The TIFF library (libtiff) is not installed";
        return nullptr;
    }
    // The limit is clamped as an unsigned number before the cast: UINT64_MAX becomes 512 MB rather
    // than -1, and 0 becomes 1.
    TIFFOpenOptions* options = m_pLib->OpenOptionsAlloc();
    if (!options)
        return nullptr;
    // libtiff takes 0 for no limit.
    m_pLib->OpenOptionsSetMaxSingleMemAlloc(
        options, static_cast<tmsize_t>(std::clamp<uint64_t>(maxAlloc, 1, static_cast<uint64_t>(MaxAlloc))));
    m_pLib->OpenOptionsSetErrorHandlerExtR(options, &onErrorExt, this);
    m_pLib->OpenOptionsSetWarningHandlerExtR(options, &onWarningExt, this);
    m_pTiff = m_pLib->ClientOpenExt("memory", mode, this, &onRead, &onWrite, &onSeek, &onClose, &onSize,
                                    &onMap, &onUnmap, options);
    m_pLib->OpenOptionsFree(options);
    if (!m_pTiff && m_Message.empty())
        m_Message = "Cannot open TIFF data";
    return m_pTiff;
}

// The bytes are not copied, so they must outlive the open handle. An earlier handle is closed
// first, as closing may still call back into the state reset here.
TIFF* PLTIFFMemory::OpenRead(const unsigned char* data, size_t size, uint64_t maxAlloc)
{
    Close();
    m_pData = data;
    m_Size = size;
    m_Pos = 0;
    m_Writing = false;
    m_Error = false;
    m_Message.clear();
    return open("rm", maxAlloc);
}

TIFF* PLTIFFMemory::OpenWrite()
{
    Close();
    m_Written.clear();
    m_Pos = 0;
    m_Writing = true;
    m_Error = false;
    m_Message.clear();
    return open("wm", UINT64_MAX);
}

// A second call does nothing, as the handle is null by then. Closing a written file can call back
// into write and seek and set the error flag, so HasError is worth asking only afterwards.
void PLTIFFMemory::Close()
{
    if (m_pTiff)
        m_pLib->Close(m_pTiff);
    m_pTiff = nullptr;
}
