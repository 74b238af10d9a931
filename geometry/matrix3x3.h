#pragma once

namespace tavrel::geometry
{

class CPoint3d;
class CMatrix4x4;

// The 2D homogeneous matrix of texture placement: maps (x, y, 1) to (u, v, q). Column-major: e[3c + r]
// is row r, column c; the last row (e[2], e[5], e[8]) is the projective row.
class CMatrix3x3
{
public:
    CMatrix3x3() { SetIdentity(); }
    explicit CMatrix3x3(const double e[9]);
    CMatrix3x3(const CMatrix3x3&) = default;
    CMatrix3x3& operator=(const CMatrix3x3& m) = default;

    double& operator[](int i) { return m_e[i]; }
    double operator[](int i) const { return m_e[i]; }

    void SetIdentity();
    void SetScale(double sx, double sy);
    // Counter-clockwise rotation of the plane.
    void SetRotation(double angle);
    void Transform(CPoint3d& p) const;
    static void Multiply(const double v[3], const CMatrix3x3& M, double out[3]);
    // R[3i + j] = Σ A[3i + k]·B[3k + j]: applying R applies A first, then B.
    static void Multiply(const CMatrix3x3& A, const CMatrix3x3& B, CMatrix3x3& R);

    bool IsEqual(const CMatrix3x3& m, double tol) const;
    bool IsAffine() const;
    bool IsProjective() const { return !IsAffine(); }
    bool IsIdentity() const;
    bool Normalize();
    bool SetFromMatrix4x4(const CMatrix4x4& m);
    CMatrix4x4& GetMatrix4x4(CMatrix4x4& out) const;
    // The adjugate into adj; returns the determinant.
    double GetAdjoint(CMatrix3x3& adj) const;
    // Never fails: a nearly singular matrix gives its adjugate, the inverse up to a factor.
    CMatrix3x3 GetInverse() const;
    void Invert() { *this = GetInverse(); }
    bool IsValid() const;

    double m_e[9];
};

CMatrix3x3 operator*(const CMatrix3x3& A, const CMatrix3x3& B);

// The matrix mapping the unit square corners to the quadrilateral x0, y0, ..., x3, y3: 0 affine,
// 1 projective, −1 degenerate.
int GetSquareToQuadMatrix(const double quad[8], CMatrix3x3& M);
// The matrix mapping the quadrilateral onto [uMin, uMax] × [vMin, vMax], up to a homogeneous factor.
int GetQuadToRectMatrix(double uMin, double vMin, double uMax, double vMax, const double quad[8],
                        CMatrix3x3& M);

// The 4×4 matrix of projection and model-view state; column-major: m[4c + r] is row r, column c.
class CMatrix4x4
{
public:
    CMatrix4x4() { SetIdentity(); }
    explicit CMatrix4x4(const double m[16]);
    CMatrix4x4(const CMatrix4x4&) = default;
    explicit CMatrix4x4(const CMatrix3x3& m);
    CMatrix4x4& operator=(const CMatrix4x4&) = default;

    double& operator[](int i) { return m_m[i]; }
    double operator[](int i) const { return m_m[i]; }

    void SetIdentity();
    void Transform(double v[4]) const;
    // Gauss–Jordan with partial pivoting; false (out the identity) for a zero pivot.
    bool GetInverse(CMatrix4x4& out) const;

    double m_m[16];
};

// R = A·B: applying R applies B first, then A.
CMatrix4x4 operator*(const CMatrix4x4& A, const CMatrix4x4& B);

} // namespace tavrel::geometry
