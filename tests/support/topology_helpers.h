// Topology fixtures for the model tests: a unit cube built through the API, the ring invariants,
// writing faces and edges into an archive and reading them back, and a structural comparison.
#pragma once

#include <string>
#include <vector>

#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "tests/support/archivetesting.h"

class CArcCurve;

namespace kvtest
{

struct Topology
{
    std::vector<CVertex*> m_vertices;
    std::vector<CEdge*> m_edges;
    std::vector<CFace*> m_faces;

    // Erases the faces, then the edges (vertices go with their last edge).
    void Erase();
};

// Corners numbered by bits x (1), y (2), z (4); faces -z, +z, -y, +y, -x, +x.
Topology BuildUnitCube();

// An arc about the origin in z = 0 of n chords from angle a0 to a1 (a full turn closes it on its first
// vertex); its edges, in chain order, are appended to edges.
CArcCurve* BuildArc(double radius, double a0, double a1, int n, std::vector<CEdge*>& edges);

// Every broken invariant of the loops and radial rings of the faces, as text (empty when sound).
std::vector<std::string> CheckRings(const std::vector<CFace*>& faces);

// Writes a count and the objects for the current file version; reads them back under the version
// map of that file version, with the curves resolved.
Bytes StoreTopology(const std::vector<CEntity*>& objects);
std::vector<CEntity*> LoadTopology(const Bytes& bytes, int fileVersion);

// The faces, edges and vertices reachable from the objects, in the order in which a stream of
// them first meets each edge.
Topology Gather(const std::vector<CEntity*>& objects);

// Differences between two topologies with the same numbering (empty when isomorphic and bit-equal).
std::vector<std::string> CompareTopology(const Topology& a, const Topology& b);

// The highest status of a validity pass over every face, loop, use, edge and vertex.
int RunValidityPass(const Topology& topology);

} // namespace kvtest
