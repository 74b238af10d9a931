// Two-bone inverse kinematics: a chain of three joints bent so that its end reaches a goal, with a
// pole vector fixing the plane of the bend and a twist about the goal direction; offered as
// scene-graph nodes solved while the graph is drawn. A transform recorder keeps where a goal
// transform ends up in the world.
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxQuaternion.h"
#include "engine/math/qxVec.h"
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
    static Core::qxMetaField* k_m;
    static Core::qxMetaField* k_mvm;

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
    static Core::qxMetaField* k_initialMatrix;
    static Core::qxMetaField* k_ikSolution;
    static Core::qxMetaField* k_exclusiveTransform;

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
    static Core::qxMetaField* k_firstJoint;
    static Core::qxMetaField* k_endJoint;
    static Core::qxMetaField* k_ikChain;
    static Core::qxMetaField* k_globalTransform;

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
                                              const Math::qxVec3f& pole, float twist, Math::qxQuaternionf& rootRotation,
                                              Math::qxQuaternionf& middleRotation);

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_ikHandles;

    qxInverseKinematicsHandleList* _ikHandles;
};

QX_TRAVERSAL_RETURN qxCommonTraverseTransformRecorder(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsHandle(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsSolver(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsJoint(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
