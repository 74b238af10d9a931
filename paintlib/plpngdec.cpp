#include "paintlib/plpngdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/pldecodeallowance.h"
#include "paintlib/plexcept.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

struct PLPNGDecoder::State
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PLDataSource* source = nullptr;
    std::string message;
    PLPixel32 palette[256];
    int paletteSize = 0;
    // Where libpng's own memory is counted: the allowance of the decode, if any.
    std::shared_ptr<PLDecodeAllowance::Account> account;
};

namespace
{
void onError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    // Assigning can allocate; libpng gives us no way to report that, so a failure keeps the old text.
    try
    {
        *text = message ? message : "";
    }
    catch (...)
    {
    }
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Every block libpng takes carries its size in front, so that its release can give it back to the
// decode's allowance; a block the allowance cannot hold is refused, which libpng reports as an error.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

png_voidp onMalloc(png_structp png, png_alloc_size_t size)
{
    auto* account = static_cast<PLDecodeAllowance::Account*>(png_get_mem_ptr(png));
    if (size > SIZE_MAX - kBlockHeader)
        return nullptr;
    if (account != nullptr && !account->TakeBytes(size))
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (block == nullptr)
    {
        if (account != nullptr)
            account->GiveBytes(size);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHeader;
}

void onFree(png_structp png, png_voidp pointer)
{
    if (pointer == nullptr)
        return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    std::free(block);
    if (auto* account = static_cast<PLDecodeAllowance::Account*>(png_get_mem_ptr(png)))
        account->GiveBytes(size);
}

// Whether the chunks, each as long as it says, lead to the end chunk within the bytes: a file whose
// chunks run past its end is refused as it opens, before anything is decoded only to be refused at
// its end.
bool reachesEndChunk(const PLBYTE* data, long long size)
{
    long long pos = 8;
    while (pos + 8 <= size)
    {
        const uint32_t length = png_get_uint_32(data + pos);
        if (length > PNG_UINT_31_MAX)
            return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0)
            return pos + 12 + static_cast<long long>(length) <= size;
        pos += 12 + static_cast<long long>(length);
    }
    return false;
}

void onRead(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PLDataSource*>(png_get_io_ptr(png));
    if (static_cast<size_t>(source->GetBytesLeft()) < length)
        png_error(png, "PNG data ended early");
    // Cannot throw: the length was checked above.
    std::memcpy(out, source->GetBufferPtr(0), length);
    source->Seek(source->GetCurPos() + static_cast<int>(length));
}

// A failed step's exception: the allowance's refusal when libpng ran out of what it allows, else
// libpng's own message.
PLTextException failure(const std::string& message, const PLDecodeAllowance::Account* account)
{
    const bool refused = account != nullptr && account->HasRefusedBytes();
    return PLTextException(refused ? PL_ERRNO_MEMORY : PL_ERRBAD_DATA, "Bad PNG file: " + message);
}

bool readInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Chooses the transformations that bring every kind of PNG to 8-bit samples in one of our formats.
bool setTransforms(png_structp png, png_infop info, PLPixelFormat* pf, int* channels)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    switch (colorType)
    {
    case PNG_COLOR_TYPE_PALETTE:
        if (transparent)
        {
            png_set_palette_to_rgb(png);
            png_set_tRNS_to_alpha(png);
            *pf = PLPixelFormat::A8R8G8B8;
        }
        else
            *pf = PLPixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY:
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (transparent)
        {
            png_set_tRNS_to_alpha(png);
            png_set_gray_to_rgb(png);
            *pf = PLPixelFormat::A8R8G8B8;
        }
        else
            *pf = PLPixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        *pf = PLPixelFormat::A8R8G8B8;
        break;
    case PNG_COLOR_TYPE_RGB:
        if (transparent)
        {
            png_set_tRNS_to_alpha(png);
            *pf = PLPixelFormat::A8R8G8B8;
        }
        else
            *pf = PLPixelFormat::R8G8B8;
        break;
    default:
        *pf = PLPixelFormat::A8R8G8B8;
        break;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *channels = png_get_channels(png, info);
    return png_get_bit_depth(png, info) == 8;
}

bool readImage(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}
} // namespace

PLPNGDecoder::PLPNGDecoder() = default;

PLPNGDecoder::~PLPNGDecoder()
{
    release();
}

