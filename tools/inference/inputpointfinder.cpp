// The finder's search: one pick under the cursor, the candidates it yields, and the rules that turn
// them into a point, tried in a fixed priority order. The memory and lock rules live beside it
// (inputpointfindermemory.cpp, inputpointfinderlock.cpp).
#include "tools/inference/inputpointfinder.h"

#include <cfloat>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/draw/pickrecord.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "platform/base/clock.h"
#include "tools/inference/motionconstraint.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

// The running best of the candidate scans starts beyond every real distance.
constexpr double kFarDistance = 1e30;
constexpr double kLargestFloat = static_cast<double>(FLT_MAX);
// Above this the face seen along the pick ray lends its normal to the found point.
constexpr double kFaceNormalCosine = 0.17;
// An axis whose absolute cosine with the view direction exceeds this is seen end-on.
constexpr double kAxisFacingCosine = 0.9848;

// Five entries are given and the other fifteen are zero, the same value DirectionCode returns for
// an index outside the table.
const int s_directionCodes[20] = {1, 2, 3, 7, 8};

// An empty pointer is how the rules below say "no answer", so this test decides whether the next
// rule gets its turn.
bool HasPoint(const CInputPointPtr& p)
{
    return !p.IsNull();
}

// Gives null both for a missing record and for a record without a leaf, so callers need one check
// only.
CDrawingElement* RecordLeaf(const CPickRecord* pRecord)
{
    return pRecord != nullptr ? pRecord->GetLeaf() : nullptr;
}

// The static_cast is unchecked, so the type code passed in must be the one that belongs to T. A
// wrong type or an empty record gives null.
template <class T> T* LeafAs(const CPickRecord* pRecord, int type)
{
    CDrawingElement* pLeaf = RecordLeaf(pRecord);
    return pLeaf != nullptr && pLeaf->GetEntityType() == type ? static_cast<T*>(pLeaf) : nullptr;
}

// Writes the components directly to get a vector of no length. FindInputPoint stores it as a
// normal to mean "not set yet", and AssignNormal looks for it through IsZeroVector.
CUnitVector3d ZeroVector()
{
    CUnitVector3d v;
    v.m_x = v.m_y = v.m_z = 0.0;
    return v;
}

bool IsZeroVector(const CUnitVector3d& v)
{
    return !v.IsNonZero();
}

// Stands in for the sketch axes when there is no active sketch coordinate system. Index 0 is x, 1
// is y, and every other value gives z.
CUnitVector3d WorldAxis(int i)
{
    return i == 0 ? CUnitVector3d(1, 0, 0) : i == 1 ? CUnitVector3d(0, 1, 0) : CUnitVector3d(0, 0, 1);
}

} // namespace

// ---- construction

CInputPointFinder::CInputPointFinder(ISketchView* pView)
    : m_inferenceDistance(0.0), m_pView(pView), m_pSketchCS(nullptr),
      m_pickRay(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)), m_hoverPointStart(platform::wallTime()),
      m_pRememberedEdge(nullptr), m_rememberedEdgeDir(0, 0, 1), m_pHoverEdge(nullptr),
      m_hoverEdgeStart(m_hoverPointStart), m_pHoverArc(nullptr), m_pLastArc(nullptr),
      m_lastArcCenter(0, 0, 0), m_hoverArcStart(m_hoverPointStart), m_pFace(nullptr),
      m_pFacePickRecord(nullptr), m_pSnapper(nullptr), m_lockPoint(0, 0, 0), m_lockDirection(0, 0, 1),
      m_lockLine(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)), m_lockPlane(0, 0, 1, 0), m_lockMode(3),
      m_lockSourceType(0), m_lockCode(0), m_pSectionPlane(nullptr), m_pSectionPlanePickRecord(nullptr),
      m_pickCount(0)
{
    // Inference follows points into instances: records keep their whole path.
    m_pickHelper.m_bFullPath = true;
    // Only a starting value: BeginSearch reads the active axes again for every search, so a change
    // of active axes is picked up there.
    m_pSketchCS = GetDrawingAxes();
}

CInputPointFinder::~CInputPointFinder() = default;

// Null when there is no view or the view has no model. Code that uses m_pSketchCS must therefore
// have a fallback, such as WorldAxis or the world origin.
CSketchCS* CInputPointFinder::GetDrawingAxes()
{
    CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
    return pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
}

// An inference line made without an index carries -1, which comes back as 0 here instead of
// reading outside the table.
int CInputPointFinder::DirectionCode(int index)
{
    return index >= 0 && index < 20 ? s_directionCodes[index] : 0;
}

// ---- searches

CInputPointPtr CInputPointFinder::FindInputPoint(POINT screenPoint, bool bWantFace,
                                                 IEntityContainer* pContainer, IPickFilter* pFilter,
                                                 int pickMode, int aperture, bool bIncludeAxes)
{
    // The short form has no previous point and no snapper, so the rules that measure or align from
    // a previous point stay silent.
    return FindInputPoint(CInputPointPtr(), screenPoint, pContainer, pFilter, pickMode, bWantFace, nullptr,
                          aperture, bIncludeAxes);
}

