/*
 * Turns a bitmap into a one-image TIFF held in memory and passes the finished bytes to the sink in
 * one piece. The tags are set first because libtiff lays out rows and strips from them, then the
 * rows follow from top to bottom. The handle is closed and its error record checked before the
 * sink is touched, so a failed encode writes nothing to it.
 */
#include "paintlib/pltiffenc.h"

#include "paintlib/plbmpbase.h"
#include "paintlib/pldatasink.h"
#include "paintlib/plexcept.h"
#include "paintlib/pltiffio.h"

#include <vector>

PLTIFFEncoder::PLTIFFEncoder() = default;

PLTIFFEncoder::~PLTIFFEncoder() = default;

void PLTIFFEncoder::encode(const PLBmpBase& bmp, PLDataSink& sink)
{
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    const bool grey = bmp.IsGreyscale();
    const int samples = grey ? 1 : (bmp.HasAlpha() ? 4 : 3);

    PLTIFFMemory memory;
    TIFF* tiff = memory.OpenWrite();
    if (!tiff)
        throw PLTextException(PL_ERRINTERNAL, "Cannot encode TIFF: " + memory.GetMessage());
    const PLTIFFLibrary& lib = memory.Lib();
    lib.SetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    lib.SetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    lib.SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    lib.SetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    lib.SetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    lib.SetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    lib.SetField(tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    lib.SetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (samples == 4)
    {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        lib.SetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // With 0 libtiff picks the rows per strip itself, from the row size, so width, samples and bit
    // depth must be set by now.
    lib.SetField(tiff, TIFFTAG_ROWSPERSTRIP, lib.DefaultStripSize(tiff, 0));

    std::vector<PLBYTE> row(static_cast<size_t>(w) * samples);
    std::vector<PLPixel32> pixels(w);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
    {
        if (grey)
            std::copy(bmp.GetLine(y), bmp.GetLine(y) + w, row.begin());
        else
        {
            bmp.ReadRow(y, pixels.data());
            for (int x = 0; x < w; ++x)
            {
                PLBYTE* p = row.data() + static_cast<size_t>(x) * samples;
                p[0] = pixels[x].r;
                p[1] = pixels[x].g;
                p[2] = pixels[x].b;
                if (samples == 4)
                    p[3] = pixels[x].a;
            }
        }
        // 1 is success; the first failed row ends the loop, and the throw waits until the handle
        // is closed.
        ok = lib.WriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // Closing may still write buffered data and the directory, so errors can arrive here and the
    // bytes are complete only afterwards.
    memory.Close();
    if (!ok || memory.HasError())
        throw PLTextException(PL_ERRINTERNAL, "Cannot encode TIFF: " + memory.GetMessage());
    sink.WriteNBytes(memory.GetWritten().size(), memory.GetWritten().data());
}
