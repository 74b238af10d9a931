/*
 * Finds what lies under the cursor, in a screen rectangle or in the whole model, and puts the hits
 * of a point pick in order. An Init call sets the view and its geometry filter; Pick or
 * PickComponent then walks elements, handing them the helper so that hits come back through
 * AddPickRecord. FinishPick sorts the records of a point pick, finds the face in front and notes
 * the best edge, face and other element. Transforms, filters and section planes live in the view,
 * so pushes and pops must balance and the view must outlive the helper.
 */
#include "view/pickhelper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "geometry/line3d.h"
#include "geometry/lineutils.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/pickrecord.h"
#include "model/entity/entityset.h"
#include "model/entity/selectionset.h"
#include "model/materials/modelimage.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/lineprovider.h"
#include "model/topology/vertex.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

// The front face's depths start beyond every record.
constexpr double kFarthest = static_cast<double>(FLT_MAX);
// Depths and plane distances closer than this are equal.
constexpr double kDepthEpsilon = 1e-6;

// The ray held while there is no view, from the origin along z, so that both ray members have a
// unit direction before an Init call.
CRay3d DefaultRay()
{
    return CRay3d(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0));
}

// Answers -1 for a missing record or leaf, so the callers can compare types without a null check.
int LeafType(const CPickRecord* pRecord)
{
    const CDrawingElement* pLeaf = pRecord != nullptr ? pRecord->GetLeaf() : nullptr;
    return pLeaf != nullptr ? pLeaf->GetEntityType() : -1;
}

// The image a face was picked through: the container just above the leaf.
CImage* PickedThroughImage(const CPickRecord* pRecord)
{
    // A face recorded alone has nothing above its leaf.
    if (pRecord->GetDepth() < 2)
        return nullptr;
    // In a path of group, image and face the depth is 3, and index 1 is the image. An image
    // further up the path does not count.
    CDrawingElement* pParent = pRecord->GetAt(pRecord->GetDepth() - 2);
    return pParent != nullptr && pParent->GetEntityType() == KVR_Image ? static_cast<CImage*>(pParent)
                                                                       : nullptr;
}

// Null counts as not drawn in front, which lets ClassifyRecords pass a plain face's missing image
// straight in.
bool IsDrawnInFront(CImage* pImage)
{
    return pImage != nullptr && pImage->UsesNearOffset();
}

} // namespace

// The sign of the axis is the sense and its size the coordinate: 2 reads entry 5, which is (0, 1,
// 0), and -3 reads entry 0, which is (0, 0, -1). Axis 0 has no direction.
CUnitVector3d GetAxisDirection(int axis)
{
    static const CUnitVector3d s_axes[7] = {
        CUnitVector3d(0, 0, -1), CUnitVector3d(0, -1, 0), CUnitVector3d(-1, 0, 0), CUnitVector3d(),
        CUnitVector3d(1, 0, 0),  CUnitVector3d(0, 1, 0),  CUnitVector3d(0, 0, 1)};
    // Indices outside the table have no direction either.
    if (axis < -3 || axis > 3)
        return CUnitVector3d();
    return s_axes[axis + 3];
}

// ---- construction and initialisation

CPickHelper::CPickHelper()
    : m_bFullPath(false), m_nearDepth(0.0), m_farDepth(0.0), m_pView(nullptr), m_pickPoint{0, 0},
      m_aperture(0), m_worldRay(DefaultRay()), m_localRay(DefaultRay()), m_pickRect{0.0, 0.0, 0.0, 0.0},
      m_pickMethod(0), m_sortedCount(0), m_visibleCount(0), m_pFrontFace(nullptr), m_bPickSoftEdges(false),
      m_recordPart(0), m_pHitFace(nullptr)
{
}

// Delegating first gives values to members that InitPoint leaves alone, such as m_bFullPath and
// m_pHitFace.
CPickHelper::CPickHelper(ISketchView* pView, const POINT& pt, int aperture) : CPickHelper()
{
    InitPoint(pView, pt, aperture);
}

CPickHelper::CPickHelper(ISketchView* pView, const POINT& p1, const POINT& p2, int pickMethod) : CPickHelper()
{
    InitRectangle(pView, p1, p2, pickMethod);
}

CPickHelper::~CPickHelper()
{
    // Besides freeing the records this reads the view definition, so the view must still exist
    // here. The filters the helper put on the view are then taken off, or they would stay in force
    // after it.
    ResetResults();
    if (m_pView != nullptr)
        m_pView->ClearGeomFilters();
}

void CPickHelper::InitPoint(ISketchView* pView, const POINT& pt, int aperture)
{
    KV_ASSERT(pView);
    m_pView = pView;
    m_pickPoint = pt;
    m_worldRay = pView != nullptr ? pView->GetPickRay(pt) : DefaultRay();
    m_localRay = m_worldRay;
    m_pickMethod = kPickPoint;
    // Uses m_pickPoint and the view, so both are set before this call.
    SetPointVolume(pView, pt, aperture);
    // Comes after the ray is set, because the near and far depths are measured along m_worldRay.
    ResetResults();
}

// Changes the aperture of a point pick without dropping its records or its ray. A null view keeps
// the one already set.
void CPickHelper::SetPointVolume(ISketchView* pView, const POINT& pt, int aperture)
{
    if (pView != nullptr)
        m_pView = pView;
    // Zero and negative apertures mean the default one.
    m_aperture = aperture > 0 ? aperture : kDefaultAperture;
    // The aperture is in points, the view's pixels may be finer: the rectangle is as wide on the screen
    // at any density.
    const double scale = m_pView != nullptr ? m_pView->GetPixelScale() : 1.0;
    // An aperture of 10 at a pixel scale of 2 gives 20 pixels, so around x = 100 the rectangle
    // runs from 90 to 110. A scale that is not positive leaves the aperture as it is.
    const double pixels = scale > 0.0 ? m_aperture * scale : m_aperture;
    const double half = pixels / 2.0;
    m_pickRect[0] = m_pickPoint.x - half;
    m_pickRect[1] = m_pickPoint.x + half;
    m_pickRect[2] = m_pickPoint.y - half;
    m_pickRect[3] = m_pickPoint.y + half;
    ComputeCorners();
    // The corners were just stored as both world and local, which holds only while no transform is
    // pushed.
    KV_ASSERT(!IsTransformActive());
    if (m_pView != nullptr)
    {
        // The old filter goes first, so that the new aperture replaces it instead of being stacked
        // on it.
        if (m_pView->GetGeomFilter() != nullptr)
            m_pView->ClearGeomFilters();
        m_pView->PushApertureFilter(pt, static_cast<int>(std::lround(pixels)));
    }
}

