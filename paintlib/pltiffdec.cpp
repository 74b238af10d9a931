#include "paintlib/pltiffdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/pldecodeallowance.h"
#include "paintlib/plexcept.h"
#include "paintlib/pltiffio.h"

#include <algorithm>
#include <vector>

struct PLTIFFDecoder::State
{
    PLTIFFMemory memory;
    TIFF* tiff = nullptr;
    bool direct = false; // 8-bit contiguous strips of grey or RGB, read row by row
    bool grey = false;   // grey or one-bit strips of one sample, read row by row into grey bytes
    bool whiteIsZero = false;
    int bits = 8;
    int samples = 0;         // samples per pixel of the direct path
    bool associated = false; // the alpha sample is premultiplied
    uint64_t rawBytes = 0;   // the most bytes of one strip or tile that lie in the file
    bool separate = false;   // one plane a sample
};

namespace
{
// Premultiplied to straight alpha.
void unpremultiply(PLBYTE* p)
{
    const int a = p[3];
    if (a == 0 || a == 255)
        return;
    for (int c = 0; c < 3; ++c)
        p[c] = PLBYTE(std::min(255, (p[c] * 255 + a / 2) / a));
}

// The bytes of the strips (or tiles) that lie inside the file: all the pixels can come from; and the
// most of them one strip holds, which libtiff reads whole before decoding it.
long long stripBytes(const PLTIFFLibrary& lib, TIFF* tiff, int fileSize, uint64_t* largest)
{
    long long total = 0;
    *largest = 0;
    const uint32_t count = lib.NumberOfStrips(tiff);
    for (uint32_t i = 0; i < count && total < fileSize; ++i)
    {
        const uint64_t offset = lib.GetStrileOffset(tiff, i);
        const uint64_t bytes = lib.GetStrileByteCount(tiff, i);
        if (offset < static_cast<uint64_t>(fileSize))
        {
            const uint64_t inside = std::min<uint64_t>(bytes, fileSize - offset);
            total += static_cast<long long>(inside);
            *largest = std::max(*largest, inside);
        }
    }
    return std::min<long long>(total, fileSize);
}

// What the strips' coding can fill from one byte: the bytes each coding gives back at most for one of
// its own, over the bits of a pixel. Uncompressed samples count four times, as chroma may be
// subsampled. A fax row takes at least a bit. JPEG strips may be arithmetic-coded, and the rarer
// codings have no bound worked out here: the size limits and the caller's budget hold them.
long long pixelsPerByte(const PLTIFFLibrary& lib, TIFF* tiff, int samples, int bits, long long width)
{
    uint16_t compression = COMPRESSION_NONE;
    lib.GetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    long long bytesPerByte = 0;
    switch (compression)
    {
    case COMPRESSION_NONE:
        bytesPerByte = 4;
        break;
    case COMPRESSION_PACKBITS:
        // A run of 128 bytes in two.
        bytesPerByte = 64;
        break;
    case COMPRESSION_LZW:
        // A code of at least 9 bits stands for at most 4096 bytes.
        bytesPerByte = 4096 * 8 / 9 + 1;
        break;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        bytesPerByte = 1032;
        break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return 8 * std::max(width, 1LL);
    default:
        return PLPicDecoder::AnyPixelsPerByte;
    }
    return std::max(1LL, bytesPerByte * 8 / std::max(1, samples * bits));
}

// Grey and one-bit samples widened to a grey byte: the ramp of the bit depth, inverted for a picture
// whose zero is white.
void expandGrey(const PLBYTE* in, PLBYTE* out, int width, int bits, bool whiteIsZero)
{
    const int levels = (1 << bits) - 1;
    const int perByte = 8 / bits;
    for (int x = 0; x < width; ++x)
    {
        const int shift = 8 - bits * (x % perByte + 1);
        const int v = (in[x / perByte] >> shift) & levels;
        const int grey = v * 255 / levels;
        out[x] = PLBYTE(whiteIsZero ? 255 - grey : grey);
    }
}
} // namespace

