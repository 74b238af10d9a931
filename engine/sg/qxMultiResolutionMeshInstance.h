// A geometry node that draws a progressive mesh at a chosen resolution. It shares its core's
// vertices and owns one index array, which it rewrites incrementally when the resolution changes:
// triangles are added or dropped at the end of the list and every corner is redirected to its
// nearest ancestor present at the current level. The common traversal picks the resolution from
// the eye distance of the evaluation centre every frame.
#pragma once

#include "engine/core/qxResult.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Gfx
{
class qxIndexArray;
}

namespace Qon::Sg
{

class qxBitMask;
class qxMultiResolutionMeshCore;

class qxMultiResolutionMeshInstance : public qxGeometry
{
    QX_DECLARE_SG_CLASS(qxMultiResolutionMeshInstance)
public:
    enum DETAIL_EVALUATION_POLICY
    {
        EVALUATION_LINEAR = 0,
        EVALUATION_SQUARED = 1,
        EVALUATION_SQUARE_ROOT = 2,
        EVALUATION_NONE = 3
    };

    qxMultiResolutionMeshInstance() {}

    // A file's instance is bound again when its state does not fit its core, and loses a core whose
    // arrays do not agree with one another.
    void postFileRead() override;

    // Binds a core; kFailure, leaving the instance unbound, for a core whose arrays disagree.
    qxResult setMultiResolutionMeshCore(qxMultiResolutionMeshCore* core);
    // r from 0 (the base mesh) to 1 (the full mesh); nothing without a core.
    void setTargetResolution(float r);
    // The resolution the policy gives for an eye-space distance; -1 for a policy it does not know.
    float evaluateResolution(float distance) const;

    static Core::qxMetaEnum* getDETAIL_EVALUATION_POLICYMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mrmCore = nullptr;
    static inline Core::qxMetaField* k_instanceArray = nullptr;
    static inline Core::qxMetaField* k_terminalArray = nullptr;
    static inline Core::qxMetaField* k_terminalArrayBits = nullptr;
    static inline Core::qxMetaField* k_lastPolygonCount = nullptr;
    static inline Core::qxMetaField* k_currentPolygonCount = nullptr;
    static inline Core::qxMetaField* k_lastVertexCount = nullptr;
    static inline Core::qxMetaField* k_currentVertexCount = nullptr;
    static inline Core::qxMetaField* k_evaluationPolicy = nullptr;
    static inline Core::qxMetaField* k_evaluationCenter = nullptr;
    static inline Core::qxMetaField* k_nearEvaluationDistance = nullptr;
    static inline Core::qxMetaField* k_farEvaluationDistance = nullptr;

    qxMultiResolutionMeshCore* _mrmCore;
    Gfx::qxIndexArray* _instanceArray;         // created
    Core::qxUnsignedShortList* _terminalArray; // created
    qxBitMask* _terminalArrayBits;             // created
    unsigned int _lastPolygonCount;
    unsigned int _currentPolygonCount;
    unsigned short _lastVertexCount;
    unsigned short _currentVertexCount;
    int _evaluationPolicy;
    Math::qxVec3f _evaluationCenter;
    float _nearEvaluationDistance;
    float _farEvaluationDistance;

private:
    // Whether the instance's own arrays and counts fit its core.
    bool fitsCore() const;
};

// The instance's function in the common traversal: picks the resolution by eye distance, then
// draws the node as geometry.
QX_TRAVERSAL_RETURN qxCommonTraverseMultiResolutionMeshInstance(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
