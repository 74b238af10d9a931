// CShadowDrawContext: the per-frame state of sun shadows that faces, edges and components draw with:
// the light direction, the ground plane for flattened shadows, the plane where shadow volumes end,
// the eye, and the switches of the stencil method. A component instance copies it and carries it
// into its definition's coordinates. Beside it, the geometric helpers of shadow volumes and the
// process-wide switches of the shadow debug menu.
#pragma once

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"

#include <vector>

class CComponentInstance;
class CFace;
class CKeptShadowVolumes;
class CVertexNormalCalculator;
struct CEdgeSegment;
class CShadowInfo;
class IModelView;

namespace tavrel::geometry
{
class CTransformation;
}

// Switches of the shadow debug menu, read while shadows are drawn.
extern int g_bShadowSinglePassVolumes;        // "Single Pass Volumes", 1
extern int g_bShadowUseClipPlanes;            // "Use Clip Planes", 1
extern int g_bShadowOptimizeComponents;       // "Optimize Components", 1
extern int g_bShadowFixFaceMe;                // "Fix Face Me Shadows", 1
extern int g_bShadowEliminateNonProfileEdges; // "Eliminate Non-Profile Edges", 1
extern int g_bShadowTransparentCanCast;       // "Transparent Can Cast", 1
extern int g_nShadowCarmackReverse;           // "Carmack Reverse": 0 never, 1 always, 2 when inside
extern int g_bShadowDrawGeometry;             // "Draw Geometry", 1
extern int g_bShadowUsePolygonOffset;         // "Use Polygon Offset", 1
extern int g_bShadowDrawVolumes;              // "Draw Volumes (Selected Faces)", 0
extern int g_bShadowDrawVolumeOutlines;       // "Draw Volume Outlines", 0
extern int g_bShadowVolumeCulling;            // "Volume Culling", 0 ("Off")
extern int g_bShadowFixSmoothEdgePopping;     // "Fix Smooth Edge Popping", 0
extern int g_bShadowVolumeCullFacesEdges;     // "Faces/Edges" of "Volume Culling", 0
extern int g_bShadowStencilSnapshot;          // "Do Stencil Snapshot", 0
// Materials more transparent than this cast no shadow.
extern double g_shadowTransparencyLimit;

class CShadowDrawContext
{
public:
    CShadowDrawContext();

    // The frame's stencil pass: volumes only with DisplayOnAllFaces, a stencil buffer and no model
    // transparency; the depth-fail choice follows g_nShadowCarmackReverse and turns software section
    // clipping on (RestoreSectionClipping puts it back).
    void SetupVolumes(IModelView* pView, CShadowInfo* pShadowInfo, bool bStencilAvailable,
                      bool bModelTransparency, bool bCameraAboveGround);
    // The frame's ground pass: under model transparency faces cannot receive shadows, so displayed
    // shadows fall on the ground even when DisplayOnGroundPlane is off.
    void SetupGroundShadows(IModelView* pView, CShadowInfo* pShadowInfo, bool bModelTransparency);
    bool GetDrawGroundShadows() const { return m_bDrawGroundShadows; }
    // A ray from the eye towards the sun.
    tavrel::geometry::CRay3d GetLightRay() const;
    // Carries the local members (light, planes, eye ray) into other coordinates.
    void Transform(const tavrel::geometry::CTransformation& t);
    // Stencil operations of the next volume polygons: true counts up on depth pass (down on depth
    // fail), false the other way.
    void SetStencilOp(bool bFront) const;
    void RestoreSectionClipping() const;

    CShadowInfo* m_pShadowInfo;
    tavrel::geometry::CUnitVector3d m_lightDirection;
    tavrel::geometry::CPlane m_groundPlane;
    tavrel::geometry::CPlane m_terminationPlane;
    tavrel::geometry::CRay3d m_eyeRay;
    tavrel::geometry::CPlane m_worldTerminationPlane;
    tavrel::geometry::CUnitVector3d m_worldLightDirection;
    double m_nearDistance;
    bool m_bPerspective;
    bool m_bDrawGroundShadows;
    bool m_bDrawFaceShadows;
    bool m_bEdgesCastShadows;
    // The faces drawn belong to an instance that turns to face the camera.
    int m_bFaceMeInstance;
    // The faces drawn belong to a component whose edges keep profile counters.
    int m_bOptimizedComponent;
    bool m_bEliminateNonProfileEdges;
    // The eye-to-sun ray meets the model: faces count the volumes that hold the eye.
    bool m_bEyeMayBeInShadow;
    int m_eyeVolumeCount;
    bool m_bDepthFail;
    bool m_bTransparentCanCast;
    bool m_bOutlineVolumes;
    bool m_bSavedSectionClipping;
    bool m_bCompilingList;
    // Set while the walk makes the kept sides of the volumes instead of drawing them.
    CKeptShadowVolumes* m_pKeep;
};

