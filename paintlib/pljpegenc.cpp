/*
 * Compresses a bitmap to JPEG in memory with libjpeg, then passes the finished stream to the sink
 * in a single write. encode owns the buffers and the libjpeg structure, while compress makes the
 * calls that build the stream. A libjpeg error jumps back into compress, which returns false, so
 * the sink receives nothing from a failed compression.
 */
#include "paintlib/pljpegenc.h"

#include "paintlib/plbmpbase.h"
#include "paintlib/pldatasink.h"
#include "paintlib/plexcept.h"
#include "paintlib/pljpegerror.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Starts as null and zero, which makes jpeg_mem_dest allocate the buffer itself; after
// jpeg_finish_compress both fields describe the whole stream.
struct Output
{
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

// Works on raw pointers to the caller's buffers because longjmp runs no destructors: a vector
// created in here would be unsafe to jump past.
bool compress(j_compress_ptr info, PLJPEGError* error, const PLBmpBase* bmp, bool grey, int quality,
              Output* output, PLPixel32* pixels, PLBYTE* row)
{
    if (setjmp(error->jump))
        return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &output->bytes, &output->size);
    info->image_width = static_cast<JDIMENSION>(bmp->GetWidth());
    info->image_height = static_cast<JDIMENSION>(bmp->GetHeight());
    info->input_components = grey ? 1 : 3;
    info->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also load quantisation
    // tables, so the quality has to follow them.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const int w = bmp->GetWidth();
    while (info->next_scanline < info->image_height)
    {
        const int y = static_cast<int>(info->next_scanline);
        JSAMPROW line = row;
        if (grey)
            line = const_cast<PLBYTE*>(bmp->GetLine(y));
        else
        {
            bmp->ReadRow(y, pixels);
            for (int x = 0; x < w; ++x)
            {
                // Three bytes a pixel: pixel 2 fills bytes 6 to 8.
                row[3 * x] = pixels[x].r;
                row[3 * x + 1] = pixels[x].g;
                row[3 * x + 2] = pixels[x].b;
            }
        }
        jpeg_write_scanlines(info, &line, 1);
    }
    jpeg_finish_compress(info);
    return true;
}
} // namespace

PLJPEGEncoder::PLJPEGEncoder() = default;

PLJPEGEncoder::~PLJPEGEncoder() = default;

void PLJPEGEncoder::SetQuality(int quality)
{
    m_Quality = std::clamp(quality, 1, 100);
}

void PLJPEGEncoder::encode(const PLBmpBase& bmp, PLDataSink& sink)
{
    const bool grey = bmp.IsGreyscale();
    std::vector<PLPixel32> pixels(bmp.GetWidth());
    std::vector<PLBYTE> row(static_cast<size_t>(bmp.GetWidth()) * 3);
    // Zeroed so that jpeg_destroy_compress can run even if jpeg_create_compress fails early.
    jpeg_compress_struct info = {};
    PLJPEGError error;
    info.err = error.Install(reinterpret_cast<j_common_ptr>(&info));
    Output output;
    const bool ok = compress(&info, &error, &bmp, grey, m_Quality, &output, pixels.data(), row.data());
    jpeg_destroy_compress(&info);
    if (!ok)
    {
        std::free(output.bytes);
        throw PLTextException(PL_ERRINTERNAL, std::string("Cannot encode JPEG: ") + error.message);
    }
    try
    {
        // The buffer is plain malloc memory without an owner, so an exception from the sink is
        // caught to free it.
        sink.WriteNBytes(output.size, output.bytes);
    }
    catch (...)
    {
        std::free(output.bytes);
        throw;
    }
    std::free(output.bytes);
}
