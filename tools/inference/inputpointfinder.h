// CInputPointFinder: the inference engine of a view. On every mouse move a tool asks it for the model
// point under the cursor; it picks the geometry near the cursor, turns the hits into line and plane
// candidates and tries its rules in a fixed order (points, the active arc centre, a lock, crossings of
// lines and planes, points on lines, tracking from remembered points, the face under the cursor, the
// fallback on the drawing plane). Between searches it remembers what the user hovered and keeps an
// optional lock. It draws nothing: the input point it returns draws its own marker.
#pragma once

#include <vector>

#include "foundation/datatypes.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/dbtalker.h"
#include "model/entity/instancepath.h"
#include "tools/inference/inputpoint.h"
#include "view/pickhelper.h"

class CArcCurve;
class CEdge;
class CFace;
class CMotionConstraint;
class CSectionPlane;
class CSketchCS;
class IEntityContainer;
class ISketchView;
struct CPickRecord;

// A caller's replacement for the finder's distance snapping during one search.
class IDistanceSnapper
{
public:
    virtual ~IDistanceSnapper() = default;
    // The point the cursor point snaps to, measured from the start point.
    virtual tavrel::geometry::CPoint3d Snap(const tavrel::geometry::CPoint3d& from,
                                            const tavrel::geometry::CPoint3d& cursor,
                                            CMotionConstraint* pConstraint, CPickHelper* pPickHelper) = 0;
};

// One line candidate of a search, in model coordinates.
struct CInferenceLine
{
    tavrel::geometry::CRay3d line;
    // The hit that produced it; null for the generated inference lines.
    CPickRecord* m_pPickRecord = nullptr;
    // The type a point on it gets: 5 edge, 6 construction line, 8 inference line, 11 drawing axis.
    int kind = 0;
    // Edge length; 0 for the other kinds.
    double length = 0.0;
    // Kind 8: inference direction index 0..4; kind 11: axis 0..2; else -1.
    int index = -1;
};

// One plane candidate of a search, in model coordinates: 7 face, 14 section plane.
struct CInferencePlane
{
    tavrel::geometry::CPlane plane;
    CPickRecord* m_pPickRecord = nullptr;
    int kind = 0;
};

class CInputPointFinder : public CDBListener
{
public:
    static constexpr int kMaxRememberedPoints = 6;
    // The pick and test apertures a search takes when its caller passes 0: two and four times the
    // pick helper's default.
    static constexpr int kPickAperture = 2 * CPickHelper::kDefaultAperture;
    static constexpr int kTestAperture = 4 * CPickHelper::kDefaultAperture;

    explicit CInputPointFinder(ISketchView* pView);
    ~CInputPointFinder() override;
    CInputPointFinder(const CInputPointFinder&) = delete;
    CInputPointFinder& operator=(const CInputPointFinder&) = delete;

    // ---- searches; the answer is never null
    CInputPointPtr FindInputPoint(POINT screenPoint, bool bWantFace, IEntityContainer* pContainer,
                                  IPickFilter* pFilter, int pickMode, int aperture, bool bIncludeAxes);
    CInputPointPtr FindInputPoint(const CInputPointPtr& previous, POINT screenPoint,
                                  IEntityContainer* pContainer, IPickFilter* pFilter, int pickMode,
                                  bool bWantFace, IDistanceSnapper* pSnapper, int aperture,
                                  bool bIncludeAxes);
    // A 1-pixel search without memory, lock or inference lines; null when nothing matches.
    CInputPointPtr ExactPick(POINT screenPoint);
    void SetSearchAperture(POINT screenPoint);

    // ---- memory
    void ForgetInferences();
    void RememberEdge(CEdge* pEdge, const CInstancePath& path);
    void RememberArcCenter(CArcCurve* pArc, const CInstancePath& path);
    CInputPointPtr GetFirstRememberedPoint();
    bool ProjectRememberedPointOnRay(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point,
                                     tavrel::geometry::CPoint3d& reference);

