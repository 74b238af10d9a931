/*
 * Builds small pieces of geometry, points a CPointRef at them, and checks that the reference still
 * yields the right position after the geometry moves, is saved and loaded, is edited
 * topologically, or is undone. CRefHolder plays the entity that owns a reference: it registers it,
 * forwards change events to it and logs the answers. The fixture creates and owns these holders
 * and unregisters them before the model goes. Several tests evaluate a reference with GetPoint
 * before the edit, because the last evaluated point is what remains once the geometry can no
 * longer be followed.
 */
#include "model/entity/pointref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cptrarray.h"
#include "geometry/tolerance.h"
#include "model/algorithms/faceclassifier.h"
#include "model/algorithms/facefinder.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/backreferencemanager.h"
#include "model/materials/modelimage.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace tavrel::geometry;
using kvtest::Bytes;

namespace
{

// A referrer as texts and dimensions are: it holds one reference, keeps it registered and hands it the
// events; undo snapshots carry the reference.
class CRefHolder : public CEntity
{
public:
    CRefHolder() = default;
    // Copies the reference but registers nothing, and leaves the answers behind. A clone used as a
    // snapshot therefore holds a reference without being listed as a referrer itself.
    CRefHolder(const CRefHolder& other) : CEntity(other), m_ref(other.m_ref) {}
    CEntity* Clone() const override { return new CRefHolder(*this); }
    // The live referrer's registration follows the reference it takes from the snapshot.
    void Swap(CEntity& other) override
    {
        CEntity::Swap(other);
        // Unregistering has to come before the exchange, because it works from the entities the
        // reference names at that moment. Done after std::swap, it would look for the incoming
        // entities and leave the old ones still listing this holder. The other object ends up with
        // the old reference and no registration.
        m_ref.RemoveBackReferences(this);
        std::swap(m_ref, static_cast<CRefHolder&>(other).m_ref);
        m_ref.AddBackReferences(this);
    }
    void OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data) override
    {
        // Forwards the event with this holder as the referrer and stores the answer. The arguments
        // change order on the way: the reference takes the kind before the entity.
        m_answers.push_back(m_ref.OnReferencedEntityChanged(this, kind, pEntity, data));
    }
    void AddBackReferences() override { m_ref.AddBackReferences(this); }
    void RemoveBackReferences() override { m_ref.RemoveBackReferences(this); }
    int GetEntityType() const override { return KVR_Text; }

    CPointRef m_ref;
    // One answer per event received, so comparing with a vector of a single true checks both that
    // the reference reacted and that it was told exactly once.
    std::vector<bool> m_answers;
};

// Compares each coordinate with an absolute tolerance of 1e-9. The checks are non-fatal, so all
// three coordinates are reported when a point is wrong.
void ExpectPoint(const CPoint3d& actual, const CPoint3d& expected)
{
    EXPECT_NEAR(actual.m_x, expected.m_x, 1e-9);
    EXPECT_NEAR(actual.m_y, expected.m_y, 1e-9);
    EXPECT_NEAR(actual.m_z, expected.m_z, 1e-9);
}

// The parameter type fixes the width at four bytes whatever literal is passed, which the expected
// records depend on. Le16 does the same for two bytes.
Bytes Le32(int32_t v)
{
    return kvtest::LittleEndian(v);
}

Bytes Le16(uint16_t v)
{
    return kvtest::LittleEndian(v);
}

// Each value takes eight bytes, so the stored point in a record is 24 bytes long.
Bytes Doubles(std::initializer_list<double> values)
{
    Bytes out;
    for (double v : values)
        kvtest::Append(out, kvtest::LittleEndian(v));
    return out;
}

// Joins the fields in the order given with no padding between them, so the argument list at a call
// reads as the record's layout.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        kvtest::Append(out, part);
    return out;
}

} // namespace

class PointRefTest : public TopologyTest
{
public:
    void TearDown() override
    {
        // Every holder made by Hold is unregistered before it is deleted; otherwise the back
        // references would keep pointers to freed objects. This runs ahead of the base class's
        // tear-down, while the model they are registered with still exists.
        for (CRefHolder* pHolder : m_holders)
        {
            pHolder->RemoveBackReferences();
            delete pHolder;
        }
        TopologyTest::TearDown();
    }

    // A referrer in the root component holding the reference, registered.
    CRefHolder* Hold(const CPointRef& ref)
    {
        // The holder gets the root as its parent but is not added to the root's entities, so the
        // fixture has to delete it. The reference is assigned before registering, since
        // registration goes by the entities it names.
        auto* pHolder = new CRefHolder;
        pHolder->SetParent(Root());
        pHolder->m_ref = ref;
        pHolder->AddBackReferences();
        m_holders.push_back(pHolder);
        return pHolder;
    }

    CComponentDefinition* Definition(const char16_t* pszName)
    {
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
        Root()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }

    // An instance in the root of a new definition holding one edge from a to b.
    CComponentInstance* InstanceWithEdge(const CPoint3d& a, const CPoint3d& b, CEdge*& pEdge)
    {
        // The edge belongs to the definition, not to the root, so its coordinates are in the
        // definition's space. A reference to it needs a path through the returned instance to give
        // a position in the model. Each call makes a new definition, and pEdge is an output only.
        CComponentDefinition* pDefinition = Definition(u"Part");
        pEdge = static_cast<CEdge*>(pDefinition->AddEntity(new CEdge(new CVertex(a), new CVertex(b), false)));
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        Root()->AddEntity(pInstance);
        return pInstance;
    }

    std::vector<CRefHolder*> m_holders;
};

// ---- evaluation

TEST_F(PointRefTest, EachKindEvaluatesAfterItsGeometryChanges)
{
    struct Case
    {
        const char* name;
        // Makes the reference, then edits the geometry; answers the point expected afterwards.
        std::function<CPoint3d(PointRefTest&, CPointRef&)> build;
    };
    // All cases run in one model, so geometry from earlier cases is still present in later ones.
    // Each starts with a fresh default reference, which the first case leaves untouched to show
    // that an empty reference evaluates to the origin.
    const Case cases[] = {
        {"none is the origin", [](PointRefTest&, CPointRef&) { return CPoint3d(0, 0, 0); }},
        {"plain",
         [](PointRefTest&, CPointRef& ref)
         {
             ref = CPointRef(CPoint3d(1, 2, 3));
             return CPoint3d(1, 2, 3);
         }},
        {"vertex follows its position",
         [](PointRefTest& t, CPointRef& ref)
         {
             CVertex* pVertex = t.Edge(CPoint3d(1, 1, 0), CPoint3d(0, 0, 0))->GetStart();
             ref = CPointRef(pVertex);
             pVertex->SetPosition(CPoint3d(2, 3, 4));
             return CPoint3d(2, 3, 4);
         }},
        {"edge t = 0.25 after lengthening",
         [](PointRefTest& t, CPointRef& ref)
         {
             CEdge* pEdge = t.Edge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
             ref = CPointRef(pEdge, CPoint3d(1, 0, 0));
             // On an edge the stored x is the fraction along it, not a coordinate: 1 of 4 gives
             // 0.25. After the end moves to x = 8 the same fraction gives 0.25 * 8 = 2.
             EXPECT_NEAR(ref.GetStoredPoint().m_x, 0.25, 1e-12);
             pEdge->GetEnd()->SetPosition(CPoint3d(8, 0, 0));
             return CPoint3d(2, 0, 0);
         }},
        {"edge midpoint",
         [](PointRefTest& t, CPointRef& ref)
         {
             CEdge* pEdge = t.Edge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
             ref = CPointRef(pEdge);
             // The midpoint is worked out from the current ends: halfway between (2, 2, 0) and (4,
             // 0, 0) is (3, 1, 0).
             pEdge->GetStart()->SetPosition(CPoint3d(2, 2, 0));
             return CPoint3d(3, 1, 0);
         }},
        {"construction point",
         [](PointRefTest& t, CPointRef& ref)
         {
             auto* pPoint = static_cast<CConstructionPoint*>(
                 t.Root()->AddEntity(new CConstructionPoint(CPoint3d(5, 6, 7))));
             ref = CPointRef(pPoint);
             return CPoint3d(5, 6, 7);
         }},
        {"construction line at its parameter",
         [](PointRefTest& t, CPointRef& ref)
         {
             auto* pLine = static_cast<CConstructionLine*>(
                 t.Root()->AddEntity(new CConstructionLine(CPoint3d(1, 0, 0), CPoint3d(1, 5, 0))));
             // The given point is off the line. It is projected onto the line x = 1, so (3, 2, 0)
             // becomes (1, 2, 0).
             ref = CPointRef(pLine, CPoint3d(3, 2, 0));
             return CPoint3d(1, 2, 0);
         }},
        {"face point after a quarter turn",
         [](PointRefTest& t, CPointRef& ref)
         {
             CFace* pFace = t.Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
             ref = CPointRef(pFace, CPoint3d(3, 0.5, 0));
             const CTransformation turn =
                 CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), std::numbers::pi / 2);
             for (int i = 0; i < 4; ++i)
             {
                 CVertex* pCorner = TopologyTest::Corner(pFace, i);
                 pCorner->SetPosition(turn * pCorner->GetPosition());
             }
             // Moving the corners one by one leaves the face with its old plane. It must be
             // recomputed before the reference is evaluated, as a face point is kept relative to
             // the face. The turn about the x axis takes (3, 0.5, 0) to (3, 0, 0.5).
             pFace->ComputePlane(nullptr, true);
             return turn * CPoint3d(3, 0.5, 0);
         }},
        {"arc centre",
         [](PointRefTest& t, CPointRef& ref)
         {
             std::vector<CEdge*> edges;
             CArcCurve* pArc = kvtest::BuildArc(2.0, 0.0, std::numbers::pi, 6, edges);
             for (CEdge* pEdge : edges)
                 t.Root()->AddEntity(pEdge);
             // The reference names the curve rather than one of its edges, and evaluates to the
             // centre, which lies on none of them. It also offers a plane whose normal agrees with
             // that of the arc.
             ref = CPointRef(pArc);
             EXPECT_TRUE(ref.HasPlane());
             EXPECT_NEAR(ref.GetPlane().GetNormal().Z(), pArc->GetArc().GetNormal().Z(), 1e-12);
             return CPoint3d(0, 0, 0);
         }},
        {"section point projected",
         [](PointRefTest& t, CPointRef& ref)
         {
             auto* pSection = static_cast<CSectionPlane*>(
                 t.Root()->AddEntity(new CSectionPlane(CPlane(CPoint3d(0, 0, 1), CUnitVector3d(0, 0, 1)))));
             // The point is dropped along the normal onto the plane z = 1, so its height of 9 is
             // lost and x and y remain.
             ref = CPointRef(pSection, CPoint3d(2, 3, 9));
             return CPoint3d(2, 3, 1);
         }},
        {"two crossing edges",
         [](PointRefTest& t, CPointRef& ref)
         {
             CEdge* pA = t.Edge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
             CEdge* pB = t.Edge(CPoint3d(1, -1, 0), CPoint3d(1, 1, 0));
             ref = CPointRef(pA, pB);
             return CPoint3d(1, 0, 0);
         }},
        {"an edge through a face",
         [](PointRefTest& t, CPointRef& ref)
         {
             CFace* pFace = t.Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
             CEdge* pEdge = t.Edge(CPoint3d(1, 1, 3), CPoint3d(1, 1, 5));
             // The edge runs from z = 3 to z = 5 and does not touch the face at z = 0. The
             // expected (1, 1, 0) is where its extended line meets the face's plane.
             ref = CPointRef(pFace, pEdge);
             return CPoint3d(1, 1, 0);
         }},
        {"parallel construction lines give the origin",
         [](PointRefTest& t, CPointRef& ref)
         {
             auto* pA = static_cast<CConstructionLine*>(
                 t.Root()->AddEntity(new CConstructionLine(CPoint3d(1, 1, 0), CPoint3d(2, 1, 0))));
             auto* pB = static_cast<CConstructionLine*>(
                 t.Root()->AddEntity(new CConstructionLine(CPoint3d(1, 3, 0), CPoint3d(2, 3, 0))));
             // The lines y = 1 and y = 3 do not meet, so there is no intersection to return. The
             // result is then the origin, with finite coordinates.
             ref = CPointRef(pA, pB);
             return CPoint3d(0, 0, 0);
         }},
        {"plain point inside a path",
         [](PointRefTest& t, CPointRef& ref)
         {
             CEdge* pEdge = nullptr;
             CComponentInstance* pInstance = t.InstanceWithEdge(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), pEdge);
             pInstance->SetTransform(CTransformation::Translation(CVector3d(10, 0, 0)));
             ref = CPointRef(CPoint3d(1, 2, 3));
             CInstancePath path;
             path.Push(pInstance);
             ref.SetPath(path);
             // Two shifts add up here: the plain point moves by 1 in z and the instance on the
             // path by 10 in x, so (1, 2, 3) evaluates to (11, 2, 4).
             ref.TransformPlainPoint(CTransformation::Translation(CVector3d(0, 0, 1)));
             return CPoint3d(11, 2, 4);
         }},
        {"edge point through an instance",
         [](PointRefTest& t, CPointRef& ref)
         {
             CEdge* pEdge = nullptr;
             CComponentInstance* pInstance = t.InstanceWithEdge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0), pEdge);
             ref = CPointRef(pEdge, CPoint3d(3, 0, 0));
             CInstancePath path;
             path.Push(pInstance);
             ref.SetPath(path);
             // The instance moves after the path was set, so the expected y of 5 shows that its
             // transformation is read at evaluation and not frozen into the reference.
             pInstance->SetTransform(CTransformation::Translation(CVector3d(0, 5, 0)));
             return CPoint3d(3, 5, 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPointRef ref;
        const CPoint3d expected = c.build(*this, ref);
        // GetPoint has to run before GetLastPoint is compared, since evaluation is what refreshes
        // the last point after the edit made in build.
        const CPoint3d p = ref.GetPoint();
        ExpectPoint(p, expected);
        ExpectPoint(ref.GetLastPoint(), expected);
        EXPECT_TRUE(std::isfinite(p.m_x) && std::isfinite(p.m_y) && std::isfinite(p.m_z));
    }
}

