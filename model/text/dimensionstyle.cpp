/*
 * Holds the settings that dimensions share, records their changes for undo, and stores, loads and
 * checks them. Most setters go through ChangeDimensionValue, which drops a call that changes
 * nothing. The font is a counted resource: SetDefaultFont and SetFont exchange it through
 * HoldFont, while snapshots and swaps move the bare pointer. Serialize reads older schemas by
 * skipping the fields they lack, which leaves the constructor's defaults in place, so those
 * defaults are also part of how old files load.
 */
#include "model/text/dimensionstyle.h"

#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/undo/versionmap.h"

using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CDimensionStyle, CEntity, VERSIONABLE_SCHEMA | 4)

CDimensionStyle::CDimensionStyle() : CDimensionStyle(nullptr) {}

CDimensionStyle::CDimensionStyle(CKorvantaModel* pModel)
    : m_pModel(pModel), m_pFont(nullptr), m_textCacheKind(0), m_bTextAligned(false),
      m_bKeepTextReadable(true), m_setting1(5), m_setting2(10), m_lineWidth(1), m_arrowType(3),
      m_setting3(10), m_bShowNonAssociative(false), m_overrideColor(255, 0, 0, 255), m_bShowPrefix(true),
      m_bHideOutOfPlane(false), m_outOfPlaneTolerance(0.6), m_bHideSmall(false), m_smallSize(10.0),
      m_color(64, 64, 64, 255), m_extraColor(0, 0, 0, 0), m_textPosition(1)
{
    // A style made by the archive belongs to no model yet and takes its font from the file.
    if (pModel != nullptr)
        SetDefaultFont();
}

CDimensionStyle::CDimensionStyle(const CDimensionStyle& other)
    : CEntityInherit(other), m_pModel(nullptr), m_pFont(other.m_pFont),
      m_textCacheKind(other.m_textCacheKind), m_bTextAligned(other.m_bTextAligned),
      m_bKeepTextReadable(other.m_bKeepTextReadable), m_setting1(other.m_setting1),
      m_setting2(other.m_setting2), m_lineWidth(other.m_lineWidth), m_arrowType(other.m_arrowType),
      m_setting3(other.m_setting3), m_bShowNonAssociative(other.m_bShowNonAssociative),
      m_overrideColor(other.m_overrideColor), m_bShowPrefix(other.m_bShowPrefix),
      m_bHideOutOfPlane(other.m_bHideOutOfPlane), m_outOfPlaneTolerance(other.m_outOfPlaneTolerance),
      m_bHideSmall(other.m_bHideSmall), m_smallSize(other.m_smallSize), m_color(other.m_color),
      m_extraColor(other.m_extraColor), m_textPosition(other.m_textPosition)
{
}

// The font's count is left alone here. A snapshot holds the pointer without a reference, so
// releasing it would take away a count that belongs to the live style.
CDimensionStyle::~CDimensionStyle() = default;

// m_pModel is not exchanged, because a snapshot has none and the live style would lose its model.
// The font pointer moves without AddRef or Release: CKvFont swaps its own count when its change is
// undone, so counting here as well would apply the change twice.
void CDimensionStyle::SwapOwn(CDimensionStyle& other)
{
    std::swap(m_pFont, other.m_pFont);
    std::swap(m_textCacheKind, other.m_textCacheKind);
    std::swap(m_bTextAligned, other.m_bTextAligned);
    std::swap(m_bKeepTextReadable, other.m_bKeepTextReadable);
    std::swap(m_setting1, other.m_setting1);
    std::swap(m_setting2, other.m_setting2);
    std::swap(m_lineWidth, other.m_lineWidth);
    std::swap(m_arrowType, other.m_arrowType);
    std::swap(m_setting3, other.m_setting3);
    std::swap(m_bShowNonAssociative, other.m_bShowNonAssociative);
    std::swap(m_overrideColor, other.m_overrideColor);
    std::swap(m_bShowPrefix, other.m_bShowPrefix);
    std::swap(m_bHideOutOfPlane, other.m_bHideOutOfPlane);
    std::swap(m_outOfPlaneTolerance, other.m_outOfPlaneTolerance);
    std::swap(m_bHideSmall, other.m_bHideSmall);
    std::swap(m_smallSize, other.m_smallSize);
    std::swap(m_color, other.m_color);
    std::swap(m_extraColor, other.m_extraColor);
    std::swap(m_textPosition, other.m_textPosition);
}

