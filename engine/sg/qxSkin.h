// Skins and the nodes inside them that take their matrices from a character's palettes: a
// model-view bone select places its subtree by one bone, a blend-matrix select loads blend matrices
// for skinned geometry, and joints compute blending matrices while a plain graph is traversed.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Math
{
class qxAABox;
}
namespace Qon::Utils
{
class qxMatrixObject;
class qxNonRefCountedMatrixObjectList;
} // namespace Qon::Utils

namespace Qon::Sg
{

class qxCommonTraversal;
class qxCompileTraversal;
class qxBlendMatrixSelect;

// Stores a number rather than a matrix, so the same graph can be drawn with whichever bone palette
// the traversal currently carries.
class qxModelViewMatrixBoneSelect : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxModelViewMatrixBoneSelect)
public:
    qxModelViewMatrixBoneSelect() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_matrixIndex = nullptr;

    int _matrixIndex; // bone of the palette, -1 for none
};
QX_DECLARE_SG_OBJECT_LIST(qxModelViewMatrixBoneSelectList, Core::qxTObjectList, qxModelViewMatrixBoneSelect)

class qxBlendMatrixSelect : public qxAttrSet
{
    QX_DECLARE_SG_CLASS(qxBlendMatrixSelect)
public:
    qxBlendMatrixSelect() {}
    int getBlendMatrixIndexCount() const;
    void setBlendMatrixIndexCount(int n);
    int getBlendMatrixIndex(int i) const;
    void setBlendMatrixIndex(int i, int slot);
    void setSkeletonTransform(const Math::qxMatrix44f& transform, const Math::qxMatrix44f& inverse);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_blendMatrixIndices = nullptr;
    static inline Core::qxMetaField* k_skeletonTransform = nullptr;
    static inline Core::qxMetaField* k_skeletonInverseTransform = nullptr;

    // One palette slot per matrix, in the order of the matrix list the node was made from. The
    // getters treat a null list as empty.
    Core::qxIntList* _blendMatrixIndices;
    // Kept together with its inverse below. Neither is derived from the other, so they must change
    // as a pair.
    Math::qxMatrix44f _skeletonTransform;
    Math::qxMatrix44f _skeletonInverseTransform;
};

// A transform that can also feed vertex blending. Each joint combines its own matrix with its
// parent's before any child is visited, so a chain is worked out from the top down.
class qxJoint : public qxTransform
{
    QX_DECLARE_SG_CLASS(qxJoint)
public:
    qxJoint() {}
    // The blending matrix becomes the inverse original transform times m.
    void computeBlendingMatrix(const Math::qxMatrix44f& m);
    // The parent argument is the accumulated matrix above this joint, not the parent's local one.
    void traverseJoint(qxCommonTraversal* traversal, const Math::qxMatrix44f& parent, long long time);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_inverseOriginalTransform = nullptr;
    static inline Core::qxMetaField* k_blendingMatrix = nullptr;

    // With the identity default, the blending matrix equals the joint's accumulated matrix.
    Math::qxMatrix44f _inverseOriginalTransform;
    // May be null: such a joint still places its children but takes no blend slot.
    Utils::qxMatrixObject* _blendingMatrix;
};

class qxSkin : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxSkin)
public:
    qxSkin() {}

    QX_TRAVERSAL_RETURN traverse(qxCommonTraversal* traversal);
    // Rewrites the given graph in place and empties the traversal's transform list, so neither can
    // serve a second extraction as it was.
    bool extractFromCompileTraversal(qxCompileTraversal* traversal, qxNode* node, const char* name);
    bool extractBlendMatrices(qxNode* node, qxCompileTraversal* traversal);
    bool extractBones(qxCompileTraversal* traversal);
    // Here and in removeBone, bone is a palette index as stored in _matrixIndex, one more than the
    // position in the transform list it came from.
    bool incrementBoneIndices(int bone);
    bool removeBone(int bone);
    void replaceNode(qxNode* old, qxNode* replacement);
    bool findMatrixObjects(Utils::qxNonRefCountedMatrixObjectList* list,
                           qxNonRefCountedTransformList* transforms);
    qxSmartPointer<qxBlendMatrixSelect>
    computeMatrixIndices(qxAttrSet* set, Utils::qxNonRefCountedMatrixObjectList* matrixObjects);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_skinnedGraph = nullptr;
    static inline Core::qxMetaField* k_bound = nullptr;

    // Extraction may replace the root, so a pointer read before it must not be used as the root
    // afterwards.
    qxNode* _skinnedGraph;
    // Left unchanged by extraction when the traversal carries no bound.
    Math::qxAABox* _bound;
};
QX_DECLARE_SG_OBJECT_LIST(qxSkinList, Core::qxTObjectList, qxSkin)

// Attribute sets collected during one skin extraction; null outside one.
extern qxNonRefCountedNodeList* gSkinAttrSets;

// Selects every node for traversal; its real work is the side effect of filling gSkinAttrSets.
QX_TRAVERSAL_SELECT_NODE_RETURN qxSelectForSkinExtraction(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseModelViewMatrixBoneSelect(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseModelViewMatrixBoneSelect(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseBlendMatrixSelect(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseBlendMatrixSelect(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseJoint(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseJoint(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