// Runs one whole search: pick, remembered points, the rules in Search, the lock, then memory and
// normal. The steps share state through members, so their order matters: BeginSearch must clear
// the last search first, and EndSearch must come after everything that reads pick records. The
// result is never empty, as a failed search ends in a point at the origin of the pick ray.
CInputPointPtr CInputPointFinder::FindInputPoint(const CInputPointPtr& previous, POINT screenPoint,
                                                 IEntityContainer* pContainer, IPickFilter* pFilter,
                                                 int pickMode, bool bWantFace, IDistanceSnapper* pSnapper,
                                                 int aperture, bool bIncludeAxes)
{
    m_pSnapper = pSnapper;
    CInputPointPtr result;
    BeginSearch(screenPoint, pickMode, aperture);
    PruneMemory(pFilter);
    PickContainer(pContainer, pFilter);
    // With no aperture given, picking uses kPickAperture and the point tests that follow use
    // kTestAperture. The swap must wait until the pick is done. An aperture from the caller serves
    // for both.
    if (aperture == 0)
        SetSearchAperture(screenPoint);

    // Remembered points come before the picked geometry, so one that is hit here makes Search
    // unnecessary.
    result = PickRememberedPoint();
    CInputPointPtr rejected;
    if (HasPoint(result))
    {
        // A remembered point off the lock is set aside, not dropped. If Search finds a point on
        // the lock, that one is used; if Search also ends off the lock, the remembered point is
        // the one projected.
        if (m_lockMode != 3 && !IsOnLock(result->GetPosition()))
        {
            rejected = result;
            result = CInputPointPtr();
        }
        else
        {
            // The normal kept from an earlier search may not suit this view, so it is cleared and
            // AssignNormal works it out again.
            result->m_normal = ZeroVector();
            if (bWantFace)
            {
                // Search is skipped on this path, so nothing has chosen a face yet. The running
                // pick must end before FindFaceUnderCursor starts its own.
                m_pickHelper.EndPick();
                FindFaceUnderCursor(screenPoint, pContainer, pFilter);
            }
        }
    }
    if (!HasPoint(result))
        result = Search(previous, bIncludeAxes);
    if (!HasPoint(result))
    {
        // The fallback always answers; a gap here is a broken rule, not bad input.
        AfxAssertFailedLine(__FILE__, __LINE__, "ip");
        result = CInputPointPtr(CInputPointPosition::Create(m_pickRay.GetOrigin()));
    }

    // Mode 3 means no lock. In the other modes a point that missed the lock is projected, and a
    // remembered point that was set aside goes ahead of the one Search found.
    if (m_lockMode != 3 && !IsOnLock(result->GetPosition()))
    {
        if (HasPoint(rejected))
            result = rejected;
        result = ProjectToLock(result);
    }
    // Memory and normal are settled while the pick is still open, because EndSearch drops the
    // records and the snapper.
    UpdateMemory(result, previous);
    AssignNormal(result, bWantFace);
    EndSearch();
    return result;
}

// Resets all that one search shares between its rules. The pick volume is set up before the ray is
// read, since the ray comes from the helper. An aperture of 0 selects kPickAperture; other values
// are used as given.
void CInputPointFinder::BeginSearch(POINT screenPoint, int pickMode, int aperture)
{
    m_pSketchCS = GetDrawingAxes();
    m_lines.clear();
    m_planes.clear();
    m_pickHelper.InitPoint(m_pView, screenPoint, aperture == 0 ? kPickAperture : aperture);
    m_pickHelper.SetPickMethod(pickMode);
    m_pickRay = m_pickHelper.GetWorldPickRay();
    m_pickCount = 0;
    m_pFace = nullptr;
    m_pFacePickRecord = nullptr;
    m_pSectionPlane = nullptr;
    m_pSectionPlanePickRecord = nullptr;
}

// Must close each search begun with BeginSearch. It clears the record pointers but leaves m_pFace
// and m_facePlane, so code that needs the face's record has to test m_pFacePickRecord itself.
void CInputPointFinder::EndSearch()
{
    m_pickHelper.EndPick();
    // The candidates point into this pick's records; they go with it.
    m_lines.clear();
    m_planes.clear();
    m_pFacePickRecord = nullptr;
    m_pSectionPlanePickRecord = nullptr;
    m_pSnapper = nullptr;
}

void CInputPointFinder::SetSearchAperture(POINT screenPoint)
{
    m_pickHelper.SetPointVolume(m_pView, screenPoint, kTestAperture);
}

// Picks in the given container, or hands the helper a null iterator when there is none. The count
// is kept in m_pickCount, which bounds every later loop over the records.
int CInputPointFinder::PickContainer(IEntityContainer* pContainer, IPickFilter* pFilter)
{
    if (pContainer == nullptr)
        return m_pickCount = m_pickHelper.Pick(nullptr, pFilter);
    // The iterator is owned here and deleted after the pick. A container that yields no iterator
    // counts as zero hits.
    IEntityIterator* pElements = pContainer->CreateIterator();
    m_pickCount = pElements != nullptr ? m_pickHelper.Pick(pElements, pFilter) : 0;
    delete pElements;
    return m_pickCount;
}

// Tries the rules from the most specific to the least and stops at the first that answers: picked
// points, the last arc's centre, the lock, crossings, points on lines, tracking, the face, the
// section plane, the fallback. Moving a rule changes which point the user gets when several would
// fit.
CInputPointPtr CInputPointFinder::Search(const CInputPointPtr& previous, bool bIncludeAxes)
{
    // Runs first because it empties and refills m_lines and m_planes and chooses m_pFace. Every
    // rule below reads them.
    CInputPointPtr result = CollectCandidates(bIncludeAxes);
    if (HasPoint(result))
    {
        AlignVertexWithPrevious(result, previous);
        return result;
    }
    // The centre of the last arc is offered although the arc itself need not be under the cursor;
    // only its centre has to pass the point test.
    if (m_pLastArc != nullptr && TestPoint(m_lastArcCenter))
    {
        result = CInputPointPtr(CInputPointCenter::Create(m_pLastArc));
        result->m_instancePath = m_lastArcPath;
        return result;
    }
    // Adds to m_lines, so it has to follow CollectCandidates, which clears that list, and precede
    // the crossing and line rules, which read it.
    AddInferenceLines(previous);
    // With a lock active, points that respect it are tried before the free rules. If none is found
    // the free rules still run, and FindInputPoint projects their answer.
    if (m_lockMode != 3 && HasPoint(result = LockedSearch()))
        return result;
    if (HasPoint(result = LineLineIntersection()))
        return result;
    if (HasPoint(result = LinePlaneIntersection()))
        return result;
    if (HasPoint(result = PointOnLines(previous, bIncludeAxes)))
        return result;
    if (HasPoint(result = TrackFromRememberedPoints(true, previous)))
        return result;
    if (HasPoint(result = PlanePlaneIntersection()))
        return result;
    if (HasPoint(result = PointOnFace(previous)))
        return result;
    if (HasPoint(previous) && HasPoint(result = TrackFromRememberedPoints(false, previous)))
        return result;
    // A plane lock always gets this try. A line lock gets it only if its direction is not
    // perpendicular to the default plane's normal, that is, if the line does not run parallel to
    // that plane.
    if (m_lockMode == 2 || (m_lockMode == 1 && !m_lockDirection.IsPerpendicularTo(GetDefaultPlaneNormal())))
        if (HasPoint(result = ConstrainedAtCursor()))
            return result;
    if (HasPoint(result = MakeSectionPlanePoint()))
        return result;
    return MakeFallbackPoint(previous);
}

