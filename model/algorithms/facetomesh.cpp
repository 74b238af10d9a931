/*
 * Fills a polygon mesh with the triangles of one face and computes homogeneous texture coordinates
 * (u, v, q) for its front and back. A mapping holds, for each side, a transformation from space
 * into plane coordinates and a 3x3 matrix from there to UVQ; dividing by q gives UV. The mesh
 * builder sets up its mapping on construction, before the inherited tessellation runs.
 * PrepareVertices then clears a table from vertex records to mesh points, and each Vertex callback
 * looks its record up there, adds the point if needed and completes a triangle on every third
 * call. Values and normals are written only when a point first enters the mesh.
 */
#include "model/algorithms/facetomesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/cexception.h"
#include "geometry/polygonmesh.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/materials/exporttexturetable.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// The kernel's zero threshold for the homogeneous divisions of texture coordinates.
constexpr double uvq_divide_by_zero_tol = 1e-20;

CMaterial* SideMaterial(CFace* pFace, bool bFront)
{
    return bFront ? pFace->GetMaterial() : pFace->GetBackMaterial();
}

// Lifts a plane point to (x, y, 1) and returns the product undivided, so callers that want UV must
// divide by the third coordinate themselves.
CPoint3d Apply(const CMatrix3x3& m, double x, double y)
{
    CPoint3d p(x, y, 1.0);
    m.Transform(p);
    return p;
}

} // namespace

// ---- the mapping

CTransformation GetPlaneTransform(CFace* pFace, bool bFront)
{
    if (pFace == nullptr)
        return CTransformation();
    const CPlane& plane = pFace->GetPlane();
    CTransformation frame(plane.GetPoint(), plane.GetNormal());
    CMaterial* pMaterial = SideMaterial(pFace, bFront);
    const CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace);
    // A projection counts only when this side's material has a texture. Its frame sits at the
    // origin instead of on the face's plane, so it depends on the direction alone, and faces
    // projected along the same direction share one set of plane coordinates.
    if (pMaterial != nullptr && pMaterial->GetTexture() != nullptr && pCoords != nullptr)
    {
        const CFaceTextureSide& side = pCoords->GetSide(bFront);
        // A projected texture lies in the plane across its projection direction.
        if ((side.m_flags & CFaceTextureSide::kTextureProjected) != 0 && side.m_projection.IsNonZero())
            frame = CTransformation(CPoint3d(0.0, 0.0, 0.0), side.m_projection);
    }
    // The frame leads from plane coordinates into space; callers need the opposite direction,
    // where x and y lie in the plane and z can be dropped.
    return frame.GetInverse();
}

// Scales plane lengths to texture repeats: with an x scale of 24, a plane x of 12 becomes u = 0.5.
// Without a texture the default matrix is returned. Neither scale may be zero.
CMatrix3x3 GetTextureScaleMatrix(const CTexture* pTexture)
{
    CMatrix3x3 scale;
    if (pTexture != nullptr)
        scale.SetScale(1.0 / pTexture->GetXScale(), 1.0 / pTexture->GetYScale());
    return scale;
}

CMatrix3x3 GetUVMatrix(CFace* pFace, bool bFront, CMaterial* pFallback)
{
    if (pFace == nullptr)
        return CMatrix3x3();
    CMaterial* pMaterial = SideMaterial(pFace, bFront);
    // The fallback stands in only for a missing material. A side whose material has no texture
    // gets the default matrix below, even when a fallback was passed.
    if (pMaterial == nullptr)
        return GetTextureScaleMatrix(pFallback != nullptr ? pFallback->GetTexture() : nullptr);
    CTexture* pTexture = pMaterial->GetTexture();
    if (pTexture == nullptr)
        return CMatrix3x3();
    CMatrix3x3 placement;
    const CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace);
    if (pCoords != nullptr && (pCoords->GetSide(bFront).m_flags & CFaceTextureSide::kTexturePlaced) != 0)
        placement = pCoords->GetSide(bFront).m_inverse;
    return placement * GetTextureScaleMatrix(pTexture);
}

// A plane with a zero normal means "not computed yet"; GetUVQPlane tests for exactly that.
CFaceUVMapping::CFaceUVMapping()
{
    m_frontUVQPlane.Set(0.0, 0.0, 0.0, 0.0);
    m_backUVQPlane.Set(0.0, 0.0, 0.0, 0.0);
}

