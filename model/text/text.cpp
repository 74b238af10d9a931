/*
 * Holds the state of a text entity and carries it through edits, undo, streaming and validity
 * checks. The leader type decides which fields count: without a leader the text sits at m_x, m_y,
 * and with one it hangs at m_leaderVector from the point in m_pointRef. Setters call RecordChange
 * before they write, so the old value is still there to be recorded. Back references exist only
 * for leader texts, so an edit of the leader type or the point removes them under the old state
 * and adds them under the new one. Steps that need a camera are passed to the InView methods, and
 * only when there is an active view.
 */
#include "model/text/text.h"

#include <cmath>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/transformation.h"
#include "model/entity/entityset.h"
#include "model/root/activeview.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/textstyle.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

// The number is the newest layout that Serialize writes. A field added to the stream needs a
// higher number here and a matching version test in the reading half.
IMPLEMENT_SERIAL(CText, CDrawingElement, VERSIONABLE_SCHEMA | 9)

namespace
{

// The leader font of the text style of the text's own model (else the active one), made when the style
// has none yet: a text of one model never takes a font from another model's table.
CKvFont* StyleLeaderFont(CKorvantaModel* pOwn)
{
    // Can return null, when there is neither a model nor a style. Asking for the font may also
    // change the style, because a missing leader font is created on the spot.
    CKorvantaModel* pModel = pOwn != nullptr ? pOwn : CKorvantaModel::GetActiveModel();
    CTextStyle* pStyle = pModel != nullptr ? pModel->GetTextStyle() : nullptr;
    if (pStyle == nullptr)
        return nullptr;
    if (!pStyle->HasLeaderFont())
        pStyle->SetDefaultFont();
    return pStyle->GetLeaderFont();
}

// The model a text being read belongs to: its own once placed, else the one the stream is read for.
CKorvantaModel* ReadingModel(CText* pText, CArchive& ar)
{
    if (CKorvantaModel* pModel = pText->GetModel())
        return pModel;
    return dynamic_cast<CKorvantaModel*>(ar.m_pDocument);
}

// Older files wrote line breaks as the two characters backslash and n.
CString UnescapeLineBreaks(const CString& text)
{
    std::u16string out;
    const std::u16string in = static_cast<LPCTSTR>(text);
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The stored characters A, backslash, n, B become A, line break, B: the backslash is
        // replaced and the extra step of i skips the n. The bound on i + 1 lets a backslash at the
        // very end be copied as it is.
        if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'n')
        {
            out.push_back(u'\n');
            ++i;
        }
        else
        {
            out.push_back(in[i]);
        }
    }
    return CString(out.c_str());
}

// An equal value returns early and so leaves no undo record. Otherwise the record is made while
// the field still holds the old value.
template <typename T>
void ChangeTextValue(CText* pText, T& field, const T& value, void (CEntity::*record)(bool))
{
    if (field == value)
        return;
    (pText->*record)(true);
    field = value;
}

} // namespace

// Starts as a screen text in the middle of the view, with no font of its own; GetDrawFont supplies
// the style's leader font until one is set.
CText::CText()
    : m_x(0.5), m_y(0.5), m_pointRef(CPoint3d(0.0, 0.0, 0.0)), m_bFrontSide(true),
      m_planeNormal(0.0, 0.0, 1.0), m_bToScreenText(false), m_pFont(nullptr), m_arrowType(kAArrowNone),
      m_leaderLineWidth(1), m_bHideOutOfPlane(false), m_bLeaderShown(true), m_leaderType(kALeaderNone),
      m_textSide(0)
{
}

CText::CText(const CString& text, double x, double y) : CText()
{
    m_text = text;
    m_x = x;
    m_y = y;
}

// The back references come last because AddBackReferences reads both the leader type and the
// point; earlier it would see the defaults and register nothing.
CText::CText(const CString& text, int leaderType, const CPointRef& pointRef, const CVector3d& leader,
             bool bFrontSide)
    : CText()
{
    m_text = text;
    m_x = 0.0;
    m_y = 0.0;
    m_leaderType = leaderType;
    m_pointRef = pointRef;
    m_leaderVector = leader;
    m_bFrontSide = bFrontSide;
    AddBackReferences();
}

