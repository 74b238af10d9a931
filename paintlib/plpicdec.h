// Base of the decoders: open a source and read the header, then decode the pixels into a bitmap.
// Every failure throws PLTextException; nothing is printed and the process never exits.
#pragma once

#include "paintlib/plbmpbase.h"
#include "paintlib/plpixelformat.h"

#include <memory>

class PLBmp;
class PLDataSource;
class PLIProgressNotification;

class PLPicDecoder
{
public:
    PLPicDecoder(const PLPicDecoder&) = delete;
    PLPicDecoder& operator=(const PLPicDecoder&) = delete;
    virtual ~PLPicDecoder();

    // Open, decode and close in one call.
    void MakeBmpFromFile(const char* path, PLBmp* bmp, const PLPixelFormat& pf = PLPixelFormat::DONTCARE,
                         PLIProgressNotification* progress = nullptr);
    void MakeBmpFromMemory(const PLBYTE* data, int size, PLBmp* bmp,
                           const PLPixelFormat& pf = PLPixelFormat::DONTCARE,
                           PLIProgressNotification* progress = nullptr);

    // Reads the whole file (UTF-8 path) and its header.
    void OpenFile(const char* path, PLIProgressNotification* progress = nullptr);
    void OpenMemory(const PLBYTE* data, int size, PLIProgressNotification* progress = nullptr);
    // Reads the header from the source at its read position. The source must outlive the decoding.
    virtual void Open(PLDataSource* source) = 0;
    // Decodes the opened picture into bmp, in the file's own pixel format or converted to pf.
    void MakeBmp(PLBmp* bmp, const PLPixelFormat& pf = PLPixelFormat::DONTCARE);
    virtual void Close();

    // The header of the opened picture.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const PLPixelFormat& GetPixelFormat() const { return m_PixelFormat; }
    int GetBitsPerPixel() const { return m_PixelFormat.GetBitsPerPixel(); }
    bool HasAlpha() const { return m_PixelFormat.HasAlpha(); }
    PLDataSource* GetDataSource() const { return m_pSource; }

    // The most pixels the opened file's bytes can fill by its coding, as checked when it was opened: a
    // picture that claims more is damaged. A coding without such a bound (arithmetic coding fills a
    // whole picture of the largest size from a hundred bytes) answers the largest size.
    long long GetFillablePixels() const { return m_FillablePixels; }

    // Passed as pixels per byte by a coding that can fill any size from a few bytes.
    static constexpr long long AnyPixelsPerByte = 1LL << 40;

protected:
    PLPicDecoder();
    // Records the header; throws when the size is not one the library allocates.
    void setHeader(long long width, long long height, const PLPixelFormat& pf);
    // Throws, before anything is allocated, when bytes of the file at pixelsPerByte (measured from what
    // the file's coding can fill) cannot fill width x height pixels; records the bound.
    void checkFillable(const char* format, long long width, long long height, long long bytes,
                       long long pixelsPerByte);
    void setFillablePixels(long long pixels) { m_FillablePixels = pixels; }
    void setSource(PLDataSource* source) { m_pSource = source; }
    // Creates bmp in the header's format and fills it.
    virtual void decode(PLBmp& bmp) = 0;

private:
    void openOwned(std::unique_ptr<PLDataSource> source, PLIProgressNotification* progress);

    std::unique_ptr<PLDataSource> m_pOwnedSource;
    PLDataSource* m_pSource = nullptr;
    PLIProgressNotification* m_pProgress = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    PLPixelFormat m_PixelFormat;
    long long m_FillablePixels = PLBmpBase::MaxPixels;
    bool m_Opened = false;
};
