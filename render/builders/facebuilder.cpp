#include "render/builders/facebuilder.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxGeometry.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/draw/facedisplay.h"
#include "model/entity/entity.h"
#include "model/entity/layer.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/base/cores.h"
#include "platform/base/pagefill.h"
#include "render/geomclustering.h"
#include "render/graphicsutils.h"
#include "render/tesselator.h"

namespace korvanta::graphics
{

using Qon::qxSmartPointer;
using Qon::korvanta::FaceGroup;
using Qon::korvanta::FaceList;
using Qon::korvanta::FaceProperty;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;

namespace
{
int CompareFaceFlag(bool a, bool b)
{
    return a == b ? 0 : (a ? 1 : -1);
}

// A side placed by nothing at all (no flags, no projection) draws plainly.
bool IsSideProjective(const CFaceTextureSide& side)
{
    if (side.m_flags == 0 && !side.m_projection.IsNonZero())
        return false;
    return side.m_inverse.IsProjective();
}

// The group's faces, reported when there is no group or no list to build from.
FaceList* FacesToBuild(FaceGroup* face_group)
{
    if (!face_group)
    {
        KV_ASSERT(face_group != NULL);
        return nullptr;
    }
    FaceList* face_list = face_group->_faceList;
    if (!face_list)
        KV_ASSERT(face_list != NULL);
    return face_list;
}

// The faces of one key in one list, sized once: a list grown face by face copies itself again for
// every thousand faces of a large group.
qxSmartPointer<FaceList> MakeFaceList(const std::vector<CFace*>& faces)
{
    qxSmartPointer<FaceList> list;
    list.adopt(FaceList::_instantiateFromPool(nullptr));
    list->append((int)faces.size(), faces.data());
    return list;
}

bool HasTexture(const CMaterial* material)
{
    return material && material->GetTexture();
}

// Only a side's own texture placement sets the sides apart: without one on either side both take the
// plane's projection.
bool SidesShareTextureCoords(CFace* face)
{
    return !CFaceTextureCoords::Find(face) ||
           (!HasTexture(face->GetMaterial()) && !HasTexture(face->GetBackMaterial()));
}

void SetGeometryOfForm(FaceGroup* face_group, Qon::Core::qxMetaField* field, int side,
                       Qon::Core::qxObject* node)
{
    static_cast<Qon::Core::qxObjectRefArrayMetaField*>(field)->set(face_group, side, node);
}
} // namespace

bool FaceKeyLess::operator()(const FaceProperty& a, const FaceProperty& b) const
{
    int order = CompareEntityOrder(static_cast<const CMaterial*>(a.front_material),
                                   static_cast<const CMaterial*>(b.front_material));
    if (!order)
        order = CompareEntityOrder(static_cast<const CMaterial*>(a.back_material),
                                   static_cast<const CMaterial*>(b.back_material));
    if (!order)
        order = CompareFaceFlag(a.front_projective, b.front_projective);
    if (!order)
        order = CompareFaceFlag(a.back_projective, b.back_projective);
    if (!order)
        order = CompareEntityOrder(static_cast<const CLayer*>(a.layer), static_cast<const CLayer*>(b.layer));
    if (!order)
        order = CompareFaceFlag(a.hidden, b.hidden);
    if (!order)
        order = CompareFaceFlag(a.selected, b.selected);
    if (!order)
        order = CompareFaceFlag(a.receives_shadows, b.receives_shadows);
    return order < 0;
}

FaceBuilder::FaceBuilder(const BuildContext* build_context, CComponent* component)
    : NodeBuilder(build_context), component_(component)
{
}

FaceBuilder::~FaceBuilder() = default;

FaceProperty FaceBuilder::GetFaceProperty(CFace* face)
{
    FaceProperty key;
    if (!face)
        return key;
    key.front_material = face->GetMaterial();
    key.back_material = face->GetBackMaterial();
    if (const CFaceTextureCoords* coords = CFaceTextureCoords::Find(face))
    {
        key.front_projective = IsSideProjective(coords->GetFront());
        key.back_projective = IsSideProjective(coords->GetBack());
    }
    key.layer = face->IsOnDefaultLayer() ? nullptr : face->GetLayer();
    const DWORD flags = face->GetFlags();
    key.hidden = (flags & kDEHidden) != 0;
    key.selected = (flags & kDESelected) != 0;
    key.receives_shadows = (flags & kDEReceivesShadows) != 0;
    return key;
}

void FaceBuilder::AddFace(CFace* face)
{
    FaceProperty key;
    if (!FiledKey(face, &key))
        return;
    face_map_[key].push_back(face);
    ++face_count_;
}

bool FaceBuilder::FiledKey(CFace* face, FaceProperty* key)
{
    if (!face)
    {
        KV_ASSERT(face != NULL);
        return false;
    }
    if (face->CountLoops() <= 0)
        return false;
    *key = GetFaceProperty(face);
    return true;
}

void FaceBuilder::AddFaces(const FaceProperty& key, std::vector<CFace*>&& faces)
{
    if (faces.empty())
        return;
    face_count_ += (int)faces.size();
    std::vector<CFace*>& mine = face_map_[key];
    if (mine.empty())
        mine = std::move(faces);
    else
        mine.insert(mine.end(), faces.begin(), faces.end());
}

qxSmartPointer<Qon::Sg::qxGroup> FaceBuilder::Build()
{
    CComponent* component = component_;
    if (!component)
    {
        KV_ASSERT(component != NULL);
        return BuildFaceGraph();
    }
    if (component->GetEntityType() == KVR_ComponentDefinition &&
        static_cast<CComponentDefinition*>(component)->GetType() == CComponentDefinition::kImageComponent)
        return BuildImageFace();
    return BuildFaceGraph();
}

qxSmartPointer<Qon::Sg::qxGroup> FaceBuilder::BuildFaceGraph()
{
    qxSmartPointer<Qon::korvanta::FaceGraph> graph;
    graph.adopt(Qon::korvanta::FaceGraph::_instantiateFromPool(nullptr));
    graph->_parentComponent = component_;
    for (auto& [key, faces] : face_map_)
    {
        qxSmartPointer<FaceGroup> group;
        group.adopt(FaceGroup::_instantiateFromPool(nullptr));
        InitFaceGroup(key, MakeFaceList(faces).get(), group.get());
        graph->appendChild(group.get());
    }
    return graph.get();
}

qxSmartPointer<Qon::Sg::qxGroup> FaceBuilder::BuildImageFace()
{
    qxSmartPointer<Qon::korvanta::ImageFace> image;
    image.adopt(Qon::korvanta::ImageFace::_instantiateFromPool(nullptr));
    if (face_map_.size() > 1)
        KV_ASSERT(face_map_.size() <= 1);
    if (face_map_.empty())
        return image.get();
    auto& [key, faces] = *face_map_.begin();
    const qxSmartPointer<FaceList> face_list = MakeFaceList(faces);
    if (face_list->getCount() > 1)
        KV_ASSERT(face_list->getCount() <= 1);
    if (face_list->getCount() == 1)
    {
        const auto& normal = face_list->get(0)->GetPlane().GetNormal();
        image->_faceNormal = Qon::Math::qxVec3f((float)normal.X(), (float)normal.Y(), (float)normal.Z());
    }
    InitFaceGroup(key, face_list.get(), image.get());
    return image.get();
}

void FaceBuilder::InitFaceGroup(const FaceProperty& key, FaceList* face_list, FaceGroup* face_group)
{
    if (!face_list || !face_group)
    {
        KV_ASSERT((face_list != NULL) && (face_group != NULL));
        return;
    }
    face_group->_parentComponent = component_;
    face_group->_faceProperty = key;
    Qon::Utils::qxSetReference(face_group, FaceGroup::k_faceList, face_list);

    // Each face's corners are walked alone: a large group's are bounded in parts at once, and the
    // parts' boxes joined in their order, which gives the box of the faces one after the other.
    const auto faces = (size_t)std::max(face_list->getCount(), 0);
    const unsigned parts = platform::PartsFor(faces);
    std::vector<CBoundingBox3d> part_boxes(parts);
    platform::RunInParts(parts, faces,
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             for (size_t i = begin; i < end; ++i)
                                 face_list->get((int)i)->AddBounds(part_boxes[part]);
                         });
    CBoundingBox3d box;
    for (const CBoundingBox3d& part_box : part_boxes)
        for (int axis = 0; axis < 3; ++axis)
            if (!part_box.m_range[axis].IsEmpty())
            {
                box.m_range[axis].Add(part_box.m_range[axis].GetMin());
                box.m_range[axis].Add(part_box.m_range[axis].GetMax());
            }
    // Instances of face-camera definitions turn about their z axis: the bound covers every turn.
    if (component_ && component_->GetEntityType() == KVR_ComponentDefinition && !box.IsEmpty())
    {
        CComponentBehavior* behavior = static_cast<CComponentDefinition*>(component_)->GetBehavior();
        if (behavior && behavior->GetAlwaysFaceCamera())
        {
            const CPoint3d low = box.GetMin(), high = box.GetMax();
            const double r =
                std::max({std::fabs(low.X()), std::fabs(high.X()), std::fabs(low.Y()), std::fabs(high.Y())});
            box.Add(CPoint3d(-r, -r, low.Z()));
            box.Add(CPoint3d(r, r, high.Z()));
        }
    }
    qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    if (!box.IsEmpty())
        ConvertBoundingBox(box, bound.get());
    Qon::Utils::qxSetReference(face_group, Qon::Sg::qxNode::k_bound, bound.get());
}

