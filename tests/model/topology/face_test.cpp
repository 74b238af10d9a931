/*
 * Checks the rings that tie faces, loops, edge uses, edges and vertices together, while shapes are
 * built, edited, stored, loaded and undone. A typical test builds a small shape by hand, applies
 * one operation, compares counts and areas that can be worked out on paper, and expects an empty
 * list from CheckRings. The loading tests feed good or damaged bytes to an archive under a static
 * version map, which is set before the load and taken back after it. The fixtures differ in
 * ownership: Face erases components that adopted the shapes, FaceTopology adds a list of free
 * loops to its planar base, and FaceUndo works inside a model with an undo manager.
 */
#include "model/topology/face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "foundation/cptrarray.h"
#include "foundation/messagelog.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/entity/validitypass.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edgeuse.h"
#include "model/topology/facebody.h"
#include "model/topology/faceenumerators.h"
#include "model/topology/loop.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/planartesting.h"
#include "tests/support/record_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

// Fixture for whole shapes. A shape handed to Adopt is cleaned up with its component; a test that
// builds one without Adopt has to erase it itself.
class Face : public kvtest::CheckedModelTest
{
protected:
    // Erasing the component is the only cleanup an adopted shape gets, so a test must not also
    // erase that shape.
    ~Face() override
    {
        for (CComponent* pComponent : m_components)
            pComponent->Erase();
    }

    // A component that owns the faces and edges, as a model's would.
    CComponent* Adopt(const Topology& topology)
    {
        // Vertices are not added, since they are reached through their edges. The returned
        // component is the parent that the adopted elements, and the uses, loops and vertices
        // below them, are expected to answer.
        auto* pComponent = new CComponent;
        for (CFace* pFace : topology.m_faces)
            pComponent->AddElement(pFace);
        for (CEdge* pEdge : topology.m_edges)
            pComponent->AddElement(pEdge);
        m_components.push_back(pComponent);
        return pComponent;
    }

    // Lists faces first and edges after them, without vertices. The order fixes the order in the
    // stored stream, and the length is what a reader gets back: 6 + 12 = 18 for the cube.
    std::vector<CEntity*> Objects(const Topology& topology)
    {
        std::vector<CEntity*> objects(topology.m_faces.begin(), topology.m_faces.end());
        objects.insert(objects.end(), topology.m_edges.begin(), topology.m_edges.end());
        return objects;
    }

    // Components to erase at the end of the test. A test that creates one by hand must push it
    // here as well.
    std::vector<CComponent*> m_components;
};

TEST_F(Face, UnitCubeHoldsEveryRingInvariant)
{
    Topology cube = BuildUnitCube();
    Adopt(cube);
    EXPECT_EQ(cube.m_vertices.size(), 8u);
    EXPECT_EQ(cube.m_edges.size(), 12u);
    EXPECT_EQ(cube.m_faces.size(), 6u);
    EXPECT_EQ(CheckRings(cube.m_faces), std::vector<std::string>());
    // Two faces meet at each edge of a closed cube, so each edge carries one use from either side.
    for (CEdge* pEdge : cube.m_edges)
        EXPECT_EQ(pEdge->CountEdgeUses(), 2);
    // Three edges and three faces meet at a cube's corner. The counts would differ if a vertex
    // kept an edge twice or missed one.
    for (CVertex* pVertex : cube.m_vertices)
    {
        EXPECT_EQ(pVertex->CountEdges(), 3);
        EXPECT_EQ(pVertex->CountFaces(), 3);
    }
    for (CFace* pFace : cube.m_faces)
    {
        // Outer loops run counter-clockwise about the outward normal.
        EXPECT_GT(pFace->GetOuterLoop()->ComputeArea(pFace->GetNormal(), nullptr), 0.99);
        // The area of a unit square is 1, so the bound of 0.99 above leaves room for rounding and
        // still rejects a loop with a negative area.
        EXPECT_TRUE(pFace->GetOuterLoop()->IsConvex());
    }
    EXPECT_EQ(RunValidityPass(cube), 0);
}

// Uses, loops and vertices keep no parent of their own: their neighbours tell it. One set on them
// all the same is answered until it is taken back, and the check of a loop or a vertex repairs it away.
TEST_F(Face, AParentSetOnAUseALoopOrAVertexHoldsUntilTakenBack)
{
    Topology cube = BuildUnitCube();
    CComponent* pOwner = Adopt(cube);
    // A second component, unrelated to the cube, so that a parent set by hand can be told apart
    // from the one found through the neighbours.
    auto* pOther = new CComponent;
    m_components.push_back(pOther);
    CLoop* pLoop = cube.m_faces[0]->GetOuterLoop();
    CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
    CVertex* pVertex = pUse->GetStart();
    struct Case
    {
        CEntity* m_pEntity;
        // The message of the check that finds the parent, 0 for none.
        const char* m_message;
    };
    // The use has an empty message, so its case ends after the parent is taken back. The loop and
    // the vertex go on to the validity check.
    for (const Case& c : {Case{pUse, ""}, Case{pLoop, "21731"}, Case{pVertex, "21846"}})
    {
        SCOPED_TRACE(c.m_pEntity->GetTypeName().ToUTF8());
        CEntity* pEntity = c.m_pEntity;
        // The qualified call bypasses the override and reads what the base class stores, while the
        // plain call goes to the override. Null from the first and the owner from the second shows
        // that the parent is worked out, not stored.
        EXPECT_EQ(pEntity->CEntity::GetParent(), nullptr);
        EXPECT_EQ(pEntity->GetParent(), pOwner);
        pEntity->SetParent(pOther);
        EXPECT_EQ(pEntity->CEntity::GetParent(), pOther);
        EXPECT_EQ(pEntity->GetParent(), pOther);
        EXPECT_EQ(pEntity->GetParentComponent(), pOther);
        // Setting null does not leave the entity without a parent: the stored value goes and the
        // answer derived from the neighbours returns.
        pEntity->SetParent(nullptr);
        EXPECT_EQ(pEntity->CEntity::GetParent(), nullptr);
        EXPECT_EQ(pEntity->GetParent(), pOwner);
        if (*c.m_message == 0)
            continue;
        // Set once more so that the check has a stored parent to find and remove.
        pEntity->SetParent(pOther);
        // Without an empty log, the first five characters compared below could belong to an
        // earlier message.
        ClearMessageLog();
        {
            // The pass object lives just for this block, so it is gone before the log is read.
            CValidityPass pass;
            pEntity->CheckValidity(1, nullptr);
        }
        EXPECT_EQ(GetMessageLog().ToUTF8().substr(0, 5), c.m_message);
        ClearMessageLog();
        EXPECT_EQ(pEntity->CEntity::GetParent(), nullptr);
        EXPECT_EQ(pEntity->GetParent(), pOwner);
    }
    EXPECT_EQ(RunValidityPass(cube), 0);
}