// Fills in the normal in two steps: from the chosen face if the point has no normal of its own,
// then from the drawing plane if the normal is still zero.
void CInputPointFinder::AssignNormal(const CInputPointPtr& result, bool bWantFace)
{
    if (m_pFace != nullptr && !result->HasOwnNormal())
    {
        const CUnitVector3d normal = m_facePlane.GetNormal();
        // A cosine of 0.17 is an angle of about 80 degrees, so a face seen almost edge-on gives
        // neither its normal nor itself to the point. The absolute value lets front and back sides
        // count alike.
        if (std::fabs(normal.Dot(CVector3d(m_pickRay.GetDirection()))) > kFaceNormalCosine)
        {
            result->m_normal = normal;
            if (bWantFace)
                result->m_pFace = m_pFace;
        }
    }
    // Reached with a zero normal when there is no face, or when the face was too steep. The plane
    // is laid through the sketch origin, or through the world origin without sketch axes.
    if (IsZeroVector(result->m_normal))
    {
        const CPoint3d origin = m_pSketchCS != nullptr ? m_pSketchCS->GetOrigin() : CPoint3d(0, 0, 0);
        CPoint3d onPlane;
        CUnitVector3d normal;
        PickRayOnDrawingPlane(origin, onPlane, normal);
        result->m_normal = normal;
    }
}

// Mode 1 locks to a line and mode 2 to a plane. Other modes do not restrict, so every point
// passes.
bool CInputPointFinder::IsOnLock(const CPoint3d& point) const
{
    if (m_lockMode == 1)
        return point.IsOn(m_lockLine);
    if (m_lockMode == 2)
        return point.IsOn(m_lockPlane);
    return true;
}

// Answers only from what is picked with aperture 1, and unlike FindInputPoint it may return an
// empty pointer. It neither updates the memory nor assigns a normal. PointOnLines still heeds the
// lock mode and the remembered points here.
CInputPointPtr CInputPointFinder::ExactPick(POINT screenPoint)
{
    BeginSearch(screenPoint, kPickPoint, 1);
    CInputPointPtr result;
    if (PickContainer(nullptr, nullptr) > 0)
    {
        result = CollectCandidates(false);
        if (!HasPoint(result))
            result = PointOnLines(CInputPointPtr(), false);
        if (!HasPoint(result))
            result = PointOnFace(CInputPointPtr());
        if (!HasPoint(result))
            result = MakeSectionPlanePoint();
    }
    EndSearch();
    return result;
}

// ---- memory events

void CInputPointFinder::ForgetInferences()
{
    m_rememberedPoints.clear();
    m_pLastArc = nullptr;
    m_lastArcPath = CInstancePath();
    m_pRememberedEdge = nullptr;
}

// The finder holds plain pointers to model objects, so each one that refers to the erased entity
// must be cleared before it is used again.
void CInputPointFinder::OnEntityErased(CEntity* pEntity)
{
    // Runs from the back so that erasing an element does not shift the ones still to be checked.
    // Going forwards, erasing index 2 would move the old 3 into its place and skip it.
    for (size_t i = m_rememberedPoints.size(); i-- > 0;)
        if (m_rememberedPoints[i]->References(pEntity))
            m_rememberedPoints.erase(m_rememberedPoints.begin() + static_cast<std::ptrdiff_t>(i));
    if (HasPoint(m_pHoverPoint) && m_pHoverPoint->References(pEntity))
        m_pHoverPoint = CInputPointPtr();
    if (static_cast<CEntity*>(m_pRememberedEdge) == pEntity)
        m_pRememberedEdge = nullptr;
    if (static_cast<CEntity*>(m_pHoverEdge) == pEntity)
        m_pHoverEdge = nullptr;
    auto* pElement =
        pEntity != nullptr && pEntity->IsDrawingElement() ? static_cast<CDrawingElement*>(pEntity) : nullptr;
    // An arc is lost when it is erased itself, and also when the erased element is part of the
    // instance path that leads to it. The path is cleared together with the arc, since it has no
    // meaning alone.
    const auto arcGoes = [&](CArcCurve* pArc, const CInstancePath& path)
    { return pArc != nullptr && (static_cast<CEntity*>(pArc) == pEntity || path.Contains(pElement)); };
    if (arcGoes(m_pHoverArc, m_hoverArcPath))
    {
        m_pHoverArc = nullptr;
        m_hoverArcPath = CInstancePath();
    }
    if (arcGoes(m_pLastArc, m_lastArcPath))
    {
        m_pLastArc = nullptr;
        m_lastArcPath = CInstancePath();
    }
}

void CInputPointFinder::OnUndoRecordEvent(CKorvantaModel*, CComponentInstance*, bool)
{
    ForgetInferences();
}

// Goes further than the undo event: the edge and arc being hovered over are dropped as well as the
// remembered inferences.
void CInputPointFinder::OnModelEvent(CKorvantaModel*)
{
    ForgetInferences();
    m_pHoverEdge = nullptr;
    m_pHoverArc = nullptr;
    m_hoverArcPath = CInstancePath();
}

// ---- shared tests

bool CInputPointFinder::TestPoint(const CPoint3d& point)
{
    return m_pickHelper.IsPointPickable(point);
}

// Gives the helper's own code, not a yes or no. Callers here accept only 1, so treating any
// non-zero value as a hit would change their behaviour.
int CInputPointFinder::IsInPickVolume(const CPoint3d& point)
{
    return m_pickHelper.TestPoint(point);
}

bool CInputPointFinder::LineTest(const CRay3d& line, CPoint3d& point, double& distance)
{
    return m_pickHelper.PickLine(CLine3d(line, true, true), point, distance);
}

// Measured in model space from the point to the pick ray, not in pixels. The candidate scans use
// it to choose the point nearest the cursor.
double CInputPointFinder::CursorDistance(const CPoint3d& point) const
{
    return point.DistanceTo(m_pickRay);
}

CUnitVector3d CInputPointFinder::GetCameraDirection() const
{
    return m_pView != nullptr ? m_pView->GetViewDefinition()->GetCamera().GetDirection()
                              : CUnitVector3d(0, 0, -1);
}

// A cosine of 0.9848 is about 10 degrees. An axis closer than that to the view direction, either
// way round, shrinks to almost a dot on screen, and moving the cursor says little about a position
// along it.
bool CInputPointFinder::AxisFacesView(const CUnitVector3d& axis) const
{
    return std::fabs(axis.Dot(CVector3d(GetCameraDirection()))) > kAxisFacingCosine;
}

// ---- candidates from the pick

