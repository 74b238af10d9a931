// CPickHelper: finds the model elements under a screen point or inside a screen rectangle without
// reading pixels. It asks its view to push the pick volume as a geometry filter, walks the model the
// way drawing does, lets every element test its own geometry against the volume and keeps a record of
// each element hit. Point picks then sort the records front to back and drop what lies hidden behind
// the nearest opaque face. The drawing-base half forwards to the view, whose stacks do the work; the
// helper keeps the pick ray, the volume's corners and the clipping depths in the current local
// coordinates as transformations are pushed.
#pragma once

#include <vector>

#include "foundation/datatypes.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "viewapi/ipickhelper.h"

namespace tavrel::geometry
{
class CLine3d;
} // namespace tavrel::geometry

class CComponent;
class CDrawingElement;
class CEdge;
class CFace;
class CKorvantaModel;
class CSelectionSet;
class IEntityIterator;
struct CPickRecord;

// Record predicates a caller hands to a pick.
class IPickFilter
{
public:
    virtual ~IPickFilter() = default;
    virtual bool AcceptRecord(const CPickRecord* pRecord) = 0;
    virtual bool AcceptElement(CDrawingElement* pElement) = 0;
};

class CPickHelper : public IPickHelper
{
public:
    static constexpr int kDefaultAperture = 6;

    // No view until an initialiser binds one.
    CPickHelper();
    // A point pick: InitPoint.
    CPickHelper(ISketchView* pView, const POINT& pt, int aperture);
    // A window (2) or crossing (3) pick between two window points: InitRectangle.
    CPickHelper(ISketchView* pView, const POINT& p1, const POINT& p2, int pickMethod);
    // Clears the view's filter stack: the view must outlive the helper.
    ~CPickHelper() override;
    CPickHelper(const CPickHelper&) = delete;
    CPickHelper& operator=(const CPickHelper&) = delete;

    void InitPoint(ISketchView* pView, const POINT& pt, int aperture);
    // The pick mode the elements see (a point pick after InitPoint); a new point volume keeps it.
    void SetPickMethod(int method) { m_pickMethod = method; }
    void InitRectangle(ISketchView* pView, const POINT& p1, const POINT& p2, int pickMethod);
    // The aperture square around pt (the stored pick point); 0 or less takes the default. The records
    // stay: inference picks through one aperture and tests what it found against a wider one.
    void SetPointVolume(ISketchView* pView, const POINT& pt, int aperture);
    // Takes the pick volume off the view.
    void EndPick();

    // Picks the elements of the iterator (null: the model's root component) and answers how many
    // records are usable: after a point pick the visible ones, nearest first.
    int Pick(IEntityIterator* pElements, IPickFilter* pFilter);
    int PickComponent(CComponent* pComponent, IPickFilter* pFilter);
    // The nearest point of a picked face or edge along the pick ray.
    bool PickModelPoint(tavrel::geometry::CPoint3d& out);
    // Inference: the point of a line that the aperture holds, when no picked face hides it.
    bool PickLine(const tavrel::geometry::CLine3d& line, tavrel::geometry::CPoint3d& point, double& distance);
    bool IsPointPickable(const tavrel::geometry::CPoint3d& point);
    bool IsPointUnhidden(const tavrel::geometry::CPoint3d& point);
    // Null outside the list.
    CPickRecord* GetPickRecord(int nIndex);
    int GetPickRecordCount() const { return static_cast<int>(m_pickRecordList.size()); }
    // Adds (mode 1), removes (-1) or toggles (0) every visible element of the component that this
    // helper hits.
    void SelectAllInComponent(CSelectionSet* pSelection, int mode, CComponent* pComponent,
                              IPickFilter* pFilter, bool bFlag);

    const POINT& GetPickPoint() const { return m_pickPoint; }
    int GetAperture() const { return m_aperture; }
    // xmin, xmax, ymin, ymax in window pixels.
    const double* GetPickRect() const { return m_pickRect; }
    double GetNearDepth() const { return m_nearDepth; }
    double GetFarDepth() const { return m_farDepth; }
    CFace* GetFrontFace() const { return m_pFrontFace; }

    // ---- IDrawingBase, forwarded to the view
    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    void PopTransform(bool bApplyToGL) override;
    bool IsTransformActive() const override;
    tavrel::geometry::CTransformation GetTransformation() const override;
    tavrel::geometry::CTransformation GetInverseTransformation() const override;
    tavrel::geometry::CPoint3d GetLocalEyePoint() const override;
    tavrel::geometry::CUnitVector3d GetLocalViewDirection() const override;
    void PushLocalView(const tavrel::geometry::CPoint3d& eye,
                       const tavrel::geometry::CUnitVector3d& direction) override;
    tavrel::geometry::IGeomFilter* GetGeomFilter() const override;
    void ClearGeomFilters() override;
    void PushGeomFilter(tavrel::geometry::IGeomFilter* filter) override;
    void PopGeomFilter() override;
    // Picking never touches GL: the flags are forced to false.
    void PushSectionPlane(CSectionPlane* plane, bool bEnableGL) override;
    void PopSectionPlane(bool bDisableGL) override;
    void SetIgnoreSectionPlanes(bool bIgnore) override;
    CActiveSectionPlaneStack* GetActiveSectionPlaneStack() override;

