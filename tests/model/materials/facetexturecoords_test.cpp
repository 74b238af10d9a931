/*
 * Checks the attribute that stores how a texture is placed on the front and back of a face. A side
 * holds a matrix with its inverse, a projection direction, point pairs and flags that say which
 * parts are in force. The tests attach the attribute to a square, change it through its setters or
 * through transformations, and compare the sides as well as what the current undo operation has
 * recorded. The last tests pass the attribute through an archive, with bytes it wrote itself and
 * with bytes laid out by hand for older schemas and for false counts. Comparing two sides ignores
 * their point pairs, so the tests check pairs separately.
 */
#include "model/materials/facetexturecoords.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/messagelog.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"
#include "tests/support/archivetesting.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/modeltesting.h"

using namespace tavrel::geometry;
using kvtest::Append;
using kvtest::Bytes;
using kvtest::LittleEndian;

namespace
{

class FaceTextureCoords : public TopologyTest
{
public:
    // A 2 by 2 square in z = 0, with corners anticlockwise seen from +z.
    CFace* Square() { return Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}); }

    // An affine placement: turned, scaled and shifted.
    static CMatrix3x3 Placement()
    {
        CMatrix3x3 rotation;
        rotation.SetRotation(0.3);
        CMatrix3x3 scale;
        scale.SetScale(2.0, 0.5);
        CMatrix3x3 m = rotation * scale;
        // Elements 6 and 7 are the shift in the last row. They are written after the product, so
        // the shift itself is neither turned nor scaled, and the third column stays (0, 0, 1),
        // which keeps the matrix affine.
        m[6] = 0.25;
        m[7] = -0.75;
        return m;
    }

    // The second point of a pair is its position in the face's plane, the part that has to follow
    // when the face moves.
    static CTexturePointPair Pair(double a, double b, double c, double d)
    {
        CTexturePointPair pair;
        pair.first = CPoint2d(a, b);
        pair.second = CPoint2d(c, d);
        return pair;
    }

    // Takes a point in space to the plane's own frame, drops the height, which is 0 for a point on
    // the plane, and applies m with a division by the homogeneous part. Callers pass a side's
    // inverse matrix, since the stored one leads from texture to plane.
    static CPoint2d UV(const CMatrix3x3& m, const CPlane& plane, const CPoint3d& p)
    {
        const CPoint3d local = CTransformation(plane.GetPoint(), plane.GetNormal()).GetInverse() * p;
        CPoint3d uvq(local.m_x, local.m_y, 1.0);
        m.Transform(uvq);
        return CPoint2d(uvq.m_x / uvq.m_z, uvq.m_y / uvq.m_z);
    }

    // Asks the undo manager on each call, so the answer belongs to the operation open at that
    // moment, not to one from before NextOperation.
    CUndoOperation* Operation() const { return m_pModel->GetUndoManager()->GetCurrentOperation(); }
};

void ExpectSameMatrix(const CMatrix3x3& a, const CMatrix3x3& b)
{
    // The index is added to the message, so a failure names the matrix element that differs.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << i;
}

} // namespace

TEST_F(FaceTextureCoords, SidesFindSetAndClear)
{
    CFace* pFace = Square();
    EXPECT_EQ(CFaceTextureCoords::Find(pFace), nullptr);
    EXPECT_EQ(CFaceTextureCoords::Find(nullptr), nullptr);

    CFaceTextureSide side;
    EXPECT_TRUE(side.IsEmpty());
    side.SetMatrix(Placement(), true);
    // The face has no attribute yet; setting a side creates one.
    CFaceTextureCoords::SetSide(pFace, false, &side);
    CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace);
    // A fatal check, because the lines below use the pointer.
    ASSERT_NE(pCoords, nullptr);
    EXPECT_EQ(pCoords->GetEntityType(), 50);
    EXPECT_EQ(pCoords->GetFace(), pFace);
    EXPECT_TRUE(pCoords->IsSideEmpty(true));
    EXPECT_EQ(pCoords->GetBack(), side);
    // SetMatrix has to keep the inverse in step with the matrix, as the inverse is what finds
    // texture coordinates for points of the plane.
    ExpectSameMatrix(pCoords->GetBack().m_inverse, Placement().GetInverse());

    // The placement now sits on the front and the back is empty, which the two clearing calls
    // below rely on.
    pCoords->SwapFrontAndBack();
    EXPECT_EQ(pCoords->GetFront(), side);
    EXPECT_TRUE(pCoords->IsSideEmpty(false));

    // Clearing the empty side keeps the attribute; clearing the last placed side removes it.
    CFaceTextureCoords::ClearSide(pFace, false);
    EXPECT_EQ(CFaceTextureCoords::Find(pFace), pCoords);
    CFaceTextureCoords::ClearSide(pFace, true);
    EXPECT_EQ(CFaceTextureCoords::Find(pFace), nullptr);
}

