/*
 * Provides the common behaviour of the points that tools infer under the cursor: lifetime, place
 * in nested components, and the colours, texts and screen areas that show them. CInputPointPtr
 * handles hold counted references; the last Release calls Recycle, and PutInto either parks a
 * point in a pool or deletes it. The base class answers most queries with "nothing", leaving point
 * types to override what they support. GetEditContext compares a point's instance path with the
 * path being edited, and its answer steers the icon, the colour and the tooltip.
 */
#include "tools/inference/inputpoint.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/cexception.h"
#include "foundation/lengthformatter.h"
#include "geometry/tolerance.h"
#include "model/components/componentinstance.h"
#include "model/components/sketchcs.h"
#include "model/draw/pickrecord.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "tools/inference/motionconstraint.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

// Failed checks of the input points name this source, as the other reports of the kinds do.
#define IP_ASSERT(f) ((f) ? static_cast<void>(0) : AfxAssertFailedLine("tools/inputpoint", __LINE__, #f))

// ---- pools

CInputPointPool::CInputPointPool(unsigned limit)
    : m_count(0), m_capacity(0), m_limit(limit > kMaxCount ? kMaxCount : limit), m_pData(nullptr)
{
}

CInputPointPool::~CInputPointPool()
{
    // Only points lying in the pool are deleted; those handed out by Take belong to their holders.
    // The array comes from malloc, hence free.
    for (unsigned i = 0; i < m_count; ++i)
        delete m_pData[i];
    std::free(m_pData);
}

// Hands out the point put in last and gives up ownership of it. Null means the pool is empty and
// the caller has to make a point itself.
CInputPoint* CInputPointPool::Take()
{
    if (m_count == 0)
        return nullptr;
    return m_pData[--m_count];
}

// True means the pool now owns the point; on false it still belongs to the caller, as PutInto
// relies on.
bool CInputPointPool::Put(CInputPoint* pPoint)
{
    // The 16-bit count cannot go past the limit: such a point is let go instead of wrapping the count
    // round and losing every pooled object.
    if (m_count >= m_limit)
        return false;
    if (m_count == m_capacity)
    {
        const unsigned eighth = m_count / 8u;
        // Growth is an eighth of the count, held between 4 and 1024: a count of 16 grows by 4, 80
        // by 10 and 10,000 by 1024.
        const unsigned growth = eighth > 3u ? (eighth > 1024u ? 1024u : eighth) : 4u;
        unsigned capacity = m_capacity + growth;
        if (capacity < m_count + 1u)
            capacity = m_count + 1u;
        // The capacity is stored in 16 bits. From 65,000 the growth gives 66,024, which the mask
        // turns into 488; that is no more than the count, so the next test takes the maximum
        // instead.
        capacity &= 0xFFFFu;
        if (capacity <= m_count)
            capacity = kMaxCount;
        // The new array is obtained before the old one is freed, so a failed allocation leaves the
        // pool as it was.
        auto** pData = static_cast<CInputPoint**>(std::malloc(capacity * sizeof(CInputPoint*)));
        if (pData == nullptr)
            return false;
        if (m_count != 0)
            std::memcpy(pData, m_pData, m_count * sizeof(CInputPoint*));
        std::free(m_pData);
        m_pData = pData;
        m_capacity = static_cast<std::uint16_t>(capacity);
    }
    m_pData[m_count++] = pPoint;
    return true;
}

// Lowering the limit below the current count discards nothing; Put just refuses until Take has
// brought the count down.
void CInputPointPool::SetLimit(unsigned limit)
{
    m_limit = limit > kMaxCount ? kMaxCount : limit;
}

// ---- the base

CInputPoint::CInputPoint() : m_pFace(nullptr), m_normal(0.0, 0.0, 0.0), m_refCount(1), m_distance(0.0) {}

CInputPoint::~CInputPoint() = default;

// Drops the face, normal, path and distance so that a reused point carries nothing over. The
// reference count is not touched.
void CInputPoint::ResetBase()
{
    m_pFace = nullptr;
    m_normal = CUnitVector3d(0.0, 0.0, 0.0);
    m_instancePath = CInstancePath();
    m_distance = 0.0;
}

// The point may be deleted here, so no member may be used after this call.
void CInputPoint::PutInto(CInputPointPool& pool)
{
    if (!pool.Put(this))
        delete this;
}

// Point types that can be moved must override this; reaching the base version is reported as an
// error.
bool CInputPoint::SetPosition(const CPoint3d&)
{
    IP_ASSERT(0);
    return false;
}

