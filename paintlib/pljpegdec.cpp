#include "paintlib/pljpegdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/plexcept.h"
#include "paintlib/pljpegerror.h"

#include <vector>

struct PLJPEGDecoder::State
{
    jpeg_decompress_struct info;
    PLJPEGError error;
    jpeg_progress_mgr progress;
};

namespace
{
// A hostile progressive file can hold endless scans; no real encoder writes this many.
constexpr int MaxScans = 1000;

void checkScans(j_common_ptr info)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > MaxScans)
        PLJPEGError::Fail(info, "Too many scans in JPEG file.");
}

bool readHeader(j_decompress_ptr info, PLJPEGError* error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool readPixels(j_decompress_ptr info, PLJPEGError* error, PLBmp* bmp, PLBYTE* cmykRow)
{
    if (setjmp(error->jump))
        return false;
    jpeg_start_decompress(info);
    const int expected = bmp->GetBitsPerPixel() == 8 ? 1 : (cmykRow ? 4 : 3);
    if (info->output_components != expected || static_cast<int>(info->output_width) != bmp->GetWidth() ||
        static_cast<int>(info->output_height) != bmp->GetHeight())
        PLJPEGError::Fail(reinterpret_cast<j_common_ptr>(info), "JPEG output does not match its header.");
    while (info->output_scanline < info->output_height)
    {
        const int y = static_cast<int>(info->output_scanline);
        JSAMPROW row = cmykRow ? cmykRow : bmp->GetLine(y);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            PLJPEGError::Fail(reinterpret_cast<j_common_ptr>(info), "JPEG data ended early.");
        if (cmykRow)
        {
            // Adobe writes CMYK inverted: each byte is already 255 - ink.
            PLBYTE* out = bmp->GetLine(y);
            for (int x = 0; x < bmp->GetWidth(); ++x)
            {
                const PLBYTE* p = cmykRow + 4 * x;
                out[3 * x] = PLBYTE(p[0] * p[3] / 255);
                out[3 * x + 1] = PLBYTE(p[1] * p[3] / 255);
                out[3 * x + 2] = PLBYTE(p[2] * p[3] / 255);
            }
        }
    }
    jpeg_finish_decompress(info);
    return true;
}
} // namespace

PLJPEGDecoder::PLJPEGDecoder() = default;

PLJPEGDecoder::~PLJPEGDecoder()
{
    release();
}

void PLJPEGDecoder::release()
{
    if (m_pState)
    {
        jpeg_destroy_decompress(&m_pState->info);
        m_pState.reset();
    }
}

void PLJPEGDecoder::Close()
{
    release();
    PLPicDecoder::Close();
}

const jpeg_decompress_struct* PLJPEGDecoder::GetDecompressInfo() const
{
    return m_pState ? &m_pState->info : nullptr;
}

void PLJPEGDecoder::Open(PLDataSource* source)
{
    release();
    if (!source)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source.");
    setSource(source);
    const int size = source->GetBytesLeft();
    const PLBYTE* data = source->GetBufferPtr(size);
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a JPEG file.");

    m_pState = std::make_unique<State>();
    State& s = *m_pState;
    s.info.err = s.error.Install(reinterpret_cast<j_common_ptr>(&s.info));
    jpeg_create_decompress(&s.info);
    // Bounds what a progressive file may make libjpeg hold (its whole coefficient image).
    s.info.mem->max_memory_to_use = 512L << 20;
    s.progress.progress_monitor = &checkScans;
    s.info.progress = &s.progress;
    jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
    if (!readHeader(&s.info, &s.error))
    {
        std::string message = s.error.message;
        release();
        throw PLTextException(PL_ERRBAD_DATA, "Bad JPEG file: " + message);
    }
    PLPixelFormat pf = PLPixelFormat::R8G8B8;
    switch (s.info.jpeg_color_space)
    {
    case JCS_GRAYSCALE:
        s.info.out_color_space = JCS_GRAYSCALE;
        pf = PLPixelFormat::I8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s.info.out_color_space = JCS_CMYK;
        break;
    default:
        s.info.out_color_space = JCS_RGB;
        break;
    }
    try
    {
        // Huffman coding spends at least a bit on each 8x8 block (a progressive file too, in its first
        // DC scan). Arithmetic coding has no such floor: a 65000 x 8192 grey picture of one colour
        // takes 128 bytes in all, so only the size limits and the caller's budget hold it.
        checkFillable("JPEG", s.info.image_width, s.info.image_height, size,
                      s.info.arith_code ? AnyPixelsPerByte : 64 * 8);
        setHeader(s.info.image_width, s.info.image_height, pf);
    }
    catch (...)
    {
        release();
        throw;
    }
}

void PLJPEGDecoder::decode(PLBmp& bmp)
{
    if (!m_pState)
        throw PLTextException(PL_ERRINTERNAL, "JPEG decoder is not open.");
    bmp.Create(GetWidth(), GetHeight(), GetPixelFormat());
    std::vector<PLBYTE> cmyk;
    if (m_pState->info.out_color_space == JCS_CMYK)
        cmyk.resize(static_cast<size_t>(GetWidth()) * 4);
    if (!readPixels(&m_pState->info, &m_pState->error, &bmp, cmyk.empty() ? nullptr : cmyk.data()))
    {
        std::string message = m_pState->error.message;
        release();
        throw PLTextException(PL_ERRBAD_DATA, "Bad JPEG file: " + message);
    }
}