void FaceBuilder::TessellateFace(CFace* face, FaceVertexList* vertex_list, bool texture_coords)
{
    if (!face || !vertex_list)
    {
        KV_ASSERT((face != NULL) && (vertex_list != NULL));
        return;
    }
    Primitive primitive;
    Tesselator().Tesselate(face, &primitive);
    std::vector<PrimitiveVertex> fan;
    const std::vector<PrimitiveVertex>* triangles = &primitive.vertices();
    if (primitive.type() == PRIMITIVE_TYPE_POLYGON)
    {
        const PrimitiveVertex* first = primitive.vertices().data();
        TriangulatePolygon(first, first + primitive.size(), &fan);
        triangles = &fan;
    }
    if (triangles->empty())
        return;
    // A face's texture coordinates follow from its corners' positions alone, so leaving them out
    // welds its corners as they would be welded with them.
    if (!texture_coords)
    {
        for (const PrimitiveVertex& v : *triangles)
            vertex_list->push_back(FaceVertex{{v.position.x, v.position.y, v.position.z},
                                              {v.normal.x, v.normal.y, v.normal.z},
                                              {0.0f, 0.0f, 0.0f},
                                              {0.0f, 0.0f, 0.0f}});
        return;
    }

    TextureProjection front, back;
    GetFaceTextureProjection(face, true, front);
    // Sides that share their coordinates take the projection made once.
    const bool same_sides = SidesShareTextureCoords(face);
    if (!same_sides)
        GetFaceTextureProjection(face, false, back);
    for (const PrimitiveVertex& v : *triangles)
    {
        const CPoint3d p(v.position.x, v.position.y, v.position.z);
        CPoint3d front_uvq, back_uvq;
        ProjectToTextureUV(p, front, front_uvq);
        if (same_sides)
            back_uvq = front_uvq;
        else
            ProjectToTextureUV(p, back, back_uvq);
        vertex_list->push_back(FaceVertex{{v.position.x, v.position.y, v.position.z},
                                          {v.normal.x, v.normal.y, v.normal.z},
                                          {(float)front_uvq.X(), (float)front_uvq.Y(), (float)front_uvq.Z()},
                                          {(float)back_uvq.X(), (float)back_uvq.Y(), (float)back_uvq.Z()}});
    }
}

namespace
{

// A face's corners with those equal in every byte kept once, in the order of first use, and one
// index a corner naming its vertex: a quad's two triangles become four vertices and six indices.
class FaceWeld
{
public:
    void Weld(const FaceVertex* corners, size_t count);
    const std::vector<FaceVertex>& vertices() const { return vertices_; }
    const std::vector<unsigned int>& indices() const { return indices_; }

private:
    // A face of a few corners is searched through; one of many (a circle's, a terrain's) is hashed.
    static constexpr size_t kCornersSearched = 32;

    std::vector<FaceVertex> vertices_;
    std::vector<unsigned int> indices_;
    std::unordered_multimap<size_t, unsigned int> by_hash_;
};

bool SameCorner(const FaceVertex& a, const FaceVertex& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

size_t HashCorner(const FaceVertex& corner)
{
    uint32_t words[sizeof corner / sizeof(uint32_t)];
    std::memcpy(words, &corner, sizeof corner);
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t word : words)
        hash = (hash ^ word) * 1099511628211ull;
    return (size_t)hash;
}

void FaceWeld::Weld(const FaceVertex* corners, size_t count)
{
    vertices_.clear();
    indices_.clear();
    by_hash_.clear();
    const bool hashed = count > kCornersSearched;
    for (size_t k = 0; k < count; ++k)
    {
        const FaceVertex& corner = corners[k];
        auto found = (unsigned int)vertices_.size();
        if (!hashed)
        {
            for (unsigned int i = 0; i < vertices_.size(); ++i)
                if (SameCorner(vertices_[i], corner))
                {
                    found = i;
                    break;
                }
        }
        else
        {
            const size_t hash = HashCorner(corner);
            const auto [begin, end] = by_hash_.equal_range(hash);
            for (auto it = begin; it != end; ++it)
                if (SameCorner(vertices_[it->second], corner))
                {
                    found = it->second;
                    break;
                }
            if (found == vertices_.size())
                by_hash_.emplace(hash, found);
        }
        if (found == vertices_.size())
            vertices_.push_back(corner);
        indices_.push_back(found);
    }
}

// One side's geometry with its arrays made at the start and filled in place as the corners come, so
// that a group's corners need no list of their own before they reach the arrays. An indexed side
// draws its triangles through indices into its vertices, 16 bits wide where the vertices allow; a
// plain one takes every three vertices as a triangle.
class SideGeometry
{
public:
    // `indices` 0 makes a plain side. A side made as the other side of another keeps only its bound
    // while the corners come: its vertices are those of the other side, normals reversed
    // (FinishAsOtherSideOf). A back side draws through its front's indices, which are the same: it
    // keeps none of its own.
    SideGeometry(unsigned int capacity, unsigned int indices, int side, FaceGroup* face_group,
                 const float* reference_plane, unsigned int vertex_format, bool other_side_view = false);
    ~SideGeometry() { Unlock(); }
    SideGeometry(const SideGeometry&) = delete;
    SideGeometry& operator=(const SideGeometry&) = delete;

