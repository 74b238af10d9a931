// Two-bone inverse kinematics: a chain of three joints bent so that its end reaches a goal, with a
// pole vector fixing the plane of the bend and a twist about the goal direction; offered as
// scene-graph nodes solved while the graph is drawn. A transform recorder keeps where a goal
// transform ends up in the world.
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxQuaternion.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxAnimation.h"
#include "engine/sg/qxAnimationSequence.h"
#include "engine/sg/qxSkin.h"

namespace Qon::Sg
{

// The rotation by angle (radians) about axis; the identity for an axis of (almost) no length.
Math::qxQuaternionf makeQuaternion(const Math::qxVec3f& axis, float angle);
// The rotation taking the direction of `from` onto that of `to`; a half turn about a perpendicular
// axis for opposite vectors; the identity when either has (almost) no length.
Math::qxQuaternionf makeQuaternion(const Math::qxVec3f& from, const Math::qxVec3f& to);
bool isParallel(const Math::qxVec3f& a, const Math::qxVec3f& b);
// A vector rotated by a quaternion the way the solver turns its bones: makeQuaternion(from, to)
// takes from onto to.
Math::qxVec3f qxRotateByQuaternion(const Math::qxVec3f& v, const Math::qxQuaternionf& q);
// The matrix (row vectors, no translation) that rotates as qxRotateByQuaternion does.
Math::qxMatrix44f qxRotationMatrixOf(const Math::qxQuaternionf& q);

class qxTransformRecorder : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxTransformRecorder)
public:
    qxTransformRecorder() {}
    virtual void setMatrix(const Math::qxMatrix44f* m);
    virtual void setMvmMatrix(const Math::qxMatrix44f* m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_mvm = nullptr;

    Math::qxMatrix44f _m;
    Math::qxMatrix44f _mvm;
};

class qxInverseKinematicsJoint : public qxJoint
{
    QX_DECLARE_SG_CLASS(qxInverseKinematicsJoint)
public:
    qxInverseKinematicsJoint() {}
    void setMatrix(const Math::qxMatrix44f* m) override;
    void update(long long time) override;
    // _m = the rotation of the initial matrix times the solution, with the initial translation.
    void ikUpdate();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_initialMatrix = nullptr;
    static inline Core::qxMetaField* k_ikSolution = nullptr;
    static inline Core::qxMetaField* k_exclusiveTransform = nullptr;

    Math::qxMatrix44f _initialMatrix;
    Math::qxMatrix44f _ikSolution;
    Math::qxMatrix44f _exclusiveTransform;
};
QX_DECLARE_SG_OBJECT_LIST(qxInverseKinematicsJointList, Core::qxTObjectList, qxInverseKinematicsJoint)

// Translation of the joint's matrix times the model-view matrix above it.
Math::qxVec3f getJointPosition(qxInverseKinematicsJoint* joint);

class qxInverseKinematicsHandle : public qxTransform
{
    QX_DECLARE_SG_CLASS(qxInverseKinematicsHandle)
public:
    qxInverseKinematicsHandle() {}
    void setInverseKinematicsChain(qxInverseKinematicsJoint* first, qxInverseKinematicsJoint* end);
    int getJointCount();
    qxInverseKinematicsJoint* getJoint(int i);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_firstJoint = nullptr;
    static inline Core::qxMetaField* k_endJoint = nullptr;
    static inline Core::qxMetaField* k_ikChain = nullptr;
    static inline Core::qxMetaField* k_globalTransform = nullptr;

    qxInverseKinematicsJoint* _firstJoint;
    qxInverseKinematicsJoint* _endJoint;
    qxInverseKinematicsJointList* _ikChain;
    Math::qxMatrix44f _globalTransform;
};
QX_DECLARE_SG_OBJECT_LIST(qxInverseKinematicsHandleList, Core::qxTObjectList, qxInverseKinematicsHandle)

class qxInverseKinematicsSolver : public qxNode
{
    QX_DECLARE_SG_CLASS(qxInverseKinematicsSolver)
public:
    qxInverseKinematicsSolver() {}
    virtual void solve();
    void appendChain(qxInverseKinematicsHandle* handle);
    int getIKChainCount() const;
    qxInverseKinematicsJoint* getTopJoint(int i) const;

    // Root and middle rotations bending root-middle-end so that the end reaches the goal.
    static void twoBoneInverseKinematicSolver(const Math::qxVec3f& root, const Math::qxVec3f& middle,
                                              const Math::qxVec3f& end, const Math::qxVec3f& goal,
                                              const Math::qxVec3f& pole, float twist,
                                              Math::qxQuaternionf& rootRotation,
                                              Math::qxQuaternionf& middleRotation);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_ikHandles = nullptr;