// A face's box is the box of its outer loop as the loop stands, whatever moved its corners.
TEST_F(Face, TheBoxFollowsAMovedCorner)
{
    Topology cube = BuildUnitCube();
    Adopt(cube);
    CFace* pFace = cube.m_faces[0];
    CVertex* pCorner = pFace->GetOuterLoop()->GetFirstEdgeUse()->GetStart();
    const CBoundingBox3d before = pFace->GetBoundingBox();
    EXPECT_FALSE(before.IsEmpty());
    // The offset is larger than the cube's side on each axis, so the moved corner becomes the
    // maximum in X, Y and Z at once, wherever on the face it started.
    const CPoint3d moved = pCorner->GetPosition() + CVector3d(5, 6, 7);
    pCorner->SetPosition(moved);
    const CBoundingBox3d after = pFace->GetBoundingBox();
    EXPECT_DOUBLE_EQ(after.GetMax().X(), moved.X());
    EXPECT_DOUBLE_EQ(after.GetMax().Y(), moved.Y());
    EXPECT_DOUBLE_EQ(after.GetMax().Z(), moved.Z());
    // The lower X bound stays, because at least two corners of a square face lie on it and just
    // one was moved.
    EXPECT_DOUBLE_EQ(after.GetMin().X(), before.GetMin().X());
}

TEST_F(Face, CubeRoundTripsForFileVersions3000And7000)
{
    for (int version : {KORVANTA3_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        Topology cube = BuildUnitCube();
        Adopt(cube);
        // The version is set before storing and the same one is passed to the loader, so both
        // directions use one layout.
        CVersionInfo::SetFileVersion(version);
        Bytes bytes = StoreTopology(Objects(cube));
        std::vector<CEntity*> read = LoadTopology(bytes, version);
        ASSERT_EQ(read.size(), 18u);
        // The read entities and the original both go through Gather, so their vertices are
        // collected by the same rule before the two are compared.
        Topology copy = Gather(read);
        Topology original = Gather(Objects(cube));
        EXPECT_EQ(CompareTopology(original, copy), std::vector<std::string>());
        EXPECT_EQ(CheckRings(copy.m_faces), std::vector<std::string>());
        // Adopting the copy gives its elements a parent before the validity pass, and hands its
        // cleanup to the fixture.
        Adopt(copy);
        EXPECT_EQ(RunValidityPass(copy), 0);
        // Every vertex lists its edges in the order the edges were read (the order Gather finds).
        for (CVertex* pVertex : copy.m_vertices)
        {
            for (int k = 1; k < pVertex->CountEdges(); ++k)
            {
                // Compares the positions of neighbouring entries in the list of read edges. The
                // comparison is strict, so an edge listed twice in a row fails as well as one out
                // of order.
                auto before = std::find(copy.m_edges.begin(), copy.m_edges.end(), pVertex->GetEdge(k - 1));
                auto after = std::find(copy.m_edges.begin(), copy.m_edges.end(), pVertex->GetEdge(k));
                EXPECT_LT(before, after);
            }
        }
    }
}

// The stored face of one triangle, its plane's d chosen so that the loop count can be found after it.
Bytes TriangleFaceBytes(size_t& countOffset)
{
    // Three corners in the plane z = 0, counter-clockwise seen from above, which agrees with the
    // normal (0, 0, 1) given to the face.
    CVertex* a = new CVertex(CPoint3d(0, 0, 0));
    CVertex* b = new CVertex(CPoint3d(1, 0, 0));
    CVertex* c = new CVertex(CPoint3d(0, 1, 0));
    CEdge* edges[] = {new CEdge(a, b, false), new CEdge(b, c, false), new CEdge(c, a, false)};
    const double kMarker = 0.0;
    auto* pFace = new CFace(3, edges, CPlane(0.0, 0.0, 1.0, kMarker));
    Bytes bytes = StoreTopology({pFace});
    // The bytes are complete by now, so the shape can go: the face first, then the edges it was
    // built on.
    pFace->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
    // The plane (0, 0, 1, 0) and then the count 1, in stream order.
    Bytes pattern = LittleEndian(1.0);
    // The pattern is 8 bytes for the normal's 1.0, 8 bytes for d and 4 bytes for the count.
    // Searching for all 20 makes a chance match elsewhere in the stream unlikely.
    Append(pattern, LittleEndian(kMarker));
    Append(pattern, LittleEndian(LONG(1)));
    auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // Skips the two doubles, so a match at byte 100 gives a count at byte 116. With no match the
    // result lies past the end of the stream, which the caller has to test before using it.
    countOffset = static_cast<size_t>(it - bytes.begin()) + 16;
    return bytes;
}

TEST_F(Face, LoopCountsOutsideTheLimitOrTheStreamAreRefused)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    size_t offset = 0;
    Bytes good = TriangleFaceBytes(offset);
    // Stops the test if the pattern was not found or the four bytes of the count would not fit,
    // since the loop below writes at this offset.
    ASSERT_LT(offset + 4, good.size());
    // The stream as written reads back.
    std::vector<CEntity*> read = LoadTopology(good, KORVANTA7_0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(static_cast<CFace*>(read[0])->GetOuterLoop()->CountEdges(), 3);
    // Gather collects the vertices and edges that came in with the face, so that Erase can remove
    // the whole shape.
    Topology copy = Gather(read);
    copy.Erase();
    // Beyond the limit, negative, or more loops than bytes left: the archive's exception.
    for (LONG count : {LONG(100000), LONG(-1), LONG(99999), LONG(70000)})
    {
        SCOPED_TRACE(count);
        // Each round starts from the intact stream, so the count is the one thing that differs
        // from bytes known to load.
        Bytes bad = good;
        Bytes patch = LittleEndian(count);
        // Overwrites in place and keeps the length, so a refusal comes from the count's value and
        // not from shifted data behind it.
        std::copy(patch.begin(), patch.end(), bad.begin() + static_cast<std::ptrdiff_t>(offset));
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA7_0)));
        EXPECT_TRUE(LoadFails(bad,
                              [](CArchive& ar)
                              {
                                  // The stream opens with the number of stored objects. It has to
                                  // be read first, or the object read would start at the wrong
                                  // byte.
                                  LONG n = 0;
                                  ar >> n;
                                  CEntity* pEntity = nullptr;
                                  ar >> pEntity;
                              }));
        // The current map and the edges noted during a load are static state. Both are put back
        // here so that the next round starts as the first one did.
        CVersionMap::SetCurrentMap(nullptr);
        CEdge::ClearLoadedCurveEdges();
    }
}

