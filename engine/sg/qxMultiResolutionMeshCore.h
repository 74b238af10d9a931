// Progressive meshes: the core collapses the edges of a triangle mesh one by one, cheapest first by
// a quadric error metric, and records the collapses in arrays from which an instance rebuilds any
// level of detail between the base mesh and the full mesh without recomputation. _vertex, _edge
// and _face are the generator's working records; they live only while generate runs.
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/core/qxResult.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxHeap.h"

namespace Qon::Gfx
{
class qxVertexArray;
class qxIndexArray;
} // namespace Qon::Gfx
namespace Qon::Attrs
{
class qxGeometryAttr;
}

namespace Qon::Sg
{

class _edgeList;
class _faceList;
class _vertex;

class _vertex : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(_vertex)
public:
    _vertex() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_position = nullptr;
    static inline Core::qxMetaField* k_normal = nullptr;
    static inline Core::qxMetaField* k_colors = nullptr;
    static inline Core::qxMetaField* k_textures = nullptr;
    static inline Core::qxMetaField* k_blend_weights = nullptr;
    static inline Core::qxMetaField* k_blend_indices = nullptr;
    static inline Core::qxMetaField* k_que = nullptr;
    static inline Core::qxMetaField* k_neighbor_edges = nullptr;
    static inline Core::qxMetaField* k_neighbor_faces = nullptr;
    static inline Core::qxMetaField* k_parent_vertex = nullptr;
    static inline Core::qxMetaField* k_parent_index = nullptr;
    static inline Core::qxMetaField* k_index = nullptr;
    static inline Core::qxMetaField* k_final_index = nullptr;

    Math::qxVec3f position;
    Math::qxVec3f normal;
    Math::qxVec4f colors;
    Core::qxFloatList* textures; // u, v of each set
    Core::qxFloatList* blend_weights;
    Core::qxUnsignedCharList* blend_indices;
    Core::qxFloatList* que; // the 10 coefficients of the error quadric
    _edgeList* neighbor_edges;
    _faceList* neighbor_faces;
    _vertex* parent_vertex; // not counted: the vertex it collapsed into
    unsigned short parent_index;
    unsigned short index;       // orders vertices
    unsigned short final_index; // output position
};

class _face : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(_face)
public:
    _face() {}

    bool contains(const _vertex* v) const { return vertex[0] == v || vertex[1] == v || vertex[2] == v; }
    void replace(const _vertex* from, _vertex* to);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vertex = nullptr;
    static inline Core::qxMetaField* k_original_vertex = nullptr;
    static inline Core::qxMetaField* k_folding_vertex = nullptr;

    _vertex* vertex[3];          // not counted
    _vertex* original_vertex[3]; // not counted
    _vertex* folding_vertex;     // not counted; set when the face is removed
};

class _edge : public qxHeapable
{
    QX_DECLARE_SG_CLASS(_edge)
public:
    _edge() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_cost = nullptr;
    static inline Core::qxMetaField* k_vertex = nullptr;
    static inline Core::qxMetaField* k_face = nullptr;
    static inline Core::qxMetaField* k_optimal = nullptr;
    static inline Core::qxMetaField* k_which = nullptr;

    float cost;
    _vertex* vertex[2];  // not counted; vertex[0] has the smaller index
    _face* face[2];      // not counted
    _vertex* optimal;    // counted: the candidate merged vertex
    unsigned char which; // substitution: the end that survives
};

QX_DECLARE_SG_OBJECT_LIST(_vertexList, Core::qxTObjectList, _vertex)
QX_DECLARE_SG_OBJECT_LIST(_faceList, Core::qxTObjectList, _face)
QX_DECLARE_SG_OBJECT_LIST(_edgeList, Core::qxTObjectList, _edge)