    // False, with nothing written, when the vertices or indices would reach past the room made at
    // the start. Indices name the vertices given, from 0.
    bool Append(const FaceVertex* vertices, size_t count, const unsigned int* indices, size_t index_count);
    // Writes vertices from vertex `at` on, which lie inside the room made at the start, leaving the
    // bound as it is: writers of places of their own may run at once.
    void WriteAt(size_t at, const FaceVertex* vertices, size_t count);
    // Writes indices from index `at` on, each naming vertex `base` plus its value.
    void WriteIndicesAt(size_t at, const unsigned int* indices, size_t count, size_t base);
    // Counts the first vertices and indices, written by WriteAt and WriteIndicesAt, as appended; low
    // and high bound them.
    void TakeWritten(unsigned int count, unsigned int index_count, const Qon::Math::qxVec3f& low,
                     const Qon::Math::qxVec3f& high);
    // The geometry of what was written; the arrays end at the last of it. A back side of an indexed
    // front takes the front's indices, once the front is finished.
    qxSmartPointer<Qon::Sg::qxGeometry> Finish(const SideGeometry* front = nullptr);
    // The geometry of a side made as the other side's view, once that side is finished.
    qxSmartPointer<Qon::Sg::qxGeometry> FinishAsOtherSideOf(const SideGeometry& other);
    // True once a side of packed normals was given a normal they cannot hold exactly: its part is
    // made again with floats.
    bool NeedsFloats() const { return inexact_.load(std::memory_order_relaxed); }

private:
    void Unlock();
    void Configure(Qon::Gfx::qxIndexArray* indices, unsigned int index_count);

    qxSmartPointer<Qon::Sg::qxGeometry> geometry_;
    qxSmartPointer<Qon::Math::qxAABox> bound_;
    qxSmartPointer<Qon::korvanta::FaceGeometryAttr> attr_;
    qxSmartPointer<Qon::Gfx::qxIndexArray> indices_;
    unsigned int format_ = 0;
    unsigned int capacity_ = 0;
    unsigned int written_ = 0;
    unsigned int index_capacity_ = 0;
    unsigned int indices_written_ = 0;
    bool back_ = false;
    bool locked_ = false;
    bool packed_ = false;
    // Set by whichever writer meets the normal first: writers of one side may run at once.
    std::atomic<bool> inexact_{false};
    size_t uv_bytes_ = 0;
    unsigned char* index_data_ = nullptr;
    Qon::Gfx::qxComponentEditInfo positions_, normals_, texture_;
};

SideGeometry::SideGeometry(unsigned int capacity, unsigned int indices, int side, FaceGroup* face_group,
                           const float* reference_plane, unsigned int vertex_format, bool other_side_view)
    : format_(vertex_format), capacity_(capacity), back_(side == 1),
      packed_(Qon::Gfx::qxVertexFormat(vertex_format).hasPackedNormals())
{
    geometry_.adopt(Qon::Sg::qxGeometry::_instantiateFromPool(nullptr));
    if (NodeBuilder::UseDisplayList(face_group->_parentComponent))
        geometry_->setFlags(Qon::Sg::qxNode::USE_RENDER_LIST, true);
    bound_.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    Qon::Utils::qxSetReference(geometry_.get(), Qon::Sg::qxNode::k_bound, bound_.get());
    if (capacity == 0)
        return;
    attr_.adopt(Qon::korvanta::FaceGeometryAttr::_instantiateFromPool(nullptr));
    attr_->_is_back_face = back_;
    if (reference_plane)
        attr_->setReferencePlane(
            Qon::Math::qxVec3f(reference_plane[0], reference_plane[1], reference_plane[2]),
            reference_plane[3]);
    index_capacity_ = indices;
    if (other_side_view)
    {
        attr_->configureVertexArray(Qon::Gfx::qxVertexFormat(format_), 0, 0, nullptr);
        return;
    }
    if (indices > 0 && !back_)
    {
        indices_.adopt(Qon::Gfx::qxIndexArray::_instantiateFromPool(nullptr));
        const int width =
            capacity <= 0x10000u ? Qon::Gfx::qxIndexArray::k16Bit : Qon::Gfx::qxIndexArray::k32Bit;
        Qon::Gfx::qxComponentEditInfo edit;
        if (indices_->configure(indices, 0, width, nullptr) && indices_->lock(&edit) == Qon::kSuccess)
        {
            index_data_ = static_cast<unsigned char*>(edit._data);
            platform::FillPages(index_data_, (size_t)indices * (size_t)indices_->getIndexSize());
        }
    }
    // Every vertex is written in full below before anything draws.
    ConfigureVertexArrayForWriting(attr_.get(), format_, capacity);
    // The components are written straight into the array: a setter per vertex and component would
    // look up the vertex layout again for each of the millions of values a large model has.
    Qon::Gfx::qxVertexArray* array = attr_->getVertexArray();
    positions_._component = Qon::Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
    normals_._component = Qon::Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL;
    texture_._component = Qon::Gfx::QX_GFX_VERTEX_COMPONENT_TEXCOORD;
    const bool has_uv = Qon::Gfx::qxVertexFormat(format_).getTextureCoordSetCount() > 0;
    // Packed normals are written beside the positions: opening them would widen them to floats.
    locked_ = array && array->getVertexCount() == capacity && array->lock(&positions_) == Qon::kSuccess &&
              (packed_ || array->lock(&normals_) == Qon::kSuccess) &&
              (!has_uv || array->lock(&texture_) == Qon::kSuccess);
    if (locked_ && packed_)
    {
        const Qon::Gfx::qxVertexLayout layout(array->getVertexFormat());
        normals_._data = static_cast<unsigned char*>(positions_._data) + (layout.normal - layout.position);
        normals_._stride = positions_._stride;
    }
    uv_bytes_ =
        locked_ && has_uv ? sizeof(float) * std::min(4u, array->getVertexFormat().getTextureCoordSize()) : 0;
    // Without the components at hand nothing writes the corners: they read as zeros, as a fresh array's.
    if (!locked_ && array && array->getData())
        std::memset(array->getData(), 0, (size_t)array->getVertexCount() * (size_t)array->getStride());
}

bool SideGeometry::Append(const FaceVertex* vertices, size_t count, const unsigned int* indices,
                          size_t index_count)
{
    if (count > capacity_ - written_ ||
        (index_capacity_ > 0 && index_count > index_capacity_ - indices_written_))
        return false;
    for (size_t k = 0; k < count; ++k)
        bound_->extendBy(
            Qon::Math::qxVec3f(vertices[k].position[0], vertices[k].position[1], vertices[k].position[2]));
    WriteAt(written_, vertices, count);
    if (index_capacity_ > 0)
    {
        WriteIndicesAt(indices_written_, indices, index_count, written_);
        indices_written_ += static_cast<unsigned int>(index_count);
    }
    written_ += static_cast<unsigned int>(count);
    return true;
}

void SideGeometry::TakeWritten(unsigned int count, unsigned int index_count, const Qon::Math::qxVec3f& low,
                               const Qon::Math::qxVec3f& high)
{
    written_ = count;
    indices_written_ = index_capacity_ > 0 ? index_count : 0;
    if (count == 0)
        return;
    bound_->extendBy(low);
    bound_->extendBy(high);
}

void SideGeometry::WriteAt(size_t at, const FaceVertex* vertices, size_t count)
{
    if (!locked_)
        return;
    const float sign = back_ ? -1.0f : 1.0f;
    for (size_t k = 0; k < count; ++k)
    {
        const FaceVertex& v = vertices[k];
        const size_t i = at + k;
        const float normal[3] = {sign * v.normal[0], sign * v.normal[1], sign * v.normal[2]};
        const float* uvq = back_ ? v.back_uvq : v.front_uvq;
        // A projective coordinate is (u, v, 0, q); a plain one (u, v).
        const float uv[4] = {uvq[0], uvq[1], 0.0f, uvq[2]};
        std::memcpy(static_cast<unsigned char*>(positions_._data) + i * positions_._stride, v.position,
                    sizeof v.position);
        unsigned char* normal_at = static_cast<unsigned char*>(normals_._data) + i * normals_._stride;
        if (packed_)
        {
            if (!Qon::Gfx::qxNormalPacksExactly(normal))
                inexact_.store(true, std::memory_order_relaxed);
            Qon::Gfx::qxPackNormal(normal, normal_at);
        }
        else
            std::memcpy(normal_at, normal, sizeof normal);
        if (uv_bytes_)
            std::memcpy(static_cast<unsigned char*>(texture_._data) + i * texture_._stride, uv, uv_bytes_);
    }
}

void SideGeometry::WriteIndicesAt(size_t at, const unsigned int* indices, size_t count, size_t base)
{
    if (!index_data_)
        return;
    if (indices_->getWidth() == Qon::Gfx::qxIndexArray::k32Bit)
    {
        auto* out = reinterpret_cast<uint32_t*>(index_data_) + at;
        for (size_t k = 0; k < count; ++k)
            out[k] = static_cast<uint32_t>(base + indices[k]);
        return;
    }
    auto* out = reinterpret_cast<uint16_t*>(index_data_) + at;
    for (size_t k = 0; k < count; ++k)
        out[k] = static_cast<uint16_t>(base + indices[k]);
}

void SideGeometry::Unlock()
{
    if (index_data_)
    {
        Qon::Gfx::qxComponentEditInfo edit;
        indices_->unlock(&edit, 0);
        index_data_ = nullptr;
    }
    if (!locked_)
        return;
    Qon::Gfx::qxVertexArray* array = attr_->getVertexArray();
    if (uv_bytes_)
        array->unlock(&texture_, 0);
    if (!packed_)
        array->unlock(&normals_, 0);
    array->unlock(&positions_, 0);
    locked_ = false;
}

void SideGeometry::Configure(Qon::Gfx::qxIndexArray* indices, unsigned int index_count)
{
    if (indices)
        attr_->configureIndexArray(indices);
    // Indices that could not be made draw nothing rather than the vertices as a list.
    const unsigned int corners = indices ? std::min(index_count, indices->getCount()) : written_;
    attr_->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_TRIANGLES, corners / 3, 0, 0);
    geometry_->addGeometryAttr(attr_.get());
}