// Takes the filters off the view but keeps the records and the best slots, so the results can
// still be read.
void CPickHelper::EndPick()
{
    if (m_pView != nullptr)
        m_pView->ClearGeomFilters();
}

void CPickHelper::InitRectangle(ISketchView* pView, const POINT& p1, const POINT& p2, int pickMethod)
{
    KV_ASSERT(pView);
    m_pView = pView;
    // Integer halving, rounding towards zero as the window code always did.
    m_pickPoint.x = (p1.x + p2.x) / 2;
    m_pickPoint.y = (p1.y + p2.y) / 2;
    m_worldRay = pView != nullptr ? pView->GetPickRay(m_pickPoint) : DefaultRay();
    m_localRay = m_worldRay;
    m_aperture = 0;
    m_pickMethod = pickMethod;
    // The two points may be given in any order, as when a rectangle is dragged from right to left;
    // the smaller coordinate comes first from here on.
    const double xs[2] = {static_cast<double>(std::min(p1.x, p2.x)),
                          static_cast<double>(std::max(p1.x, p2.x))};
    const double ys[2] = {static_cast<double>(std::min(p1.y, p2.y)),
                          static_cast<double>(std::max(p1.y, p2.y))};
    // A rectangle without width (or height) is a band one pixel wide.
    m_pickRect[0] = xs[0] == xs[1] ? xs[0] - 0.5 : xs[0];
    m_pickRect[1] = xs[0] == xs[1] ? xs[1] + 0.5 : xs[1];
    m_pickRect[2] = ys[0] == ys[1] ? ys[0] - 0.5 : ys[0];
    m_pickRect[3] = ys[0] == ys[1] ? ys[1] + 0.5 : ys[1];
    ComputeCorners();
    KV_ASSERT(!IsTransformActive());
    if (m_pView != nullptr)
    {
        m_pView->ClearGeomFilters();
        if (pickMethod == kPickWindow)
            m_pView->PushWindowFilter(m_pickRect[0], m_pickRect[1], m_pickRect[2], m_pickRect[3]);
        else
        {
            // A method other than the window one is taken as crossing. m_pickMethod is set to
            // match the filter pushed, because TestLine chooses its test by it.
            KV_ASSERT(pickMethod == kPickCrossing);
            m_pickMethod = kPickCrossing;
            m_pView->PushCrossingFilter(m_pickRect[0], m_pickRect[1], m_pickRect[2], m_pickRect[3]);
        }
    }
    ResetResults();
}

// FinishPick sorts for kPickPoint alone, so records gathered by this method keep the order of the
// walk and have depths of zero.
void CPickHelper::InitSelectAll(ISketchView* pView)
{
    KV_ASSERT(pView);
    m_pView = pView;
    m_pickMethod = kPickSelectAll;
    KV_ASSERT(!IsTransformActive());
    if (m_pView != nullptr)
    {
        m_pView->ClearGeomFilters();
        m_pView->PushSelectAllFilter();
    }
    ResetResults();
}

// Sets the local ray too, so it belongs outside a pushed transform. The near and far depths follow
// at the next ResetResults, with which Pick and PickComponent start; the rectangle and the filter
// do not follow the ray.
void CPickHelper::SetWorldPickRay(const CRay3d& ray)
{
    m_worldRay = ray;
    m_localRay = ray;
}

// The corners go row by row, both at ymax and then both at ymin, each time from xmin to xmax. To
// go round the rectangle, take them as 0, 1, 3, 2.
void CPickHelper::ComputeCorners()
{
    if (m_pView == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            m_worldCorners[i] = m_localCorners[i] = CPoint3d(0.0, 0.0, 0.0);
        return;
    }
    const CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    const double xmin = m_pickRect[0], xmax = m_pickRect[1], ymin = m_pickRect[2], ymax = m_pickRect[3];
    m_worldCorners[0] = pDefinition->ScreenPointToNearPlane(xmin, ymax);
    m_worldCorners[1] = pDefinition->ScreenPointToNearPlane(xmax, ymax);
    m_worldCorners[2] = pDefinition->ScreenPointToNearPlane(xmin, ymin);
    m_worldCorners[3] = pDefinition->ScreenPointToNearPlane(xmax, ymin);
    for (int i = 0; i < 4; ++i)
        m_localCorners[i] = m_worldCorners[i];
}

// The helper owns its records: pointers from GetPickRecord and indices in the best slots end here.
// The picked element stack and the hit face are left alone.
void CPickHelper::ResetResults()
{
    for (CPickRecord* pRecord : m_pickRecordList)
        delete pRecord;
    m_pickRecordList.clear();
    m_sortedCount = 0;
    m_visibleCount = 0;
    m_pFrontFace = nullptr;
    m_bestEdge = BestSlot();
    m_bestFace = BestSlot();
    m_firstOther = BestSlot();
    if (m_pView == nullptr)
    {
        m_nearDepth = m_farDepth = 0.0;
        return;
    }
    const CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    // The clipping distances are measured along the view direction but depths along the ray, and
    // the cosine between them converts one to the other. With the near plane at 10 and a cosine of
    // 0.5, the near depth is 20.
    const double cosine =
        CVector3d(pDefinition->GetCamera().GetDirection()).Dot(CVector3d(m_worldRay.GetDirection()));
    // A ray across the view direction never reaches the clipping planes.
    const double s = std::fabs(cosine) > 0.0 ? 1.0 / cosine : kFarthest;
    m_nearDepth = s * pDefinition->GetNear();
    m_farDepth = s * pDefinition->GetFar();
}

// ---- picking