// A plain member copy: it adds no back references and makes no HoldFont call for the copied font
// pointer.
CText::CText(const CText& other)
    : CEntityInherit(other), m_text(other.m_text), m_x(other.m_x), m_y(other.m_y),
      m_pointRef(other.m_pointRef), m_leaderVector(other.m_leaderVector), m_bFrontSide(other.m_bFrontSide),
      m_planeNormal(other.m_planeNormal), m_bToScreenText(other.m_bToScreenText), m_pFont(other.m_pFont),
      m_arrowType(other.m_arrowType), m_leaderLineWidth(other.m_leaderLineWidth),
      m_bHideOutOfPlane(other.m_bHideOutOfPlane), m_bLeaderShown(other.m_bLeaderShown),
      m_leaderType(other.m_leaderType), m_textSide(other.m_textSide)
{
}

CText::~CText()
{
    // Only the drawing layer makes text caches.
    if (HasDrawingLayer())
        DeleteTextCache();
}

// Exchanges the complete own state. This text's references are dropped while the old point and
// type are still in place and added again for the new ones; nothing here registers or unregisters
// the other text.
void CText::SwapOwn(CText& other)
{
    RemoveBackReferences();
    std::swap(m_text, other.m_text);
    std::swap(m_x, other.m_x);
    std::swap(m_y, other.m_y);
    std::swap(m_pointRef, other.m_pointRef);
    std::swap(m_leaderVector, other.m_leaderVector);
    std::swap(m_bFrontSide, other.m_bFrontSide);
    std::swap(m_planeNormal, other.m_planeNormal);
    std::swap(m_bToScreenText, other.m_bToScreenText);
    std::swap(m_pFont, other.m_pFont);
    std::swap(m_arrowType, other.m_arrowType);
    std::swap(m_leaderLineWidth, other.m_leaderLineWidth);
    std::swap(m_bHideOutOfPlane, other.m_bHideOutOfPlane);
    std::swap(m_bLeaderShown, other.m_bLeaderShown);
    std::swap(m_leaderType, other.m_leaderType);
    std::swap(m_textSide, other.m_textSide);
    AddBackReferences();
}

// The change is recorded first, while the font is still held, so the recorded state includes it.
void CText::Erase()
{
    RecordChange(true);
    InvalidateTextCache();
    HoldFont(m_pFont, nullptr);
    CDrawingElement::Erase();
}

void CText::InvalidateTextCache()
{
    if (HasDrawingLayer())
        ClearTextCache();
}

// A screen text registers nothing, even if its point reference names an entity. Removal tests the
// same condition, so the type must not change between an add and its removal.
void CText::AddBackReferences()
{
    if (m_leaderType != kALeaderNone)
        m_pointRef.AddBackReferences(this);
}

void CText::RemoveBackReferences()
{
    if (m_leaderType != kALeaderNone)
        m_pointRef.RemoveBackReferences(this);
}

bool CText::ReferencesEntity(const CEntity* pEntity) const
{
    return m_pointRef.Refers(pEntity);
}

void CText::CollectReferencedEntities(CEntitySet& set) const
{
    m_pointRef.CollectEntities(set, true);
}

void CText::ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo)
{
    m_pointRef.ReplaceEntity(this, pFrom, pTo);
}

bool CText::ValidateReferences(bool bFix)
{
    return m_pointRef.CheckValidity(this, bFix, true);
}

// Succeeds only when the text is not yet in the set and each entity its point uses already is. A
// text whose point uses no entity passes the loop at once.
bool CText::CollectRelatedEntities(CEntitySet& set)
{
    if (set.Contains(this))
        return false;
    CEntitySet used;
    m_pointRef.CollectEntities(used, true);
    for (CEntity* pEntity : used)
        if (!set.Contains(pEntity))
            return false;
    return CDrawingElement::CollectRelatedEntities(set);
}

void CText::SetText(const char16_t* pszText)
{
    KV_ASSERT(pszText != nullptr && "AfxIsValidString(lpsz)");
    if (pszText == nullptr)
        return;
    CString text(pszText);
    if (text == m_text)
        return;
    RecordChange(true);
    m_text = text;
}

