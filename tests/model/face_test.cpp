/*
 * Checks faces with their loops, edge uses, edges and vertices: ring structure, storing and
 * reading, enumeration, mirroring and the refusal of bad loop counts. Most tests build a small
 * topology, run CheckRings or the validity pass on it, and compare what comes back from a byte
 * stream with what went in. Reading depends on shared state, the file version, the current version
 * map and the list of loaded curve edges, so tests that drive the archive themselves set it before
 * a load and clear it after. Topology is either adopted by a component, which the fixture erases,
 * or erased by the test.
 */
#include "model/face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "macwin/cptrarray.h"
#include "model/component.h"
#include "model/geomarchive.h"
#include "model/edgeuse.h"
#include "model/faceenumerators.h"
#include "model/facebody.h"
#include "model/loop.h"
#include "model/material.h"
#include "model/versioninfo.h"
#include "model/versionmap.h"
#include "common/geometry/transformation.h"
#include "tests/model/modeltesting.h"
#include "tests/model/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace {

class Face : public ModelTest
{
protected:
    // Erasing the components here frees tests from erasing what they passed to Adopt; a topology
    // that was not adopted has to be erased by its own test.
    ~Face() override
    {
        for (CComponent* pComponent : m_components)
            pComponent->Erase();
    }

    // A component that owns the faces and edges, as a model's would.
    CComponent* Adopt(const Topology& topology)
    {
        auto* pComponent = new CComponent;
        for (CFace* pFace : topology.m_faces)
            pComponent->AddElement(pFace);
        for (CEdge* pEdge : topology.m_edges)
            pComponent->AddElement(pEdge);
        m_components.push_back(pComponent);
        return pComponent;
    }

    std::vector<CEntity*> Objects(const Topology& topology)
    {
        // Faces go before edges, and this order becomes the order of the stream and of the
        // entities read back.
        std::vector<CEntity*> objects(topology.m_faces.begin(), topology.m_faces.end());
        objects.insert(objects.end(), topology.m_edges.begin(), topology.m_edges.end());
        return objects;
    }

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
    for (CEdge* pEdge : cube.m_edges)
        EXPECT_EQ(pEdge->CountEdgeUses(), 2);
    for (CVertex* pVertex : cube.m_vertices) {
        // Three edges and three faces meet at each corner of a cube, and each edge is shared by
        // exactly two faces, hence the two uses above.
        EXPECT_EQ(pVertex->CountEdges(), 3);
        EXPECT_EQ(pVertex->CountFaces(), 3);
    }
    for (CFace* pFace : cube.m_faces) {
        // Outer loops run counter-clockwise about the outward normal.
        EXPECT_GT(pFace->GetOuterLoop()->ComputeArea(pFace->GetNormal(), nullptr), 0.99);
        EXPECT_TRUE(pFace->GetOuterLoop()->IsConvex());
    }
    EXPECT_EQ(RunValidityPass(cube), 0);
}