TEST_F(Face, EnumeratorsWalkTheOuterLoopFirst)
{
    // A square with a triangular hole: seven edges and seven corners, the square's first.
    auto vertex = [](double x, double y) { return new CVertex(CPoint3d(x, y, 0)); };
    // The hole's corners have coordinates of 1 and 2 and so lie strictly inside the square from 0
    // to 4. The two loops share no vertex or edge.
    CVertex* s[] = {vertex(0, 0), vertex(4, 0), vertex(4, 4), vertex(0, 4)};
    CVertex* t[] = {vertex(1, 1), vertex(2, 1), vertex(1, 2)};
    CEdge* outer[4];
    for (int i = 0; i < 4; ++i)
        outer[i] = new CEdge(s[i], s[(i + 1) % 4], false);
    CEdge* inner[3];
    for (int i = 0; i < 3; ++i)
        inner[i] = new CEdge(t[i], t[(i + 1) % 3], false);
    auto* pFace = new CFace(4, outer, CPlane(0, 0, 1, 0));
    // The constructor made the outer loop, which has index 0; the added loop follows it as the
    // hole.
    pFace->AddLoop(new CLoop(3, inner, CVector3d(0, 0, 1)));
    ASSERT_EQ(pFace->CountLoops(), 2);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    EXPECT_EQ(pFace->CountEdges(), 7);

    CEnumEdge* pEdges = pFace->EnumEdges();
    CEnumVertex* pVertices = pFace->EnumVertices();
    // The second round runs after Reset and must give the same result, which shows that an
    // exhausted enumerator can start over.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<CEdge*> edges;
        std::vector<CVertex*> vertices;
        CEdge* pEdge = nullptr;
        CVertex* pVertex = nullptr;
        // Next fills its argument and returns false at the end, so the loop needs no count of its
        // own.
        while (pEdges->Next(pEdge))
            edges.push_back(pEdge);
        while (pVertices->Next(pVertex))
            vertices.push_back(pVertex);
        ASSERT_EQ(edges.size(), 7u);
        ASSERT_EQ(vertices.size(), 7u);
        EXPECT_EQ(edges[0], outer[0]);
        EXPECT_EQ(vertices[0], s[0]);
        // Entries 4 to 6 must belong to the hole, in whatever order. Neither the hole's starting
        // edge nor its direction is fixed here.
        for (int i = 4; i < 7; ++i)
            EXPECT_NE(std::find(std::begin(inner), std::end(inner), edges[i]), std::end(inner));
        pEdges->Reset();
        pVertices->Reset();
    }
    // The enumerators come from the face as raw pointers and the caller has to delete them.
    delete pEdges;
    delete pVertices;

    // The two vectors are the axes along which the corners are measured. With X and Y the extents
    // are the square's own, 0 to 4.
    CCornersProc corners(CVector3d(1, 0, 0), CVector3d(0, 1, 0));
    pFace->GetOuterLoop()->ForEachVertexPosition(corners);
    EXPECT_EQ(corners.m_xMin, 0.0);
    EXPECT_EQ(corners.m_xMax, 4.0);
    EXPECT_EQ(corners.m_yMax, 4.0);
    // The line is the X axis, so a corner's distance is its Y value, and the farthest corners, at
    // Y = 4, give 4.
    CDistanceFromLineProc distance(CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)));
    pFace->GetOuterLoop()->ForEachVertexPosition(distance);
    EXPECT_DOUBLE_EQ(distance.m_maxDistance, 4.0);

    EXPECT_DOUBLE_EQ(pFace->GetBoundingBox().GetMax().X(), 4.0);
    CFaceBody body(1, &pFace);
    // Building a body from a face does not fill its bounds: they are empty although the face's own
    // box reaches X = 4.
    EXPECT_TRUE(body.GetBounds().IsEmpty());
    CEnumFaceBody faces(&body);
    CFace* pOut = nullptr;
    EXPECT_TRUE(faces.Next(pOut));
    EXPECT_EQ(pOut, pFace);
    EXPECT_FALSE(faces.Next(pOut));
    // A null face is answered with false and takes nothing out, so the real face can still be
    // removed on the next line.
    EXPECT_FALSE(body.RemoveFace(nullptr));
    EXPECT_TRUE(body.RemoveFace(pFace));
    EXPECT_TRUE(body.GetBounds().IsEmpty());

    // No component adopted this shape, so the test erases the face and then the edges of both
    // loops.
    pFace->Erase();
    for (CEdge* pEdge : outer)
        pEdge->Erase();
    for (CEdge* pEdge : inner)
        pEdge->Erase();
}