TEST_F(FaceTextureCoords, MatrixAndProjectionSettersRecordOnlyChanges)
{
    CFace* pFace = Square();
    CFaceTextureSide side;
    // Even an empty side makes the attribute exist, giving the setters something to work on.
    CFaceTextureCoords::SetSide(pFace, true, &side);
    CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace);
    // A new operation starts here so that records made while setting up don't count for the checks
    // that follow.
    NextOperation();

    EXPECT_EQ(pCoords->MultiplyFrontMatrix(Placement()), 0); // empty side
    pCoords->SetFrontProjection(CUnitVector3d(0, 0, 1), true);
    EXPECT_EQ(pCoords->GetFront().m_flags, CFaceTextureSide::kTextureProjected);
    NextOperation();
    // Repeating the same direction and multiplying by the identity leave the side as it was, so
    // neither may leave an undo record. The side is no longer empty at this point, so this 0 comes
    // from the identity and not from emptiness.
    pCoords->SetFrontProjection(CUnitVector3d(0, 0, 1), true);
    EXPECT_EQ(pCoords->MultiplyFrontMatrix(CMatrix3x3()), 0);
    EXPECT_FALSE(Operation()->HasRecord(pCoords));

    EXPECT_EQ(pCoords->MultiplyFrontMatrix(Placement()), 1);
    EXPECT_TRUE(Operation()->HasRecord(pCoords));
    // The projection contributes 0x2 and the matrix adds 0x1.
    EXPECT_EQ(pCoords->GetFront().m_flags, 0x3u);
    // The matrix was still the identity before the product, so the result equals the placement
    // whichever side it was multiplied from.
    ExpectSameMatrix(pCoords->GetFront().m_matrix, Placement());
    pCoords->SetFrontMatrix(CMatrix3x3());
    ExpectSameMatrix(pCoords->GetFront().m_inverse, CMatrix3x3());
}

TEST_F(FaceTextureCoords, TransformingCarriesThePlacementWithTheFace)
{
    CFace* pFace = Square();
    // TransformSides needs the plane from before the move. The attribute is transformed directly
    // here and the face stays put, so this copy serves for the calls below.
    const CPlane plane = pFace->GetPlane();
    auto* pCoords = new CFaceTextureCoords;
    pFace->AddAttribute(pCoords);
    pCoords->SetFrontMatrix(Placement());
    pCoords->SetFrontPointPairs({Pair(0.1, 0.2, 1.0, 1.5)});
    pCoords->SetBackProjection(CUnitVector3d(0, 0, 1), true);

    // The identity changes nothing.
    const CFaceTextureSide front = pCoords->GetFront();
    pCoords->TransformSides(CTransformation(), plane);
    EXPECT_EQ(pCoords->GetFront(), front);
    // Equality of sides says nothing about pairs, so the pair is compared by hand, with a
    // tolerance.
    EXPECT_NEAR(pCoords->GetFront().m_pointPairs[0].second.x, 1.0, 1e-9);
    EXPECT_NEAR(pCoords->GetFront().m_pointPairs[0].second.y, 1.5, 1e-9);

    // A point of the face keeps its texture coordinates when the face turns and moves (the placement
    // takes the texture into the plane, so the plane's points find theirs through its inverse).
    const CTransformation move = CTransformation::Translation(CVector3d(3, -1, 2)) *
                                 CTransformation::Rotation(CPoint3d(), CUnitVector3d(1, 1, 1), 0.7);
    const CPoint3d p(1.5, 0.5, 0.0);
    // The coordinates must be taken before TransformSides, which changes the inverse they are
    // computed with.
    const CPoint2d before = UV(pCoords->GetFront().m_inverse, plane, p);
    pCoords->TransformSides(move, plane);
    CPlane movedPlane = move * plane;
    const CPoint2d after = UV(pCoords->GetFront().m_inverse, movedPlane, move * p);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    // The pair's plane position follows the face as the point does.
    const CPoint3d pairPoint = CTransformation(plane.GetPoint(), plane.GetNormal()) * CPoint3d(1.0, 1.5, 0.0);
    // The expected position takes the pair from the old plane frame into space, moves it there and
    // brings it into the frame of the moved plane.
    const CPoint3d movedPair =
        CTransformation(movedPlane.GetPoint(), movedPlane.GetNormal()).GetInverse() * (move * pairPoint);
    EXPECT_NEAR(pCoords->GetFront().m_pointPairs[0].second.x, movedPair.m_x, 1e-9);
    EXPECT_NEAR(pCoords->GetFront().m_pointPairs[0].second.y, movedPair.m_y, 1e-9);

    // A uniform scaling keeps the projection a unit vector.
    pCoords->SetBackProjection(CUnitVector3d(0, 0, 1), true);
    pCoords->TransformSides(CTransformation::Scaling(2.0), plane);
    // Scaling (0, 0, 1) by 2 would give length 2; a result of 1 shows that the direction was
    // normalized again.
    EXPECT_NEAR(pCoords->GetBack().m_projection.Z(), 1.0, 1e-12);
    EXPECT_TRUE(pCoords->GetBack().m_projection.IsValid());
}