qxSmartPointer<Qon::Sg::qxGeometry> SideGeometry::FinishAsOtherSideOf(const SideGeometry& other)
{
    Qon::Gfx::qxVertexArray* array = attr_ ? attr_->getVertexArray() : nullptr;
    Qon::Gfx::qxVertexArray* shown = other.attr_ ? other.attr_->getVertexArray() : nullptr;
    if (written_ == 0 || !array || !shown || other.written_ != written_)
        return geometry_;
    array->mirrorNormalsOf(shown);
    Configure(other.indices_.get(), other.indices_written_);
    return geometry_;
}

qxSmartPointer<Qon::Sg::qxGeometry> SideGeometry::Finish(const SideGeometry* front)
{
    Unlock();
    if (written_ == 0 || !attr_)
        return geometry_;
    if (written_ < capacity_)
        attr_->configureVertexArray(Qon::Gfx::qxVertexFormat(format_), written_, 0, nullptr);
    if (indices_ && indices_written_ < index_capacity_)
        indices_->configure(indices_written_, 0, indices_->getWidth(), nullptr);
    if (front)
        Configure(front->indices_.get(), front->indices_written_);
    else
        Configure(indices_.get(), indices_written_);
    return geometry_;
}

unsigned int SideVertexFormat(const FaceGroup* face_group, int side, bool texture_coords = true,
                              bool packed_normals = false)
{
    if (!texture_coords)
        return packed_normals ? FaceBuilder::kPackedUntexturedVertexFormat
                              : FaceBuilder::kUntexturedVertexFormat;
    const bool projective =
        side == 1 ? face_group->_faceProperty.back_projective : face_group->_faceProperty.front_projective;
    return projective ? FaceBuilder::kProjectiveVertexFormat : FaceBuilder::kVertexFormat;
}

} // namespace

qxSmartPointer<Qon::Sg::qxGeometry> FaceBuilder::CreateGeometry(const FaceVertexList& vertices, int side,
                                                                FaceGroup* face_group,
                                                                const float* reference_plane)
{
    qxSmartPointer<Qon::Sg::qxGeometry> geometry;
    if (!face_group)
    {
        KV_ASSERT(face_group != NULL);
        return geometry;
    }
    SideGeometry built((unsigned int)vertices.size(), 0, side, face_group, reference_plane,
                       SideVertexFormat(face_group, side));
    built.Append(vertices.data(), vertices.size(), nullptr, 0);
    return built.Finish();
}

