/*
 * Clips convex polygons against the planes of a polytope, one plane after the other, and feeds
 * tessellated faces through that walk. ClipFace tessellates a face and hands its polygon, or its
 * triangles one by one, to ClipPolygon. That sorts out the wholly outside and wholly inside cases
 * by outcodes before it lets ClipPolygonAgainstPlane cut. Results are appended to the caller's
 * vertices, except in the single plane step, which empties its output first.
 */
#include "render/clipper.h"

#include <cmath>

#include "engine/korvanta/Polytope.h"
#include "foundation/cexception.h"
#include "geometry/tolerance.h"

using Qon::korvanta::Polytope;
using tavrel::geometry::g_lengthTolerance;

namespace korvanta::graphics
{

namespace
{

// t runs from 0 at a to 1 at b. The normal is blended without being brought back to unit length:
// halfway between (1,0,0) and (0,1,0) it is (0.5,0.5,0).
PrimitiveVertex Interpolate(const PrimitiveVertex& a, const PrimitiveVertex& b, float t)
{
    PrimitiveVertex v;
    v.position = a.position + (b.position - a.position) * t;
    v.normal = a.normal + (b.normal - a.normal) * t;
    return v;
}

} // namespace

bool IsSegmentOnPlane(const Polytope& polytope, const PrimitiveVertex& p, const PrimitiveVertex& q, int plane)
{
    if (plane < 0 || plane >= polytope.NumPlanes())
        return false;
    const Polytope::Plane& equation = polytope.GetPlane(plane);
    return std::fabs(equation.Distance(p.position)) < g_lengthTolerance &&
           std::fabs(equation.Distance(q.position)) < g_lengthTolerance;
}

void ClipPolygonAgainstPlane(const Polytope& polytope, int plane, const std::vector<PrimitiveVertex>& polygon,
                             std::vector<PrimitiveVertex>& output)
{
    // Emptied before polygon is read, so the two must be different vectors.
    output.clear();
    if (polygon.empty() || plane < 0 || plane >= polytope.NumPlanes())
        return;
    const Polytope::Plane& equation = polytope.GetPlane(plane);
    // Starting from the last corner makes the first pass of the loop test the closing edge.
    const PrimitiveVertex* previous = &polygon.back();
    float dPrevious = equation.Distance(previous->position);
    for (const PrimitiveVertex& vertex : polygon)
    {
        const float d = equation.Distance(vertex.position);
        // A corner exactly on the plane, at distance 0, counts as inside.
        const bool bOutside = d < 0.0f;
        // The signs differ here, so the divisor cannot be 0. From distance 3 to -1, t is 3 / (3 +
        // 1) = 0.75, three quarters of the way to the outer corner.
        if (bOutside != (dPrevious < 0.0f))
            output.push_back(Interpolate(*previous, vertex, dPrevious / (dPrevious - d)));
        if (!bOutside)
            output.push_back(vertex);
        previous = &vertex;
        dPrevious = d;
    }
}

int ClipPolygon(const Polytope& polytope, const PrimitiveVertex* first, const PrimitiveVertex* end,
                std::vector<PrimitiveVertex>& output)
{
    if (first == nullptr || end <= first)
        return 0;
    const int nPlanes = polytope.NumPlanes();
    // At least one entry, so that data() points at real storage even for a polytope without
    // planes.
    std::vector<float> distances(static_cast<size_t>(nPlanes > 0 ? nPlanes : 1));
    unsigned int all = ~0u;
    unsigned int any = 0;
    for (const PrimitiveVertex* v = first; v != end; ++v)
    {
        const unsigned int outcode = polytope.ComputeOutcode(v->position, distances.data());
        all &= outcode;
        any |= outcode;
    }
    // A bit left in all means that one plane has every corner on its outer side, so nothing of the
    // polygon can reach inside.
    if (all != 0)
        return 0;
    if (any == 0)
    {
        output.insert(output.end(), first, end);
        return 1;
    }
    // Only the planes some corner lies outside of take a step.
    std::vector<PrimitiveVertex> work[2];
    work[0].assign(first, end);
    int current = 0;
    for (int i = 0; i < nPlanes && i < Polytope::kMaxPlanes; ++i)
    {
        if ((any & (1u << i)) == 0)
            continue;
        // The two buffers swap roles after each cut: one step's output is the next step's input.
        ClipPolygonAgainstPlane(polytope, i, work[current], work[1 - current]);
        current = 1 - current;
        // Reached when no single plane shuts out all corners but several together do.
        if (work[current].empty())
            return 0;
    }
    output.insert(output.end(), work[current].begin(), work[current].end());
    return 2;
}

void AppendTriangleFan(const std::vector<PrimitiveVertex>& polygon, Primitive& output)
{
    if (polygon.size() < 3)
        return;
    std::vector<PrimitiveVertex>& out = output.vertices();
    // Five corners give (0,1,2), (0,2,3) and (0,3,4). The fan needs a convex polygon, which a
    // triangle cut by planes remains.
    for (size_t k = 1; k + 1 < polygon.size(); ++k)
    {
        out.push_back(polygon[0]);
        out.push_back(polygon[k]);
        out.push_back(polygon[k + 1]);
    }
}

void ClipFace(const Polytope& polytope, CFace* face, Primitive* output)
{
    if (face == nullptr || output == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "(face != NULL) && (clipped_polygon != NULL)");
        return;
    }
    Primitive tesselated;
    {
        Tesselator tesselator;
        tesselator.Tesselate(face, &tesselated);
    }
    const std::vector<PrimitiveVertex>& vertices = tesselated.vertices();
    if (tesselated.type() == PRIMITIVE_TYPE_TRIANGLES)
    {
        output->set_type(PRIMITIVE_TYPE_TRIANGLES);
        std::vector<PrimitiveVertex> work;
        for (size_t i = 0; i + 3 <= vertices.size(); i += 3)
        {
            // ClipPolygon appends, so without this the previous triangle's corners would join the
            // fan.
            work.clear();
            if (ClipPolygon(polytope, &vertices[i], &vertices[i] + 3, work) != 0)
                AppendTriangleFan(work, *output);
        }
        return;
    }
    if (tesselated.type() != PRIMITIVE_TYPE_POLYGON)
        AfxAssertFailedLine(__FILE__, __LINE__, "tesselated_face.type() == PRIMITIVE_TYPE_POLYGON");
    output->set_type(PRIMITIVE_TYPE_POLYGON);
    if (!vertices.empty())
        ClipPolygon(polytope, vertices.data(), vertices.data() + vertices.size(), output->vertices());
}

} // namespace korvanta::graphics
