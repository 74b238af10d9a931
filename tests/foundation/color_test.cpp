/*
 * Checks a colour of four byte channels and its conversions to fractions, HSV, HSL, text and the
 * platform's colour objects. Expected values rest on two conventions: red sits in the low byte
 * with alpha in the high one, and a fraction becomes a byte by clamping it to 0..1, multiplying by
 * 255 and dropping the remainder. Conversions back from a hue form can therefore be one step off,
 * which the round trips allow for. The later tests apply hue, saturation and lightness offsets to
 * pairs of colours and to raw pixel rows.
 */
#include "foundation/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ustring.h"
#include "platform/base/log.h"
#include "platform/colors/colors.h"

using tavrel::utils::CColor;

namespace
{

// The int parameters select the constructor for channels from 0 to 255 and not the fractional one,
// where 1.0 already means a full channel.
CColor Rgba(int r, int g, int b, int a)
{
    return CColor(r, g, b, a);
}

void ExpectChannels(const CColor& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.GetRed(), r);
    EXPECT_EQ(c.GetGreen(), g);
    EXPECT_EQ(c.GetBlue(), b);
    EXPECT_EQ(c.GetAlpha(), a);
}

} // namespace

TEST(ColorTest, PackingPutsRedInTheLowByte)
{
    // The lowest byte, 0x56, is red and 0x12 is blue; the one-argument form adds alpha 255.
    CColor c(0x123456u);
    EXPECT_EQ(c.GetRGBA(), 0xFF123456u);
    ExpectChannels(c, 0x56, 0x34, 0x12, 255);
    EXPECT_EQ(c.GetRGB(), 0x123456u);

    // The 24-bit forms are opaque whatever the top byte says.
    c.SetRGB(0x00ABCDEFu);
    EXPECT_EQ(c.GetRGBA(), 0xFFABCDEFu);
    c.SetRGBA(0x11223344u);
    EXPECT_EQ(c.GetRGBA(), 0x11223344u);
    c.SetRGBA(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetRGBA(), 0x44332211u);
    // The cast selects the byte overload; a floating-point argument is taken as a fraction, as in
    // the next test.
    c.SetAlpha(static_cast<unsigned char>(0x99));
    EXPECT_EQ(c.GetRGBA(), 0x99332211u);

    // A default colour is transparent black and counts as unset, whereas opaque black is a real
    // colour.
    EXPECT_FALSE(CColor().IsSet());
    EXPECT_FALSE(CColor::kNone.IsSet());
    EXPECT_TRUE(CColor::kBlack.IsSet());
    EXPECT_EQ(CColor::kWhite.GetRGBA(), 0xFFFFFFFFu);
    EXPECT_EQ(CColor::kBlack.GetRGBA(), 0xFF000000u);
    EXPECT_EQ(CColor::kDarkGray, Rgba(64, 64, 64, 255));
    EXPECT_EQ(CColor::kLightGray, Rgba(192, 192, 192, 255));
    EXPECT_EQ(CColor::kMagenta, Rgba(255, 0, 255, 255));
    EXPECT_EQ(CColor::kYellow, Rgba(255, 255, 0, 255));
}