CInputPointPtr CInputPointFinder::CollectCandidates(bool bIncludeAxes)
{
    // The lists are cleared before the early return, so an empty pick leaves no lines, planes or
    // face from before.
    m_lines.clear();
    m_planes.clear();
    m_pFace = nullptr;
    m_pFacePickRecord = nullptr;
    CInputPointPtr result;
    const int count = m_pickCount;
    if (count == 0)
        return result;

    // Shared by vertices and construction points, so the two kinds compete for the same nearest
    // place.
    double best = kFarDistance;
    bool bTopVertex = false;
    // The chosen face, its hit along the pick ray and whether that hit was found to lie on it.
    double chosenDistance = 0.0;
    CPoint3d chosenHit;
    bool bChosenTested = false;
    bool bChosenContains = false;
    const CPoint3d eye = m_pickRay.GetOrigin();

    for (int i = 0; i < count; ++i)
    {
        CPickRecord* pRecord = m_pickHelper.GetPickRecord(i);
        CDrawingElement* pLeaf = RecordLeaf(pRecord);
        if (pLeaf == nullptr)
            continue;
        // A depth of 1 is an element standing directly in the pick path; from 2 on it sits inside
        // a component and its coordinates must be brought out through the record's transformation.
        // Otherwise t stays a default transformation.
        const bool bInComponent = pRecord->GetDepth() >= 2;
        const CTransformation t = bInComponent ? pRecord->GetTransformation(m_pView) : CTransformation();
        switch (pLeaf->GetEntityType())
        {
        case KVR_Edge:
        {
            auto* pEdge = static_cast<CEdge*>(pLeaf);
            const CPoint3d s = t * pEdge->GetStart()->GetPosition();
            const CPoint3d e = t * pEdge->GetEnd()->GetPosition();
            const CVector3d along = e - s;
            // An edge shorter than the tolerance has no usable direction and gives no line, but
            // its end points are still tested below. The 5 marks the line as an edge, and later
            // rules rely on it to cast the leaf and to use the length.
            if (along.Length() > g_lengthTolerance)
                m_lines.push_back({CRay3d(s, CUnitVector3d(along)), pRecord, 5, along.Length(), -1});
            for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
            {
                // Once a vertex outside any component has been taken, vertices inside components
                // are passed over even if nearer to the cursor.
                if (bInComponent && bTopVertex)
                    continue;
                const CPoint3d p = t * pVertex->GetPosition();
                if (!TestPoint(p))
                    continue;
                const double d = CursorDistance(p);
                // Only a strictly nearer vertex replaces the current one, so of two equally near
                // the first in pick order stays.
                if (!(d < best))
                    continue;
                result = CInputPointPtr(CInputPointVertex::Create(pVertex, m_pView));
                if (bInComponent)
                    result->SetInstancePath(pRecord);
                else
                    bTopVertex = true;
                best = d;
            }
            break;
        }
        case KVR_ConstructionPoint:
        {
            // A vertex outside components also shuts out construction points found after it,
            // however near they are.
            if (bTopVertex)
                break;
            auto* pPoint = static_cast<CConstructionPoint*>(pLeaf);
            const CPoint3d p = t * pPoint->GetPosition();
            if (!TestPoint(p))
                break;
            const double d = CursorDistance(p);
            if (d < best)
            {
                result = CInputPointPtr(CInputPointPoint::Create(pPoint, nullptr));
                if (bInComponent)
                    result->SetInstancePath(pRecord);
                best = d;
            }
            break;
        }
        case KVR_ConstructionLine:
        {
            const CRay3d line = static_cast<CConstructionLine*>(pLeaf)->GetLine();
            // Kind 6 is a construction line. It has no ends, so its length is stored as 0 and must
            // not be used for a midpoint.
            m_lines.push_back({t * line, pRecord, 6, 0.0, -1});
            break;
        }
        case KVR_SectionPlane:
        {
            auto* pPlane = static_cast<CSectionPlane*>(pLeaf);
            m_planes.push_back({t * pPlane->GetPlane(), pRecord, 14});
            // Only the first section plane in pick order is kept for MakeSectionPlanePoint; all of
            // them join m_planes for the crossings.
            if (m_pSectionPlane == nullptr)
            {
                m_pSectionPlane = pPlane;
                m_pSectionPlanePickRecord = pRecord;
            }
            break;
        }
        case KVR_Face:
        {
            auto* pFace = static_cast<CFace*>(pLeaf);
            const CPlane plane = t * pFace->GetPlane();
            // Each picked face adds its plane, even if the ray runs parallel to it and it cannot
            // become the chosen face.
            m_planes.push_back({plane, pRecord, 7});
            CPoint3d hit;
            if (!m_pickRay.Intersect(plane, hit))
                break;
            const double d = (hit - eye).Length();
            // The first face hit is taken untested. A later one must contain its own hit, and then
            // wins if the chosen face does not contain its hit or lies farther away by at least
            // the tolerance. Say the first is hit at 10 but outside its outline: a face containing
            // its hit at 12 replaces it, and one at 11 then replaces that, as 11 - 12 is below the
            // negative tolerance.
            bool bChoose = m_pFace == nullptr;
            if (!bChoose && FaceContainsPoint(hit, pFace, pRecord))
            {
                // The chosen face is tested only when a rival turns up, and only once. Later
                // choices have passed the test already, so the flag can stay set.
                if (!bChosenTested)
                {
                    bChosenContains = FaceContainsPoint(chosenHit, m_pFace, m_pFacePickRecord);
                    bChosenTested = true;
                }
                bChoose = !bChosenContains || d - chosenDistance <= -g_lengthTolerance;
                if (bChoose)
                    bChosenContains = true;
            }
            if (bChoose)
            {
                m_pFace = pFace;
                m_facePlane = plane;
                m_pFacePickRecord = pRecord;
                chosenDistance = d;
                chosenHit = hit;
            }
            break;
        }
        case KVR_SketchCS:
        {
            // Any point found so far beats the axes, and then no axis line is added either.
            if (HasPoint(result))
                break;
            auto* pAxes = static_cast<CSketchCS*>(pLeaf);
            if (TestPoint(pAxes->GetOrigin()))
                // The origin sets no best distance: a nearer vertex of a later record still wins.
                result = CInputPointPtr(CInputPointOnSketchCS::Create(pAxes->GetOrigin(), -1, pAxes));
            else if (bIncludeAxes)
            {
                CPoint3d onAxis;
                // At most one axis per coordinate system becomes a line, the one PickAxis finds
                // nearest. Its index is stored so that PointOnLines can report which axis it was.
                const int axis = PickAxis(pAxes, onAxis);
                if (axis >= 0)
                    m_lines.push_back(
                        {CRay3d(pAxes->GetOrigin(), pAxes->GetAxis(axis)), pRecord, 11, 0.0, axis});
            }
            break;
        }
        default:
            break;
        }
    }
    // Even when a point is returned, m_pFace and m_facePlane stay filled, and AssignNormal takes
    // the normal from them.
    return result;
}

