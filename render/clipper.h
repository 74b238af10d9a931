// Cuts tessellated faces and polygons down to a convex clipping volume (a polytope: inside where no
// plane's distance is negative), so that only the part inside the active section planes is drawn.
#pragma once

#include <vector>

#include "render/tesselator.h"

class CFace;

namespace Qon::korvanta
{
class Polytope;
}

namespace korvanta::graphics
{

// Both ends lie within the length tolerance of plane i.
bool IsSegmentOnPlane(const Qon::korvanta::Polytope& polytope, const PrimitiveVertex& p,
                      const PrimitiveVertex& q, int plane);

// One step of the polygon walk: the part of the polygon on the inside of plane i goes to output
// (which is emptied first); positions and normals of new corners are interpolated.
void ClipPolygonAgainstPlane(const Qon::korvanta::Polytope& polytope, int plane,
                             const std::vector<PrimitiveVertex>& polygon,
                             std::vector<PrimitiveVertex>& output);

// Appends the clipped polygon of [first, end) to output: 0 nothing is left, 1 the polygon was
// wholly inside and is appended unchanged, 2 a clipped polygon was appended.
int ClipPolygon(const Qon::korvanta::Polytope& polytope, const PrimitiveVertex* first,
                const PrimitiveVertex* end, std::vector<PrimitiveVertex>& output);

// Tessellates the face and clips it into output: a polygon stays one polygon, triangles come back
// as fans of triangles.
void ClipFace(const Qon::korvanta::Polytope& polytope, CFace* face, Primitive* output);

// (p0, p1, p2), (p0, p2, p3), ... for three or more corners.
void AppendTriangleFan(const std::vector<PrimitiveVertex>& polygon, Primitive& output);

} // namespace korvanta::graphics
