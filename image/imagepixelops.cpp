// The operations of ImageRep that compute over or rewrite pixel values: average colour, alpha edits,
// compositing, hue shifts and the blur.
#include "image/imagerep.h"

#include "foundation/cexception.h"
#include "foundation/color.h"
#include "geometry/tolerance.h"
#include "paintlib/planybmp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tavrel::imageutils
{

namespace
{
// A value in [0, 1] to a channel byte: 0 at or below 0 (and for NaN), 255 at or above 1, else
// truncated.
unsigned char toByte(double x)
{
    // Negated so that NaN, which fails every ordered comparison, ends here and never reaches the
    // int conversion, which is undefined for it.
    if (!(x > 0.0))
        return 0;
    if (x >= 1.0)
        return 255;
    return static_cast<unsigned char>(static_cast<int>(x * 255.0));
}

// Filters one line with the kernel; near the ends (and for lines shorter than the kernel) only the
// taps inside the line count and the sum is renormalised by their weights.
void ConvolveLine(int n, const float* kernel, int m, const float* input, float* output)
{
    const int half = (n - 1) / 2;
    for (int i = 0; i < m; ++i)
    {
        // With n = 5 and m = 10, samples 2 to 7 have all five taps on the line; at i = 0 the taps
        // for j = -2 and -1 are dropped.
        const bool inside = m >= n && i >= half && i < m - half;
        float sum = 0.0f;
        float weights = 0.0f;
        for (int t = 0; t < n; ++t)
        {
            const int j = i - half + t;
            if (j < 0 || j >= m)
                continue;
            sum += kernel[t] * input[j];
            weights += kernel[t];
        }
        // GaussianBlur passes a kernel whose taps add up to 1, so only samples that lost taps need
        // dividing by the weights.
        output[i] = inside ? sum + 0.5f : (sum + 0.5f) / weights;
    }
}
} // namespace

// Sums each channel and divides, truncating: 10 and 13 average to 11. Every pixel weighs the same
// whatever its alpha. The pointer runs straight across row ends, which relies on rows being packed
// without padding.
tavrel::utils::CColor ImageRep::GetAverageColor() const
{
    const int bpp = GetBytesPerPixel();
    const long long count = static_cast<long long>(GetWidth()) * GetHeight();
    if (!IsValid() || count == 0)
        return tavrel::utils::CColor();
    unsigned long long sums[4] = {0, 0, 0, 0};
    const unsigned char* p = GetBits();
    for (long long i = 0; i < count; ++i, p += bpp)
        for (int c = 0; c < bpp; ++c)
            sums[c] += p[c];
    auto mean = [count](unsigned long long sum) { return static_cast<unsigned char>(sum / count); };
    if (bpp == 1)
        return tavrel::utils::CColor(mean(sums[0]), mean(sums[0]), mean(sums[0]),
                                     static_cast<unsigned char>(255));
    return tavrel::utils::CColor(mean(sums[0]), mean(sums[1]), mean(sums[2]),
                                 bpp == 4 ? mean(sums[3]) : static_cast<unsigned char>(255));
}

void ImageRep::FlattenOntoColor(const tavrel::utils::CColor& color)
{
    if (GetBytesPerPixel() != 4 || !color.IsSet())
        return;
    const double background[3] = {color.GetRed() / 255.0, color.GetGreen() / 255.0, color.GetBlue() / 255.0};
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
        {
            const unsigned char alpha = pixel.GetAlpha();
            if (alpha == 255)
                continue;
            // The colour hidden in a clear pixel has no part in the result; the new colour is
            // stored with its own alpha, not 255.
            if (alpha == 0)
            {
                pixel.SetRGBA(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
                continue;
            }
            // Straight-alpha blend: red 100 at alpha 128 over a background red of 200 gives 50.2 +
            // 99.6 = 149.8, stored as 149. The three values are worked out before SetRGBA writes,
            // so p may point at the pixel being replaced.
            const double a = alpha / 255.0;
            const unsigned char* p = pixel.GetAddress();
            pixel.SetRGBA(toByte(p[0] / 255.0 * a + background[0] * (1 - a)),
                          toByte(p[1] / 255.0 * a + background[1] * (1 - a)),
                          toByte(p[2] / 255.0 * a + background[2] * (1 - a)), 255);
        }
    }
}

// Takes each pixel's largest channel as its brightness and stores the inverse as alpha: black gets
// 255, white 0. The old alpha counts only through the blend over white.
void ImageRep::ApplyLuminanceMask(const tavrel::utils::CColor& color, double opacity)
{
    if (GetBytesPerPixel() != 4)
        return;
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
        {
            tavrel::utils::CColor c(pixel.GetRed(), pixel.GetGreen(), pixel.GetBlue(), pixel.GetAlpha());
            // Partly clear pixels are seen over white before their brightness counts.
            if (c.GetAlpha() != 255)
                c.Composite(tavrel::utils::CColor::kWhite);
            // Dark pixels become opaque, light ones clear.
            const float value = std::max({c.GetRed(), c.GetGreen(), c.GetBlue()}) / 255.0f;
            unsigned char alpha = toByte(1.0 - value);
            // The brightness has been taken by now, so replacing c changes only the stored colour.
            // Without a set colour, partly clear pixels keep the colour they show over white.
            if (color.IsSet())
                c = color;
            if (opacity != 1.0)
                alpha = static_cast<unsigned char>(static_cast<int>(opacity * alpha / 255 * 255) & 0xFF);
            pixel.SetRGBA(c.GetRed(), c.GetGreen(), c.GetBlue(), alpha);
        }
    }
    markAlpha();
}