TEST_F(PointRefTest, WithoutLengthOrExtentTheGivenPointStaysPlain)
{
    // Nothing to divide by: the reference keeps the point as it was given, never a NaN.
    CEdge* pEdge = Edge(CPoint3d(1, 1, 1), CPoint3d(1, 1, 1));
    const CPointRef onEdge(pEdge, CPoint3d(1, 1, 1));
    EXPECT_EQ(onEdge.GetType(), kPointRefPlain);
    // onEdge is const, so a temporary copy is evaluated instead.
    ExpectPoint(CPointRef(onEdge).GetPoint(), CPoint3d(1, 1, 1));

    CFace* pFace = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
    // Puts the four corners at x = 0, 1, 2 and 3 on one line. The face then has no extent across
    // that line, and a relative coordinate in that direction would divide by zero.
    for (int i = 0; i < 4; ++i)
        Corner(pFace, i)->SetPosition(CPoint3d(i, 0, 0));
    CPointRef onFace(pFace, CPoint3d(2, 0, 0));
    EXPECT_EQ(onFace.GetType(), kPointRefPlain);
    ExpectPoint(onFace.GetPoint(), CPoint3d(2, 0, 0));
    CPoint3d relative;
    EXPECT_FALSE(GetFaceRelativePoint(pFace, CPoint3d(2, 0, 0), relative));
    // The output must hold finite numbers even when the call answers false.
    EXPECT_TRUE(std::isfinite(relative.m_x) && std::isfinite(relative.m_y));
}