// The face knows its outline in its own coordinates, so for a face inside a component the world
// point is first taken back through the inverse transformation. Any of the three lowest result
// bits counts as contained.
bool CInputPointFinder::FaceContainsPoint(const CPoint3d& point, CFace* pFace, const CPickRecord* pRecord)
{
    if (pFace == nullptr)
        return false;
    CPoint3d p = point;
    if (pRecord != nullptr && pRecord->GetDepth() > 1)
        p = pRecord->GetTransformation(m_pView).GetInverse() * point;
    return (pFace->ClassifyPoint(p, g_lengthTolerance, false) & (1 | 2 | 4)) != 0;
}

// Picks again with aperture 1 to find the face for a remembered point. This replaces the pick ray,
// the records and m_pickCount. FindInputPoint calls it when Search will not run, so no candidate
// list refers to the records it replaces.
void CInputPointFinder::FindFaceUnderCursor(POINT screenPoint, IEntityContainer* pContainer,
                                            IPickFilter* pFilter)
{
    m_pickHelper.InitPoint(m_pView, screenPoint, 1);
    m_pickRay = m_pickHelper.GetWorldPickRay();
    const int count = PickContainer(pContainer, pFilter);
    m_pFace = nullptr;
    m_pFacePickRecord = nullptr;
    const CPoint3d eye = m_pView->GetViewDefinition()->GetCamera().GetEye();
    double best = kFarDistance;
    for (int i = 0; i < count; ++i)
    {
        CPickRecord* pRecord = m_pickHelper.GetPickRecord(i);
        auto* pFace = LeafAs<CFace>(pRecord, KVR_Face);
        if (pFace == nullptr)
            continue;
        const CPlane plane = pRecord->GetDepth() > 1 ? pRecord->GetTransformation(m_pView) * pFace->GetPlane()
                                                     : pFace->GetPlane();
        CPoint3d hit;
        if (!m_pickRay.Intersect(plane, hit))
            continue;
        const double d = (hit - eye).Length();
        // The nearest plane hit wins, measured from the camera's eye. A face parallel to the ray
        // has no hit and was passed over above.
        if (d < best)
        {
            best = d;
            m_pFace = pFace;
            m_facePlane = plane;
            m_pFacePickRecord = pRecord;
        }
    }
}

// Returns the index of the axis nearest the pick ray, or -1 if none is within reach. The point is
// written only when an axis is taken, so callers must check the index before using it.
int CInputPointFinder::PickAxis(CSketchCS* pAxes, CPoint3d& point)
{
    int found = -1;
    double bestDistance = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        CPoint3d onAxis;
        double distance = 0.0;
        if (!LineTest(CRay3d(pAxes->GetOrigin(), pAxes->GetAxis(i)), onAxis, distance))
            continue;
        bool bTake = found < 0 || distance < bestDistance;
        // Axes equally near the ray: the one whose point is nearer the eye.
        if (!bTake && found >= 0 && std::fabs(distance - bestDistance) <= g_lengthTolerance)
            bTake = (onAxis - m_pickRay.GetOrigin()).Length() < (point - m_pickRay.GetOrigin()).Length();
        if (bTake)
        {
            found = i;
            bestDistance = distance;
            point = onAxis;
        }
    }
    return found;
}

// Empty when no section plane was picked or the ray runs parallel to it. CollectCandidates must
// have run first, as it supplies both the plane and its record.
CInputPointPtr CInputPointFinder::MakeSectionPlanePoint()
{
    if (m_pSectionPlane == nullptr)
        return CInputPointPtr();
    CPoint3d hit;
    if (!m_pickRay.Intersect(m_pSectionPlane->GetPlane(), hit))
        return CInputPointPtr();
    CInputPointPtr result(CInputPointOnSectionPlane::Create(hit, m_pSectionPlane));
    result->SetInstancePath(m_pSectionPlanePickRecord);
    return result;
}

// ---- intersections

CInputPointPtr CInputPointFinder::LineLineIntersection()
{
    CInputPointPtr result;
    if (m_lines.size() < 2)
        return result;
    double best = kLargestFloat;
    // Tests each pair once, so 4 lines give 6 pairs, and keeps the pickable crossing nearest the
    // pick ray.
    for (size_t i = 0; i < m_lines.size(); ++i)
        for (size_t j = i + 1; j < m_lines.size(); ++j)
        {
            const CInferenceLine& a = m_lines[i];
            const CInferenceLine& b = m_lines[j];
            CPoint3d crossing;
            if (!a.line.Intersect(b.line, crossing) || !TestPoint(crossing))
                continue;
            const double d = CursorDistance(crossing);
            if (HasPoint(result) && !(d < best))
                continue;
            // Two picked lines make a true intersection of two elements. If only one was picked,
            // the point belongs to that element and the other line merely guides it, so the picked
            // line is passed first.
            if (a.m_pPickRecord != nullptr && b.m_pPickRecord != nullptr)
                result = CInputPointPtr(
                    CInputPointIntersection::Create(a.m_pPickRecord, b.m_pPickRecord, crossing, 0));
            else if (a.m_pPickRecord != nullptr)
                result = MakePointOnPickedLine(crossing, a, b);
            else if (b.m_pPickRecord != nullptr)
                result = MakePointOnPickedLine(crossing, b, a);
            best = d;
        }
    return result;
}

CInputPointPtr CInputPointFinder::LinePlaneIntersection()
{
    CInputPointPtr result;
    if (m_lines.empty() || m_planes.empty())
        return result;
    double best = kFarDistance;
    for (const CInferenceLine& line : m_lines)
        for (const CInferencePlane& plane : m_planes)
        {
            auto* pEdge = LeafAs<CEdge>(line.m_pPickRecord, KVR_Edge);
            auto* pFace = LeafAs<CFace>(plane.m_pPickRecord, KVR_Face);
            // An edge bounding a face lies in that face's plane, so it would give no meaningful
            // crossing with it.
            if (pEdge != nullptr && pFace != nullptr && pEdge->HasFace(pFace))
                continue;
            CPoint3d hit;
            if (!plane.plane.Intersect(line.line, hit) || !TestPoint(hit))
                continue;
            const double d = CursorDistance(hit);
            if (HasPoint(result) && !(d < best))
                continue;
            // A kind 8 line meeting a picked face gives a point on the face that also carries the
            // line's direction code and origin. Other pairs become a plain intersection.
            if (line.kind == 8 && pFace != nullptr)
            {
                result = CInputPointPtr(
                    CInputPointOnFace::Create(hit, pFace, DirectionCode(line.index), line.line.GetOrigin()));
                result->SetInstancePath(plane.m_pPickRecord);
            }
            else
                result = CInputPointPtr(
                    CInputPointIntersection::Create(line.m_pPickRecord, plane.m_pPickRecord, hit, 0));
            best = d;
        }
    return result;
}

