// Text caches: each remembers the last text it drew with its font and keeps a ready drawing of it, so
// that a frame redraws an unchanged label without rendering the text again. The image caches render
// the text into a bitmap uploaded as an alpha mask; a font draws through the kind it names.
#pragma once

#include "foundation/CString.h"
#include "model/draw/glimage.h"

class CKvFontOutline;

class IGLTextCache
{
public:
    IGLTextCache() = default;
    IGLTextCache(const IGLTextCache&) = delete;
    IGLTextCache& operator=(const IGLTextCache&) = delete;
    virtual ~IGLTextCache() = default;

    virtual void Draw() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void Build(const CString& text, int align, const CString& fontFace, bool bold, bool italic,
                       int points) = 0;
    virtual void Clear() = 0;
    // As Clear, after the cache's GL context went with its GL objects: no GL call is made.
    virtual void Forget() = 0;
    virtual bool IsDrawable() = 0;
    virtual int GetKind() const = 0;
    virtual void SetLinearFiltering(bool bLinear) = 0;

    // The one way to fill a cache: equal values keep the drawing, any change rebuilds it whole.
    void SetText(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic, int points);

    CString m_text;
    int m_align = 0;
    CString m_fontFace;
    bool m_bBold = false;
    bool m_bItalic = false;
    int m_nPoints = 0;

protected:
    void ClearKey();
};

class CGLTextImageCacheBase : public IGLTextCache
{
public:
    void Draw() override;
    int GetWidth() override;
    int GetHeight() override;
    void Build(const CString& text, int align, const CString& fontFace, bool bold, bool italic,
               int points) override;
    void Clear() override;
    void Forget() override;
    bool IsDrawable() override;
    int GetKind() const override { return 0; }
    void SetLinearFiltering(bool bLinear) override;

    virtual CGLImageBase* GetImage() = 0;
    virtual const CGLImageBase* GetImage() const = 0;
};

// One texture: the view's own cache.
class CGLTextImageCache : public CGLTextImageCacheBase
{
public:
    ~CGLTextImageCache() override { m_image.Unload(); }
    CGLImageBase* GetImage() override { return &m_image; }
    const CGLImageBase* GetImage() const override { return &m_image; }

    CGLImage m_image;
};

// Tiled textures: the cache of a font's image kind.
class CGLTiledTextImageCache : public CGLTextImageCacheBase
{
public:
    ~CGLTiledTextImageCache() override;
    CGLImageBase* GetImage() override { return &m_image; }
    const CGLImageBase* GetImage() const override { return &m_image; }

    CGLTiledImage m_image;
};

// The glyph outlines of the text, replayed from a display list compiled on the first draw.
class CGLFontOutlineCacheBase : public IGLTextCache
{
public:
    CGLFontOutlineCacheBase();
    ~CGLFontOutlineCacheBase() override;

    void Draw() override;
    int GetWidth() override;
    int GetHeight() override;
    void Build(const CString& text, int align, const CString& fontFace, bool bold, bool italic,
               int points) override;
    void Clear() override;
    void Forget() override;
    bool IsDrawable() override { return true; }
    void SetLinearFiltering(bool) override {}

    // Draws the outlines once with the current GL state.
    virtual void DrawGeometry() = 0;

    CKvFontOutline* m_pOutline;
    // Empty is minX = minY = 1e30 and maxX = maxY = -1e30.
    double m_bounds[4]; // minX, maxX, minY, maxY
    unsigned m_displayList = 0;

private:
    void ClearBounds();
};

// Glyph outlines as closed lines.
class CGLFontOutlineCache : public CGLFontOutlineCacheBase
{
public:
    int GetKind() const override { return 1; }
    void DrawGeometry() override;
};

// Glyphs filled.
class CGLFontFilledOutlineCache : public CGLFontOutlineCacheBase
{
public:
    int GetKind() const override { return 2; }
    void DrawGeometry() override;
};

// Renders the text in the face, style and pixel size (every line from the left edge) and loads it as
// the cache's mask, scaled back to the text's size; a failure leaves the image unloaded.
void RenderTextImage(const CString& text, int justification, const CString& face, bool bold, bool italic,
                     int pixelSize, CGLTextImageCacheBase* cache);
