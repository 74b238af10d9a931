/*
 * Builds small structures of vertices, edges and faces, carries entities through an archive and
 * back, and checks what comes out. StoreTopology and LoadTopology share one layout, a count
 * followed by the objects. Gather turns such a flat list into a Topology, and the order of its
 * lists matters, because CompareTopology matches two structures by index and not by pointer or id.
 * CheckRings and RunValidityPass look at a single structure instead: the first follows the links
 * between loops, uses, edges and vertices itself, the second asks the entities for their own
 * verdict.
 */
#include "tests/support/topology_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

#include "geometry/plane.h"
#include "model/topology/arccurve.h"
#include "model/topology/edgeuse.h"
#include "model/topology/loop.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

namespace kvtest
{

// Faces are erased before the edges. The vertices get no Erase call here; only the list of them is
// dropped. Since the lists end up empty, a second call does nothing.
void Topology::Erase()
{
    for (CFace* pFace : m_faces)
        pFace->Erase();
    for (CEdge* pEdge : m_edges)
        pEdge->Erase();
    m_faces.clear();
    m_edges.clear();
    m_vertices.clear();
}

Topology BuildUnitCube()
{
    Topology cube;
    // The bits of i are the coordinates: corner 5, binary 101, lies at (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        cube.m_vertices.push_back(new CVertex(CPoint3d(i & 1, (i >> 1) & 1, (i >> 2) & 1)));
    std::map<std::pair<int, int>, CEdge*> edges;
    auto edge = [&](int a, int b)
    {
        // The smaller corner number goes first, so 1 to 3 and 3 to 1 find the same edge. The six
        // rings ask for 24 edges and get 12, each shared by two faces.
        auto key = std::minmax(a, b);
        auto it = edges.find(key);
        if (it != edges.end())
            return it->second;
        auto* pEdge = new CEdge(cube.m_vertices[key.first], cube.m_vertices[key.second], false);
        cube.m_edges.push_back(pEdge);
        edges[key] = pEdge;
        return pEdge;
    };
    struct FaceSpec
    {
        int corners[4];
        // The normal points out of the cube: {0, 0, 1, -1} is the plane z = 1 that holds corners 4
        // to 7. The corner order does not always turn with the normal: 0, 1, 3, 2 runs
        // counterclockwise seen from above, while its normal points down.
        double plane[4];
    };
    const FaceSpec faces[] = {
        {{0, 1, 3, 2}, {0, 0, -1, 0}}, {{4, 5, 7, 6}, {0, 0, 1, -1}}, {{0, 1, 5, 4}, {0, -1, 0, 0}},
        {{2, 3, 7, 6}, {0, 1, 0, -1}}, {{0, 2, 6, 4}, {-1, 0, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0, -1}},
    };
    for (const FaceSpec& spec : faces)
    {
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
            ring[i] = edge(spec.corners[i], spec.corners[(i + 1) % 4]);
        CPlane plane(spec.plane[0], spec.plane[1], spec.plane[2], spec.plane[3]);
        cube.m_faces.push_back(new CFace(4, ring, plane));
    }
    return cube;
}

// Splits an arc about the origin, in the plane z = 0, into n edges that all carry the one curve
// returned. n must be at least 1, because the angle step divides by it and the first new edge is
// looked up at the end.
CArcCurve* BuildArc(double radius, double a0, double a1, int n, std::vector<CEdge*>& edges)
{
    auto* pArc = new CArcCurve(CPoint3d(0, 0, 0), CVector3d(radius, 0, 0), CUnitVector3d(0, 0, 1), a0, a1);
    // Only a sweep of plus 2 pi counts as closed; a sweep of minus 2 pi gets an end vertex of its
    // own.
    const bool bClosed = std::fabs(a1 - a0 - 2 * std::numbers::pi) < 1e-12;
    std::vector<CVertex*> vertices;
    for (int i = 0; i <= n; ++i)
    {
        if (bClosed && i == n)
        {
            // The first vertex also serves as the last, so the final edge ends exactly where the
            // first begins. The list still has n + 1 entries, as the edge loop needs.
            vertices.push_back(vertices.front());
            break;
        }
        // From 0 to pi/2 with n = 2, the vertices lie at the angles 0, pi/4 and pi/2.
        const double a = a0 + (a1 - a0) * i / n;
        vertices.push_back(new CVertex(CPoint3d(radius * std::cos(a), radius * std::sin(a), 0)));
    }
    // The caller's list may already hold other edges, so the index where this arc's edges start is
    // kept for SetFirstEdge.
    const size_t first = edges.size();
    for (int i = 0; i < n; ++i)
    {
        edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
        edges.back()->SetCurve(pArc);
    }
    pArc->SetFirstEdge(edges[first]);
    pArc->SetLastEdge(edges.back());
    return pArc;
}

// Collects every mismatch as text instead of stopping at the first; an empty result means none was
// found. Next uses and partners are followed without a null test, so they must be set.
std::vector<std::string> CheckRings(const std::vector<CFace*>& faces)
{
    std::vector<std::string> problems;
    auto fail = [&](const std::string& text) { problems.push_back(text); };
    std::set<CEdge*> edges;
    for (CFace* pFace : faces)
    {
        std::string name = "face " + std::to_string(pFace->GetId());
        for (int l = 0; l < pFace->CountLoops(); ++l)
        {
            CLoop* pLoop = pFace->GetLoop(l);
            if (pLoop->GetFace() != pFace)
                fail(name + ": loop face");
            // Loop 0 must be the outer one and turn counterclockwise about the face normal;
            // further loops must be inner and turn the other way.
            if (pLoop->IsOuter() != (l == 0))
                fail(name + ": outer flag");
            bool bCcw = pLoop->IsCounterClockwise(pFace->GetNormal());
            if (bCcw != (l == 0))
                fail(name + ": orientation");
            CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
            CEdgeUse* pUse = pFirst;
            // The cap ends the walk on a ring that never returns to its first use, such as A, B,
            // C, B, C; the test after the loop then reports it.
            int steps = 0;
            do
            {
                if (pUse->GetLoop() != pLoop)
                    fail(name + ": use loop");
                if (pUse->GetNext()->GetPrevious() != pUse)
                    fail(name + ": previous link");
                if (pUse->GetEnd() != pUse->GetNext()->GetStart())
                    fail(name + ": use end is not next start");
                edges.insert(pUse->GetEdge());
                pUse = pUse->GetNext();
            } while (pUse != pFirst && ++steps < 100000);
            if (pUse != pFirst)
                fail(name + ": loop ring does not close");
        }
    }
    // Each edge met in the loops is checked once, however many faces use it. The set is ordered by
    // address, so the order of these messages can differ between runs.
    for (CEdge* pEdge : edges)
    {
        std::string name = "edge " + std::to_string(pEdge->GetId());
        CEdgeUse* pEntry = pEdge->GetEdgeUse();
        CEdgeUse* pUse = pEntry;
        std::set<CEdgeUse*> seen;
        int steps = 0;
        do
        {
            if (pUse->GetEdge() != pEdge)
                fail(name + ": radial use of another edge");
            if (!seen.insert(pUse).second)
                fail(name + ": radial ring visits a use twice");
            // An edge with a single use passes when that use is its own partner.
            pUse = pUse->GetPartner();
        } while (pUse != pEntry && ++steps < 100000);
        if (pUse != pEntry)
            fail(name + ": radial ring does not close");
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
        {
            if (pVertex == nullptr || !pVertex->HasEdge(pEdge))
                fail(name + ": missing from its vertex");
        }
    }
    return problems;
}

// Chooses no file version or version map, so whatever the caller has in force applies to the
// writing.
Bytes StoreTopology(const std::vector<CEntity*>& objects)
{
    return Store(
        [&](CArchive& ar)
        {
            ar << static_cast<LONG>(objects.size());
            for (CEntity* pEntity : objects)
                ar.WriteObject(pEntity);
        });
}

std::vector<CEntity*> LoadTopology(const Bytes& bytes, int fileVersion)
{
    std::vector<CEntity*> objects;
    // The map is current only for this load and is cleared at the end. The looked-up map is
    // dereferenced, so fileVersion must be one that has a map.
    CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(fileVersion)));
    CEdge::ClearLoadedCurveEdges();
    Load(bytes,
         [&](CArchive& ar)
         {
             LONG count = 0;
             ar >> count;
             for (LONG i = 0; i < count; ++i)
             {
                 CEntity* pEntity = nullptr;
                 ar >> pEntity;
                 objects.push_back(pEntity);
             }
         });
    // Runs after the last object is read and while the version map is still current; its
    // counterpart ClearLoadedCurveEdges comes before the first object.
    CEdge::ResolveLoadedCurves(false);
    CVersionMap::SetCurrentMap(nullptr);
    return objects;
}

