/*
 * Carries a dimension's text, font, text alignment and arrow type, and works out the text to
 * display. Setters skip a value that is already set, and a recorded change calls RecordChange
 * before the member is written. Geometry and links to other entities are left to subclasses; many
 * of the versions here only assert or return a neutral answer. Style settings come through
 * GetDimensionStyle, which can give null, so its callers have fallbacks. Serialize writes the
 * members in a fixed order that loading repeats.
 */
#include "model/text/dimension.h"

#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/transformation.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CDimension, CDrawingElement, VERSIONABLE_SCHEMA | 1)

namespace
{

// Older files wrote line breaks as the two characters backslash and n.
CString DimensionLineBreaks(const CString& text)
{
    CString out(text);
    out.Replace(u"\\n", u"\n");
    return out;
}

} // namespace

bool IsTextOrDimension(const CEntity* pEntity)
{
    if (pEntity == nullptr)
        return false;
    switch (pEntity->GetEntityType())
    {
    case KVR_Text:
    case KVR_Dimension:
    case KVR_DimensionLinear:
    case KVR_DimensionRadial:
        return true;
    default:
        return false;
    }
}

CDimension::CDimension() : m_pFont(nullptr), m_bTextAligned(false), m_arrowType(0) {}

CDimension::CDimension(const CDimension& other)
    : CEntityInherit(other), m_text(other.m_text), m_pFont(other.m_pFont),
      m_bTextAligned(other.m_bTextAligned), m_arrowType(other.m_arrowType)
{
}

CDimension::~CDimension()
{
    // Only the drawing layer makes text caches.
    if (HasDrawingLayer())
        DeleteTextCache();
}

// Exchanges the bare members, with no RecordChange, HoldFont or cache update; a caller that needs
// one of these must see to it.
void CDimension::SwapOwn(CDimension& other)
{
    std::swap(m_text, other.m_text);
    std::swap(m_pFont, other.m_pFont);
    std::swap(m_bTextAligned, other.m_bTextAligned);
    std::swap(m_arrowType, other.m_arrowType);
}

// The change is recorded first, while the text and font are still in place; only then is the font
// given up and the base class erased.
void CDimension::Erase()
{
    RecordChange(true);
    InvalidateTextCache();
    HoldFont(m_pFont, nullptr);
    CDrawingElement::Erase();
}

void CDimension::InvalidateTextCache()
{
    if (HasDrawingLayer())
        ClearTextCache();
}

// Forwards to the three-argument form with 0 and 2. A subclass has to override that one, as the
// version in this class asserts.
void CDimension::Transform(const CTransformation& transform)
{
    Transform(transform, 0, 2);
}

bool CDimension::CanHaveMaterial(CMaterial*)
{
    return true;
}

// ---- virtual operations the subclasses give meaning

bool CDimension::ReferencesEntity(const CEntity*) const
{
    return false;
}

void CDimension::CollectReferencedEntities(CEntitySet&) const
{
    KV_ASSERT(0);
}

void CDimension::ReplaceReferencedEntity(CEntity*, CEntity*)
{
    KV_ASSERT(0);
}

bool CDimension::ValidateReferences(bool, int)
{
    return false;
}

CPlane CDimension::GetPlane()
{
    KV_ASSERT(0);
    return CPlane(0.0, 0.0, 1.0, 0.0);
}

CPoint3d CDimension::GetReferencePoint()
{
    KV_ASSERT(0);
    return CPoint3d(0.0, 0.0, 0.0);
}

void CDimension::DetachOutside(const CEntitySet&, bool)
{
    KV_ASSERT(0);
}

void CDimension::OnEntitiesReplaced(const CEntitySet&, CComponentInstance*)
{
    KV_ASSERT(0);
}

void CDimension::OnInstanceExploded(CComponentInstance*, const CMapPtrToPtr*) {}

// Goes through DetachOutside with an empty set of entities, so a subclass that overrides
// DetachOutside gets this case as well.
void CDimension::OnRemovedFromComponent()
{
    DetachOutside(CEntitySet(), false);
}

void CDimension::Transform(const CTransformation&, int, int)
{
    KV_ASSERT(0);
}

bool CDimension::IsAssociative()
{
    KV_ASSERT(0);
    return true;
}

// ---- text, font, orientation and arrows

void CDimension::SetText(const char16_t* pszText)
{
    KV_ASSERT(pszText != nullptr && "AfxIsValidString(lpsz)");
    if (pszText == nullptr)
        return;
    const CString text(pszText);
    if (text == m_text)
        return;
    RecordChange(true);
    m_text = text;
}

// Records nothing itself, which lets Serialize use it while loading. Other callers decide on
// RecordChange and must call it before this, while the old font is still set.
void CDimension::ReplaceFont(CKvFont* pFont)
{
    HoldFont(m_pFont, pFont);
    InvalidateTextCache();
}

void CDimension::SetFont(CKvFont* pFont, bool bRecord)
{
    if (pFont == m_pFont)
        return;
    if (bRecord)
        RecordChange(true);
    ReplaceFont(pFont);
}

