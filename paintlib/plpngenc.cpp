/*
 * Builds a whole PNG in memory and passes it to the sink in one call. The encoder picks a colour
 * type, prepares row pointers and runs libpng, whose callbacks share one Output: written bytes
 * collect there, and so does the error text that ends up in the exception. The sink is not touched
 * until libpng has finished, so a failed encoding writes nothing to it.
 */
#include "paintlib/plpngenc.h"

#include "paintlib/plbmpbase.h"
#include "paintlib/pldatasink.h"
#include "paintlib/plexcept.h"

#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <string>
#include <vector>

namespace
{
struct Output
{
    std::vector<PLBYTE> bytes;
    std::string message;
};

void onError(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    try
    {
        out->message = message ? message : "";
    }
    catch (...)
    {
    }
    // libpng forbids an error handler to return; during write this lands in its setjmp, which
    // makes it return false.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    bool grown = true;
    try
    {
        out->bytes.insert(out->bytes.end(), data, data + length);
    }
    catch (...)
    {
        grown = false;
    }
    // png_error leaves by longjmp, so it is called only after the catch block has ended and the
    // exception is destroyed.
    if (!grown)
        png_error(png, "out of memory");
}

void onFlush(png_structp) {}

// A longjmp runs no destructors, so the vectors and strings live in the caller and this function
// keeps only plain locals.
bool write(png_structp png, png_infop info, const PLBmpBase* bmp, int colorType, int level, png_bytepp rows,
           Output* output)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, output, &onWrite, &onFlush);
    png_set_compression_level(png, level);
    // At the fastest levels, trying every filter on every row costs more than the compression: one
    // cheap filter that still suits shaded pictures.
    if (level <= 1)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, bmp->GetWidth(), bmp->GetHeight(), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[256];
        // All 256 entries are written, however few the pixels use; their alpha is dropped.
        for (int i = 0; i < 256; ++i)
            palette[i] = png_color{bmp->GetPalette()[i].r, bmp->GetPalette()[i].g, bmp->GetPalette()[i].b};
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}
} // namespace

PLPNGEncoder::PLPNGEncoder() = default;

PLPNGEncoder::~PLPNGEncoder() = default;

void PLPNGEncoder::SetCompressionLevel(unsigned short level)
{
    // The argument is unsigned, so only the top needs clamping: 12 becomes 9.
    m_Level = std::min<int>(level, 9);
}

void PLPNGEncoder::encode(const PLBmpBase& bmp, PLDataSink& sink)
{
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    // The colour type and channel count must change together, since libpng works out the row
    // length from the type.
    int colorType = PNG_COLOR_TYPE_RGB;
    int channels = 3;
    if (bmp.GetBitsPerPixel() == 8)
    {
        colorType = bmp.IsGreyscale() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
        channels = 1;
    }
    else if (bmp.HasAlpha())
    {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        channels = 4;
    }

    // The rows in the byte order PNG wants; 8-bit and RGB/RGBA bitmaps already have it.
    const bool direct = channels == 1 || bmp.GetPixelFormat() == PLPixelFormat::R8G8B8 ||
                        bmp.GetPixelFormat() == PLPixelFormat::A8R8G8B8;
    // Has to outlive write, because the row pointers lead into it; it is sized once, before they
    // are taken.
    std::vector<PLBYTE> converted;
    std::vector<png_bytep> rows(h);
    if (direct)
    {
        for (int y = 0; y < h; ++y)
            rows[y] = const_cast<PLBYTE*>(bmp.GetLine(y));
    }
    else
    {
        converted.resize(static_cast<size_t>(w) * h * channels);
        std::vector<PLPixel32> pixels(w);
        for (int y = 0; y < h; ++y)
        {
            bmp.ReadRow(y, pixels.data());
            // Rows are packed without padding: at width 5 with 3 channels, row 2 starts at byte
            // 30.
            PLBYTE* out = converted.data() + static_cast<size_t>(y) * w * channels;
            rows[y] = out;
            for (int x = 0; x < w; ++x, out += channels)
            {
                out[0] = pixels[x].r;
                out[1] = pixels[x].g;
                out[2] = pixels[x].b;
                if (channels == 4)
                    out[3] = pixels[x].a;
            }
        }
    }

    Output output;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, &onError, &onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, nullptr);
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the PNG encoder.");
    }
    const bool ok = write(png, info, &bmp, colorType, m_Level, rows.data(), &output);
    // Comes before the check so that both outcomes free libpng's structures.
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw PLTextException(PL_ERRINTERNAL, "Cannot encode PNG: " + output.message);
    sink.WriteNBytes(output.bytes.size(), output.bytes.data());
}
