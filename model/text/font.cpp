/*
 * Describes a shared text font, counts its holders, and offers helpers for splitting text into
 * lines and placing it. Holders exchange fonts through HoldFont, which drives AddRef and Release;
 * the last Release takes the font out of its manager and either retires or erases it. The count is
 * part of the undo state, so undoing an exchange also restores it. The pixel size is a cache
 * derived from the point size, and m_bMetricsValid says whether it can be used.
 */
#include "model/text/font.h"

#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/text/fontmanager.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

IMPLEMENT_SERIAL(CKvFont, CEntity, VERSIONABLE_SCHEMA | 1)

CKvFont::CKvFont()
    : m_bItalic(false), m_bBold(false), m_pointSize(0), m_bWorld(false), m_worldSize(10.0), m_refCount(0),
      m_bMetricsValid(false), m_textCacheKind(kTextCacheImage), m_pixelSize(0)
{
}

// The count is copied so that undo can bring it back, while the cached pixel size is left to be
// computed again.
CKvFont::CKvFont(const CKvFont& other)
    : CEntityInherit(other), m_faceName(other.m_faceName), m_bItalic(other.m_bItalic), m_bBold(other.m_bBold),
      m_pointSize(other.m_pointSize), m_bWorld(other.m_bWorld), m_worldSize(other.m_worldSize),
      m_refCount(other.m_refCount), m_bMetricsValid(false), m_textCacheKind(0), m_pixelSize(0)
{
}

CKvFont::~CKvFont() = default;

void CKvFont::SwapOwn(CKvFont& other)
{
    std::swap(m_faceName, other.m_faceName);
    std::swap(m_bItalic, other.m_bItalic);
    std::swap(m_bBold, other.m_bBold);
    std::swap(m_pointSize, other.m_pointSize);
    std::swap(m_bWorld, other.m_bWorld);
    std::swap(m_worldSize, other.m_worldSize);
    std::swap(m_refCount, other.m_refCount);
}

void CKvFont::Erase()
{
    RecordChange(true);
    CEntity::Erase();
}

void CKvFont::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_faceName << m_bItalic << m_bBold << static_cast<LONG>(m_pointSize);
        // Files of version 5999 or lower get no world size fields. Loading decides by the class
        // schema instead, and for schema 0 keeps the constructor's false and 10.0.
        if (CVersionInfo::GetFileVersion() > 5999)
            ar << m_bWorld << m_worldSize;
        return;
    }
    LONG points = 0;
    ar >> m_faceName >> m_bItalic >> m_bBold >> points;
    m_pointSize = points;
    if (CVersionMap::GetClassVersion(RUNTIME_CLASS(CKvFont)) != 0)
        ar >> m_bWorld >> m_worldSize;
    m_bMetricsValid = false;
}

void CKvFont::AddRef()
{
    RecordChange(true);
    ++m_refCount;
}

void CKvFont::Release()
{
    RecordChange(true);
    KV_ASSERT(m_refCount);
    --m_refCount;
    // Only the last holder goes further. From here on the font may be erased, so a caller must not
    // use it after its own Release.
    if (m_refCount != 0)
        return;
    auto* pManager = dynamic_cast<CFontManager*>(GetParent());
    if (pManager != nullptr)
        pManager->RemoveFont(this);
    // Without an operation to take the font, undo snapshots may still point at it: the table keeps it
    // alive instead of deleting it under them.
    if (pManager != nullptr && !(g_bUndoRecording && GetUndoOperation() != nullptr))
    {
        pManager->Retire(this);
        return;
    }
    Erase();
}

// Sets the count directly: a 0 given here does not remove or erase the font as Release does.
void CKvFont::SetRefCount(int count)
{
    RecordChange(true);
    m_refCount = count;
}

void CKvFont::SetFaceName(const CString& face)
{
    if (face == m_faceName)
        return;
    RecordChange(true);
    m_bMetricsValid = false;
    m_faceName = face;
}

void CKvFont::SetPointSize(int points)
{
    if (points == m_pointSize)
        return;
    RecordChange(true);
    m_bMetricsValid = false;
    m_pointSize = points;
}

void CKvFont::SetBold(bool bBold)
{
    if (bBold == m_bBold)
        return;
    RecordChange(true);
    m_bMetricsValid = false;
    m_bBold = bBold;
}

void CKvFont::SetItalic(bool bItalic)
{
    if (bItalic == m_bItalic)
        return;
    RecordChange(true);
    m_bMetricsValid = false;
    m_bItalic = bItalic;
}

void CKvFont::SetWorld(bool bWorld)
{
    if (bWorld == m_bWorld)
        return;
    RecordChange(true);
    // The cached pixel size stays valid, because it depends on the point size alone.
    m_bWorld = bWorld;
}