// 2^(n-1) - 1, the stencil clear value (127 for 8 bits), and 2^n - 1 (every bit for 32).
unsigned MakeLowBitMaskBelow(int n);
unsigned MakeLowBitMask(int n);

// The matrix (column-major, as GL takes it) that flattens along the light onto the plane; w is 1 for a
// point light, 0 for a direction.
void ComputeShadowMatrix(const tavrel::geometry::CPlane& plane, const tavrel::geometry::CVector3d& light,
                         bool bPointLight, double out[16]);
// The plane through the segment along the light, turned so that the eye lies on its negative side;
// false when the segment runs with the light or the eye lies in the plane.
bool ComputeEdgeShadowPlane(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                            const CShadowDrawContext& context, tavrel::geometry::CPlane& plane,
                            tavrel::geometry::CUnitVector3d& viewDirection);

// Moves the end below the plane (within the length tolerance) onto it; false when both are below.
bool ClipSegmentAbovePlane(tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2,
                           const tavrel::geometry::CPlane& plane);

// The thin box of a buffered edge piece: the segment widened by w across the light, swept onto the
// plane; drawn with direct GL calls, every polygon wound counter-clockwise seen from outside.
void DrawEdgeSegmentShadowVolume(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                                 double w, const tavrel::geometry::CUnitVector3d& light,
                                 const tavrel::geometry::CPlane& plane);
// Every buffered piece one pixel wide at its middle (world coordinates).
void DrawEdgeSegmentShadows(IModelView* pView, const std::vector<CEdgeSegment>& segments,
                            const tavrel::geometry::CUnitVector3d& worldLight,
                            const tavrel::geometry::CPlane& worldTerminationPlane);

// ---- smooth surfaces: their shadow line runs across faces, where the smooth normals turn from the sun

// Gives a smooth face whose smooth normals straddle the light along one of its marked edges (marker 2) a
// shadow class: 3 when the face runs away from the light there, else 1 with bFlag, else 2; coplanar
// smooth neighbours take the same class.
void ClassifySmoothFace(CFace* pFace, const tavrel::geometry::CUnitVector3d& light, IModelView* pView,
                        const CVertexNormalCalculator* pNormals, bool bFlag);
// Spreads the class over the coplanar faces joined through smooth edges without a marker.
void MarkSmoothRegion(CFace* pFace, int shadowClass);
// ComputeSmoothTerminator with the face's plane turned to the eye (in the view's local coordinates).
int ComputeFaceTerminator(CFace* pFace, const tavrel::geometry::CUnitVector3d& light, IModelView* pView,
                          const CVertexNormalCalculator* pNormals, tavrel::geometry::CPoint3d& a,
                          tavrel::geometry::CPoint3d& b, tavrel::geometry::CUnitVector3d& direction);
// Where the light's terminator crosses the outer loop: 0 with its two points and the direction towards
// the side turned from the light; else 1 when every corner's smooth normal faces the light, -1 when
// every one turns from it, -2 otherwise (outputs untouched).
int ComputeSmoothTerminator(CFace* pFace, const tavrel::geometry::CPlane& plane,
                            const tavrel::geometry::CUnitVector3d& light,
                            const CVertexNormalCalculator* pNormals, tavrel::geometry::CPoint3d& a,
                            tavrel::geometry::CPoint3d& b, tavrel::geometry::CUnitVector3d& direction);

// One side or cap of a shadow volume: up to four points.
class CShadowPolygon
{
public:
    // A point equal to the last one is dropped.
    void AddPoint(const tavrel::geometry::CPoint3d& point);
    // A triangle or a quad through the view, backwards when reversed; nothing below three points.
    void Draw(IModelView* pView) const;
    int GetCount() const { return m_count; }
    const tavrel::geometry::CPoint3d& GetPoint(int i) const { return m_points[i]; }

    tavrel::geometry::CPoint3d m_points[4];
    int m_count = 0;
    bool m_bReverse = false;
};

// p1, its image along the light on the plane, the image of p2, p2; nothing when a ray misses.
void AddShadowSideQuad(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                       const tavrel::geometry::CUnitVector3d& light, const tavrel::geometry::CPlane& plane,
                       CShadowPolygon& polygon);