TEST(ColorTest, FloatChannelsFollowTheChannelRule)
{
    CColor c;
    // 0.5 gives 127.5 and 0.999 gives 254.745; both lose their remainder and become 127 and 254.
    // The negative alpha is held at 0.
    c.SetFloatRGBA(1.0, 0.5, 0.999, -2);
    ExpectChannels(c, 255, 127, 254, 0);
    // NaN becomes 0, 2.0 is held at 255, and 0.9999 falls just short of a full channel at 254.
    c = CColor(2.0, NAN, 0.0, 0.9999);
    ExpectChannels(c, 255, 0, 0, 254);

    c.SetAlpha(0.5);
    EXPECT_EQ(c.GetAlpha(), 127);
    c.SetAlpha(1.0);
    EXPECT_EQ(c.GetAlpha(), 255);
    c.SetAlpha(-0.1);
    EXPECT_EQ(c.GetAlpha(), 0);
    // The alpha changes left the colour bytes alone: red is still 255, the others 0.
    EXPECT_EQ(c.GetRGB(), 0x0000FFu);

    // 51 and 102 are exactly 0.2 and 0.4 of 255, which keeps the expected fractions simple.
    CColor d = Rgba(51, 102, 255, 0);
    EXPECT_FLOAT_EQ(d.GetRedF(), 0.2f);
    EXPECT_FLOAT_EQ(d.GetGreenF(), 0.4f);
    EXPECT_FLOAT_EQ(d.GetBlueF(), 1.0f);
    EXPECT_FLOAT_EQ(d.GetAlphaF(), 0.0f);
    EXPECT_FLOAT_EQ(d.GetMaxComponent(), 1.0f);

    float out[4];
    EXPECT_EQ(d.GetFloatRGBA(out), out);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
    // Passing null returns a buffer shared by all colours. The next such call, even on another
    // colour, overwrites it, so its values must be used first, as the check on shared[0] does.
    float* shared = d.GetFloatRGBA(nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_FLOAT_EQ(shared[0], 0.2f);
    EXPECT_EQ(CColor::kWhite.GetFloatRGBA(nullptr), shared);
}

TEST(ColorTest, ScaleKeepsAlphaAndClamps)
{
    CColor c = Rgba(100, 200, 0, 77);
    // Green would reach 400 and stops at 255; alpha 77 takes no part in scaling.
    c.Scale(2.0);
    ExpectChannels(c, 200, 255, 0, 77);
    c.Scale(0.0);
    ExpectChannels(c, 0, 0, 0, 77);
    EXPECT_TRUE(c.IsGray());
    EXPECT_FALSE(Rgba(1, 1, 2, 255).IsGray());
}

TEST(ColorTest, HsvBothWays)
{
    double h = 7, s = 7, v = 7;
    ASSERT_TRUE(CColor::kRed.GetHSV(h, s, v));
    EXPECT_DOUBLE_EQ(h, 0.0);
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_DOUBLE_EQ(v, 1.0);

    ASSERT_TRUE(CColor::kWhite.GetHSV(h, s, v));
    // Hue -1 is the mark for a grey, which has no hue; its saturation is 0.
    EXPECT_EQ(h, -1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_DOUBLE_EQ(v, 1.0);

    ASSERT_TRUE(CColor::kBlue.GetHSV(h, s, v));
    EXPECT_NEAR(h, 240.0, 1e-9);

    // Transparent black has no hue form; opaque black is a grey.
    h = s = v = 42;
    EXPECT_FALSE(CColor().GetHSV(h, s, v));
    // A refused conversion leaves the output variables as they were.
    EXPECT_EQ(h, 42);
    EXPECT_TRUE(CColor::kBlack.GetHSV(h, s, v));
    EXPECT_EQ(h, -1.0);

    CColor c;
    // 360 is accepted as the same hue as 0.
    EXPECT_TRUE(c.SetHSV(360, 1, 1));
    EXPECT_EQ(c, CColor::kRed);
    // A hue beyond 360 with saturation still returns true but yields white, as does NaN further
    // down.
    EXPECT_TRUE(c.SetHSV(400, 1, 1));
    EXPECT_EQ(c, CColor::kWhite);
    EXPECT_TRUE(c.SetHSV(120, 1, 1));
    EXPECT_EQ(c, CColor::kGreen);
    // With saturation 0 the hue mark -1 is valid, and the value alone sets the grey: 0.5 gives
    // 127.
    EXPECT_TRUE(c.SetHSV(-1, 0, 0.5));
    ExpectChannels(c, 127, 127, 127, 255);
    EXPECT_TRUE(c.SetHSV(NAN, 1, 1));
    EXPECT_EQ(c, CColor::kWhite);

    // Every sector comes back to the colour it started from.
    for (CColor start : {Rgba(255, 128, 0, 255), Rgba(10, 200, 60, 255), Rgba(30, 60, 250, 255),
                         Rgba(200, 20, 180, 255), Rgba(120, 240, 0, 255), Rgba(0, 200, 200, 255)})
    {
        ASSERT_TRUE(start.GetHSV(h, s, v));
        CColor back;
        back.SetHSV(h, s, v);
        // The shifts pick red, green and blue in turn. A difference of 1 is accepted because each
        // channel is cut to a whole number on the way back.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(back.GetRGBA() >> shift & 0xFF), int(start.GetRGBA() >> shift & 0xFF), 1)
                << std::hex << start.GetRGBA();
    }
}

TEST(ColorTest, HslBothWaysWithHueLightnessSaturationOrder)
{
    // Lightness comes before saturation in the argument lists. All three are doubles, so a swapped
    // pair would compile without a warning.
    double h = 0, l = 0, s = 0;
    ASSERT_TRUE(CColor::kGreen.GetHSL(h, l, s));
    EXPECT_DOUBLE_EQ(h, 120.0);
    EXPECT_DOUBLE_EQ(l, 0.5);
    EXPECT_DOUBLE_EQ(s, 1.0);

    ASSERT_TRUE(CColor::kGray.GetHSL(h, l, s));
    EXPECT_EQ(h, -1.0);
    EXPECT_EQ(s, 0.0);
    // kGray has channels of 128, so its lightness lies slightly above one half.
    EXPECT_NEAR(l, 128.0 / 255.0, 1e-7);

    h = l = s = 5;
    EXPECT_FALSE(CColor().GetHSL(h, l, s));
    EXPECT_EQ(l, 5);

    CColor c;
    EXPECT_TRUE(c.SetHSL(0, 0.5, 1));
    EXPECT_EQ(c, CColor::kRed);
    // The mark -1 from GetHSL can be fed straight back: 0.25 * 255 = 63.75 gives a grey of 63.
    EXPECT_TRUE(c.SetHSL(-1, 0.25, 0));
    ExpectChannels(c, 63, 63, 63, 255);

    for (CColor start : {Rgba(255, 128, 0, 255), Rgba(10, 200, 60, 255), Rgba(30, 60, 250, 255),
                         Rgba(200, 20, 180, 9), Rgba(250, 240, 245, 255)})
    {
        ASSERT_TRUE(start.GetHSL(h, l, s));
        CColor back;
        back.SetHSL(h, l, s);
        // HSL carries no alpha, so even the start colour with alpha 9 comes back opaque.
        EXPECT_EQ(back.GetAlpha(), 255);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(back.GetRGBA() >> shift & 0xFF), int(start.GetRGBA() >> shift & 0xFF), 1)
                << std::hex << start.GetRGBA();
    }
}

TEST(ColorTest, BlendMixesEveryChannelByWeight)
{
    CColor c;
    // The weight is the share of the first colour, and alpha is mixed like the other channels:
    // half of 255 is cut to 127.
    c.Blend(CColor::kWhite, Rgba(0, 0, 0, 0), 0.5);
    ExpectChannels(c, 127, 127, 127, 127);
    c.Blend(CColor::kRed, CColor::kBlue, 1.0);
    EXPECT_EQ(c, CColor::kRed);
    c.Blend(CColor::kRed, CColor::kBlue, 0.0);
    EXPECT_EQ(c, CColor::kBlue);

    CColor self = Rgba(201, 100, 0, 255);
    // In the form with one colour the weight belongs to the object itself. Red is 201 * 0.25 =
    // 50.25, blue 201 * 0.75 = 150.75 and alpha 63.75 + 40.5 = 104.25, each cut to a whole number.
    self.Blend(Rgba(0, 101, 201, 54), 0.25);
    ExpectChannels(self, 50, 100, 150, 104);
}

TEST(ColorTest, CompositeLaysThisColourOverTheOther)
{
    CColor under = Rgba(10, 20, 30, 40);
    CColor clear = Rgba(200, 200, 200, 0);
    // A fully transparent colour adds nothing, so the result takes over the lower colour including
    // its alpha of 40.
    clear.Composite(under);
    EXPECT_EQ(clear, under);

    CColor opaque = Rgba(1, 2, 3, 255);
    opaque.Composite(under);
    EXPECT_EQ(opaque, Rgba(1, 2, 3, 255));

    // 100/255 of this colour over 155/255 of the other; the alphas add up as layers do.
    CColor part = Rgba(200, 0, 200, 100);
    // Red is 200 * 100/255 = 78.4 and green 100 * 155/255 = 60.8; the lower colour's own alpha
    // does not weaken its green. Alpha is 100 + 100 * 155/255 = 160.8.
    part.Composite(Rgba(0, 100, 0, 100));
    ExpectChannels(part, 78, 60, 78, 160);
}

TEST(ColorTest, RandomColoursStayInRange)
{
    CColor c;
    for (int i = 0; i < 20; ++i)
    {
        // SetRandom both stores the new colour and returns it.
        CColor r = c.SetRandom();
        EXPECT_EQ(r, c);
    }
}

TEST(ColorTest, ColoursFromText)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        uint32_t rgba;
    };
    // Names ignore case but must match a listed spelling, so LightGrey works and LightGray does
    // not. Hexadecimal text needs three or six digits, with or without number signs; four digits
    // or a leading space are refused.
    const Case cases[] = {
        {u"crimson", true, Rgba(220, 20, 60, 255).GetRGBA()},
        {u"CRIMSON", true, Rgba(220, 20, 60, 255).GetRGBA()},
        {u"Crimson", true, Rgba(220, 20, 60, 255).GetRGBA()},
        {u"#DC143C", true, Rgba(220, 20, 60, 255).GetRGBA()},
        {u"dc143c", true, Rgba(220, 20, 60, 255).GetRGBA()},
        {u"#f00", true, 0xFF0000FFu},
        {u"##ff0000", true, 0xFF0000FFu},
        {u"LightGrey", true, Rgba(211, 211, 211, 255).GetRGBA()},
        {u"gray", true, Rgba(128, 128, 128, 255).GetRGBA()},
        {u"green", true, Rgba(0, 128, 0, 255).GetRGBA()},
        {u"aliceblue", true, Rgba(240, 248, 255, 255).GetRGBA()},
        {u"YellowGreen", true, Rgba(154, 205, 50, 255).GetRGBA()},
        {u"LightGray", false, 0},
        {u"ff00", false, 0},
        {u"#ggg", false, 0},
        {u" red", false, 0},
        {u"", false, 0},
        {u"#", false, 0},
        {u"\u00e9\u00e9\u00e9", false, 0},
    };
    for (const Case& test : cases)
    {
        // The start colour differs from the expected ones, so a failed parse can be seen to leave
        // it unchanged.
        CColor c(1, 2, 3, 4);
        EXPECT_EQ(c.SetFromString(test.text), test.ok) << ustring(test.text).utf8();
        EXPECT_EQ(c.GetRGBA(), test.ok ? test.rgba : CColor(1, 2, 3, 4).GetRGBA())
            << ustring(test.text).utf8();
    }
    CColor c(1, 2, 3, 4);
    EXPECT_FALSE(c.SetFromString(nullptr));
    EXPECT_TRUE(CColor::SetFromHex(ustring(u"0a0B0c"), c));
    EXPECT_EQ(c, Rgba(10, 11, 12, 255));
    // A name is no hexadecimal text.
    EXPECT_FALSE(CColor::SetFromHex(ustring(u"red"), c));
    // Many leading number signs are skipped without recursion.
    EXPECT_TRUE(CColor::SetFromHex(ustring(100000, u'#') + u"123", c));
    // In the short form each digit is doubled, so 123 reads as 112233.
    EXPECT_EQ(c, Rgba(0x11, 0x22, 0x33, 255));
}

