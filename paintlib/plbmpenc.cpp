/*
 * Writes a bitmap as an uncompressed BMP: encode works out all sizes first, builds the headers and
 * any palette in memory with put16 and put32, and sends them to the sink in one write. The pixel
 * rows follow one by one through a reused buffer.
 */
#include "paintlib/plbmpenc.h"

#include "paintlib/plbmpbase.h"
#include "paintlib/pldatasink.h"
#include "paintlib/plexcept.h"

#include <vector>

namespace
{
// Low byte first, as BMP fields are stored: 0x1234 goes out as 34 12.
void put16(std::vector<PLBYTE>& out, uint32_t v)
{
    out.push_back(PLBYTE(v));
    out.push_back(PLBYTE(v >> 8));
}

void put32(std::vector<PLBYTE>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
} // namespace

PLBmpEncoder::PLBmpEncoder() = default;

PLBmpEncoder::~PLBmpEncoder() = default;

void PLBmpEncoder::encode(const PLBmpBase& bmp, PLDataSink& sink)
{
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    const int bits = bmp.GetBitsPerPixel() == 8 ? 8 : (bmp.GetBitsPerPixel() == 32 ? 32 : 24);
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    const uint32_t rowBytes = ((static_cast<uint32_t>(w) * bits + 31) / 32) * 4;
    const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
    // Pixels start at byte 54, or at 1078 when the 1024 palette bytes come between.
    const uint32_t offset = 14 + 40 + paletteBytes;
    // Summed in 64 bits so that a total beyond the header's 32-bit size field is noticed instead
    // of wrapping.
    const uint64_t fileSize = offset + static_cast<uint64_t>(rowBytes) * h;
    if (fileSize > 0xFFFFFFFFu)
        throw PLTextException(PL_ERRDIB_TOO_LARGE, "Bitmap is too large for a BMP file.");

    std::vector<PLBYTE> header;
    header.push_back('B');
    header.push_back('M');
    put32(header, static_cast<uint32_t>(fileSize));
    put32(header, 0);
    put32(header, offset);
    put32(header, 40);
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    put16(header, 1);
    put16(header, bits);
    put32(header, 0); // uncompressed
    put32(header, rowBytes * static_cast<uint32_t>(h));
    put32(header, 2835); // 72 dots per inch
    put32(header, 2835);
    put32(header, bits == 8 ? 256 : 0);
    put32(header, 0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
        {
            const PLPixel32& c = bmp.GetPalette()[i];
            header.push_back(c.b);
            header.push_back(c.g);
            header.push_back(c.r);
            header.push_back(0);
        }
    sink.WriteNBytes(header.size(), header.data());

    // The padding bytes are zeroed here once and no row overwrites them.
    std::vector<PLBYTE> row(rowBytes, 0);
    std::vector<PLPixel32> pixels(w);
    // The positive height in the header means bottom row first.
    for (int y = h - 1; y >= 0; --y)
    {
        if (bits == 8)
            std::copy(bmp.GetLine(y), bmp.GetLine(y) + w, row.begin());
        else
        {
            bmp.ReadRow(y, pixels.data());
            const int step = bits / 8;
            for (int x = 0; x < w; ++x)
            {
                PLBYTE* p = row.data() + static_cast<size_t>(x) * step;
                p[0] = pixels[x].b;
                p[1] = pixels[x].g;
                p[2] = pixels[x].r;
                if (step == 4)
                    p[3] = pixels[x].a;
            }
        }
        sink.WriteNBytes(row.size(), row.data());
    }
}
