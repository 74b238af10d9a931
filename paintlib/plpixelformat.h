// Pixel formats of the library's bitmaps and the 32-bit pixel value used between them.
//
// Memory layout: a name lists the alpha (A) or unused (X) byte first, then the colour channels in the
// order they lie in memory; the alpha or unused byte always lies last. So R8G8B8 is the bytes red,
// green, blue; A8R8G8B8 is red, green, blue, alpha; A8B8G8R8 is blue, green, red, alpha. R5G6B5 is one
// little-endian 16-bit word with red in the top five bits. I8 is one palette index per pixel.
#pragma once

#include <cstdint>

typedef uint8_t PLBYTE;

struct PLPixel32
{
    PLBYTE r = 0;
    PLBYTE g = 0;
    PLBYTE b = 0;
    PLBYTE a = 255;

    constexpr PLPixel32() = default;
    constexpr PLPixel32(PLBYTE red, PLBYTE green, PLBYTE blue, PLBYTE alpha = 255)
        : r(red), g(green), b(blue), a(alpha)
    {
    }
    bool operator==(const PLPixel32&) const = default;
};

class PLPixelFormat
{
public:
    enum class Id
    {
        DontCare,
        I8,
        R5G6B5,
        R8G8B8,
        X8R8G8B8,
        A8R8G8B8,
        X8B8G8R8,
        A8B8G8R8
    };

    // DONTCARE asks an operation to keep the source's format.
    static const PLPixelFormat DONTCARE;
    static const PLPixelFormat I8;
    static const PLPixelFormat R5G6B5;
    static const PLPixelFormat R8G8B8;
    static const PLPixelFormat X8R8G8B8;
    static const PLPixelFormat A8R8G8B8;
    static const PLPixelFormat X8B8G8R8;
    static const PLPixelFormat A8B8G8R8;

    constexpr PLPixelFormat() : m_Id(Id::DontCare) {}
    constexpr explicit PLPixelFormat(Id id) : m_Id(id) {}

    Id GetId() const { return m_Id; }
    int GetBitsPerPixel() const;
    bool HasAlpha() const { return m_Id == Id::A8R8G8B8 || m_Id == Id::A8B8G8R8; }
    // Red lies after blue in memory (the B8G8R8 formats).
    bool IsBGR() const { return m_Id == Id::X8B8G8R8 || m_Id == Id::A8B8G8R8; }
    // The 32-bit format with the same byte order and alpha present or absent.
    PLPixelFormat UseAlpha(bool alpha) const;
    const char* GetName() const;

    bool operator==(const PLPixelFormat&) const = default;

private:
    Id m_Id;
};

constexpr PLPixelFormat PLPixelFormat::DONTCARE{PLPixelFormat::Id::DontCare};
constexpr PLPixelFormat PLPixelFormat::I8{PLPixelFormat::Id::I8};
constexpr PLPixelFormat PLPixelFormat::R5G6B5{PLPixelFormat::Id::R5G6B5};
constexpr PLPixelFormat PLPixelFormat::R8G8B8{PLPixelFormat::Id::R8G8B8};
constexpr PLPixelFormat PLPixelFormat::X8R8G8B8{PLPixelFormat::Id::X8R8G8B8};
constexpr PLPixelFormat PLPixelFormat::A8R8G8B8{PLPixelFormat::Id::A8R8G8B8};
constexpr PLPixelFormat PLPixelFormat::X8B8G8R8{PLPixelFormat::Id::X8B8G8R8};
constexpr PLPixelFormat PLPixelFormat::A8B8G8R8{PLPixelFormat::Id::A8B8G8R8};