    // ---- lock
    bool LockInference(const CInputPointPtr& point, const CInputPointPtr& previous);
    bool LockInference(const CInputPointPtr& point);
    bool LockToAxis(const CInputPointPtr& point, int axis);
    void LockToLine(const tavrel::geometry::CRay3d& line);
    void LockToPlane(const tavrel::geometry::CPlane& plane, const tavrel::geometry::CPoint3d& point);
    void Unlock();
    bool AcceptPoint(const CInputPointPtr& point);
    CInputPointPtr MakeConstrainedPoint(const tavrel::geometry::CPoint3d& position,
                                        const tavrel::geometry::CPoint3d& reference, int dof, int type);
    bool IsAxisAligned(const tavrel::geometry::CUnitVector3d& direction);
    int GetLockMode() const { return m_lockMode; }

    // ---- CDBListener
    void OnEntityErased(CEntity* pEntity) override;
    void OnUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened) override;
    void OnModelEvent(CKorvantaModel* pModel) override;

    // ---- state a tool or a test reads
    ISketchView* GetView() const { return m_pView; }
    CPickHelper& GetPickHelper() { return m_pickHelper; }
    const tavrel::geometry::CRay3d& GetPickRay() const { return m_pickRay; }
    const std::vector<CInputPointPtr>& GetRememberedPoints() const { return m_rememberedPoints; }
    const std::vector<CInferenceLine>& GetLines() const { return m_lines; }
    const std::vector<CInferencePlane>& GetPlanes() const { return m_planes; }
    CFace* GetFace() const { return m_pFace; }
    CSketchCS* GetDrawingAxes();

    // Inference direction code of an index of a kind-8 line (0 beyond the table).
    static int DirectionCode(int index);

    // Written by the tool base.
    double m_inferenceDistance;