TEST(ColorTest, HslOffsetsBetweenColours)
{
    // The outputs start at 9 so that an offset of 0 has to be written and cannot be left over. The
    // return value is true when at least one of the two colours is grey.
    double dh = 9, dl = 9, ds = 9;
    // Both grey: lightness only.
    EXPECT_TRUE(tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor::kBlack, CColor::kWhite, true));
    EXPECT_EQ(dh, 0.0);
    EXPECT_EQ(ds, 0.0);
    EXPECT_DOUBLE_EQ(dl, 1.0);

    // Only the target grey: desaturate.
    EXPECT_TRUE(tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor::kRed, CColor::kWhite, true));
    EXPECT_EQ(dh, 0.0);
    // An offset of -1 removes even full saturation. Lightness goes from 0.5 for red to 1.0 for
    // white.
    EXPECT_EQ(ds, -1.0);
    EXPECT_DOUBLE_EQ(dl, 0.5);

    // Only the source grey: the target's own hue and saturation.
    EXPECT_TRUE(tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor::kGray, CColor::kBlue, true));
    EXPECT_DOUBLE_EQ(dh, 240.0);
    EXPECT_DOUBLE_EQ(ds, 1.0);
    EXPECT_NEAR(dl, 0.5 - 128.0 / 255.0, 1e-7);

    // Neither grey: differences, the hue as a difference only when asked.
    EXPECT_FALSE(tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor::kRed, Rgba(0, 0, 128, 255), true));
    // Red has hue 0, so the difference equals the target's hue. The dark blue has lightness 64/255
    // against 0.5 for red.
    EXPECT_DOUBLE_EQ(dh, 240.0);
    EXPECT_NEAR(dl, 64.0 / 255.0 - 0.5, 1e-7);
    EXPECT_DOUBLE_EQ(ds, 0.0);
    EXPECT_FALSE(tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor::kGreen, CColor::kBlue, false));
    // With the last argument false the hue is the target's own 240, not the difference 240 - 120 =
    // 120.
    EXPECT_DOUBLE_EQ(dh, 240.0);

    // The unset colour counts as black.
    EXPECT_TRUE(tavrel::utils::ComputeHSLOffset(dh, dl, ds, CColor(), CColor::kWhite, true));
    EXPECT_DOUBLE_EQ(dl, 1.0);
}