// Lists edges and vertices in the order they are first met, each once, so two object lists of the
// same structure and order give matching indexes. Null entries and entities other than faces and
// edges are passed over.
Topology Gather(const std::vector<CEntity*>& objects)
{
    Topology result;
    auto addEdge = [&](CEdge* pEdge)
    {
        if (std::find(result.m_edges.begin(), result.m_edges.end(), pEdge) != result.m_edges.end())
            return;
        result.m_edges.push_back(pEdge);
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
        {
            if (std::find(result.m_vertices.begin(), result.m_vertices.end(), pVertex) ==
                result.m_vertices.end())
                result.m_vertices.push_back(pVertex);
        }
    };
    for (CEntity* pEntity : objects)
    {
        if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        {
            result.m_faces.push_back(pFace);
            CEnumEdge* pEdges = pFace->EnumEdges();
            CEdge* pEdge = nullptr;
            while (pEdges->Next(pEdge))
                addEdge(pEdge);
            delete pEdges;
        }
        else if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            addEdge(pEdge);
        }
    }
    return result;
}

namespace
{

// Gives -1 for an item not in the list, so items missing on both sides compare as equal.
template <class T> int IndexOf(const std::vector<T*>& items, const T* pItem)
{
    auto it = std::find(items.begin(), items.end(), pItem);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Compares exactly, without a tolerance: 0.0 and -0.0 differ, while a NaN equals one with the same
// bits.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

} // namespace

std::vector<std::string> CompareTopology(const Topology& a, const Topology& b)
{
    std::vector<std::string> problems;
    if (a.m_vertices.size() != b.m_vertices.size() || a.m_edges.size() != b.m_edges.size() ||
        a.m_faces.size() != b.m_faces.size())
    {
        // The loops below index b by the sizes of a, so unequal counts have to end the comparison
        // here.
        problems.push_back("different counts");
        return problems;
    }
    for (size_t i = 0; i < a.m_vertices.size(); ++i)
    {
        const CPoint3d& p = a.m_vertices[i]->GetPosition();
        const CPoint3d& q = b.m_vertices[i]->GetPosition();
        if (!SameBits(p.X(), q.X()) || !SameBits(p.Y(), q.Y()) || !SameBits(p.Z(), q.Z()))
            problems.push_back("vertex " + std::to_string(i) + " moved");
        if (a.m_vertices[i]->CountEdges() != b.m_vertices[i]->CountEdges())
            problems.push_back("vertex " + std::to_string(i) + " edge count");
    }
    for (size_t i = 0; i < a.m_edges.size(); ++i)
    {
        const CEdge* pa = a.m_edges[i];
        const CEdge* pb = b.m_edges[i];
        if (IndexOf(a.m_vertices, pa->GetStart()) != IndexOf(b.m_vertices, pb->GetStart()) ||
            IndexOf(a.m_vertices, pa->GetEnd()) != IndexOf(b.m_vertices, pb->GetEnd()))
            problems.push_back("edge " + std::to_string(i) + " ends");
        if (pa->CountEdgeUses() != pb->CountEdgeUses())
            problems.push_back("edge " + std::to_string(i) + " uses");
        // Compares only whether a curve is present, not its shape.
        if ((pa->GetCurve() == nullptr) != (pb->GetCurve() == nullptr))
            problems.push_back("edge " + std::to_string(i) + " curve");
    }
    for (size_t i = 0; i < a.m_faces.size(); ++i)
    {
        const CFace* pa = a.m_faces[i];
        const CFace* pb = b.m_faces[i];
        const CPlane& p = pa->GetPlane();
        const CPlane& q = pb->GetPlane();
        if (!SameBits(p.A(), q.A()) || !SameBits(p.B(), q.B()) || !SameBits(p.C(), q.C()) ||
            !SameBits(p.D(), q.D()))
            problems.push_back("face " + std::to_string(i) + " plane");
        if (pa->CountLoops() != pb->CountLoops())
        {
            problems.push_back("face " + std::to_string(i) + " loops");
            continue;
        }
        for (int l = 0; l < pa->CountLoops(); ++l)
        {
            // Both rings are walked in step from their first use, so the same ring begun at
            // another edge is reported, with one message for each step that differs.
            CEdgeUse* ua = pa->GetLoop(l)->GetFirstEdgeUse();
            CEdgeUse* ub = pb->GetLoop(l)->GetFirstEdgeUse();
            int count = pa->GetLoop(l)->CountEdges();
            if (count != pb->GetLoop(l)->CountEdges())
            {
                problems.push_back("face " + std::to_string(i) + " loop size");
                continue;
            }
            for (int k = 0; k < count; ++k, ua = ua->GetNext(), ub = ub->GetNext())
            {
                if (IndexOf(a.m_edges, ua->GetEdge()) != IndexOf(b.m_edges, ub->GetEdge()) ||
                    ua->IsReversed() != ub->IsReversed())
                    problems.push_back("face " + std::to_string(i) + " ring");
            }
        }
    }
    return problems;
}

// One status map is shared by all the checks of a pass. The highest code wins and the count starts
// at 0, so an empty topology gives 0.
int RunValidityPass(const Topology& topology)
{
    CValidityStatusMap statuses;
    int worst = 0;
    auto check = [&](CEntity* pEntity) { worst = std::max(worst, pEntity->CheckValidity(0, &statuses)); };
    for (CFace* pFace : topology.m_faces)
    {
        check(pFace);
        for (int l = 0; l < pFace->CountLoops(); ++l)
        {
            CLoop* pLoop = pFace->GetLoop(l);
            check(pLoop);
            CEnumEdgeUse* pUses = pLoop->EnumEdgeUses();
            CEdgeUse* pUse = nullptr;
            while (pUses->Next(pUse))
                check(pUse);
            delete pUses;
        }
    }
    for (CEdge* pEdge : topology.m_edges)
        check(pEdge);
    for (CVertex* pVertex : topology.m_vertices)
        check(pVertex);
    return worst;
}

} // namespace kvtest
