/*
 * Converts packed byte colours to and from fractions, HSV, HSL, keyword names and hexadecimal
 * text, mixes them, and shifts the HSL values of image pixels. Channels are widened to fractions
 * of 1, computed on, and narrowed again by ToByte, which clamps and truncates. A hue of -1 marks
 * grey throughout, and grey tests and hue borders share one tolerance. ComputeHSLOffset yields the
 * offsets that AdjustImageHSL applies pixel by pixel. The last two functions translate between
 * these colours and the platform's colour objects.
 */
#include "foundation/color.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "foundation/ustring.h"
#include "geometry/lineutils.h"
#include "geometry/tolerance.h"
#include "platform/base/log.h"
#include "platform/colors/colors.h"

namespace tavrel
{
namespace utils
{

namespace
{

// SetFromString pairs the rows with its own converted names by index, so row order matters there
// as well as for the first match.
struct NamedColor
{
    const char* name;
    unsigned char r, g, b;
};

// The CSS keyword colours, in alphabetical order; the first match wins.
const NamedColor kNamedColors[] = {
    {"AliceBlue", 240, 248, 255},
    {"AntiqueWhite", 250, 235, 215},
    {"Aqua", 0, 255, 255},
    {"Aquamarine", 127, 255, 212},
    {"Azure", 240, 255, 255},
    {"Beige", 245, 245, 220},
    {"Bisque", 255, 228, 196},
    {"Black", 0, 0, 0},
    {"BlanchedAlmond", 255, 235, 205},
    {"Blue", 0, 0, 255},
    {"BlueViolet", 138, 43, 226},
    {"Brown", 165, 42, 42},
    {"BurlyWood", 222, 184, 135},
    {"CadetBlue", 95, 158, 160},
    {"Chartreuse", 127, 255, 0},
    {"Chocolate", 210, 105, 30},
    {"Coral", 255, 127, 80},
    {"CornflowerBlue", 100, 149, 237},
    {"Cornsilk", 255, 248, 220},
    {"Crimson", 220, 20, 60},
    {"Cyan", 0, 255, 255},
    {"DarkBlue", 0, 0, 139},
    {"DarkCyan", 0, 139, 139},
    {"DarkGoldenrod", 184, 134, 11},
    {"DarkGray", 169, 169, 169},
    {"DarkGreen", 0, 100, 0},
    {"DarkKhaki", 189, 183, 107},
    {"DarkMagenta", 139, 0, 139},
    {"DarkOliveGreen", 85, 107, 47},
    {"DarkOrange", 255, 140, 0},
    {"DarkOrchid", 153, 50, 204},
    {"DarkRed", 139, 0, 0},
    {"DarkSalmon", 233, 150, 122},
    {"DarkSeaGreen", 143, 188, 143},
    {"DarkSlateBlue", 72, 61, 139},
    {"DarkSlateGray", 47, 79, 79},
    {"DarkTurquoise", 0, 206, 209},
    {"DarkViolet", 148, 0, 211},
    {"DeepPink", 255, 20, 147},
    {"DeepSkyBlue", 0, 191, 255},
    {"DimGray", 105, 105, 105},
    {"DodgerBlue", 30, 144, 255},
    {"FireBrick", 178, 34, 34},
    {"FloralWhite", 255, 250, 240},
    {"ForestGreen", 34, 139, 34},
    {"Fuchsia", 255, 0, 255},
    {"Gainsboro", 220, 220, 220},
    {"GhostWhite", 248, 248, 255},
    {"Gold", 255, 215, 0},
    {"Goldenrod", 218, 165, 32},
    {"Gray", 128, 128, 128},
    {"Green", 0, 128, 0},
    {"GreenYellow", 173, 255, 47},
    {"Honeydew", 240, 255, 240},
    {"HotPink", 255, 105, 180},
    {"IndianRed", 205, 92, 92},
    {"Indigo", 75, 0, 130},
    {"Ivory", 255, 255, 240},
    {"Khaki", 240, 230, 140},
    {"Lavender", 230, 230, 250},
    {"LavenderBlush", 255, 240, 245},
    {"LawnGreen", 124, 252, 0},
    {"LemonChiffon", 255, 250, 205},
    {"LightBlue", 173, 216, 230},
    {"LightCoral", 240, 128, 128},
    {"LightCyan", 224, 255, 255},
    {"LightGoldenrodYellow", 250, 250, 210},
    {"LightGreen", 144, 238, 144},
    {"LightGrey", 211, 211, 211},
    {"LightPink", 255, 182, 193},
    {"LightSalmon", 255, 160, 122},
    {"LightSeaGreen", 32, 178, 170},
    {"LightSkyBlue", 135, 206, 250},
    {"LightSlateGray", 119, 136, 153},
    {"LightSteelBlue", 176, 196, 222},
    {"LightYellow", 255, 255, 224},
    {"Lime", 0, 255, 0},
    {"LimeGreen", 50, 205, 50},
    {"Linen", 250, 240, 230},
    {"Magenta", 255, 0, 255},
    {"Maroon", 128, 0, 0},
    {"MediumAquamarine", 102, 205, 170},
    {"MediumBlue", 0, 0, 205},
    {"MediumOrchid", 186, 85, 211},
    {"MediumPurple", 147, 112, 219},
    {"MediumSeaGreen", 60, 179, 113},
    {"MediumSlateBlue", 123, 104, 238},
    {"MediumSpringGreen", 0, 250, 154},
    {"MediumTurquoise", 72, 209, 204},
    {"MediumVioletRed", 199, 21, 133},
    {"MidnightBlue", 25, 25, 112},
    {"MintCream", 245, 255, 250},
    {"MistyRose", 255, 228, 225},
    {"Moccasin", 255, 228, 181},
    {"NavajoWhite", 255, 222, 173},
    {"Navy", 0, 0, 128},
    {"OldLace", 253, 245, 230},
    {"Olive", 128, 128, 0},
    {"OliveDrab", 107, 142, 35},
    {"Orange", 255, 165, 0},
    {"OrangeRed", 255, 69, 0},
    {"Orchid", 218, 112, 214},
    {"PaleGoldenrod", 238, 232, 170},
    {"PaleGreen", 152, 251, 152},
    {"PaleTurquoise", 175, 238, 238},
    {"PaleVioletRed", 219, 112, 147},
    {"PapayaWhip", 255, 239, 213},
    {"PeachPuff", 255, 218, 185},
    {"Peru", 205, 133, 63},
    {"Pink", 255, 192, 203},
    {"Plum", 221, 160, 221},
    {"PowderBlue", 176, 224, 230},
    {"Purple", 128, 0, 128},
    {"Red", 255, 0, 0},
    {"RosyBrown", 188, 143, 143},
    {"RoyalBlue", 65, 105, 225},
    {"SaddleBrown", 139, 69, 19},
    {"Salmon", 250, 128, 114},
    {"SandyBrown", 244, 164, 96},
    {"SeaGreen", 46, 139, 87},
    {"Seashell", 255, 245, 238},
    {"Sienna", 160, 82, 45},
    {"Silver", 192, 192, 192},
    {"SkyBlue", 135, 206, 235},
    {"SlateBlue", 106, 90, 205},
    {"SlateGray", 112, 128, 144},
    {"Snow", 255, 250, 250},
    {"SpringGreen", 0, 255, 127},
    {"SteelBlue", 70, 130, 180},
    {"Tan", 210, 180, 140},
    {"Teal", 0, 128, 128},
    {"Thistle", 216, 191, 216},
    {"Tomato", 255, 99, 71},
    {"Turquoise", 64, 224, 208},
    {"Violet", 238, 130, 238},
    {"Wheat", 245, 222, 179},
    {"White", 255, 255, 255},
    {"WhiteSmoke", 245, 245, 245},
    {"Yellow", 255, 255, 0},
    {"YellowGreen", 154, 205, 50},
};

static_assert(sizeof(kNamedColors) / sizeof(kNamedColors[0]) == 140, "the CSS keyword table has 140 names");

// The geometry's length tolerance serves here for channel fractions and for degrees alike, so
// changing it moves the grey tests and the hue borders in this code.
double Eps()
{
    return tavrel::geometry::g_lengthTolerance;
}

// x in [0, 1] to a byte: at or below 0 gives 0, at or above 1 gives 255, else x * 255 truncated.
unsigned char ToByte(double x)
{
    // NaN fails both range tests, and converting it to an integer is undefined, so it is turned
    // into 0 first.
    if (std::isnan(x) || x <= 0.0)
        return 0;
    if (x >= 1.0)
        return 255;
    // Truncated, not rounded: 0.5 becomes 127.5 and then 127.
    return static_cast<unsigned char>(x * 255.0);
}

float ToFloat(unsigned char byte)
{
    return static_cast<float>(byte) / 255.0f;
}

// Hue in degrees or -1 for grey, then lightness and saturation as fractions; note that lightness
// comes before saturation.
struct Hsl
{
    double h, l, s;
};

// The running extremes of red, green and blue: a later channel wins only by at least the tolerance.
void MaxMin(double r, double g, double b, double& max, double& min)
{
    const double eps = Eps();
    max = r;
    if (g - max >= eps)
        max = g;
    if (b - max >= eps)
        max = b;
    // Both extremes start from red, so when green and blue lie within the tolerance of red, max
    // and min are the very same value and the colour counts as grey.
    min = r;
    if (min - g >= eps)
        min = g;
    if (min - b >= eps)
        min = b;
}

// The hue of a non-grey colour in degrees, [0, 360).
double Hue(double r, double g, double b, double max, double min)
{
    const double eps = Eps();
    // Callers must have ruled out grey first, because max equal to min would divide by zero here.
    double d = max - min;
    double rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
    double h = 0.0;
    // Red is tested first and so decides ties: yellow (1, 1, 0) gives 1 - 0 and thus 60 degrees.
    // Each channel's sector is centred on 0, 2 or 4 units of 60 degrees.
    if (std::fabs(r - max) < eps)
        h = bc - gc;
    else if (std::fabs(g - max) < eps)
        h = 2.0 + rc - bc;
    else if (std::fabs(b - max) < eps)
        h = 4.0 + gc - rc;
    h *= 60.0;
    // Colours between magenta and red come out negative: (1, 0, 0.5) gives -0.5, then -30, then
    // 330. A value just below 0 within the tolerance is left alone instead of jumping to almost
    // 360.
    if (h <= -eps)
        h += 360.0;
    return h;
}

Hsl RgbToHsl(double r, double g, double b)
{
    const double eps = Eps();
    double max, min;
    MaxMin(r, g, b, max, min);
    Hsl out;
    out.l = (max + min) / 2.0;
    // Leaving here for grey keeps zero spreads away from the divisions below; the -1 is the marker
    // HslToBytes expects with zero saturation.
    if (std::fabs(max - min) <= eps)
    {
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    double d = max - min;
    // The spread is divided by the widest one possible at this lightness. For (1, 0.5, 0.5) the
    // lightness is 0.75 and the saturation 0.5 / (2 - 1.5) = 1. At lightness 0.5 both formulas
    // agree.
    out.s = (out.l - 0.5 < eps) ? d / (max + min) : d / (2.0 - max - min);
    out.h = Hue(r, g, b, max, min);
    return out;
}

Hsl BytesToHsl(const unsigned char rgb[3])
{
    return RgbToHsl(ToFloat(rgb[0]), ToFloat(rgb[1]), ToFloat(rgb[2]));
}

// One channel as a function of its shifted hue: it climbs from m1 to m2 over 0 to 60 degrees,
// stays at m2 up to 180, falls back by 240 and rests at m1 for the remainder of the circle.
double HslChannel(double m1, double m2, double x)
{
    const double eps = Eps();
    // A single turn either way is enough for hues in [0, 360], as the caller shifts them by no
    // more than 120 degrees.
    if (x - 360.0 >= eps)
        x -= 360.0;
    if (x <= -eps)
        x += 360.0;
    if (x - 60.0 <= -eps)
        return m1 + (m2 - m1) * x / 60.0;
    if (x - 180.0 <= -eps)
        return m2;
    if (x - 240.0 <= -eps)
        return m1 + (m2 - m1) * (240.0 - x) / 60.0;
    return m1;
}

void HslToBytes(double h, double l, double s, unsigned char rgb[3])
{
    const double eps = Eps();
    // m2 is the highest and m1 the lowest channel value; their mean is the lightness.
    double m2 = (l - 0.5 <= -eps) ? l * (1.0 + s) : l + s - l * s;
    double m1 = 2.0 * l - m2;
    if (std::fabs(s) < eps)
    {
        // Only the grey marker may come without saturation; callers never pass another hue.
        if (std::fabs(h + 1.0) >= eps)
            assert(0);
        // Where assert is compiled out, grey is still written from the lightness alone, whatever
        // the hue.
        rgb[0] = rgb[1] = rgb[2] = ToByte(l);
        return;
    }
    // The same curve is read a third of the circle apart for each channel. Hue 30, lightness 0.5,
    // saturation 1 gives m1 = 0 and m2 = 1; red is read at 150 (1), green at 30 (0.5) and blue at
    // -90, wrapped to 270 (0), so the bytes are 255, 127, 0.
    rgb[0] = ToByte(HslChannel(m1, m2, h + 120.0));
    rgb[1] = ToByte(HslChannel(m1, m2, h));
    rgb[2] = ToByte(HslChannel(m1, m2, h - 120.0));
}

} // namespace

CColor::CColor(double r, double g, double b, double a) : m_color(0)
{
    SetFloatRGBA(r, g, b, a);
}

void CColor::SetAlpha(double a)
{
    // The unsigned char from ToByte steers overload resolution away from this method; a double
    // here would make it call itself without end.
    SetAlpha(ToByte(a));
}

void CColor::SetFloatRGBA(double r, double g, double b, double a)
{
    m_color = Pack(ToByte(r), ToByte(g), ToByte(b), ToByte(a));
}

float CColor::GetRedF() const
{
    return ToFloat(GetRed());
}
float CColor::GetGreenF() const
{
    return ToFloat(GetGreen());
}
float CColor::GetBlueF() const
{
    return ToFloat(GetBlue());
}
float CColor::GetAlphaF() const
{
    return ToFloat(GetAlpha());
}

float* CColor::GetFloatRGBA(float* out) const
{
    // With a null argument the result lives in this one buffer, which the next such call
    // overwrites, so the values must be used or copied before then.
    static float s_shared[4];
    if (out == nullptr)
        out = s_shared;
    out[0] = GetRedF();
    out[1] = GetGreenF();
    out[2] = GetBlueF();
    out[3] = GetAlphaF();
    return out;
}

void CColor::Scale(double factor)
{
    float f = static_cast<float>(factor);
    // Each channel is clamped separately and alpha is kept: red 200 scaled by 1.5 stops at 255
    // while darker channels still grow, which can shift the hue. A negative factor gives black.
    m_color = Pack(ToByte(GetRedF() * f), ToByte(GetGreenF() * f), ToByte(GetBlueF() * f), GetAlpha());
}

bool CColor::IsGray() const
{
    return GetRed() == GetGreen() && GetGreen() == GetBlue();
}

float CColor::GetMaxComponent() const
{
    unsigned char m = GetRed();
    if (GetGreen() > m)
        m = GetGreen();
    if (GetBlue() > m)
        m = GetBlue();
    return ToFloat(m);
}

bool CColor::GetHSV(double& h, double& s, double& v) const
{
    // For the packed value 0 the outputs stay unwritten, so the result must be checked before they
    // are read.
    if (m_color == 0)
        return false;
    const double eps = Eps();
    double r = GetRedF(), g = GetGreenF(), b = GetBlueF();
    double max, min;
    MaxMin(r, g, b, max, min);
    v = max;
    // A black maximum would divide by zero, so it gets saturation 0, and with it hue -1.
    s = std::fabs(max) < eps ? 0.0 : (max - min) / max;
    h = std::fabs(s) < eps ? -1.0 : Hue(r, g, b, max, min);
    return true;
}

bool CColor::SetHSV(double h, double s, double v)
{
    const double eps = Eps();
    double r = v, g = v, b = v;
    // Without saturation the hue is never looked at, so the -1 that GetHSV returns for grey can be
    // passed straight back.
    if (std::fabs(s) >= eps)
    {
        // 360 names the same hue as 0; left as it is, it would give sector 6, which has no case.
        if (std::fabs(h - 360.0) < eps)
            h = 0.0;
        h /= 60.0;
        double i = std::trunc(h);
        double f = h - i;
        // In each sector one channel is at v, one at the floor p, and the third moves: q falls and
        // t rises with f. Hue 90 with s = v = 1 gives sector 1, f = 0.5, p = 0 and q = 0.5, hence
        // bytes 127, 255, 0.
        double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
        // A hue outside [0, 360) (NaN included) gives v in all three channels.
        int sector = (i >= 0.0 && i < 6.0) ? static_cast<int>(i) : -1;
        switch (sector)
        {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
        }
    }
    // The former alpha is not kept: the colour becomes opaque.
    m_color = Pack(ToByte(r), ToByte(g), ToByte(b), 255);
    return true;
}

bool CColor::GetHSL(double& h, double& l, double& s) const
{
    // Same contract as GetHSV: false leaves the outputs unwritten.
    if (m_color == 0)
        return false;
    Hsl hsl = RgbToHsl(GetRedF(), GetGreenF(), GetBlueF());
    h = hsl.h;
    l = hsl.l;
    s = hsl.s;
    return true;
}

bool CColor::SetHSL(double h, double l, double s)
{
    unsigned char rgb[3];
    // Values from GetHSL fit as they are; a saturation of 0 must come with hue -1, or the assert
    // in HslToBytes fires.
    HslToBytes(h, l, s, rgb);
    m_color = Pack(rgb[0], rgb[1], rgb[2], 255);
    return true;
}

void CColor::Blend(const CColor& c1, const CColor& c2, double w)
{
    assert(0.0 <= w && w <= 1.0);
    // w is the share of c1: with w = 0.25, red 255 in c1 and 0 in c2 give 63. Alpha is mixed in
    // the same way as the colour channels.
    auto mix = [w](float a, float b) { return ToByte(w * a + (1.0 - w) * b); };
    m_color = Pack(mix(c1.GetRedF(), c2.GetRedF()), mix(c1.GetGreenF(), c2.GetGreenF()),
                   mix(c1.GetBlueF(), c2.GetBlueF()), mix(c1.GetAlphaF(), c2.GetAlphaF()));
}

void CColor::Blend(const CColor& other, double w)
{
    // The present colour takes the place of c1, so w is its own share and 1 - w that of other.
    CColor self = *this;
    Blend(self, other, w);
}

void CColor::Composite(const CColor& other)
{
    unsigned char a = GetAlpha();
    // This colour lies on top of other. A fully transparent top yields other whole, alpha
    // included; a fully opaque one hides it and nothing changes.
    if (a == 0)
    {
        m_color = other.m_color;
        return;
    }
    if (a == 255)
        return;
    // White with alpha 51 over opaque black: the weight is 0.2, each colour channel becomes 51 and
    // the resulting alpha 255.
    double alpha = a / 255.0;
    auto over = [alpha](float top, float under) { return ToByte(alpha * top + (1.0 - alpha) * under); };
    // The result is as opaque as the two layers together.
    m_color = Pack(over(GetRedF(), other.GetRedF()), over(GetGreenF(), other.GetGreenF()),
                   over(GetBlueF(), other.GetBlueF()), ToByte(alpha + (1.0 - alpha) * other.GetAlphaF()));
}

CColor CColor::SetRandom()
{
    using tavrel::geometry::RandomInRange;
    // Separate statements fix the drawing order; as arguments of one call the draws could run in
    // any order. Alpha is random too, so the colour may be translucent.
    double r = RandomInRange(0.0, 1.0);
    double g = RandomInRange(0.0, 1.0);
    double b = RandomInRange(0.0, 1.0);
    double a = RandomInRange(0.0, 1.0);
    SetFloatRGBA(r, g, b, a);
    return *this;
}

bool CColor::SetFromString(const char16_t* text)
{
    if (text == nullptr)
        return false;
    // Built on the first call and then reused, so later lookups convert only the caller's text.
    static const std::vector<ustring> s_names = []
    {
        std::vector<ustring> names;
        for (const NamedColor& c : kNamedColors)
            names.emplace_back(c.name);
        return names;
    }();
    ustring value(text);
    for (size_t i = 0; i < s_names.size(); ++i)
    {
        if (value.compare_nocase(s_names[i]) == 0)
        {
            const NamedColor& c = kNamedColors[i];
            m_color = Pack(c.r, c.g, c.b, 255);
            return true;
        }
    }
    // Text that is no keyword gets its second chance as hexadecimal; if that fails too, this
    // colour is unchanged.
    return SetFromHex(value, *this);
}

bool CColor::SetFromHex(const ustring& text, CColor& colour)
{
    size_t start = 0;
    // Any number of leading # signs is skipped, including none, so "fff" and "##fff" read alike.
    while (start < text.size() && text[start] == u'#')
        ++start;
    // Only ASCII hexadecimal digits qualify, so the 16-bit units are checked as they stand.
    size_t length = text.size() - start;
    if (length != 3 && length != 6)
        return false;
    // Six digits and the terminating zero that sscanf needs.
    char digits[7];
    for (size_t i = 0; i < length; ++i)
    {
        char16_t c = text[start + i];
        bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
        // The short form doubles each digit: "f80" becomes "ff8800", which is 255, 136, 0.
        if (length == 3)
            digits[2 * i] = digits[2 * i + 1] = static_cast<char>(c);
        else
            digits[i] = static_cast<char>(c);
    }
    digits[6] = 0;
    unsigned int r = 0, g = 0, b = 0;
    // On its own %2x would also take signs and leading blanks; the digit check above has ruled
    // them out.
    if (std::sscanf(digits, "%2x%2x%2x", &r, &g, &b) != 3)
        return false;
    // The target is written only after the whole text has passed, so a failure leaves it as it
    // was.
    colour.m_color = Pack(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                          static_cast<unsigned char>(b), 255);
    return true;
}

bool ComputeHSLOffset(double& dh, double& dl, double& ds, const CColor& from, const CColor& to,
                      bool relativeHue)
{
    // The packed value 0 has no hue form of its own; it counts as the black it shows.
    Hsl a = RgbToHsl(from.GetRedF(), from.GetGreenF(), from.GetBlueF());
    Hsl b = RgbToHsl(to.GetRedF(), to.GetGreenF(), to.GetBlueF());
    bool fromGray = from.IsGray(), toGray = to.IsGray();
    // These starting values stand when only the source is grey: it has no hue to subtract from, so
    // dh is the target's hue itself, and its saturation is 0, so ds is the target's.
    dh = b.h;
    dl = b.l - a.l;
    ds = b.s;
    if (fromGray && toGray)
    {
        dh = 0.0;
        ds = 0.0;
    }
    else if (toGray)
    {
        // A grey target needs no hue; -1 takes any saturation to 0 once AdjustPixelHSL has clamped
        // the sum.
        dh = 0.0;
        ds = -1.0;
    }
    else if (!fromGray)
    {
        // Two real colours give true differences, except that dh stays the target's absolute hue
        // unless relativeHue is set. Red to blue gives dh = 240 with the flag, and dl = ds = 0.
        ds = b.s - a.s;
        if (relativeHue)
            dh = b.h - a.h;
    }
    // True warns the caller that one end was grey and dh is therefore no difference between two
    // hues.
    return fromGray || toGray;
}

void AdjustPixelHSL(unsigned char rgb[3], const double offsets[3], bool relativeHue)
{
    const double eps = Eps();
    Hsl hsl = BytesToHsl(rgb);
    // The offsets come in the order hue, lightness, saturation. Without relativeHue the first one
    // replaces the pixel's hue instead of being added to it.
    double h = relativeHue ? hsl.h + offsets[0] : offsets[0];
    // An infinite hue would never leave the loops below, so it becomes 0, as NaN does.
    if (!std::isfinite(h))
        h = 0.0;
    // Bring far-off hues near the circle first, so the stepping below stays short.
    if (std::fabs(h) > 720.0)
        h = std::fmod(h, 360.0);
    while (h <= -eps)
        h += 360.0;
    // For example, 350 + 30 = 380 comes back to 20.
    while (h - 360.0 >= eps)
        h -= 360.0;
    double s = std::clamp(hsl.s + offsets[2], 0.0, 1.0);
    // Lightness has a floor above 0: a grey pixel at 0.01 is written as 2 (2.55 truncated), so
    // even black comes out as 2, 2, 2.
    double l = std::clamp(hsl.l + offsets[1], 0.01, 1.0);
    // clamp lets NaN through because its comparisons with NaN are false, hence the separate tests.
    if (std::isnan(s))
        s = 0.0;
    if (std::isnan(l))
        l = 0.01;
    // Grey is written here because the hue has by now been brought onto the circle, while
    // HslToBytes accepts zero saturation only with the hue -1.
    if (s < eps)
    {
        rgb[0] = rgb[1] = rgb[2] = ToByte(l);
        return;
    }
    HslToBytes(h, l, s, rgb);
}

bool AdjustImageHSL(unsigned char* bits, int width, int height, int bitsPerPixel, int rowBytes, double dh,
                    double dl, double ds, bool relativeHue)
{
    // Other depths are refused before a byte is touched.
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    const size_t pixelBytes = static_cast<size_t>(bitsPerPixel / 8);
    // A rowBytes of 0 means rows without padding. Three 24-bit pixels take 9 bytes; with rowBytes
    // 12 the last 3 bytes of the row are skipped and stay as they are.
    const size_t stride =
        rowBytes != 0 ? static_cast<size_t>(rowBytes) : static_cast<size_t>(width) * pixelBytes;
    const double offsets[3] = {dh, dl, ds};
    for (int y = 0; y < height; ++y)
    {
        unsigned char* pixel = bits + static_cast<size_t>(y) * stride;
        // The first three bytes of a pixel are taken as red, green and blue; at 32 bits the step
        // is 4, so the fourth byte is stepped over unchanged.
        for (int x = 0; x < width; ++x, pixel += pixelBytes)
            AdjustPixelHSL(pixel, offsets, relativeHue);
    }
    return true;
}

} // namespace utils
} // namespace tavrel

tavrel::utils::CColor ColorFromNSColor(const platform::ColorRef& color)
{
    using tavrel::utils::CColor;
    // No colour and a named colour both become white without a log line; a failed conversion below
    // also gives white, but is logged.
    if (!color || color->colorSpace() == platform::ColorSpace::Named)
        return CColor::kWhite;
    const platform::ColorRef rgb = color->colorUsingCalibratedRGB();
    if (!rgb)
    {
        platform::logLine("Cannot convert color to RGB: " + color->description());
        return CColor::kWhite;
    }
    // Single precision, as the components come from the window side.
    return CColor(static_cast<float>(rgb->redComponent()), static_cast<float>(rgb->greenComponent()),
                  static_cast<float>(rgb->blueComponent()), static_cast<float>(rgb->alphaComponent()));
}

platform::ColorRef MakeNSColor(const tavrel::utils::CColor& color)
{
    // Dividing by 255.0 keeps the fraction; dividing the bytes as integers would turn each value
    // below 255 into 0.
    return platform::Color::colorWithCalibratedRed(color.GetRed() / 255.0, color.GetGreen() / 255.0,
                                                   color.GetBlue() / 255.0, color.GetAlpha() / 255.0);
}