CInputPointPtr CInputPointFinder::PlanePlaneIntersection()
{
    CInputPointPtr result;
    if (m_planes.size() < 2)
        return result;
    for (size_t i = 0; i + 1 < m_planes.size(); ++i)
        for (size_t j = i + 1; j < m_planes.size(); ++j)
        {
            CRay3d meeting;
            if (!m_planes[i].plane.Intersect(m_planes[j].plane, meeting))
                continue;
            // Two planes meet in a whole line, so the point taken is the one on it closest to the
            // pick ray. Points off an active lock are refused here rather than projected later.
            CPoint3d q, onRay;
            if (!meeting.GetClosestPoints(m_pickRay, q, onRay) || !TestPoint(q) || !IsOnLock(q))
                continue;
            result = CInputPointPtr(
                CInputPointIntersection::Create(m_planes[i].m_pPickRecord, m_planes[j].m_pPickRecord, q, 1));
            break;
        }
    return result;
}

// ---- points on lines

CInputPointPtr CInputPointFinder::PointOnLines(const CInputPointPtr& previous, bool bIncludeAxes)
{
    // Works in two passes. Equal distances and midpoints are tried on every edge first, so a
    // midpoint on a later edge beats an ordinary point on an earlier line. The second pass takes
    // the first usable line in list order, not the nearest.
    CInputPointPtr result;
    for (const CInferenceLine& line : m_lines)
        if (line.kind == 5)
        {
            if (HasPoint(result = MakeEqualDistancePoint(previous, line)))
                return result;
            if (HasPoint(result = MakeMidpoint(line)))
                return result;
        }

    const CVector3d rayDirection(m_pickRay.GetDirection());
    for (const CInferenceLine& line : m_lines)
    {
        // Along a line perpendicular to the locked direction, the position measured in that
        // direction does not change, so the line is no help to a line lock.
        if (m_lockMode == 1 && line.line.GetDirection().IsPerpendicularTo(m_lockDirection))
            continue;
        CPoint3d q, onRay;
        if (!line.line.GetClosestPoints(m_pickRay, q, onRay))
            continue;
        // The closest point may lie behind the start of the ray, which the negative dot product
        // shows, or outside the pick volume. Both rule the line out.
        if ((q - m_pickRay.GetOrigin()).Dot(rayDirection) < 0.0 || IsInPickVolume(q) != 1)
            continue;
        CPickRecord* pRecord = line.m_pPickRecord;
        const bool bInComponent = pRecord != nullptr && pRecord->GetDepth() > 1;
        const int code = line.kind == 8 ? DirectionCode(line.index) : 0;
        if (m_lockMode != 1)
        {
            // The edge is handed on only if it stands outside components; for an edge in a
            // component the point is made without one.
            CEdge* pEdge = line.kind == 5 && pRecord != nullptr && pRecord->GetDepth() == 1
                               ? LeafAs<CEdge>(pRecord, KVR_Edge)
                               : nullptr;
            if (HasPoint(result = FromPointOnLine(line, code, line.kind, pEdge)))
                return result;
        }
        bool bSnapped = false;
        if (HasPoint(previous))
        {
            const CPoint3d from = previous->GetPosition();
            const CUnitVector3d toQ(q - from);
            // Distance snapping applies only when the move from the previous point runs along this
            // line, as a snapped length would otherwise lead off it. The direction is invalid when
            // both points coincide, and then nothing is snapped.
            if (toQ.IsValid() && toQ.IsParallelTo(line.line.GetDirection()))
            {
                CMotionConstraintOnLine onLine(line.line);
                bSnapped = SnapDistance(from, q, &onLine);
            }
        }
        switch (line.kind)
        {
        case 6:
        {
            auto* pLine = LeafAs<CConstructionLine>(pRecord, KVR_ConstructionLine);
            KV_ASSERT(pLine);
            if (pLine == nullptr)
                return CInputPointPtr();
            result = CInputPointPtr(CInputPointOnLine::Create(q, line.line, pLine));
            if (bInComponent)
                result->SetInstancePath(pRecord);
            break;
        }
        case 8:
            // When the point also lies in the chosen face's plane and the index is below 3, it
            // becomes a point on that face. Otherwise it stays a point on the inference line.
            if (m_pFace != nullptr && q.IsOn(m_facePlane) && line.index < 3)
                result = MakeFacePoint(q);
            else
                result = CInputPointPtr(CInputPointOnAxis::Create(q, code, line.line));
            break;
        case 11:
        {
            CDrawingElement* pRoot = pRecord != nullptr ? pRecord->GetRoot() : nullptr;
            CSketchCS* pCS = pRoot != nullptr && pRoot->GetEntityType() == KVR_SketchCS
                                 ? static_cast<CSketchCS*>(pRoot)
                                 : m_pSketchCS;
            KV_ASSERT(pCS);
            if (pCS == nullptr)
                return CInputPointPtr();
            // Near the origin the three axes cannot be told apart, so the point moves exactly to
            // the origin and the axis is reported as -1.
            const bool bAtOrigin = TestPoint(pCS->GetOrigin());
            const int axis = bAtOrigin ? -1 : line.index;
            if (!bIncludeAxes && axis != -1)
                return CInputPointPtr();
            const bool bInInstance = bInComponent;
            KV_ASSERT(!bInInstance);
            result =
                CInputPointPtr(CInputPointOnSketchCS::Create(bAtOrigin ? pCS->GetOrigin() : q, axis, pCS));
            break;
        }
        case 5:
        {
            auto* pEdge = LeafAs<CEdge>(pRecord, KVR_Edge);
            KV_ASSERT(pEdge);
            if (pEdge == nullptr)
                return CInputPointPtr();
            result = CInputPointPtr(CInputPointOnEdge::Create(q, pEdge));
            if (bInComponent)
                result->SetInstancePath(pRecord);
            break;
        }
        default:
            return CInputPointPtr();
        }
        // The snapped distance is recorded on the point only if snapping took place, so the field
        // keeps its initial value otherwise.
        if (HasPoint(result) && bSnapped)
            result->m_distance = m_inferenceDistance;
        return result;
    }
    return CInputPointPtr();
}

