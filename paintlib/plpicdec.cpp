/*
 * Runs the steps common to the decoders: obtain a source, let the derived Open read the header,
 * let the derived decode fill the bitmap, then convert it if asked. A derived Open reports its
 * result through setHeader, which marks the decoder open; MakeBmp refuses to run without that.
 * Close returns everything to the unopened state and is also the clean-up after a failed open.
 */
#include "paintlib/plpicdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/plexcept.h"
#include "paintlib/plfilesrc.h"
#include "paintlib/plmemsrc.h"
#include "paintlib/plprognot.h"

#include <algorithm>
#include <string>

PLPicDecoder::PLPicDecoder() = default;

PLPicDecoder::~PLPicDecoder() = default;

void PLPicDecoder::MakeBmpFromFile(const char* path, PLBmp* bmp, const PLPixelFormat& pf,
                                   PLIProgressNotification* progress)
{
    try
    {
        OpenFile(path, progress);
        MakeBmp(bmp, pf);
    }
    catch (...)
    {
        Close();
        throw;
    }
    Close();
}

void PLPicDecoder::MakeBmpFromMemory(const PLBYTE* data, int size, PLBmp* bmp, const PLPixelFormat& pf,
                                     PLIProgressNotification* progress)
{
    try
    {
        OpenMemory(data, size, progress);
        MakeBmp(bmp, pf);
    }
    catch (...)
    {
        Close();
        throw;
    }
    Close();
}

void PLPicDecoder::OpenFile(const char* path, PLIProgressNotification* progress)
{
    auto source = std::make_unique<PLFileSource>();
    // The new source is opened before openOwned closes the old one, so a path that cannot be
    // opened leaves an earlier picture in place.
    source->Open(path);
    openOwned(std::move(source), progress);
}

void PLPicDecoder::OpenMemory(const PLBYTE* data, int size, PLIProgressNotification* progress)
{
    auto source = std::make_unique<PLMemSource>();
    source->Open(data, size);
    openOwned(std::move(source), progress);
}

void PLPicDecoder::openOwned(std::unique_ptr<PLDataSource> source, PLIProgressNotification* progress)
{
    // Close clears the owned source and the progress pointer, so it has to come before both are
    // assigned.
    Close();
    m_pOwnedSource = std::move(source);
    m_pProgress = progress;
    try
    {
        Open(m_pOwnedSource.get());
    }
    catch (...)
    {
        Close();
        throw;
    }
}

void PLPicDecoder::setHeader(long long width, long long height, const PLPixelFormat& pf)
{
    // Checked first, so that the casts to int keep the value and a refused size never marks the
    // decoder open.
    PLBmpBase::CheckSize(width, height);
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(height);
    m_PixelFormat = pf;
    m_Opened = true;
}

void PLPicDecoder::checkFillable(const char* format, long long width, long long height, long long bytes,
                                 long long pixelsPerByte)
{
    PLBmpBase::CheckSize(width, height);
    const long long perByte = std::clamp(pixelsPerByte, 1LL, AnyPixelsPerByte);
    // Bytes are compared with a quotient first, so the product is computed only when it cannot
    // pass MaxPixels. At 512 pixels a byte, 1000 bytes fill 512000: 800 x 640 just fits and 800 x
    // 641 is refused.
    const long long fillable =
        std::min(PLBmpBase::MaxPixels, std::max(bytes, 0LL) >= PLBmpBase::MaxPixels / perByte + 1
                                           ? PLBmpBase::MaxPixels
                                           : std::max(bytes, 0LL) * perByte);
    m_FillablePixels = fillable;
    if (width * height > fillable)
        throw PLTextException(PL_ERRBAD_DATA, std::string("Bad ") + format +
                                                  " file: the picture is larger than its data can fill.");
}

void PLPicDecoder::MakeBmp(PLBmp* bmp, const PLPixelFormat& pf)
{
    if (!bmp)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No bitmap to decode into.");
    if (!m_Opened)
        throw PLTextException(PL_ERRINTERNAL, "Decoder is not open.");
    try
    {
        decode(*bmp);
        if (pf != PLPixelFormat::DONTCARE && pf != bmp->GetPixelFormat())
            bmp->CreateCopy(*bmp, pf);
    }
    catch (...)
    {
        // Leaves no half-decoded picture behind. The two checks above throw outside the try, so
        // they do not touch the bitmap.
        bmp->Clear();
        throw;
    }
    if (m_pProgress)
        m_pProgress->OnProgress(1.0);
}

// Can be called repeatedly. A source passed directly to Open is only forgotten here; one held in
// m_pOwnedSource is destroyed.
void PLPicDecoder::Close()
{
    m_Opened = false;
    m_Width = m_Height = 0;
    m_PixelFormat = PLPixelFormat::DONTCARE;
    m_FillablePixels = PLBmpBase::MaxPixels;
    m_pSource = nullptr;
    m_pOwnedSource.reset();
    m_pProgress = nullptr;
}
