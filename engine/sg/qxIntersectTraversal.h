// Where a probe meets a scene graph: the probe carries a volume and rays; the traversal reports,
// through the caller's hit procedure, each node whose bound meets the volume, each geometry whose
// bound a ray crosses and each triangle a ray hits. Hits come in walk order (within one geometry
// by ray, attribute, primitive), not by distance; triangle hits carry their distance.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxRay.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Core
{
class qxIntList;
}
namespace Qon::Math
{
class qxRayList;
class qxVolume;
class qxVolumeList;
} // namespace Qon::Math
namespace Qon::Utils
{
class qxMatrixStack;
}
namespace Qon::Attrs
{
class qxAttr;
}

namespace Qon::Sg
{

class qxProbe : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxProbe)
public:
    qxProbe() {}

    // Reuses ray `index` when it exists, else makes it (the lists grow, never shrink; rays in
    // between stay absent). A negative index changes nothing.
    void setRay(int index, const Math::qxVec3f& origin, const Math::qxVec3f& direction, float length,
                Math::qxRay::ISET_SIDES sides);
    void appendRay(const Math::qxVec3f& origin, const Math::qxVec3f& direction, float length,
                   Math::qxRay::ISET_SIDES sides);
    void setVolume(Math::qxVolume* volume);
    int getRayCount() const;
    // Null for an index outside the list or a ray never set.
    Math::qxRay* getRay(int i) const;
    Math::qxRay::ISET_SIDES getSides(int i) const;

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_volume;
    static Core::qxMetaField* k_rays;
    static Core::qxMetaField* k_intersectFaceType;

    Math::qxVolume* _volume;
    Math::qxRayList* _rays;              // created
    Core::qxIntList* _intersectFaceType; // created; parallel to _rays
};

// One hit, valid during the hit procedure's call only. Fields a kind does not use are zero.
struct qxHit
{
    enum Kind
    {
        kVolume = 1,
        kRayBound = 2,
        kRayTriangle = 4
    };
    int kind = 0;
    qxProbe* probe = nullptr;
    qxNodeList* path = nullptr;                // the hit node last
    const Math::qxMatrix44f* matrix = nullptr; // node space to probe space
    Math::qxRay* ray = nullptr;                // as stored in the probe
    float distance = 0.0f;                     // probe space
    Math::qxVec3f point;                       // probe space
    Math::qxVec3f localPoint;
    Math::qxVec3f localNormal;
    int attrIndex = 0;
    int primIndex = 0;
    int vertexOffset = 0; // index position of the triangle's first corner
};

class qxIntersectTraversal;
// Answers 0 to go on, QX_TRAVERSAL_STOP to end the walk, anything else to skip the node's remaining
// tests and its children.
typedef int (*qxHitProcedure)(qxIntersectTraversal* traversal, qxNode* node, qxHit* hit);

QX_DECLARE_SG_OBJECT_LIST(qxIntersectPathList, Core::qxTObjectList, qxNodeList)

class qxIntersectTraversal : public qxTraversal
{
    QX_DECLARE_SG_CLASS(qxIntersectTraversal)
public:
    enum ISECT_TRAVERSAL_MODE
    {
        START_BIT = 0,
        VOLUME_VOLUME = 1,
        RAYS_VOLUME = 2,
        RAYS_POLYGON = 4,
        HIT_NORMAL = 16,
        END_BIT = 16
    };

    qxIntersectTraversal() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void userResetFields(bool atCreation) override;
    void begin(qxNode* root) override;
    void end(qxNode* root) override;

    void pushMatrix(const Math::qxMatrix44f& m);
    void popMatrix();
    const Math::qxMatrix44f& getTopMatrix() const;
    void pushNode(qxNode* node);
    void popNode();
    // Identity matrix, empty path.
    void reset();

    // 0: go on below the node; 1: the node does not meet the probe; else the hit procedure's answer.
    int intersect(qxNode* node);
    // The next triangle of a geometry attribute that the ray hits, after (primIndex, vertexOffset)
    // when resume is set; false when there is none.
    bool intersectRay(Attrs::qxAttr* attr, const Math::qxRay* ray, Math::qxVec3f& point,
                      Math::qxVec3f& normal, int& primIndex, int& vertexOffset, Math::qxRay::ISET_SIDES sides,
                      bool resume);

    void setProbe(qxProbe* probe);
    qxProbe* getProbe() const { return _probe; }
    void setMode(int mode) { _mode = mode; }
    void setHitProcedure(qxHitProcedure fn) { _hitProc = fn; }

    static Core::qxMetaEnum* getISECT_TRAVERSAL_MODEMetaEnum();
    QX_DECLARE_TRAVERSAL_REGISTRATION

    static Core::qxMetaField* k_matStack;
    static Core::qxMetaField* k_nodeStack;
    static Core::qxMetaField* k_probe;
    static Core::qxMetaField* k_mode;
    static Core::qxMetaField* k_hitProc;
    static Core::qxMetaField* k_volumes;
    static Core::qxMetaField* k_ray;

    static qxTraversalFunctionList* travProcs;

    Utils::qxMatrixStack* _matStack;
    qxNodeList* _nodeStack;
    qxProbe* _probe;
    int _mode;
    qxHitProcedure _hitProc;
    Math::qxVolumeList* _volumes;
    Math::qxRay* _ray;

private:
    int report(qxNode* node, qxHit& hit);
    // The node's bound in probe space: the bound itself, or a transformed scratch copy.
    const Math::qxVolume* boundInProbeSpace(qxNode* node);
};

QX_TRAVERSAL_RETURN qxIntersectGroup(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxIntersectTransform(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxIntersectGeometry(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxIntersectNode(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