// Pass bRecord as false where the change must not enter the undo record, as when reading from an
// archive.
void CText::SetFont(CKvFont* pFont, bool bRecord)
{
    if (pFont == m_pFont)
        return;
    if (bRecord)
        RecordChange(true);
    HoldFont(m_pFont, pFont);
}

// May return null, and may create the style's leader font even though the method is const.
CKvFont* CText::GetDrawFont() const
{
    return m_pFont != nullptr ? m_pFont : StyleLeaderFont(GetModel());
}

void CText::SetPlaneNormal(const CUnitVector3d& normal)
{
    if (normal == m_planeNormal)
        return;
    RecordChange(true);
    m_planeNormal = normal;
}

void CText::SetArrowType(int type)
{
    ChangeTextValue(this, m_arrowType, type, &CEntity::RecordChange);
}

void CText::SetLeaderLineWidth(int width)
{
    ChangeTextValue(this, m_leaderLineWidth, width, &CEntity::RecordChange);
}

void CText::SetHideOutOfPlane(bool bHide)
{
    ChangeTextValue(this, m_bHideOutOfPlane, bHide, &CEntity::RecordChange);
}

void CText::SetToScreenText(bool bToScreen)
{
    ChangeTextValue(this, m_bToScreenText, bToScreen, &CEntity::RecordChange);
}

// Sets any type, including to or from none, and leaves the leader vector as it is. Going from none
// to pushpin, the removal does nothing under the old type and the add then registers the text with
// its geometry.
void CText::SetLeaderTypeRaw(int type)
{
    if (type == m_leaderType)
        return;
    RecordChange(true);
    RemoveBackReferences();
    m_leaderType = type;
    AddBackReferences();
}

// Switches only between the two leader kinds; a change to or from none is ignored. The conversion
// needs the camera, so without an active view the type stays as it was.
void CText::SetLeaderType(int type)
{
    if (type == kALeaderNone || m_leaderType == kALeaderNone || type == m_leaderType)
        return;
    RecordChange(true);
    if (ISketchView* pView = GetActiveView())
        ChangeLeaderTypeInView(pView, type);
}

void CText::SetLeaderShown(bool bShown)
{
    if (bShown != m_bLeaderShown)
    {
        RecordChange(true);
        m_bLeaderShown = bShown;
    }
    // A shown leader resets the side on each call, even when the flag did not change.
    if (m_bLeaderShown)
    {
        m_textSide = 0;
        return;
    }
    // A hidden leader keeps the text on the side it had on screen.
    ISketchView* pView = GetActiveView();
    // The side is fixed once: a nonzero side is kept by later calls. If there was no view at the
    // time, it stays 0 and a later call with false can still set it.
    if (m_textSide != 0 || pView == nullptr)
        return;
    KeepTextSideInView(pView);
}

void CText::SetPointRef(bool bFrontSide, const CPointRef& pointRef)
{
    RecordChange(true);
    // Must come before the assignment, since afterwards m_pointRef no longer names the entities
    // this text is registered with.
    RemoveBackReferences();
    m_bFrontSide = bFrontSide;
    m_pointRef = pointRef;
    AddBackReferences();
}

CPoint3d CText::GetPoint()
{
    return m_pointRef.GetPoint();
}

void CText::SetLeaderVector(const CVector3d& vector)
{
    RecordChange(true);
    m_leaderVector = vector;
}

void CText::SetScreenPosition(double x, double y)
{
    RecordChange(true);
    m_x = x;
    m_y = y;
}

void CText::ApplyStyle(CTextStyle* pStyle)
{
    if (pStyle == nullptr)
        return;
    SetArrowType(pStyle->GetArrowType());
    SetLeaderLineWidth(pStyle->GetLeaderLineWidth());
    SetHideOutOfPlane(pStyle->GetHideOutOfPlane());
    // Must run before the style's fonts are read below.
    pStyle->EnsureFont();
    if (m_leaderType == kALeaderNone)
    {
        SetColor(pStyle->GetScreenTextColor(), true);
        SetFont(pStyle->GetScreenFont(), true);
    }
    else
    {
        SetColor(pStyle->GetLeaderTextColor(), true);
        SetFont(pStyle->GetLeaderFont(), true);
    }
    // SetLeaderType ignores none on either side, so a style can neither give a screen text a
    // leader nor take one away.
    if (IsLeaderShown())
        SetLeaderType(pStyle->GetLeaderType());
}