// Sets only the sides asked for; the other side keeps the transformation and matrix it had.
void CFaceUVMapping::ComputeMappings(CFace* pFace, bool bFront, bool bBack, CMaterial* pFallback)
{
    if (pFace == nullptr)
    {
        KV_ASSERT(0);
        return;
    }
    if (bFront)
    {
        m_frontTransform = GetPlaneTransform(pFace, true);
        m_frontMatrix = GetUVMatrix(pFace, true, pFallback);
    }
    if (bBack)
    {
        m_backTransform = GetPlaneTransform(pFace, false);
        m_backMatrix = GetUVMatrix(pFace, false, pFallback);
    }
}

// Like ComputeMappings, but the matrix of a side can come from the export table. nDefault is the
// 1-based table entry for sides not found there; 0 means there is no default.
void CFaceUVMapping::SetupMappings(CFace* pFace, bool bFront, bool bBack, const CExportTextureTable* pTable,
                                   int nDefault)
{
    if (pFace == nullptr)
    {
        AfxAssertFailedLine("model/facetomesh", __LINE__, "0");
        return;
    }
    for (const bool bSide : {true, false})
    {
        if (bSide ? !bFront : !bBack)
            continue;
        int index = 0;
        bool bAffine = true;
        CTexture* pTexture = nullptr;
        CMatrix3x3 placement;
        if (pTable != nullptr &&
            CExportTextureTable::GetFaceTexture(pFace, bSide, pTexture, placement, bAffine))
        {
            // Shifts the table position to 1-based, so a Find result of -1 becomes 0, the same
            // value a side without a texture has.
            index = pTable->Find(pTexture, placement, bAffine) + 1;
            if (index >= 1)
                bAffine = pTable->IsAffine(index);
        }
        else
        {
            bAffine = true;
        }
        CMatrix3x3 matrix;
        // Three cases: a non-affine table entry brings its own normalizing matrix, a side without
        // an entry takes the scale of the default texture, and everything else uses the face's own
        // matrix. The index is tested first because the table may be null when it is 0.
        if (index >= 1 && !bAffine)
            matrix = pTable->GetNormalizingMatrix(index);
        else if (index == 0 && nDefault != 0)
        {
            // Valid defaults run from 1 to the table's size: with three entries 3 is accepted,
            // while 4 is reported and leaves the matrix at its default.
            if (pTable != nullptr && (nDefault < 1 || nDefault > static_cast<int>(pTable->size())))
                AfxAssertFailedLine("model/facetomesh", __LINE__, "0");
            else if (pTable != nullptr)
                matrix = GetTextureScaleMatrix(pTable->GetTexture(nDefault));
        }
        else
            matrix = GetUVMatrix(pFace, bSide, nullptr);
        (bSide ? m_frontTransform : m_backTransform) = GetPlaneTransform(pFace, bSide);
        (bSide ? m_frontMatrix : m_backMatrix) = matrix;
    }
}

CTransformation CFaceUVMapping::GetTransform(bool bFront) const
{
    return bFront ? m_frontTransform : m_backTransform;
}

CMatrix3x3 CFaceUVMapping::GetMatrix(bool bFront) const
{
    return bFront ? m_frontMatrix : m_backMatrix;
}

// Takes a point in space; its plane z is dropped, so a point off the plane gets the coordinates of
// its foot on it.
CPoint3d CFaceUVMapping::GetUVQ(bool bFront, const CPoint3d& point) const
{
    const CPoint3d p = GetTransform(bFront) * point;
    return Apply(GetMatrix(bFront), p.m_x, p.m_y);
}

// The point is already in the side's plane coordinates, so only the matrix is applied.
CPoint3d CFaceUVMapping::GetUVQ(bool bFront, const CPoint2d& planePoint) const
{
    return Apply(GetMatrix(bFront), planePoint.x, planePoint.y);
}

// Divides by q: a UVQ of (2, 3, 2) gives UV (1, 1.5). The mapping must not give q = 0 at this
// point.
CPoint2d CFaceUVMapping::GetUV(bool bFront, const CPoint3d& point) const
{
    const CPoint3d uvq = GetUVQ(bFront, point);
    return CPoint2d(uvq.m_x / uvq.m_z, uvq.m_y / uvq.m_z);
}