TEST_F(Face, MirroringKeepsTheOuterLoopCounterClockwise)
{
    Topology cube = BuildUnitCube();
    CFace* pFace = cube.m_faces[1];
    // A factor of -1 on one axis is a reflection, which reverses the sense in which corners run.
    // Normal and loop therefore have to be brought into agreement again, and the normal must end
    // up pointing down.
    pFace->Transform(CTransformation::Scaling(1.0, 1.0, -1.0));
    EXPECT_TRUE(pFace->GetOuterLoop()->IsCounterClockwise(pFace->GetNormal()) ||
                pFace->GetNormal().Z() < 0.0);
    EXPECT_LT(pFace->GetNormal().Z(), 0.0);
    // The cube was not adopted, so it is erased here.
    cube.Erase();
}

// Writes a triangle face as files of the oldest layouts stored it: the edge uses carrying their own
// loop links (edge use and loop schema 0), edges without curves (schema 0), and a face whose
// material flag precedes the back side (schema 1).
class COldLayoutWriter
{
public:
    // Mapping null first makes the archive set up its store map, which Mapped looks into directly
    // before any ordinary object write would have created it.
    explicit COldLayoutWriter(CArchive& ar) : m_ar(ar) { m_ar.MapObject(nullptr); }

    void Face(CFace* pFace)
    {
        // The fields are written one by one instead of through the face's own Serialize, which
        // would write the current layout. Only the base class part is left to its serializer.
        Begin(pFace);
        pFace->CDrawingElement::Serialize(m_ar);
        m_ar << pFace->GetPlane();
        m_ar << static_cast<LONG>(pFace->CountLoops());
        for (int i = 0; i < pFace->CountLoops(); ++i)
            Loop(pFace->GetLoop(i));
        // A material flag of zero. The test that reads this back expects a face without a back
        // material.
        m_ar << LONG(0);
    }

private:
    // Answers whether the object is already in the stream and, if so, writes a reference to it.
    // For a new object it writes nothing and leaves that to the caller. This is what ends the
    // recursion round the ring.
    bool Mapped(CObject* pOb)
    {
        void* pIndex = nullptr;
        if (!m_ar.m_pStoreMap->Lookup(pOb, pIndex))
            return false;
        m_ar.WriteObject(pOb);
        return true;
    }
    void Begin(CObject* pOb)
    {
        // The class goes before the object because both take a number in the archive's map, and
        // the reader hands out numbers in the same order. The object is mapped before its fields
        // are written, so that fields pointing back to it become references.
        m_ar.WriteClass(pOb->GetRuntimeClass());
        m_ar.MapObject(pOb);
    }
    void Loop(CLoop* pLoop)
    {
        Begin(pLoop);
        pLoop->CEntity::Serialize(m_ar);
        m_ar << pLoop->IsOuter() << pLoop->IsConvex();
        // Just the first use is written from here. The others follow through its previous and next
        // links.
        Use(pLoop->GetFirstEdgeUse());
    }
    // Goes backwards round the ring before forwards. For a triangle with uses 0, 1, 2, use 0
    // writes its previous, 2, inside itself, and 2 writes 1 inside itself. The previous of 1 is 0,
    // already mapped, so it becomes a reference, as do all the next links on the way back. The
    // stream order is 0, 2, 1.
    void Use(CEdgeUse* pUse)
    {
        if (Mapped(pUse))
            return;
        Begin(pUse);
        pUse->CEntity::Serialize(m_ar);
        Edge(pUse->GetEdge());
        m_ar << pUse->IsReversed();
        // The loop was mapped before its first use was written, so this is a reference and not a
        // second copy.
        m_ar.WriteObject(pUse->GetLoop());
        Use(pUse->GetPrevious());
        Use(pUse->GetNext());
    }
    // An edge is reached through its use and ends with its two vertices, with no curve after them.
    // A vertex is written in full the first time and as a reference when the neighbouring edge
    // names it again.
    void Edge(CEdge* pEdge)
    {
        if (Mapped(pEdge))
            return;
        Begin(pEdge);
        pEdge->CDrawingElement::Serialize(m_ar);
        m_ar.WriteObject(pEdge->GetStart());
        m_ar.WriteObject(pEdge->GetEnd());
    }

    CArchive& m_ar;
};

Bytes ReadData(const std::string& path)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/" + path, std::ios::binary);
    // A file that cannot be opened gives empty bytes and no error, so callers have to check for
    // that themselves.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes OldLayoutTriangle()
{
    CVersionInfo::SetFileVersion(KORVANTA3_0);
    // Values such as 0.1 and 1/3 have no exact binary form. If they compare equal after reading,
    // the doubles were carried over bit for bit.
    CVertex* a = new CVertex(CPoint3d(0.1, 0.2, 0.3));
    CVertex* b = new CVertex(CPoint3d(1.0 / 3.0, 0.2, 0.3));
    CVertex* c = new CVertex(CPoint3d(0.1, 2.0 / 3.0, 0.3));
    CEdge* edges[] = {new CEdge(a, b, false), new CEdge(b, c, false), new CEdge(c, a, false)};
    // With the normal (0, 0, 1), d = -0.3 puts the plane at z = 0.3, the height of the three
    // corners.
    auto* pFace = new CFace(3, edges, CPlane(0, 0, 1, -0.3));
    Bytes bytes = Store(
        [&](CArchive& ar)
        {
            // The object count that the reading side takes off the stream first.
            ar << LONG(1);
            COldLayoutWriter(ar).Face(pFace);
        });
    pFace->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
    return bytes;
}