void CText::Transform(const CTransformation& transform)
{
    // Treats the text as given alone, so a pushpin leader's end moves even where its attached
    // point does not.
    Transform(transform, 0, 2);
}

void CText::Transform(const CTransformation& transform, int, int relation)
{
    if (transform.IsIdentity())
        return;
    RecordChange(true);
    // The leader end is formed from the attached point before a plain point moves, so that a text given
    // alone moves its leader end with the transformation.
    const CPoint3d before = m_pointRef.GetPoint();
    // From here GetPoint may give a new position, which is why the old one was taken above.
    m_pointRef.TransformPlainPoint(transform);
    if (relation == 2)
    {
        // A view-based leader moves as a pushpin leader would, in the active view's terms.
        const bool bViewBased = m_leaderType == kALeaderView && GetActiveView() != nullptr;
        if (bViewBased)
            SetLeaderType(kALeaderPushpin);
        if (m_leaderType == kALeaderPushpin)
        {
            // With the point at (1,0,0), a leader of (2,0,0) and a move by (5,0,0), the end goes
            // from (3,0,0) to (8,0,0). If the point moved too, to (6,0,0), the leader stays
            // (2,0,0); if it stayed on its geometry, the leader becomes (7,0,0).
            CPoint3d end = before + m_leaderVector;
            transform.Transform(end);
            m_leaderVector = end - m_pointRef.GetPoint();
        }
        if (bViewBased)
            SetLeaderType(kALeaderView);
        // A screen text given alone also leaves here, with m_x and m_y unchanged.
        return;
    }
    if (m_leaderType == kALeaderPushpin)
    {
        // The point moves with its geometry here, so only the offset is transformed. A view-based
        // leader keeps its vector, which is in view terms.
        transform.Transform(m_leaderVector);
    }
    else if (m_leaderType == kALeaderNone)
    {
        // The position is transformed as a point at z = 0, so the transformation must keep it in
        // that plane; the assertion allows a deviation below 0.001.
        CPoint3d p(m_x, m_y, 0.0);
        transform.Transform(p);
        KV_ASSERT(std::fabs(p.Z()) < 0.001 && "IsZero(vec.Z())");
        m_x = p.X();
        m_y = p.Y();
    }
}

// With bMarkOnly the reference stays attached and is only flagged to be written as a plain point;
// otherwise it is really released.
void CText::DetachOutside(const CEntitySet& set, bool bMarkOnly)
{
    if (m_leaderType == kALeaderNone || m_pointRef.IsContainedIn(set))
        return;
    if (bMarkOnly)
        m_pointRef.SetWriteAsPlain(true);
    else
        m_pointRef.Detach(this);
}

void CText::OnRemovedFromComponent()
{
    // A released reference stays at its last evaluated point: evaluate it now, whether or not the
    // text was ever drawn.
    if (m_leaderType != kALeaderNone)
        m_pointRef.GetPoint();
    // The set is empty, so no entity the point is attached to can count as contained.
    DetachOutside(CEntitySet(), false);
}

void CText::OnInstanceExploded(CComponentInstance* pInstance, const CMapPtrToPtr* pMap)
{
    if (m_leaderType != kALeaderNone)
        m_pointRef.OnInstanceExploded(this, pInstance, pMap);
}