CInputPointPtr CInputPointFinder::MakeEqualDistancePoint(const CInputPointPtr& previous,
                                                         const CInferenceLine& line)
{
    // Needs a previous point on an edge that shares a vertex with this one. It then offers the
    // point equally far from the shared corner on this edge, which is handy for cutting corners
    // evenly.
    if (!HasPoint(previous))
        return CInputPointPtr();
    CEdge* pPreviousEdge = previous->GetEdge();
    if (pPreviousEdge == nullptr || line.m_pPickRecord == nullptr)
        return CInputPointPtr();
    auto* pEdge = LeafAs<CEdge>(line.m_pPickRecord, KVR_Edge);
    KV_ASSERT(pEdge);
    if (pEdge == nullptr)
        return CInputPointPtr();
    CVertex* pShared = pPreviousEdge->GetCommonVertex(pEdge);
    if (pShared == nullptr)
        return CInputPointPtr();
    // The vertex position is in the previous edge's own coordinates. Inside a component it has to
    // be brought out first, because the previous point and the line are already in world space.
    CPoint3d shared = pShared->GetPosition();
    if (previous->m_instancePath.GetDepth() > 1)
        shared = previous->m_instancePath.GetTransformation() * shared;
    const double d = (previous->GetPosition() - shared).Length();
    const CPoint3d& origin = line.line.GetOrigin();
    // The line starts at the edge's start, so the distance is measured from whichever end is
    // shared. With an edge of length 10 and a distance of 3, the point is at 3 if the shared
    // corner is the start, and at 10 - 3 = 7 if it is the end.
    const CPoint3d q = line.line.GetPoint(origin.IsEqual(shared, g_lengthTolerance) ? d : line.length - d);
    if (!TestPoint(q))
        return CInputPointPtr();
    CInputPointPtr result(CInputPointOnEdge::Create(q, pEdge));
    result->SetInstancePath(line.m_pPickRecord);
    return result;
}

CInputPointPtr CInputPointFinder::MakeMidpoint(const CInferenceLine& line)
{
    auto* pEdge = LeafAs<CEdge>(line.m_pPickRecord, KVR_Edge);
    KV_ASSERT(pEdge);
    if (pEdge == nullptr)
        return CInputPointPtr();
    // Begins with the middle of the straight edge, 5 along an edge of length 10. If the edge
    // belongs to an open curve that can give its midpoint, the middle of the whole curve is used
    // instead.
    CPoint3d middle = line.line.GetPoint(line.length / 2.0);
    CCurve* pCurve = pEdge->GetCurve();
    CPoint3d curveMiddle;
    // A closed curve has no ends and so no middle, and its edges keep their own midpoints. The
    // curve's midpoint is in its own coordinates and needs the transformation when the edge is in
    // a component.
    if (pCurve != nullptr && !pCurve->IsClosed(true) && pCurve->GetMidPoint(curveMiddle))
        middle = line.m_pPickRecord->GetDepth() > 1
                     ? line.m_pPickRecord->GetTransformation(m_pView) * curveMiddle
                     : curveMiddle;
    if (!TestPoint(middle))
        return CInputPointPtr();
    CInputPointPtr result(CInputPointMidpoint::Create(pEdge, m_pView));
    result->SetInstancePath(line.m_pPickRecord);
    return result;
}

CInputPointPtr CInputPointFinder::FromPointOnLine(const CInferenceLine& line, int code, int kind,
                                                  CEdge* pEdge)
{
    // Looks for a place on the line level with a remembered point. The plane through that point
    // square to an axis cuts the line where both share the coordinate along that axis: for a point
    // at (2, 5, 0) and the x axis, a line along y = 0 is cut at (2, 0, 0). The first hit wins, in
    // order of remembered points and then axes.
    for (const CInputPointPtr& remembered : m_rememberedPoints)
    {
        const CPoint3d reference = remembered->GetPosition();
        for (int i = 0; i < 3; ++i)
        {
            const CUnitVector3d axis = m_pSketchCS != nullptr ? m_pSketchCS->GetAxis(i) : WorldAxis(i);
            if (AxisFacesView(axis))
                continue;
            CPoint3d hit;
            if (CPlane(reference, axis).Intersect(line.line, hit) && TestPoint(hit))
                return CInputPointPtr(CInputPointFromPoint::Create(hit, reference, code, kind, pEdge));
        }
    }
    return CInputPointPtr();
}

// l1 has to be the picked line, as its leaf and path go into the result; l2 only gives the
// direction code and the origin of the guide. Kinds other than 5 and 6 give an empty result.
CInputPointPtr CInputPointFinder::MakePointOnPickedLine(const CPoint3d& point, const CInferenceLine& l1,
                                                        const CInferenceLine& l2)
{
    if (l1.m_pPickRecord == nullptr || l1.m_pPickRecord->GetDepth() < 1)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "l1.m_pPickRecord->IsValid()");
        return CInputPointPtr();
    }
    CInputPointPtr result;
    if (l1.kind == 5)
    {
        auto* pEdge = LeafAs<CEdge>(l1.m_pPickRecord, KVR_Edge);
        KV_ASSERT(pEdge);
        if (pEdge == nullptr)
            return result;
        // A crossing that falls on the middle of the edge is reported as the midpoint, the
        // stronger inference, and the guide line is then not recorded.
        if (point.IsEqual(l1.line.GetPoint(l1.length / 2.0), g_lengthTolerance))
            result = CInputPointPtr(CInputPointMidpoint::Create(pEdge, m_pView));
        else
            result = CInputPointPtr(
                CInputPointOnEdge::Create(point, pEdge, DirectionCode(l2.index), l2.line.GetOrigin()));
    }
    else if (l1.kind == 6)
    {
        auto* pLine = LeafAs<CConstructionLine>(l1.m_pPickRecord, KVR_ConstructionLine);
        KV_ASSERT(pLine);
        if (pLine == nullptr)
            return result;
        result = CInputPointPtr(CInputPointOnLine::Create(point, l1.line, pLine));
    }
    else
        return result;
    result->SetInstancePath(l1.m_pPickRecord);
    return result;
}

// ---- the face under the cursor

CInputPointPtr CInputPointFinder::PointOnFace(const CInputPointPtr& previous)
{
    if (m_pFace == nullptr)
        return CInputPointPtr();
    CPoint3d hit;
    if (!m_pickRay.Intersect(m_facePlane, hit))
        return CInputPointPtr();
    bool bSnapped = false;
    // Snapping measures from the previous point, so it is used only if that point lies in the same
    // plane; the constraint keeps the move within it.
    if (HasPoint(previous) && previous->GetPosition().IsOn(m_facePlane))
    {
        CMotionConstraintOnPlane onPlane(m_facePlane);
        bSnapped = SnapDistance(previous->GetPosition(), hit, &onPlane);
    }
    CInputPointPtr result = MakeFacePoint(hit);
    if (HasPoint(result) && bSnapped)
        result->m_distance = m_inferenceDistance;
    return result;
}