CPoint2d CFaceUVMapping::GetUV(bool bFront, const CPoint2d& planePoint) const
{
    const CPoint3d uvq = GetUVQ(bFront, planePoint);
    return CPoint2d(uvq.m_x / uvq.m_z, uvq.m_y / uvq.m_z);
}

// Finds the plane that holds the images of all plane points (x, y, 1). The first call for a side
// fixes its plane, so the mappings have to be set before it.
const CPlane& CFaceUVMapping::GetUVQPlane(bool bFront)
{
    CPlane& plane = bFront ? m_frontUVQPlane : m_backUVQPlane;
    if (plane.m_a != 0.0 || plane.m_b != 0.0 || plane.m_c != 0.0)
        return plane;
    const CMatrix3x3& m = bFront ? m_frontMatrix : m_backMatrix;
    const CPoint3d q0 = Apply(m, 0.0, 0.0);
    const CPoint3d q1 = Apply(m, 1.0, 0.0);
    const CPoint3d q2 = Apply(m, 1.0, 1.0);
    const CPoint3d p4 = Apply(m, 0.0, 1.0);
    // Three corners of the unit square span the plane; the matrix is linear, so the fourth must
    // fall on it too, which the check below uses. The identity matrix gives normal (0, 0, 1) and
    // the plane z = 1.
    const CVector3d n = (q1 - q0).Cross(q2 - q0);
    const double length = n.Length();
    // Stands when the three images are collinear or coincide and the cross product is too short to
    // divide by. Its normal is not zero, so this result also counts as computed.
    plane.Set(0.0, 0.0, 1.0, 0.0);
    if (length >= uvq_divide_by_zero_tol)
    {
        const CVector3d u(n.m_x / length, n.m_y / length, n.m_z / length);
        plane.Set(u.m_x, u.m_y, u.m_z, -(u.m_x * q0.m_x + u.m_y * q0.m_y + u.m_z * q0.m_z));
    }
    if (!p4.IsOn(plane))
        AfxAssertFailedLine(__FILE__, __LINE__, "p4.IsOn(uvq_plane)");
    return plane;
}

// Inverts the division by q: among all multiples of (u, v, 1) it picks the one on the UVQ plane.
// For UV (0.5, 0.25) and the plane z = 1, the two lines are x = 0.5 and y = 0.25, and they meet at
// (0.5, 0.25, 1). If a cut fails, the zero point is returned.
CPoint3d CFaceUVMapping::UVToUVQ(bool bFront, const CPoint2d& uv)
{
    const CPlane& uvqPlane = GetUVQPlane(bFront);
    // All homogeneous points that project to u, and those that project to v.
    const CPlane A(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(-1.0, 0.0, uv.x));
    const CPlane B(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, -1.0, uv.y));
    CRay3d rayA;
    CRay3d rayB;
    if (!uvqPlane.Intersect(A, rayA) || !uvqPlane.Intersect(B, rayB))
    {
        KV_ASSERT(0);
        return CPoint3d(0.0, 0.0, 0.0);
    }
    CPoint3d uvq;
    if (!rayA.Intersect(rayB, uvq))
    {
        KV_ASSERT(0);
        return CPoint3d(0.0, 0.0, 0.0);
    }
    const CPoint2d back(uvq.m_x / uvq.m_z, uvq.m_y / uvq.m_z);
    const double dx = back.x - uv.x;
    const double dy = back.y - uv.y;
    // Written as a negated conjunction so that a NaN, which fails every comparison, is reported as
    // well.
    if (!(std::fabs(dx) <= g_lengthTolerance && std::fabs(dy) <= g_lengthTolerance &&
          dx * dx + dy * dy < g_lengthToleranceSquared))
        AfxAssertFailedLine(__FILE__, __LINE__, "CPoint2d(uvq.X()/uvq.Z(), uvq.Y()/uvq.Z()) == ptuv");
    return uvq;
}

// The result is in the side's plane coordinates with z = 0, not in space. The inverse matrix
// yields a multiple of (x, y, 1), hence the division by the third coordinate.
CPoint3d CFaceUVMapping::UVToPlanePoint(bool bFront, const CPoint2d& uv)
{
    CPoint3d uvw = UVToUVQ(bFront, uv);
    GetMatrix(bFront).GetInverse().Transform(uvw);
    if (!(std::fabs(uvw.m_z) > uvq_divide_by_zero_tol))
        AfxAssertFailedLine(__FILE__, __LINE__, "fabs(uvw[2]) > uvq_divide_by_zero_tol");
    return CPoint3d(uvw.m_x / uvw.m_z, uvw.m_y / uvw.m_z, 0.0);
}