void CKvFont::SetWorldSize(double size)
{
    if (std::fabs(size - m_worldSize) < tavrel::geometry::g_lengthTolerance)
        return;
    RecordChange(true);
    m_worldSize = size;
}

void CKvFont::Set(const CString& face, bool bItalic, bool bBold, int points, bool bWorld, double worldSize)
{
    RecordChange(true);
    // The face is compared without regard to case and the world size exactly, whereas SetFaceName
    // heeds case and SetWorldSize allows a tolerance.
    if (m_faceName.CompareNoCase(face) == 0 && bItalic == m_bItalic && bBold == m_bBold &&
        points == m_pointSize && bWorld == m_bWorld && worldSize == m_worldSize)
        return;
    m_bMetricsValid = false;
    m_faceName = face;
    m_bItalic = bItalic;
    m_bBold = bBold;
    m_pointSize = points;
    m_bWorld = bWorld;
    m_worldSize = worldSize;
}

void CKvFont::ComputePixelSize()
{
    if (m_bMetricsValid)
        return;
    // The cast cuts off the fraction: 12 points give 15.9996 and so 15 pixels. ComputeAnchorOffset
    // repeats this formula, so both must change together.
    m_pixelSize = static_cast<int>(m_pointSize * 1.3333);
    m_bMetricsValid = true;
}

int CKvFont::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    if (mode == 2)
        return 0;
    const CLazyEntityDescription description(this);
    if (m_faceName.IsEmpty())
    {
        AppendToMessageLog(21777u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_faceName = u"Tahoma";
            m_bMetricsValid = false;
        }
        else
        {
            status = 1;
        }
    }
    if (m_pointSize < 1 || m_pointSize > 1000)
    {
        AppendToMessageLog(21778u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_pointSize = 10;
            m_bMetricsValid = false;
        }
        else
        {
            status = 1;
        }
    }
    // The true number of holders is not known here, so a negative count is reported at status 2
    // and not repaired.
    if (m_refCount < 0)
    {
        AppendToMessageLog(21779u, static_cast<LPCTSTR>(description));
        status = 2;
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}

// ---- measuring

int CKvFont::SplitTextIntoLines(const CString& text, std::vector<CString>& lines)
{
    CString rest(text);
    // A typed backslash followed by n counts as a line break too. Lines are added after those
    // already in the vector, and the result is its whole size. Empty text gives one empty line,
    // and a trailing break gives an empty last line.
    rest.Replace(u"\\n", u"\n");
    for (int i = rest.Find(u'\n'); i >= 0; i = rest.Find(u'\n'))
    {
        lines.push_back(rest.Left(i));
        rest = rest.Mid(i + 1);
    }
    lines.push_back(rest);
    return static_cast<int>(lines.size());
}

CString CKvFont::JoinLines(const std::vector<CString>& lines)
{
    CString joined;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i > 0)
            joined += u"\n";
        joined += lines[i];
    }
    return joined;
}

// W and H span the whole text block. Alignments 0 to 8 form a grid: the remainder by 3 shifts by
// none, half or all of W, the quotient by none, half or all of H, so 4 centres the block both
// ways. 9 and 10 take none or all of W and place the height by line.
CVector3d CKvFont::ComputeAnchorOffset(const CVector3d& W, const CVector3d& H, int alignment,
                                       int lineCount) const
{
    CVector3d offset(0.0, 0.0, 0.0);
    if (alignment == 1 || alignment == 4 || alignment == 7)
        offset = offset - W * 0.5;
    else if (alignment == 2 || alignment == 5 || alignment == 8 || alignment == 10)
        offset = offset - W;
    if (alignment >= 3 && alignment <= 5)
    {
        offset = offset - H * 0.5;
    }
    else if (alignment >= 6 && alignment <= 8)
    {
        offset = offset - H;
    }
    else if (alignment == 9 || alignment == 10)
    {
        if (lineCount <= 1)
        {
            offset = offset - H * 0.5;
        }
        else
        {
            // Half a line below the top edge. The pixel size is measured here when no draw has cached it,
            // so the offset does not depend on whether a draw ran first.
            const int pixelSize = m_bMetricsValid ? m_pixelSize : static_cast<int>(m_pointSize * 1.3333);
            const double f = pixelSize != 0 ? 0.5 : 0.0;
            // With 4 lines the shift is 0.875 of H. One line would give 0.5 by the same formula,
            // which the branch above uses directly, also avoiding a division by a count of 0.
            offset = offset - H * (1.0 - f / lineCount);
        }
    }
    return offset;
}

// The new font is counted before the old one is released. If both are the same font with a count
// of 1, it goes to 2 and back; the other order would reach 0 and dispose of a font still in use.
void HoldFont(CKvFont*& pSlot, CKvFont* pFont)
{
    CKvFont* pOld = pSlot;
    pSlot = pFont;
    if (pFont != nullptr)
        pFont->AddRef();
    if (pOld != nullptr)
        pOld->Release();
}