int CInputPoint::GetDegreesOfFreedom()
{
    return 3;
}

CMotionConstraint* CInputPoint::CreateMotionConstraint()
{
    return nullptr;
}

CDrawingElement* CInputPoint::GetEntity()
{
    return nullptr;
}

bool CInputPoint::IsPointSnap()
{
    return false;
}

CVertex* CInputPoint::GetVertex()
{
    return nullptr;
}

CEdge* CInputPoint::GetEdge()
{
    return nullptr;
}

bool CInputPoint::ProvidesLineDir()
{
    return false;
}

// Ask ProvidesLineDir first. The Z axis returned here is only a filler for a call that should not
// happen.
CUnitVector3d CInputPoint::GetLineDir()
{
    IP_ASSERT(ProvidesLineDir());
    return CUnitVector3d(0.0, 0.0, 1.0);
}

bool CInputPoint::HasOwnNormal()
{
    return false;
}

bool CInputPoint::SetLineColor(ISketchView*)
{
    return false;
}

// The box stays empty when the point is not displayable or does not project in front of the eye.
CBoundingBox2d CInputPoint::GetScreenExtents(ISketchView* pView)
{
    CBoundingBox2d box;
    if (IsDisplayable())
        AddPointToScreenExtents(pView, GetPosition(), box);
    return box;
}

CBoundingBox3d CInputPoint::GetBounds()
{
    CBoundingBox3d box;
    box.Add(GetPosition());
    return box;
}

// Compares by identity with the face and the elements of the instance path. What GetEntity,
// GetVertex or GetEdge return is not looked at here.
bool CInputPoint::References(CEntity* pEntity)
{
    if (pEntity == nullptr)
        return false;
    if (static_cast<CEntity*>(m_pFace) == pEntity)
        return true;
    for (CDrawingElement* pElement : m_instancePath.GetElements())
        if (static_cast<CEntity*>(pElement) == pEntity)
            return true;
    return false;
}

unsigned CInputPoint::Release()
{
    // The count is kept in a local because Recycle may destroy this object before the return.
    const unsigned count = --m_refCount;
    if (count == 0)
        Recycle();
    return count;
}

void CInputPoint::SetInstancePath(const CPickRecord* pRecord)
{
    // A path of depth 1 holds just the element itself, with no instance around it, so it is not
    // stored and the previous path stays.
    if (pRecord != nullptr && pRecord->GetDepth() > 1)
        m_instancePath = pRecord->GetInstancePath();
}

// Answers 0 when the point lies directly in the context being edited, 1 when it lies in an
// instance nested inside that context, and 2 when it lies outside. Only for 1 is *ppInstance set
// to an instance; otherwise it is null.
int CInputPoint::GetEditContext(CComponentInstance** ppInstance)
{
    if (ppInstance != nullptr)
        *ppInstance = nullptr;
    const int n = m_instancePath.GetDepth();
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CComponentInstance* pActive = pModel != nullptr ? pModel->GetActiveComponentInstance() : nullptr;
    if (pActive == nullptr)
    {
        // With nothing open for editing, the model itself is the context. The path runs from the
        // outermost instance to the element, so for A, B, edge (n = 3) index 1 gives B, the
        // instance holding the edge.
        if (n <= 1)
            return 0;
        if (ppInstance != nullptr)
        {
            *ppInstance = m_instancePath.GetInstance(n - 2);
            IP_ASSERT(*ppInstance);
        }
        return 1;
    }
    const CInstancePath& editing = pModel->GetEditingPath();
    const int k = editing.GetDepth();
    // The holder being the active instance is not enough, as it can be reached through different
    // copies of an enclosing component. Editing A1, B while the point has A2, B, edge compares one
    // leading element, finds A1 and A2 different and gives 2.
    if (n > 1 && m_instancePath.GetAt(n - 2) == static_cast<CDrawingElement*>(pActive))
        return k < 1 || !editing.IsEqualToDepth(m_instancePath, k - 1) ? 2 : 0;
    if (!editing.IsEqualToDepth(m_instancePath, k))
        return 2;
    // Index k is the first step below the edited path: editing A with a point at A, B, edge gives
    // k = 1 and so B.
    if (ppInstance != nullptr)
    {
        *ppInstance = m_instancePath.GetInstance(k);
        IP_ASSERT(*ppInstance);
    }
    return 1;
}