TEST_F(FaceTextureCoords, SidesWithoutFlagsAreNotTransformed)
{
    CFace* pFace = Square();
    auto* pCoords = new CFaceTextureCoords;
    pFace->AddAttribute(pCoords);
    // With false the direction is stored but its flag stays clear, so the side counts as placing
    // nothing. If it were transformed, the turn by 1 radian about z would bring x down to about
    // 0.54.
    pCoords->SetFrontProjection(CUnitVector3d(1, 0, 0), false);
    NextOperation();
    pCoords->TransformSides(CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), 1.0),
                            pFace->GetPlane());
    EXPECT_FALSE(Operation()->HasRecord(pCoords));
    EXPECT_NEAR(pCoords->GetFront().m_projection.X(), 1.0, 1e-12);

    // The face's own transformation goes through the attribute.
    pCoords->SetBackMatrix(Placement());
    NextOperation();
    pFace->Transform(CTransformation::Translation(CVector3d(0, 0, 5)));
    EXPECT_TRUE(Operation()->HasRecord(pCoords));
}

TEST_F(FaceTextureCoords, CopiesForOtherEntitiesDropPointPairsWhileSnapshotsKeepThem)
{
    CFace* pFace = Square();
    auto* pCoords = new CFaceTextureCoords;
    pFace->AddAttribute(pCoords);
    pCoords->SetFrontMatrix(Placement());
    pCoords->SetFrontPointPairs({Pair(0, 0, 1, 1), Pair(1, 0, 2, 1)});
    pCoords->SetBackPointPairs({Pair(0, 1, 0, 1)});

    // A clone is meant for another entity and loses its pairs, yet still compares equal to its
    // source because equality leaves pairs out.
    auto* pCopy = static_cast<CFaceTextureCoords*>(pCoords->CloneAttribute());
    EXPECT_TRUE(pCopy->GetFront().m_pointPairs.empty());
    EXPECT_TRUE(pCopy->GetBack().m_pointPairs.empty());
    EXPECT_EQ(pCopy->GetFront(), pCoords->GetFront());
    // The clone was not attached to any face, so the test disposes of it itself.
    pCopy->Erase();

    // Clearing the pairs gets an operation of its own, so that undoing takes back that step and
    // not the set-up.
    NextOperation();
    pCoords->ClearFrontPointPairs();
    m_pModel->GetUndoManager()->CommitOperation(3, true);
    m_pModel->GetUndoManager()->Undo();
    m_pModel->GetUndoManager()->StartOperation(20001);
    // The pairs return after the undo, so the copy kept for undo must hold them, unlike the clone
    // above.
    EXPECT_EQ(pCoords->GetFront().m_pointPairs.size(), 2u);
    EXPECT_EQ(pCoords->GetBack().m_pointPairs.size(), 1u);
}

