// Camera paths: how a camera moves from a start camera to an end camera as t runs from 0 to 1 (eye,
// view direction, up vector, and the projection values in between). The linear path moves the eye
// straight and turns the view; the cubic path moves the eye along a Bezier curve looking along it; the
// helical path moves the eye on a helix about an axis, turning like an orbit.
#pragma once

#include "geometry/bezier3d.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/scenes/camera.h"

class CCameraPath
{
public:
    using CPoint3d = tavrel::geometry::CPoint3d;
    using CUnitVector3d = tavrel::geometry::CUnitVector3d;

    // Precomputes the turns of the view direction and of the up vector; read only afterwards.
    CCameraPath(const CCamera& from, const CCamera& to);
    virtual ~CCameraPath() = default;
    CCameraPath(const CCameraPath&) = delete;
    CCameraPath& operator=(const CCameraPath&) = delete;

    // The camera at t: the target at out's own eye-target distance along the direction.
    virtual void GetCamera(double t, CCamera& out) const;
    virtual CPoint3d GetEyePoint(double t) const;
    virtual CUnitVector3d GetDirection(double t) const;
    virtual CUnitVector3d GetUpVector(double t) const;

    // A new linear or helical path from the geometry of the two cameras (the caller owns it).
    static CCameraPath* Create(const CCamera& from, const CCamera& to);

protected:
    // v turned by angle (radians, right-handed) about an axis through the origin.
    static CUnitVector3d Rotated(const CUnitVector3d& v, const CUnitVector3d& axis, double angle);

    CCamera m_camera1;
    CCamera m_camera2;
    bool m_bRotateDirection;
    CUnitVector3d m_directionAxis;
    double m_directionAngle;
    bool m_bRotateUp;
    CUnitVector3d m_upAxis;
    double m_upAngle;
};

// The eye on a Bezier curve from the start eye to the end eye, looking along the curve.
class CCameraPathCubic : public CCameraPath
{
public:
    CCameraPathCubic(const CCamera& from, const CCamera& to);
    CPoint3d GetEyePoint(double t) const override;
    CUnitVector3d GetDirection(double t) const override;

private:
    tavrel::geometry::CBezier3d m_curve;
    bool m_bReversed;
};

// The eye on a helix about an axis (cylindrical coordinates interpolated linearly), the view turning
// about the axis; the linear path where no helix fits.
class CCameraPathHelical : public CCameraPath
{
public:
    CCameraPathHelical(const CCamera& from, const CCamera& to);
    CPoint3d GetEyePoint(double t) const override;
    CUnitVector3d GetDirection(double t) const override;

    bool IsHelix() const { return m_bHelix; }
    const CPoint3d& GetHelixCenter() const { return m_helixCenter; }
    const CUnitVector3d& GetHelixAxis() const { return m_zAxis; }

private:
    // The point of the interpolated cylindrical coordinates (r, theta, h) at t.
    CPoint3d GetInterpolatedPoint(const CPoint3d& a, const CPoint3d& b, double t) const;
    // Cylindrical coordinates (r, theta, h) of an eye looking along d, in the helix frame.
    CPoint3d Cylindrical(const CPoint3d& p, const CUnitVector3d& d) const;

    bool m_bHelix;
    bool m_bBisectorAxis;
    CPoint3d m_helixCenter;
    CUnitVector3d m_xAxis;
    CUnitVector3d m_yAxis;
    CUnitVector3d m_zAxis;
    CPoint3d m_eye1;
    CPoint3d m_eye2;
    double m_rollAngle;
    double m_tiltAngle;
    CUnitVector3d m_tiltAxis;
};