TEST_F(PointRefTest, RaysAndPlanes)
{
    CEdge* pEdge = Edge(CPoint3d(0, 0, 0), CPoint3d(0, 4, 0));
    CPointRef onEdge(pEdge, CPoint3d(0, 1, 0));
    const CRay3d ray = onEdge.GetRay();
    ExpectPoint(ray.GetOrigin(), CPoint3d(0, 0, 0));
    EXPECT_NEAR(ray.GetDirection().Y(), 1.0, 1e-12);
    // GetPoint was not called on this reference, yet the last point is the referenced one. Asking
    // for the ray keeps it up to date too, although the ray itself starts at the edge's start.
    ExpectPoint(onEdge.GetLastPoint(), CPoint3d(0, 1, 0));
    EXPECT_FALSE(onEdge.HasPlane());

    CPointRef plain(CPoint3d(1, 2, 3));
    const CRay3d still = plain.GetRay();
    ExpectPoint(still.GetOrigin(), CPoint3d(1, 2, 3));
    // A plain point has no direction to offer, so the ray carries an invalid one. Callers have to
    // test IsValid before using it.
    EXPECT_FALSE(still.GetDirection().IsValid());

    CFace* pFace = Polygon({{0, 0, 2}, {4, 0, 2}, {4, 2, 2}, {0, 2, 2}});
    CPointRef onFace(pFace, CPoint3d(1, 1, 2));
    ASSERT_TRUE(onFace.HasPlane());
    // The point (7, 7, 2) is outside the face's outline but in its plane z = 2, so the distance is
    // 0: the plane is unbounded.
    EXPECT_NEAR(std::abs(onFace.GetPlane().SignedDistanceTo(CPoint3d(7, 7, 2))), 0.0, 1e-12);
}

// ---- file form

TEST_F(PointRefTest, WriteAsPlainStoresOnceThenTheRealKind)
{
    CVertex* pVertex = Edge(CPoint3d(1, 2, 3), CPoint3d(5, 5, 5))->GetStart();
    CPointRef ref(pVertex);
    // Evaluates first, so that the last point is (1, 2, 3) when the plain form is written from it.
    ref.GetPoint();
    ref.SetWriteAsPlain(true);
    const Bytes plain = kvtest::Store(
        [&](CArchive& ar)
        {
            // Enters the vertex in the archive's object table, where it gets index 1. The
            // reference then writes that two-byte index rather than a whole vertex record.
            ar.MapObject(pVertex);
            ar << ref;
        });
    // Storing clears the request, so the second store writes the real kind without any further
    // call.
    EXPECT_FALSE(ref.IsWriteAsPlain());
    // The fields are kind, version, stored point, first and second element, and the two path
    // counts: 4 + 4 + 24 + 2 + 2 + 4 + 4 = 44 bytes. In the plain form the point is filled and
    // both elements are null. In the vertex form the point is zero and the element is index 1.
    const Bytes expectedPlain =
        Concat({Le32(1), Le32(4), Doubles({1, 2, 3}), Le16(0), Le16(0), Le32(0), Le32(0)});
    EXPECT_EQ(plain, expectedPlain);

    const Bytes real = kvtest::Store(
        [&](CArchive& ar)
        {
            ar.MapObject(pVertex);
            ar << ref;
        });
    const Bytes expectedReal =
        Concat({Le32(2), Le32(4), Doubles({0, 0, 0}), Le16(1), Le16(0), Le32(0), Le32(0)});
    EXPECT_EQ(real, expectedReal);

    CPointRef back;
    kvtest::Load(real,
                 [&](CArchive& ar)
                 {
                     // Loading must map the same objects in the same order as storing, or the
                     // indices in the bytes would resolve to other entities.
                     ar.MapObject(pVertex);
                     ar >> back;
                 });
    EXPECT_EQ(back.GetType(), kPointRefVertex);
    EXPECT_EQ(back.GetEntity(), pVertex);
    ExpectPoint(back.GetPoint(), CPoint3d(1, 2, 3));
}