int CInputPoint::GetContextIcon(int index)
{
    // Indices above 6 have no nested form and pass through, as do negative ones below; testing
    // this first also spares the context lookup.
    if (index > 6 || GetEditContext(nullptr) != 1)
        return index;
    // Index 0 becomes 8 and 6 becomes 13, while 4 keeps its icon in both contexts.
    static const int kNested[7] = {8, 9, 10, 11, 4, 12, 13};
    return index >= 0 ? kNested[index] : index;
}

CColor CInputPoint::GetContextColor(CColor color, ISketchView* pView)
{
    switch (GetEditContext(nullptr))
    {
    case 1:
        return CColor::kMagenta;
    case 2:
    {
        CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
        // A point outside the edited context has the background mixed into its colour; without
        // rendering options the colour stays unchanged.
        if (pOptions != nullptr)
            color.Blend(pOptions->GetBackgroundColor(), 0.4);
        return color;
    }
    default:
        return color;
    }
}

CPlane CInputPoint::GetPlane()
{
    return CPlane(GetPosition(), m_normal);
}

namespace
{

bool IsLightBackground(ISketchView* pView)
{
    // The strongest component decides, not the perceived brightness, so a pure blue background
    // counts as light.
    return pView->GetBackgroundColor().GetMaxComponent() > 0.5f;
}

} // namespace

CColor CInputPoint::GetInferenceColor(int type, ISketchView* pView)
{
    switch (type)
    {
    case kInputPointVertex:
        return CColor::kGreen;
    case kInputPointMidpoint:
        return CColor::kCyan;
    case kInputPointOnEdge:
    case kInputPointOnLine:
        return CColor::kRed;
    case kInputPointOnFace:
        return CColor::kBlue;
    case kInputPointIntersection:
        return IsLightBackground(pView) ? CColor::kBlack : CColor::kWhite;
    default:
        return IsLightBackground(pView) ? CColor::kDarkGray : CColor::kLightGray;
    }
}

// Gives what a tool working in the given context should treat as the face: the face itself when it
// lies directly there, otherwise the instance that contains it. Null means there is no face or the
// point is in another branch.
CDrawingElement* CInputPoint::GetFaceInContext(const CInstancePath& context)
{
    if (m_pFace == nullptr)
        return nullptr;
    auto* pFace = static_cast<CDrawingElement*>(m_pFace);
    const int depth = context.GetDepth();
    if (depth > 0 && !context.IsEqualToDepth(m_instancePath, depth))
        return nullptr;
    if (m_instancePath.IsEmpty())
        return pFace;
    CDrawingElement* pElement = m_instancePath.GetAt(depth);
    // The path may end in an edge or vertex beside the face, so a shared parent is enough. For
    // context A, the path A, edge gives the face, while A, B, edge gives B unless B has the same
    // parent as the face.
    if (pElement != nullptr && (pElement == pFace || pElement->GetParent() == m_pFace->GetParent()))
        return pFace;
    return pElement;
}

CEntity* CInputPoint::GetElementInContext(const CInstancePath& context)
{
    const int depth = context.GetDepth();
    if (depth > 0 && !context.IsEqualToDepth(m_instancePath, depth))
        return nullptr;
    // A path exactly one longer than the context ends in an element directly inside it. With a
    // context of depth 1, A, B, edge has depth 3 and gives B, whereas A, edge goes on to the
    // entity below.
    if ((depth > 0 || !m_instancePath.IsEmpty()) && m_instancePath.GetDepth() != depth + 1)
        return m_instancePath.GetAt(depth);
    if (GetType() == kInputPointVertex)
        return static_cast<CEntity*>(GetVertex());
    return GetEntity();
}

void CInputPoint::SetInferenceLineColor(ISketchView* pView, const CInputPointPtr& from,
                                        const CInputPointPtr& to, CColor color)
{
    // The end point chooses first; only when it sets no colour does the line's direction decide.
    if (to->SetLineColor(pView))
        return;
    SetAxisLineColor(pView, from->GetPosition(), to->GetPosition(), color);
}

void CInputPoint::SetInferenceLineColor(ISketchView* pView, const CInputPointPtr& from,
                                        const CInputPointPtr& to)
{
    SetInferenceLineColor(pView, from, to, pView->GetForegroundColor());
}

// Code 0 means no axis and leaves the view's colour alone, so the caller must set one on false.
// SetAxisLineColor uses the codes 1 to 3 for the three axes.
bool CInputPoint::SetCodeColor(ISketchView* pView, int code)
{
    if (code == 0)
        return false;
    pView->SetColor(pView->GetAxisColor(code));
    return true;
}