void CText::OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data)
{
    // The face and its normal are taken before the reference handles the event, because handling
    // it may attach the point to another face.
    CFace* pBefore = dynamic_cast<CFace*>(m_pointRef.GetEntity());
    const CUnitVector3d normalBefore =
        pBefore != nullptr ? pBefore->GetNormal() : CUnitVector3d(0.0, 0.0, 1.0);
    if (!m_pointRef.OnReferencedEntityChanged(this, kind, pEntity, data))
    {
        KV_ASSERT(0);
        return;
    }
    if (kind == CPointRef::kEventFaceChanged)
    {
        RecordChange(true);
        m_bFrontSide = !m_bFrontSide;
        // The side has been flipped already; going on to the normal test could flip it back.
        return;
    }
    // The side flips when the new face points away from the old one: normals (0,0,1) and (0,0,-1)
    // give -1 and flip, while perpendicular ones give 0 and do not.
    CFace* pAfter = dynamic_cast<CFace*>(m_pointRef.GetEntity());
    if (pBefore != nullptr && pAfter != nullptr &&
        pAfter->GetNormal().Dot(CVector3d(normalBefore.X(), normalBefore.Y(), normalBefore.Z())) < 0.0)
    {
        RecordChange(true);
        m_bFrontSide = !m_bFrontSide;
    }
}

void CText::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        // The order of these writes is the file format, and the reading half below must take the
        // values in the same order.
        ar.WriteObject(m_pFont);
        ar << m_x << m_y;
        ar << m_pointRef;
        ar << m_leaderVector;
        ar << CVector3d(m_planeNormal.X(), m_planeNormal.Y(), m_planeNormal.Z());
        ar << static_cast<LONG>(m_leaderType) << static_cast<LONG>(m_leaderLineWidth);
        ar << m_bFrontSide << m_bHideOutOfPlane;
        ar << static_cast<LONG>(m_arrowType);
        ar << m_bLeaderShown;
        ar << m_text;
        ar << m_bToScreenText;
        ar << static_cast<LONG>(m_textSide);
        return;
    }

    // The version of the data being read, which decides the fields present. Each read must happen
    // even if its value is not used, or all later fields are read from the wrong place.
    const UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CText));
    if (s == 0)
    {
        AddBackReferences();
        return;
    }
    // Older data has no font, so the member stays null and GetDrawFont falls back to the style.
    if (s > 3)
    {
        CKvFont* pFont = nullptr;
        ar >> pFont;
        if (pFont == nullptr)
            pFont = StyleLeaderFont(ReadingModel(this, ar));
        SetFont(pFont, false);
    }
    // Up to version 4 the attachment was an entity followed by a position, and the point reference
    // is built from the two. With neither an edge nor a face the reference keeps its default.
    CDrawingElement* pAttached = nullptr;
    if (s <= 4)
        pAttached = static_cast<CDrawingElement*>(ar.ReadObject(RUNTIME_CLASS(CDrawingElement)));
    ar >> m_x >> m_y;
    if (s <= 4)
    {
        CPoint3d p;
        ar >> p;
        if (auto* pEdge = dynamic_cast<CEdge*>(pAttached))
            m_pointRef = CPointRef(pEdge, p);
        else if (auto* pFace = dynamic_cast<CFace*>(pAttached))
            m_pointRef = CPointRef(pFace, p);
    }
    else
    {
        ar >> m_pointRef;
    }
    CVector3d v1, v2;
    CPoint3d end;
    // Three layouts: from version 6 a single leader vector, in version 5 a view vector and a model
    // vector, before that a view vector and the leader's end point. The choice between v1 and v2
    // has to wait until the leader type is read.
    if (s > 5)
    {
        ar >> m_leaderVector;
    }
    else
    {
        ar >> v1;
        if (s <= 4)
            ar >> end;
        else
            ar >> v2;
    }
    CVector3d normal;
    ar >> normal;
    m_planeNormal = normal;
    double factor = 0.0;
    // Version 7 still contains this number, but only view-based leaders up to version 6 use it.
    if (s >= 3 && s <= 7)
        ar >> factor;
    LONG leaderType = 0;
    ar >> leaderType;
    m_leaderType = leaderType;
    // The old end point becomes an offset: a point at (1,1,0) and an end at (4,1,0) give (3,0,0).
    if (m_leaderType != kALeaderNone && s <= 4)
        v2 = end - m_pointRef.GetPoint();
    if (s <= 5)
    {
        if (m_leaderType == kALeaderView)
            m_leaderVector = v1;
        else if (m_leaderType == kALeaderPushpin)
            m_leaderVector = v2;
    }
    LONG lineWidth = 0, arrowType = 0;
    bool bDroppedHide = false;
    ar >> lineWidth >> m_bFrontSide >> bDroppedHide >> arrowType;
    m_leaderLineWidth = lineWidth;
    m_arrowType = arrowType;
    // The stored flag is read only to keep the stream in step; the text starts with hiding off.
    m_bHideOutOfPlane = false;
    if (s > 1)
        ar >> m_bLeaderShown;
    CString text;
    ar >> text;
    m_text = UnescapeLineBreaks(text);
    if (m_leaderType == kALeaderView && s <= 6)
    {
        // Older view-based leaders pointed down for positive y and were stored unscaled.
        m_leaderVector = CVector3d(m_leaderVector.X(), -m_leaderVector.Y(), m_leaderVector.Z()) * factor;
        m_textSide = 0;
    }
    else
    {
        // The branch above may skip these two reads because they exist only from versions 8 and 9.
        if (s > 7)
            ar >> m_bToScreenText;
        LONG side = 0;
        if (s > 8)
            ar >> side;
        m_textSide = side;
    }
    // Runs last, when the leader type and the point are both final.
    AddBackReferences();
}