    qxInverseKinematicsHandleList* _ikHandles;
};

class qxActor;

// Two-bone IK as an animation of an actor: its three tracks are IK sources, so that the combiner
// blends the solved rotations like any other animation.
class qxInverseKinematicsAnimation : public qxAnimation
{
    QX_DECLARE_SG_CLASS(qxInverseKinematicsAnimation)
public:
    qxInverseKinematicsAnimation() {}

    // Arrays read from a file are checked against the chain; the solution restarts.
    void postFileRead() override;

    virtual int getChainLength() const { return 3; }
    // False when the bone does not start a chain of three bones of the actor's hierarchy.
    virtual bool configure(qxActor* actor, int bone);
    virtual bool configure(qxActor* actor, const char* boneName);
    virtual void update();
    virtual void twoBoneInverseKinematicSolver(const Math::qxVec3f& root, const Math::qxVec3f& middle,
                                               const Math::qxVec3f& end, const Math::qxVec3f& goal,
                                               const Math::qxVec3f& pole, float twist,
                                               Math::qxQuaternionf& rootRotation,
                                               Math::qxQuaternionf& middleRotation);
    void assignGoalTransform(qxTransform* transform);
    qxTransform* assignGoalTransform(qxNode* node, const char* name);
    void removeGoalTransform();
    void initializeNonPersistentFields();
    // Matrix i of a block, null past it.
    const Math::qxMatrix44f* initialMatrix(int i) const;
    const Math::qxMatrix44f* resultMatrix(int i) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_initialMatrixArray = nullptr;
    static inline Core::qxMetaField* k_solutionMatrixArray = nullptr;
    static inline Core::qxMetaField* k_resultMatrixArray = nullptr;
    static inline Core::qxMetaField* k_skeletonBoneIndexArray = nullptr;
    static inline Core::qxMetaField* k_skeletonParentBoneIndexArray = nullptr;
    static inline Core::qxMetaField* k_actor = nullptr;
    static inline Core::qxMetaField* k_recorder = nullptr;
    static inline Core::qxMetaField* k_goalBoneIndex = nullptr;
    static inline Core::qxMetaField* k_goalMatrix = nullptr;
    static inline Core::qxMetaField* k_solverPoleVector = nullptr;
    static inline Core::qxMetaField* k_solverTwistValue = nullptr;

    Core::qxMemory* _initialMatrixArray;
    Core::qxMemory* _solutionMatrixArray;
    Core::qxMemory* _resultMatrixArray;
    Core::qxMemory* _skeletonBoneIndexArray;
    Core::qxMemory* _skeletonParentBoneIndexArray;
    qxActor* _actor; // not counted
    qxTransformRecorder* _recorder;
    int _goalBoneIndex;
    Math::qxMatrix44f _goalMatrix;
    Math::qxVec3f _solverPoleVector;
    float _solverTwistValue;

private:
    // All five arrays hold the whole chain.
    bool chainReady() const;
};

// The source of one chain bone of an IK animation: an empty sequence whose matrix is the bone's
// solved local matrix.
class qxInverseKinematicsSource : public qxAnimationSequence
{
    QX_DECLARE_SG_CLASS(qxInverseKinematicsSource)
public:
    qxInverseKinematicsSource() {}

    bool getMatrix(Math::qxMatrix44f& m, long long time) override;
    bool getQuaternion(Math::qxQuaternionf& q, long long time) override;
    bool getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time) override;
    bool getInterpolatedQuaternion(Math::qxQuaternionf& q, long long time) { return getQuaternion(q, time); }
    bool getInterpolatedQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time)
    {
        return getQuaternionAndTranslation(q, t, time);
    }
    unsigned char getComponentChannels() override { return 3; }
    int getTranslationCount() override { return 0; }
    Math::qxVec3f* getTranslation(int) override { return nullptr; }
    void removeTranslationChannel() override {}
    int getScaleCount() override { return 0; }
    Math::qxVec3f* getScale(int) override { return nullptr; }
    void removeScaleChannel() override {}
    long long getKeyframeTimeOffset() override { return 0; }
    long long getTimeAsLong(int) override { return 0; }
    unsigned long long getDuration() override { return 0; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_inverseKinematicsAnimation = nullptr;
    static inline Core::qxMetaField* k_boneIndex = nullptr;
    static inline Core::qxMetaField* k_evaluated = nullptr;

    qxInverseKinematicsAnimation* _inverseKinematicsAnimation; // not counted
    unsigned int _boneIndex;
    bool _evaluated;
};

QX_TRAVERSAL_RETURN qxCommonTraverseTransformRecorder(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsHandle(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsSolver(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsJoint(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