void CDimensionStyle::Erase()
{
    RecordChange(true);
    CEntity::Erase();
}

// With no model or no font manager this asserts and leaves m_pFont as it was, possibly null. The
// equality test keeps a font that is already held from being counted again.
void CDimensionStyle::SetDefaultFont()
{
    m_textCacheKind = 0;
    CKorvantaModel* pModel = m_pModel != nullptr ? m_pModel : CKorvantaModel::GetActiveModel();
    CFontManager* pManager = pModel != nullptr ? pModel->m_pFontManager : nullptr;
    if (pManager == nullptr)
    {
        KV_ASSERT(0);
        return;
    }
    CKvFont* pFont = pManager->GetFont(u"Lucida Grande", false, false, 12, kTextCacheImage, false, 1.0);
    if (pFont == m_pFont)
        return;
    HoldFont(m_pFont, pFont);
}

// The font is fetched on first need, for instance after loading a file that had none. The result
// can still be null when SetDefaultFont finds no font manager.
CKvFont* CDimensionStyle::GetFont()
{
    if (m_pFont == nullptr)
        SetDefaultFont();
    return m_pFont;
}

void CDimensionStyle::SetFont(CKvFont* pFont, bool bRecord)
{
    if (pFont == m_pFont)
        return;
    // Loading passes false, since filling a style from a file is not an edit to undo.
    if (bRecord)
        RecordChange(true);
    HoldFont(m_pFont, pFont);
    if (CKorvantaModel* pActive = CKorvantaModel::GetActiveModel())
        if (CComponent* pRoot = pActive->GetRootComponent())
            pRoot->InvalidateTextCache();
}

namespace
{

// Comparing first keeps a setter called with the current value from adding an undo record. The
// record has to precede the assignment, or it would hold the new value.
template <typename T> void ChangeDimensionValue(CEntity* pStyle, T& field, const T& value)
{
    if (field == value)
        return;
    pStyle->RecordChange(true);
    field = value;
}

} // namespace

void CDimensionStyle::SetTextAligned(bool bAligned)
{
    ChangeDimensionValue(this, m_bTextAligned, bAligned);
}

void CDimensionStyle::SetKeepTextReadable(bool bKeep)
{
    ChangeDimensionValue(this, m_bKeepTextReadable, bKeep);
}

void CDimensionStyle::SetSetting2(int value)
{
    ChangeDimensionValue(this, m_setting2, value);
}

void CDimensionStyle::SetLineWidth(int width)
{
    ChangeDimensionValue(this, m_lineWidth, width);
}

void CDimensionStyle::SetArrowType(int type)
{
    ChangeDimensionValue(this, m_arrowType, type);
}

void CDimensionStyle::SetSetting3(int value)
{
    ChangeDimensionValue(this, m_setting3, value);
}

void CDimensionStyle::SetShowNonAssociative(bool bShow)
{
    ChangeDimensionValue(this, m_bShowNonAssociative, bShow);
}

void CDimensionStyle::SetShowPrefix(bool bShow)
{
    ChangeDimensionValue(this, m_bShowPrefix, bShow);
}

void CDimensionStyle::SetHideOutOfPlane(bool bHide)
{
    ChangeDimensionValue(this, m_bHideOutOfPlane, bHide);
}

void CDimensionStyle::SetHideSmall(bool bHide)
{
    ChangeDimensionValue(this, m_bHideSmall, bHide);
}

void CDimensionStyle::SetSmallSize(double size)
{
    // The comparison is with the stored size, so a run of tiny steps is taken over once their sum
    // reaches the tolerance.
    if (std::fabs(size - m_smallSize) < tavrel::geometry::g_lengthTolerance)
        return;
    RecordChange(true);
    m_smallSize = size;
}

void CDimensionStyle::SetTextPosition(int position)
{
    ChangeDimensionValue(this, m_textPosition, position);
}

// The colour setters record a change even when the colour is the same, unlike the setters built on
// ChangeDimensionValue.
void CDimensionStyle::SetColor(CColor color)
{
    RecordChange(true);
    m_color = color;
}

void CDimensionStyle::SetExtraColor(CColor color)
{
    RecordChange(true);
    m_extraColor = color;
}

