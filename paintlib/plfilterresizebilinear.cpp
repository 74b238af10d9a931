/*
 * Resizes by blending four neighbouring source pixels for each destination pixel. The positions
 * and weights depend only on the column or the row, so samples computes them once per axis and
 * Apply combines them.
 */
#include "paintlib/plfilterresizebilinear.h"

#include "paintlib/plbmp.h"
#include "paintlib/plexcept.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// For each destination coordinate: the two source coordinates and the weight of the second.
struct Sample
{
    int i0, i1;
    float f;
};

std::vector<Sample> samples(int from, int to)
{
    std::vector<Sample> out(to);
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i)
    {
        // Maps pixel centre to pixel centre. From 4 to 2, coordinate 0 gives 0.5, an even blend of
        // pixels 0 and 1. From 2 to 4, coordinate 0 gives -0.25, which is clamped to 0.
        const double s = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(from - 1));
        const int i0 = static_cast<int>(std::floor(s));
        // At the last source pixel both indices are the same, so no read goes past the edge.
        out[i] = Sample{i0, std::min(i0 + 1, from - 1), static_cast<float>(s - i0)};
    }
    return out;
}
} // namespace

PLFilterResizeBilinear::PLFilterResizeBilinear(int width, int height) : m_Width(width), m_Height(height) {}

PLFilterResizeBilinear::~PLFilterResizeBilinear() = default;

void PLFilterResizeBilinear::Apply(PLBmpBase* src, PLBmp* dst) const
{
    if (!src || !dst || src == dst || src->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Resize needs a source and another destination.");
    const int bpp = src->GetBitsPerPixel();
    // An 8-bit bitmap's values are blended as they are: only grey ones can be.
    if ((bpp != 8 || !src->IsGreyscale()) && bpp != 24 && bpp != 32)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Resize needs grey, 24 or 32 bits per pixel.");
    dst->Create(m_Width, m_Height, src->GetPixelFormat());
    const int channels = bpp / 8;
    const std::vector<Sample> xs = samples(src->GetWidth(), m_Width);
    const std::vector<Sample> ys = samples(src->GetHeight(), m_Height);
    for (int y = 0; y < m_Height; ++y)
    {
        // The same row twice at the bottom edge, where the vertical blend then changes nothing.
        const PLBYTE* row0 = src->GetLine(ys[y].i0);
        const PLBYTE* row1 = src->GetLine(ys[y].i1);
        const float fy = ys[y].f;
        PLBYTE* out = dst->GetLine(y);
        for (int x = 0; x < m_Width; ++x)
        {
            const Sample& sx = xs[x];
            const PLBYTE* a = row0 + sx.i0 * channels;
            const PLBYTE* b = row0 + sx.i1 * channels;
            const PLBYTE* c = row1 + sx.i0 * channels;
            const PLBYTE* d = row1 + sx.i1 * channels;
            for (int ch = 0; ch < channels; ++ch)
            {
                // Blends across in both rows, then down between the results: 10 and 20 at weight
                // 0.5 give 15. The 0.5 added at the end makes the cast to a byte round to nearest
                // instead of cutting off.
                const float top = a[ch] + (b[ch] - a[ch]) * sx.f;
                const float bottom = c[ch] + (d[ch] - c[ch]) * sx.f;
                *out++ = PLBYTE(std::clamp(top + (bottom - top) * fy + 0.5f, 0.0f, 255.0f));
            }
        }
    }
}