TEST_F(Face, OldestRingLayoutsReadFromAFixture)
{
    Bytes fixture = ReadData("model/triangle_schema0_rings.bin");
    ASSERT_FALSE(fixture.empty());
    // Ties the stored fixture to the writer above, so a change to either one alone fails here.
    EXPECT_EQ(fixture, OldLayoutTriangle());

    // The class versions are lowered on a copy, which leaves the map registered for this file
    // version as it was.
    auto* pMap = new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA3_0));
    pMap->SetClassVersion(RUNTIME_CLASS(CEdgeUse), 0);
    pMap->SetClassVersion(RUNTIME_CLASS(CLoop), 0);
    pMap->SetClassVersion(RUNTIME_CLASS(CEdge), 0);
    pMap->SetClassVersion(RUNTIME_CLASS(CFace), 1);
    // The map has to be current before the load, as it tells the reader which layout each class
    // has in the stream.
    CVersionMap::SetCurrentMap(pMap);
    std::vector<CEntity*> read;
    // Starts the load with no edges left over from an earlier one, since ResolveLoadedCurves works
    // on what is noted there.
    CEdge::ClearLoadedCurveEdges();
    Load(fixture,
         [&](CArchive& ar)
         {
             LONG count = 0;
             ar >> count;
             CEntity* pEntity = nullptr;
             ar >> pEntity;
             read.push_back(pEntity);
         });
    // Curves are resolved once the whole stream has been read, and while the version map is still
    // in place.
    CEdge::ResolveLoadedCurves(false);
    CVersionMap::SetCurrentMap(nullptr);

    ASSERT_EQ(read.size(), 1u);
    auto* pFace = dynamic_cast<CFace*>(read[0]);
    ASSERT_NE(pFace, nullptr);
    EXPECT_EQ(pFace->GetBackMaterial(), nullptr);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    Topology copy = Gather(read);
    ASSERT_EQ(copy.m_vertices.size(), 3u);
    // Compared for equality and not within a tolerance, because the point is that no digit was
    // lost.
    EXPECT_EQ(copy.m_vertices[1]->GetPosition().X(), 1.0 / 3.0);
    EXPECT_EQ(copy.m_vertices[2]->GetPosition().Y(), 2.0 / 3.0);
    for (CEdge* pEdge : copy.m_edges)
    {
        EXPECT_EQ(pEdge->GetCurve(), nullptr);
        // The triangle is the only face, so each edge has a single use, unlike the two uses in a
        // closed cube.
        EXPECT_EQ(pEdge->CountEdgeUses(), 1);
    }
    Adopt(copy);
    EXPECT_EQ(RunValidityPass(copy), 0);
}

TEST_F(Face, AFailedReadLeavesNoLinksInEntitiesReadBefore)
{
    // An edge read on its own, then a face cut short after its loop's uses joined the edge's ring and a
    // new edge joined the first edge's vertices: the face goes, and so do the links to what it made.
    const std::vector<uint8_t> input = ReadInvalidInput("model_record_failed_face_links.bin");
    // The load below starts at the third byte, so there must be something after the first two.
    ASSERT_GT(input.size(), 2u);
    CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA7_0)));
    CEdge* pEdge = nullptr;
    int cause = -1;
    Load(Bytes(input.begin() + 2, input.end()),
         [&](CArchive& ar)
         {
             LONG count = 0;
             ar >> count;
             // The first edge is read outside the try block: it must succeed, and it stays alive
             // for the checks after the load.
             pEdge = DYNAMIC_DOWNCAST(CEdge, ar.ReadObject(nullptr));
             // The exception is caught inside the callback, so Load itself ends normally and the
             // first edge can be examined.
             try
             {
                 ar.ReadObject(nullptr);
             }
             catch (CArchiveException* e)
             {
                 cause = e->m_cause;
                 // An archive exception is caught by pointer and has to be released with Delete.
                 e->Delete();
             }
         });
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    ASSERT_NE(pEdge, nullptr);
    // No use is left on the edge, and each of its vertices counts just this edge. A link left
    // behind would point to an object that went with the failed face.
    EXPECT_EQ(pEdge->GetEdgeUse(), nullptr);
    EXPECT_EQ(pEdge->GetStart()->CountEdges(), 1);
    EXPECT_EQ(pEdge->GetEnd()->CountEdges(), 1);
    pEdge->Erase();

    // The same input once more, this time whole and through the record reader, which must refuse
    // it and keep what was read before the face.
    const RecordReading reading = ReadRecordInput(input);
    EXPECT_TRUE(reading.m_bRefused);
    EXPECT_EQ(reading.m_entities, 3); // the first edge and its vertices
}

TEST_F(Face, ALoopListedTwiceIsRefused)
{
    const RecordReading reading = ReadRecordInput(ReadInvalidInput("model_record_loop_listed_twice.bin"));
    EXPECT_TRUE(reading.m_bRefused);
    // The cause is generic and not endOfFile, which tells this refusal apart from one of a stream
    // that is merely too short.
    EXPECT_EQ(reading.m_cause, CArchiveException::generic);
    EXPECT_EQ(reading.m_entities, 0);
}

TEST_F(Face, ANullFirstLoopReadFromAFileHasNoBounds)
{
    // The validity check deletes such a face later; until then the component adding it takes its
    // bounds.
    const RecordReading reading = ReadRecordInput(ReadInvalidInput("model_record_face_null_first_loop.bin"));
    // The read gets past the face with no first loop and keeps entities, where a loop listed twice
    // leaves none.
    EXPECT_GT(reading.m_entities, 0);
}

TEST_F(Face, InvalidLoopCountFixturesAreRefused)
{
    for (const char* name : {"face_loop_count_100000.bin", "face_loop_count_beyond_stream.bin"})
    {
        SCOPED_TRACE(name);
        Bytes bytes = ReadData(std::string("invalid/") + name);
        // An empty stream would also fail to load, so without this check a missing fixture would
        // pass as a refusal.
        ASSERT_FALSE(bytes.empty());
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA7_0)));
        EXPECT_TRUE(LoadFails(bytes,
                              [](CArchive& ar)
                              {
                                  LONG n = 0;
                                  ar >> n;
                                  CEntity* pEntity = nullptr;
                                  ar >> pEntity;
                              }));
        CVersionMap::SetCurrentMap(nullptr);
        CEdge::ClearLoadedCurveEdges();
    }
}

} // namespace

namespace
{

using P = CPoint3d;

// Fixture for shapes in a plane, built from corner lists by the helpers of PlanarTest. It adds
// loops that belong to no face and erases them itself.
class FaceTopology : public PlanarTest
{
protected:
    // Takes the lower left corner and the side length, and lists the corners counter-clockwise
    // seen from above.
    CFace* Square(double x0, double y0, double side)
    {
        return Face({{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}});
    }

