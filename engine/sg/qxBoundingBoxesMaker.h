// Bounding boxes of subtrees: the box maker measures a graph bottom-up and stores the box on every
// node whose extent cannot change while the graph runs; the box helpers of the culling and compile
// traversals live here too.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Math
{
class qxAABox;
class qxVolume;
} // namespace Qon::Math

namespace Qon::Sg
{

class qxGeometry;
class qxNode;
class qxTransform;

class qxBoundingBoxesMaker : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxBoundingBoxesMaker)
public:
    qxBoundingBoxesMaker() {}

    // Measures the graph and stores the fixed boxes on its nodes; false for a null root.
    bool apply(qxSmartPointer<qxNode> root);
    // Measures the subtree into box without storing anything on the nodes.
    void getBoundingBox(qxNode* node, Math::qxAABox* box);
    // A new box (current pool; the caller owns the reference) measured as above.
    Math::qxAABox* getBoundingBox(qxNode* node);
    // Drops stored boxes that say no more than the box of a single child.
    void optimize(qxNode* node);
    // Forgets the stored boxes of a subtree.
    void removeAll(qxNode* node);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_time = nullptr;
    static inline Core::qxMetaField* k_useWholeAnimation = nullptr;
    static inline Core::qxMetaField* k_setBoundingBoxes = nullptr;
    static inline Core::qxMetaField* k_skinnedBox = nullptr;

    long long _time; // ns; where animated transforms are evaluated unless the whole animation is used
    bool _useWholeAnimation;
    bool _setBoundingBoxes;
    Math::qxAABox* _skinnedBox; // the skinned geometry met by the last run
};

// Extends box by the subtree under node; the answer says whether node's box is fixed (storable).
bool extendByBoundsOfSubtree(Math::qxAABox* box, Math::qxAABox* skinnedBox, qxNode* node, qxNode* parent,
                             bool wholeAnimation, bool setBoxes, long long time);
// False when some attribute of the geometry is skinned or not a geometry attribute.
bool extendByBoundsOfGeometry(Math::qxAABox* box, qxGeometry* geometry);
// Moves the box by the transform's matrix at the time (model-view transforms only).
bool extendByBoundsOfTransform(Math::qxAABox* box, qxTransform* transform, long long time);
// Whether the volume lies within the stored boxes of node and, along every path, of its ancestors.
bool checkParentBoundingBox(qxNode* node, const Math::qxVolume* volume);

// The eight corners corner + (x, y, z) * size for x, y, z in {0, 1} (z fastest), each as the point
// (x, y, z, 1) times m.
void TransformBox(float out[8][4], const Math::qxVec3f& corner, const Math::qxVec3f& size,
                  const Math::qxMatrix44f& m);
// Per axis: min takes lo where lo is smaller, max takes hi where hi is larger.
void UPDATE_BOUND(const Math::qxVec3f& lo, const Math::qxVec3f& hi, Math::qxVec3f& min, Math::qxVec3f& max);

// Whether the object is of the named class or derives from it; false while that class is unknown.
bool qxIsOfNamedType(const Core::qxObject* object, const char* className);

} // namespace Qon::Sg