// Expects the point to lie in the chosen face's plane already and does not check it. Without the
// face's record there is no instance path to attach, so no point is made.
CInputPointPtr CInputPointFinder::MakeFacePoint(const CPoint3d& point)
{
    if (m_pFacePickRecord == nullptr)
        return CInputPointPtr();
    CInputPointPtr result(CInputPointOnFace::Create(point, m_pFace));
    result->SetInstancePath(m_pFacePickRecord);
    return result;
}

// Adjusts a vertex inside a component so that the result lies exactly on an axis through the
// previous point. It does nothing while the previous point is itself under the cursor.
void CInputPointFinder::AlignVertexWithPrevious(CInputPointPtr& found, const CInputPointPtr& previous)
{
    if (!HasPoint(previous) || !HasPoint(found) || found->GetType() != 2 ||
        found->m_instancePath.GetDepth() < 2 || IsInPickVolume(previous->GetPosition()) == 1)
        return;
    const CPoint3d vertex = found->GetPosition();
    const CPoint3d from = previous->GetPosition();
    // Read before the loop, because found may be replaced in it and would then report another
    // type.
    const int type = found->GetType();
    for (int i = 0; i < 3; ++i)
    {
        const CUnitVector3d axis = m_pSketchCS != nullptr ? m_pSketchCS->GetAxis(i) : WorldAxis(i);
        if (AxisFacesView(axis))
            continue;
        // With the previous point at the origin and a vertex at (5, 0.01, 0), the x axis gives (5,
        // 0, 0). It replaces the vertex if the gap of 0.01 exceeds a hundredth of the tolerance
        // and the new point is still pickable. A vertex already on the axis is left as it is.
        const CPoint3d p = CRay3d(from, axis).ProjectPoint(vertex);
        if ((p - vertex).Length() > g_lengthTolerance / 100.0 && TestPoint(p))
            found = CInputPointPtr(
                CInputPointConstrained::Create(p, vertex, axis, 1, 2, from, 0, type, DirectionCode(i)));
    }
}

// ---- crossings of one edge

CInputPointPtr CInputPointFinder::EdgeFaceIntersection(CEdge* pEdge, CFace* pFace)
{
    const CPoint3d start = pEdge->GetStart()->GetPosition();
    const CUnitVector3d direction(pEdge->GetEnd()->GetPosition() - start);
    // An edge without length has no direction, and one perpendicular to the normal runs parallel
    // to the face, so neither has a single crossing point. Positions are used as stored, with no
    // component transformation.
    if (!direction.IsValid() || direction.IsPerpendicularTo(pFace->GetNormal()))
        return CInputPointPtr();
    CPoint3d hit;
    if (!pFace->GetPlane().Intersect(CRay3d(start, direction), hit) || IsInPickVolume(hit) != 1)
        return CInputPointPtr();
    return CInputPointPtr(CInputPointIntersection::Create(pEdge, pFace, hit));
}

CInputPointPtr CInputPointFinder::EdgeCrossesFaces(CEdge* pEdge)
{
    if (m_pFace == nullptr)
        return CInputPointPtr();
    for (int i = 0; i < m_pickCount; ++i)
    {
        CPickRecord* pRecord = m_pickHelper.GetPickRecord(i);
        // Reads the root of each record, not the leaf. A face inside a component has another
        // element as its root and is passed over, which fits the untransformed positions in
        // EdgeFaceIntersection.
        CDrawingElement* pRoot = pRecord != nullptr ? pRecord->GetRoot() : nullptr;
        if (pRoot == nullptr || pRoot->GetEntityType() != KVR_Face ||
            pRoot == static_cast<CDrawingElement*>(pEdge))
            continue;
        auto* pFace = static_cast<CFace*>(pRoot);
        // A face the edge bounds would meet it along the whole edge, so it is not a crossing.
        if (pEdge->HasFace(pFace))
            continue;
        CInputPointPtr result = EdgeFaceIntersection(pEdge, pFace);
        if (HasPoint(result))
            return result;
    }
    return CInputPointPtr();
}

// Finds the first picked edge, construction line or sketch axis that meets the given edge's line.
// Pick order decides, not nearness to the cursor.
CInputPointPtr CInputPointFinder::EdgeCrossesPicked(CEdge* pEdge)
{
    const CPoint3d start = pEdge->GetStart()->GetPosition();
    const CUnitVector3d direction(pEdge->GetEnd()->GetPosition() - start);
    if (!direction.IsValid())
        return CInputPointPtr();
    const CRay3d edgeLine(start, direction);
    for (int i = 0; i < m_pickCount; ++i)
    {
        CPickRecord* pRecord = m_pickHelper.GetPickRecord(i);
        CDrawingElement* pRoot = pRecord != nullptr ? pRecord->GetRoot() : nullptr;
        if (pRoot == nullptr || pRoot == static_cast<CDrawingElement*>(pEdge))
            continue;
        CRay3d other;
        // Inside this switch, continue goes on to the next pick record, while break leads to the
        // crossing test with the line that was just set.
        switch (pRoot->GetEntityType())
        {
        case KVR_Edge:
        {
            auto* pOther = static_cast<CEdge*>(pRoot);
            const CPoint3d s = pOther->GetStart()->GetPosition();
            const CUnitVector3d d(pOther->GetEnd()->GetPosition() - s);
            if (!d.IsValid())
                continue;
            other = CRay3d(s, d);
            break;
        }
        case KVR_ConstructionLine:
            other = static_cast<CConstructionLine*>(pRoot)->GetLine();
            break;
        case KVR_SketchCS:
        {
            auto* pAxes = static_cast<CSketchCS*>(pRoot);
            CPoint3d onAxis;
            const int axis = PickAxis(pAxes, onAxis);
            if (axis < 0)
                continue;
            other = CRay3d(pAxes->GetOrigin(), pAxes->GetAxis(axis));
            break;
        }
        default:
            continue;
        }
        CPoint3d a, b;
        // Two lines in space have closest points even when they pass each other, so they count as
        // meeting only if those points agree within the tolerance.
        if (edgeLine.GetClosestPoints(other, a, b) && a.IsEqual(b, g_lengthTolerance) && TestPoint(a))
            return CInputPointPtr(CInputPointIntersection::Create(pEdge, pRoot, a));
    }
    return CInputPointPtr();
}
