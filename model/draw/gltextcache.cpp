/*
 * Fills text caches through SetText and draws them either as a mask image or as glyph outlines
 * replayed from a display list. SetText compares the new values with the stored key, empties the
 * cache through the virtual Clear, lets Build make the new drawing and stores the key last. Clear
 * and Forget both reset that key, so the next non-empty text is built again; Clear frees GL
 * objects and needs their context current, while Forget makes no GL call.
 */
#include "model/draw/gltextcache.h"

#include <GL/gl.h>

#include "foundation/cexception.h"
#include "model/draw/kvfontoutlinedrawers.h"
#include "model/text/kvfontoutline.h"
#include "platform/text/fonts.h"

namespace
{

CString KeyString(LPCTSTR text)
{
    if (text == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpsz)");
        return CString();
    }
    return CString(text);
}

} // namespace

void IGLTextCache::SetText(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic, int points)
{
    // Copies are made before Clear, which empties m_text, so the caller may pass a pointer into
    // the cache's own key.
    const CString newText = KeyString(text);
    const CString newFace = KeyString(fontFace);
    if (newText == m_text && align == m_align && newFace == m_fontFace && bold == m_bBold &&
        italic == m_bItalic && points == m_nPoints)
        return;
    Clear();
    if (!newText.IsEmpty())
        Build(newText, align, newFace, bold, italic, points);
    // Stored after Clear, which would wipe it. Build reports no failure, so equal values do not
    // start another attempt until the cache is cleared.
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
    // The cast cuts the fraction off: 101 pixels at scale 0.5 measure 50.
    return static_cast<int>(GetImage()->m_w * GetImage()->m_scale);
}

int CGLTextImageCacheBase::GetHeight()
{
    return static_cast<int>(GetImage()->m_h * GetImage()->m_scale);
}

void CGLTextImageCacheBase::Build(const CString& text, int align, const CString& fontFace, bool bold,
                                  bool italic, int points)
{
    RenderTextImage(text, align, fontFace, bold, italic, points, this);
}

void CGLTextImageCacheBase::Clear()
{
    GetImage()->Unload();
    ClearKey();
}

void CGLTextImageCacheBase::Forget()
{
    GetImage()->Forget();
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
    // Clearing drops the texture and the key, so the new filter takes effect with the next
    // SetText, which then has to build again.
    Clear();
    GetImage()->m_bLinear = bLinear;
}

CGLTiledTextImageCache::~CGLTiledTextImageCache()
{
    m_image.Unload();
}

// ---- outline caches

namespace
{

// Outlines are flattened to half a unit: half a pixel at the text's point size.
constexpr double kOutlineTolerance = 0.5;

int OutlineExtent(double low, double high)
{
    // Rounds to the nearest whole unit, so 2.0 to 9.6 gives 8. The empty bounds, 1e30 to -1e30,
    // fail the test and give 0 rather than a difference no int can hold.
    return high > low ? static_cast<int>(high - low + 0.5) : 0;
}

} // namespace

CGLFontOutlineCacheBase::CGLFontOutlineCacheBase() : m_pOutline(CKvFontOutline::Create())
{
    ClearBounds();
}

CGLFontOutlineCacheBase::~CGLFontOutlineCacheBase()
{
    Clear();
    delete m_pOutline;
}

void CGLFontOutlineCacheBase::ClearBounds()
{
    m_bounds[0] = m_bounds[2] = 1e30;
    m_bounds[1] = m_bounds[3] = -1e30;
}

void CGLFontOutlineCacheBase::Draw()
{
    if (m_displayList != 0)
    {
        glCallList(m_displayList);
        return;
    }
    // The list is executed while it is compiled, so the first frame shows the text as well.
    m_displayList = glGenLists(1);
    glNewList(m_displayList, GL_COMPILE_AND_EXECUTE);
    DrawGeometry();
    glEndList();
}

int CGLFontOutlineCacheBase::GetWidth()
{
    return OutlineExtent(m_bounds[0], m_bounds[1]);
}

int CGLFontOutlineCacheBase::GetHeight()
{
    return OutlineExtent(m_bounds[2], m_bounds[3]);
}

// Leaves m_displayList alone and relies on SetText having cleared it; a list left over would make
// Draw replay the old text.
void CGLFontOutlineCacheBase::Build(const CString& text, int align, const CString& fontFace, bool bold,
                                    bool italic, int points)
{
    m_pOutline->Build(text, align, fontFace, bold, italic, points);
    const tavrel::geometry::CBoundingBox2d box = m_pOutline->GetBounds();
    m_bounds[0] = box.XRange().GetMin();
    m_bounds[1] = box.XRange().GetMax();
    m_bounds[2] = box.YRange().GetMin();
    m_bounds[3] = box.YRange().GetMax();
}

void CGLFontOutlineCacheBase::Clear()
{
    m_pOutline->Clear();
    // An emptied cache measures 0 until it is built again.
    ClearBounds();
    if (m_displayList != 0)
    {
        glDeleteLists(m_displayList, 1);
        m_displayList = 0;
    }
    ClearKey();
}

void CGLFontOutlineCacheBase::Forget()
{
    // Zeroed first so that Clear, which does the rest, skips glDeleteLists.
    m_displayList = 0;
    Clear();
}

void CGLFontOutlineCache::DrawGeometry()
{
    CKvFontOutlineDrawerGLLines drawer;
    m_pOutline->Draw(&drawer, kOutlineTolerance);
}

void CGLFontFilledOutlineCache::DrawGeometry()
{
    CKvFontOutlineDrawerTesselate drawer;
    if (!drawer.Begin(m_pOutline->GetElementCount()))
        return;
    m_pOutline->Draw(&drawer, kOutlineTolerance);
}

void RenderTextImage(const CString& text, int, const CString& face, bool bold, bool italic, int pixelSize,
                     CGLTextImageCacheBase* cache)
{
    if (cache == nullptr)
        return;
    platform::TextBitmap bitmap;
    if (!platform::RenderTextBitmap(text.ToUTF8(), face.ToUTF8(), bold, italic, pixelSize, bitmap))
        return;
    cache->GetImage()->Load(bitmap.width, bitmap.height, bitmap.pixels.data(), bitmap.bitsPerPixel,
                            bitmap.rowBytes, true, bitmap.displayScale, false);
}