// ---- the mesh builder

CFaceToMesh::CFaceToMesh(CFace* pFace, CPolygonMesh* pMesh)
    : CFaceTesselator(pFace), m_pMesh(pMesh), m_nTriangleVertices(0), m_triangle{0, 0, 0}, m_bEdgeFlag(true)
{
    const int flags = pMesh != nullptr ? pMesh->GetFlags() : 0;
    if (pFace != nullptr && (flags & (CPolygonMesh::kValues1 | CPolygonMesh::kValues2)) != 0)
        m_mapping.ComputeMappings(pFace, (flags & CPolygonMesh::kValues1) != 0,
                                  (flags & CPolygonMesh::kValues2) != 0, nullptr);
    ReserveMesh();
}

// Copies a finished mapping, so nothing is computed from the face's materials here.
CFaceToMesh::CFaceToMesh(CFace* pFace, CPolygonMesh* pMesh, const CFaceUVMapping& mapping)
    : CFaceTesselator(pFace), m_pMesh(pMesh), m_nTriangleVertices(0), m_triangle{0, 0, 0}, m_bEdgeFlag(true),
      m_mapping(mapping)
{
    ReserveMesh();
}

CFaceToMesh::CFaceToMesh(CFace* pFace, CPolygonMesh* pMesh, const CExportTextureTable* pTable, int nDefault)
    : CFaceTesselator(pFace), m_pMesh(pMesh), m_nTriangleVertices(0), m_triangle{0, 0, 0}, m_bEdgeFlag(true)
{
    const int flags = pMesh != nullptr ? pMesh->GetFlags() : 0;
    if (pFace != nullptr)
        m_mapping.SetupMappings(pFace, (flags & CPolygonMesh::kValues1) != 0,
                                (flags & CPolygonMesh::kValues2) != 0, pTable, nDefault);
    ReserveMesh();
}

// pMaterial serves as the fallback for sides that have no material of their own.
CFaceToMesh::CFaceToMesh(CFace* pFace, CPolygonMesh* pMesh, CMaterial* pMaterial)
    : CFaceTesselator(pFace), m_pMesh(pMesh), m_nTriangleVertices(0), m_triangle{0, 0, 0}, m_bEdgeFlag(true)
{
    const int flags = pMesh != nullptr ? pMesh->GetFlags() : 0;
    if (pFace != nullptr)
        m_mapping.ComputeMappings(pFace, (flags & CPolygonMesh::kValues1) != 0,
                                  (flags & CPolygonMesh::kValues2) != 0, pMaterial);
    ReserveMesh();
}

CFaceToMesh::~CFaceToMesh() = default;

void CFaceToMesh::ReserveMesh()
{
    if (m_pMesh == nullptr || m_pFace == nullptr)
        return;
    const int points = m_pFace->CountEdges();
    const int loops = m_pFace->CountLoops();
    // A polygon with n corners and h holes splits into n + 2h - 2 triangles: a square with a
    // square hole gives 8 + 2 - 2 = 8. The clamp covers faces without loops, where the formula is
    // negative. Points from openings or from Combine are not counted.
    m_pMesh->Reserve(std::max(0, points), std::max(0, points + 2 * (loops - 1) - 2));
}

void CFaceToMesh::Begin(unsigned int type)
{
    // Vertex groups corners by threes, which would misread a strip or a fan.
    if (type != platform::glu::kTriangles)
        AfxAssertFailedLine(__FILE__, __LINE__, "type == GL_TRIANGLES");
    m_nTriangleVertices = 0;
}

void CFaceToMesh::EdgeFlag(unsigned char flag)
{
    // Holds for every following vertex until GLU sends another flag.
    m_bEdgeFlag = flag != 0;
}

void CFaceToMesh::End() {}

