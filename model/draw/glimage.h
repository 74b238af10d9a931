// GL images: a picture uploaded to OpenGL textures and drawn as a textured rectangle in the caller's
// coordinates, one texture (CGLImage) or a grid of them (CGLTiledImage). Masks turn dark pixels into
// opaque alpha so that the current GL colour shows where the picture was dark; the tiled image also
// loads colour pictures. Images are loaded, drawn and unloaded with their GL context current.
#pragma once

class CGLImageBase
{
public:
    CGLImageBase() = default;
    CGLImageBase(const CGLImageBase&) = delete;
    CGLImageBase& operator=(const CGLImageBase&) = delete;
    virtual ~CGLImageBase() = default;

    virtual bool IsLoaded() const = 0;
    virtual void Unload() = 0;
    // As Unload, after the GL context went with the textures: no GL call is made.
    virtual void Forget() = 0;
    // 24- or 32-bit rows as an alpha mask; rowBytes 0 means w times the bytes of a pixel; flipRows
    // takes the rows bottom-up.
    virtual void Load(int w, int h, const unsigned char* pixels, int bitsPerPixel, int rowBytes,
                      bool flipRows, double scale, bool mipmap) = 0;
    // False for a scale that is 0, infinite or not a number.
    virtual bool HasValidScale() const = 0;
    virtual void Draw() = 0;

    unsigned GetType() const { return m_type; }
    int GetWidth() const { return m_w; }
    int GetHeight() const { return m_h; }
    double GetScale() const { return m_scale; }

    unsigned m_type = 0; // GL_ALPHA, GL_RGBA, 0 when empty
    int m_w = 0;
    int m_h = 0;
    double m_scale = 1.0;
    bool m_bLinear = false; // survives Unload; set before loading
};

class CGLImage : public CGLImageBase
{
public:
    CGLImage() { Reset(); }
    ~CGLImage() override { Unload(); }

    bool IsLoaded() const override { return m_textureId != 0; }
    void Unload() override;
    void Forget() override { Reset(); }
    void Load(int w, int h, const unsigned char* pixels, int bitsPerPixel, int rowBytes, bool flipRows,
              double scale, bool mipmap) override;
    bool HasValidScale() const override;
    void Draw() override;
    void Reset();

    unsigned m_textureId = 0;
    int m_wGl = 0;
    int m_hGl = 0;
};

class CGLTiledImage : public CGLImageBase
{
public:
    static constexpr int kMaxTiles = 10;

    CGLTiledImage() { Reset(); }
    ~CGLTiledImage() override { Unload(); }

    bool IsLoaded() const override { return m_textureIds != nullptr; }
    void Unload() override;
    void Forget() override;
    void Load(int w, int h, const unsigned char* pixels, int bitsPerPixel, int rowBytes, bool flipRows,
              double scale, bool mipmap) override;
    // A colour picture; 24-bit pixels and texels beyond the picture take alpha.
    void LoadRGBA(int w, int h, const unsigned char* pixels, int bitsPerPixel, int alpha, bool mipmap);
    bool HasValidScale() const override;
    void Draw() override;
    void Reset();

    // Tiles for an extent: their nominal sizes, the count (negative when the extent needs more than
    // ten) and how much of the last tile the picture covers.
    static int PlanTiles(int extent, int sizes[kMaxTiles], int& lastExtent);

    int m_tileHeights[kMaxTiles] = {};
    int m_tileWidths[kMaxTiles] = {};
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_lastTileHeight = 0;
    int m_lastTileWidth = 0;
    unsigned* m_textureIds = nullptr;

private:
    // Sizes and tiles for the picture; false (nothing planned) when it is too large.
    bool Plan(int w, int h);
    void UploadTiles(const unsigned char* pixels, int bitsPerPixel, int rowBytes, bool bMask, int fill,
                     bool mipmap);
};

// Masks: the opaque texels first with depth written, then the soft edges blended without depth.
void DrawGLImageWithAlpha(CGLImageBase& image);

// Copies [x0, x1) x [y0, y1) of a picture into a block of the output depth (0: the input's); what
// lies outside the picture becomes the fill byte. Allocates the block (new[], input depth) when none
// is given; null for arguments that fail their checks.
unsigned char* ExtractImageBlock(const unsigned char* pixels, int w, int h, int bitsPerPixel, int rowBytes,
                                 int x0, int y0, int x1, int y1, unsigned char* block, int bitsPerPixelOut,
                                 unsigned char fill);

// The alpha of a mask pixel from its first three bytes: white 0, black 255.
inline unsigned char MaskValue(const unsigned char* pixel)
{
    return static_cast<unsigned char>(255 - (30 * pixel[0] + 59 * pixel[1] + 11 * pixel[2]) / 100);
}
