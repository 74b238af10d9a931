// CColor: the packed 32-bit colour of the whole application (red in the low byte, alpha in the top
// byte), with float channels, hue forms, blending, compositing and colours from text; and the
// colourisation helpers that shift a texture image's hue, lightness and saturation.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

class ustring;

namespace platform
{
class Color;
using ColorRef = std::shared_ptr<Color>;
} // namespace platform

namespace tavrel
{
namespace utils
{

class CColor
{
public:
    constexpr CColor() : m_color(0) {}
    constexpr CColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
        : m_color(Pack(r, g, b, a))
    {
    }
    // Four int channels, as the bytes above: CColor(255, 0, 0, 255) is not ambiguous, and calls that
    // mix bytes with ints still take the byte form.
    template <std::same_as<int> T>
    constexpr CColor(T r, T g, T b, T a)
        : m_color(Pack(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                       static_cast<unsigned char>(b), static_cast<unsigned char>(a)))
    {
    }
    // Opaque whatever the top byte of rgb holds.
    explicit constexpr CColor(uint32_t rgb) : m_color(rgb | 0xFF000000u) {}
    // Each channel in [0, 1].
    CColor(double r, double g, double b, double a);

    void SetRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    {
        m_color = Pack(r, g, b, a);
    }
    void SetRGBA(uint32_t rgba) { m_color = rgba; }
    void SetRGB(uint32_t rgb) { m_color = rgb | 0xFF000000u; }
    constexpr uint32_t GetRGBA() const { return m_color; }
    constexpr uint32_t GetRGB() const { return m_color & 0x00FFFFFFu; }

    constexpr unsigned char GetRed() const { return static_cast<unsigned char>(m_color); }
    constexpr unsigned char GetGreen() const { return static_cast<unsigned char>(m_color >> 8); }
    constexpr unsigned char GetBlue() const { return static_cast<unsigned char>(m_color >> 16); }
    constexpr unsigned char GetAlpha() const { return static_cast<unsigned char>(m_color >> 24); }

    void SetAlpha(unsigned char a) { m_color = (m_color & 0x00FFFFFFu) | (uint32_t(a) << 24); }
    void SetAlpha(double a);
    // The packed value 0 stands for "no colour".
    constexpr bool IsSet() const { return m_color != 0; }

    void SetFloatRGBA(double r, double g, double b, double a);
    float GetRedF() const;
    float GetGreenF() const;
    float GetBlueF() const;
    float GetAlphaF() const;
    // Red, green, blue, alpha into out; a null out uses one static array shared by all such calls.
    float* GetFloatRGBA(float* out) const;

    // Red, green and blue times factor; alpha unchanged.
    void Scale(double factor);
    bool IsGray() const;
    float GetMaxComponent() const;

    // Hue in degrees (-1 for grey), the other two in [0, 1]. The getters fail for the packed value 0.
    bool GetHSV(double& h, double& s, double& v) const;
    bool SetHSV(double h, double s, double v);
    bool GetHSL(double& h, double& l, double& s) const;
    bool SetHSL(double h, double l, double s);

    // w x c1 + (1 - w) x c2, channel by channel, alpha included; w in [0, 1].
    void Blend(const CColor& c1, const CColor& c2, double w);
    void Blend(const CColor& other, double w);
    // Lays this colour over other by this colour's alpha.
    void Composite(const CColor& other);
    CColor SetRandom();

    // A colour name (ignoring case), else hexadecimal text; false leaves the colour unchanged.
    bool SetFromString(const char16_t* text);
    // "rrggbb" or "rgb", after any number of leading '#'; false leaves colour unchanged.
    static bool SetFromHex(const ustring& text, CColor& colour);

    constexpr bool operator==(const CColor& other) const { return m_color == other.m_color; }
    constexpr bool operator!=(const CColor& other) const { return m_color != other.m_color; }

    // Process-wide constants, alpha 255 except for kNone (the unset colour, packed 0).
    static const CColor kNone;
    static const CColor kWhite;
    static const CColor kBlack;
    static const CColor kRed;
    static const CColor kGreen;
    static const CColor kBlue;
    static const CColor kYellow;
    static const CColor kMagenta;
    static const CColor kCyan;
    static const CColor kGray;
    static const CColor kLightGray;
    static const CColor kDarkGray;

    uint32_t m_color;

private:
    static constexpr uint32_t Pack(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
};

inline constexpr CColor CColor::kNone{};
inline constexpr CColor CColor::kWhite{255, 255, 255, 255};
inline constexpr CColor CColor::kBlack{0, 0, 0, 255};
inline constexpr CColor CColor::kRed{255, 0, 0, 255};
inline constexpr CColor CColor::kGreen{0, 255, 0, 255};
inline constexpr CColor CColor::kBlue{0, 0, 255, 255};
inline constexpr CColor CColor::kYellow{255, 255, 0, 255};
inline constexpr CColor CColor::kMagenta{255, 0, 255, 255};
inline constexpr CColor CColor::kCyan{0, 255, 255, 255};
inline constexpr CColor CColor::kGray{128, 128, 128, 255};
inline constexpr CColor CColor::kLightGray{192, 192, 192, 255};
inline constexpr CColor CColor::kDarkGray{64, 64, 64, 255};

// The offsets (hue, lightness, saturation) that take from to to; true when either colour is grey.
// Without relativeHue the hue result is the target's own hue.
bool ComputeHSLOffset(double& dh, double& dl, double& ds, const CColor& from, const CColor& to,
                      bool relativeHue);
// Applies offsets (hue, lightness, saturation) to one pixel's red, green and blue in place.
void AdjustPixelHSL(unsigned char rgb[3], const double offsets[3], bool relativeHue);
// Every pixel of a 24- or 32-bit image (red, green, blue first); rowBytes 0 means rows without gaps.
// False, with nothing changed, for other pixel sizes.
bool AdjustImageHSL(unsigned char* bits, int width, int height, int bitsPerPixel, int rowBytes, double dh,
                    double dl, double ds, bool relativeHue);

} // namespace utils
} // namespace tavrel

// The window side's colours and ours. A catalogue (named) colour gives opaque white, not its RGB
// value; one without an RGB form is logged ("Cannot convert color to RGB: ...") and gives opaque
// white too, and so does no colour at all. Channels are clamped to [0, 1], scaled by 255 and truncated.
tavrel::utils::CColor ColorFromNSColor(const platform::ColorRef& color);
// A calibrated RGB colour with the channels as fractions of 255.
platform::ColorRef MakeNSColor(const tavrel::utils::CColor& color);
