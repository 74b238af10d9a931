/*
 * Turns a model face into float vertices with normals in a Primitive. Tesselate sends a simple
 * face through EmitSimpleFace and other faces through the base class, whose Begin, Normal, Vertex
 * and End overrides lead to the same BeginPrimitive, SetNormal, AddVertex and EndPrimitive. The
 * state shared between these calls is the output record and the current vertex, so a normal has to
 * be set before the vertices that use it.
 */
#include "render/tesselator.h"

#include <vector>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace korvanta::graphics
{

namespace
{

// A face the tessellator passes whole, as one convex polygon (GL_POLYGON's value).
constexpr unsigned kConvexPolygon = 0x0009;

} // namespace

// The last pointer is one past the final vertex, and fewer than three vertices add nothing. Five
// vertices give the triangles (0,1,2), (0,2,3) and (0,3,4), nine entries in all. The input must
// not lie inside output, since reserve can move its storage.
void TriangulatePolygon(const PrimitiveVertex* first, const PrimitiveVertex* last,
                        std::vector<PrimitiveVertex>* output)
{
    if (!first || !last || !output || last - first < 3)
        return;
    output->reserve(output->size() + 3 * (size_t)(last - first - 2));
    for (const PrimitiveVertex* v = first + 2; v < last; ++v)
    {
        output->push_back(*first);
        output->push_back(*(v - 1));
        output->push_back(*v);
    }
}

Tesselator::Tesselator() : CFaceTesselator(nullptr) {}

Tesselator::~Tesselator() = default;

void Tesselator::Tesselate(CFace* face, Primitive* output)
{
    // Stored before the null test, so a null output also drops the record of an earlier call.
    output_ = output;
    if (face == nullptr || output == nullptr)
        return;
    if (!IsSimpleFace(face))
    {
        SetFace(face);
        CFaceTesselator::Tesselate(nullptr, true, true);
        EndTesselation();
        return;
    }
    EmitSimpleFace(face);
}

bool Tesselator::IsSimpleFace(CFace* face)
{
    if (face == nullptr)
        return false;
    // Any driving relationship sends the face down the general path, whatever its shape.
    std::vector<CRelationship*> relationships;
    if (face->GetDrivingRelationships(relationships) != 0)
        return false;
    CLoop* outer = face->GetOuterLoop();
    return face->CountLoops() <= 1 && outer != nullptr && outer->IsConvex();
}

void Tesselator::EmitSimpleFace(CFace* face)
{
    CLoop* loop = face->GetOuterLoop();
    const CUnitVector3d faceNormal = face->GetNormal();
    // Stays null for a face without smooth shading or whose parent is not a component; each corner
    // then takes the face normal.
    CVertexNormalCalculator* normals = nullptr;
    if (face->HasSmoothShading())
        if (auto* component = dynamic_cast<CComponent*>(face->GetParent()))
            normals = component->GetVertexNormals();
    BeginPrimitive(kConvexPolygon);
    CEdgeUse* use = loop->GetFirstEdgeUse();
    const int corners = loop->CountEdges();
    if (output_ != nullptr && corners > 0)
        output_->vertices().reserve(output_->size() + (size_t)corners);
    // Bounded both by the edge count and by a null successor, so a ring of edge uses is walked
    // once.
    for (int k = corners; k > 0 && use != nullptr; --k, use = use->GetNext())
    {
        const CUnitVector3d n = normals != nullptr ? normals->AccumulateNormal(use, faceNormal) : faceNormal;
        SetNormal(CVector3d(n));
        if (CVertex* start = use->GetStart())
            AddVertex(start->GetPosition());
    }
    EndPrimitive();
}

// The type is overwritten by each call and the vertices are kept; a kind other than the two known
// ones leaves the type as it was.
void Tesselator::BeginPrimitive(unsigned int kind)
{
    if (output_ == nullptr)
        return;
    if (kind == platform::glu::kTriangles)
        output_->set_type(PRIMITIVE_TYPE_TRIANGLES);
    else if (kind == kConvexPolygon)
        output_->set_type(PRIMITIVE_TYPE_POLYGON);
    else
        KV_ASSERT(0); // the vertices that follow are still kept
}

// Copies the current vertex, including the normal set last, after narrowing the doubles to floats.
void Tesselator::AddVertex(const CPoint3d& point)
{
    current_.position = Qon::Math::qxVec3f((float)point.m_x, (float)point.m_y, (float)point.m_z);
    if (output_ != nullptr)
        output_->vertices().push_back(current_);
}

// Vertices go into the record as they arrive, so there is nothing to finish here.
void Tesselator::EndPrimitive() {}

void Tesselator::SetNormal(const CVector3d& normal)
{
    current_.normal = Qon::Math::qxVec3f((float)normal.m_x, (float)normal.m_y, (float)normal.m_z);
}

void Tesselator::Begin(unsigned int type)
{
    BeginPrimitive(type);
}

void Tesselator::Vertex(const double* pRecord)
{
    AddVertex(CPoint3d(pRecord[0], pRecord[1], pRecord[2]));
}

void Tesselator::End()
{
    EndPrimitive();
}

void Tesselator::Normal(const double* pNormal)
{
    SetNormal(CVector3d(pNormal[0], pNormal[1], pNormal[2]));
}

} // namespace korvanta::graphics