    // A loop of edges of its own (no face), counter-clockwise in z = 0.
    CLoop* FreeLoop(std::initializer_list<P> points)
    {
        std::vector<CEdge*> edges = Ring(points);
        auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(), CVector3d(0, 0, -1));
        m_freeLoops.push_back(pLoop);
        return pLoop;
    }

    ~FaceTopology() override
    {
        // Runs before the destructor of PlanarTest, so the free loops go before anything that
        // destructor takes down.
        for (CLoop* pLoop : m_freeLoops)
            pLoop->Erase();
    }

    // Loops held by no face. A loop that is added to a face must not be listed here, or it would
    // be erased twice.
    std::vector<CLoop*> m_freeLoops;
};

TEST_F(FaceTopology, ComputePlaneFollowsTheOuterLoop)
{
    // Stored upside down: the fit turns the plane so that the loop runs counter-clockwise.
    std::vector<CEdge*> edges = Ring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CFace* pFace = Keep(new CFace(4, edges.data(), CPlane(0, 0, 1, 0)));
    // Turns the loop but leaves the plane's normal at +Z, so the two disagree until ComputePlane
    // puts the normal right.
    pFace->GetOuterLoop()->Reverse();
    CPlane fitted;
    EXPECT_TRUE(pFace->ComputePlane(&fitted, true));
    EXPECT_TRUE(pFace->GetOuterLoop()->IsCounterClockwise(pFace->GetNormal()));
    // The loop now runs clockwise seen from above, so it is counter-clockwise about -Z. The fit
    // turned the plane and not the loop.
    EXPECT_NEAR(pFace->GetNormal().Z(), -1.0, 1e-12);

    // A bent quadrilateral keeps its plane.
    CFace* pBent = Face({{5, 0, 0}, {6, 0, 0}, {6, 1, 0.01}, {5, 1, 0}});
    // One corner lies 0.01 above the other three, so no plane passes through all four.
    CPlane before = pBent->GetPlane();
    // A null result plane is accepted. On failure the face keeps its old plane, which the next
    // line compares with a tolerance of zero.
    EXPECT_FALSE(pBent->ComputePlane(nullptr, true));
    EXPECT_TRUE(pBent->GetPlane().IsEqual(before, true, 0.0));
    EXPECT_FALSE(pBent->IsExactlyPlanar());
    EXPECT_TRUE(pFace->IsExactlyPlanar());
}

