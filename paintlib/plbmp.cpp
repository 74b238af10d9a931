/*
 * Creates, converts and releases bitmaps on top of the storage that a derived class supplies
 * through allocBits and freeBits. Create is the one place that allocates, and CreateCopy builds on
 * it, then fills the rows.
 */
#include "paintlib/plbmp.h"

#include "paintlib/planybmp.h"
#include "paintlib/plexcept.h"

#include <algorithm>
#include <cstring>
#include <vector>

PLBmp::PLBmp() = default;

PLBmp::~PLBmp() = default;

void PLBmp::Clear()
{
    if (m_pBits)
        freeBits(m_pBits);
    m_pBits = nullptr;
    m_Width = m_Height = 0;
    m_PixelFormat = PLPixelFormat::DONTCARE;
}

void PLBmp::Create(int width, int height, const PLPixelFormat& pf, const PLBYTE* pixels, int stride,
                   const PLPoint& resolution)
{
    // The old pixels go first, so the pixels argument must not point into this bitmap.
    Clear();
    if (pf == PLPixelFormat::DONTCARE)
        throw PLTextException(PL_ERRBAD_PARAMETER, "A bitmap needs a pixel format.");
    CheckSize(width, height);
    const int line = BytesPerLine(width, pf);
    if (stride == 0)
        stride = line;
    if (pixels && stride < line)
        throw PLTextException(PL_ERRBAD_PARAMETER, "Row stride is shorter than a row.");
    // The size fields are set only after this succeeds, so a throw leaves the bitmap empty.
    m_pBits = allocBits(static_cast<long long>(line) * height);
    m_Width = width;
    m_Height = height;
    m_PixelFormat = pf;
    m_Resolution = resolution;
    SetGreyPalette();
    // Source rows may be padded, ours are not: for 3 pixels of 3 bytes and a stride of 12, row 2
    // is read at byte 24 and written at byte 18.
    if (pixels)
        for (int y = 0; y < height; ++y)
            std::memcpy(GetLine(y), pixels + static_cast<long long>(y) * stride, line);
}

void PLBmp::CreateCopy(const PLBmpBase& source, const PLPixelFormat& pf)
{
    if (source.IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Cannot copy an empty bitmap.");
    // Create would free the very pixels to be copied, so a self-copy goes through a temporary.
    if (&source == this)
    {
        PLAnyBmp temp;
        temp.CreateCopy(source);
        CreateCopy(temp, pf);
        return;
    }
    const PLPixelFormat target = pf == PLPixelFormat::DONTCARE ? source.GetPixelFormat() : pf;
    Create(source.GetWidth(), source.GetHeight(), target, nullptr, 0, source.GetResolution());
    if (target == source.GetPixelFormat())
    {
        // Equal formats have equal packed rows, so one block copy does. The palette must follow
        // it, because Create has set the grey ramp.
        std::memcpy(m_pBits, source.GetPixels(), static_cast<size_t>(GetBytesPerLine()) * m_Height);
        SetPalette(source.GetPalette(), 256);
        return;
    }
    std::vector<PLPixel32> row(m_Width);
    for (int y = 0; y < m_Height; ++y)
    {
        source.ReadRow(y, row.data());
        WriteRow(y, row.data());
    }
}
