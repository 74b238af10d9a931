/*
 * Keeps, saves and moves the placement of a face's textures, with one record for the front and one
 * for the back. A side does its own matrix work, while the attribute owns both sides and its
 * setters call RecordChange before they write. Other code therefore changes a side through those
 * setters, or through the static SetSide and ClearSide, which also attach and remove the
 * attribute. The inverse is derived from the matrix and has to be renewed with it. TransformSides
 * needs the plane the face had before the move. Serialize also reads older schemas and works out
 * the flags they lack.
 */
#include "model/materials/facetexturecoords.h"

#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/entity/attributecontainer.h"
#include "model/root/geomarchive.h"
#include "model/topology/face.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

// The number has to match the highest schema step tested in Serialize; a new stored field needs
// both raised.
IMPLEMENT_SERIAL(CFaceTextureCoords, CAttribute, VERSIONABLE_SCHEMA | 4)

namespace
{

// A zero vector stands for no projection, which IsEmpty tests. Only z is cleared, so this counts
// on a default CUnitVector3d having x and y at zero.
CUnitVector3d ZeroDirection()
{
    CUnitVector3d u;
    u.m_z = 0.0;
    return u;
}

// The matrix taking a point to its coordinates in the plane's frame (x, y) and its signed distance (z).
CMatrix4x4 PlaneFrame(const CPlane& plane)
{
    CUnitVector3d x;
    CUnitVector3d y;
    // The axes follow from the normal alone, so a moved plane's axes need not be the old axes
    // carried along. CFaceTextureSide::Transform has to make up for that difference.
    GetPerpendicularAxes(CVector3d(plane.GetNormal().m_x, plane.GetNormal().m_y, plane.GetNormal().m_z), x,
                         y);
    // Each group of four is the image of one axis and the last is that of the origin. For the
    // plane z = 5, with normal (0, 0, 1) and d = -5, a point at height 7 gets 7 - 5 = 2 as its
    // third coordinate.
    const double m[16] = {x.m_x, y.m_x, plane.m_a, 0.0, x.m_y, y.m_y, plane.m_b, 0.0,
                          x.m_z, y.m_z, plane.m_c, 0.0, 0.0,   0.0,   plane.m_d, 1.0};
    return CMatrix4x4(m);
}

// The matrix has to be invertible; a singular one trips the assertion.
CMatrix4x4 Inverse(const CMatrix4x4& m)
{
    CMatrix4x4 inverse;
    const bool bInverted = m.GetInverse(inverse);
    KV_ASSERT(bInverted);
    return inverse;
}

} // namespace

CArchive& operator<<(CArchive& ar, const CTexturePointPair& pair)
{
    return ar << pair.first << pair.second;
}

// Reads in the order the writer used. The count check in Serialize relies on the size of a pair,
// so the two must change together.
CArchive& operator>>(CArchive& ar, CTexturePointPair& pair)
{
    return ar >> pair.first >> pair.second;
}

// ---- one side

CFaceTextureSide::CFaceTextureSide() : m_flags(0), m_projection(ZeroDirection()) {}

// The matrix and the point pairs are not looked at: a side that has them but neither a flag nor a
// direction still counts as empty.
bool CFaceTextureSide::IsEmpty() const
{
    return m_flags == 0 && !m_projection.IsNonZero();
}

// Matrix and direction are tested only when their flag is set, the corner and the pairs regardless
// of flags. The corner test is a negated comparison so that NaN fails it too.
bool CFaceTextureSide::IsValid() const
{
    if ((m_flags & kTexturePlaced) != 0 && !(m_matrix.IsValid() && m_inverse.IsValid()))
        return false;
    if ((m_flags & kTextureProjected) != 0 && !m_projection.IsValid())
        return false;
    // A zero (or tiny) homogeneous corner makes every texture coordinate infinite.
    if (!(std::fabs(m_matrix[8]) >= g_lengthToleranceSquared))
        return false;
    for (const CTexturePointPair& pair : m_pointPairs)
    {
        if (!pair.IsValid())
            return false;
    }
    return true;
}

