/*
 * Picks a decoder from a picture's leading bytes and passes the work on to it. Open finds the
 * format, creates and opens the inner decoder and copies its header data into this object; decode
 * then needs that inner decoder, which lives until Close, a failed Open or the next Open.
 */
#include "paintlib/planydec.h"

#include "paintlib/plbmp.h"
#include "paintlib/plbmpdec.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/plexcept.h"
#include "paintlib/plgifdec.h"
#include "paintlib/pljpegdec.h"
#include "paintlib/plpngdec.h"
#include "paintlib/pltiffdec.h"

#include <cstring>

namespace
{
// The length is passed in because some signatures contain zero bytes, where a string length would
// stop early. The size test comes first, so memcmp stays within the data.
bool startsWith(const PLBYTE* data, int size, int offset, const char* magic, int length)
{
    return size >= offset + length && std::memcmp(data + offset, magic, length) == 0;
}

// A PICT picture's version opcode follows its size word and frame, after an optional 512-byte header.
bool isPict(const PLBYTE* data, int size)
{
    // The size word takes 2 bytes and the frame 8, which puts the opcode at 10, or at 522 behind a
    // 512-byte header.
    for (int offset : {522, 10})
        if (startsWith(data, size, offset, "\x00\x11\x02\xFF", 4) ||
            startsWith(data, size, offset, "\x11\x01", 2))
            return true;
    return false;
}
} // namespace

PLAnyPicDecoder::PLAnyPicDecoder() = default;

PLAnyPicDecoder::~PLAnyPicDecoder() = default;

int PLAnyPicDecoder::DetermineFormat(const PLBYTE* data, int size)
{
    if (!data || size <= 0)
        return PL_FT_UNKNOWN;
    if (startsWith(data, size, 0, "\x89PNG\r\n\x1A\n", 8))
        return PL_FT_PNG;
    if (startsWith(data, size, 0, "\xFF\xD8\xFF", 3))
        return PL_FT_JPEG;
    if (startsWith(data, size, 0, "GIF87a", 6) || startsWith(data, size, 0, "GIF89a", 6))
        return PL_FT_GIF;
    if (startsWith(data, size, 0, "II*\0", 4) || startsWith(data, size, 0, "MM\0*", 4) ||
        startsWith(data, size, 0, "II+\0", 4) || startsWith(data, size, 0, "MM\0+", 4))
        return PL_FT_TIFF;
    if (startsWith(data, size, 0, "BM", 2))
        return PL_FT_WINBMP;
    if (startsWith(data, size, 0, "8BPS", 4))
        return PL_FT_PSD;
    // This test comes last because it looks at bytes further in, which a file with one of the
    // signatures above could match by chance.
    if (isPict(data, size))
        return PL_FT_MACPICT;
    return PL_FT_UNKNOWN;
}

void PLAnyPicDecoder::Open(PLDataSource* source)
{
    // Clearing both first means a failed Open cannot leave the previous picture's decoder or
    // format behind.
    m_pDecoder.reset();
    m_FileFormat = PL_FT_UNKNOWN;
    if (!source)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source.");
    setSource(source);
    const int size = source->GetBytesLeft();
    // The format is stored before any throw below, so GetFileFormat can still tell which one was
    // refused. Looking at the bytes must not use them up: the chosen decoder reads the same source
    // from its signature on.
    m_FileFormat = DetermineFormat(source->GetBufferPtr(size), size);
    switch (m_FileFormat)
    {
    case PL_FT_PNG:
        m_pDecoder = std::make_unique<PLPNGDecoder>();
        break;
    case PL_FT_JPEG:
        m_pDecoder = std::make_unique<PLJPEGDecoder>();
        break;
    case PL_FT_GIF:
        m_pDecoder = std::make_unique<PLGIFDecoder>();
        break;
    case PL_FT_TIFF:
        m_pDecoder = std::make_unique<PLTIFFDecoder>();
        break;
    case PL_FT_WINBMP:
        m_pDecoder = std::make_unique<PLBmpDecoder>();
        break;
    case PL_FT_MACPICT:
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Macintosh PICT files are not read.");
    case PL_FT_PSD:
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Photoshop files are not read.");
    default:
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Unknown image file format.");
    }
    try
    {
        m_pDecoder->Open(source);
    }
    catch (...)
    {
        // Without the half-opened decoder, a later decode throws its own error; the format found
        // is kept.
        m_pDecoder.reset();
        throw;
    }
    setHeader(m_pDecoder->GetWidth(), m_pDecoder->GetHeight(), m_pDecoder->GetPixelFormat());
    setFillablePixels(m_pDecoder->GetFillablePixels());
}

void PLAnyPicDecoder::decode(PLBmp& bmp)
{
    if (!m_pDecoder)
        throw PLTextException(PL_ERRINTERNAL, "No picture is open.");
    m_pDecoder->MakeBmp(&bmp);
}

void PLAnyPicDecoder::Close()
{
    if (m_pDecoder)
        m_pDecoder->Close();
    m_pDecoder.reset();
    PLPicDecoder::Close();
}