bool ImageRep::ApplyHSLOffset(double hue, double saturation, double lightness, bool flag)
{
    if (hue == 0.0 && saturation == 0.0 && lightness == 0.0)
        return true;
    return tavrel::utils::AdjustImageHSL(GetPixelData(), GetWidth(), GetHeight(), GetBytesPerPixel() * 8,
                                         GetRowBytes(), hue, lightness, saturation, flag);
}

// Every alpha is overwritten: exact matches on all three channels get 0, the rest 255, so earlier
// transparency is lost.
bool ImageRep::SetColorKey(unsigned char red, unsigned char green, unsigned char blue)
{
    if (!ConvertTo32Bit())
        return false;
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
        {
            const bool key = pixel.GetRed() == red && pixel.GetGreen() == green && pixel.GetBlue() == blue;
            pixel.SetAlpha(key ? 0 : 255);
        }
    }
    markAlpha();
    return true;
}

bool ImageRep::SetAllAlpha(double fraction)
{
    // ConvertTo32Bit() answers true for an empty image, so emptiness is tested apart.
    if (!IsValid() || !ConvertTo32Bit())
        return false;
    const unsigned char alpha = static_cast<unsigned char>(static_cast<int>(fraction * 255) & 0xFF);
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
            pixel.SetAlpha(alpha);
    }
    markAlpha();
    return true;
}

bool ImageRep::ApplyOpacity(double factor)
{
    const double tolerance = tavrel::geometry::g_lengthTolerance;
    // A factor this close to 1 returns before the conversion, so the image keeps its depth.
    if (std::fabs(factor - 1.0) < tolerance)
        return true;
    // A factor between -tolerance and 0 still passes, and toByte turns its products into alpha 0.
    if (factor <= -tolerance || !ConvertTo32Bit())
        return false;
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
            pixel.SetAlpha(toByte(factor * pixel.GetAlpha() / 255.0));
    }
    markAlpha();
    return true;
}

// Unlike ApplyOpacity this never changes the depth. With a factor of 1.5 an alpha of 200 becomes
// 300 and is clamped to 255.
void ImageRep::ScaleAlpha(double factor)
{
    if (GetBytesPerPixel() != 4 || std::fabs(factor - 1.0) < 0.001)
        return;
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
            pixel.SetAlpha(static_cast<unsigned char>(std::clamp(pixel.GetAlpha() * factor, 0.0, 255.0)));
    }
    markAlpha();
}

bool ImageRep::ConvertGreyToAlpha()
{
    if (!IsValid() || !ConvertTo32Bit())
        return false;
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
        {
            // The truncated mean of the channels: 100, 150 and 200 give 150 and so alpha 105. Dark
            // pixels turn into opaque white, light ones into clear white.
            const int m = static_cast<int>((pixel.GetRed() + pixel.GetGreen() + pixel.GetBlue()) / 3.0f);
            pixel.SetRGBA(255, 255, 255, static_cast<unsigned char>(255 - m));
        }
    }
    markAlpha();
    return true;
}