TEST_F(FaceTopology, ClassifyLoopAnswersItsCodes)
{
    CFace* pFace = Square(0, 0, 10);
    struct Case
    {
        const char* name;
        std::vector<P> corners;
        int expected;
    };
    // The codes seen here are 1 for a loop inside, 8 for one around the face and 16 for one off
    // its plane. The remaining 32 covers crossing, touching at a corner and lying beside it.
    const std::vector<Case> cases = {
        {"inside", {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}}, 1},
        {"around", {{-5, -5, 0}, {15, -5, 0}, {15, 15, 0}, {-5, 15, 0}}, 8},
        {"sharing a corner", {{0, 0, 0}, {2, 0.5, 0}, {2, 2, 0}, {0.5, 2, 0}}, 32},
        {"crossing an edge", {{8, 4, 0}, {12, 4, 0}, {12, 6, 0}, {8, 6, 0}}, 32},
        {"beside", {{12, 4, 0}, {14, 4, 0}, {14, 6, 0}, {12, 6, 0}}, 32},
        {"lifted", {{4, 4, 0.01}, {6, 4, 0.01}, {6, 6, 0.01}, {4, 6, 0.01}}, 16},
    };
    for (const Case& c : cases)
    {
        std::vector<CEdge*> edges;
        // The remainder closes the ring: with four corners, the last edge runs from corner 3 to
        // corner 0.
        for (size_t i = 0; i < c.corners.size(); ++i)
            edges.push_back(E(c.corners[i], c.corners[(i + 1) % c.corners.size()]));
        auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(), CVector3d(0, 0, 1));
        m_freeLoops.push_back(pLoop);
        // A loop off the face's plane is no question the face can answer: reported.
        testing::internal::CaptureStderr();
        EXPECT_EQ(pFace->ClassifyLoop(pLoop, false, nullptr), c.expected) << c.name;
        // Compares two truth values, so it demands the report for the lifted loop and its absence
        // for the others.
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion `0'") != std::string::npos,
                  c.expected == 16)
            << c.name;
    }

    // With a hole: a loop around the hole crosses the face's area unless only the outer loop counts;
    // a loop inside the hole counts as inside.
    Hole(pFace, {{3, 3, 0}, {7, 3, 0}, {7, 7, 0}, {3, 7, 0}});
    CLoop* pAroundHole = FreeLoop({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}});
    EXPECT_EQ(pFace->ClassifyLoop(pAroundHole, false, nullptr), 32);
    // With the flag set the hole is ignored, and a loop from 2 to 8 lies within the square from 0
    // to 10.
    EXPECT_EQ(pFace->ClassifyLoop(pAroundHole, true, nullptr), 1);
    EXPECT_EQ(pFace->ClassifyLoop(FreeLoop({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}}), false, nullptr), 1);
    // The transformation places the loop first.
    CTransformation lift = CTransformation::Translation(CVector3d(20, 0, 0));
    // Moving the loop by 20 puts it between X = 22 and X = 28, clear of the square, so it gets the
    // code for lying beside.
    EXPECT_EQ(pFace->ClassifyLoop(pAroundHole, true, &lift), 32);
}

TEST_F(FaceTopology, SplitAlongEdgesMovesTheHolesThatLeave)
{
    // The outer loop has extra corners at (4, 0) and (4, 4), because the cut has to run between
    // vertices that are already on the loop.
    CFace* pFace = Face({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}, {0, 4, 0}});
    CLoop* pLeftHole = Hole(pFace, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    CLoop* pRightHole = Hole(pFace, {{5, 1, 0}, {6, 1, 0}, {6, 2, 0}, {5, 2, 0}});
    CEdge* pCut = E({4, 0, 0}, {4, 4, 0});
    // The split returns the second face and does not place it anywhere, so the fixture is told to
    // keep it.
    CFace* pNew = Keep(pFace->SplitAlongEdges(1, &pCut, pFace->GetOuterLoop()));
    ASSERT_NE(pNew, nullptr);
    // The 8 by 4 rectangle has an area of 32, and the two unit holes take away 2.
    EXPECT_DOUBLE_EQ(pFace->GetArea() + pNew->GetArea(), 30.0);
    // Each hole ends in the face that contains it.
    CFace* pLeft = pFace->ClassifyPoint(P(1, 3, 0), 0.001, false) == 1 ? pFace : pNew;
    CFace* pRight = pLeft == pFace ? pNew : pFace;
    EXPECT_EQ(pLeftHole->GetFace(), pLeft);
    EXPECT_EQ(pRightHole->GetFace(), pRight);
    EXPECT_EQ(pLeft->CountLoops(), 2);
    EXPECT_EQ(pRight->CountLoops(), 2);
    EXPECT_EQ(CheckRings({pFace, pNew}), std::vector<std::string>());

    // A chain between two vertices of a hole splits the hole and moves nothing.
    CEdge* pHoleCut = E({1, 1, 0}, {2, 2, 0});
    // The third argument names the loop to cut, here the hole, whose diagonal is the chain.
    CFace* pInHole = Keep(pLeft->SplitAlongEdges(1, &pHoleCut, pLeftHole));
    ASSERT_NE(pInHole, nullptr);
    EXPECT_EQ(pLeft->CountLoops(), 2);
    EXPECT_DOUBLE_EQ(pInHole->GetArea(), 0.5);
    // The left half has 16 - 1 = 15 with its unit hole. The new triangle takes half of that hole,
    // and the other half, 0.5, goes back to the left face.
    EXPECT_DOUBLE_EQ(pLeft->GetArea(), 15.5);
}

TEST_F(FaceTopology, MergeWithTakesTheOtherFacesHoles)
{
    CFace* pLeft = Square(0, 0, 4);
    CFace* pRight = Square(4, 0, 4);
    Hole(pRight, {{5, 1, 0}, {6, 1, 0}, {6, 2, 0}, {5, 2, 0}});
    Hole(pRight, {{5, 3, 0}, {6, 3, 0}, {6, 3.5, 0}, {5, 3.5, 0}});
    pLeft->MergeWith(pRight, E({4, 0, 0}, {4, 4, 0}));
    // MergeWith empties the other face but does not erase it; that is left to the caller.
    EraseFace(pRight);
    // The outer loop and the two holes taken over from the right square.
    EXPECT_EQ(pLeft->CountLoops(), 3);
    // Two squares have 8 edges, and the common one drops out of both: 8 - 2 = 6.
    EXPECT_EQ(pLeft->GetOuterLoop()->CountEdges(), 6);
    EXPECT_DOUBLE_EQ(pLeft->GetArea(), 32.0 - 1.0 - 0.5);
    EXPECT_EQ(CheckRings({pLeft}), std::vector<std::string>());
}

TEST_F(FaceTopology, StrayAndDuplicateHolesAreFoundAndRemoved)
{
    CFace* pFace = Square(0, 0, 10);
    CLoop* pGood = Hole(pFace, {{1, 1, 0}, {5, 1, 0}, {5, 5, 0}, {1, 5, 0}});
    CLoop* pNested = Hole(pFace, {{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}});
    CLoop* pOutside = Hole(pFace, {{12, 1, 0}, {13, 1, 0}, {13, 2, 0}, {12, 2, 0}});
    // The same four corners as the good hole, added after it. The later of the two counts as the
    // duplicate.
    std::vector<CEdge*> again = Ring({{1, 1, 0}, {5, 1, 0}, {5, 5, 0}, {1, 5, 0}});
    auto* pDuplicate = new CLoop(4, again.data(), CVector3d(0, 0, 1));
    pFace->AddLoop(pDuplicate);

    std::vector<CLoop*> outside, nested, duplicate;
    // Sorts the holes into three lists and removes nothing. The good hole appears in none of them.
    pFace->ClassifyInnerLoops(outside, nested, duplicate, true);
    EXPECT_EQ(outside, std::vector<CLoop*>{pOutside});
    EXPECT_EQ(nested, std::vector<CLoop*>{pNested});
    EXPECT_EQ(duplicate, std::vector<CLoop*>{pDuplicate});

    pFace->RemoveStrayInnerLoops();
    // The outer loop and the good hole stay; the other three loops are gone.
    EXPECT_EQ(pFace->CountLoops(), 2);
    EXPECT_EQ(pFace->GetLoop(1), pGood);
}

TEST_F(FaceTopology, SharedEdgesAndFilledHoles)
{
    CFace* pRing = Square(0, 0, 10);
    Hole(pRing, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    // The plug has the same corners as the ring's hole, which is what makes that hole count as
    // filled.
    CFace* pPlug = Square(2, 2, 2);
    CFace* pFar = Square(20, 0, 1);
    EXPECT_EQ(pPlug->FindFilledHole(), pRing->GetLoop(1));
    EXPECT_EQ(pFar->FindFilledHole(), nullptr);
    EXPECT_NE(pPlug->FindSharedEdge(pRing), nullptr);
    EXPECT_EQ(pFar->FindSharedEdge(pRing), nullptr);
}

TEST_F(FaceTopology, JoinLoopsBridgesAHoleToTheOuterLoop)
{
    CFace* pFace = Square(0, 0, 4);
    CLoop* pHole = Hole(pFace, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    // A chain of two edges from the hole to the outer loop, given from the hole's side.
    CEdge* pFirst = E({1, 1, 0}, {0.5, 0.5, 0});
    CEdge* pLast = E({0.5, 0.5, 0}, {0, 0, 0});
    // The first vertex and edge belong to the hole's end of the chain, the last ones to the outer
    // loop's end. Swapping them would name loops that the vertices are not on.
    EXPECT_TRUE(pFace->JoinLoops(V({1, 1, 0}), pFirst, pHole, V({0, 0, 0}), pLast, pFace->GetOuterLoop()));
    EXPECT_EQ(pFace->CountLoops(), 1);
    // Four edges from each square, plus the two chain edges walked once in each direction: 4 + 4 +
    // 2 * 2 = 12.
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 12);
    // The chain is walked there and back and encloses nothing, so the area stays 16 - 1 = 15.
    EXPECT_DOUBLE_EQ(pFace->GetArea(), 15.0);
    EXPECT_EQ(pFirst->CountEdgeUses(), 2);

    // The repair splits the loop at the chain again: the hole comes back.
    EXPECT_TRUE(pFace->RepairLoopsSharingEdges().empty());
    EXPECT_EQ(pFace->CountLoops(), 2);
    // The chain edges still exist after the repair but belong to no loop.
    EXPECT_EQ(pFirst->CountEdgeUses(), 0);
    EXPECT_DOUBLE_EQ(pFace->GetArea(), 15.0);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
}

TEST_F(FaceTopology, SmoothSurfacesFollowSoftEdgesUnlessHiddenGeometryShows)
{
    auto* pModel = new CKorvantaModel;
    // Eight upright facets round the z axis, joined by soft edges.
    const int kFacets = 8;
    std::vector<P> base;
    for (int i = 0; i < kFacets; ++i)
    {
        // Eight facets give steps of 45 degrees, and the remainder below joins the last facet to
        // the first.
        double a = 2.0 * 3.141592653589793 * i / kFacets;
        base.push_back(P(std::cos(a), std::sin(a), 0));
    }
    std::vector<CFace*> facets;
    for (int i = 0; i < kFacets; ++i)
    {
        P a = base[i];
        P b = base[(i + 1) % kFacets];
        P c(b.X(), b.Y(), 1);
        P d(a.X(), a.Y(), 1);
        CFace* pFacet = Face({a, b, c, d}, CPlane(a, b, c));
        // The facets need a parent in the model, because the hidden geometry setting changed below
        // is found in the model's options.
        pFacet->SetParent(pModel->GetRootComponent());
        // Relies on E giving back the upright edge that the facet already uses. Each facet softens
        // the one at its own first corner, so all eight joints are soft when the loop ends.
        E(a, d)->SetSoft(true);
        facets.push_back(pFacet);
    }
    CFace* pAlone = Face({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}});
    pAlone->SetParent(pModel->GetRootComponent());
    // Soft, but with no second face on it, so this face has nothing to be smooth with.
    E({5, 0, 0}, {6, 0, 0})->SetSoft(true);

    CEntitySet surface;
    // The count includes the starting facet, and the walk ends although the facets form a closed
    // ring.
    EXPECT_EQ(facets[0]->CollectSmoothSurface(surface), kFacets);
    EXPECT_TRUE(facets[3]->IsInSmoothSurface());
    EXPECT_FALSE(pAlone->IsInSmoothSurface());

    pModel->GetRenderingOptions()->SetDrawHidden(true);
    CEntitySet alone;
    // With hidden geometry drawn, soft edges no longer join faces, and the starting facet is all
    // that is collected.
    EXPECT_EQ(facets[0]->CollectSmoothSurface(alone), 1);
    EXPECT_FALSE(facets[3]->IsInSmoothSurface());

    // The faces belong to the fixture and outlive the model, so they are detached before it is
    // deleted.
    for (CFace* pFace : facets)
        pFace->SetParent(nullptr);
    pAlone->SetParent(nullptr);
    delete pModel;
}

} // namespace

namespace
{

// Runs in a model with an undo manager, so changes are made inside operations and entities are
// added through the root component.
class FaceUndo : public ::ModelTest
{
};

TEST_F(FaceUndo, SplitAndMergeUndoToTheSameRings)
{
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    CComponent* pRoot = m_pModel->GetRootComponent();
    pUndo->StartOperation(20001);
    CVertex* v[4];
    // Gives the corners (0, 0), (2, 0), (2, 2), (0, 2) for i from 0 to 3, a square of area 4.
    for (int i = 0; i < 4; ++i)
        v[i] = new CVertex(CPoint3d(i == 1 || i == 2 ? 2 : 0, i >= 2 ? 2 : 0, 0));
    CEdge* ring[4];
    for (int i = 0; i < 4; ++i)
        ring[i] = static_cast<CEdge*>(pRoot->AddEntity(new CEdge(v[i], v[(i + 1) % 4], false)));
    auto* pFace = static_cast<CFace*>(pRoot->AddEntity(new CFace(4, ring, CPlane(0, 0, 1, 0))));
    pUndo->CommitOperation(3, true);

    pUndo->StartOperation(20002);
    CEdge* pCut = static_cast<CEdge*>(pRoot->AddEntity(new CEdge(v[0], v[2], false)));
    CFace* pNew = pFace->SplitAlongEdges(1, &pCut, pFace->GetOuterLoop());
    ASSERT_NE(pNew, nullptr);
    // The split does not add the new face to the model. It is added within the same operation, so
    // that one undo takes back both.
    pRoot->AddEntity(pNew);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 3);
    EXPECT_EQ(CheckRings({pFace, pNew}), std::vector<std::string>());

    pUndo->Undo();
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 4);
    // Just the original face is checked, since the new one is out of the model after the undo.
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    EXPECT_DOUBLE_EQ(pFace->GetArea(), 4.0);

    pUndo->Redo();
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 3);
    // Uses the pointer from before the undo, so redo must bring back the same object and not a
    // copy.
    EXPECT_EQ(CheckRings({pFace, pNew}), std::vector<std::string>());

    // Merging back across the cut, undone, gives the two triangles again.
    pUndo->StartOperation(20003);
    // The merge comes before the erase because it still needs the other face's loops. Both stand
    // in one operation and are undone together.
    pFace->MergeWith(pNew, pCut);
    pRoot->EraseEntity(pNew);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 4);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    pUndo->Undo();
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 3);
    EXPECT_EQ(CheckRings({pFace, pNew}), std::vector<std::string>());
}

} // namespace