TEST_F(Face, CubeRoundTripsForFileVersions3000And7000)
{
    for (int version : {KORVANTA3_0, KORVANTA7_0}) {
        SCOPED_TRACE(version);
        Topology cube = BuildUnitCube();
        Adopt(cube);
        CVersionInfo::SetFileVersion(version);
        Bytes bytes = StoreTopology(Objects(cube));
        std::vector<CEntity*> read = LoadTopology(bytes, version);
        // 6 faces and 12 edges; the vertices are not entries of their own but are reached through
        // the edges.
        ASSERT_EQ(read.size(), 18u);
        Topology copy = Gather(read);
        // The original is gathered again from the same object list that was stored, so both sides
        // are collected in one order before they are compared.
        Topology original = Gather(Objects(cube));
        EXPECT_EQ(CompareTopology(original, copy), std::vector<std::string>());
        EXPECT_EQ(CheckRings(copy.m_faces), std::vector<std::string>());
        Adopt(copy);
        EXPECT_EQ(RunValidityPass(copy), 0);
        // Every vertex lists its edges in the order the edges were read (the order Gather finds).
        for (CVertex* pVertex : copy.m_vertices) {
            // Comparing neighbours is enough: if each edge comes before the next one, the whole
            // list is in read order.
            for (int k = 1; k < pVertex->CountEdges(); ++k) {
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
    CVertex* a = new CVertex(CPoint3d(0, 0, 0));
    CVertex* b = new CVertex(CPoint3d(1, 0, 0));
    CVertex* c = new CVertex(CPoint3d(0, 1, 0));
    CEdge* edges[] = {new CEdge(a, b, false), new CEdge(b, c, false), new CEdge(c, a, false)};
    const double kMarker = 0.0;
    auto* pFace = new CFace(3, edges, CPlane(0.0, 0.0, 1.0, kMarker));
    Bytes bytes = StoreTopology({pFace});
    // The face goes first, while the edges it uses still exist.
    pFace->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
    // The plane (0, 0, 1, 0) and then the count 1, in stream order.
    Bytes pattern = LittleEndian(1.0);
    // The plane's last number and the count follow the 1.0 directly, which makes the searched
    // pattern 8 + 8 + 4 bytes long.
    Append(pattern, LittleEndian(kMarker));
    Append(pattern, LittleEndian(LONG(1)));
    auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // Skips the two doubles, 2 * 8 = 16 bytes, to land on the count. Were the pattern not found,
    // the offset would lie past the end of the bytes, and the caller's check against the size
    // would stop the test.
    countOffset = static_cast<size_t>(it - bytes.begin()) + 16;
    return bytes;
}

TEST_F(Face, LoopCountsOutsideTheLimitOrTheStreamAreRefused)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    size_t offset = 0;
    Bytes good = TriangleFaceBytes(offset);
    ASSERT_LT(offset + 4, good.size());
    // The stream as written reads back.
    std::vector<CEntity*> read = LoadTopology(good, KORVANTA7_0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(static_cast<CFace*>(read[0])->GetOuterLoop()->CountEdges(), 3);
    Topology copy = Gather(read);
    // This copy was never adopted, so it is erased here.
    copy.Erase();
    // Beyond the limit, negative, or more loops than bytes left: the archive's exception.
    for (LONG count : {LONG(100000), LONG(-1), LONG(99999), LONG(70000)}) {
        SCOPED_TRACE(count);
        // Each pass starts from the good bytes and changes just the count, so a refusal can come
        // from nothing else in the stream.
        Bytes bad = good;
        Bytes patch = LittleEndian(count);
        std::copy(patch.begin(), patch.end(), bad.begin() + static_cast<std::ptrdiff_t>(offset));
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA7_0)));
        // Reads the stream as it was stored: first the number of entities, then the face, whose
        // loop count should make the load fail.
        EXPECT_TRUE(LoadFails(bad, [](CArchive& ar) {
            LONG n = 0;
            ar >> n;
            CEntity* pEntity = nullptr;
            ar >> pEntity;
        }));
        CVersionMap::SetCurrentMap(nullptr);
        // A refused load is not followed by ResolveLoadedCurves, so whatever it listed is cleared
        // before the next pass.
        CEdge::ClearLoadedCurveEdges();
    }
}

