// Building and reshaping model geometry inside a component: vertices found or made at points (splitting
// the edges through them), edges that let the face finder close their faces, runs of edges joined into
// arc, circle and polyline curves, arcs rebuilt with another segment count or radius, curve vertices
// and edge lengths changed, polygon meshes turned into faces, and moves that fold the attached faces.
// Every change is recorded by the entities themselves; none of these opens an undo operation.
#pragma once

#include <vector>

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

class CArcCurve;
class CComponent;
class CCurve;
class CEdge;
class CEntitySet;
class CKorvantaModel;
class CMaterial;
class CVertex;

namespace tavrel::geometry
{
class CPolygonMesh;
class CTransformation;
} // namespace tavrel::geometry

// Message numbers of the failures below (0 is success).
constexpr int kGeomUtilLengthTooSmall = 20075;
constexpr int kGeomUtilPositionsMismatch = 20222;

// Flag bits of AddFacesFromMesh.
enum : int
{
    kMeshHideMarkedEdges = 1,
    kMeshSoftenMarkedEdges = 2,
    kMeshSoftenInteriorEdges = 4,
    kMeshAlsoSmooth = 8
};

// The first vertex of the component at the point, else a new one that splits every edge passing
// through the point; with bMergeDuplicates, edges of the new vertex that end up joining the same two
// vertices are merged into one.
CVertex* GetOrCreateVertex(const tavrel::geometry::CPoint3d& point, CComponent* pComponent,
                           bool bMergeDuplicates);
CVertex* GetOrCreateVertexInActiveComponent(const tavrel::geometry::CPoint3d& point, CKorvantaModel* pModel);
// The edge of this component from a to b, else a new one; the faces the edge closes are made. Null for
// a missing vertex or a and b the same vertex.
CEdge* GetOrCreateEdge(CComponent* pComponent, CVertex* pA, CVertex* pB);
CEdge* CreateEdgeBetweenPoints(CComponent* pComponent, const tavrel::geometry::CPoint3d& p1,
                               const tavrel::geometry::CPoint3d& p2);
// Edges along the points (coinciding neighbours skipped), appended to edges, joined into the given
// curve or, past a branch, an edge of another curve or an edge running the other way, into copies of
// it. Answers the last curve in use, or null.
CCurve* CreateCurveEdges(const std::vector<tavrel::geometry::CPoint3d>& points, CComponent* pComponent,
                         CCurve* pCurve, std::vector<CEdge*>& edges);
CCurve* CreateArcCurve(const tavrel::geometry::CPoint3d& centre,
                       const tavrel::geometry::CUnitVector3d& xDirection,
                       const tavrel::geometry::CUnitVector3d& normal, double radius, double startAngle,
                       double endAngle, int nSegments, CComponent* pComponent, bool bFlag,
                       std::vector<CEdge*>& edges);
CCurve* CreateCircleCurve(const tavrel::geometry::CPoint3d& centre,
                          const tavrel::geometry::CUnitVector3d& normal, double radius, int nSegments,
                          CComponent* pComponent, bool bFlag, std::vector<CEdge*>& edges);
CCurve* CreatePolylineCurve(const std::vector<tavrel::geometry::CPoint3d>& points, CComponent* pComponent,
                            std::vector<CEdge*>& edges);
// The arc's edges replaced by nSegments new ones, in every face loop that ran through them.
int SetArcCurveSegmentCount(CArcCurve* pCurve, int nSegments);
// The arc given the radius; ends held by tangent edges stay tangent where the geometry allows.
int SetArcCurveRadius(CArcCurve* pCurve, double radius);
// Vertex i of the curve moves to position i and the faces around are refitted; 20222 (nothing moved)
// when the counts differ.
int MoveCurveVertices(CCurve* pCurve, const std::vector<tavrel::geometry::CPoint3d>& positions);
// Moves one end so that the edge gets the length; 20075 for a length below the tolerance, or the
// message of the stretch check that refused both ends.
int SetEdgeLength(CEdge* pEdge, double length);
int AddFacesFromMesh(const tavrel::geometry::CPolygonMesh& mesh, CComponent* pComponent, int flags,
                     CMaterial* pFrontMaterial, CMaterial* pBackMaterial);
// Moves the set, folding the faces attached to it so that each stays planar; false for a null
// component or an empty set.
bool TransformWithAutoFold(CComponent* pComponent, const CEntitySet& set,
                           const tavrel::geometry::CTransformation& transformation);