namespace
{

// The corners of the triangles a face becomes: a face of n edges in h + 1 loops makes n + 2h - 2
// triangles.
// Those triangles' corners are the loops' n vertices, the joins' corners repeating two of them.
struct FaceCounts
{
    size_t corners = 0;
    size_t vertices = 0;
};

FaceCounts CountFace(const CFace* face)
{
    if (!face)
        return {};
    const auto& loops = face->GetLoops();
    size_t edges = 0;
    for (int j = 0; j < loops.GetSize(); ++j)
        edges += loops[j] ? static_cast<size_t>(loops[j]->CountEdges()) : 0;
    const size_t joins = 2 * static_cast<size_t>(loops.GetSize() > 0 ? loops.GetSize() - 1 : 0);
    if (edges + joins <= 2)
        return {};
    return {3 * (edges + joins - 2), edges};
}

// A large group is drawn in parts of faces that lie close together, each with its own bound, so that a
// tile of a picture skips the parts that reach no pixel of it. A part is a run of faces in the group's
// order (the pixels of faces that meet at one depth keep the order they were drawn in), ended where
// the faces move into another cell of a grid over the group's bound; so that a group whose faces
// wander does not become thousands of draws, a part holds a least number of faces, and a larger
// share of a larger group: each draw costs the software renderer the same setting up whatever it
// holds, and a group of a million faces in parts of a few hundred spent more of its frame on that
// than on the corners the parts' shared vertices save.
constexpr size_t kLeastFacesToSplit = 20000;
constexpr size_t kLeastFacesInPart = 256;
constexpr size_t kMostParts = 128;
constexpr int kCellsPerAxis = 8;

class PartGrid
{
public:
    PartGrid(const FaceGroup* face_group, size_t faces)
    {
        const auto* bound = face_group->_bound && face_group->_bound->getMeta() == Qon::Math::qxAABox::_Meta
                                ? static_cast<const Qon::Math::qxAABox*>(face_group->_bound)
                                : nullptr;
        if (faces < kLeastFacesToSplit || !bound || bound->isEmpty())
            return;
        const Qon::Math::qxVec3f extent = bound->_max - bound->_min;
        const float widest = std::max({extent.x, extent.y, extent.z});
        if (!(widest > 0.0f) || !std::isfinite(widest))
            return;
        for (int axis = 0; axis < 3; ++axis)
        {
            low_[axis] = bound->_min[axis];
            // An axis much shorter than the widest is not cut: its cells would hold slivers.
            cells_[axis] = extent[axis] * 4.0f >= widest ? kCellsPerAxis : 1;
            scale_[axis] = extent[axis] > 0.0f ? (float)cells_[axis] / extent[axis] : 0.0f;
        }
        split_ = true;
    }
    bool split() const { return split_; }
    // The cell of the face's first corner.
    unsigned int CellOf(CFace* face) const
    {
        const CLoop* loop = face ? face->GetOuterLoop() : nullptr;
        const CEdgeUse* use = loop ? loop->GetFirstEdgeUse() : nullptr;
        const CVertex* vertex = use ? use->GetStart() : nullptr;
        if (!vertex)
            return 0;
        const CPoint3d p = vertex->GetPosition();
        const double at[3] = {p.X(), p.Y(), p.Z()};
        unsigned int cell = 0;
        for (int axis = 2; axis >= 0; --axis)
        {
            const double k = std::floor((at[axis] - low_[axis]) * scale_[axis]);
            const int index = std::clamp(std::isfinite(k) ? (int)k : 0, 0, cells_[axis] - 1);
            cell = cell * (unsigned int)cells_[axis] + (unsigned int)index;
        }
        return cell;
    }

private:
    bool split_ = false;
    float low_[3] = {0, 0, 0}, scale_[3] = {0, 0, 0};
    int cells_[3] = {1, 1, 1};
};

// A part whose vertices 16-bit indices reach draws through indices half as large: a part also ends
// before the face that would take it past them, however few faces it holds.
constexpr size_t kShortIndexedVertices = 0x10000;

// The first face of each part, the count of faces last; `vertex_first` is each face's first vertex
// in the group, the total last.
std::vector<size_t> PartStarts(const std::vector<unsigned int>& cells,
                               const std::vector<size_t>& vertex_first, size_t faces)
{
    const size_t least = std::max(kLeastFacesInPart, (faces + kMostParts - 1) / kMostParts);
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < faces; ++i)
    {
        const size_t start = starts.back();
        const bool moved =
            !cells.empty() && cells[i] != cells[start] && i - start >= least && faces - i >= least;
        if (moved || vertex_first[i + 1] - vertex_first[start] > kShortIndexedVertices)
            starts.push_back(i);
    }
    starts.push_back(faces);
    return starts;
}

// Where each face's corners and vertices go: one entry a face and the totals last.
struct FacePlaces
{
    std::vector<size_t> corner_first;
    std::vector<size_t> vertex_first;
};

// The runs of faces that the tessellating threads take one at a time: small enough to share out evenly,
// large enough that taking one costs nothing beside its faces.
constexpr size_t kFacesInRun = 1024;

