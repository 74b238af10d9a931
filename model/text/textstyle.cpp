/*
 * Keeps the text settings of a model as an entity whose changes can be undone and saved. The plain
 * value setters share one path that compares, records and then assigns, so an equal value leaves
 * no undo step. Fonts go through AssignFont, which records only on request, because construction
 * and loading fill the slots without an undo step. Serialize writes one layout with an optional
 * tail and reads several older ones, filling the values those lack from the leader text's
 * settings.
 */
#include "model/text/textstyle.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CTextStyle, CEntity, VERSIONABLE_SCHEMA | 5)

namespace
{

const CColor kOpaqueBlack(0, 0, 0, 255);

// The font table of the model a style belongs to (the model being read, not whichever is active),
// else the active model's.
CFontManager* StyleFontManager(CKorvantaModel* pModel)
{
    if (pModel != nullptr && pModel->m_pFontManager != nullptr)
        return pModel->m_pFontManager;
    return GetActiveFontManager();
}

} // namespace

// With no model there is no font table to ask, so SetDefaultFont returns early and both fonts
// start out null.
CTextStyle::CTextStyle() : CTextStyle(nullptr) {}

CTextStyle::CTextStyle(CKorvantaModel* pModel)
    : m_pModel(pModel), m_pLeaderFont(nullptr), m_pScreenFont(nullptr), m_arrowType(3), m_leaderLineWidth(1),
      m_bHideOutOfPlane(false), m_leaderType(2), m_bStoredFlag(true), m_leaderTextColor(kOpaqueBlack),
      m_screenTextColor(kOpaqueBlack)
{
    // AssignFont compares each slot with the new font, so both slots must already be null when
    // this runs.
    SetDefaultFont();
}

CTextStyle::CTextStyle(const CTextStyle& other)
    : CEntityInherit(other), m_pModel(nullptr), m_pLeaderFont(other.m_pLeaderFont),
      m_pScreenFont(other.m_pScreenFont), m_arrowType(other.m_arrowType),
      m_leaderLineWidth(other.m_leaderLineWidth), m_bHideOutOfPlane(other.m_bHideOutOfPlane),
      m_leaderType(other.m_leaderType), m_bStoredFlag(other.m_bStoredFlag),
      m_leaderTextColor(other.m_leaderTextColor), m_screenTextColor(other.m_screenTextColor)
{
}

CTextStyle::~CTextStyle() = default;

// Exchanges all settings but m_pModel. The snapshot made by the copy constructor has a null model,
// and swapping it in would cut the live style off from its model.
void CTextStyle::SwapOwn(CTextStyle& other)
{
    std::swap(m_pLeaderFont, other.m_pLeaderFont);
    std::swap(m_pScreenFont, other.m_pScreenFont);
    std::swap(m_arrowType, other.m_arrowType);
    std::swap(m_leaderLineWidth, other.m_leaderLineWidth);
    std::swap(m_bHideOutOfPlane, other.m_bHideOutOfPlane);
    std::swap(m_leaderType, other.m_leaderType);
    std::swap(m_bStoredFlag, other.m_bStoredFlag);
    std::swap(m_leaderTextColor, other.m_leaderTextColor);
    std::swap(m_screenTextColor, other.m_screenTextColor);
}

void CTextStyle::Erase()
{
    // Recorded before the base class erases, so that the snapshot holds the style as it was.
    RecordChange(true);
    CEntity::Erase();
}

namespace
{

// Returns whether the field changed. With the initial arrow type of 3, SetArrowType(3) stops at
// the comparison and records nothing, while SetArrowType(2) records and then stores 2.
template <typename T> bool ChangeStyleValue(CEntity* pStyle, T& field, const T& value)
{
    if (field == value)
        return false;
    // Has to precede the assignment, or the snapshot would already hold the new value.
    pStyle->RecordChange(true);
    field = value;
    return true;
}

} // namespace

void CTextStyle::SetArrowType(int type)
{
    ChangeStyleValue(this, m_arrowType, type);
}

void CTextStyle::SetLeaderLineWidth(int width)
{
    ChangeStyleValue(this, m_leaderLineWidth, width);
}

void CTextStyle::SetHideOutOfPlane(bool bHide)
{
    ChangeStyleValue(this, m_bHideOutOfPlane, bHide);
}

void CTextStyle::SetLeaderType(int type)
{
    ChangeStyleValue(this, m_leaderType, type);
}

void CTextStyle::SetStoredFlag(bool bFlag)
{
    ChangeStyleValue(this, m_bStoredFlag, bFlag);
}

