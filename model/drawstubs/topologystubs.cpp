// Drawing-member stubs of the model's edges, faces, polylines and construction geometry (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/polyline3d.h"

// Gives no answer in place of a default, since true and false would both be taken for a real
// result.
bool CEdge::IsSilhouette(IModelView* pView) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Two equal points, whose length would be 0 in any view, get no early return: p1 and p2 are not
// compared.
double CEdge::GetScreenLength(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                              IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CEdge::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CEdge::DrawWithOptions(IModelView* pView, int mode)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// p1 and p2 are non-const references here, while DrawStyledEdge, DrawJitteredEdge and
// DrawEdgeStroke take them as const. The difference is part of the signature and has to be kept,
// even though no stub changes a point.
void CEdge::DrawEdge(IModelView* pView, tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2,
                     int mode)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CEdge::DrawStyledEdge(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                           IModelView* pView, double width)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CEdge::DrawJitteredEdge(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                             IModelView* pView, double width)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// hiddenStyle and the three flags choose nothing: every combination of them leads to the same
// message.
void CEdge::DrawEdgeStroke(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                           IModelView* pView, int hiddenStyle, bool bHighlighted, bool bLocked, bool bFlagged,
                           double width)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The end points are passed by non-const reference and stay where they are; a caller does not get
// them back as if the extension were zero.
void CEdge::ComputeEdgeExtension(tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2,
                                 IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CEdge::IsVisible(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::utils::CColor CEdge::GetDrawColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// CEdge, CPolyline3d, CConstructionPoint and CConstructionLine have this member with one and the
// same parameter list, so only the class name in the message says which kind of element was being
// measured.
void CEdge::AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CEdge::IsDrawableIn(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The segment is not passed through whole as if there were no section planes: p1 and p2 are
// untouched and no result is given.
bool CEdge::ClipSegmentToSections(IModelView* pView, tavrel::geometry::CPoint3d& p1,
                                  tavrel::geometry::CPoint3d& p2)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CEdge::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CEdge::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Takes a ray and a point but no view or pick helper, and still counts as a drawing member. A core
// program cannot use it as plain geometry.
int CEdge::Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// ray is a CLine3d here in spite of its name, while Intersect above takes a CRay3d. Swapping the
// types would break the match with the class declaration.
bool CEdge::IntersectPickRay(const tavrel::geometry::CLine3d& ray, tavrel::geometry::CPoint3d& point,
                             bool bSkipHidden)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// CShadowDrawContext needs only to be declared for this body, not defined, because context is a
// reference and is not used.
void CEdge::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CEdge::IsShadowCaster(IModelView* pView, const CShadowDrawContext& context)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CEdge::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Takes an instance path, which the free function IsFaceFrontFacing does not. Neither stub calls
// the other, so the message shows which of the two tests was asked.
bool CFace::IsFrontFacing(IModelView* pView, const CInstancePath* pPath) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A miss is not reported: false does not come back, and hit and path keep what the caller had in
// them.
bool CFace::IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                             tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::IsVisible(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Null is not returned, as it could be read as a face that simply has no material.
CMaterial* CFace::GetDrawMaterial(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::utils::CColor CFace::GetDrawColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// pSource is not tested for null, since nothing is stored through it.
CMaterial* CFace::GetSideMaterial(IModelView* pView, bool bFront, int* pSource)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::utils::CColor CFace::GetSideColor(IModelView* pView, bool bFront, bool bDrawing)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::UsesTransparency(IModelView* pView, bool bFront)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::BlocksPicking(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::HasTranslucentTextureOnSide(IModelView* pView, bool bFront)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// This member and GetColor take the sink by pointer, whereas ExportGeometry takes it by reference;
// each definition has to keep its own form to match the class.
CMaterial* CFace::GetExportMaterial(IGeometryExportSink* pSink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::utils::CColor CFace::GetColor(IGeometryExportSink* pSink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The unsigned result never comes back, so no code after this call runs, an EndSide included.
// SetupTexture and EndTexture stand in the same relation.
unsigned CFace::BeginSide(IModelView* pView, bool bFront, CMaterial* pMaterial, bool bTextured)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A flags value of 0 is not treated as nothing to undo: the value is not read, and the program
// ends.
void CFace::EndSide(unsigned flags, CMaterial* pMaterial)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

unsigned CFace::SetupTexture(IModelView* pView, bool bFront, CMaterial* pMaterial)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::EndTexture(unsigned flags)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawTessellated(IModelView* pView, bool bFront)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No marker value, such as a negative or a huge distance, comes back for an entity that the ray
// does not meet.
double CFace::DistanceToPicked(const tavrel::geometry::CRay3d& ray, CEntity* pPicked)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// pOther may be null or this very face without changing the outcome, and line is left as it was.
bool CFace::IntersectPlanes(CFace* pOther, tavrel::geometry::CRay3d& line)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Ends at once and does not go on to DrawFill, DrawGeometry or DrawClipped, so the call is
// reported as CFace::Draw and not as one of those.
void CFace::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawFill(IModelView* pView, bool bFront)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawGeometry(IModelView* pView, bool bFront)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawClipped(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawSelectionHighlight(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawConvexPolygon(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::SendsCornerNormals(IModelView* pView) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The context comes before the view here, the reverse of DrawShadows and the volume members. Each
// definition must keep its own order.
int CFace::GetShadowClass(CShadowDrawContext& context, IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Pick, PickPlanar, PickWindow and PickBoundary have separate bodies. Pick does not pass the call
// on to the others, so the message names the one that was called.
int CFace::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CFace::PickPlanar(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Needs only a point and no view, but is a drawing member all the same; it does not return null to
// say that nothing was found.
CEntity* CFace::FindNearestBoundaryElement(const tavrel::geometry::CPoint3d& point)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::AreFacesOpaque(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CFace::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CFace::PickWindow(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CFace::PickBoundary(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawGroundShadow(IModelView* pView, CShadowDrawContext& context)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// shadowClass is not checked against the values of GetShadowClass. A core program could not have
// got one there, because that call ends the program as well.
void CFace::DrawVolumeTwoPass(IModelView* pView, CShadowDrawContext& context, int shadowClass)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CFace::DrawVolumeSinglePass(IModelView* pView, CShadowDrawContext& context, int shadowClass)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CPolyline3d::AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CPolyline3d::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CPolyline3d::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CPolyline3d::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CPolyline3d::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CConstructionPoint::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// bKeepState makes no difference, as the program ends before any drawing state is changed.
void CConstructionPoint::DrawMarker(IModelView* pView, bool bKeepState)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CConstructionPoint::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CConstructionPoint::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CConstructionPoint::AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CConstructionPoint::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The visibility, color and IsDrawnIn bodies belong to CConstructionGeometry, while drawing,
// picking, bounds and export have bodies in CConstructionPoint and CConstructionLine. A definition
// must name the class that declares the member, so a further stub goes with that class.
bool CConstructionGeometry::IsVisible(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::utils::CColor CConstructionGeometry::GetDrawColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CConstructionGeometry::IsDrawnIn(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CConstructionLine::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CConstructionLine::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CConstructionLine::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CConstructionLine::AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A further drawing member needs a body of this shape: the exact signature and the one call.
// Without it, a core program that refers to the member does not link.
bool CConstructionLine::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