// A dimension is expected to have its own font. Without one this asserts and falls back on the
// style's font, so the result is null only if that is missing too.
CKvFont* CDimension::GetFont() const
{
    if (m_pFont != nullptr)
        return m_pFont;
    KV_ASSERT(0);
    CDimensionStyle* pStyle = GetDimensionStyle();
    return pStyle != nullptr ? pStyle->GetFont() : nullptr;
}

void CDimension::SetTextAligned(bool bAligned)
{
    if (bAligned == m_bTextAligned)
        return;
    RecordChange(true);
    m_bTextAligned = bAligned;
    InvalidateTextCache();
}

void CDimension::SetArrowType(int type)
{
    if (type == m_arrowType)
        return;
    RecordChange(true);
    m_arrowType = type;
}

// ---- style

CDimensionStyle* CDimension::GetDimensionStyle() const
{
    // A dimension that has no model yet uses the active model's style. With neither model the
    // result is null, which callers must allow for: IsKeepTextReadable then answers false and
    // GetStyleLineWidth answers 1.
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr)
        return nullptr;
    CDimensionStyle* pStyle = pModel->GetDimensionStyle();
    KV_ASSERT(pStyle != nullptr && "m_pDimStyle");
    return pStyle;
}

bool CDimension::IsKeepTextReadable() const
{
    CDimensionStyle* pStyle = GetDimensionStyle();
    return pStyle != nullptr && pStyle->GetKeepTextReadable();
}

int CDimension::GetStyleLineWidth() const
{
    CDimensionStyle* pStyle = GetDimensionStyle();
    return pStyle != nullptr ? pStyle->GetLineWidth() : 1;
}

// Gives a default-constructed color unless all three hold: bApplies is true, a style exists, and
// the style shows non-associative dimensions.
CColor CDimension::GetOverrideColor(bool bApplies) const
{
    if (!bApplies)
        return CColor();
    CDimensionStyle* pStyle = GetDimensionStyle();
    if (pStyle == nullptr || !pStyle->GetShowNonAssociative())
        return CColor();
    return pStyle->GetOverrideColor();
}

void CDimension::ApplyStyle(CDimensionStyle* pStyle)
{
    if (pStyle == nullptr)
        return;
    SetColor(pStyle->GetColor(), true);
    CKvFont* pFont = pStyle->GetFont();
    // Has the same effect as SetFont with bRecord true; an equal font causes neither a record nor
    // a cleared cache.
    if (pFont != m_pFont)
    {
        RecordChange(true);
        ReplaceFont(pFont);
    }
    SetTextAligned(pStyle->GetTextAligned());
    SetArrowType(pStyle->GetArrowType());
}

// ---- display text

CString CDimension::StyledValueText(CString text) const
{
    CDimensionStyle* pStyle = GetDimensionStyle();
    if (pStyle == nullptr || pStyle->GetShowNonAssociative())
        return text;
    // Only leading marks and spaces are cut, and only when a style exists that does not show
    // non-associative dimensions: "~ 12.5" becomes "12.5". A text made up of nothing else becomes
    // empty.
    int start = 0;
    while (start < text.GetLength() && (text[start] == u'~' || text[start] == u' '))
        ++start;
    return text.Mid(start);
}

// An empty m_text shows the measured value alone. Otherwise each <> in it is replaced by the
// value: with value 25, "<> typ." gives "25 typ." and reports 0, while "see note" stays as it is
// and reports 1 through pNoPlaceholder.
CString CDimension::GetDisplayText(IModelView* pView, int* pNoPlaceholder)
{
    const CString value = GetValueText(pView, pNoPlaceholder);
    int noPlaceholder = 0;
    CString text = value;
    if (!m_text.IsEmpty())
    {
        text = m_text;
        // Tested before the replacement, which removes the placeholder this looks for.
        if (text.Find(u"<>") < 0)
            noPlaceholder = 1;
        text.Replace(u"<>", static_cast<LPCTSTR>(value));
    }
    // Overwrites whatever GetValueText put there, so the caller gets 0 or 1 from this method.
    if (pNoPlaceholder != nullptr)
        *pNoPlaceholder = noPlaceholder;
    return text;
}

// ---- storing

void CDimension::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_text;
        // File version 5999 and lower get the text alone; from 6000 on the font, alignment and
        // arrow type follow. The load branch must read them in this same order.
        if (CVersionInfo::GetFileVersion() > 5999)
        {
            ar.WriteObject(m_pFont);
            ar << m_bTextAligned;
            ar << static_cast<LONG>(m_arrowType);
        }
        return;
    }
    CString text;
    ar >> text;
    m_text = DimensionLineBreaks(text);
    // Class version 0 has only the text, so the font, alignment and arrow type keep the values
    // they had before the load. The arrow type passes through a LONG because that is the type it
    // was written as.
    if (CVersionMap::GetClassVersion(RUNTIME_CLASS(CDimension)) > 0)
    {
        CKvFont* pFont = nullptr;
        ar >> pFont;
        ReplaceFont(pFont);
        LONG arrowType = 0;
        ar >> m_bTextAligned >> arrowType;
        m_arrowType = arrowType;
    }
}

// ---- validity