void PLPNGDecoder::release()
{
    if (m_pState)
    {
        png_destroy_read_struct(&m_pState->png, m_pState->info ? &m_pState->info : nullptr, nullptr);
        m_pState.reset();
    }
}

void PLPNGDecoder::Close()
{
    release();
    PLPicDecoder::Close();
}

void PLPNGDecoder::Open(PLDataSource* source)
{
    release();
    if (!source)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source.");
    setSource(source);
    const int size = source->GetBytesLeft();
    if (size < 8 || png_sig_cmp(source->GetBufferPtr(8), 0, 8) != 0)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a PNG file.");
    if (!reachesEndChunk(source->GetBufferPtr(size), size))
        throw PLTextException(PL_ERRBAD_DATA, "Bad PNG file: it ends before its end chunk.");

    m_pState = std::make_unique<State>();
    State& s = *m_pState;
    s.account = PLDecodeAllowance::Current();
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s.message, &onError, &onWarning, s.account.get(),
                                     &onMalloc, &onFree);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info)
    {
        release();
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the PNG decoder.");
    }
    png_set_user_limits(s.png, PLBmpBase::MaxSide, PLBmpBase::MaxSide);
    // No chunk can be longer than the bytes the file has left, nor need more memory to be read.
    png_set_chunk_malloc_max(s.png, static_cast<png_alloc_size_t>(size));
    png_set_chunk_cache_max(s.png, 1);
    // A picture needs only its header, palette, transparency and pixels: libpng would read (keep, and
    // for some inflate) every other chunk it knows as large as the chunk says; all are skipped unread,
    // as unknown chunks are.
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(s.png, source, &onRead);

    PLPixelFormat pf;
    int channels = 0;
    bool good = readInfo(s.png, s.info);
    // The file's own bits of a pixel, before the transformations widen them.
    const int fileBits = good ? png_get_bit_depth(s.png, s.info) * png_get_channels(s.png, s.info) : 0;
    if (!good || !setTransforms(s.png, s.info, &pf, &channels))
    {
        PLTextException error = failure(s.message, s.account.get());
        release();
        throw error;
    }
    const int expectedChannels = pf == PLPixelFormat::I8 ? 1 : (pf.HasAlpha() ? 4 : 3);
    if (channels != expectedChannels)
    {
        release();
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Unsupported PNG pixel layout.");
    }
    if (png_get_color_type(s.png, s.info) == PNG_COLOR_TYPE_PALETTE && pf == PLPixelFormat::I8)
    {
        png_colorp colors = nullptr;
        int count = 0;
        if (png_get_PLTE(s.png, s.info, &colors, &count) && colors)
        {
            s.paletteSize = std::min(count, 256);
            for (int i = 0; i < s.paletteSize; ++i)
                s.palette[i] = PLPixel32(colors[i].red, colors[i].green, colors[i].blue);
        }
    }
    try
    {
        // Deflate gives at most 1032 bytes for one of its stream.
        const long long width = png_get_image_width(s.png, s.info),
                        height = png_get_image_height(s.png, s.info);
        checkFillable("PNG", width, height, source->GetFileSize(), 1032 * 8 / std::max(fileBits, 1));
        setHeader(width, height, pf);
    }
    catch (...)
    {
        release();
        throw;
    }
}

void PLPNGDecoder::decode(PLBmp& bmp)
{
    if (!m_pState)
        throw PLTextException(PL_ERRINTERNAL, "PNG decoder is not open.");
    State& s = *m_pState;
    bmp.Create(GetWidth(), GetHeight(), GetPixelFormat());
    if (png_get_rowbytes(s.png, s.info) != static_cast<size_t>(bmp.GetBytesPerLine()))
        throw PLTextException(PL_ERRINTERNAL, "PNG row size does not match the bitmap.");
    if (s.paletteSize > 0)
        bmp.SetPalette(s.palette, s.paletteSize);
    PLHeldBytes held;
    held.Take(static_cast<uint64_t>(GetHeight()) * sizeof(png_bytep));
    std::vector<png_bytep> rows(GetHeight());
    for (int y = 0; y < GetHeight(); ++y)
        rows[y] = bmp.GetLine(y);
    if (!readImage(s.png, s.info, rows.data()))
    {
        PLTextException error = failure(s.message, s.account.get());
        release();
        throw error;
    }
}