TEST_F(PointRefTest, IntersectionWithPathsRoundTrips)
{
    CEdge* pInner = nullptr;
    CComponentInstance* pInstance = InstanceWithEdge(CPoint3d(0, -1, 0), CPoint3d(0, 1, 0), pInner);
    pInstance->SetTransform(CTransformation::Translation(CVector3d(2, 0, 0)));
    CEdge* pOuter = Edge(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0));
    CPointRef ref(pOuter, pInner);
    CInstancePath path;
    path.Push(pInstance);
    // The second path belongs to the second element. The inner edge lies on x = 0 in its
    // definition and the instance shifts it to x = 2, where it crosses the outer edge. The outer
    // edge is in the root, so the first path stays empty.
    ref.SetPath2(path);
    ExpectPoint(ref.GetPoint(), CPoint3d(2, 0, 0));

    const Bytes bytes = kvtest::Store(
        [&](CArchive& ar)
        {
            ar.MapObject(pOuter);
            ar.MapObject(pInner);
            ar.MapObject(pInstance);
            ar << ref;
        });
    // The indices follow the mapping order: outer edge 1, inner edge 2, instance 3. The first path
    // has count 0 and no entries; the second has count 1, followed by its one instance.
    EXPECT_EQ(bytes,
              Concat({Le32(9), Le32(4), Doubles({0, 0, 0}), Le16(1), Le16(2), Le32(0), Le32(1), Le16(3)}));
    CPointRef back;
    kvtest::Load(bytes,
                 [&](CArchive& ar)
                 {
                     ar.MapObject(pOuter);
                     ar.MapObject(pInner);
                     ar.MapObject(pInstance);
                     ar >> back;
                 });
    EXPECT_EQ(back.GetElem2(), pInner);
    EXPECT_EQ(back.GetPath2().GetOutermost(), pInstance);
    ExpectPoint(back.GetPoint(), CPoint3d(2, 0, 0));
}

TEST_F(PointRefTest, HandBuiltEarlierVersionsRead)
{
    // Version 3: no second path follows the path, so the bytes end there.
    CEdge* pA = Edge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    CEdge* pB = Edge(CPoint3d(3, -1, 0), CPoint3d(3, 1, 0));
    const Bytes v3 = Concat({Le32(9), Le32(3), Doubles({0, 0, 0}), Le16(1), Le16(2), Le32(0)});
    CPointRef crossing;
    kvtest::Load(v3,
                 [&](CArchive& ar)
                 {
                     ar.MapObject(pA);
                     ar.MapObject(pB);
                     ar >> crossing;
                     // Checked while the archive is still open. The record is 40 bytes, so a
                     // reader that expected the second path's count would run past the end here.
                     EXPECT_EQ(ar.GetBytesLeft(), 0u);
                 });
    EXPECT_EQ(crossing.GetElem2(), pB);
    ExpectPoint(crossing.GetPoint(), CPoint3d(3, 0, 0));

    // Version 2: a face point's (x, y) were in the frame from the normal alone, at the first use's start.
    CFace* pFace = Polygon({{1, 1, 0}, {5, 1, 0}, {5, 3, 0}, {1, 3, 0}});
    const CPoint3d start = Corner(pFace, 0)->GetPosition();
    const CTransformation oldFrame(start, pFace->GetPlane().GetNormal());
    const CPoint3d model(4, 2.5, 0);
    // Writes the point as version 2 had it: its coordinates in a frame at the first corner with
    // axes derived from the normal. The point is on the face, so only x and y are needed. After
    // loading, the stored point must equal what GetFaceRelativePoint gives now, which proves the
    // conversion.
    const CPoint3d stored = oldFrame.GetInverse() * model;
    const Bytes v2 =
        Concat({Le32(7), Le32(2), Doubles({stored.m_x, stored.m_y, 0}), Le16(1), Le16(0), Le32(0)});
    CPointRef onFace;
    kvtest::Load(v2,
                 [&](CArchive& ar)
                 {
                     ar.MapObject(pFace);
                     ar >> onFace;
                 });
    EXPECT_EQ(onFace.GetType(), kPointRefFacePoint);
    ExpectPoint(onFace.GetStoredPoint(), GetFaceRelativePoint(pFace, model));
    ExpectPoint(onFace.GetPoint(), model);

    // Version 1: an image point's path named the image too, which is dropped.
    CEdge* pInnerEdge = nullptr;
    CComponentInstance* pOuter = InstanceWithEdge(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), pInnerEdge);
    auto* pImage = new CImage;
    // The element is index 2, the image. The path has two entries, the instance and then the image
    // again. After loading, the depth must be 1, with the instance alone left.
    const Bytes v1 =
        Concat({Le32(8), Le32(1), Doubles({0.5, 0.5, 0}), Le16(2), Le16(0), Le32(2), Le16(1), Le16(2)});
    CPointRef onImage;
    kvtest::Load(v1,
                 [&](CArchive& ar)
                 {
                     ar.MapObject(pOuter);
                     ar.MapObject(pImage);
                     ar >> onImage;
                     EXPECT_EQ(ar.GetBytesLeft(), 0u);
                 });
    EXPECT_EQ(onImage.GetEntity(), pImage);
    ASSERT_EQ(onImage.GetPath().GetDepth(), 1);
    EXPECT_EQ(onImage.GetPath().GetOutermost(), pOuter);
    // Without a definition the image has no size: the point stays where it was last seen.
    ExpectPoint(onImage.GetPoint(), CPoint3d(0, 0, 0));
    // The image was not added to the model, so the test frees it.
    delete pImage;
}