// Point pairs are left out, so sides that differ only there compare equal. The inverse follows
// from the matrix and needs no test of its own.
bool CFaceTextureSide::operator==(const CFaceTextureSide& other) const
{
    return m_flags == other.m_flags && m_projection.IsEqual(other.m_projection, g_lengthTolerance) &&
           m_matrix.IsEqual(other.m_matrix, g_lengthTolerance);
}

// Replaces matrix and inverse together; a new m_matrix alone would leave texture coordinates being
// looked up by the old placement.
void CFaceTextureSide::SetMatrix(const CMatrix3x3& matrix, bool bPlaced)
{
    m_matrix = matrix;
    m_inverse = matrix.GetInverse();
    if (bPlaced)
        m_flags |= kTexturePlaced;
    else
        m_flags &= ~kTexturePlaced;
}

void CFaceTextureSide::ResetMatrix()
{
    SetMatrix(CMatrix3x3(), false);
}

// Clears the direction as well as the flag, because IsEmpty would still see a leftover direction
// as a side in use.
void CFaceTextureSide::ClearProjection()
{
    m_projection = ZeroDirection();
    m_flags &= ~kTextureProjected;
}

void CFaceTextureSide::Reset()
{
    m_flags = 0;
    m_matrix.SetIdentity();
    m_inverse.SetIdentity();
    m_projection = ZeroDirection();
    m_pointPairs.clear();
}

// A projected side is placed in the plane through the face's point that is perpendicular to the
// projection, not in the face's own plane. That plane is built from the old direction, so
// m_projection may be turned only at the end.
void CFaceTextureSide::Transform(const CTransformation& transform, const CPlane& plane)
{
    CPlane Q = plane;
    if ((m_flags & kTextureProjected) != 0 && m_projection.IsNonZero())
        Q.Set(plane.GetPoint(), m_projection);
    if ((m_flags & kTexturePlaced) != 0)
    {
        // Products apply from right to left: Y undoes the moved frame, then the move, then enters
        // the old frame. For a shift within the plane both frames have the same axes, and H is
        // just that shift seen in them.
        const CPlane movedQ = transform * Q;
        const CMatrix4x4 A = PlaneFrame(Q);
        const CMatrix4x4 B = PlaneFrame(movedQ);
        double c[16];
        transform.GetMatrix(c);
        const CMatrix4x4 C(c);
        // Y takes coordinates in the moved plane's frame back to the old plane's frame; H goes forward.
        const CMatrix4x4 Y = A * (Inverse(C) * Inverse(B));
        const CMatrix4x4 H = Inverse(Y);
        // The placement takes the texture into the face's plane: a point carried along keeps its
        // texture coordinates when the texture is carried from the old plane into the moved one.
        const CMatrix4x4 L = H * CMatrix4x4(m_matrix);
        CMatrix3x3 moved;
        moved.SetFromMatrix4x4(L);
        SetMatrix(moved, true);
        // The second point of a pair lies in the plane's frame, at height 0, and moves with H; the
        // first is left alone. Dividing by v[3] turns the homogeneous result back into a point.
        for (CTexturePointPair& pair : m_pointPairs)
        {
            double v[4] = {pair.second.x, pair.second.y, 0.0, 1.0};
            H.Transform(v);
            pair.second = CPoint2d(v[0] / v[3], v[1] / v[3]);
        }
    }
    if ((m_flags & kTextureProjected) != 0)
    {
        CVector3d direction(m_projection.m_x, m_projection.m_y, m_projection.m_z);
        transform.Transform(direction);
        m_projection = CUnitVector3d(direction);
    }
}

// ---- the attribute

CFaceTextureCoords::CFaceTextureCoords() = default;

CFaceTextureCoords::CFaceTextureCoords(const CFaceTextureCoords& other)
    : CEntityInherit(other), m_front(other.m_front), m_back(other.m_back)
{
}

CFaceTextureCoords::~CFaceTextureCoords() = default;

// The copy constructor takes the point pairs too, so they are emptied afterwards. The setters used
// for this record the change on the copy, not on this attribute.
CAttribute* CFaceTextureCoords::CloneAttribute() const
{
    auto* pCopy = new CFaceTextureCoords(*this);
    pCopy->ClearFrontPointPairs();
    pCopy->ClearBackPointPairs();
    return pCopy;
}