protected:
    // ---- the search (22.130)
    void BeginSearch(POINT screenPoint, int pickMode, int aperture);
    void EndSearch();
    CInputPointPtr Search(const CInputPointPtr& previous, bool bIncludeAxes);
    void AssignNormal(const CInputPointPtr& result, bool bWantFace);
    // The lock test: on the lock line or plane, or no lock.
    bool IsOnLock(const tavrel::geometry::CPoint3d& point) const;

    // ---- candidates and shared tests (22.131)
    CInputPointPtr CollectCandidates(bool bIncludeAxes);
    void FindFaceUnderCursor(POINT screenPoint, IEntityContainer* pContainer, IPickFilter* pFilter);
    int PickAxis(CSketchCS* pAxes, tavrel::geometry::CPoint3d& point);
    bool FaceContainsPoint(const tavrel::geometry::CPoint3d& point, CFace* pFace, const CPickRecord* pRecord);
    CInputPointPtr MakeSectionPlanePoint();
    bool TestPoint(const tavrel::geometry::CPoint3d& point);
    int IsInPickVolume(const tavrel::geometry::CPoint3d& point);
    bool LineTest(const tavrel::geometry::CRay3d& line, tavrel::geometry::CPoint3d& point, double& distance);
    double CursorDistance(const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CUnitVector3d GetCameraDirection() const;
    bool AxisFacesView(const tavrel::geometry::CUnitVector3d& axis) const;
    // Picks through the container (null: the view's editing context) with the filter.
    int PickContainer(IEntityContainer* pContainer, IPickFilter* pFilter);

    // ---- rules (22.132)
    CInputPointPtr LineLineIntersection();
    CInputPointPtr LinePlaneIntersection();
    CInputPointPtr PlanePlaneIntersection();
    CInputPointPtr PointOnLines(const CInputPointPtr& previous, bool bIncludeAxes);
    CInputPointPtr MakeEqualDistancePoint(const CInputPointPtr& previous, const CInferenceLine& line);
    CInputPointPtr MakeMidpoint(const CInferenceLine& line);
    CInputPointPtr FromPointOnLine(const CInferenceLine& line, int code, int kind, CEdge* pEdge);
    CInputPointPtr MakePointOnPickedLine(const tavrel::geometry::CPoint3d& point, const CInferenceLine& l1,
                                         const CInferenceLine& l2);
    CInputPointPtr PointOnFace(const CInputPointPtr& previous);
    CInputPointPtr MakeFacePoint(const tavrel::geometry::CPoint3d& point);
    void AlignVertexWithPrevious(CInputPointPtr& found, const CInputPointPtr& previous);
    CInputPointPtr EdgeFaceIntersection(CEdge* pEdge, CFace* pFace);
    CInputPointPtr EdgeCrossesFaces(CEdge* pEdge);
    CInputPointPtr EdgeCrossesPicked(CEdge* pEdge);

    // ---- memory, tracking and the fallback point (22.133)
    void PruneMemory(IPickFilter* pFilter);
    CInputPointPtr PickRememberedPoint();
    void UpdateMemory(const CInputPointPtr& found, const CInputPointPtr& previous);
    void TrackEdgeHover(const CInputPointPtr& found, const CInputPointPtr& previous);
    void TrackArcHover(const CInputPointPtr& found);
    void RememberPoint(const CInputPointPtr& point);
    void AddInferenceLines(const CInputPointPtr& previous);
    CInputPointPtr TrackFromRememberedPoints(bool bIncludeMostRecent, const CInputPointPtr& previous);
    bool RubberBandMeetsTracking(const tavrel::geometry::CPoint3d& base, tavrel::geometry::CPoint3d& point,
                                 tavrel::geometry::CPoint3d& reference);
    CInputPointPtr MakeFallbackPoint(const CInputPointPtr& previous);
    bool PickRayOnDrawingPlane(const tavrel::geometry::CPoint3d& base, tavrel::geometry::CPoint3d& point,
                               tavrel::geometry::CUnitVector3d& normal);
    bool PickRayOnFallbackPlane(const tavrel::geometry::CPoint3d& base, tavrel::geometry::CPoint3d& point,
                                tavrel::geometry::CUnitVector3d& normal);
    tavrel::geometry::CUnitVector3d GetDefaultPlaneNormal();
    int GetViewFacingAxis(CSketchCS* pAxes, ISketchView* pView);
    bool SnapDistance(const tavrel::geometry::CPoint3d& start, tavrel::geometry::CPoint3d& point,
                      CMotionConstraint* pConstraint);

    // ---- lock (22.134)
    CInputPointPtr LockedSearch();
    CInputPointPtr SearchAlongLockLine();
    CInputPointPtr SearchOnLockPlane();
    CInputPointPtr ConstrainedAtCursor();
    CInputPointPtr ProjectToLock(const CInputPointPtr& point);

    // ---- state, in the order the finder keeps it
    ISketchView* m_pView;
    CSketchCS* m_pSketchCS;
    CPickHelper m_pickHelper;
    tavrel::geometry::CRay3d m_pickRay;
    // Most recent first.
    std::vector<CInputPointPtr> m_rememberedPoints;
    CInputPointPtr m_pHoverPoint;
    double m_hoverPointStart;
    CEdge* m_pRememberedEdge;
    tavrel::geometry::CUnitVector3d m_rememberedEdgeDir;
    CEdge* m_pHoverEdge;
    double m_hoverEdgeStart;
    CArcCurve* m_pHoverArc;
    CInstancePath m_hoverArcPath;
    CArcCurve* m_pLastArc;
    CInstancePath m_lastArcPath;
    tavrel::geometry::CPoint3d m_lastArcCenter;
    double m_hoverArcStart;
    std::vector<CInferenceLine> m_lines;
    std::vector<CInferencePlane> m_planes;
    CFace* m_pFace;
    tavrel::geometry::CPlane m_facePlane;
    CPickRecord* m_pFacePickRecord;
    IDistanceSnapper* m_pSnapper;
    tavrel::geometry::CPoint3d m_lockPoint;
    tavrel::geometry::CUnitVector3d m_lockDirection;
    tavrel::geometry::CRay3d m_lockLine;
    tavrel::geometry::CPlane m_lockPlane;
    int m_lockMode;
    int m_lockSourceType;
    int m_lockCode;
    CSectionPlane* m_pSectionPlane;
    CPickRecord* m_pSectionPlanePickRecord;
    // The records of this search's pick that lie in front of what hides them.
    int m_pickCount;
};