TEST_F(PointRefTest, LyingPathCountsAreRefused)
{
    // The record stops right after the count. A count of -1 is meaningless, and 1000 promises
    // entries the bytes do not hold. Both must make the load fail rather than give a reference
    // with a partial path.
    for (int32_t count : {-1, 1000})
    {
        SCOPED_TRACE(count);
        const Bytes bytes = Concat({Le32(1), Le32(4), Doubles({0, 0, 0}), Le16(0), Le16(0), Le32(count)});
        CPointRef ref;
        EXPECT_TRUE(kvtest::LoadFails(bytes, [&](CArchive& ar) { ar >> ref; }));
    }
}

// ---- following edits

TEST_F(PointRefTest, FollowsEdits)
{
    struct Case
    {
        const char* name;
        // Builds a held reference, evaluates it, then edits; answers the point expected afterwards and
        // the kind the reference has then.
        std::function<std::pair<CPoint3d, int>(PointRefTest&, CRefHolder*&)> run;
    };
    const Case cases[] = {
        {"an erased instance on the path makes a plain point",
         [](PointRefTest& t, CRefHolder*& pHolder)
         {
             CEdge* pEdge = nullptr;
             CComponentInstance* pInstance = t.InstanceWithEdge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), pEdge);
             pInstance->SetTransform(CTransformation::Translation(CVector3d(0, 0, 3)));
             CPointRef ref(pEdge);
             CInstancePath path;
             path.Push(pInstance);
             ref.SetPath(path);
             pHolder = t.Hold(ref);
             // Stores the last point before the erasure: the midpoint (1, 0, 0) raised by the
             // instance to (1, 0, 3). That is the position the plain point must keep once the path
             // is broken.
             pHolder->m_ref.GetPoint();
             t.Root()->EraseEntity(pInstance);
             EXPECT_EQ(pHolder->m_answers, std::vector<bool>{true});
             return std::make_pair(CPoint3d(1, 0, 3), int(kPointRefPlain));
         }},
        {"an unrelated erasure changes nothing",
         [](PointRefTest& t, CRefHolder*& pHolder)
         {
             CEdge* pEdge = t.Edge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
             pHolder = t.Hold(CPointRef(pEdge));
             CEdge* pOther = t.Edge(CPoint3d(5, 5, 5), CPoint3d(6, 6, 6));
             // The event is passed in by hand, because the holder is not registered with the other
             // edge and would not be told. The answer false means that the reference was not
             // concerned.
             EXPECT_FALSE(
                 pHolder->m_ref.OnReferencedEntityChanged(pHolder, kBackReferenceErased, pOther, nullptr));
             return std::make_pair(CPoint3d(1, 0, 0), int(kPointRefEdgeMidpoint));
         }},
        {"a merged vertex moves the reference",
         [](PointRefTest& t, CRefHolder*& pHolder)
         {
             CEdge* pA = t.Edge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
             CEdge* pB = t.Edge(CPoint3d(2, 0, 0), CPoint3d(2, 2, 0));
             CVertex* pGone = pA->GetEnd();
             CVertex* pSurvivor = pB->GetStart();
             pHolder = t.Hold(CPointRef(pGone));
             // The argument is the vertex that disappears. Moving the survivor afterwards shows
             // that the reference really follows it and did not just keep the old position.
             pSurvivor->Merge(pGone);
             EXPECT_EQ(pHolder->m_ref.GetEntity(), pSurvivor);
             pSurvivor->SetPosition(CPoint3d(2, 0, 1));
             return std::make_pair(CPoint3d(2, 0, 1), int(kPointRefVertex));
         }},
        {"reversing a face keeps the position",
         [](PointRefTest& t, CRefHolder*& pHolder)
         {
             CFace* pFace = t.Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
             pHolder = t.Hold(CPointRef(pFace, CPoint3d(3, 0.5, 0)));
             pHolder->m_ref.GetPoint();
             pFace->Reverse();
             EXPECT_EQ(pHolder->m_answers, std::vector<bool>{true});
             return std::make_pair(CPoint3d(3, 0.5, 0), int(kPointRefFacePoint));
         }},
        {"a split moves a face point strictly inside the new face",
         [](PointRefTest& t, CRefHolder*& pHolder)
         {
             CFace* pFace = t.Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
             pHolder = t.Hold(CPointRef(pFace, CPoint3d(3, 0.5, 0)));
             pHolder->m_ref.GetPoint();
             CEdge* pDiagonal = t.Edge(TopologyTest::Corner(pFace, 0), TopologyTest::Corner(pFace, 2));
             CFaceFinder finder(t.Root());
             EXPECT_TRUE(finder.FindFaces(pDiagonal, false));
             finder.AddFacesTo(t.Root());
             auto* pNow = static_cast<CFace*>(pHolder->m_ref.GetEntity());
             CFaceClassifier classifier(pNow);
             // The diagonal is at y = 1.5 for x = 3, so (3, 0.5) falls in the triangle below it.
             // Which face object covers that triangle is left to the split, so the test asks
             // whether the point is inside whatever face the reference now names.
             EXPECT_EQ(classifier.ClassifyProjected(CPoint3d(3, 0.5, 0)), int(FC_PT_INSIDE));
             return std::make_pair(CPoint3d(3, 0.5, 0), int(kPointRefFacePoint));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRefHolder* pHolder = nullptr;
        const auto [expected, kind] = c.run(*this, pHolder);
        ASSERT_NE(pHolder, nullptr);
        EXPECT_EQ(pHolder->m_ref.GetType(), kind);
        ExpectPoint(pHolder->m_ref.GetPoint(), expected);
        // Separates the cases in the undo history, so edits of one case do not share an operation
        // with the next.
        NextOperation();
    }
}