int CPickHelper::Pick(IEntityIterator* pElements, IPickFilter* pFilter)
{
    if (m_pView == nullptr)
        return 0;
    CKorvantaModel* pModel = m_pView->GetModel();
    // No iterator means the whole model, picked through its root component; that path does its own
    // reset and finish.
    if (pElements == nullptr)
        return pModel != nullptr ? PickComponent(pModel->GetRootComponent(), pFilter) : 0;
    ResetResults();
    m_pView->PushInstanceLayer(true);
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CSectionPlane* pPlane =
        pRoot != nullptr ? pRoot->GetActiveSectionPlane(m_pView->GetRenderingOptions()) : nullptr;
    // The elements are picked directly and not through their component, so the root's cut has to
    // be put in force here. It is popped before the instance layer, in the reverse order of the
    // pushes.
    if (pPlane != nullptr)
        PushSectionPlane(pPlane, false);
    CEntity* pEntity = nullptr;
    while (pElements->Next(pEntity))
    {
        if (pEntity == nullptr || !pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        const IGeomFilter* pGeomFilter = GetGeomFilter();
        // An element whose bounds miss the filter is passed over before its own, more detailed
        // pick. Without a filter nothing is passed over here.
        if (pGeomFilter != nullptr && !pElement->PassesBoundsTest(*pGeomFilter))
            continue;
        if (pElement->IsHiddenFlag() || pElement->IsOnHiddenLayer(nullptr))
            continue;
        pElement->Pick(*this);
    }
    if (pPlane != nullptr)
        PopSectionPlane(false);
    m_pView->PopInstanceLayer(true);
    // The axes are picked here but only a component walk's records count.
    return FinishPick(pModel, pFilter, false);
}

int CPickHelper::PickComponent(CComponent* pComponent, IPickFilter* pFilter)
{
    if (m_pView == nullptr || pComponent == nullptr)
        return 0;
    ResetResults();
    CKorvantaModel* pModel = m_pView->GetModel();
    const bool bRoot = pModel != nullptr && pComponent == pModel->GetRootComponent();
    m_pView->PushInstanceLayer(bRoot);
    // When the walk starts below the root, the model's active section planes are pushed here
    // first. The same arguments must be given to the pop.
    if (!bRoot && pModel != nullptr)
        pModel->PushActiveSectionPlanes(this, 0, true);
    pComponent->Pick(*this);
    if (!bRoot && pModel != nullptr)
        pModel->PopActiveSectionPlanes(this, 0, true);
    m_pView->PopInstanceLayer(bRoot);
    return FinishPick(pModel, pFilter, true);
}

int CPickHelper::FinishPick(CKorvantaModel* pModel, IPickFilter* pFilter, bool bRecordAxes)
{
    CRenderingOptions* pOptions = m_pView->GetRenderingOptions();
    CSketchCS* pAxes = pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
    // The axes are recorded with the depth range ignored, so a hit on them counts even outside the
    // clipping planes.
    if (m_pickMethod == kPickPoint && pOptions != nullptr && pOptions->GetDisplaySketchAxes() &&
        pAxes != nullptr && !pAxes->IsHiddenFlag() && (pAxes->Pick(*this) & 1) != 0 && bRecordAxes)
        AddPickRecord(pAxes, true, false);
    const int n = static_cast<int>(m_pickRecordList.size());
    m_visibleCount = n;
    if (m_pickMethod == kPickPoint && n > 0)
    {
        // Sorting also drops what the filter rejects or the front face hides. The count returned
        // can therefore be smaller than the list, whose remaining records stay behind the counted
        // ones.
        SortRecords(n, pFilter);
        return m_visibleCount;
    }
    // Window, crossing and select-all picks return the records as the walk added them; pFilter is
    // not asked.
    return n;
}

CPickRecord* CPickHelper::GetPickRecord(int nIndex)
{
    KV_ASSERT(nIndex >= 0 && nIndex < static_cast<int>(m_pickRecordList.size()));
    // The bound is the whole list and not the count a pick returned, so records past that count
    // can be read as well. The helper keeps ownership.
    if (nIndex < 0 || nIndex >= static_cast<int>(m_pickRecordList.size()))
        return nullptr;
    return m_pickRecordList[static_cast<size_t>(nIndex)];
}

// Stores a hit with its depths as fractions of the clipping range, 0 at the near plane and 1 at
// the far one. Depths are worked out for point picks only; other records keep 0.
void CPickHelper::AddPickRecord(CDrawingElement* pElement, bool bIgnoreDepthRange, bool bUsePart)
{
    if (pElement == nullptr)
        return;
    double d1 = 0.0, d2 = 0.0;
    if (m_pickMethod == kPickPoint)
    {
        if (!pElement->GetPickDepth(*this, d1, d2))
            return;
        if (d1 > d2)
            std::swap(d1, d2);
        // Reaching back behind the eye: recorded at the near clipping plane.
        if (d1 < 0.0)
            d1 = d2 = m_nearDepth;
        // The element must lie wholly between the planes: one that reaches past the far plane is
        // dropped even if it starts before it.
        if (!bIgnoreDepthRange && !(m_nearDepth <= d1 && d2 <= m_farDepth))
            return;
        // Inside a transform the depths and the range are both in local lengths, and dividing
        // takes the scale out. A depth of 60 between 10 and 110 gives 0.5, and so does the same
        // point seen in a component scaled by 2, with 30 between 5 and 55. This makes records from
        // different components comparable.
        const double range = m_farDepth - m_nearDepth;
        if (range != 0.0)
        {
            d1 = (d1 - m_nearDepth) / range;
            d2 = (d2 - m_nearDepth) / range;
        }
    }
    auto* pRecord = new CPickRecord;
    // With no container the path is the element itself. Without m_bFullPath a hit inside
    // containers is recorded as the outermost one, so its leaf is that container; with it the path
    // runs from the outermost container down to the element.
    if (m_pickedElementStack.empty())
        pRecord->m_path.push_back(pElement);
    else if (!m_bFullPath)
        pRecord->m_path.push_back(m_pickedElementStack.front());
    else
    {
        pRecord->m_path = m_pickedElementStack;
        pRecord->m_path.push_back(pElement);
    }
    pRecord->m_nearDepth = d1;
    pRecord->m_farDepth = d2;
    pRecord->m_part = bUsePart ? m_recordPart : kPickPartNone;
    m_pickRecordList.push_back(pRecord);
}

void CPickHelper::AddPickedEntity(CEntity* pEntity)
{
    // Only a face is remembered, as the hit face; other entities are ignored.
    if (pEntity != nullptr && pEntity->GetEntityType() == KVR_Face)
        SetHitFace(static_cast<CFace*>(pEntity));
}

void CPickHelper::PushPickedElement(CDrawingElement* pElement)
{
    // The stack holds the containers being walked, outermost first, and AddPickRecord copies its
    // paths from it. A push without its pop would put a wrong container into later records.
    m_pickedElementStack.push_back(pElement);
}

void CPickHelper::PopPickedElement()
{
    KV_ASSERT(!m_pickedElementStack.empty());
    if (!m_pickedElementStack.empty())
        m_pickedElementStack.pop_back();
}

// ---- ordering

bool CPickHelper::FacesOcclude()
{
    return CFace::AreFacesOpaque(m_pView);
}

// Whether a is an edge, construction line or construction point lying in the plane of the face b.
// The plane is taken as unbounded, so a need not lie within the outline of the face.
bool CPickHelper::IsRecordOnFace(const CPickRecord* a, const CPickRecord* b)
{
    if (LeafType(b) != KVR_Face)
        return false;
    const int typeA = LeafType(a);
    if (typeA != KVR_Edge && typeA != KVR_ConstructionLine && typeA != KVR_ConstructionPoint)
        return false;
    CPlane plane = static_cast<CFace*>(b->GetLeaf())->GetPlane();
    // A leaf below a container is in that container's coordinates, so the face's plane and the
    // points of a are both brought to the world before they are compared.
    if (b->GetDepth() > 1)
        plane = b->GetTransformation(m_pView) * plane;
    const bool bMapA = a->GetDepth() > 1;
    const CTransformation ta = bMapA ? a->GetTransformation(m_pView) : CTransformation();
    const auto map = [&](const CPoint3d& p) { return bMapA ? ta * p : p; };
    CDrawingElement* pLeaf = a->GetLeaf();
    if (typeA == KVR_Edge)
    {
        auto* pEdge = static_cast<CEdge*>(pLeaf);
        // An edge is straight, so it lies in the plane when both its ends do.
        return std::fabs(plane.SignedDistanceTo(map(pEdge->GetStart()->GetPosition()))) < kDepthEpsilon &&
               std::fabs(plane.SignedDistanceTo(map(pEdge->GetEnd()->GetPosition()))) < kDepthEpsilon;
    }
    if (typeA == KVR_ConstructionPoint)
        return std::fabs(plane.SignedDistanceTo(
                   map(static_cast<CConstructionPoint*>(pLeaf)->GetPosition()))) < kDepthEpsilon;
    CRay3d ray = static_cast<CConstructionLine*>(pLeaf)->GetLine();
    if (bMapA)
        ray = ta * ray;
    // A line lies in the plane when one of its points does and its direction is at right angles to
    // the normal.
    return std::fabs(plane.SignedDistanceTo(ray.GetOrigin())) <= g_lengthTolerance &&
           std::fabs(CVector3d(ray.GetDirection()).Dot(CVector3d(plane.GetNormal()))) < kDepthEpsilon;
}

// What lies on a face comes before that face whatever the depths say, so that an edge is not lost
// behind the face it bounds. Next come the near depth, then the far depth, then edges. Two edges
// of equal depths are each less than the other, so this is not the strict ordering that std::sort
// requires.
bool CPickHelper::LessRecord(const CPickRecord* a, const CPickRecord* b)
{
    if (IsRecordOnFace(a, b))
        return true;
    if (IsRecordOnFace(b, a))
        return false;
    // Depths within the epsilon count as equal and leave the choice to the next test: 0.5 and
    // 0.5000005 tie, 0.5 and 0.50001 do not.
    if (std::fabs(a->m_nearDepth - b->m_nearDepth) >= kDepthEpsilon)
        return a->m_nearDepth < b->m_nearDepth;
    if (std::fabs(a->m_farDepth - b->m_farDepth) >= kDepthEpsilon)
        return a->m_farDepth < b->m_farDepth;
    return LeafType(a) == KVR_Edge;
}

// Looks among the first m_sortedCount records only. The two ends are tried first, which settles an
// empty list, a new nearest record and a new farthest one without a search.
int CPickHelper::FindInsertPosition(const CPickRecord* pRecord)
{
    if (m_sortedCount == 0 || LessRecord(pRecord, m_pickRecordList[0]))
        return 0;
    if (LessRecord(m_pickRecordList[static_cast<size_t>(m_sortedCount - 1)], pRecord))
        return m_sortedCount;
    // The first sorted entry the record is less than; entry 0 is not one of them, and with none the
    // record goes last.
    int lo = 1, hi = m_sortedCount;
    while (lo < hi)
    {
        // With entries 0 to 3 sorted, the search starts with lo = 1, hi = 4 and tries entry 3. If
        // the record is less than it, entry 2 is tried next; otherwise the record goes to position
        // 4.
        const int mid = lo + (hi - lo) / 2;
        if (LessRecord(pRecord, m_pickRecordList[static_cast<size_t>(mid)]))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void CPickHelper::MoveRecord(int recordIndex, int atIndex)
{
    KV_ASSERT(atIndex <= recordIndex);
    if (atIndex > recordIndex || recordIndex >= static_cast<int>(m_pickRecordList.size()))
        return;
    const auto first = m_pickRecordList.begin();
    // The record moves forward to atIndex and those between shift back by one, keeping their
    // order. With A and B sorted, X rejected and C to go to index 1, the list A, B, X, C becomes
    // A, C, B, X.
    std::rotate(first + atIndex, first + recordIndex, first + recordIndex + 1);
    ++m_sortedCount;
}

void CPickHelper::SwapRecords(int i, int j)
{
    std::swap(m_pickRecordList[static_cast<size_t>(i)], m_pickRecordList[static_cast<size_t>(j)]);
}

// An insertion sort in place: accepted records form the sorted start of the list, rejected ones
// collect behind it. Finds the front face in the same pass and then hands over to ClassifyRecords.
void CPickHelper::SortRecords(int count, IPickFilter* pFilter)
{
    m_sortedCount = 0;
    const bool bOcclude = FacesOcclude();
    double frontNear = kFarthest, frontFar = kFarthest;
    for (int i = 0; i < count && i < static_cast<int>(m_pickRecordList.size()); ++i)
    {
        CPickRecord* pRecord = m_pickRecordList[static_cast<size_t>(i)];
        // A move touches positions up to i only, so the records still to come keep their indices.
        if (pFilter == nullptr || pFilter->AcceptRecord(pRecord))
            MoveRecord(i, FindInsertPosition(pRecord));
        // This stands outside the filter's test: a face the filter rejects can still be the front
        // face and hide what is behind it. A face replaces the front one only when it ends before
        // that one starts, so of two faces at equal depth the first met stays.
        if (bOcclude && LeafType(pRecord) == KVR_Face && pRecord->m_farDepth <= frontNear - kDepthEpsilon &&
            pRecord->m_nearDepth <= frontFar - kDepthEpsilon)
        {
            m_pFrontFace = static_cast<CFace*>(pRecord->GetLeaf());
            m_frontFacePlane = m_pFrontFace->GetPlane();
            if (pRecord->GetDepth() > 1)
                m_frontFacePlane = pRecord->GetTransformation(m_pView) * m_frontFacePlane;
            frontNear = pRecord->m_nearDepth;
            frontFar = pRecord->m_farDepth;
        }
    }
    if (m_pFrontFace != nullptr)
    {
        const CPoint3d eye =
            m_pView != nullptr ? m_pView->GetViewDefinition()->GetCamera().GetEye() : m_worldRay.GetOrigin();
        // Turns the plane towards the eye, so that a negative distance means behind the face.
        // IsBehindFrontFace relies on this.
        if (m_frontFacePlane.SignedDistanceTo(eye) < 0.0)
            m_frontFacePlane.Reverse();
    }
    ClassifyRecords(m_pFrontFace != nullptr ? frontFar : kFarthest);
}

// Goes through the sorted records from the nearest on, fills the best slots and ends the visible
// count at the first record hidden by the front face.
void CPickHelper::ClassifyRecords(double frontFar)
{
    m_visibleCount = m_sortedCount;
    CImage* pBestImage = nullptr;
    double bestEdgeFar = 0.0, bestEdgeDistance = 0.0;
    for (int i = 0; i < m_sortedCount; ++i)
    {
        CPickRecord* pRecord = m_pickRecordList[static_cast<size_t>(i)];
        CDrawingElement* pLeaf = pRecord->GetLeaf();
        if (pLeaf == nullptr)
            continue;
        // Being deeper than the front face is not enough by itself: a record with a line of its
        // own is also measured against the plane, since a slanted face and a line can change
        // places in depth across the aperture.
        if (m_pFrontFace != nullptr && pRecord->m_nearDepth - frontFar >= kDepthEpsilon &&
            IsBehindFrontFace(i))
        {
            // The hidden record and those sorted after it stay in the list but are not counted,
            // and none of them can fill a slot.
            m_visibleCount = i;
            return;
        }
        switch (pLeaf->GetEntityType())
        {
        case KVR_Face:
        {
            CImage* pImage = PickedThroughImage(pRecord);
            if (m_bestFace.pElement == nullptr)
            {
                m_bestFace = {pLeaf, i};
                pBestImage = pImage;
            }
            // A plain face never replaces a plain face: only an image drawn in front of coplanar faces
            // changes which face is nearest.
            else if ((pImage == nullptr && pBestImage != nullptr && !IsDrawnInFront(pBestImage)) ||
                     (IsDrawnInFront(pImage) && !IsDrawnInFront(pBestImage)))
            {
                // The two records change places and the slot keeps its index, so the record at
                // m_bestFace.index is still the one of the best face. Both are faces, so the edge
                // slot and the other slot are not disturbed.
                SwapRecords(i, m_bestFace.index);
                m_bestFace.pElement = pLeaf;
                if (pImage != nullptr)
                    pBestImage = pImage;
            }
            break;
        }
        case KVR_Edge:
        {
            const double distance = GetEdgeRayDistance(static_cast<CEdge*>(pLeaf));
            if (m_bestEdge.pElement == nullptr)
            {
                m_bestEdge = {pLeaf, i};
                bestEdgeFar = pRecord->m_farDepth;
                bestEdgeDistance = distance;
            }
            else if (pRecord->m_nearDepth <= bestEdgeFar - kDepthEpsilon &&
                     bestEdgeDistance - distance >= g_lengthTolerance)
            {
                // This edge starts before the best one ends and passes nearer to the ray by at
                // least the length tolerance. It takes the best one's place in the list, as with
                // faces.
                SwapRecords(i, m_bestEdge.index);
                m_bestEdge.pElement = pLeaf;
                bestEdgeFar = pRecord->m_farDepth;
                bestEdgeDistance = distance;
            }
            break;
        }
        default:
            // The records are sorted, so the first of the remaining kinds is also the foremost of
            // them.
            if (m_firstOther.pElement == nullptr)
                m_firstOther = {pLeaf, i};
            break;
        }
    }
}

bool CPickHelper::IsBehindFrontFace(int i)
{
    const CPickRecord* pRecord = m_pickRecordList[static_cast<size_t>(i)];
    CLine3d provided;
    // A leaf that provides no line is judged by its depth alone, which the caller has already
    // found to be behind.
    if (!GetProvidedLine(pRecord->GetLeaf(), provided))
        return true;
    CRay3d line = provided;
    if (pRecord->GetDepth() > 1)
        line = pRecord->GetTransformation(m_pView) * line;
    CPoint3d onLine, onRay;
    line.GetClosestPoints(m_worldRay, onLine, onRay);
    // Measured where the line passes closest to the ray, which is the part under the cursor. A
    // line within the tolerance of the plane is not behind it.
    return m_frontFacePlane.SignedDistanceTo(onLine) <= -g_lengthTolerance;
}

double CPickHelper::GetEdgeRayDistance(CEdge* pEdge)
{
    CPoint3d closest;
    GetClosestPointOnSegment(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition(),
                             m_worldRay.GetOrigin(), m_worldRay.GetDirection(), closest);
    return (closest - m_worldRay.ProjectPoint(closest)).Length();
}

// ---- points under the cursor

bool CPickHelper::PickModelPoint(CPoint3d& out)
{
    // Full paths are needed here, since otherwise a hit inside a component would have the
    // component as its leaf instead of a face or an edge. The caller's setting comes back right
    // after the walk, but the records of this pick replace the earlier ones.
    const bool bFullPath = m_bFullPath;
    m_bFullPath = true;
    CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
    const int n = pModel != nullptr ? PickComponent(pModel->GetRootComponent(), nullptr) : 0;
    m_bFullPath = bFullPath;
    double best = std::numeric_limits<double>::infinity();
    const CPoint3d eye = m_worldRay.GetOrigin();
    const CVector3d direction(m_worldRay.GetDirection());
    const double nearDistance = m_pView != nullptr ? m_pView->GetViewDefinition()->GetNear() : 0.0;
    bool bFound = false;
    for (int i = 0; i < n; ++i)
    {
        const CPickRecord* pRecord = m_pickRecordList[static_cast<size_t>(i)];
        const CTransformation t = pRecord->GetTransformation(m_pView);
        CDrawingElement* pLeaf = pRecord->GetLeaf();
        const int type = pLeaf != nullptr ? pLeaf->GetEntityType() : -1;
        if (type == KVR_Face)
        {
            CPoint3d x;
            if (!m_worldRay.Intersect(t * static_cast<CFace*>(pLeaf)->GetPlane(), x))
                continue;
            // The point lies on the ray, so its distance from the eye can be compared with the
            // depths along the ray that edges use below.
            const double distance = (x - eye).Length();
            if (distance < best)
            {
                out = x;
                best = distance;
                bFound = true;
            }
        }
        else if (type == KVR_Edge)
        {
            auto* pEdge = static_cast<CEdge*>(pLeaf);
            const CPoint3d p1 = t * pEdge->GetStart()->GetPosition();
            const CPoint3d p2 = t * pEdge->GetEnd()->GetPosition();
            const double length = (p2 - p1).Length();
            CPoint3d q = p1;
            double tEdge = 0.0, tRay = 0.0;
            // The closest point is held within the edge: on an edge of length 5 a parameter of 7
            // gives the far end. An edge without length or without a single closest point gives
            // the end nearer to the eye.
            if (length > 0.0 && GetClosestPointParameters(p1, CUnitVector3d(p2 - p1), eye,
                                                          m_worldRay.GetDirection(), tEdge, tRay))
                q = CPoint3d(p1, std::clamp(tEdge, 0.0, length), CUnitVector3d(p2 - p1));
            else
                q = (p2 - eye).Length() < (p1 - eye).Length() ? p2 : p1;
            const double depth = (q - eye).Dot(direction);
            // An edge point has to lie beyond the near distance and before the best point so far.
            // If nothing qualifies, out keeps what the caller put in it.
            if (nearDistance < depth && depth < best)
            {
                out = q;
                best = depth;
                bFound = true;
            }
        }
    }
    return bFound;
}

// Tests a world point against the plane of the best face, so it depends on the last point pick.
// Without a best face, or when faces are not opaque, nothing hides the point. The plane is
// unbounded, so the outline of the face is not considered.
bool CPickHelper::IsPointUnhidden(const CPoint3d& point)
{
    if (m_bestFace.pElement == nullptr || !FacesOcclude())
        return true;
    CPlane plane = static_cast<CFace*>(m_bestFace.pElement)->GetPlane();
    const CPickRecord* pRecord = GetPickRecord(m_bestFace.index);
    if (pRecord != nullptr && pRecord->GetDepth() > 1)
        plane = pRecord->GetTransformation(m_pView) * plane;
    if (std::fabs(plane.SignedDistanceTo(point)) <= g_lengthTolerance)
        return true;
    const CPoint3d& origin = m_worldRay.GetOrigin();
    const CVector3d toPoint = point - origin;
    // At the eye itself there is no direction to look along, and making a unit vector needs a
    // length.
    if (toPoint.Length() <= g_lengthTolerance)
        return false;
    CPoint3d x;
    // A line of sight that does not meet the plane cannot be blocked by it.
    if (!CRay3d(origin, CUnitVector3d(toPoint)).Intersect(plane, x))
        return true;
    // With the plane met 10 from the eye, a point 12 away is hidden and one 8 away is not.
    return !((point - origin).Length() - (x - origin).Length() >= g_lengthTolerance);
}

bool CPickHelper::IsPointPickable(const CPoint3d& point)
{
    return (TestPoint(point) & 1) != 0 && IsPointUnhidden(point);
}

// Finds the point of the line nearest to the pick ray and accepts it within the aperture. Both
// distance and point may be written although the answer is false, so they are to be read only on
// true.
bool CPickHelper::PickLine(const CLine3d& line, CPoint3d& point, double& distance)
{
    if (m_pView == nullptr)
        return false;
    const CRay3d& ray = line;
    const CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    const CVector3d viewDirection(pDefinition->GetCamera().GetDirection());
    // A line within about 5.7 degrees of the view direction is seen nearly end on, where a small
    // move of the cursor would send the point far along it.
    if (std::fabs(CVector3d(ray.GetDirection()).Dot(viewDirection)) > 0.995)
        return false;
    double tLine = 0.0, tRay = 0.0;
    if (!GetClosestPointParameters(ray.GetOrigin(), ray.GetDirection(), m_worldRay.GetOrigin(),
                                   m_worldRay.GetDirection(), tLine, tRay))
    {
        KV_ASSERT(0);
        return false;
    }
    // The closest approach is behind the eye.
    if (tRay < 0.0)
        return false;
    const CPoint3d q = ray.GetPoint(tLine);
    const CPoint3d r = m_worldRay.GetPoint(tRay);
    distance = (q - r).Length();
    // The aperture is turned into a model length at the point found, because what a pixel covers
    // depends on where it is measured.
    if (!(distance < m_pView->PixelsToModel(m_aperture, q)))
        return false;
    point = q;
    return IsPointUnhidden(q);
}

// Tests the elements of one component against the volume in force and passes the hits to the
// selection. It neither resets nor finishes a pick, so an Init call has to come first.
void CPickHelper::SelectAllInComponent(CSelectionSet* pSelection, int mode, CComponent* pComponent,
                                       IPickFilter* pFilter, bool bFlag)
{
    if (m_pView == nullptr || pSelection == nullptr || pComponent == nullptr)
        return;
    CKorvantaModel* pModel = m_pView->GetModel();
    m_pView->PushInstanceLayer(false);
    if (pModel != nullptr)
        pModel->PushActiveSectionPlanes(this, 0, true);
    CSectionPlane* pActive = pComponent->GetActiveSectionPlane();
    IEntityIterator* pElements = pComponent->CreateIterator();
    CEntity* pEntity = nullptr;
    while (pElements != nullptr && pElements->Next(pEntity))
    {
        if (pEntity == nullptr || !pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        if ((pFilter != nullptr && !pFilter->AcceptElement(pElement)) || !IsElementVisible(pElement))
            continue;
        // A section plane is never cut away by its component's cut: that cut is lifted while it is
        // tested, when it is the one in force.
        const CActiveSectionPlaneStack* pStack = GetActiveSectionPlaneStack();
        // The pop removes the top level only, so the component's plane must be the one on top
        // before it is lifted. It goes back after the test, so that the next elements are cut
        // again.
        const bool bOwnPlane = pElement->GetEntityType() == KVR_SectionPlane && pActive != nullptr &&
                               pStack != nullptr && !pStack->IsEmpty() &&
                               pStack->GetLevel(pStack->GetDepth() - 1).GetSectionPlane() == pActive;
        if (bOwnPlane)
            PopSectionPlane(false);
        if ((pElement->Pick(*this) & 1) != 0)
            pSelection->Modify(pElement, mode, bFlag);
        if (bOwnPlane)
            PushSectionPlane(pActive, false);
    }
    // CreateIterator hands the iterator over, and this loop is its only user.
    delete pElements;
    if (pModel != nullptr)
        pModel->PopActiveSectionPlanes(this, 0, true);
    m_pView->PopInstanceLayer(false);
}

// ---- the drawing base, through the view

void CPickHelper::PushTransform(const CTransformation& t, bool bApplyToGL)
{
    KV_ASSERT(m_pView);
    if (m_pView == nullptr)
        return;
    m_pView->PushTransform(t, bApplyToGL);
    // The bottom two entries are the depths from before the first push, which are the world ones.
    // Starting from them at every level keeps rounding and scales from building up through nested
    // components.
    const double worldNear = m_depthStack.empty() ? m_nearDepth : m_depthStack[0];
    const double worldFar = m_depthStack.size() < 2 ? m_farDepth : m_depthStack[1];
    // Near goes on before far, and PopTransform takes them off in the opposite order.
    m_depthStack.push_back(m_nearDepth);
    m_depthStack.push_back(m_farDepth);
    UpdateLocalVolume();
    // Depths measured again in local lengths, so that scaling keeps them consistent.
    const CTransformation inverse = m_pView->GetInverseTransformation();
    // In a component scaled by 2, world depths of 10 and 100 become 5 and 50. UpdateLocalVolume
    // must have run before this, since the lengths start at the local ray's origin.
    m_nearDepth = (inverse * m_worldRay.GetPoint(worldNear) - m_localRay.GetOrigin()).Length();
    m_farDepth = (inverse * m_worldRay.GetPoint(worldFar) - m_localRay.GetOrigin()).Length();
}

void CPickHelper::PopTransform(bool bApplyToGL)
{
    KV_ASSERT(m_pView);
    if (m_pView == nullptr)
        return;
    m_pView->PopTransform(bApplyToGL);
    // Runs after the view's pop, so that it reads the inverse of the transform now in force.
    UpdateLocalVolume();
    if (m_depthStack.size() >= 2)
    {
        m_farDepth = m_depthStack.back();
        m_depthStack.pop_back();
        m_nearDepth = m_depthStack.back();
        m_depthStack.pop_back();
    }
}

// Derives the local ray and corners from the world ones and not from the previous local ones. The
// callers have made sure there is a view.
void CPickHelper::UpdateLocalVolume()
{
    const CTransformation inverse = m_pView->GetInverseTransformation();
    m_localRay = inverse * m_worldRay;
    for (int i = 0; i < 4; ++i)
        m_localCorners[i] = inverse * m_worldCorners[i];
}

bool CPickHelper::IsTransformActive() const
{
    if (m_pView == nullptr)
    {
        KV_ASSERT(m_pView);
        return false;
    }
    return m_pView->IsTransformActive();
}

CTransformation CPickHelper::GetTransformation() const
{
    KV_ASSERT(m_pView);
    return m_pView != nullptr ? m_pView->GetTransformation() : CTransformation();
}

CTransformation CPickHelper::GetInverseTransformation() const
{
    KV_ASSERT(m_pView);
    return m_pView != nullptr ? m_pView->GetInverseTransformation() : CTransformation();
}

CPoint3d CPickHelper::GetLocalEyePoint() const
{
    KV_ASSERT(m_pView);
    return m_pView != nullptr ? m_pView->GetLocalEyePoint() : m_localRay.GetOrigin();
}

CUnitVector3d CPickHelper::GetLocalViewDirection() const
{
    KV_ASSERT(m_pView);
    return m_pView != nullptr ? m_pView->GetLocalViewDirection() : m_localRay.GetDirection();
}

void CPickHelper::PushLocalView(const CPoint3d& eye, const CUnitVector3d& direction)
{
    KV_ASSERT(m_pView);
    if (m_pView != nullptr)
        m_pView->PushLocalView(eye, direction);
}

IGeomFilter* CPickHelper::GetGeomFilter() const
{
    KV_ASSERT(m_pView);
    return m_pView != nullptr ? m_pView->GetGeomFilter() : nullptr;
}

void CPickHelper::ClearGeomFilters()
{
    if (m_pView != nullptr)
        m_pView->ClearGeomFilters();
}

void CPickHelper::PushGeomFilter(IGeomFilter* filter)
{
    KV_ASSERT(m_pView);
    if (m_pView != nullptr)
        m_pView->PushGeomFilter(filter);
    else
        // The filter is handed over: with nobody to own it, it goes.
        delete filter;
}

void CPickHelper::PopGeomFilter()
{
    KV_ASSERT(m_pView);
    if (m_pView != nullptr)
        m_pView->PopGeomFilter();
}

void CPickHelper::PushSectionPlane(CSectionPlane* plane, bool bEnableGL)
{
    // A pick has no use for clipping in OpenGL: whatever is passed, the view is told false, and
    // the cut works through the section plane stack the Test methods ask.
    KV_ASSERT(false == bEnableGL);
    KV_ASSERT(m_pView);
    if (m_pView != nullptr)
        m_pView->PushSectionPlane(plane, false);
}

void CPickHelper::PopSectionPlane(bool bDisableGL)
{
    KV_ASSERT(false == bDisableGL);
    KV_ASSERT(m_pView);
    if (m_pView != nullptr)
        m_pView->PopSectionPlane(false);
}

void CPickHelper::SetIgnoreSectionPlanes(bool bIgnore)
{
    KV_ASSERT(m_pView);
    if (m_pView != nullptr)
        m_pView->SetIgnoreSectionPlanes(bIgnore);
}

CActiveSectionPlaneStack* CPickHelper::GetActiveSectionPlaneStack()
{
    KV_ASSERT(m_pView);
    return m_pView != nullptr ? m_pView->GetActiveSectionPlaneStack() : nullptr;
}

// ---- tests against the pick volume

int CPickHelper::TestPoint(const CPoint3d& point)
{
    // The answers are 0 for outside or no filter, 1 for inside and 2 for cut away by a section
    // plane. Callers therefore compare with 1 or mask the bit; a plain truth test would take a cut
    // point for a hit.
    const IGeomFilter* pFilter = m_pView != nullptr ? m_pView->GetGeomFilter() : nullptr;
    if (pFilter == nullptr)
        return 0;
    const CActiveSectionPlaneStack* pStack = m_pView->GetActiveSectionPlaneStack();
    if (pStack != nullptr && !pStack->IsEmpty() && !pStack->IsPointVisible(point))
        return 2;
    return pFilter->TestPoint(point) ? 1 : 0;
}

int CPickHelper::TestBoundingBox(const CBoundingBox3d& box)
{
    const IGeomFilter* pFilter = m_pView != nullptr ? m_pView->GetGeomFilter() : nullptr;
    if (pFilter == nullptr)
        return 0;
    // The filter also reports whether the box is inside, which is not used here: touching the
    // volume is enough.
    bool bInside = false;
    return pFilter->TestBoundingBox(box, bInside) ? 1 : 0;
}

int CPickHelper::TestSegment(const CPoint3d& p1, const CPoint3d& p2)
{
    const IGeomFilter* pFilter = m_pView != nullptr ? m_pView->GetGeomFilter() : nullptr;
    if (pFilter == nullptr)
        return 0;
    // Copies, because clipping moves the ends. The filter then sees only the part left by the
    // section planes, so a segment whose cut-off part alone crosses the aperture is no hit.
    CPoint3d a = p1, b = p2;
    const CActiveSectionPlaneStack* pStack = m_pView->GetActiveSectionPlaneStack();
    if (pStack != nullptr && !pStack->IsEmpty() && !pStack->ClipSegment(a, b))
        return 2;
    return pFilter->TestSegment(a, b) ? 1 : 0;
}

int CPickHelper::TestLine(const CLine3d& line)
{
    const int method = GetPickMethod();
    CPoint3d start, end;
    const bool bStart = line.GetStartPoint(start);
    const bool bEnd = line.GetEndPoint(end);
    // A window has to hold the whole line, so one that is open at an end cannot qualify and both
    // ends of a bounded one must be inside.
    if (method == kPickWindow || method == kPickSelectAll)
    {
        if (!bStart || !bEnd)
            return 0;
        return (TestPoint(start) == 1 && TestPoint(end) == 1) ? 1 : 0;
    }
    if (method != kPickPoint && method != kPickCrossing)
        return 0;
    const CRay3d& ray = line;
    CPoint3d q, onRay;
    if (!ray.GetClosestPoints(m_localRay, q, onRay))
        return 0;
    // The closest approach lies behind the start of the pick ray.
    if (CVector3d(q - m_localRay.GetOrigin()).Dot(CVector3d(m_localRay.GetDirection())) < 0.0)
        return 0;
    const CVector3d direction(ray.GetDirection());
    // A bounded line is a segment, for which section planes and filter are applied to its whole
    // length.
    if (bStart && bEnd)
        return TestSegment(start, end);
    if (bStart)
    {
        if (TestPoint(start) == 1)
            return 1;
        // The closest point comes before the start, where the line does not exist, and the start
        // itself was just found outside.
        if ((q - start).Dot(direction) < 0.0)
            return 0;
        return TestPoint(q);
    }
    if (TestPoint(end) == 1)
        return 1;
    if ((q - end).Dot(direction) > 0.0)
        return 0;
    return TestPoint(q);
}

bool CPickHelper::IsElementVisible(CDrawingElement* pElement)
{
    return pElement != nullptr && pElement->IsVisible(m_pView);
}

double CPickHelper::GetVolumePlaneDistance(const CPoint3d& point, int i)
{
    const IGeomFilter* pFilter = m_pView != nullptr ? m_pView->GetGeomFilter() : nullptr;
    const CPlane* pPlane = pFilter != nullptr ? pFilter->GetFrustumPlane(i) : nullptr;
    // Without a filter or such a plane the answer is the length tolerance, not zero.
    if (pPlane == nullptr)
        return g_lengthTolerance;
    return std::fabs(pPlane->SignedDistanceTo(point));
}

void CPickHelper::GetLocalVolumeCorners(CPoint3d corners[4])
{
    for (int i = 0; i < 4; ++i)
        corners[i] = m_localCorners[i];
}

// ---- select all

CSelAllPickHelper::CSelAllPickHelper(ISketchView* pView)
{
    InitSelectAll(pView);
}

int CSelAllPickHelper::TestSegment(const CPoint3d& p1, const CPoint3d& p2)
{
    // The base's 0 and 1 both become 1, since everything counts as inside when all is selected;
    // only a segment removed by the section planes keeps its 2.
    return (CPickHelper::TestSegment(p1, p2) & 2) != 0 ? 2 : 1;
}

int CSelAllPickHelper::TestLine(const CLine3d& line)
{
    // The same mapping as for segments, so a line open at an end, for which the base answers 0, is
    // a hit too.
    return (CPickHelper::TestLine(line) & 2) != 0 ? 2 : 1;
}

int CSelAllPickHelper::TestBoundingBox(const CBoundingBox3d& box)
{
    CPickHelper::TestBoundingBox(box);
    // The base's answer does not count: a box is accepted even where no filter is set.
    return 1;
}