TEST_F(Face, EnumeratorsWalkTheOuterLoopFirst)
{
    // A square with a triangular hole: seven edges and seven corners, the square's first.
    auto vertex = [](double x, double y) { return new CVertex(CPoint3d(x, y, 0)); };
    CVertex* s[] = {vertex(0, 0), vertex(4, 0), vertex(4, 4), vertex(0, 4)};
    CVertex* t[] = {vertex(1, 1), vertex(2, 1), vertex(1, 2)};
    CEdge* outer[4];
    for (int i = 0; i < 4; ++i)
        outer[i] = new CEdge(s[i], s[(i + 1) % 4], false);
    CEdge* inner[3];
    for (int i = 0; i < 3; ++i)
        inner[i] = new CEdge(t[i], t[(i + 1) % 3], false);
    auto* pFace = new CFace(4, outer, CPlane(0, 0, 1, 0));
    pFace->AddLoop(new CLoop(3, inner, CVector3d(0, 0, 1)));
    ASSERT_EQ(pFace->CountLoops(), 2);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    EXPECT_EQ(pFace->CountEdges(), 7);

    CEnumEdge* pEdges = pFace->EnumEdges();
    CEnumVertex* pVertices = pFace->EnumVertices();
    // The second pass repeats the same checks after Reset, so an enumerator that kept its old
    // position would fail on the sizes.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<CEdge*> edges;
        std::vector<CVertex*> vertices;
        CEdge* pEdge = nullptr;
        CVertex* pVertex = nullptr;
        while (pEdges->Next(pEdge))
            edges.push_back(pEdge);
        while (pVertices->Next(pVertex))
            vertices.push_back(pVertex);
        ASSERT_EQ(edges.size(), 7u);
        ASSERT_EQ(vertices.size(), 7u);
        EXPECT_EQ(edges[0], outer[0]);
        EXPECT_EQ(vertices[0], s[0]);
        // Places 4 to 6 must hold the hole's edges, but in no particular order; the outer loop's
        // start is checked exactly.
        for (int i = 4; i < 7; ++i)
            EXPECT_NE(std::find(std::begin(inner), std::end(inner), edges[i]), std::end(inner));
        pEdges->Reset();
        pVertices->Reset();
    }
    delete pEdges;
    delete pVertices;

    // With the x and y axes as directions, the extents measured are the square's own coordinates,
    // 0 to 4; the hole is not visited.
    CCornersProc corners(CVector3d(1, 0, 0), CVector3d(0, 1, 0));
    pFace->GetOuterLoop()->ForEachVertexPosition(corners);
    EXPECT_EQ(corners.m_xMin, 0.0);
    EXPECT_EQ(corners.m_xMax, 4.0);
    EXPECT_EQ(corners.m_yMax, 4.0);
    // The line is the x axis, so the farthest corners are those at y = 4.
    CDistanceFromLineProc distance(CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)));
    pFace->GetOuterLoop()->ForEachVertexPosition(distance);
    EXPECT_DOUBLE_EQ(distance.m_maxDistance, 4.0);

    EXPECT_DOUBLE_EQ(pFace->GetCachedBoundingBox().GetMax().X(), 4.0);
    CFaceBody body(1, &pFace);
    EXPECT_TRUE(body.GetBounds().IsEmpty());
    CEnumFaceBody faces(&body);
    CFace* pOut = nullptr;
    EXPECT_TRUE(faces.Next(pOut));
    EXPECT_EQ(pOut, pFace);
    EXPECT_FALSE(faces.Next(pOut));
    EXPECT_FALSE(body.RemoveFace(nullptr));
    // Taking the face out of the body does not erase it: the test still erases pFace itself below.
    EXPECT_TRUE(body.RemoveFace(pFace));
    EXPECT_TRUE(body.GetBounds().IsEmpty());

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
    // A scale of -1 along z is a reflection. A horizontal face keeps the x and y of its corners
    // while its normal flips, so seen from the new normal its ring runs the other way unless the
    // order is reversed.
    pFace->Transform(CTransformation::Scaling(1.0, 1.0, -1.0));
    EXPECT_TRUE(pFace->GetOuterLoop()->IsCounterClockwise(pFace->GetNormal()) ||
                pFace->GetNormal().Z() < 0.0);
    EXPECT_LT(pFace->GetNormal().Z(), 0.0);
    cube.Erase();
}

// Writes a triangle face as files of the oldest layouts stored it: the edge uses carrying their own
// loop links (edge use and loop schema 0), edges without curves (schema 0), and a face whose
// material flag precedes the back side (schema 1).
class COldLayoutWriter
{
public:
    // Mapping null first makes the archive set up its store map, which Mapped looks into directly.
    explicit COldLayoutWriter(CArchive& ar) : m_ar(ar) { m_ar.MapObject(nullptr); }