TEST_F(PointRefTest, SplitPiecesTakeAFacePointOnlyWhenStrictlyInside)
{
    // The old face and two pieces: left 0..2 and right 2..4 of a 4 x 2 rectangle.
    struct Case
    {
        const char* name;
        CPoint3d point;
        int event;
        int pieces;       // 1: the right piece alone, 2: both
        int expectedFace; // 0 old, 1 left, 2 right, -1 detached
    };
    // After a split the old face survives, so a point on the border or outside the new face stays
    // with it. After a replacement there is no old face to fall back on: a point strictly inside
    // neither of two pieces is detached. With a single piece no test is made, so (1, 1, 0) goes to
    // the right piece although it lies outside it.
    const Case cases[] = {
        {"split, inside the new face", {3, 1, 0}, CPointRef::kEventFaceSplit, 1, 2},
        {"split, on the new face's edge", {2, 1, 0}, CPointRef::kEventFaceSplit, 1, 0},
        {"split, outside the new face", {1, 1, 0}, CPointRef::kEventFaceSplit, 1, 0},
        {"pieces, inside the left", {1, 1, 0}, CPointRef::kEventFaceReplaced, 2, 1},
        {"pieces, inside the right", {3, 1, 0}, CPointRef::kEventFaceReplaced, 2, 2},
        {"pieces, on the shared edge", {2, 1, 0}, CPointRef::kEventFaceReplaced, 2, -1},
        {"a single piece takes it anyway", {1, 1, 0}, CPointRef::kEventFaceReplaced, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFace* pOld = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
        CFace* pLeft = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
        CFace* pRight = Polygon({{2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}});
        CRefHolder* pHolder = Hold(CPointRef(pOld, c.point));
        pHolder->m_ref.GetPoint();
        std::vector<CFace*> pieces =
            c.pieces == 1 ? std::vector<CFace*>{pRight} : std::vector<CFace*>{pLeft, pRight};
        // The argument's meaning depends on the event: one entity for a split, a pointer to the
        // vector of pieces for a replacement. The face is converted to CEntity* first, because a
        // void pointer must be turned back into the same type it came from.
        void* pArgument = c.event == CPointRef::kEventFaceSplit
                              ? static_cast<void*>(static_cast<CEntity*>(pRight))
                              : static_cast<void*>(&pieces);
        // A point no piece takes is let go of, and reported.
        testing::internal::CaptureStderr();
        // The answer is true in all seven cases, including those where the reference stays with
        // the old face.
        EXPECT_TRUE(pHolder->m_ref.OnReferencedEntityChanged(pHolder, c.event, pOld, pArgument));
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion `0'") != std::string::npos,
                  c.expectedFace < 0);
        CFace* const faces[] = {pOld, pLeft, pRight};
        if (c.expectedFace < 0)
        {
            EXPECT_EQ(pHolder->m_ref.GetType(), kPointRefPlain);
        }
        else
        {
            EXPECT_EQ(pHolder->m_ref.GetEntity(), faces[c.expectedFace]);
            EXPECT_EQ(pHolder->m_ref.GetType(), kPointRefFacePoint);
        }
        // Whatever happens to the reference, the position must not move. This holds for the
        // detached point as well, which uses the evaluation made before the event.
        ExpectPoint(pHolder->m_ref.GetPoint(), c.point);
        NextOperation();
    }
}

TEST_F(PointRefTest, UndoRestoresTheReferenceWithItsReferrer)
{
    CEdge* pEdge = Edge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
    CRefHolder* pHolder = Hold(CPointRef(pEdge));
    pHolder->m_ref.GetPoint();
    // Puts the detachment in an operation of its own. Undo then reverts that step and leaves the
    // creation of the edge in place.
    NextOperation();
    pHolder->m_ref.Detach(pHolder);
    EXPECT_EQ(pHolder->m_ref.GetType(), kPointRefPlain);
    m_pModel->GetUndoManager()->CommitOperation(3, true);
    m_pModel->GetUndoManager()->Undo();
    // The undo goes through CRefHolder::Swap, which brings back the reference from the snapshot
    // and registers the holder for it again.
    EXPECT_EQ(pHolder->m_ref.GetType(), kPointRefEdgeMidpoint);
    EXPECT_EQ(pHolder->m_ref.GetEntity(), pEdge);
    m_pModel->GetUndoManager()->StartOperation(20001);
}

TEST_F(PointRefTest, WrapInInstanceAndExplode)
{
    CEdge* pA = Edge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    CEdge* pB = Edge(CPoint3d(1, -1, 0), CPoint3d(1, 1, 0));
    CEdge* pC = Edge(CPoint3d(9, 9, 9), CPoint3d(9, 9, 8));
    CRefHolder* pCrossing = Hold(CPointRef(pA, pB));
    CRefHolder* pMid = Hold(CPointRef(pA));
    CRefHolder* pUnrelated = Hold(CPointRef(pC));

    CComponentDefinition* pDefinition = Definition(u"Wrapped");
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    Root()->AddEntity(pInstance);
    CEntitySet set;
    set.Add(pA);
    set.Add(pB);
    // Each reference is told about the wrapping, but the edges themselves are not moved into the
    // definition here. The set holds pA and pB, so the reference to pC must keep an empty path.
    for (CRefHolder* pHolder : {pCrossing, pMid, pUnrelated})
        pHolder->m_ref.WrapInInstance(pHolder, set, pInstance);
    // The second path gains the instance only where a second element exists.
    EXPECT_EQ(pCrossing->m_ref.GetPath().GetOutermost(), pInstance);
    EXPECT_EQ(pCrossing->m_ref.GetPath2().GetOutermost(), pInstance);
    EXPECT_EQ(pMid->m_ref.GetPath().GetOutermost(), pInstance);
    EXPECT_TRUE(pMid->m_ref.GetPath2().IsEmpty());
    EXPECT_TRUE(pUnrelated->m_ref.GetPath().IsEmpty());
    CBackReferenceManager* pBRM = m_pModel->GetBackReferenceManager();
    // Instances on a path are registered like the referenced entity, so that the referrer hears of
    // their erasure too.
    EXPECT_TRUE(pBRM->HasReference(pInstance, pMid));

    CEntitySet collected;
    // With false, the result has both elements but not the instance on their paths.
    pCrossing->m_ref.CollectEntities(collected, false);
    EXPECT_TRUE(collected.Contains(pA) && collected.Contains(pB) && !collected.Contains(pInstance));
    // The set holds neither edge, just the instance. An instance on the paths is enough for the
    // reference to count as contained.
    EXPECT_TRUE(pCrossing->m_ref.IsContainedIn(
        [&]
        {
            CEntitySet outer;
            outer.Add(pInstance);
            return outer;
        }()));

    // Exploding maps the entities to their copies and drops the instance.
    CEdge* pCopy = Edge(CPoint3d(0, 0, 0), CPoint3d(4, 0, 0));
    CMapPtrToPtr map;
    // The map stores untyped pointers, so key and value are converted to CEntity* first. A lookup
    // with a pointer of another type might not compare equal.
    map.SetAt(static_cast<CEntity*>(pA), static_cast<CEntity*>(pCopy));
    pMid->m_ref.OnInstanceExploded(pMid, pInstance, &map);
    EXPECT_TRUE(pMid->m_ref.GetPath().IsEmpty());
    EXPECT_EQ(pMid->m_ref.GetEntity(), pCopy);
    EXPECT_TRUE(pBRM->HasReference(pCopy, pMid));
}

TEST_F(PointRefTest, ValidityFixDetachesABrokenChain)
{
    CEdge* pEdge = nullptr;
    CComponentInstance* pInstance = InstanceWithEdge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), pEdge);
    CPointRef good(pEdge);
    CInstancePath path;
    path.Push(pInstance);
    good.SetPath(path);
    CRefHolder* pGood = Hold(good);
    EXPECT_TRUE(pGood->m_ref.CheckValidity(pGood, false, false));
    // A missing registration fails and is repaired.
    pGood->RemoveBackReferences();
    // The repairing call still answers false, since it reports what it found. The following call
    // confirms that the registration is back.
    EXPECT_FALSE(pGood->m_ref.CheckValidity(pGood, true, false));
    EXPECT_TRUE(pGood->m_ref.CheckValidity(pGood, false, false));

    // The entity lives in a definition, but this reference has no path to it.
    CRefHolder* pHolder = Hold(CPointRef(pEdge));
    // Gives the reference a last point, the midpoint (1, 0, 0) in the definition's own space,
    // which must survive the detachment below.
    pHolder->m_ref.GetPoint();
    EXPECT_FALSE(pHolder->m_ref.CheckValidity(pHolder, false, false));
    // Without the fix flag the problem is reported and the reference left as it was. The second
    // call, with the flag, turns it into a plain point.
    EXPECT_EQ(pHolder->m_ref.GetType(), kPointRefEdgeMidpoint);
    EXPECT_FALSE(pHolder->m_ref.CheckValidity(pHolder, true, false));
    EXPECT_EQ(pHolder->m_ref.GetType(), kPointRefPlain);
    ExpectPoint(pHolder->m_ref.GetPoint(), CPoint3d(1, 0, 0));
}
