#pragma once

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

namespace tavrel::geometry
{

class CRay3d;
class CPlane;
class CBoundingBox3d;

// The affine transformation of the model: p′ = s·(M·p + t) for a point, v′ = s·(M·v) for a vector.
// A * B applies B first. The flags are hints kept by the setters; equality ignores them.
class CTransformation
{
public:
    CTransformation() { SetIdentity(); }
    // From a column-major 4×4 array: M(r, c) = a[4c + r], t = a[12..14], s = 1 / a[15].
    explicit CTransformation(const double a[16]);
    // The axes become the columns of M; the caller supplies orthonormal axes (rigid without a test).
    CTransformation(const CVector3d& xAxis, const CVector3d& yAxis, const CVector3d& zAxis,
                    const CPoint3d& origin);
    // The canonical frame of a z axis at an origin.
    CTransformation(const CPoint3d& origin, const CUnitVector3d& zAxis);

    void SetIdentity();
    void Set(const double a[16]);
    void Set(const float a[16]);
    double* GetMatrix(double a[16]) const;
    float* GetMatrix(float a[16]) const;
    void SetTranslation(const CVector3d& v);
    void SetTranslation(const CPoint3d& p);
    void SetScale(double s);
    void SetScale(double sx, double sy, double sz);
    // Right-handed rotation by angle (radians) about the line through p along axis.
    void SetRotation(const CPoint3d& p, const CUnitVector3d& axis, double angle);
    // Nine matrix entries row by row, the translation and the scale; returns the rigid flag.
    bool SetComponents(const double m9[9], const double t3[3], double s);

    static CTransformation Translation(const CVector3d& v);
    static CTransformation Translation(const CPoint3d& p);
    static CTransformation Rotation(const CPoint3d& p, const CUnitVector3d& axis, double angle);
    static CTransformation Scaling(double s);
    static CTransformation Scaling(double sx, double sy, double sz);
    static CTransformation Scaling(const CPoint3d& p, double s);
    static CTransformation Scaling(const CPoint3d& p, double sx, double sy, double sz);

    CUnitVector3d GetXAxis() const;
    CUnitVector3d GetYAxis() const;
    CUnitVector3d GetZAxis() const;
    CPoint3d GetOrigin() const;
    double GetXScale() const;
    double GetYScale() const;
    double GetZScale() const;
    CVector3d GetScales() const;
    double GetRotationAboutZAxis() const;
    bool IsMirrored() const;
    bool IsIdentityMatrix() const;
    bool IsIdentity() const;
    bool IsOrthonormal() const;
    bool AreAxesPerpendicular() const;
    bool IsValid() const;
    bool operator==(const CTransformation& T) const;
    bool operator!=(const CTransformation& T) const { return !(*this == T); }

    void Transform(CPoint3d& p) const;
    void Transform(CVector3d& v) const;
    void Transform(CUnitVector3d& u) const;
    // Returns the factor by which lengths along the ray change.
    double Transform(CRay3d& ray) const;
    // The plane a x + b y + c z + d = 0 onto its image; coefficients not normalised.
    void Transform(double plane[4]) const;
    void Transform(CPlane& plane) const;
    void Transform(CBoundingBox3d& box) const;

    bool InvertMatrix();
    void Invert();
    CTransformation GetInverse() const;
    bool Orthonormalize();
    void Normalize();
    bool CheckRigid();
    static CTransformation Interpolate(const CTransformation& A, const CTransformation& B, double t);

    double m_matrix[9];
    double m_translation[3];
    double m_scale;
    bool m_bIsIdentity;
    bool m_bIsRigid;

private:
    CVector3d Column(int c) const { return CVector3d(m_matrix[c], m_matrix[3 + c], m_matrix[6 + c]); }
    void SetColumn(int c, const CVector3d& v);
    CVector3d MultiplyMatrix(const CVector3d& v) const;
    template <typename T> void SetFromArray(const T a[16]);
    template <typename T> T* WriteArray(T a[16]) const;
};

CPoint3d operator*(const CTransformation& T, const CPoint3d& p);
CVector3d operator*(const CTransformation& T, const CVector3d& v);
CRay3d operator*(const CTransformation& T, const CRay3d& ray);
CPlane operator*(const CTransformation& T, const CPlane& plane);
CBoundingBox3d operator*(const CTransformation& T, const CBoundingBox3d& box);
CTransformation operator*(const CTransformation& A, const CTransformation& B);

} // namespace tavrel::geometry