CTransformation CInputPoint::GetPathTransformation(ISketchView* pView)
{
    // Fewer than two elements means no enclosing instance, so the point needs no transformation.
    if (m_instancePath.GetDepth() < 2)
        return CTransformation();
    return pView != nullptr ? m_instancePath.GetDrawTransformation(pView)
                            : m_instancePath.GetTransformation();
}

CString CInputPoint::GetTooltipText()
{
    CString text;
    const int id = GetTooltipId();
    // Points of the sketch axes type get no name, but may still show a distance below. The same
    // holds when the string cannot be loaded.
    if (id != 0 && GetType() != kInputPointOnSketchCS && text.LoadString(static_cast<UINT>(id)))
    {
        CComponentInstance* pInstance = nullptr;
        const int context = GetEditContext(&pInstance);
        if (context == 1)
        {
            // The default suffix serves instances that are neither group nor image, and also the
            // reported case of a missing instance.
            UINT suffixId = 21192;
            if (pInstance == nullptr)
                AfxAssertFailedLine("tools/inputpoint", __LINE__, "pInst");
            else if (pInstance->GetEntityType() == KVR_Group)
                suffixId = 21193;
            else if (pInstance->GetEntityType() == KVR_Image)
                suffixId = 21194;
            CString suffix;
            suffix.LoadString(suffixId);
            text += u" ";
            text += suffix;
        }
        else if (context == 2)
        {
            CString suffix;
            suffix.LoadString(21188);
            text += suffix;
        }
    }
    // The absolute value lets negative distances through; anything shorter than the tolerance
    // counts as no distance and is left out.
    if (std::fabs(m_distance) >= g_lengthTolerance)
    {
        text += u" ";
        text += CLengthFormatter(-1, 0).Format(m_distance);
    }
    return text;
}

void CInputPoint::ShowTooltip()
{
    const CString text = GetTooltipText();
    // An empty text is passed as null, which hides a tooltip still showing from an earlier point.
    ShowInferenceTooltip(nullptr, text.IsEmpty() ? nullptr : &text);
}

void CInputPoint::ShowTooltipAt(int x, int y)
{
    const CString text = GetTooltipText();
    const POINT point{x, y};
    ShowInferenceTooltip(&point, text.IsEmpty() ? nullptr : &text);
}

// ---- the counted handle

namespace
{

// What a null handle answers: a position point at the origin that no pool ever holds. Its count
// stays far from zero, and it is cleared at every use so a caller's change does not stick.
CInputPoint* NullStandIn()
{
    static CInputPointPosition s_standIn;
    AfxAssertFailedLine("tools/inputpoint", __LINE__, "m_pInputPoint");
    // All null handles share this one object, so a reference to it should not be kept: the next
    // use of a null handle resets it.
    s_standIn.Reset();
    s_standIn.m_position = CPoint3d();
    s_standIn.m_refCount = 0x40000000u;
    return &s_standIn;
}

} // namespace

CInputPointPtr::CInputPointPtr(const CInputPointPtr& other) : m_pInputPoint(other.m_pInputPoint)
{
    if (m_pInputPoint != nullptr)
        m_pInputPoint->AddRef();
}

CInputPointPtr::~CInputPointPtr()
{
    Clear();
}

CInputPointPtr& CInputPointPtr::operator=(const CInputPointPtr& other)
{
    // Taking the new reference first makes self-assignment work: a count of 1 goes to 2 and back
    // to 1, where the other order would recycle the point still in use.
    if (other.m_pInputPoint != nullptr)
        other.m_pInputPoint->AddRef();
    CInputPoint* pOld = m_pInputPoint;
    m_pInputPoint = other.m_pInputPoint;
    if (pOld != nullptr)
        pOld->Release();
    return *this;
}

CInputPointPtr& CInputPointPtr::operator=(CInputPointPtr&& other) noexcept
{
    // The reference moves without a change of count. Without this test a self-move would null the
    // handle and release its point.
    if (this != &other)
    {
        CInputPoint* pOld = m_pInputPoint;
        m_pInputPoint = other.m_pInputPoint;
        other.m_pInputPoint = nullptr;
        if (pOld != nullptr)
            pOld->Release();
    }
    return *this;
}

// Takes over the caller's reference without adding one, which suits a new point, whose count
// starts at 1. Passing a pointer borrowed from another handle needs an AddRef first, or the point
// is released once too often.
CInputPointPtr& CInputPointPtr::operator=(CInputPoint* pPoint)
{
    CInputPoint* pOld = m_pInputPoint;
    m_pInputPoint = pPoint;
    if (pOld != nullptr)
        pOld->Release();
    return *this;
}

