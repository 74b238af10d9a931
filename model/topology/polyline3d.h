// CPolyline3d: a drawing element made of points joined by straight segments, with no vertices or
// edges of its own. It can be exploded into real edges of its component.
#pragma once

#include <vector>

#include "geometry/point3d.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CEntitySet;
namespace tavrel::geometry
{
class CPlane;
}

class CPolyline3d : public CEntityInherit<CDrawingElement, CPolyline3d, KVR_Polyline3d>
{
    DECLARE_SERIAL(CPolyline3d)
    friend CEntityInherit;

public:
    CPolyline3d();
    explicit CPolyline3d(int nReserve);
    CPolyline3d(const CPolyline3d& other);
    CPolyline3d& operator=(const CPolyline3d&) = delete;
    ~CPolyline3d() override;

    void Serialize(CArchive& ar) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    // The points the view projects, as window x, y and depth.
    KV_DRAW_LAYER void AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box) override;
    // A line strip; a hidden polyline is stippled.
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    // Both depths the distance to the segment point nearest to the pick ray.
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    // 1 in every case; the point is the closest point on the nearest segment's line.
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    // New vertices and edges in the parent component, merged with what is there; they are added to
    // the set when one is given. The polyline stays.
    void Explode(CEntitySet* pSet) override;
    bool CanExplode() override { return true; }
    // The points, colour and layer to a sink that takes edges; the export always goes on.
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;

    void ClearPoints();
    void AddPoint(const tavrel::geometry::CPoint3d& point);
    // Moves the last point (appends the first).
    void SetLastPoint(const tavrel::geometry::CPoint3d& point);
    const std::vector<tavrel::geometry::CPoint3d>& GetPoints() const { return m_points; }
    int CountPoints() const { return static_cast<int>(m_points.size()); }

private:
    void SwapOwn(CPolyline3d& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    std::vector<tavrel::geometry::CPoint3d> m_points;
};

// Keeps the part of a closed polygon on the plane's positive side; true when any point remains.
bool ClipPolygonToPlane(std::vector<tavrel::geometry::CPoint3d>& points,
                        const tavrel::geometry::CPlane& plane);