// Looks the corner up by position, and the first one within the tolerance decides. Points that
// match no corner of the face, such as crossings made by Combine, get the plane normal.
CUnitVector3d CFaceToMesh::PointNormal(const CPoint3d& p) const
{
    const CUnitVector3d planeNormal = m_pFace->GetNormal();
    auto* pComponent = dynamic_cast<CComponent*>(m_pFace->GetParent());
    if (pComponent == nullptr)
        return planeNormal;
    for (int i = 0; i < m_pFace->CountLoops(); ++i)
    {
        CLoop* pLoop = m_pFace->GetLoop(i);
        CEdgeUse* pFirst = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
        CEdgeUse* pUse = pFirst;
        if (pUse == nullptr)
            continue;
        do
        {
            if (pUse->GetStart()->GetPosition().IsEqual(p, g_lengthTolerance))
            {
                const CUnitVector3d n = pComponent->GetVertexNormals()->ComputeNormal(pUse);
                return n.IsNonZero() ? n : planeNormal;
            }
            pUse = pUse->GetNext();
        } while (pUse != pFirst && pUse != nullptr);
    }
    return planeNormal;
}

void CFaceToMesh::PrepareVertices(bool bNormals)
{
    // Must come first: it sets the loop counts summed below.
    CFaceTesselator::PrepareVertices(bNormals);
    m_nRecords = 0;
    for (int i = 0; i < m_nLoops; ++i)
        m_nRecords += static_cast<size_t>(m_pLoopCounts[i]);
    // Small faces use the member array and avoid an allocation. Either way every entry starts at
    // 0, meaning "no mesh point yet", because point numbers of an earlier tessellation do not
    // belong to the new records.
    if (m_nRecords > kInlineRecords)
    {
        m_moreRecordPoints.assign(m_nRecords, 0);
        m_pRecordPoints = m_moreRecordPoints.data();
        return;
    }
    m_pRecordPoints = m_inlineRecordPoints;
    std::fill_n(m_pRecordPoints, m_nRecords, 0);
}

// Gives the table entry of a record, or null for one that is not in the face's own array, such as
// a record from Combine.
int* CFaceToMesh::RecordPoint(const double* pRecord)
{
    if (m_pVertexData == nullptr || m_pRecordPoints == nullptr)
        return nullptr;
    // Addresses as numbers: a record of another array compares with this one's bounds unordered.
    const auto address = reinterpret_cast<std::uintptr_t>(pRecord);
    const auto first = reinterpret_cast<std::uintptr_t>(m_pVertexData);
    if (address < first)
        return nullptr;
    // GLU hands back the addresses it was given, so one inside the array starts a record.
    const size_t offset = (address - first) / sizeof(double);
    // Records are 6 doubles long with normals and 3 without, so with normals an offset of 12 is
    // record 2. Addresses past the array give a k too large and are rejected below.
    const size_t k = HasNormals() ? offset / 6 : offset / 3;
    return k < m_nRecords ? m_pRecordPoints + k : nullptr;
}

void CFaceToMesh::Vertex(const double* pRecord)
{
    if (m_pMesh == nullptr)
        return;
    const CPoint3d p(pRecord[0], pRecord[1], pRecord[2]);
    // Read before AddPoint, so that the test further down can tell a new point from one the mesh
    // already had.
    const int before = m_pMesh->CountPoints();
    int* pKnown = RecordPoint(pRecord);
    // A corner shared by several triangles goes through AddPoint once; later calls reuse its
    // number. Numbers start at 1, which leaves 0 free for "none" and lets the sign carry the edge
    // flag.
    const int i = pKnown != nullptr && *pKnown != 0 ? *pKnown : m_pMesh->AddPoint(p);
    if (pKnown != nullptr)
        *pKnown = i;
    // A negative number marks the edge starting at this corner as interior. A square 1-2-3-4 cut
    // from 1 to 3 becomes (1, 2, -3) and (-1, 3, 4).
    const int s = m_bEdgeFlag ? i : -i;
    m_triangle[m_nTriangleVertices++] = s;
    if (m_nTriangleVertices == 3)
    {
        m_pMesh->AddPolygon(3, m_triangle);
        m_nTriangleVertices = 0;
    }
    // The point was there already, so its values and normal stay as they are.
    if (i <= before)
        return;
    const int flags = m_pMesh->GetFlags();
    if ((flags & CPolygonMesh::kValues1) != 0)
        m_pMesh->SetPointValue1(s, m_mapping.GetUVQ(true, p));
    if ((flags & CPolygonMesh::kValues2) != 0)
        m_pMesh->SetPointValue2(s, m_mapping.GetUVQ(false, p));
    if ((flags & CPolygonMesh::kNormals) != 0)
        m_pMesh->SetNormal(s, PointNormal(p));
}