TEST_F(FaceTextureCoords, ValidityAndItsRepair)
{
    CFace* pFace = Square();
    auto* pCoords = new CFaceTextureCoords;
    pFace->AddAttribute(pCoords);
    EXPECT_EQ(pCoords->CheckValidity(0, nullptr), 0);

    // A zero homogeneous corner is invalid even when the side places nothing.
    CFaceTextureSide broken;
    // Written straight into the matrix, past the setters, so the flags stay 0 and the side places
    // nothing.
    broken.m_matrix[8] = 0.0;
    EXPECT_FALSE(broken.IsValid());
    pCoords->SetBackSide(broken);
    CFaceTextureSide bad;
    // The direction is judged here with its flag set. With z forced to 0 it is no longer a unit
    // vector.
    bad.m_flags = CFaceTextureSide::kTextureProjected;
    bad.m_projection.m_z = 0.0;
    EXPECT_FALSE(bad.IsValid());
    CFaceTextureSide nan;
    // A single NaN coordinate in a pair is enough to make the side invalid.
    nan.m_pointPairs.push_back(Pair(NAN, 0, 0, 0));
    EXPECT_FALSE(nan.IsValid());

    // Emptied first, so the message looked for below must come from these checks.
    ClearMessageLog();
    CValidityStatusMap statuses;
    // Mode 0 counts the attribute once and enters it in the map under its own pointer.
    EXPECT_EQ(pCoords->CheckValidity(0, &statuses), 1);
    EXPECT_EQ(statuses[pCoords], 1);
    EXPECT_EQ(pCoords->CheckValidity(2, nullptr), 0);
    const CString log = GetMessageLog();
    EXPECT_NE(log.Find(MessageText(21776u, static_cast<LPCTSTR>(GetEntityDescription(pCoords)))), -1)
        << log.ToUTF8();

    EXPECT_EQ(pCoords->CheckValidity(1, nullptr), 0);
    EXPECT_TRUE(pCoords->GetBack().IsValid());
    // The zeroed corner must read 1 again, and the final mode 0 check then finds nothing wrong.
    EXPECT_EQ(pCoords->GetBack().m_matrix[8], 1.0);
    EXPECT_EQ(pCoords->CheckValidity(0, nullptr), 0);
}

TEST_F(FaceTextureCoords, StoredFormRoundTripsInEveryAttributeVersion)
{
    CFace* pFace = Square();
    auto* pCoords = new CFaceTextureCoords;
    pFace->AddAttribute(pCoords);
    pCoords->SetFrontMatrix(Placement());
    pCoords->SetFrontProjection(CUnitVector3d(0, 1, 1), true);
    pCoords->SetBackPointPairs({Pair(1, 2, 3, 4), Pair(5, 6, 7, 8)});
    // The back side keeps a direction that isn't in force. The stored flag words must carry that,
    // because a reader that derived flags from the direction would switch it on.
    pCoords->SetBackProjection(CUnitVector3d(1, 0, 0), false);

    for (int version : {KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        CVersionInfo::SetFileVersion(version);
        const Bytes bytes = kvtest::Store([&](CArchive& ar) { pCoords->Serialize(ar); });
        // Stored word, null container reference, 2 × (9 + 3) doubles, two counts, 2 pairs, two flag words.
        CFaceTextureCoords read;
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CFaceTextureCoords), 4}});
        kvtest::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetFront(), pCoords->GetFront()) << version;
        EXPECT_EQ(read.GetBack(), pCoords->GetBack()) << version;
        EXPECT_EQ(read.GetBack().m_pointPairs.size(), 2u);
        EXPECT_EQ(read.GetBack().m_pointPairs[1].second.y, 8.0);
        EXPECT_EQ(read.GetFront().m_flags, 0x3u);
        // The layout has nine matrix doubles per side and no inverse, so reading has to compute
        // it.
        ExpectSameMatrix(read.GetFront().m_inverse, Placement().GetInverse());
    }
}

