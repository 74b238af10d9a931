// CViewDefinition: a camera and a viewport, and everything derived from them for drawing and picking:
// aspect ratio, near and far distances fitted to the model, an optionally fixed frustum for tiled and
// printed output, the frustum planes, the view axes, the size of a pixel, the OpenGL projection and
// the composite (projection x view) matrix with its inverse. Every setter ends by recomputing the
// derived state. Window points are in pixels with y growing downwards.
#pragma once

#include "geometry/boundingbox.h"
#include "geometry/matrix3x3.h"
#include "geometry/plane.h"
#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/entity/drawlayer.h"
#include "model/scenes/camera.h"

namespace tavrel::geometry
{
class CTransformation;
} // namespace tavrel::geometry

class CViewDefinition
{
public:
    using CPoint2d = tavrel::geometry::CPoint2d;
    using CPoint3d = tavrel::geometry::CPoint3d;
    using CVector3d = tavrel::geometry::CVector3d;
    using CUnitVector3d = tavrel::geometry::CUnitVector3d;
    using CPlane = tavrel::geometry::CPlane;
    using CRay3d = tavrel::geometry::CRay3d;
    using CMatrix4x4 = tavrel::geometry::CMatrix4x4;

    // Neither constructor computes the derived state: the matrices stay identity until the first setter.
    CViewDefinition();
    CViewDefinition(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up);
    virtual ~CViewDefinition();

    const CCamera& GetCamera() const { return m_camera; }
    double GetAspectRatio() const { return m_aspectRatio; }
    double GetNear() const { return m_near; }
    double GetFar() const { return m_far; }
    void SetUseForcedNearFar(bool bForced, double nearDistance, double farDistance);
    bool IsUsingForcedNearFar() const { return m_bUseForcedNearFar; }
    double GetModelNear() const { return m_modelNear; }
    double GetModelFar() const { return m_modelFar; }
    const CUnitVector3d& GetXAxis() const { return m_xvec; }
    const CUnitVector3d& GetYAxis() const { return m_yvec; }
    const CUnitVector3d& GetZAxis() const { return m_zvec; }
    double GetScale() const { return m_scale; }
    double GetScale3() const { return m_scale3; }
    double GetWidth() const { return m_width; }
    const CMatrix4x4& GetProjectionMatrix() const { return m_projectionMatrix; }
    bool IsAdjustedFrustum() const { return m_bAdjustFrustum; }

    // Queries.
    void GetViewport(int viewport[4]) const;
    // The viewport's size in points for a viewport of pixels at pixelsPerPoint (1 when that is no
    // scale): a view of whole points has them times the scale in pixels, rounded, and one rounding
    // back gives its points again, as a plain screen's viewport holds them.
    void GetViewportSizeInPoints(double pixelsPerPoint, int& width, int& height) const;
    // x + width / 2 and y + height / 2, in whole pixels.
    CPoint2d GetViewportCenter() const;
    // Left, right, top, bottom, near, far; as last computed by UpdateFrustumPlanes.
    void GetFrustumPlanes(CPlane planes[6]) const;
    double GetParallelHeight() const;
    double GetViewHeightAt(double distance) const;
    void GetFrustumExtents(double distance, double& left, double& right, double& bottom, double& top,
                           bool bApply2d) const;
    void GetFrustumAt(double distance, double& left, double& right, double& bottom, double& top) const;
    void GetNearPlaneExtents(double& left, double& right, double& bottom, double& top, bool bApply2d) const;
    // True with the fixed extents, false with the near-plane extents of the 2D window.
    bool GetFrustum(double& left, double& right, double& bottom, double& top) const;
    double DistanceToDepth(double distance) const;
    double DepthToDistance(double depth) const;
    // The model distance that the next depth-buffer step beyond the point covers (single precision).
    double GetDepthEpsilon(const CPoint3d& p) const;
    CVector3d ViewToModelVector(const CVector3d& v) const;
    CPoint3d ScreenPointToViewPlane(const CPoint2d& window) const;
    CPoint3d ScreenPointToNearPlane(double x, double y) const;
    CPoint3d ScreenPointToNearPlane(const CPoint2d& window) const;
    const CMatrix4x4& GetCompositeMatrix();
    // The window point of a model point: x, y in pixels and the depth 0 .. 1 as z. False (with the
    // coordinates left undivided) for a point at w = 0.
    bool Project(const CPoint3d& model, CPoint3d& window);
    // The model point of a window point and depth. False at w = 0 or for a singular composite.
    bool UnProject(const CPoint3d& window, CPoint3d& model);
    CRay3d GetPickRay(const CPoint2d& window);
    // Where the pick ray meets the plane through ref across the view; the origin when they do not meet.
    CPoint3d ScreenPointAtDepth(const CPoint2d& window, const CPoint3d& ref);
    // The planes of a screen rectangle's pick volume, normals out: left, right, bottom, top, near, far
    // (the far plane is the absent bound (0, 0, 0, FLT_MAX)).
    void GetPickPlanes(double x0, double x1, double y0, double y1, CPlane planes[6]);
    void GetPickPlanes(const CPoint2d& corner0, const CPoint2d& corner1, CPlane planes[6]);
    void GetPickPlanes(const CPoint2d& window, double aperture, CPlane planes[6]);
    // Loads the projection and the view (about the eye) into GL, the frustum planes refreshed first.
    KV_DRAW_LAYER void LoadGLMatrices();
    void UpdateFrustumPlanes();

