#include "paintlib/pljpegdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/pldecodeallowance.h"
#include "paintlib/plexcept.h"
#include "paintlib/pljpegerror.h"

#include <algorithm>
#include <climits>
#include <vector>

// Told of every row libjpeg works through; while the scans of a file of several are read, each row
// of a scan is work counted against the decode's allowance.
struct PLJPEGProgress : jpeg_progress_mgr
{
    PLDecodeAllowance::Account* account = nullptr;
    bool readingScans = false;
};

struct PLJPEGDecoder::State
{
    jpeg_decompress_struct info;
    PLJPEGError error;
    PLJPEGProgress progress;
    std::shared_ptr<PLDecodeAllowance::Account> account;
};

namespace
{
// A hostile progressive file can hold endless scans; no real encoder writes this many.
constexpr int MaxScans = 1000;
// Without an allowance: what a progressive file may make libjpeg hold (its whole coefficient image).
constexpr long MaxMemory = 512L << 20;

void checkScans(j_common_ptr info)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > MaxScans)
        PLJPEGError::Fail(info, "Too many scans in JPEG file.");
    auto* progress = static_cast<PLJPEGProgress*>(d->progress);
    if (!progress->readingScans || progress->account == nullptr)
        return;
    // One row of the scan's blocks, 64 samples each.
    uint64_t blocks = 0;
    for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* c = d->cur_comp_info[i])
            blocks += static_cast<uint64_t>(c->width_in_blocks) * std::max(c->v_samp_factor, 1);
    if (!progress->account->TakeWork(blocks * DCTSIZE2))
        PLJPEGError::Fail(info, "Its scans take more work than is left for the picture.");
}

// Whether the markers, each segment as long as it says, reach the end-of-image marker within the bytes.
// A file without one is refused by libjpeg only once every scan is decoded, and an arithmetic-coded
// picture has no least number of bytes for its pixels: such a file is refused as it opens instead.
// The walk finds the markers libjpeg finds: bytes between them, stuffed zeros and restart markers
// are passed over as it passes over them.
bool reachesEndMarker(const PLBYTE* data, long long size)
{
    long long pos = 2;
    for (;;)
    {
        while (pos < size && data[pos] != 0xFF)
            ++pos;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const int code = data[pos++];
        if (code == 0xD9)
            return true;
        // A stuffed zero, a restart marker, a marker without a segment.
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD8) || code == 0x01)
            continue;
        if (pos + 2 > size)
            return false;
        const long long length = (data[pos] << 8) | data[pos + 1];
        pos += std::max(length, 2LL);
        if (pos > size)
            return false;
    }
}

// The bytes libjpeg takes for one picture beside the picture: the coefficients of the whole image
// while a file of several scans is read (two bytes a sample, in blocks rounded to whole MCUs), and
// the rows it works on (a few rows of blocks of every component, at several bytes a sample).
uint64_t workingBytes(const jpeg_decompress_struct& info)
{
    const bool severalScans = info.progressive_mode || info.comps_in_scan < info.num_components;
    uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c)
    {
        const jpeg_component_info& comp = info.comp_info[c];
        const uint64_t h = std::max(comp.h_samp_factor, 1), v = std::max(comp.v_samp_factor, 1);
        const uint64_t wide = (comp.width_in_blocks + h - 1) / h * h;
        const uint64_t high = (comp.height_in_blocks + v - 1) / v * v;
        if (severalScans)
            bytes += wide * high * sizeof(JBLOCK);
        bytes += wide * DCTSIZE * v * DCTSIZE * 4;
    }
    return bytes;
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
    auto* progress = static_cast<PLJPEGProgress*>(info->progress);
    progress->readingScans = true;
    jpeg_start_decompress(info);
    progress->readingScans = false;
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
    if (!reachesEndMarker(data, size))
        throw PLTextException(PL_ERRBAD_DATA, "Bad JPEG file: it ends before its end marker.");

    m_pState = std::make_unique<State>();
    State& s = *m_pState;
    s.account = PLDecodeAllowance::Current();
    s.info.err = s.error.Install(reinterpret_cast<j_common_ptr>(&s.info));
    jpeg_create_decompress(&s.info);
    s.info.mem->max_memory_to_use = MaxMemory;
    s.progress.progress_monitor = &checkScans;
    s.progress.account = s.account.get();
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
    State& s = *m_pState;
    const bool cmykOut = s.info.out_color_space == JCS_CMYK;
    // libjpeg's own memory is taken from the allowance before the picture's, and libjpeg is held to
    // it: a store the allowance cannot hold is refused before anything is allocated.
    PLHeldBytes held;
    const uint64_t working = workingBytes(s.info) + (cmykOut ? static_cast<uint64_t>(GetWidth()) * 4 : 0);
    held.Take(working);
    if (s.account != nullptr)
        s.info.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(working + (1u << 20), LONG_MAX));
    bmp.Create(GetWidth(), GetHeight(), GetPixelFormat());
    std::vector<PLBYTE> cmyk;
    if (cmykOut)
        cmyk.resize(static_cast<size_t>(GetWidth()) * 4);
    if (!readPixels(&s.info, &s.error, &bmp, cmyk.empty() ? nullptr : cmyk.data()))
    {
        const bool refused = s.account != nullptr && s.account->HasRefusedWork();
        std::string message = s.error.message;
        release();
        throw PLTextException(refused ? PL_ERRNO_MEMORY : PL_ERRBAD_DATA, "Bad JPEG file: " + message);
    }
}