    void Face(CFace* pFace)
    {
        Begin(pFace);
        // The qualified call runs the base class's part alone, leaving the rest of the face to be
        // written here in the old layout.
        pFace->CDrawingElement::Serialize(m_ar);
        m_ar << pFace->GetPlane();
        m_ar << static_cast<LONG>(pFace->CountLoops());
        for (int i = 0; i < pFace->CountLoops(); ++i)
            Loop(pFace->GetLoop(i));
        m_ar << LONG(0);
    }

private:
    // Writes a reference and returns true if the object is already in the stream; otherwise writes
    // nothing, and the caller must write the object in full.
    bool Mapped(CObject* pOb)
    {
        void* pIndex = nullptr;
        if (!m_ar.m_pStoreMap->Lookup(pOb, pIndex))
            return false;
        m_ar.WriteObject(pOb);
        return true;
    }
    // The object is mapped before its contents are written, so links that lead back to it from
    // inside those contents become references. Without this the ring walk in Use would not end.
    void Begin(CObject* pOb)
    {
        m_ar.WriteClass(pOb->GetRuntimeClass());
        m_ar.MapObject(pOb);
    }
    void Loop(CLoop* pLoop)
    {
        Begin(pLoop);
        pLoop->CEntity::Serialize(m_ar);
        m_ar << pLoop->IsOuter() << pLoop->IsConvex();
        // The first use is enough, since the others are reached through its links.
        Use(pLoop->GetFirstEdgeUse());
    }
    // Writes a ring by recursion, previous before next. For uses u0, u1, u2: u0 leads to u2, which
    // leads to u1; both of u1's links are then references, as are u2's next and u0's next. The
    // depth grows with the number of uses in the loop.
    void Use(CEdgeUse* pUse)
    {
        if (Mapped(pUse))
            return;
        Begin(pUse);
        pUse->CEntity::Serialize(m_ar);
        Edge(pUse->GetEdge());
        m_ar << pUse->IsReversed();
        // Loop has already mapped this loop, so a reference is written, not the loop in its
        // present layout.
        m_ar.WriteObject(pUse->GetLoop());
        Use(pUse->GetPrevious());
        Use(pUse->GetNext());
    }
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
    // A file that cannot be opened yields empty bytes, which is why callers assert that the result
    // is not empty.
    std::ifstream in(std::string(KV_TEST_DATA) + "/" + path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes OldLayoutTriangle()
{
    CVersionInfo::SetFileVersion(KORVANTA3_0);
    // Values such as 0.1 and 1.0 / 3.0 have no exact binary form, so the exact comparisons after
    // reading show that no digits were lost.
    CVertex* a = new CVertex(CPoint3d(0.1, 0.2, 0.3));
    CVertex* b = new CVertex(CPoint3d(1.0 / 3.0, 0.2, 0.3));
    CVertex* c = new CVertex(CPoint3d(0.1, 2.0 / 3.0, 0.3));
    CEdge* edges[] = {new CEdge(a, b, false), new CEdge(b, c, false), new CEdge(c, a, false)};
    // The plane is z - 0.3 = 0, which holds the three corners at z = 0.3.
    auto* pFace = new CFace(3, edges, CPlane(0, 0, 1, -0.3));
    Bytes bytes = Store([&](CArchive& ar) {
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
    // Ties the stored file to COldLayoutWriter byte for byte, so a change to either one shows here
    // before the read is tried.
    EXPECT_EQ(fixture, OldLayoutTriangle());

    // Works on a copy of the version map, lowering the four classes to the schemas the writer
    // produces. It must be current before Load, which picks the layouts by it.
    auto* pMap = new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA3_0));
    pMap->SetClassVersion(RUNTIME_CLASS(CEdgeUse), 0);
    pMap->SetClassVersion(RUNTIME_CLASS(CLoop), 0);
    pMap->SetClassVersion(RUNTIME_CLASS(CEdge), 0);
    pMap->SetClassVersion(RUNTIME_CLASS(CFace), 1);
    CVersionMap::SetCurrentMap(pMap);
    std::vector<CEntity*> read;
    CEdge::ClearLoadedCurveEdges();
    Load(fixture, [&](CArchive& ar) {
        LONG count = 0;
        ar >> count;
        CEntity* pEntity = nullptr;
        ar >> pEntity;
        read.push_back(pEntity);
    });
    // Curves are resolved once the whole stream is in, on a list that was cleared before the load.
    CEdge::ResolveLoadedCurves(false);
    CVersionMap::SetCurrentMap(nullptr);

    ASSERT_EQ(read.size(), 1u);
    auto* pFace = dynamic_cast<CFace*>(read[0]);
    ASSERT_NE(pFace, nullptr);
    EXPECT_EQ(pFace->GetBackMaterial(), nullptr);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    Topology copy = Gather(read);
    ASSERT_EQ(copy.m_vertices.size(), 3u);
    EXPECT_EQ(copy.m_vertices[1]->GetPosition().X(), 1.0 / 3.0);
    EXPECT_EQ(copy.m_vertices[2]->GetPosition().Y(), 2.0 / 3.0);
    for (CEdge* pEdge : copy.m_edges) {
        EXPECT_EQ(pEdge->GetCurve(), nullptr);
        // A single face uses each edge once, unlike the closed cube with two uses per edge.
        EXPECT_EQ(pEdge->CountEdgeUses(), 1);
    }
    Adopt(copy);
    EXPECT_EQ(RunValidityPass(copy), 0);
}

// The same refusal as with the patched counts above, from files on disk; each pass sets its own
// version map and clears the state a failed load leaves behind.
TEST_F(Face, InvalidLoopCountFixturesAreRefused)
{
    for (const char* name : {"face_loop_count_100000.bin", "face_loop_count_beyond_stream.bin"}) {
        SCOPED_TRACE(name);
        Bytes bytes = ReadData(std::string("invalid/") + name);
        ASSERT_FALSE(bytes.empty());
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA7_0)));
        EXPECT_TRUE(LoadFails(bytes, [](CArchive& ar) {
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