    // ---- IPickHelper
    int GetPickMethod() override { return m_pickMethod; }
    bool IsRectanglePick() override { return m_pickMethod == kPickWindow || m_pickMethod == kPickCrossing; }
    const tavrel::geometry::CRay3d& GetWorldPickRay() override { return m_worldRay; }
    const tavrel::geometry::CRay3d& GetLocalPickRay() override { return m_localRay; }
    int TestPoint(const tavrel::geometry::CPoint3d& point) override;
    int TestBoundingBox(const tavrel::geometry::CBoundingBox3d& box) override;
    int TestSegment(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    int TestLine(const tavrel::geometry::CLine3d& line) override;
    bool IsElementVisible(CDrawingElement* pElement) override;
    ISketchView* GetView() override { return m_pView; }
    void PushPickedElement(CDrawingElement* pElement) override;
    void PopPickedElement() override;
    bool PicksInstanceContents() override { return true; }
    bool ReservedQuery() override { return true; }
    bool GetPickSoftEdges() override { return m_bPickSoftEdges; }
    void SetPickSoftEdges(bool bPick) override { m_bPickSoftEdges = bPick; }
    void AddPickRecord(CDrawingElement* pElement, bool bIgnoreDepthRange, bool bUsePart) override;
    void SetRecordPart(int part) override { m_recordPart = part; }
    // A face's own test names the face it hit.
    void AddPickedEntity(CEntity* pEntity) override;
    CFace* GetHitFace() override { return m_pHitFace; }
    void SetHitFace(CFace* pFace) override { m_pHitFace = pFace; }
    double GetVolumePlaneDistance(const tavrel::geometry::CPoint3d& point, int i) override;
    void GetLocalVolumeCorners(tavrel::geometry::CPoint3d corners[4]) override;

    // Records keep every container entered, not only the outermost.
    bool m_bFullPath;

protected:
    // Select-all: everything the view's select-all filter passes.
    void InitSelectAll(ISketchView* pView);
    // Binds a view for subclasses that set their volume themselves.
    void SetView(ISketchView* pView) { m_pView = pView; }
    void SetWorldPickRay(const tavrel::geometry::CRay3d& ray);
    // Deletes every record and forgets the classification; sets the clipping depths along the ray.
    void ResetResults();

private:
    struct BestSlot
    {
        CDrawingElement* pElement = nullptr;
        int index = -1;
    };

    // The sketch axes (recorded when asked) and the count of usable records, sorted for point picks.
    int FinishPick(CKorvantaModel* pModel, IPickFilter* pFilter, bool bRecordAxes);
    void ComputeCorners();
    void UpdateLocalVolume();
    bool FacesOcclude();
    bool IsRecordOnFace(const CPickRecord* a, const CPickRecord* b);
    bool LessRecord(const CPickRecord* a, const CPickRecord* b);
    int FindInsertPosition(const CPickRecord* pRecord);
    void MoveRecord(int recordIndex, int atIndex);
    void SortRecords(int count, IPickFilter* pFilter);
    void ClassifyRecords(double frontFar);
    bool IsBehindFrontFace(int i);
    double GetEdgeRayDistance(CEdge* pEdge);
    void SwapRecords(int i, int j);

    double m_nearDepth;
    double m_farDepth;
    std::vector<double> m_depthStack;
    ISketchView* m_pView;
    POINT m_pickPoint;
    int m_aperture;
    tavrel::geometry::CRay3d m_worldRay;
    tavrel::geometry::CRay3d m_localRay;
    tavrel::geometry::CPoint3d m_worldCorners[4];
    tavrel::geometry::CPoint3d m_localCorners[4];
    double m_pickRect[4];
    int m_pickMethod;
    int m_sortedCount;
    int m_visibleCount;
    CFace* m_pFrontFace;
    tavrel::geometry::CPlane m_frontFacePlane;
    BestSlot m_bestEdge;
    BestSlot m_bestFace;
    BestSlot m_firstOther;
    bool m_bPickSoftEdges;
    std::vector<CPickRecord*> m_pickRecordList;
    std::vector<CDrawingElement*> m_pickedElementStack;
    int m_recordPart;
    CFace* m_pHitFace;
};

// Hits everything that no active section plane cuts away.
class CSelAllPickHelper : public CPickHelper
{
public:
    explicit CSelAllPickHelper(ISketchView* pView);
    ~CSelAllPickHelper() override = default;

    int GetPickMethod() override { return kPickSelectAll; }
    int TestSegment(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    int TestLine(const tavrel::geometry::CLine3d& line) override;
    int TestBoundingBox(const tavrel::geometry::CBoundingBox3d& box) override;
};

// The unit vector of a signed axis index: 1 +X, 2 +Y, 3 +Z, -1 -X, -2 -Y, -3 -Z, 0 the zero vector.
tavrel::geometry::CUnitVector3d GetAxisDirection(int axis);