CInputPoint* CInputPointPtr::operator->() const
{
    return m_pInputPoint != nullptr ? m_pInputPoint : NullStandIn();
}

CInputPoint& CInputPointPtr::operator*() const
{
    return *operator->();
}

void CInputPointPtr::Clear()
{
    CInputPoint* pOld = m_pInputPoint;
    // The handle is emptied before the release, so code run by Recycle cannot find the dying point
    // through it.
    m_pInputPoint = nullptr;
    if (pOld != nullptr)
        pOld->Release();
}

// Reads the member directly, so an empty handle gives a zero normal without the report that
// operator-> would make.
CUnitVector3d CInputPointPtr::GetNormal() const
{
    return m_pInputPoint != nullptr ? m_pInputPoint->m_normal : CUnitVector3d(0.0, 0.0, 0.0);
}

// ---- drawing

namespace
{

// The window position of a model point when it lies in front of the eye; a perspective projection
// folds points behind the eye back onto the screen, so they are refused here.
bool ProjectInFront(ISketchView* pView, const CPoint3d& point, CPoint3d& window)
{
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (pDefinition == nullptr || !pDefinition->Project(point, window) || window.Z() < 0.0)
        return false;
    const CCamera& camera = pDefinition->GetCamera();
    // Equality is refused too: a point in the plane through the eye has no perspective image.
    // Parallel projection skips this test.
    if (camera.GetPerspective() && camera.GetDirection().Dot(point - camera.GetEye()) <= 0.0)
        return false;
    return true;
}

} // namespace

void SetAxisLineColor(ISketchView* pView, const CPoint3d& from, const CPoint3d& to, CColor color)
{
    CKorvantaModel* pModel = pView->GetModel();
    CSketchCS* pSketchCS = pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
    // A model always has its axes; without them the line takes the colour passed instead.
    IP_ASSERT(pSketchCS);
    if (pSketchCS != nullptr)
    {
        const CUnitVector3d direction(from, to);
        for (int i = 0; i < 3; ++i)
        {
            // The first parallel axis wins, and index 0 to 2 becomes axis code 1 to 3.
            if (direction.IsParallelTo(pSketchCS->GetAxis(i)))
            {
                pView->SetColor(pView->GetAxisColor(i + 1));
                return;
            }
        }
    }
    pView->SetColor(color);
}

void SetAxisLineColor(ISketchView* pView, const CPoint3d& from, const CPoint3d& to)
{
    SetAxisLineColor(pView, from, to, pView->GetForegroundColor());
}

void AddPointToScreenExtents(ISketchView* pView, const CPoint3d& point, CBoundingBox2d& box)
{
    CPoint3d window;
    if (!ProjectInFront(pView, point, window))
        return;
    // Leaves room for the marker, 3 units each way: a point at (100, 50) adds the area from (97,
    // 47) to (103, 53).
    box.Add(CPoint2d(window.X() - 3.0, window.Y() - 3.0));
    box.Add(CPoint2d(window.X() + 3.0, window.Y() + 3.0));
}

void AddSegmentToScreenExtents(ISketchView* pView, const CPoint3d& a, const CPoint3d& b, CBoundingBox2d& box)
{
    CPoint3d windowA, windowB;
    // One end that cannot be projected leaves out the whole segment. When both can, the ends are
    // enough, since a straight line in front of the eye stays straight on the screen.
    if (!ProjectInFront(pView, a, windowA) || !ProjectInFront(pView, b, windowB))
        return;
    box.Add(CPoint2d(windowA.X() - 3.0, windowA.Y() - 3.0));
    box.Add(CPoint2d(windowA.X() + 3.0, windowA.Y() + 3.0));
    box.Add(CPoint2d(windowB.X() - 3.0, windowB.Y() - 3.0));
    box.Add(CPoint2d(windowB.X() + 3.0, windowB.Y() + 3.0));
}

void ShowInferenceTooltip(const POINT* pPoint, const CString* pText)
{
    ISketchView* pView = GetActiveView();
    if (pView == nullptr)
        return;
    // Inference texts are tool tips of their own kind.
    constexpr int kInferenceTipKind = 3;
    // A null text hides the tip, whatever the point; a null point leaves the placing to the view.
    if (pText == nullptr)
        pView->HideToolTip(kInferenceTipKind);
    else if (pPoint != nullptr)
        pView->ShowToolTipAt(*pPoint, *pText, kInferenceTipKind);
    else
        pView->ShowToolTip(*pText, kInferenceTipKind);
}