// Tessellates the faces into both sides of their parts on a few threads, each face's vertices and
// indices at the places the counts promised before it give (`starts`, each part's first face and the
// count last). A face that welds into fewer vertices than promised fills the rest with copies of its
// first, which no index names. False, with the sides' counts untouched, when a face makes other than
// the corners its edges promise, more vertices, or its tessellation fails: the caller then
// tessellates them one after the other.
// Every part is made here by make_part(part), in order and on the calling thread (the engine's
// objects come from pools of that thread), whatever the answer. The parts' arrays are most of the
// fresh memory a large model's picture takes, and their pages fault in as they are made: the other
// threads tessellate into the parts already made meanwhile, taking runs of faces as they come free,
// so that a thread slowed by the machine's other work holds up no others.
bool TessellateInParallel(FaceList* face_list, const FacePlaces& places, const std::vector<size_t>& starts,
                          std::vector<std::unique_ptr<SideGeometry>>& fronts,
                          std::vector<std::unique_ptr<SideGeometry>>& backs, bool texture_coords,
                          const std::function<void(size_t)>& make_part)
{
    const int count = face_list->getCount();
    const size_t parts = starts.size() - 1;
    const unsigned threads = platform::PartsFor((size_t)std::max(count, 0));
    if (threads < 2)
    {
        for (size_t part = 0; part < parts; ++part)
            make_part(part);
        return false;
    }
    struct Bound
    {
        Qon::Math::qxVec3f low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
        void Add(const Bound& other)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], other.low[axis]);
                high[axis] = std::max(high[axis], other.high[axis]);
            }
        }
    };
    // A face's corners read its component's table of vertex normals, which the component makes when
    // first asked: made here, before the parts start, it is never made by two of them at once.
    // The faces of a group nearly always share one parent: each part of the faces notes the parents
    // it moves on to, and each of those is asked here.
    std::vector<std::vector<CEntity*>> parents(threads);
    platform::RunInParts(threads, (size_t)count,
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             std::vector<CEntity*>& mine = parents[part];
                             for (size_t i = begin; i < end; ++i)
                             {
                                 const CFace* pFace = face_list->get((int)i);
                                 CEntity* pParent = pFace != nullptr ? pFace->GetParent() : nullptr;
                                 if (pParent != nullptr && (mine.empty() || mine.back() != pParent))
                                     mine.push_back(pParent);
                             }
                         });
    const CEntity* pLastParent = nullptr;
    for (const std::vector<CEntity*>& part_parents : parents)
        for (CEntity* pParent : part_parents)
        {
            if (pParent == pLastParent)
                continue;
            pLastParent = pParent;
            if (auto* pComponent = dynamic_cast<CComponent*>(pParent))
                pComponent->GetVertexNormals();
        }
    const std::vector<size_t>& first = places.corner_first;
    const std::vector<size_t>& vertex_first = places.vertex_first;
    std::vector<Bound> bounds(parts);
    std::mutex bounds_lock;
    std::atomic<bool> broken{false};
    // The parts made so far, and whether making them stopped short (the maker's failure is thrown
    // once every thread is out).
    std::atomic<size_t> made{0};
    std::atomic<bool> unmade{false};
    std::atomic<size_t> next_run{0};
    const size_t runs = ((size_t)count + kFacesInRun - 1) / kFacesInRun;
    auto tessellate = [&](size_t begin, size_t end)
    {
        size_t part = (size_t)(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
        Bound mine;
        auto hand_over = [&]
        {
            const std::lock_guard<std::mutex> hold(bounds_lock);
            bounds[part].Add(mine);
            mine = Bound();
        };
        FaceVertexList corners;
        FaceWeld weld;
        for (size_t i = begin; i < end && !broken.load(std::memory_order_relaxed); ++i)
        {
            if (i >= starts[part + 1])
            {
                hand_over();
                while (i >= starts[part + 1])
                    ++part;
            }
            corners.clear();
            try
            {
                FaceBuilder::TessellateFace(face_list->get((int)i), &corners, texture_coords);
                weld.Weld(corners.data(), corners.size());
            }
            catch (...)
            {
                // What went wrong (memory that ran out) happens again on the caller's
                // thread, which answers for it as it always did.
                broken.store(true, std::memory_order_relaxed);
                break;
            }
            const std::vector<FaceVertex>& vertices = weld.vertices();
            const size_t promised = vertex_first[i + 1] - vertex_first[i];
            if (corners.size() != first[i + 1] - first[i] || vertices.size() > promised)
            {
                broken.store(true, std::memory_order_relaxed);
                break;
            }
            for (const FaceVertex& v : vertices)
                for (int axis = 0; axis < 3; ++axis)
                {
                    mine.low[axis] = std::min(mine.low[axis], v.position[axis]);
                    mine.high[axis] = std::max(mine.high[axis], v.position[axis]);
                }
            const size_t at = vertex_first[i] - vertex_first[starts[part]];
            const size_t index_at = first[i] - first[starts[part]];
            for (const auto& side : {fronts[part].get(), backs[part].get()})
            {
                side->WriteAt(at, vertices.data(), vertices.size());
                for (size_t k = vertices.size(); k < promised; ++k)
                    side->WriteAt(at + k, vertices.data(), 1);
            }
            fronts[part]->WriteIndicesAt(index_at, weld.indices().data(), weld.indices().size(), at);
        }
        hand_over();
    };
    platform::RunInParts(threads, (size_t)count,
                         [&](unsigned thread, size_t, size_t)
                         {
                             if (thread == 0)
                             {
                                 try
                                 {
                                     for (size_t part = 0; part < parts; ++part)
                                     {
                                         make_part(part);
                                         made.store(part + 1, std::memory_order_release);
                                         made.notify_all();
                                     }
                                 }
                                 catch (...)
                                 {
                                     unmade.store(true);
                                     made.store(parts + 1, std::memory_order_release);
                                     made.notify_all();
                                     throw;
                                 }
                             }
                             for (;;)
                             {
                                 const size_t run = next_run.fetch_add(1);
                                 if (run >= runs || broken.load(std::memory_order_relaxed))
                                     return;
                                 const size_t begin = run * kFacesInRun;
                                 const size_t end = std::min((size_t)count, begin + kFacesInRun);
                                 // The part that holds the run's last face, and with it every part
                                 // of the run, is made.
                                 const size_t needed =
                                     (size_t)(std::upper_bound(starts.begin(), starts.end(), end - 1) -
                                              starts.begin());
                                 for (size_t seen = made.load(std::memory_order_acquire); seen < needed;
                                      seen = made.load(std::memory_order_acquire))
                                     made.wait(seen, std::memory_order_acquire);
                                 if (unmade.load())
                                     return;
                                 tessellate(begin, end);
                             }
                         });
    if (broken.load())
        return false;
    for (size_t part = 0; part < parts; ++part)
    {
        const auto written =
            static_cast<unsigned int>(vertex_first[starts[part + 1]] - vertex_first[starts[part]]);
        const auto indices = static_cast<unsigned int>(first[starts[part + 1]] - first[starts[part]]);
        fronts[part]->TakeWritten(written, indices, bounds[part].low, bounds[part].high);
        backs[part]->TakeWritten(written, indices, bounds[part].low, bounds[part].high);
    }
    return true;
}

// One side's node: the part's geometry itself, or a group of the parts' geometries bounded by them all.
qxSmartPointer<Qon::Sg::qxNode> SideNode(std::vector<qxSmartPointer<Qon::Sg::qxGeometry>>& parts)
{
    if (parts.size() == 1)
        return parts.front().get();
    qxSmartPointer<Qon::Sg::qxGroup> group;
    group.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    for (const qxSmartPointer<Qon::Sg::qxGeometry>& part : parts)
    {
        group->appendChild(part.get());
        if (part->_bound)
            bound->extendBy(part->_bound);
    }
    Qon::Utils::qxSetReference(group.get(), Qon::Sg::qxNode::k_bound, bound.get());
    return group.get();
}

// The geometries of a side's node: the node itself, or a group's parts.
template <class Visit> bool ForEachSideGeometry(Qon::Sg::qxNode* node, Visit&& visit)
{
    if (!node)
        return false;
    if (node->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe()))
        return visit(static_cast<Qon::Sg::qxGeometry*>(node));
    if (!node->isOfType(Qon::Sg::qxGroup::getClassTypeSafe()))
        return false;
    auto* group = static_cast<Qon::Sg::qxGroup*>(node);
    for (int i = 0; i < group->getChildCount(); ++i)
    {
        Qon::Sg::qxNode* child = group->getChild(i);
        if (!child || !child->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe()) ||
            !visit(static_cast<Qon::Sg::qxGeometry*>(child)))
            return false;
    }
    return true;
}

// A triangle whose area is below this share of its longest edge's square counts as too thin to have
// a winding normal of its own: the group then gets no planes.
constexpr double kThinnestTriangle = 1e-4;
// The largest distance of a triangle's unit normal from the group's that still counts as one plane.
constexpr double kLargestDeviation = 1e-3;