PLTIFFDecoder::PLTIFFDecoder() = default;

PLTIFFDecoder::~PLTIFFDecoder()
{
    release();
}

void PLTIFFDecoder::release()
{
    m_pState.reset();
}

void PLTIFFDecoder::Close()
{
    release();
    PLPicDecoder::Close();
}

void PLTIFFDecoder::fail(const char* what)
{
    std::string message = std::string("Bad TIFF file: ") + what;
    if (m_pState && !m_pState->memory.GetMessage().empty())
        message += " (" + m_pState->memory.GetMessage() + ")";
    release();
    throw PLTextException(PL_ERRBAD_DATA, message);
}

void PLTIFFDecoder::Open(PLDataSource* source)
{
    release();
    if (!source)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source.");
    setSource(source);
    const int size = source->GetBytesLeft();
    const PLBYTE* data = source->GetBufferPtr(size);
    const bool intel =
        size >= 4 && data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool motorola =
        size >= 4 && data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    if (!intel && !motorola)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a TIFF file.");

    m_pState = std::make_unique<State>();
    State& s = *m_pState;
    // No block libtiff takes for itself may pass what the decode's allowance has left, beside the few
    // small ones every file needs (its directory, its first buffers), which are not counted.
    const std::shared_ptr<PLDecodeAllowance::Account> account = PLDecodeAllowance::Current();
    constexpr uint64_t kLibraryBlock = 256 * 1024;
    s.tiff = s.memory.OpenRead(data, static_cast<size_t>(size),
                               account != nullptr ? account->GetBytesLeft() + kLibraryBlock : UINT64_MAX);
    if (!s.tiff)
        fail("cannot read the header");

    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (!s.memory.Lib().GetField(s.tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !s.memory.Lib().GetField(s.tiff, TIFFTAG_IMAGELENGTH, &height))
        fail("no image size");
    s.memory.Lib().GetFieldDefaulted(s.tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    s.memory.Lib().GetFieldDefaulted(s.tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    s.memory.Lib().GetFieldDefaulted(s.tiff, TIFFTAG_PLANARCONFIG, &planar);
    s.memory.Lib().GetFieldDefaulted(s.tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (!s.memory.Lib().GetField(s.tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    const bool alpha =
        extraCount > 0 && extra && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    s.associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;

    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || (samples == 2 && alpha));
    const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || (samples == 4 && alpha));
    const bool strips = planar == PLANARCONFIG_CONTIG && !s.memory.Lib().IsTiled(s.tiff);
    s.direct = bits == 8 && strips && (grey || rgb);
    // Grey of any common depth, and one-bit pictures whichever way round, stay one byte a pixel read
    // strip by strip: the RGBA reader would take four bytes a pixel beside the picture.
    s.grey = !s.direct && strips && samples == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
             (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    s.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    s.bits = bits;
    s.samples = samples;
    s.separate = planar == PLANARCONFIG_SEPARATE;
    if (!s.direct && !s.grey)
    {
        char reason[1024] = {};
        if (!s.memory.Lib().RGBAImageOK(s.tiff, reason))
        {
            release();
            throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED,
                                  std::string("Unsupported TIFF file: ") + reason);
        }
    }
    PLPixelFormat pf = alpha ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::R8G8B8;
    if ((s.direct && samples == 1) || s.grey)
        pf = PLPixelFormat::I8;
    try
    {
        checkFillable("TIFF", width, height, stripBytes(s.memory.Lib(), s.tiff, size, &s.rawBytes),
                      pixelsPerByte(s.memory.Lib(), s.tiff, samples, bits, width));
        setHeader(width, height, pf);
    }
    catch (...)
    {
        release();
        throw;
    }
}

void PLTIFFDecoder::decode(PLBmp& bmp)
{
    if (!m_pState)
        throw PLTextException(PL_ERRINTERNAL, "TIFF decoder is not open.");
    State& s = *m_pState;
    const int w = GetWidth(), h = GetHeight();
    // libtiff reads a strip's bytes whole; a row at a time is decoded from them into a row of ours,
    // while the RGBA reader decodes a strip (or tile) whole into a buffer of its own, beside a raster
    // of four bytes a pixel.
    PLHeldBytes held;
    const uint64_t row = static_cast<uint64_t>(std::max<tmsize_t>(s.memory.Lib().ScanlineSize(s.tiff), 0));
    if (s.direct || s.grey)
        held.Take(s.rawBytes + row);
    else
    {
        const uint64_t piece = static_cast<uint64_t>(
            std::max<tmsize_t>(s.memory.Lib().IsTiled(s.tiff) ? s.memory.Lib().TileSize(s.tiff)
                                                              : s.memory.Lib().StripSize(s.tiff),
                               0));
        held.Take(s.rawBytes + piece * (s.separate ? std::max(s.samples, 1) : 1) +
                  static_cast<uint64_t>(w) * h * 4);
    }
    bmp.Create(w, h, GetPixelFormat());
    if (s.direct)
    {
        const tmsize_t scanline = s.memory.Lib().ScanlineSize(s.tiff);
        if (scanline != static_cast<tmsize_t>(w) * s.samples)
            fail("unexpected row size");
        std::vector<PLBYTE> row(static_cast<size_t>(scanline));
        for (int y = 0; y < h; ++y)
        {
            if (s.memory.Lib().ReadScanline(s.tiff, row.data(), y, 0) < 0 || s.memory.HasError())
                fail("cannot read the pixels");
            PLBYTE* out = bmp.GetLine(y);
            switch (s.samples)
            {
            case 1:
            case 3:
                std::copy(row.begin(), row.end(), out);
                break;
            case 2:
                for (int x = 0; x < w; ++x, out += 4)
                {
                    out[0] = out[1] = out[2] = row[2 * x];
                    out[3] = row[2 * x + 1];
                    if (s.associated)
                        unpremultiply(out);
                }
                break;
            default:
                std::copy(row.begin(), row.end(), out);
                if (s.associated)
                    for (int x = 0; x < w; ++x)
                        unpremultiply(out + 4 * x);
                break;
            }
        }
        return;
    }
    if (s.grey)
    {
        const tmsize_t scanline = s.memory.Lib().ScanlineSize(s.tiff);
        if (scanline != (static_cast<tmsize_t>(w) * s.bits + 7) / 8)
            fail("unexpected row size");
        std::vector<PLBYTE> row(static_cast<size_t>(scanline));
        for (int y = 0; y < h; ++y)
        {
            if (s.memory.Lib().ReadScanline(s.tiff, row.data(), y, 0) < 0 || s.memory.HasError())
                fail("cannot read the pixels");
            expandGrey(row.data(), bmp.GetLine(y), w, s.bits, s.whiteIsZero);
        }
        return;
    }
    // Everything else goes through libtiff's RGBA reader, which premultiplies alpha.
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    if (!s.memory.Lib().ReadRGBAImageOriented(s.tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 1) ||
        s.memory.HasError())
        fail("cannot read the pixels");
    const bool alpha = GetPixelFormat().HasAlpha();
    for (int y = 0; y < h; ++y)
    {
        PLBYTE* out = bmp.GetLine(y);
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
        {
            const uint32_t v = in[x];
            PLBYTE p[4] = {PLBYTE(TIFFGetR(v)), PLBYTE(TIFFGetG(v)), PLBYTE(TIFFGetB(v)),
                           PLBYTE(TIFFGetA(v))};
            if (alpha)
            {
                unpremultiply(p);
                std::copy(p, p + 4, out + 4 * x);
            }
            else
                std::copy(p, p + 3, out + 3 * x);
        }
    }
}
