// The root record of a scene (the information object of a scene file that names the scene graph
// and keeps its textures, camera paths and animation span) and paths through a graph.
#pragma once

#include "engine/core/qxDirectory.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Attrs
{
class qxTextureList;
}

namespace Qon::Sg
{

class qxNode;
class qxNodeList;
class qxGraphPathList;

// A path from a root (entry 0) down to one node (the last entry).
class qxGraphPath : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxGraphPath)
public:
    qxGraphPath() {}

    // Appends the node (on a fresh path it becomes the root).
    void configure(qxNode* node);
    // Copies the other path's nodes.
    void configure(qxGraphPath* other);
    // The list's nodes replace the path.
    void configure(qxNodeList* nodes);
    // Appends child i of the last node, which must be a group; nothing otherwise.
    void pushNode(int i);
    // The removed last node, or null when only the root is left (the root stays).
    qxNode* popNode();
    qxNode* getTop() const;
    int getDepth() const;
    bool isTop() const { return getDepth() == 1; }
    qxNode* getParent() const;
    // The last node's index among its parent's children (first occurrence), -1 at the root.
    int getTopIndex() const;
    // The product of the model-view transforms of the first depth nodes at the time (ns); time
    // transforms on the way map the time for the nodes below them.
    void getTransformMatrix(int depth, Math::qxMatrix44f* m, long long time);
    void getTransformMatrixInclusive(Math::qxMatrix44f* m, long long time);
    void getTransformMatrixExclusive(Math::qxMatrix44f* m, long long time);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_path = nullptr;
    static inline Core::qxMetaField* k_center = nullptr;
    static inline Core::qxMetaField* k_length = nullptr;

    qxNodeList* _path;
    Math::qxVec3f _center;
    float _length;
};

QX_DECLARE_SG_OBJECT_LIST(qxGraphPathList, Core::qxTObjectList, qxGraphPath)

class qxSceneInfo : public Core::qxInfo
{
    QX_DECLARE_SG_CLASS(qxSceneInfo)
public:
    qxSceneInfo() {}

    // The scene graph under the info's own name, anything else as the base record resolves it.
    void* resolve(const char* key) override;

    void setSceneGraph(qxNode* root);
    // Rebuilds the list of texture attributes reachable from the graph.
    void updateTextureList();
    // Rebuilds the paths to every camera, in pre-order, one per path that reaches a camera.
    void updateCameraList();
    // The span of the transform sources reachable from the graph; it always includes time 0.
    void updateAnimationTime();
    void updateAnimationTime(Core::qxDirectory* directory);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_sceneGraph = nullptr;
    static inline Core::qxMetaField* k_textures = nullptr;
    static inline Core::qxMetaField* k_cameras = nullptr;
    static inline Core::qxMetaField* k_animationBegin = nullptr;
    static inline Core::qxMetaField* k_animationEnd = nullptr;
    static inline Core::qxMetaField* k_upVector = nullptr;
    static inline Core::qxMetaField* k_sceneGraphList = nullptr;

    qxNode* _sceneGraph;
    Attrs::qxTextureList* _textures;
    qxGraphPathList* _cameras;
    long long _animationBegin; // ns
    long long _animationEnd;   // ns
    Math::qxVec3f _upVector;
    qxNodeList* _sceneGraphList;
};

// The recursive step of the camera list: visits n's subtree with p as the path to n.
void updateCameraListInfo(qxSceneInfo* info, qxNode* n, qxGraphPath* p);

} // namespace Qon::Sg
