/*
 * Reads uncompressed and bit-field BMP files into 8-bit, 24-bit or 32-bit bitmaps. Open checks the
 * header, gathers the masks or the palette and makes sure that all rows lie inside the data;
 * decode relies on those checks and only converts rows. The pixel data is not copied in between:
 * m_pData points into the source's buffer, which must stay in place until decode is done.
 */
#include "paintlib/plbmpdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/plexcept.h"

#include <algorithm>
#include <bit>

namespace
{
enum Compression : uint32_t
{
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6
};

uint32_t u32(const PLBYTE* p)
{
    // The top byte is widened first, since shifting it by 24 as an int could run into the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

uint16_t u16(const PLBYTE* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

[[noreturn]] void bad(const char* what)
{
    throw PLTextException(PL_ERRBAD_DATA, std::string("Bad BMP file: ") + what);
}
} // namespace

PLBYTE PLBmpDecoder::Mask::Extract(uint32_t value) const
{
    if (!mask)
        return 0;
    const uint64_t max = (uint64_t(1) << bits) - 1;
    // A mask with gaps can give more than its bit count holds.
    const uint64_t v = std::min<uint64_t>((value & mask) >> shift, max);
    // Scales the field to 0..255, rounded to nearest: 16 out of 31 gives (4080 + 15) / 31 = 132.
    // With 64 bits even a 32-bit mask does not overflow.
    return PLBYTE((v * 255 + max / 2) / max);
}

PLBmpDecoder::Mask PLBmpDecoder::makeMask(uint32_t mask)
{
    Mask m;
    if (!mask)
        return m;
    m.mask = mask;
    // The shift is the position of the lowest set bit: 0x03E0 gives shift 5 and 5 bits. A zero
    // mask has no such bit and returns above.
    m.shift = std::countr_zero(mask);
    m.bits = std::popcount(mask);
    return m;
}

PLBmpDecoder::PLBmpDecoder() = default;

PLBmpDecoder::~PLBmpDecoder() = default;

void PLBmpDecoder::Close()
{
    m_pData = nullptr;
    m_Size = 0;
    PLPicDecoder::Close();
}

void PLBmpDecoder::Open(PLDataSource* source)
{
    // Set again only at the very end, so decode refuses to run after an Open that failed.
    m_pData = nullptr;
    if (!source)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source.");
    setSource(source);
    const int size = source->GetBytesLeft();
    const PLBYTE* d = source->GetBufferPtr(size);
    if (size < 2 || d[0] != 'B' || d[1] != 'M')
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a BMP file.");
    // 26 bytes are the 14-byte file header and the smallest info header, of 12 bytes; the two
    // fields read next lie within them.
    if (size < 26)
        throw PLTextException(PL_ERREND_OF_FILE, "BMP file ends inside its header.");

    const uint32_t bitsOffset = u32(d + 10);
    const uint32_t headerSize = u32(d + 14);
    if (headerSize != 12 && headerSize < 40)
        bad("unknown header");
    // The subtraction cannot wrap, as size is at least 26 here, whereas adding 14 to a huge
    // headerSize could.
    if (headerSize > static_cast<uint32_t>(size) - 14)
        throw PLTextException(PL_ERREND_OF_FILE, "BMP file ends inside its header.");

    long long width = 0, height = 0;
    uint32_t compression = BI_RGB, colorsUsed = 0;
    int bits = 0;
    const PLBYTE* h = d + 14;
    // The 12-byte header has 16-bit sizes and neither compression nor a colour count, so those
    // keep their initial values.
    if (headerSize == 12)
    {
        width = u16(h + 4);
        height = u16(h + 6);
        bits = u16(h + 10);
    }
    else
    {
        width = static_cast<int32_t>(u32(h + 4));
        height = static_cast<int32_t>(u32(h + 8));
        bits = u16(h + 14);
        compression = u32(h + 16);
        colorsUsed = u32(h + 32);
    }
    // A negative height means that the top row comes first. Negating it in 64 bits also works for
    // the lowest 32-bit value.
    m_TopDown = height < 0;
    if (m_TopDown)
        height = -height;
    if (compression == BI_RLE8 || compression == BI_RLE4)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Run-length compressed BMP files are not read.");
    if (compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "BMP compression is not supported.");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        bad("unknown bit depth");
    m_BitFields = compression != BI_RGB;
    if (m_BitFields && bits != 16 && bits != 32)
        bad("bit fields need 16 or 32 bits per pixel");

    // Where the palette or the bit fields start: right after the header.
    size_t pos = 14 + headerSize;
    for (Mask& m : m_Masks)
        m = Mask();
    if (m_BitFields)
    {
        const int count = compression == BI_ALPHABITFIELDS ? 4 : 3;
        const PLBYTE* masks = h + 40;
        // With a 40-byte header and three masks, they are read at byte 54 and pos moves on to 66.
        // A header of 52 bytes or more already contains them at its offset 40.
        if (headerSize < 40 + 4u * count)
        {
            // The masks follow a plain 40-byte header.
            if (pos + 4 * count > static_cast<size_t>(size))
                throw PLTextException(PL_ERREND_OF_FILE, "BMP file ends inside its bit fields.");
            masks = d + pos;
            pos += 4 * count;
        }
        for (int i = 0; i < count; ++i)
            m_Masks[i] = makeMask(u32(masks + 4 * i));
        // A header this long has room for an alpha mask behind the three colour masks; if it is
        // zero, the picture has no alpha.
        if (headerSize >= 56 && count == 3)
            m_Masks[3] = makeMask(u32(h + 52));
    }
    else if (bits == 16)
    {
        // Without masks of its own, a 16-bit file has 5 bits per colour, with red at the top.
        m_Masks[0] = makeMask(0x7C00);
        m_Masks[1] = makeMask(0x03E0);
        m_Masks[2] = makeMask(0x001F);
        m_BitFields = true;
    }

    m_PaletteSize = 0;
    if (bits <= 8)
    {
        const uint32_t maxColors = 1u << bits;
        // Zero stands for the full palette, and a count too large for the depth is cut to it: 4
        // bits never give more than 16 colours.
        const uint32_t count = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
        const size_t entry = headerSize == 12 ? 3 : 4;
        // A palette that the file cuts short keeps the colours that are there.
        const size_t available = pos < static_cast<size_t>(size) ? (size - pos) / entry : 0;
        m_PaletteSize = static_cast<int>(std::min<size_t>(count, available));
        for (int i = 0; i < m_PaletteSize; ++i)
        {
            const PLBYTE* p = d + pos + i * entry;
            m_Palette[i] = PLPixel32(p[2], p[1], p[0]);
        }
        // Pixels may hold indices beyond a short palette; they come out black.
        for (int i = m_PaletteSize; i < 256; ++i)
            m_Palette[i] = PLPixel32(0, 0, 0);
        if (m_PaletteSize == 0)
            bad("no palette");
    }

    PLPixelFormat pf = PLPixelFormat::R8G8B8;
    // Indexed depths of 1, 4 and 8 bits all become I8. Alpha is kept only for 32-bit files, either
    // with an alpha mask or without bit fields; the rest become 24-bit.
    if (bits <= 8)
        pf = PLPixelFormat::I8;
    else if (bits == 32 && (!m_BitFields || m_Masks[3].mask))
        pf = PLPixelFormat::A8R8G8B8;
    setHeader(width, height, pf);

    // File rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which gives
    // 12 bytes instead of 9.
    const long long rowBytes = ((width * bits + 31) / 32) * 4;
    if (bitsOffset < pos || bitsOffset > static_cast<uint32_t>(size))
        bad("pixel data offset outside the file");
    // This is what keeps the row reads in decode inside the data, where nothing is checked again.
    if (rowBytes * height > size - static_cast<long long>(bitsOffset))
        throw PLTextException(PL_ERREND_OF_FILE, "BMP file ends before its last row.");
    m_pData = d;
    m_Size = size;
    m_BitsOffset = static_cast<int>(bitsOffset);
    m_Bits = bits;
}

void PLBmpDecoder::decode(PLBmp& bmp)
{
    if (!m_pData)
        throw PLTextException(PL_ERRINTERNAL, "BMP decoder is not open.");
    const int w = GetWidth(), h = GetHeight();
    bmp.Create(w, h, GetPixelFormat());
    // This must follow Create, which resets the palette to the grey ramp.
    if (m_Bits <= 8)
        bmp.SetPalette(m_Palette, 256);
    const long long rowBytes = ((static_cast<long long>(w) * m_Bits + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
    {
        // Rows are normally stored bottom first: with 3 rows, output row 0 comes from file row 2.
        const int fileRow = m_TopDown ? y : h - 1 - y;
        const PLBYTE* in = m_pData + m_BitsOffset + fileRow * rowBytes;
        PLBYTE* out = bmp.GetLine(y);
        switch (m_Bits)
        {
        case 1:
        case 4:
        {
            const int perByte = 8 / m_Bits;
            const int mask = (1 << m_Bits) - 1;
            for (int x = 0; x < w; ++x)
            {
                // The leftmost pixel is in the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 9 takes byte 1 shifted by 6.
                const int shift = 8 - m_Bits * (x % perByte + 1);
                out[x] = PLBYTE((in[x / perByte] >> shift) & mask);
            }
            break;
        }
        case 8:
            std::copy(in, in + w, out);
            break;
        case 16:
            for (int x = 0; x < w; ++x, out += 3)
            {
                const uint32_t v = u16(in + 2 * x);
                out[0] = m_Masks[0].Extract(v);
                out[1] = m_Masks[1].Extract(v);
                out[2] = m_Masks[2].Extract(v);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x, out += 3)
            {
                // The file stores blue first, the bitmap red first.
                out[0] = in[3 * x + 2];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x];
            }
            break;
        case 32:
        {
            const bool alpha = GetPixelFormat().HasAlpha();
            // The step must match the format chosen in Open: 32-bit files whose masks lack alpha
            // are written as 3-byte pixels.
            const int step = alpha ? 4 : 3;
            for (int x = 0; x < w; ++x, out += step)
            {
                const PLBYTE* p = in + 4 * x;
                if (!m_BitFields)
                {
                    out[0] = p[2];
                    out[1] = p[1];
                    out[2] = p[0];
                    // Without bit fields Open chose the alpha format, so the step is 4 and this
                    // byte belongs to the same pixel.
                    out[3] = p[3];
                    continue;
                }
                const uint32_t v = u32(p);
                out[0] = m_Masks[0].Extract(v);
                out[1] = m_Masks[1].Extract(v);
                out[2] = m_Masks[2].Extract(v);
                if (alpha)
                    out[3] = m_Masks[3].Extract(v);
            }
            break;
        }
        }
    }
}
