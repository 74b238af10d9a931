/*
 * Holds a rendered picture of a text and makes it again only when the text or its style changes.
 * SetText compares the request with the stored key, then clears, builds and stores the new key;
 * the image caches build through RenderTextImage, which hands the platform's bitmap to the cache's
 * image. Draw and the size queries read that image as it stands, so SetText has to come first.
 */
#include "model/gltextcache.h"

#include "macwin/cexception.h"
#include "platform/fonts.h"

namespace {

CString KeyString(LPCTSTR text)
{
    if (text == nullptr) {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpsz)");
        return CString();
    }
    return CString(text);
}

} // namespace

void IGLTextCache::SetText(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic, int points)
{
    const CString newText = KeyString(text);
    const CString newFace = KeyString(fontFace);
    if (newText == m_text && align == m_align && newFace == m_fontFace && bold == m_bBold && italic == m_bItalic &&
        points == m_nPoints)
        return;
    Clear();
    if (!newText.IsEmpty())
        Build(newText, align, newFace, bold, italic, points);
    // The key is stored only after Clear, since the image caches' Clear wipes it through ClearKey.
    m_text = newText;
    m_align = align;
    m_fontFace = newFace;
    m_bBold = bold;
    m_bItalic = italic;
    m_nPoints = points;
}

void IGLTextCache::ClearKey()
{
    m_text.Empty();
    m_align = 0;
    m_bBold = false;
    m_bItalic = false;
    m_nPoints = 0;
}

void CGLTextImageCacheBase::Draw()
{
    DrawGLImageWithAlpha(*GetImage());
}

int CGLTextImageCacheBase::GetWidth()
{
    // Pixels times scale, with the fraction cut off: 101 pixels at scale 0.5 give 50.
    return static_cast<int>(GetImage()->m_w * GetImage()->m_scale);
}

int CGLTextImageCacheBase::GetHeight()
{
    return static_cast<int>(GetImage()->m_h * GetImage()->m_scale);
}

void CGLTextImageCacheBase::Build(const CString& text, int align, const CString& fontFace, bool bold, bool italic,
                                  int points)
{
    RenderTextImage(text, align, fontFace, bold, italic, points, this);
}

void CGLTextImageCacheBase::Clear()
{
    GetImage()->Unload();
    ClearKey();
}

bool CGLTextImageCacheBase::IsDrawable()
{
    return GetImage()->HasValidScale() && m_align >= 0 && m_align <= 2;
}

void CGLTextImageCacheBase::SetLinearFiltering(bool bLinear)
{
    if (GetImage()->m_bLinear == bLinear)
        return;
    // Clearing also empties the stored text, so the next SetText with a non-empty text builds the
    // image again under the new setting.
    Clear();
    GetImage()->m_bLinear = bLinear;
}

CGLTiledTextImageCache::~CGLTiledTextImageCache()
{
    m_image.Unload();
}

void RenderTextImage(const CString& text, int, const CString& face, bool bold, bool italic, int pixelSize,
                     CGLTextImageCacheBase* cache)
{
    if (cache == nullptr)
        return;
    platform::TextBitmap bitmap;
    if (!platform::renderTextBitmap(text.ToUTF8(), face.ToUTF8(), bold, italic, pixelSize, bitmap))
        return;
    cache->GetImage()->Load(bitmap.width, bitmap.height, bitmap.pixels.data(), bitmap.bitsPerPixel, bitmap.rowBytes,
                            true, bitmap.displayScale, false);
}
