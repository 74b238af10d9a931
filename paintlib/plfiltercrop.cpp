/*
 * Copies a rectangle row by row into a new bitmap of the same pixel format and palette.
 */
#include "paintlib/plfiltercrop.h"

#include "paintlib/plbmp.h"
#include "paintlib/plexcept.h"

#include <cstring>

PLFilterCrop::PLFilterCrop(int x1, int y1, int x2, int y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

PLFilterCrop::~PLFilterCrop() = default;

void PLFilterCrop::Apply(PLBmpBase* src, PLBmp* dst) const
{
    if (!src || !dst || src == dst || src->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Crop needs a source and another destination.");
    // The right and bottom edges are exclusive, so they may equal the width and height; an empty
    // rectangle is refused.
    if (m_x1 < 0 || m_y1 < 0 || m_x2 <= m_x1 || m_y2 <= m_y1 || m_x2 > src->GetWidth() ||
        m_y2 > src->GetHeight())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Crop rectangle is not inside the bitmap.");
    const int bytes = src->GetBitsPerPixel() / 8;
    dst->Create(m_x2 - m_x1, m_y2 - m_y1, src->GetPixelFormat());
    dst->SetPalette(src->GetPalette(), 256);
    // Cropping (2, 1) to (5, 3) at 24 bits copies source rows 1 and 2 from byte 6 on.
    for (int y = m_y1; y < m_y2; ++y)
        std::memcpy(dst->GetLine(y - m_y1), src->GetLine(y) + static_cast<size_t>(m_x1) * bytes,
                    static_cast<size_t>(dst->GetBytesPerLine()));
}