class qxMultiResolutionMeshCore : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxMultiResolutionMeshCore)
public:
    enum VERTEX_PLACEMENT_POLICY
    {
        PLACEMENT_SUBSTITUTION = 0,
        PLACEMENT_MIDPOINT = 1,
        PLACEMENT_OPTIMAL = 2
    };
    enum ATTRIBUTE_WEIGHTING_POLICY
    {
        WEIGHT_POSITION = 0,
        WEIGHT_NORMAL = 1,
        WEIGHT_COLOR = 2,
        WEIGHT_TEXTURE0 = 3,
        WEIGHT_TEXTURE1 = 4,
        WEIGHT_TEXTURE2 = 5,
        WEIGHT_TEXTURE3 = 6,
        WEIGHT_AREA = 7,
        WEIGHT_ANGLE = 8,
        WEIGHT_VOLUME = 9
    };
    enum
    {
        kWeightCount = 10
    };

    qxMultiResolutionMeshCore() {}

    void userInstantiate(bool fromFile) override;

    // Unrolls the attribute (the caller's attribute is changed), turns strips into triangles and
    // welds it into the input arrays.
    void setGeometryAttr(Attrs::qxGeometryAttr* attr);
    // kFailure, changing nothing, without both input arrays, with an index naming no vertex, or
    // with more vertices than 16-bit numbers address.
    qxResult generate();

    // Whether the generated arrays agree with one another (what an instance relies on).
    bool isConsistent() const;

    void processStructs(_edgeList* edges, _vertexList* vertices, _faceList* faces,
                        Gfx::qxVertexFormat& format);
    void buildAllEdges(_face* face, _edgeList* edges);
    void buildEdge(_vertex* a, _vertex* b, _face* face, _edgeList* edges);
    void computeOptimal(_edge* edge, Gfx::qxVertexFormat& format);
    float computeCost(_vertex* a, _vertex* b, _vertex* target, bool checkFolding);
    void generateMesh(_edgeList* edges, _vertexList* live, _faceList* faces, qxHeap* heap, _faceList* removed,
                      _vertexList* collapsed, Gfx::qxVertexFormat& format);
    void generateMesh_Substitution(_edgeList* edges, _vertexList* live, _faceList* faces, qxHeap* heap,
                                   _faceList* removed, _vertexList* collapsed, Gfx::qxVertexFormat& format);
    void generateArrays(_vertexList* collapsed, _faceList* removed, _vertexList* final,
                        Gfx::qxVertexFormat& format);

    static Core::qxMetaEnum* getVERTEX_PLACEMENT_POLICYMetaEnum();
    static Core::qxMetaEnum* getATTRIBUTE_WEIGHTING_POLICYMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vertexArray = nullptr;
    static inline Core::qxMetaField* k_indexArray = nullptr;
    static inline Core::qxMetaField* k_proxyArray = nullptr;
    static inline Core::qxMetaField* k_folderArray = nullptr;
    static inline Core::qxMetaField* k_minimumPolygonCount = nullptr;
    static inline Core::qxMetaField* k_maximumPolygonCount = nullptr;
    static inline Core::qxMetaField* k_minimumVertexCount = nullptr;
    static inline Core::qxMetaField* k_maximumVertexCount = nullptr;
    static inline Core::qxMetaField* k_placementPolicy = nullptr;
    static inline Core::qxMetaField* k_weightingPolicy = nullptr;

    Gfx::qxVertexArray* _vertexArray;
    Gfx::qxIndexArray* _indexArray;
    Core::qxUnsignedShortList* _proxyArray;  // created
    Core::qxUnsignedShortList* _folderArray; // created
    unsigned int _minimumPolygonCount;
    unsigned int _maximumPolygonCount;
    unsigned short _minimumVertexCount;
    unsigned short _maximumVertexCount;
    int _placementPolicy;
    float _weightingPolicy[kWeightCount];

private:
    // Removes a face from the live set and from its corners' face lists, recording it as removed
    // by the collapse of `folding`.
    void retireFace(_face* face, _vertex* folding, _faceList* removed);
    // Whether one more collapse fits the 16-bit vertex numbers.
    bool roomForVertex(_vertexList* live, _vertexList* collapsed) const;
    unsigned int _liveFaces = 0;
};

// Whether moving `moved` onto target's position turns a face of moved around (or flattens it).
bool mesh_invert(_vertex* moved, _vertex* target);
// Edges by vertex[0]'s index, then vertex[1]'s.
int edge_compare_function(const void* a, const void* b);

} // namespace Qon::Sg
