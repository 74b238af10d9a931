// CCamera: the viewpoint of the model: eye, target and up, perspective or parallel projection with
// its field of view or parallel height, an optional frame aspect ratio, a description, the image width
// behind focal lengths, and the 2D zoom-and-pan of the projected frame. Stored in four forms by file
// version.
#pragma once

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{
class CPlane;
class CTransformation;
} // namespace tavrel::geometry

class CCamera : public CObject
{
    DECLARE_SERIAL(CCamera)

public:
    using CPoint3d = tavrel::geometry::CPoint3d;
    using CUnitVector3d = tavrel::geometry::CUnitVector3d;

    CCamera();
    // The parallel height frames what the field of view shows at the target.
    CCamera(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& up);
    // The parallel height is the one at unit distance.
    CCamera(const CPoint3d& eye, const CUnitVector3d& direction, const CUnitVector3d& up);
    CCamera(const CCamera& other);
    CCamera& operator=(const CCamera& other);
    // Every field, through the viewpoint setter's repairs.
    void Copy(const CCamera& other);

    void Serialize(CArchive& ar) override;
    virtual int GetEntityType() const;

    // Viewpoint. The setters keep the target apart from the eye and the up vector perpendicular to the
    // view direction.
    bool SetEyeTargetUp(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& up);
    bool SetEyeDirectionUp(const CPoint3d& eye, const CUnitVector3d& direction, const CUnitVector3d& up);
    void Set(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& up, double nearDistance,
             double farDistance, bool bPerspective, double fov, double height);
    void Set(const CPoint3d& eye, const CUnitVector3d& direction, const CUnitVector3d& up,
             double nearDistance, double farDistance, bool bPerspective, double fov, double height);
    void SetTargetDistance(double distance);
    CUnitVector3d GetDirection() const;
    double GetTargetDistance() const;
    // Makes the up vector perpendicular to the view direction; false when it lay along the direction
    // (or was no direction at all) and the canonical up vector of the direction took its place.
    bool OrthogonalizeUp();
    void Transform(const tavrel::geometry::CTransformation& t);
    void Scale(double factor, const CPoint3d& center);
    void Scale(double factor);

    const CPoint3d& GetEye() const { return m_eye; }
    const CPoint3d& GetTarget() const { return m_target; }
    const CUnitVector3d& GetUp() const { return m_up; }

    // Projection.
    bool GetPerspective() const { return m_bPerspective; }
    // Leaving perspective, the parallel height becomes what the field of view showed at the target.
    void SetPerspective(bool bPerspective);
    double GetFOV() const { return m_fov; }
    void SetFOV(double fov) { m_fov = fov; }
    double GetHeight() const { return m_height; }
    void SetHeight(double height) { m_height = height; }
    double GetAspectRatio() const { return m_cameraAspectRatio; }
    void SetAspectRatio(double aspect) { m_cameraAspectRatio = aspect; }
    bool IsFOVHeight() const { return m_bFOVIsHeight; }
    void SetFOVIsHeight(bool bHeight) { m_bFOVIsHeight = bHeight; }
    bool IsFixedFOV() const { return m_bFixedFOV; }
    void SetFixedFOV(bool bFixed) { m_bFixedFOV = bFixed; }
    double GetNear() const { return m_near; }
    double GetFar() const { return m_far; }
    const CPoint3d& GetCenter() const { return m_center; }
    void SetCenter(const CPoint3d& center) { m_center = center; }
    const CString& GetDescription() const { return m_description; }
    void SetDescription(const CString& description) { m_description = description; }
    double GetImageWidth() const { return m_imageWidth; }
    void SetImageWidth(double width) { m_imageWidth = width; }

    // The vertical field of view in degrees for a viewport of width / height viewAspect.
    double GetVerticalFOV(double viewAspect) const;
    double FocalLengthToFOV(double focalLength) const;
    double FOVToFocalLength(double fov) const;
    void SetFocalLength(double focalLength);
    double GetFocalLength() const;
    // The viewing transformation (looking along -Z with +Y up) about the eye or the target; answers
    // the eye-target distance, or -1 with out untouched when the up vector lies along the view.
    double GetViewTransformation(tavrel::geometry::CTransformation* out, bool bAboutEye) const;
    // Whether the eye sees the positive side of a plane given in model space: the eye point's side in
    // perspective, the viewing direction in a parallel view. Every road that colours a face by its
    // side (frame, pick, hidden-line run) asks here, so that they cannot disagree. An eye in the
    // plane sees the face edge-on, where only its edges show: that counts as the back.
    bool SeesFrontOf(const tavrel::geometry::CPlane& plane) const;

    // 2D zoom and pan of the projected frame, in units where the frame spans -1 .. 1.
    bool Is2d() const { return m_b2d; }
    double Get2dScale() const { return m_2dScale; }
    double Get2dXCenter() const { return m_2dxCenter; }
    double Get2dYCenter() const { return m_2dyCenter; }
    void Set2d(bool b2d, double scale, double xCenter, double yCenter);
    void Set2dCenter(double xCenter, double yCenter);
    void Copy2dState(const CCamera& other);
    void Pan2d(double dx, double dy);
    // The frame point (px, py) stays where it is on screen.
    void Zoom2dAbout(double px, double py, double factor);
    // The window is centred on the frame point and scaled.
    void Zoom2dTo(double px, double py, double factor);
    bool Is2dIdentity() const;

    // Eyes, targets, up, projection, aspect, field of view and 2D state; not the distances, height,
    // centre, description, fixed flag or image width.
    bool IsEqual(const CCamera& other) const;
    bool IsValid() const;
    // Repairs a camera read from a file or handed to a view; true when nothing needed repair.
    bool MakeValid();

    // How an owner reads its camera: the inline form of file version 3000, or a camera object.
    void ReadCamera(CArchive& ar, bool bLegacy);
    void ReadLegacy(CArchive& ar);

private:
    void SetDefaults();
    // The canonical up vector of the view direction: +Y looking straight down, +Z for a level view.
    void UseCanonicalUp();

    CPoint3d m_eye;
    CPoint3d m_target;
    CUnitVector3d m_up;
    double m_near;
    double m_far;
    bool m_bPerspective;
    double m_fov;
    double m_height;
    double m_cameraAspectRatio;
    bool m_bFOVIsHeight;
    bool m_bFixedFOV;
    CPoint3d m_center;
    CString m_description;
    double m_imageWidth;
    bool m_b2d;
    double m_2dScale;
    double m_2dxCenter;
    double m_2dyCenter;
};