bool ImageRep::ConvertAlphaToGrey()
{
    if (!IsValid() || !ConvertTo32Bit())
        return false;
    PixelRGBA pixel;
    for (int y = 0; y < GetHeight(); ++y)
    {
        GetRowAccessor(y, &pixel);
        for (int x = 0; x < GetWidth(); ++x, pixel.Next())
        {
            // Alpha 200 becomes grey 55; the former colour is dropped and the pixel made opaque.
            const unsigned char g = static_cast<unsigned char>(255 - pixel.GetAlpha());
            pixel.SetRGBA(g, g, g, 255);
        }
    }
    return true;
}

// The caller owns the buffer and hands it to FromFloatBuffer(), which frees it. Values stay in 0
// to 255, and on false the pointer is left as it was.
bool ImageRep::ToFloatBuffer(float*& buffer) const
{
    if (GetBytesPerPixel() != 1)
        return false;
    const size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
    KV_ASSERT(size != 0);
    float* allocation = static_cast<float*>(std::malloc(size * sizeof(float)));
    KV_ASSERT(allocation != NULL);
    if (!allocation)
        return false;
    const unsigned char* bits = GetBits();
    for (size_t i = 0; i < size; ++i)
        allocation[i] = bits[i];
    buffer = allocation;
    return true;
}

// Takes over the buffer, which must hold width x height floats from malloc: every path frees it
// and sets the caller's pointer to null, failure included.
bool ImageRep::FromFloatBuffer(float*& buffer)
{
    if (GetBytesPerPixel() != 1 || !buffer)
    {
        std::free(buffer);
        buffer = nullptr;
        return false;
    }
    const size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
    float largest = 0.0f;
    for (size_t i = 0; i < size; ++i)
        largest = std::max(largest, buffer[i]);
    // Stretches the values so that the largest maps to about 1: with a largest of 200, 50 becomes
    // 0.25 and is stored as 63. If nothing is above 0 the scale stays 1, avoiding a division by
    // zero.
    const float scale = largest == 0.0f ? 1.0f : 1.0f / largest;
    unsigned char* bits = GetBits();
    for (size_t i = 0; i < size; ++i)
        bits[i] = toByte(buffer[i] * scale);
    std::free(buffer);
    buffer = nullptr;
    return true;
}

// Filters all rows and then all columns with the same line kernel, which gives the two-dimensional
// blur. The image stays grey afterwards, its values rescaled by FromFloatBuffer().
bool ImageRep::GaussianBlur(double radius, double sigma)
{
    if (sigma == 0.0 || !(radius > 0.0) || !ConvertToGrayscale() || GetBytesPerPixel() != 1)
        return false;
    const int n = static_cast<int>(2 * std::ceil(static_cast<float>(radius)) + 1);
    // Each tap sums three samples a third of a pixel apart of a Gaussian of sigma pixels.
    std::vector<float> kernel(n, 0.0f);
    // n is odd, so -h to h holds exactly 3 * n samples: a radius of 1.5 gives n = 5 and h = 7, and
    // the 15 samples fall three to a tap, at indices 0 to 4.
    const int h = 3 * n / 2;
    for (int x = -h; x <= h; ++x)
        kernel[(x + h) / 3] += static_cast<float>(std::exp(-double(x) * x / (18.0 * sigma * sigma)) /
                                                  (sigma * 2.5066282749176025));
    float sum = 0.0f;
    for (float k : kernel)
        sum += k;
    // Brings the sum of the taps to 1, which ConvolveLine relies on away from the ends.
    for (float& k : kernel)
        k /= sum;

    float* buffer = nullptr;
    if (!ToFloatBuffer(buffer))
        return false;
    const int w = GetWidth(), hgt = GetHeight();
    // Lines are copied out because the filter still reads neighbours that writing in place would
    // have replaced; the longer side fits both passes.
    std::vector<float> in(std::max(w, hgt)), out(std::max(w, hgt));
    for (int y = 0; y < hgt; ++y)
    {
        float* row = buffer + static_cast<size_t>(y) * w;
        std::copy(row, row + w, in.begin());
        ConvolveLine(n, kernel.data(), w, in.data(), out.data());
        std::copy(out.begin(), out.begin() + w, row);
    }
    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < hgt; ++y)
            in[y] = buffer[static_cast<size_t>(y) * w + x];
        ConvolveLine(n, kernel.data(), hgt, in.data(), out.data());
        for (int y = 0; y < hgt; ++y)
            buffer[static_cast<size_t>(y) * w + x] = out[y];
    }
    return FromFloatBuffer(buffer);
}

} // namespace tavrel::imageutils