namespace
{

// Appends the values as doubles of eight bytes in little-endian order, with no count in front; a
// count is appended separately where the layout has one.
void AppendDoubles(Bytes& bytes, std::initializer_list<double> values)
{
    for (double v : values)
        Append(bytes, LittleEndian(v));
}

// The array behind the list lives as long as the list itself, because the list is initialized
// directly from the braces.
const std::initializer_list<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

// Schemas 0 to 3 hold no flags, so they follow from the values. The front matrix gives 0x1 and its
// direction, from schema 1 on, adds 0x2. The back, from schema 2 on, has an identity matrix, which
// sets nothing, and a direction, which gives 0x2.
TEST_F(FaceTextureCoords, OlderSchemasDeriveTheirFlags)
{
    struct Case
    {
        UINT schema;
        DWORD frontFlags;
        DWORD backFlags;
    };
    const Case cases[] = {{0, 0x1, 0}, {1, 0x3, 0}, {2, 0x3, 0x2}, {3, 0x3, 0x2}};
    for (const Case& c : cases)
    {
        // Built from the record layout: the attribute's stored word, then the parts of the schema.
        Bytes bytes = LittleEndian<int32_t>(7);
        // Scales by 2 and shifts by 0.5, so element 0 of the inverse must come out as 1 / 2 = 0.5.
        AppendDoubles(bytes, {2, 0, 0, 0, 2, 0, 0.5, 0, 1});
        if (c.schema >= 1)
            AppendDoubles(bytes, {0, 0, 3});
        if (c.schema >= 2)
        {
            AppendDoubles(bytes, kIdentity);
            AppendDoubles(bytes, {0, 4, 0});
        }
        if (c.schema >= 3)
        {
            // The front has one pair of four doubles, then the back's count of 0 ends the record.
            Append(bytes, LittleEndian<int32_t>(1));
            AppendDoubles(bytes, {1, 2, 3, 4});
            Append(bytes, LittleEndian<int32_t>(0));
        }
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CFaceTextureCoords), c.schema}});
        CFaceTextureCoords read;
        bool bLeftOver = false;
        kvtest::Load(bytes,
                     [&](CArchive& ar)
                     {
                         read.Serialize(ar);
                         // Asked inside the callback, where the archive is at hand. Leftover bytes
                         // would mean that the reader skipped a part this schema has.
                         bLeftOver = ar.GetBytesLeft() != 0;
                     });
        EXPECT_FALSE(bLeftOver) << c.schema;
        EXPECT_EQ(read.m_nStoredWord, 7u);
        EXPECT_EQ(read.GetFront().m_flags, c.frontFlags) << c.schema;
        EXPECT_EQ(read.GetBack().m_flags, c.backFlags) << c.schema;
        EXPECT_EQ(read.GetFront().m_matrix[6], 0.5);
        EXPECT_EQ(read.GetFront().m_inverse[0], 0.5);
        if (c.schema >= 1)
        {
            // The stored direction (0, 0, 3) has length 3 and must be read as (0, 0, 1).
            EXPECT_EQ(read.GetFront().m_projection.Z(), 1.0); // normalised on reading
        }
        if (c.schema >= 3)
        {
            EXPECT_EQ(read.GetFront().m_pointPairs.size(), 1u);
        }
    }
}

// A count is checked against the bytes that remain. One pair takes 32 bytes and just 32 follow, so
// 2 is already too many; 0x7fffffff would ask for about 64 GiB, and -1 is no count at all.
TEST_F(FaceTextureCoords, ALyingPairCountIsRefusedBeforeAnythingIsReserved)
{
    for (int32_t count : {-1, 2, 0x7fffffff})
    {
        Bytes bytes = LittleEndian<int32_t>(0);
        AppendDoubles(bytes, kIdentity);
        AppendDoubles(bytes, {0, 0, 0});
        AppendDoubles(bytes, kIdentity);
        AppendDoubles(bytes, {0, 0, 0});
        Append(bytes, LittleEndian(count));
        AppendDoubles(bytes, {1, 2, 3, 4});
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CFaceTextureCoords), 3}});
        CFaceTextureCoords read;
        EXPECT_TRUE(kvtest::LoadFails(bytes, [&](CArchive& ar) { read.Serialize(ar); })) << count;
    }
}