void CFaceTextureCoords::SwapOwn(CFaceTextureCoords& other)
{
    std::swap(m_front, other.m_front);
    std::swap(m_back, other.m_back);
}

CFaceTextureCoords* CFaceTextureCoords::Find(const CEntity* pEntity)
{
    if (pEntity == nullptr)
        return nullptr;
    return static_cast<CFaceTextureCoords*>(pEntity->GetAttributeOfType(KVR_FaceTextureCoords));
}

// A null side is ignored and does not clear anything; ClearSide does that. The attribute is made
// on first use.
void CFaceTextureCoords::SetSide(CEntity* pEntity, bool bFront, const CFaceTextureSide* pSide)
{
    if (pEntity == nullptr || pSide == nullptr)
        return;
    CFaceTextureCoords* pCoords = Find(pEntity);
    if (pCoords == nullptr)
    {
        pCoords = new CFaceTextureCoords;
        pEntity->AddAttribute(pCoords);
    }
    pCoords->SetSideRecord(bFront ? pCoords->m_front : pCoords->m_back, *pSide);
}

// The attribute goes once both sides are empty, so any pointer to it that a caller got from Find
// must not be used afterwards.
void CFaceTextureCoords::ClearSide(CEntity* pEntity, bool bFront)
{
    CFaceTextureCoords* pCoords = Find(pEntity);
    if (pCoords == nullptr)
        return;
    pCoords->ResetSide(bFront ? pCoords->m_front : pCoords->m_back);
    if (pCoords->IsEmpty())
        pEntity->RemoveAttribute(pCoords);
}

void CFaceTextureCoords::SetMatrix(CFaceTextureSide& side, const CMatrix3x3& matrix)
{
    RecordChange(true);
    side.SetMatrix(matrix, true);
}

// The new matrix stands on the right, so it acts on the texture's coordinates before the old
// placement does. A side that was only projected is not empty and becomes placed here.
int CFaceTextureCoords::MultiplyMatrix(CFaceTextureSide& side, const CMatrix3x3& matrix)
{
    if (side.IsEmpty() || matrix.IsIdentity())
        return 0;
    RecordChange(true);
    side.SetMatrix(side.m_matrix * matrix, true);
    return 1;
}

void CFaceTextureCoords::SetProjection(CFaceTextureSide& side, const CUnitVector3d& direction,
                                       bool bProjected)
{
    // A direction within tolerance and an unchanged flag record nothing; a change of the flag
    // alone still does.
    const bool bWasProjected = (side.m_flags & CFaceTextureSide::kTextureProjected) != 0;
    if (side.m_projection.IsEqual(direction, g_lengthTolerance) && bWasProjected == bProjected)
        return;
    RecordChange(true);
    side.m_projection = direction;
    if (bProjected)
        side.m_flags |= CFaceTextureSide::kTextureProjected;
    else
        side.m_flags &= ~CFaceTextureSide::kTextureProjected;
}

void CFaceTextureCoords::SetSideRecord(CFaceTextureSide& side, const CFaceTextureSide& value)
{
    RecordChange(true);
    side = value;
}

void CFaceTextureCoords::SetPointPairs(CFaceTextureSide& side, const std::vector<CTexturePointPair>& pairs)
{
    RecordChange(true);
    side.m_pointPairs = pairs;
}

void CFaceTextureCoords::ResetSide(CFaceTextureSide& side)
{
    RecordChange(true);
    side.Reset();
}

void CFaceTextureCoords::SwapFrontAndBack()
{
    RecordChange(true);
    std::swap(m_front, m_back);
}

// The direct parent is the attribute container and the face is the container's parent. The result
// is null when the owner is some other entity.
CFace* CFaceTextureCoords::GetFace() const
{
    auto* pContainer = DYNAMIC_DOWNCAST(CAttributeContainer, GetParent());
    KV_ASSERT(pContainer);
    if (pContainer == nullptr)
        return nullptr;
    return DYNAMIC_DOWNCAST(CFace, pContainer->GetParent());
}