void CTextStyle::SetLeaderTextColor(CColor color)
{
    ChangeStyleValue(this, m_leaderTextColor, color);
}

void CTextStyle::SetScreenTextColor(CColor color)
{
    ChangeStyleValue(this, m_screenTextColor, color);
}

void CTextStyle::AssignFont(CKvFont*& pSlot, CKvFont* pFont, bool bRecord)
{
    // Fonts are compared by pointer, so setting the same font again neither records nor touches
    // the slot.
    if (pSlot == pFont)
        return;
    if (bRecord)
        RecordChange(true);
    HoldFont(pSlot, pFont);
}

void CTextStyle::SetLeaderFont(CKvFont* pFont, bool bRecord)
{
    AssignFont(m_pLeaderFont, pFont, bRecord);
}

void CTextStyle::SetScreenFont(CKvFont* pFont, bool bRecord)
{
    AssignFont(m_pScreenFont, pFont, bRecord);
}

void CTextStyle::SetDefaultFont()
{
    // Only the style's own model is asked here, with no fallback to the active one as in
    // StyleFontManager. Without a font table both slots keep what they hold.
    CFontManager* pManager = m_pModel != nullptr ? m_pModel->m_pFontManager : nullptr;
    if (pManager == nullptr)
        return;
    CKvFont* pFont = pManager->GetFont(u"Lucida Grande", false, false, 12, kTextCacheImage, false, 1.0);
    SetLeaderFont(pFont, false);
    SetScreenFont(pFont, false);
}

void CTextStyle::EnsureFont()
{
    // The leader font decides for both: when it is null, both slots are filled with the default.
    if (m_pLeaderFont == nullptr)
        SetDefaultFont();
}

CKvFont* CTextStyle::GetLeaderFont()
{
    // May fill the slots first, which is why the getter is not const. The result is still null
    // when the model has no font table.
    EnsureFont();
    return m_pLeaderFont;
}

CKvFont* CTextStyle::GetScreenFont()
{
    EnsureFont();
    return m_pScreenFont;
}

void CTextStyle::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pLeaderFont);
        ar << static_cast<LONG>(m_leaderType) << static_cast<LONG>(m_leaderLineWidth) << m_bHideOutOfPlane
           << static_cast<LONG>(m_arrowType) << m_bStoredFlag << m_leaderTextColor;
        // For file versions up to 5999 the record ends with the leader text colour, which is also
        // where the reading branch stops for schema 4 and below.
        if (CVersionInfo::GetFileVersion() > 5999)
        {
            ar << m_screenTextColor;
            ar.WriteObject(m_pScreenFont);
        }
        return;
    }
    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CTextStyle));
    CKvFont* pFont = nullptr;
    // Schema 3 alone describes the font by its properties instead of storing a font object, so the
    // font is looked up in a font table.
    if (schema == 3)
    {
        CString face, dropped;
        LONG points = 0;
        bool bBold = false, bItalic = false;
        // The last string is not used but must be read, or every later field would be read from
        // the wrong place. Bold comes before italic in the archive, while the call below passes
        // italic first.
        ar >> face >> points >> bBold >> bItalic >> dropped;
        if (CFontManager* pManager = StyleFontManager(m_pModel))
            pFont = pManager->GetFont(face, bItalic, bBold, points, kTextCacheImage, false, 1.0);
    }
    else
    {
        ar >> pFont;
    }
    SetLeaderFont(pFont, false);
    // Read as LONG because the storing branch casts these values to LONG.
    LONG leaderType = 0, lineWidth = 0, arrowType = 0;
    ar >> leaderType >> lineWidth >> m_bHideOutOfPlane >> arrowType >> m_bStoredFlag;
    m_leaderType = leaderType;
    m_leaderLineWidth = lineWidth;
    m_arrowType = arrowType;
    if (schema <= 1)
        m_leaderTextColor = kOpaqueBlack;
    else
        ar >> m_leaderTextColor;
    // Up to schema 4 there was one colour and one font, so the screen text takes the leader's.
    // This needs the leader values set above: a schema 1 record ends up with opaque black for
    // both.
    if (schema <= 4)
    {
        m_screenTextColor = m_leaderTextColor;
        SetScreenFont(m_pLeaderFont, false);
    }
    else
    {
        ar >> m_screenTextColor;
        CKvFont* pScreenFont = nullptr;
        ar >> pScreenFont;
        SetScreenFont(pScreenFont, false);
    }
}