void CDimensionStyle::SetOverrideColor(CColor color)
{
    RecordChange(true);
    m_overrideColor = color;
}

double CDimensionStyle::GetMinOutOfPlaneTolerance()
{
    return 0.001;
}

double CDimensionStyle::GetMaxOutOfPlaneTolerance()
{
    return 1.0 - 0.001;
}

// Fields have no tags in the archive, so reading must follow the writing order exactly. A new
// field needs a higher schema number, a place in the storing branch and a schema test at the same
// place when loading.
void CDimensionStyle::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(m_textCacheKind);
        ar.WriteObject(m_pFont);
        ar << m_bTextAligned << m_bKeepTextReadable;
        ar << static_cast<LONG>(m_setting1) << static_cast<LONG>(m_setting2) << static_cast<LONG>(m_lineWidth)
           << static_cast<LONG>(m_arrowType) << static_cast<LONG>(m_setting3);
        ar << m_bShowNonAssociative << m_overrideColor << m_bShowPrefix << m_bHideOutOfPlane
           << m_outOfPlaneTolerance << m_bHideSmall << m_smallSize << m_color << m_extraColor
           << static_cast<LONG>(m_textPosition);
        return;
    }
    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CDimensionStyle));
    LONG dropped = 0;
    // The stored cache kind is read only to move past it; the style goes on with 0, the one value
    // CheckOwnValidity accepts.
    ar >> dropped;
    m_textCacheKind = 0;
    // The font's own record carries no reference count, so the style takes its reference here
    // through SetFont. A schema 0 file holds no font, and GetFont supplies the default later.
    if (schema > 0)
    {
        CKvFont* pFont = nullptr;
        ar >> pFont;
        SetFont(pFont, false);
    }
    if (m_pFont != nullptr)
        m_pFont->SetTextCacheKind(m_textCacheKind);
    LONG value = 0;
    ar >> m_bTextAligned >> m_bKeepTextReadable >> value;
    m_setting1 = value;
    if (schema > 2)
    {
        ar >> value;
        m_setting2 = value;
    }
    ar >> value;
    m_lineWidth = value;
    ar >> value;
    m_arrowType = value;
    if (schema > 2)
    {
        ar >> value;
        m_setting3 = value;
    }
    ar >> m_bShowNonAssociative >> m_overrideColor >> m_bShowPrefix >> m_bHideOutOfPlane >>
        m_outOfPlaneTolerance >> m_bHideSmall >> m_smallSize;
    if (schema > 1)
        ar >> m_color >> m_extraColor;
    if (schema > 3)
    {
        ar >> value;
        m_textPosition = value;
    }
    // The width in these older files still has to be read above to keep the archive in step, and
    // is then replaced by 1.
    if (schema <= 2)
        m_lineWidth = 1;
}

int CDimensionStyle::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    // A missing font or an object of another class ends the check at status 3, even in mode 2,
    // before anything below relies on the style.
    if (m_pFont == nullptr || !m_pFont->IsKindOf(RUNTIME_CLASS(CKvFont)))
    {
        AppendToMessageLog(21749u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        StoreStatus(m_pFont, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (mode == 2)
        return 0;
    const CLazyEntityDescription description(this);
    // A nonzero cache kind is reported at status 2 and not repaired, and the checks below are then
    // skipped.
    if (m_textCacheKind != 0)
    {
        AppendToMessageLog(21750u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 2, pStatuses);
    }
    // Each problem is repaired when the fix is allowed, else it leaves the style at status 1.
    const auto repair = [&](bool bProblem, UINT message, auto fix)
    {
        if (!bProblem)
            return;
        AppendToMessageLog(message, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            fix();
        }
        else
        {
            status = 1;
        }
    };
    // Arrow types and text positions run from 0 to 4. An arrow type of 5 becomes 0 and a text
    // position of 5 becomes 1, the constructor's default; without permission to fix, the value
    // stays and the status is 1.
    repair(m_arrowType < 0 || m_arrowType > 4, 21751u, [this] { m_arrowType = 0; });
    repair(!std::isfinite(m_outOfPlaneTolerance), 21753u, [this] { m_outOfPlaneTolerance = 0.0; });
    repair(m_textPosition < 0 || m_textPosition > 4, 21756u, [this] { m_textPosition = 1; });
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}