// One recorded change covers both sides. Without any flag there is nothing to carry along, and the
// point pairs stay as they are too.
void CFaceTextureCoords::TransformSides(const CTransformation& transform, const CPlane& plane)
{
    if (m_front.m_flags == 0 && m_back.m_flags == 0)
        return;
    RecordChange(true);
    m_front.Transform(transform, plane);
    m_back.Transform(transform, plane);
}

void CFaceTextureCoords::Serialize(CArchive& ar)
{
    CAttribute::Serialize(ar);
    if (ar.IsStoring())
    {
        if (CVersionInfo::GetFileVersion() == KORVANTA3_0)
        {
            KV_ASSERT(0);
            return;
        }
        // The order written here is the order of the schema steps read below: front matrix, front
        // projection (1), back side (2), point pairs (3), flags (4). New data belongs at the end.
        ar << m_front.m_matrix << m_front.m_projection << m_back.m_matrix << m_back.m_projection;
        for (const CFaceTextureSide* pSide : {&m_front, &m_back})
        {
            ar << static_cast<LONG>(pSide->m_pointPairs.size());
            for (const CTexturePointPair& pair : pSide->m_pointPairs)
                ar << pair;
        }
        ar << static_cast<LONG>(m_front.m_flags) << static_cast<LONG>(m_back.m_flags);
        return;
    }
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CFaceTextureCoords));
    // Older records hold fewer fields, so both sides start from the reset state and whatever is
    // not read keeps it.
    m_front.Reset();
    m_back.Reset();
    ar >> m_front.m_matrix;
    if (nSchema >= 1)
        ar >> m_front.m_projection;
    if (nSchema >= 2)
        ar >> m_back.m_matrix >> m_back.m_projection;
    if (nSchema >= 3)
    {
        for (CFaceTextureSide* pSide : {&m_front, &m_back})
        {
            LONG count = 0;
            // The product is taken in 64 bits, since 67108864 pairs times 32 is already 2^31 and
            // would overflow a LONG. A count of 10 needs 320 bytes left.
            ar >> count;
            // Four doubles a pair: a count beyond what is left is a broken record, refused before
            // anything is reserved.
            if (count < 0 || static_cast<ULONGLONG>(count) * 32 > ar.GetBytesLeft())
                AfxThrowArchiveException(CArchiveException::endOfFile);
            pSide->m_pointPairs.clear();
            pSide->m_pointPairs.reserve(static_cast<size_t>(count));
            for (LONG i = 0; i < count; ++i)
            {
                CTexturePointPair pair;
                ar >> pair;
                pSide->m_pointPairs.push_back(pair);
            }
        }
    }
    // The inverses are not stored, so they have to be rebuilt before the side is used.
    m_front.m_inverse = m_front.m_matrix.GetInverse();
    m_back.m_inverse = m_back.m_matrix.GetInverse();
    if (nSchema >= 4)
    {
        LONG front = 0;
        LONG back = 0;
        ar >> front >> back;
        m_front.m_flags = static_cast<DWORD>(front);
        m_back.m_flags = static_cast<DWORD>(back);
        return;
    }
    // Before schema 4 the flags are inferred: a matrix other than the identity means placed, a
    // nonzero direction means projected.
    for (CFaceTextureSide* pSide : {&m_front, &m_back})
    {
        pSide->m_flags = 0;
        if (!pSide->m_matrix.IsIdentity())
            pSide->m_flags |= CFaceTextureSide::kTexturePlaced;
        if (pSide->m_projection.IsNonZero())
            pSide->m_flags |= CFaceTextureSide::kTextureProjected;
    }
}

// Mode 2 skips the check. Otherwise ReportValidityFix decides: if it returns false the sides stay
// untouched and the status is set, else only the invalid side is reset and the good one keeps its
// placement.
int CFaceTextureCoords::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode == 2)
        return 0;
    const bool bFrontValid = m_front.IsValid();
    const bool bBackValid = m_back.IsValid();
    if (bFrontValid && bBackValid)
        return 0;
    AppendToMessageLog(21776u, static_cast<LPCTSTR>(GetEntityDescription(this)));
    if (!ReportValidityFix(this, mode))
        return SetValidityStatus(this, 1, pStatuses);
    RecordChange(true);
    if (!bFrontValid)
        m_front.Reset();
    if (!bBackValid)
        m_back.Reset();
    return 0;
}