// Returns 0 when nothing is wrong, else the worst status found: 1 for a value out of range that
// was not repaired, 2 for a bad vector or reference, 3 for a missing font. Mode 2 skips the text's
// own values, and mode 1 lets the reference be fixed.
int CText::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    const CLazyEntityDescription description(this);
    auto fixOrFlag = [&](UINT message, auto& field, auto repaired)
    {
        AppendToMessageLog(message, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
            field = repaired;
        else
            status = std::max(status, 1);
    };
    if (mode != 2)
    {
        // The limits leave room for rounding: 1.0005 passes, 1.01 is reported and repaired to 0.5.
        // The finite test is needed because a NaN fails both comparisons and would pass.
        if (!std::isfinite(m_x) || m_x < -0.001 || m_x > 1.001)
            fixOrFlag(21833u, m_x, 0.5);
        if (!std::isfinite(m_y) || m_y < -0.001 || m_y > 1.001)
            fixOrFlag(21834u, m_y, 0.5);
        if (!m_leaderVector.IsValid())
        {
            AppendToMessageLog(21835u, static_cast<LPCTSTR>(description));
            status = 2;
        }
        if (!m_planeNormal.IsValid())
        {
            AppendToMessageLog(21836u, static_cast<LPCTSTR>(description));
            status = 2;
        }
        if (m_arrowType < 0 || m_arrowType > 4)
            fixOrFlag(21838u, m_arrowType, 0);
        if (m_leaderType < 0 || m_leaderType > 2)
            fixOrFlag(21839u, m_leaderType, 0);
        if (m_textSide < 0 || m_textSide > 2)
            fixOrFlag(21840u, m_textSide, 0);
    }
    // Ends the check here, so the font is not looked at when the reference is bad.
    if (!ValidateReferences(mode == 1))
        return SetValidityStatus(this, 2, pStatuses);
    if (m_pFont == nullptr || !m_pFont->IsKindOf(RUNTIME_CLASS(CKvFont)))
    {
        AppendToMessageLog(21837u, static_cast<LPCTSTR>(description));
        StoreStatus(m_pFont, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (pStatuses != nullptr)
    {
        const int fontStatus = m_pFont->CheckValidity(mode, pStatuses);
        if (fontStatus >= 2)
            status = std::max(status, fontStatus);
        else if (fontStatus == 1)
            status = std::max(status, 1);
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}

// Screen texts add nothing, as they have no place in the model. A leader text's extent depends on
// the camera, so without an active view the box is left as it was.
void CText::AddBounds(CBoundingBox3d& box)
{
    if (m_leaderType == kALeaderNone)
        return;
    if (ISketchView* pView = GetActiveView())
        AddExtentsInView(pView, box);
}

void CText::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    if (m_leaderType == kALeaderNone)
        return;
    if (ISketchView* pView = GetActiveView())
        AddTransformedExtentsInView(pView, transform, box);
}
