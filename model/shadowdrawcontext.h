// CShadowDrawContext: the per-frame state of sun shadows that faces, edges and components draw with:
// the light direction, the ground plane for flattened shadows, the plane where shadow volumes end,
// the eye, and the switches of the stencil method. A component instance copies it and carries it
// into its definition's coordinates. Beside it, the geometric helpers of shadow volumes and the
// process-wide switches of the shadow debug menu.
#pragma once

#include "common/geometry/plane.h"
#include "common/geometry/point3d.h"
#include "common/geometry/ray3d.h"
#include "common/geometry/unitvector3d.h"

class CComponentInstance;
class CShadowInfo;
class IModelView;

namespace tavrel::geometry
{
class CTransformation;
}

// Switches of the shadow debug menu, read while shadows are drawn.
extern int g_nShadowSinglePassVolumes;        // "Single Pass Volumes", 1
extern int g_nShadowUseClipPlanes;            // "Use Clip Planes", 1
extern int g_nShadowOptimizeComponents;       // "Optimize Components", 1
extern int g_nShadowFixFaceMeShadows;         // "Fix Face Me Shadows", 1
extern int g_nShadowEliminateNonProfileEdges; // "Eliminate Non-Profile Edges", 1
extern int g_nShadowTransparentCanCast;       // "Transparent Can Cast", 1
// Materials more transparent than this cast no shadow.
extern double g_shadowTransparencyLimit;

class CShadowDrawContext
{
public:
    CShadowDrawContext();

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
};

// The matrix (column-major, as GL takes it) that flattens along the light onto the plane; w is 1 for a
// point light, 0 for a direction.
void ComputeShadowMatrix(const tavrel::geometry::CPlane& plane, const tavrel::geometry::CVector3d& light,
                         bool bPointLight, double out[16]);
// The plane through the segment along the light, turned so that the eye lies on its negative side;
// false when the segment runs with the light or the eye lies in the plane.
bool ComputeEdgeShadowPlane(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                            const CShadowDrawContext& context, tavrel::geometry::CPlane& plane,
                            tavrel::geometry::CUnitVector3d& viewDirection);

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
