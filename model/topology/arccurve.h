// CArcCurve: a curve whose edges are the chords of a circle or circular arc that it remembers
// exactly. The arc follows its end vertices when they move; reshaping the arc places the vertices on
// it again at equal angular steps.
#pragma once

#include "geometry/circle3d.h"
#include "model/entity/entityinherit.h"
#include "model/topology/curve.h"

class CComponent;
class COctree;

class CArcCurve : public CEntityInherit<CCurve, CArcCurve, KVR_ArcCurve>
{
    DECLARE_SERIAL(CArcCurve)
    friend CEntityInherit;

public:
    CArcCurve();
    CArcCurve(const tavrel::geometry::CPoint3d& centre, const tavrel::geometry::CVector3d& xAxis,
              const tavrel::geometry::CUnitVector3d& normal, double startAngle, double endAngle);
    CArcCurve& operator=(const CArcCurve&) = delete;
    ~CArcCurve() override;

    void Serialize(CArchive& ar) override;
    // The arc's own check follows the curve's only where no repair of the curve's dissolved it: the arc
    // runs the curve's part itself.
    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;

    int GetEdgeDirection(CEdge* pEdge) override;
    bool IsClosed(bool bWithSeam) override;
    bool GetQuadrantPoints(tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2,
                           tavrel::geometry::CPoint3d& p3, tavrel::geometry::CPoint3d& p4) override;
    bool AreFacesParallel() override;
    void UpdateFromVertices(bool bAllowSeamless, bool bFollowStartRadius) override;
    void SetBulgePoint(const tavrel::geometry::CPoint3d& point) override;
    void ResizeToPoint(const tavrel::geometry::CPoint3d& direction,
                       const tavrel::geometry::CPoint3d& target) override;
    void MoveVertex(CVertex* pVertex, const tavrel::geometry::CPoint3d& oldPosition,
                    const tavrel::geometry::CPoint3d& newPosition) override;
    double GetLength() override;
    bool GetMidPoint(tavrel::geometry::CPoint3d& point) override;
    bool IsPointOnCurve(const tavrel::geometry::CPoint3d& point) override;
    bool IsArcCurve() const override;
    tavrel::geometry::CPlane GetPlane() const override;
    tavrel::geometry::CUnitVector3d GetNormal() override;
    CCurve* CreateEmptyCopy() const override;

    const tavrel::geometry::CArc3d& GetArc() const { return m_arc; }
    // Takes the arc as it is (no vertex moves); the caller records the change first.
    void CopyArcFrom(const tavrel::geometry::CArc3d& arc);
    bool IsTangentAt(CVertex* pVertex) const;
    // The point of the arc at the angle, carried along the radius onto the chain of edges.
    bool GetPolygonPoint(double angle, tavrel::geometry::CPoint3d& point);
    bool ProjectToPolygon(const tavrel::geometry::CPoint3d& point, tavrel::geometry::CPoint3d& out);
    // The piece of this arc from a0 to a1 as a new arc curve of nSegments edges added to the
    // component; vertices come from the octree so that coinciding points share one. NULL when the
    // piece has no length.
    CArcCurve* CreatePartialArc(double a0, double a1, int nSegments, CComponent* pComponent, COctree& octree);

protected:
    // The undo snapshot.
    CArcCurve(const CArcCurve& other);

private:
    void SwapOwn(CArcCurve& other);

    // Vertex i of n at start + i * sweep / (n - 1), each move recorded.
    void PlaceVertices(const std::vector<CVertex*>& vertices, double start, double sweep, size_t first,
                       size_t last);
    void AlignPlaneWithAxes();
    int CheckArc(int mode, CValidityStatusMap* pStatuses);

    tavrel::geometry::CArc3d m_arc;
};