    // Setters; each ends with Update.
    void SetViewportSize(int width, int height);
    void SetViewport(int x, int y, int width, int height);
    void SetAdjustedFrustum(bool bAdjust, double left, double right, double bottom, double top);
    void SetPerspective(bool bPerspective);
    void SetFOV(double fov);
    void SetParallelHeight(double height);
    // Sets the viewport, then the parallel height or the field of view to value.
    void SetViewportAndExtent(double value, int width, int height);
    void SetEyeTargetUp(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up);
    void SetEyeDirectionUp(const CPoint3d& eye, const CVector3d& direction, const CVector3d& up);
    void SetCamera(const CCamera& camera);
    void CopyCamera(const CViewDefinition& other);
    void TransformCamera(const tavrel::geometry::CTransformation& t);
    void ScaleCamera(double factor, const CPoint3d& center);
    void ScaleCamera(double factor);
    void MoveCamera(const CVector3d& v);
    void OrbitAbout(const CPoint3d& pivot, const CVector3d& axis, double angle);
    // Axis 1 the right axis, 2 the up axis, any other the backward axis; the angle in degrees.
    void RotateAboutViewAxis(int axis, double degrees);
    // A positive factor zooms out.
    void Zoom(double distance, double factor);
    void ZoomAbout(const CPoint2d& window, double distance, double factor);
    void Set2d(bool b2d, double scale, double xCenter, double yCenter);
    void Set2dCenter(double xCenter, double yCenter);
    void Pan2d(double dx, double dy);
    void Zoom2dTo(double x, double y, double factor);
    void Zoom2dAbout(double x, double y, double factor);
    // Fits near and far to the model box (unless forced).
    void SetDepthRange(const tavrel::geometry::CBoundingBox3d& box);
    // Both answer the field of view (perspective) or the parallel height before the resize.
    double ResizeViewport(int width, int height);
    double ResizeViewportToFrame(int width, int height);

    // Recomputes the derived state.
    void Update();

private:
    // The normalised frame point of a window point.
    void NormalizedPoint(double x, double y, double& nx, double& ny) const;
    // Extents at the near distance as the projection uses them.
    void GetProjectionExtents(double& left, double& right, double& bottom, double& top) const;
    double CurrentParallelHeight() const;
    // Widens the view when the new viewport is relatively taller than the old size, then resizes.
    double ResizeFrom(double oldWidth, double oldHeight, int width, int height);

    CCamera m_camera;
    double m_aspectRatio;
    double m_near;
    double m_far;
    bool m_bUseForcedNearFar;
    int m_viewport[4];
    double m_modelNear;
    double m_modelFar;
    bool m_bAdjustFrustum;
    double m_adjustedLeft;
    double m_adjustedRight;
    double m_adjustedTop;
    double m_adjustedBottom;
    CPlane m_leftFrustumPlane;
    CPlane m_rightFrustumPlane;
    CPlane m_topFrustumPlane;
    CPlane m_bottomFrustumPlane;
    CPlane m_nearFrustumPlane;
    CPlane m_farFrustumPlane;
    double m_xCenter;
    double m_yCenter;
    CUnitVector3d m_xvec;
    CUnitVector3d m_yvec;
    CUnitVector3d m_zvec;
    double m_width;
    double m_scale;
    double m_scale3;
    CMatrix4x4 m_projectionMatrix;
    CMatrix4x4 m_compositeMatrix;
    bool m_compositeDirty;
    CMatrix4x4 m_compositeInverse;
    bool m_compositeInverseDirty;
};