TEST(ColorTest, AdjustImageShiftsEveryPixelAndKeepsTheFourthByte)
{
    // Two rows of two pixels, 32 bits, with a gap of 4 bytes after each row.
    std::vector<unsigned char> image = {
        255, 0, 0,   11, 0,   255, 0,   22, 0xEE, 0xEE, 0xEE, 0xEE,
        0,   0, 255, 33, 128, 128, 128, 44, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    // A row takes 12 bytes: two pixels of 4 bytes and the gap. The final false makes 240 the new
    // hue itself instead of a turn.
    ASSERT_TRUE(tavrel::utils::AdjustImageHSL(image.data(), 2, 2, 32, 12, 240.0, 0.0, 0.0, false));
    EXPECT_EQ(image[3], 11);
    EXPECT_EQ(image[7], 22);
    EXPECT_EQ(image[15], 33);
    EXPECT_EQ(image[19], 44);
    for (int gap : {8, 9, 10, 11, 20, 21, 22, 23})
        EXPECT_EQ(image[gap], 0xEE);
    // The saturated pixels all take the hue 240 (blue); the grey stays grey.
    for (int pixel : {0, 4, 12})
    {
        EXPECT_EQ(image[pixel], 0);
        EXPECT_EQ(image[pixel + 1], 0);
        EXPECT_EQ(image[pixel + 2], 255);
    }
    EXPECT_NEAR(image[16], 128, 1);
    EXPECT_EQ(image[17], image[16]);

    // A relative hue turn of 120 degrees takes red to green; lightness never drops below 0.01.
    unsigned char rgb[3] = {255, 0, 0};
    const double turn[3] = {120.0, 0.0, 0.0};
    tavrel::utils::AdjustPixelHSL(rgb, turn, true);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
    unsigned char dark[3] = {100, 100, 100};
    const double darker[3] = {0.0, -5.0, -1.0};
    // The grey's lightness of about 0.39 would drop below zero and is held at 0.01; 0.01 * 255 =
    // 2.55 is stored as 2.
    tavrel::utils::AdjustPixelHSL(dark, darker, true);
    EXPECT_EQ(dark[0], 2);
    // Far-off hues still land on the circle.
    unsigned char far[3] = {255, 0, 0};
    const double huge[3] = {1e300, 0.0, 0.0};
    tavrel::utils::AdjustPixelHSL(far, huge, true);

    std::vector<unsigned char> rgb24 = {255, 0, 0, 0, 255, 0};
    // Three-byte pixels have no fourth byte to keep. The turn of 120 takes red to green and green,
    // at 120, to blue at 240.
    ASSERT_TRUE(tavrel::utils::AdjustImageHSL(rgb24.data(), 2, 1, 24, 0, 120.0, 0.0, 0.0, true));
    EXPECT_EQ(rgb24, (std::vector<unsigned char>{0, 255, 0, 0, 0, 255}));

    std::vector<unsigned char> untouched = {1, 2, 3, 4};
    // A depth of 16 bits is refused before any byte changes, while an image without rows counts as
    // done.
    EXPECT_FALSE(tavrel::utils::AdjustImageHSL(untouched.data(), 2, 1, 16, 0, 10.0, 0.1, 0.1, true));
    EXPECT_EQ(untouched, (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_TRUE(tavrel::utils::AdjustImageHSL(untouched.data(), 1, 0, 32, 0, 10.0, 0.1, 0.1, true));
}

// Colours of the window side become ours by their calibrated RGB form; catalogue colours and colours
// without an RGB form give opaque white, the latter with a log line; no colour at all gives white too.
TEST(ColorTest, FromAndToTheWindowSidesColours)
{
    using platform::Color;
    struct Case
    {
        const char* what;
        platform::ColorRef color;
        uint32_t rgba;
        bool bLogged;
    };
    // The expected numbers read alpha, blue, green, red from the top: 0.25 gives 3F, 0.0 gives 00,
    // 0.5 gives 7F and 1.0 gives FF.
    const Case cases[] = {
        {"calibrated", Color::colorWithCalibratedRed(1.0, 0.5, 0.0, 0.25), 0x3F007FFFu, false},
        {"device", Color::colorWithDeviceRed(0.2, 0.4, 0.6, 1.0), 0xFF996633u, false},
        {"white", Color::colorWithCalibratedWhite(0.5, 1.0), 0xFF7F7F7Fu, false},
        {"clamped", Color::colorWithCalibratedRed(-0.5, 2.0, 1.0, 1.5), 0xFFFFFF00u, false},
        {"catalogue", Color::colorWithCatalogName("System", "controlColor", 0.9, 0.1, 0.1, 1.0), 0xFFFFFFFFu,
         false},
        {"pattern", Color::colorWithPatternImageNamed("Paper"), 0xFFFFFFFFu, true},
        {"none", nullptr, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(ColorFromNSColor(c.color).GetRGBA(), c.rgba) << c.what;
        // The sink holds lines by reference, so it must be removed before this pass ends and the
        // vector is destroyed.
        platform::setLogSink(nullptr);
        EXPECT_EQ(lines.size(), c.bLogged ? 1u : 0u) << c.what;
        // A failed EXPECT does not stop the test, so the emptiness check keeps lines[0] from
        // reading past an empty vector.
        if (c.bLogged && !lines.empty())
        {
            EXPECT_EQ(lines[0].rfind("Cannot convert color to RGB: ", 0), 0u) << lines[0];
        }
    }

    // 51 / 255 is 0.2, the alpha expected below.
    const platform::ColorRef made = MakeNSColor(CColor(255, 128, 0, 51));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->colorSpace(), platform::ColorSpace::CalibratedRGB);
    EXPECT_DOUBLE_EQ(made->redComponent(), 1.0);
    EXPECT_DOUBLE_EQ(made->greenComponent(), 128 / 255.0);
    EXPECT_DOUBLE_EQ(made->blueComponent(), 0.0);
    EXPECT_DOUBLE_EQ(made->alphaComponent(), 0.2);
    // Every byte colour survives the round trip.
    for (int v = 0; v < 256; ++v)
    {
        // Red and green run through all 256 values in opposite directions. Since the way back
        // drops the remainder, a product slightly below a whole number would return one too low,
        // and this loop would show it.
        const CColor color(v, 255 - v, v / 2, 255 - v / 3);
        EXPECT_EQ(ColorFromNSColor(MakeNSColor(color)).GetRGBA(), color.GetRGBA()) << v;
    }
}