// The planes every triangle of the side's arrays lies in, from their positions as drawn; unset where a
// triangle is thin, leans off the first one's normal or cannot be read.
Qon::korvanta::FacePlanes MeasurePlanes(Qon::Sg::qxNode* side)
{
    Qon::korvanta::FacePlanes planes;
    bool first = true;
    // Squares and doubles of what the planes keep, taken once all triangles are in.
    double deviation_squared = 0.0, edge_squared = 0.0, smallest_double_area = 0.0;
    auto visit_triangle = [&](const Qon::Math::qxVec3f(&corner)[3])
    {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                p[k][c] = corner[k][c];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double longest =
            std::max({u[0] * u[0] + u[1] * u[1] + u[2] * u[2], v[0] * v[0] + v[1] * v[1] + v[2] * v[2],
                      w[0] * w[0] + w[1] * w[1] + w[2] * w[2]});
        if (!std::isfinite(length) || !(length > kThinnestTriangle * longest))
            return false;
        const double inverse = 1.0 / length;
        const double unit[3] = {n[0] * inverse, n[1] * inverse, n[2] * inverse};
        if (first)
        {
            first = false;
            smallest_double_area = length;
            for (int c = 0; c < 3; ++c)
            {
                planes.normal[c] = unit[c];
                planes.low[c] = planes.high[c] = p[0][c];
            }
            planes.offset_low = planes.offset_high =
                unit[0] * p[0][0] + unit[1] * p[0][1] + unit[2] * p[0][2];
        }
        const double* normal = planes.normal;
        const double d[3] = {unit[0] - normal[0], unit[1] - normal[1], unit[2] - normal[2]};
        const double deviation = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(deviation <= kLargestDeviation * kLargestDeviation))
            return false;
        deviation_squared = std::max(deviation_squared, deviation);
        smallest_double_area = std::min(smallest_double_area, length);
        edge_squared = std::max(edge_squared, longest);
        for (int k = 0; k < 3; ++k)
        {
            const double offset = normal[0] * p[k][0] + normal[1] * p[k][1] + normal[2] * p[k][2];
            planes.offset_low = std::min(planes.offset_low, offset);
            planes.offset_high = std::max(planes.offset_high, offset);
            for (int c = 0; c < 3; ++c)
            {
                planes.low[c] = std::min(planes.low[c], p[k][c]);
                planes.high[c] = std::max(planes.high[c], p[k][c]);
            }
        }
        return true;
    };
    auto visit_geometry = [&](Qon::Sg::qxGeometry* geometry)
    {
        for (int i = 0; i < geometry->getGeometryAttrCount(); ++i)
        {
            auto* attr = Qon::Attrs::qxGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
            const Qon::Gfx::qxVertexArray* positions = attr ? attr->getVertexArray() : nullptr;
            if (!positions)
                return false;
            const Qon::Gfx::qxIndexArray* indices = attr->getIndexArray();
            const unsigned int count = indices ? indices->getCount() : positions->getVertexCount();
            if (count % 3 != 0)
                return false;
            for (unsigned int t = 0; t < count; t += 3)
            {
                Qon::Math::qxVec3f corner[3];
                for (unsigned int k = 0; k < 3; ++k)
                    if (!positions->getPosition(indices ? indices->getIndex(t + k) : t + k, corner[k]))
                        return false;
                if (!visit_triangle(corner))
                    return false;
            }
        }
        return true;
    };
    if (!ForEachSideGeometry(side, visit_geometry) || first)
        return Qon::korvanta::FacePlanes();
    planes.deviation = std::sqrt(deviation_squared);
    planes.smallest_area = smallest_double_area / 2;
    planes.longest_edge = std::sqrt(edge_squared);
    planes.set = true;
    return planes;
}

// The node as the frame's traversal meets it, bounds and flags alike, with no arrays to draw.
qxSmartPointer<Qon::Sg::qxNode> StandInOf(Qon::Sg::qxNode* node)
{
    qxSmartPointer<Qon::Sg::qxNode> stand_in;
    const int flags = node->getFlags() &
                      ~(Qon::Sg::qxNode::USE_RENDER_LIST | Qon::Sg::qxNode::USE_RENDER_LIST_DELETE_ORIGINAL);
    if (node->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe()))
    {
        qxSmartPointer<Qon::Sg::qxGeometry> geometry;
        geometry.adopt(Qon::Sg::qxGeometry::_instantiateFromPool(nullptr));
        if (!geometry)
            return stand_in;
        geometry->_trigger = static_cast<Qon::Sg::qxGeometry*>(node)->_trigger;
        stand_in = geometry.get();
    }
    else
    {
        qxSmartPointer<Qon::Sg::qxGroup> group;
        group.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
        if (!group)
            return stand_in;
        auto* parts = static_cast<Qon::Sg::qxGroup*>(node);
        for (int i = 0; i < parts->getChildCount(); ++i)
        {
            qxSmartPointer<Qon::Sg::qxNode> part = StandInOf(parts->getChild(i));
            if (!part)
                return qxSmartPointer<Qon::Sg::qxNode>();
            group->appendChild(part.get());
        }
        stand_in = group.get();
    }
    stand_in->setFlags(flags);
    Qon::Utils::qxSetReference(stand_in.get(), Qon::Sg::qxNode::k_bound, node->_bound);
    return stand_in;
}

// What the face group shader needs to leave out a side that draws nothing: the planes and, for each
// side, its stand-in.
void RecordPlanes(FaceGroup* face_group)
{
    face_group->_bulkPlanes = MeasurePlanes(face_group->_bulkGeometry[0]);
    for (int side : {0, 1})
    {
        qxSmartPointer<Qon::Sg::qxNode> stand_in;
        Qon::Sg::qxNode* node = face_group->_bulkGeometry[side];
        if (face_group->_bulkPlanes.set && node &&
            ForEachSideGeometry(node, [](Qon::Sg::qxGeometry*) { return true; }))
            stand_in = StandInOf(node);
        if (!stand_in)
            face_group->_bulkPlanes = Qon::korvanta::FacePlanes();
        SetGeometryOfForm(face_group, FaceGroup::k_bulkStandIn, side, stand_in.get());
    }
    if (!face_group->_bulkPlanes.set)
        for (int side : {0, 1})
            SetGeometryOfForm(face_group, FaceGroup::k_bulkStandIn, side, nullptr);
}

} // namespace

