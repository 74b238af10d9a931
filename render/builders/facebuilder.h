// Turns the faces of one component into engine nodes: one face group per distinct face key under a
// face graph, or the single image face of an image definition. Groups only record their faces at
// build time; the face-group shader asks for triangles (whole, or split into clusters for sorted
// transparency) the first time it draws a group in that form.
#pragma once

#include <map>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "render/builders/nodebuilder.h"

class CComponent;
class CFace;

namespace tavrel::geometry
{
class CBoundingBox3d;
}
namespace Qon::Sg
{
class qxGeometry;
}

namespace korvanta::graphics
{

// One triangle corner: position, normal, front (s, t, q), back (s, t, q).
struct FaceVertex
{
    float position[3];
    float normal[3];
    float front_uvq[3];
    float back_uvq[3];
};
static_assert(sizeof(FaceVertex) == 12 * sizeof(float));

// Every three consecutive records form one triangle.
using FaceVertexList = std::vector<FaceVertex>;

// Face keys in field order, materials and layers by entity id (null first), flags false first, so
// groups come out in the same order in every run.
struct FaceKeyLess
{
    bool operator()(const Qon::korvanta::FaceProperty& a, const Qon::korvanta::FaceProperty& b) const;
};

class FaceBuilder : public NodeBuilder
{
public:
    FaceBuilder(const BuildContext* build_context, CComponent* component);
    ~FaceBuilder() override;

    // Files the face under its key; faces without loops are left out.
    void AddFace(CFace* face);
    // Files the faces under the key, in their order, after those filed under it before.
    void AddFaces(const Qon::korvanta::FaceProperty& key, std::vector<CFace*>&& faces);
    // Whether AddFace files the face, and its key where it does.
    static bool FiledKey(CFace* face, Qon::korvanta::FaceProperty* key);
    int GetFaceCount() const { return face_count_; }
    // A face graph with one group per key, or an image face for an image definition.
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Build();

    // The key AddFace files the face under.
    static Qon::korvanta::FaceProperty GetFaceProperty(CFace* face);
    // Appends the face's triangles; without texture_coords their texture coordinates are left zero,
    // for arrays that keep none.
    static void TessellateFace(CFace* face, FaceVertexList* vertex_list, bool texture_coords = true);
    // The geometry of one side (0 front, 1 back); the plane (normal, d of n . x = d) marks a
    // cluster's geometry. Null without a group.
    static Qon::qxSmartPointer<Qon::Sg::qxGeometry> CreateGeometry(const FaceVertexList& vertices, int side,
                                                                   Qon::korvanta::FaceGroup* face_group,
                                                                   const float* reference_plane);
    // Without texture coordinates the arrays are a quarter smaller; only a draw that textures
    // nothing may use them.
    static void BuildBulkGeometry(Qon::korvanta::FaceGroup* face_group, bool texture_coords = true);
    // False where a side's bulk arrays were made without texture coordinates.
    static bool BulkGeometryHasTextureCoords(const Qon::korvanta::FaceGroup* face_group);
    static void BuildClusteredGeometry(Qon::korvanta::FaceGroup* face_group,
                                       const tavrel::geometry::CBoundingBox3d& bounds,
                                       const tavrel::geometry::CBoundingBox3d& visible_bounds);

    // The vertex formats of a side's geometry: two texture coordinates, or four (s, t, 0, q) for a
    // projective texture placement.
    static constexpr unsigned int kVertexFormat = 0x00010003u;
    static constexpr unsigned int kProjectiveVertexFormat = 0x03010003u;
    // Positions and normals alone, for faces drawn without a texture.
    static constexpr unsigned int kUntexturedVertexFormat = 0x00000003u;
    // The same with each normal in four bytes (16 bytes a vertex instead of 24), for a part whose
    // every normal the driver reads back as the float it was (components 0, 1 and -1 only, as every
    // axis-aligned face's): the picture is the float array's.
    static constexpr unsigned int kPackedUntexturedVertexFormat = 0x0000000Bu;

private:
    Qon::qxSmartPointer<Qon::Sg::qxGroup> BuildFaceGraph();
    Qon::qxSmartPointer<Qon::Sg::qxGroup> BuildImageFace();
    void InitFaceGroup(const Qon::korvanta::FaceProperty& key, Qon::korvanta::FaceList* face_list,
                       Qon::korvanta::FaceGroup* face_group);

    CComponent* component_;
    std::map<Qon::korvanta::FaceProperty, std::vector<CFace*>, FaceKeyLess> face_map_;
    int face_count_ = 0;
};

} // namespace korvanta::graphics