void FaceBuilder::BuildBulkGeometry(FaceGroup* face_group, bool texture_coords)
{
    FaceList* face_list = FacesToBuild(face_group);
    if (!face_list)
        return;
    // A group can hold every face of a large model: its corners go face by face straight into both
    // sides' arrays, made once at the counts the faces' edges give.
    // Each face's count walks its loops alone: a large group is counted in runs on a few threads.
    const auto faces = (size_t)std::max(face_list->getCount(), 0);
    const PartGrid grid(face_group, faces);
    std::vector<unsigned int> cells(grid.split() ? faces : 0);
    FacePlaces places;
    places.corner_first.assign(faces + 1, 0);
    places.vertex_first.assign(faces + 1, 0);
    std::vector<size_t>& first = places.corner_first;
    std::vector<size_t>& vertex_first = places.vertex_first;
    platform::RunInRuns(faces, kFacesInRun,
                        [&](size_t begin, size_t end)
                        {
                            for (size_t i = begin; i < end; ++i)
                            {
                                CFace* face = face_list->get((int)i);
                                const FaceCounts counts = CountFace(face);
                                first[i + 1] = counts.corners;
                                vertex_first[i + 1] = counts.vertices;
                                if (!cells.empty())
                                    cells[i] = grid.CellOf(face);
                            }
                        });
    for (size_t i = 0; i < faces; ++i)
    {
        first[i + 1] += first[i];
        vertex_first[i + 1] += vertex_first[i];
    }
    const std::vector<size_t> starts = PartStarts(cells, vertex_first, faces);
    const size_t corners = first.back();
    FaceVertexList face_corners;
    FaceWeld weld;
    // Normals go into four bytes where the driver reads them back as the floats they were; a draw
    // recorded into a display list converts them by a rule of its own, so those keep floats.
    const bool pack = !texture_coords && !NodeBuilder::UseDisplayList(face_group->_parentComponent);
    if (corners <= 0xFFFFFFFFu)
    {
        // Where the sides differ only in their normals' direction, the back shows the front's array.
        const unsigned int front_format = SideVertexFormat(face_group, 0, texture_coords, pack);
        const unsigned int back_format = SideVertexFormat(face_group, 1, texture_coords, pack);
        bool one_array = front_format == back_format;
        for (int i = 0; texture_coords && one_array && i < face_list->getCount(); ++i)
            one_array = !face_list->get(i) || SidesShareTextureCoords(face_list->get(i));
        const size_t parts = starts.size() - 1;
        std::vector<std::unique_ptr<SideGeometry>> fronts(parts), backs(parts);
        auto make_part = [&](size_t part, bool packed)
        {
            const auto capacity =
                static_cast<unsigned int>(vertex_first[starts[part + 1]] - vertex_first[starts[part]]);
            const auto indices = static_cast<unsigned int>(first[starts[part + 1]] - first[starts[part]]);
            fronts[part] =
                std::make_unique<SideGeometry>(capacity, indices, 0, face_group, nullptr,
                                               SideVertexFormat(face_group, 0, texture_coords, packed));
            backs[part] = std::make_unique<SideGeometry>(
                capacity, indices, 1, face_group, nullptr,
                SideVertexFormat(face_group, 1, texture_coords, packed), one_array);
        };
        // Faces one after the other into a part; false where they outgrow it.
        auto fill_part = [&](size_t part)
        {
            for (size_t i = starts[part]; i < starts[part + 1]; ++i)
            {
                face_corners.clear();
                TessellateFace(face_list->get((int)i), &face_corners, texture_coords);
                weld.Weld(face_corners.data(), face_corners.size());
                const std::vector<FaceVertex>& vertices = weld.vertices();
                const std::vector<unsigned int>& indices = weld.indices();
                if (!fronts[part]->Append(vertices.data(), vertices.size(), indices.data(), indices.size()) ||
                    !backs[part]->Append(vertices.data(), vertices.size(), indices.data(), indices.size()))
                    return false;
            }
            return true;
        };
        bool fits = true;
        // Faces are tessellated one by one when any of them breaks its promise.
        const bool done = TessellateInParallel(face_list, places, starts, fronts, backs, texture_coords,
                                               [&](size_t part) { make_part(part, pack); });
        for (size_t part = 0; !done && fits && part < parts; ++part)
            fits = fill_part(part);
        // A part with a normal four bytes cannot hold is made again with floats.
        for (size_t part = 0; fits && part < parts; ++part)
            if (fronts[part]->NeedsFloats())
            {
                make_part(part, false);
                fits = fill_part(part);
            }
        if (fits)
        {
            std::vector<qxSmartPointer<Qon::Sg::qxGeometry>> front_parts, back_parts;
            for (size_t part = 0; part < parts; ++part)
            {
                front_parts.push_back(fronts[part]->Finish());
                back_parts.push_back(one_array ? backs[part]->FinishAsOtherSideOf(*fronts[part])
                                               : backs[part]->Finish(fronts[part].get()));
            }
            SetGeometryOfForm(face_group, FaceGroup::k_bulkGeometry, 0, SideNode(front_parts).get());
            SetGeometryOfForm(face_group, FaceGroup::k_bulkGeometry, 1, SideNode(back_parts).get());
            RecordPlanes(face_group);
            return;
        }
    }
    // A tessellation that makes more corners or vertices than the edges promise: all of them first,
    // then the sides.
    FaceVertexList vertices;
    std::vector<unsigned int> indices;
    for (int i = 0; i < face_list->getCount(); ++i)
    {
        face_corners.clear();
        TessellateFace(face_list->get(i), &face_corners, texture_coords);
        weld.Weld(face_corners.data(), face_corners.size());
        const auto base = (unsigned int)vertices.size();
        vertices.insert(vertices.end(), weld.vertices().begin(), weld.vertices().end());
        for (unsigned int index : weld.indices())
            indices.push_back(base + index);
    }
    const bool packed =
        pack && std::all_of(vertices.begin(), vertices.end(),
                            [](const FaceVertex& v) { return Qon::Gfx::qxNormalPacksExactly(v.normal); });
    SideGeometry front((unsigned int)vertices.size(), (unsigned int)indices.size(), 0, face_group, nullptr,
                       SideVertexFormat(face_group, 0, texture_coords, packed));
    SideGeometry back((unsigned int)vertices.size(), (unsigned int)indices.size(), 1, face_group, nullptr,
                      SideVertexFormat(face_group, 1, texture_coords, packed));
    for (SideGeometry* side : {&front, &back})
        side->Append(vertices.data(), vertices.size(), indices.data(), indices.size());
    SetGeometryOfForm(face_group, FaceGroup::k_bulkGeometry, 0, front.Finish().get());
    SetGeometryOfForm(face_group, FaceGroup::k_bulkGeometry, 1, back.Finish(&front).get());
    RecordPlanes(face_group);
}

bool FaceBuilder::BulkGeometryHasTextureCoords(const FaceGroup* face_group)
{
    // Every part of both sides is made in one format: the first part of each tells.
    for (int side : {0, 1})
    {
        Qon::Sg::qxNode* node = face_group ? face_group->_bulkGeometry[side] : nullptr;
        if (node && !node->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe()) &&
            node->isOfType(Qon::Sg::qxGroup::getClassTypeSafe()))
        {
            auto* parts = static_cast<Qon::Sg::qxGroup*>(node);
            node = parts->getChildCount() > 0 ? parts->getChild(0) : nullptr;
        }
        auto* geometry = node && node->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe())
                             ? static_cast<Qon::Sg::qxGeometry*>(node)
                             : nullptr;
        for (int i = 0; geometry && i < geometry->getGeometryAttrCount(); ++i)
        {
            auto* attr = Qon::Attrs::qxGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
            const Qon::Gfx::qxVertexArray* array = attr ? attr->getVertexArray() : nullptr;
            if (array && array->getVertexFormat().getTextureCoordSetCount() == 0)
                return false;
        }
    }
    return true;
}

void FaceBuilder::BuildClusteredGeometry(FaceGroup* face_group, const CBoundingBox3d& bounds,
                                         const CBoundingBox3d& visible_bounds)
{
    FaceList* face_list = FacesToBuild(face_group);
    if (!face_list)
        return;
    GeomClustering clustering;
    clustering.InitPartitionings(bounds, visible_bounds);
    FaceVertexList working;
    for (int i = 0; i < face_list->getCount(); ++i)
    {
        CFace* face = face_list->get(i);
        working.clear();
        TessellateFace(face, &working);
        const auto& normal = face ? face->GetPlane().GetNormal() : tavrel::geometry::CUnitVector3d();
        clustering.AddGeometry(working,
                               Qon::Math::qxVec3f((float)normal.X(), (float)normal.Y(), (float)normal.Z()));
    }
    qxSmartPointer<Qon::Sg::qxGroup> groups[2];
    for (auto& group : groups)
        group.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    for (GeomClustering::Iterator it = clustering.Begin(); it != clustering.End(); ++it)
    {
        const FaceVertexList* cell = it.GetCell();
        if (!cell)
            continue;
        float plane[4];
        it.GetPlane(plane);
        for (int side : {0, 1})
        {
            qxSmartPointer<Qon::Sg::qxGeometry> geometry = CreateGeometry(*cell, side, face_group, plane);
            groups[side]->appendChild(geometry.get());
        }
    }
    for (int side : {0, 1})
        SetGeometryOfForm(face_group, FaceGroup::k_clusteredGeometry, side, groups[side].get());
}

} // namespace korvanta::graphics
