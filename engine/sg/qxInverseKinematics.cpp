/*
 * Bends a chain of joints so that its end reaches for a goal, with one closed-form two-bone
 * solution used by two separate routes. In the scene graph, handles name a chain and record the
 * goal, joints record the space above them, and the solver node solves every handle from those
 * records before it traverses the chains again. In an actor's animation, each bone of the chain
 * has a track source, and the source of bone 0 runs the solve that the others read. Both routes
 * multiply each new rotation onto a stored solution, so a solve corrects the pose already reached.
 */
#include "engine/sg/qxInverseKinematics.h"

#include <algorithm>
#include <cmath>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxAnimationCombiner.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCommonTraverse.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;

namespace
{
float dotIK(const qxVec3f& a, const qxVec3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qxVec3f crossIK(const qxVec3f& a, const qxVec3f& b)
{
    return qxVec3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

qxVec3f scaledIK(const qxVec3f& v, float s)
{
    return qxVec3f(v.x * s, v.y * s, v.z * s);
}

qxVec3f minusIK(const qxVec3f& a, const qxVec3f& b)
{
    return qxVec3f(a.x - b.x, a.y - b.y, a.z - b.z);
}

float lengthIK(const qxVec3f& v)
{
    return std::sqrt(dotIK(v, v));
}

// Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN. The
// solver also relies on the clamp for goals that are out of reach.
float clampedAcos(float c)
{
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// Hamilton product a b: rotating by it (as the solver rotates) rotates by b first, then by a.
qxQuaternionf hamilton(const qxQuaternionf& a, const qxQuaternionf& b)
{
    qxQuaternionf r;
    return r.multiply(b, a);
}

// Row vector times matrix: the translation sits in elements 12 to 14, and in a product the left
// factor acts first. There is no divide by w, so the matrix must be affine.
qxVec3f pointTimes(const qxVec3f& p, const qxMatrix44f& m)
{
    return qxVec3f(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                   p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                   p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

// Clears the translation only; a scale in the upper 3x3 part stays.
qxMatrix44f rotationOnly(const qxMatrix44f& m)
{
    qxMatrix44f r = m;
    r.setTranslation(0, 0, 0);
    return r;
}
} // namespace

// The vector part has its sign turned: 90 degrees about z gives (0, 0, -0.7071, 0.7071). Make the
// matrix with qxRotationMatrixOf, which turns the sign back; getMatrix called directly on the
// result gives the opposite turn.
qxQuaternionf makeQuaternion(const qxVec3f& axis, float angle)
{
    const float squared = dotIK(axis, axis);
    // The test is on the squared length, so an axis shorter than about 0.003 counts as no axis and
    // yields the identity.
    if (squared <= 1e-5f)
        return qxQuaternionf(0, 0, 0, 1);
    qxVec3f a = axis;
    if (std::fabs(squared - 1) > 1e-5f)
        a = scaledIK(axis, 1 / std::sqrt(squared));
    const float s = std::sin(-angle / 2);
    return qxQuaternionf(a.x * s, a.y * s, a.z * s, std::cos(angle / 2));
}

// The shortest turn that takes the direction of from to that of to; the lengths do not matter
// unless their product is nearly zero, which yields the identity.
qxQuaternionf makeQuaternion(const qxVec3f& from, const qxVec3f& to)
{
    const float lengths = lengthIK(from) * lengthIK(to);
    if (lengths <= 1e-5f)
        return qxQuaternionf(0, 0, 0, 1);
    const float d = dotIK(from, to);
    const float angle = clampedAcos(d / lengths);
    qxVec3f axis = crossIK(from, to);
    // The cross product also vanishes for vectors with the same direction, but there d is positive
    // and the zero axis rightly ends as the identity in the call below.
    if (d < 0 && lengthIK(axis) < 1e-5f)
    {
        // Opposite vectors: any axis perpendicular to from will do.
        const float f[3] = {from.x, from.y, from.z};
        const int k = dominantAxis(from);
        float p[3] = {0, 0, 0};
        // Swapping two components and negating one makes the dot product with from zero. For from
        // = (1, 0, 0) and k = 0 this gives the y axis, about which the half turn is made.
        p[k] = -f[(k + 1) % 3];
        p[(k + 1) % 3] = f[k];
        axis = qxVec3f(p[0], p[1], p[2]);
    }
    return makeQuaternion(axis, angle);
}

// Opposite directions count as parallel too. The tolerance on the cosine is about a quarter of a
// degree. A zero vector is parallel to nothing, so callers that divide by a length must test for
// zero themselves.
bool isParallel(const qxVec3f& a, const qxVec3f& b)
{
    const float la = lengthIK(a), lb = lengthIK(b);
    if (la == 0 || lb == 0)
        return false;
    return std::fabs(std::fabs(dotIK(a, b) / (la * lb)) - 1) <= 1e-5f;
}

qxMatrix44f qxRotationMatrixOf(const qxQuaternionf& q)
{
    // makeQuaternion turns by the negated half angle: its rotation is the conjugate's matrix.
    qxMatrix44f m;
    qxQuaternionf(-q.x, -q.y, -q.z, q.w).getMatrix(m);
    return m;
}

qxVec3f qxRotateByQuaternion(const qxVec3f& v, const qxQuaternionf& q)
{
    return pointTimes(v, qxRotationMatrixOf(q));
}

// ---- qxTransformRecorder

QX_IMPLEMENT_SG_CLASS(qxTransformRecorder, qxGroup, &qxTransformRecorder::dazRegisterInitialize, nullptr,
                      nullptr)

void qxTransformRecorder::dazRegisterInitialize()
{
    // The numbers passed to declared below are positions in this table, so a field moved here must
    // be moved there as well. The same holds for the other tables of this kind.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTransformRecorder, _m, Math::qxMatrix44fMetaField),
        QX_FIELD(qxTransformRecorder, _mvm, Math::qxMatrix44fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<Math::qxMatrix44fMetaField>(0)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<Math::qxMatrix44fMetaField>(1)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

void qxTransformRecorder::setMatrix(const qxMatrix44f* m)
{
    if (m)
        _m = *m;
}

void qxTransformRecorder::setMvmMatrix(const qxMatrix44f* m)
{
    if (m)
        _mvm = *m;
}

// ---- qxInverseKinematicsJoint

QX_IMPLEMENT_SG_CLASS(qxInverseKinematicsJoint, qxJoint, &qxInverseKinematicsJoint::dazRegisterInitialize,
                      nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxInverseKinematicsJointList, ::Qon::Core::qxObjectList, qxInverseKinematicsJoint)

void qxInverseKinematicsJoint::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxInverseKinematicsJoint, _initialMatrix, Math::qxMatrix44fMetaField),
        QX_FIELD(qxInverseKinematicsJoint, _ikSolution, Math::qxMatrix44fMetaField),
        QX_FIELD(qxInverseKinematicsJoint, _exclusiveTransform, Math::qxMatrix44fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    for (int i = 0; i < 3; ++i)
        declared.as<Math::qxMatrix44fMetaField>(i)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

// The matrix set here becomes the rest pose that ikUpdate starts from. _ikSolution is not reset,
// so a solution already gathered is applied on top of the new pose at the next update. Null leaves
// the joint as it is.
void qxInverseKinematicsJoint::setMatrix(const qxMatrix44f* m)
{
    if (!m)
        return;
    _initialMatrix = *m;
    qxJoint::setMatrix(m);
}

void qxInverseKinematicsJoint::update(long long)
{
    ikUpdate();
}

// Rebuilds _m from the rest pose and the gathered solution, not from the old _m, so repeated calls
// without a new solve give the same matrix.
void qxInverseKinematicsJoint::ikUpdate()
{
    _m.multiply(rotationOnly(_initialMatrix), _ikSolution);
    // The translation comes back from the rest pose unturned: the solution rotates the joint about
    // its own origin and never moves it within its parent.
    _m.setTranslation(_initialMatrix.getTranslation());
}

// The position is in the space _exclusiveTransform leads to, and is as recent as the joint's last
// traversal, which writes both matrices. A null joint gives the origin.
qxVec3f getJointPosition(qxInverseKinematicsJoint* joint)
{
    if (!joint)
        return qxVec3f(0, 0, 0);
    qxMatrix44f m;
    m.multiply(joint->_m, joint->_exclusiveTransform);
    return m.getTranslation();
}

// ---- qxInverseKinematicsHandle

static const qxVoidFunction handleThen[] = {&qxInverseKinematicsJointList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxInverseKinematicsHandle, qxTransform,
                      &qxInverseKinematicsHandle::dazRegisterInitialize, nullptr, handleThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxInverseKinematicsHandleList, ::Qon::Core::qxObjectList,
                            qxInverseKinematicsHandle)

void qxInverseKinematicsHandle::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxInverseKinematicsHandle, _firstJoint, qxObjectRefMetaField),
        QX_FIELD(qxInverseKinematicsHandle, _endJoint, qxObjectRefMetaField),
        QX_FIELD(qxInverseKinematicsHandle, _ikChain, qxObjectRefMetaField),
        QX_FIELD(qxInverseKinematicsHandle, _globalTransform, Math::qxMatrix44fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxInverseKinematicsJoint::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxInverseKinematicsJoint::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(2), qxInverseKinematicsJointList::getClassTypeLazy(), true);
    declared.as<Math::qxMatrix44fMetaField>(3)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

void qxInverseKinematicsHandle::setInverseKinematicsChain(qxInverseKinematicsJoint* first,
                                                          qxInverseKinematicsJoint* end)
{
    Utils::qxSetReference(this, k_firstJoint, first);
    Utils::qxSetReference(this, k_endJoint, end);
    // An empty list is the sign for getJointCount to gather the joints again. Without this the
    // handle would go on with the joints of the former chain.
    if (_ikChain)
        _ikChain->removeAll();
}

// Builds the chain on first use and keeps it, so a later change of parents in the graph is not
// seen until setInverseKinematicsChain empties the list. With no end or no first joint the count
// stays 0.
int qxInverseKinematicsHandle::getJointCount()
{
    if (!_ikChain)
        return 0;
    if (_ikChain->getCount() == 0 && _firstJoint && _endJoint)
    {
        // From the end upwards through first parents; a graph with a cycle ends the walk.
        qxNode* node = _endJoint;
        int steps = 0;
        while (node && node != _firstJoint && steps++ < 4096)
        {
            auto* joint = qxInverseKinematicsJoint::dynamicCast(node);
            if (!joint)
                break;
            // Inserting at the front turns the upward walk into root-to-end order. For A over B
            // over C, with A first and C last, the list grows as C, then B C, and the line after
            // the loop puts A in front.
            _ikChain->insert(0, joint);
            node = joint->getParentCount() > 0 ? joint->getParent(0) : nullptr;
        }
        // The loop stops before the first joint, so it is added here. It also heads the list when
        // the walk ended early, at a parent that is no joint of this kind or at the step limit.
        // When first and end are the same joint, the list holds it once.
        _ikChain->insert(0, _firstJoint);
    }
    return _ikChain->getCount();
}

qxInverseKinematicsJoint* qxInverseKinematicsHandle::getJoint(int i)
{
    // getJointCount comes first because it may have to build the list; it also answers 0 when
    // there is no list, which keeps the right side from being reached.
    return i >= 0 && i < getJointCount() ? _ikChain->get(i) : nullptr;
}

// ---- qxInverseKinematicsSolver

static const qxVoidFunction solverThen[] = {&qxInverseKinematicsHandleList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxInverseKinematicsSolver, qxNode, &qxInverseKinematicsSolver::dazRegisterInitialize,
                      nullptr, solverThen)

void qxInverseKinematicsSolver::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxInverseKinematicsSolver, _ikHandles, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxInverseKinematicsHandleList::getClassTypeLazy(), true);
    declared.complete();
}

void qxInverseKinematicsSolver::appendChain(qxInverseKinematicsHandle* handle)
{
    if (handle && _ikHandles)
        _ikHandles->append(handle);
}

int qxInverseKinematicsSolver::getIKChainCount() const
{
    return _ikHandles ? _ikHandles->getCount() : 0;
}

qxInverseKinematicsJoint* qxInverseKinematicsSolver::getTopJoint(int i) const
{
    qxInverseKinematicsHandle* handle = i >= 0 && i < getIKChainCount() ? _ikHandles->get(i) : nullptr;
    return handle ? handle->getJoint(0) : nullptr;
}

// Points a, b, c are root, middle and end, and g is the goal, all in one space. The middle
// rotation sets the distance from root to end, then the root rotation swings the end onto the goal
// and turns the bend towards the pole. Both are corrections to the pose given by the points, not
// absolute rotations.
void qxInverseKinematicsSolver::twoBoneInverseKinematicSolver(const qxVec3f& a, const qxVec3f& b,
                                                              const qxVec3f& c, const qxVec3f& g,
                                                              const qxVec3f& pole, float twist,
                                                              qxQuaternionf& rootRotation,
                                                              qxQuaternionf& middleRotation)
{
    const qxVec3f ab = minusIK(b, a), bc = minusIK(c, b), ag = minusIK(g, a), ac = minusIK(c, a);
    const float acSquared = dotIK(ac, ac);
    // The part of ab at right angles to ac, that is, which way the middle stands off the line from
    // root to end. For ab = (1, 1, 0) and ac = (2, 0, 0) it is (0, 1, 0).
    const qxVec3f p = acSquared > 0 ? minusIK(ab, scaledIK(ac, dotIK(ab, ac) / acSquared)) : ab;
    const float lab = lengthIK(ab), lbc = lengthIK(bc);
    // The angle between the directions of the two bones, so 0 means a straight chain, not a folded
    // one.
    const float theta = lab * lbc > 0 ? clampedAcos(dotIK(ab, bc) / (lab * lbc)) : 0;
    // A straight chain has no bending plane, so the cross product gives no axis and the pole
    // serves as one.
    const qxVec3f axis = std::fabs(theta) > 1e-5f ? crossIK(ab, bc) : pole;
    // The bend the goal's distance asks for, straight when it is out of reach.
    const float wanted =
        lab * lbc > 0 ? clampedAcos((dotIK(ag, ag) - lab * lab - lbc * lbc) / (2 * lab * lbc)) : theta;
    // Only the difference from the present bend is turned. With both bones of length 1 and a goal
    // at squared distance 2, the cosine is (2 - 1 - 1) / 2 = 0, so a straight chain bends by 90
    // degrees. At distance 3 the cosine would be 3.5, is clamped to 1, and the chain is stretched
    // out.
    middleRotation = makeQuaternion(axis, wanted - theta);

    const qxVec3f bcTurned = qxRotateByQuaternion(bc, middleRotation);
    const qxVec3f acTurned = qxVec3f(ab.x + bcTurned.x, ab.y + bcTurned.y, ab.z + bcTurned.z);
    // With the bend made, root to end is as long as root to goal whenever the goal is within
    // reach, so this turn puts the end on the goal. Out of reach, the chain only points at it.
    const qxQuaternionf aim = makeQuaternion(acTurned, ag);
    qxVec3f abTurned = qxRotateByQuaternion(ab, aim);
    // A first bone along the goal direction has nothing at right angles to it that could be turned
    // towards the pole, so the former offset of the middle stands in.
    if (isParallel(abTurned, ag))
        abTurned = qxRotateByQuaternion(p, aim);

    qxQuaternionf polar(0, 0, 0, 1);
    const float agSquared = dotIK(ag, ag);
    // A pole along the goal direction names no side to bend to. The zero test is needed as well,
    // because isParallel answers false for a zero vector and the lines below divide by agSquared.
    if (!isParallel(pole, ag) && agSquared != 0)
    {
        // u and v are the first bone and the pole with their parts along ag removed. The turn
        // between them is therefore about ag and leaves the end where the aim put it.
        const qxVec3f u = minusIK(abTurned, scaledIK(ag, dotIK(abTurned, ag) / agSquared));
        const qxVec3f v = minusIK(pole, scaledIK(ag, dotIK(pole, ag) / agSquared));
        const float lu = lengthIK(u), lv = lengthIK(v);
        // For opposite u and v the two-vector form would pick some perpendicular axis, which need
        // not be ag and could carry the end off the goal. The half turn about ag is therefore
        // given outright.
        if (lu > 0 && lv > 0)
            polar = std::fabs(dotIK(u, v) / (lu * lv) + 1) <= 1e-5f ? makeQuaternion(ag, 3.1415927f)
                                                                    : makeQuaternion(u, v);
    }
    const qxQuaternionf twisted = makeQuaternion(ag, twist);
    // Aim first, then the turn towards the pole, then the twist, all about the goal direction.
    rootRotation = hamilton(aim, hamilton(polar, twisted));
}

// Uses the first, second and last joint of each chain; joints between the second and the last keep
// their rotation, so that stretch acts as one rigid bone. The matrices read are those of the
// latest traversal, and the result shows in _m only after ikUpdate.
void qxInverseKinematicsSolver::solve()
{
    for (int h = 0; h < getIKChainCount(); ++h)
    {
        qxInverseKinematicsHandle* handle = _ikHandles->get(h);
        const int n = handle ? handle->getJointCount() : 0;
        // Two joints are enough. Second and last are then the same, the second bone has length 0,
        // the middle rotation is the identity, and the root simply aims the one bone at the goal.
        if (n < 2)
            continue;
        qxInverseKinematicsJoint* first = handle->getJoint(0);
        qxInverseKinematicsJoint* second = handle->getJoint(1);
        qxInverseKinematicsJoint* last = handle->getJoint(n - 1);
        if (!first || !second || !last)
            continue;
        // The first joint's solution acts in its parent's space, so the points are brought there
        // before solving. If that space cannot be inverted, the handle keeps its former solution.
        qxMatrix44f toLocal;
        if (toLocal.invert(first->_exclusiveTransform) != kSuccess)
            continue;
        const qxVec3f a = pointTimes(getJointPosition(first), toLocal);
        const qxVec3f b = pointTimes(getJointPosition(second), toLocal);
        const qxVec3f c = pointTimes(getJointPosition(last), toLocal);
        const qxVec3f g = pointTimes(handle->_globalTransform.getTranslation(), toLocal);
        qxQuaternionf root, middle;
        twoBoneInverseKinematicSolver(a, b, c, g, qxVec3f(0, 0, 1), 0, root, middle);
        // first->_m is still the pose in which the points were measured, since ikUpdate has not
        // run. The middle rotation belongs to that pose, so it must be carried over with this
        // matrix and not with one that includes the new root rotation.
        const qxMatrix44f r0 = rotationOnly(first->_m);
        qxMatrix44f r0Inverse;
        r0Inverse.invert(r0);
        // The left operand is a copy because the product is written into the same matrix.
        first->_ikSolution.multiply(qxMatrix44f(first->_ikSolution), qxRotationMatrixOf(root));
        qxMatrix44f turn;
        // The middle rotation is given in the space of the first joint's parent, but the second
        // joint's solution acts in the first joint's space. Going out by r0, turning, and coming
        // back by its inverse gives the same turn there.
        turn.multiply(r0, qxRotationMatrixOf(middle));
        turn.multiply(qxMatrix44f(turn), r0Inverse);
        second->_ikSolution.multiply(qxMatrix44f(second->_ikSolution), turn);
    }
}

// ---- qxInverseKinematicsAnimation

static const qxVoidFunction ikAnimationThen[] = {&qxInverseKinematicsSource::dazRegister,
                                                 &qxTransformRecorder::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxInverseKinematicsAnimation, qxAnimation,
                      &qxInverseKinematicsAnimation::dazRegisterInitialize, nullptr, ikAnimationThen)
QX_IMPLEMENT_SG_CLASS(qxInverseKinematicsSource, qxAnimationSequence,
                      &qxInverseKinematicsSource::dazRegisterInitialize, nullptr, nullptr)

void qxInverseKinematicsAnimation::dazRegisterInitialize()
{
    using A = qxInverseKinematicsAnimation;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(A, _initialMatrixArray, qxMemoryRefMetaField),
        QX_FIELD(A, _solutionMatrixArray, qxMemoryRefMetaField),
        QX_FIELD(A, _resultMatrixArray, qxMemoryRefMetaField),
        QX_FIELD(A, _skeletonBoneIndexArray, qxMemoryRefMetaField),
        QX_FIELD(A, _skeletonParentBoneIndexArray, qxMemoryRefMetaField),
        QX_FIELD(A, _actor, qxObjectRefMetaField),
        QX_FIELD(A, _recorder, qxObjectRefMetaField),
        QX_FIELD(A, _goalBoneIndex, qxIntMetaField),
        QX_FIELD(A, _goalMatrix, Math::qxMatrix44fMetaField),
        QX_FIELD(A, _solverPoleVector, Math::qxVec3fMetaField),
        QX_FIELD(A, _solverTwistValue, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    for (int i : {0, 1, 2})
        qxDeclareAnimationBlock(declared.field(i), Math::qxMatrix44fMetaField::_MetaField);
    for (int i : {3, 4})
        qxDeclareAnimationBlock(declared.field(i), qxIntMetaField::_MetaField);
    // The solution and result blocks are working state and are not saved; postFileRead allocates
    // them afresh.
    declared.field(1)->_persistent = false;
    declared.field(2)->_persistent = false;
    Utils::qxRestrictReference(declared.field(5), qxActor::getClassTypeLazy(), false);
    // This reference does not keep the actor alive.
    declared.as<qxObjectRefMetaField>(5)->_refCounted = false;
    Utils::qxRestrictReference(declared.field(6), qxTransformRecorder::getClassTypeLazy(), false);
    declared.as<qxIntMetaField>(7)->setDefault(-1);
    declared.as<Math::qxMatrix44fMetaField>(8)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<Math::qxVec3fMetaField>(9)->setDefault(qxVec3f(0, 0, 1));
    declared.complete();
}

void qxInverseKinematicsAnimation::postFileRead()
{
    qxAnimation::postFileRead();
    initializeNonPersistentFields();
}

// Must hold before update, which indexes the five blocks without further tests. It vouches for
// getChainLength() entries only, while update reads entries 0 to 2 of the bone table, so the chain
// length must be at least 3.
bool qxInverseKinematicsAnimation::chainReady() const
{
    const int n = getChainLength();
    return qxAnimationBlockCount(_initialMatrixArray, sizeof(qxMatrix44f)) >= n &&
           qxAnimationBlockCount(_solutionMatrixArray, sizeof(qxMatrix44f)) >= n &&
           qxAnimationBlockCount(_resultMatrixArray, sizeof(qxMatrix44f)) >= n &&
           qxAnimationBlockCount(_skeletonBoneIndexArray, sizeof(int)) >= n &&
           qxAnimationBlockCount(_skeletonParentBoneIndexArray, sizeof(int)) >= n;
}

const qxMatrix44f* qxInverseKinematicsAnimation::initialMatrix(int i) const
{
    return i >= 0 && i < qxAnimationBlockCount(_initialMatrixArray, sizeof(qxMatrix44f))
               ? reinterpret_cast<const qxMatrix44f*>(_initialMatrixArray) + i
               : nullptr;
}

// Null for an index outside the block, also when the block has not been allocated; the source then
// keeps the identity.
const qxMatrix44f* qxInverseKinematicsAnimation::resultMatrix(int i) const
{
    return i >= 0 && i < qxAnimationBlockCount(_resultMatrixArray, sizeof(qxMatrix44f))
               ? reinterpret_cast<const qxMatrix44f*>(_resultMatrixArray) + i
               : nullptr;
}

// Forgets every gathered rotation. After a file is read the results stay the identity until the
// first solve; their rotation then agrees with the initial matrices that configure writes, which
// hold a translation only.
void qxInverseKinematicsAnimation::initializeNonPersistentFields()
{
    const int n = getChainLength();
    if (!qxAllocateAnimationBlock(this, k_solutionMatrixArray, (unsigned int)n, sizeof(qxMatrix44f)) ||
        !qxAllocateAnimationBlock(this, k_resultMatrixArray, (unsigned int)n, sizeof(qxMatrix44f)))
        return;
    for (int i = 0; i < n; ++i)
    {
        reinterpret_cast<qxMatrix44f*>(_solutionMatrixArray)[i].makeIdentity();
        reinterpret_cast<qxMatrix44f*>(_resultMatrixArray)[i].makeIdentity();
    }
}

// Takes the chain downwards from bone, one child at a time, and makes a track and a source for
// each. Earlier tracks and solutions are dropped before the hierarchy is tested, so false can
// leave the animation without tracks or with only the upper part of the chain.
bool qxInverseKinematicsAnimation::configure(qxActor* actor, int bone)
{
    _actor = actor;
    qxAnimationHierarchy* hierarchy =
        actor && actor->_animationSystem ? actor->_animationSystem->_animHierarchy : nullptr;
    const int n = getChainLength();
    initializeNonPersistentFields();
    if (!qxAllocateAnimationBlock(this, k_initialMatrixArray, (unsigned int)n, sizeof(qxMatrix44f)) ||
        !qxAllocateAnimationBlock(this, k_skeletonBoneIndexArray, (unsigned int)n, sizeof(int)) ||
        !qxAllocateAnimationBlock(this, k_skeletonParentBoneIndexArray, (unsigned int)n, sizeof(int)) ||
        !_trackList)
        return false;
    // From the back, so that no remaining track changes its index while the list empties.
    while (getTrackCount() > 0)
        removeTrack(getTrackCount() - 1);
    if (!hierarchy)
        return false;
    auto* bones = reinterpret_cast<int*>(_skeletonBoneIndexArray);
    auto* parents = reinterpret_cast<int*>(_skeletonParentBoneIndexArray);
    auto* initial = reinterpret_cast<qxMatrix44f*>(_initialMatrixArray);
    auto* result = reinterpret_cast<qxMatrix44f*>(_resultMatrixArray);
    for (int i = 0; i < n; ++i)
    {
        // Also ends the build when the child found in the pass before is no valid bone, as with a
        // chain shorter than the length wanted.
        if (bone < 0 || bone >= hierarchy->getBoneCount())
            return false;
        bones[i] = bone;
        parents[i] = hierarchy->getParent(bone);
        initial[i].makeIdentity();
        initial[i].setTranslation(hierarchy->getBoneTranslation(bone));
        // The first solve reads the rotation of result[0], and the sources read the results, so
        // these start from the rest pose.
        result[i] = initial[i];
        qxSmartPointer<qxInverseKinematicsSource> source;
        source.adopt(qxInverseKinematicsSource::_instantiateFromPool(getMemoryPool()));
        qxSmartPointer<qxAnimationTrack> track;
        track.adopt(qxAnimationTrack::_instantiateFromPool(getMemoryPool()));
        if (!source || !track)
            return false;
        source->_inverseKinematicsAnimation = this;
        // The index is the place in the chain, not the bone number in the skeleton: the source
        // uses it to pick from the initial and result blocks.
        source->_boneIndex = (unsigned int)i;
        track->setName(hierarchy->getBoneName(bone) ? hierarchy->getBoneName(bone) : "");
        Utils::qxSetReference(track.get(), qxAnimationTrack::k_source, source.get());
        addTrack(track.get(), false);
        // Starting the iterator at 0 for every bone makes the walk take the first child each time,
        // so where the skeleton branches the other children are not part of the chain.
        int iterator = 0;
        bone = hierarchy->getChild(bone, iterator);
    }
    return true;
}

bool qxInverseKinematicsAnimation::configure(qxActor* actor, const char* boneName)
{
    qxAnimationHierarchy* hierarchy =
        actor && actor->_animationSystem ? actor->_animationSystem->_animHierarchy : nullptr;
    const int bone = hierarchy ? hierarchy->findBoneIndex(boneName) : -1;
    // An unknown name, or an actor without a hierarchy, leaves the present setup untouched.
    if (bone < 0)
        return false;
    configure(actor, bone);
    return true;
}

void qxInverseKinematicsAnimation::twoBoneInverseKinematicSolver(const qxVec3f& root, const qxVec3f& middle,
                                                                 const qxVec3f& end, const qxVec3f& goal,
                                                                 const qxVec3f& pole, float twist,
                                                                 qxQuaternionf& rootRotation,
                                                                 qxQuaternionf& middleRotation)
{
    qxInverseKinematicsSolver::twoBoneInverseKinematicSolver(root, middle, end, goal, pole, twist,
                                                             rootRotation, middleRotation);
}

// One solve for the whole chain, from the actor's cached bone matrices to the result block. Each
// early return leaves the former results standing, so the sources go on giving the last pose.
void qxInverseKinematicsAnimation::update()
{
    if (!_actor || !chainReady())
        return;
    const qxMatrix44f* palette = _actor->getBoneMatrixCacheArray();
    const int length = _actor->getBoneCount();
    const auto* bones = reinterpret_cast<const int*>(_skeletonBoneIndexArray);
    const auto* parents = reinterpret_cast<const int*>(_skeletonParentBoneIndexArray);
    auto inPalette = [&](int bone) { return palette && bone >= 0 && bone < length; };
    if (!inPalette(bones[0]) || !inPalette(bones[1]) || !inPalette(bones[2]))
        return;
    qxVec3f a = palette[bones[0]].getTranslation(), b = palette[bones[1]].getTranslation(),
            c = palette[bones[2]].getTranslation();
    // The goal matrix is the fallback. A recorder takes precedence over it and over the goal bone,
    // and the bone counts only when its index is in the palette. If the actor's matrix cannot be
    // inverted, the goal matrix stays in use even with a recorder.
    qxVec3f g = _goalMatrix.getTranslation();
    if (_recorder)
    {
        qxMatrix44f actorToWorld, worldToActor;
        // Model-view times inverse view leaves the actor's world matrix. The recorder stores its
        // matrix in world space by the same product, so the two can be combined.
        actorToWorld.multiply(_actor->_mvmWhenTraversed, _actor->_inverseViewWhenTraversed);
        if (worldToActor.invert(actorToWorld) == kSuccess)
            g = pointTimes(_recorder->_m.getTranslation(), worldToActor);
    }
    else if (inPalette(_goalBoneIndex))
        g = palette[_goalBoneIndex].getTranslation();
    // Bones under bone 0 hold their matrices in the actor's space already: only a deeper parent
    // has a space of its own to bring the points into.
    if (parents[0] > 0 && inPalette(parents[0]))
    {
        qxMatrix44f toParent;
        if (toParent.invert(palette[parents[0]]) == kSuccess)
        {
            a = pointTimes(a, toParent);
            b = pointTimes(b, toParent);
            c = pointTimes(c, toParent);
            g = pointTimes(g, toParent);
        }
    }
    qxQuaternionf root, middle;
    twoBoneInverseKinematicSolver(a, b, c, g, _solverPoleVector, _solverTwistValue, root, middle);
    auto* solution = reinterpret_cast<qxMatrix44f*>(_solutionMatrixArray);
    auto* result = reinterpret_cast<qxMatrix44f*>(_resultMatrixArray);
    const auto* initial = reinterpret_cast<const qxMatrix44f*>(_initialMatrixArray);
    // Must be read before the loop below overwrites result[0]: the middle rotation refers to the
    // pose before this solve, and is carried into the first bone's space with it as in the
    // scene-graph solver.
    const qxMatrix44f r0 = rotationOnly(result[0]);
    qxMatrix44f r0Inverse;
    r0Inverse.invert(r0);
    solution[0].multiply(qxMatrix44f(solution[0]), qxRotationMatrixOf(root));
    qxMatrix44f turn;
    turn.multiply(r0, qxRotationMatrixOf(middle));
    turn.multiply(qxMatrix44f(turn), r0Inverse);
    // Only solutions 0 and 1 are changed here. The third bone keeps its rest rotation relative to
    // its parent and simply follows.
    solution[1].multiply(qxMatrix44f(solution[1]), turn);
    for (int i = 0; i < getChainLength(); ++i)
    {
        // Each result is built anew from the rest pose, with the translation put back afterwards,
        // so bone lengths do not drift however many solves are added up.
        result[i].multiply(rotationOnly(initial[i]), solution[i]);
        result[i].setTranslation(initial[i].getTranslation());
    }
}

// Hangs a recorder under the transform, so that traversing the transform records its place in the
// world. Until that has happened the recorder holds its default identity, and the goal is the
// world's origin.
void qxInverseKinematicsAnimation::assignGoalTransform(qxTransform* transform)
{
    if (!transform)
        return;
    qxSmartPointer<qxTransformRecorder> recorder;
    recorder.adopt(qxTransformRecorder::_instantiateFromPool(getMemoryPool()));
    if (!recorder)
        return;
    transform->appendChild(recorder.get());
    Utils::qxSetReference(this, k_recorder, recorder.get());
}

// Returns the transform found by name, or null, in which case the present goal is kept.
qxTransform* qxInverseKinematicsAnimation::assignGoalTransform(qxNode* node, const char* name)
{
    qxTransform* found =
        qxTransform::dynamicCast(qxNode::findNamedNodeOfType(node, name, qxTransform::getClassTypeSafe()));
    if (found)
        assignGoalTransform(found);
    return found;
}

void qxInverseKinematicsAnimation::removeGoalTransform()
{
    if (!_recorder)
        return;
    // The recorder is taken out of the graph while _recorder still points to it; only then is the
    // reference cleared. From then on update uses the goal bone or the goal matrix.
    if (_recorder->getParentCount() > 0)
        if (auto* parent = qxGroup::dynamicCast(_recorder->getParent(0)))
            parent->removeChild(_recorder);
    Utils::qxSetReference(this, k_recorder, nullptr);
}

// ---- qxInverseKinematicsSource

void qxInverseKinematicsSource::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxInverseKinematicsSource, _inverseKinematicsAnimation, qxObjectRefMetaField),
        QX_FIELD(qxInverseKinematicsSource, _boneIndex, qxUnsignedIntMetaField),
        QX_FIELD(qxInverseKinematicsSource, _evaluated, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxInverseKinematicsAnimation::getClassTypeLazy(), false);
    // The animation holds its tracks and they hold their sources, so a counted pointer back would
    // close a ring that keeps them all alive.
    declared.as<qxObjectRefMetaField>(0)->_refCounted = false;
    declared.field(2)->_persistent = false;
    declared.complete();
}

// Always answers true; without an animation or a matching entry, m is the identity. The time is
// not used and nothing is cached by it, so each call on bone 0 after the first solves again and
// adds to the solution.
bool qxInverseKinematicsSource::getMatrix(qxMatrix44f& m, long long)
{
    qxInverseKinematicsAnimation* animation = _inverseKinematicsAnimation;
    // Limits the index before the cast, since a very large unsigned value would become negative.
    // An index past the end of a block gets null from the lookups.
    const int bone = (int)std::min(_boneIndex, 1000u);
    m.makeIdentity();
    if (!animation)
        return true;
    if (!_evaluated)
    {
        // The first evaluation gives the rest pose: the chain is solved from then on.
        _evaluated = true;
        if (const qxMatrix44f* initial = animation->initialMatrix(bone))
            m = *initial;
        return true;
    }
    // The other sources only read the results, so bone 0 has to be evaluated first to give them
    // this pose and not the one before. configure adds the tracks in that order.
    if (bone == 0)
        animation->update();
    if (const qxMatrix44f* result = animation->resultMatrix(bone))
        m = *result;
    return true;
}

bool qxInverseKinematicsSource::getQuaternion(qxQuaternionf& q, long long time)
{
    qxMatrix44f m;
    getMatrix(m, time);
    q.setMatrix(m);
    return true;
}

bool qxInverseKinematicsSource::getQuaternionAndTranslation(qxQuaternionf& q, qxVec3f& t, long long time)
{
    qxMatrix44f m;
    // One getMatrix call serves both outputs, so for bone 0 the chain is solved once and the
    // rotation and translation belong to the same solve.
    getMatrix(m, time);
    q.setMatrix(m);
    t = m.getTranslation();
    return true;
}

// ---- traversal callbacks

QX_TRAVERSAL_RETURN qxCommonTraverseTransformRecorder(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* recorder = static_cast<qxTransformRecorder*>(node);
    auto* top = static_cast<Attrs::qxModelViewMatrixAttr*>(
        t->_attrStack->getTop(Attrs::qxModelViewMatrixAttr::getClassTypeSafe()));
    const qxMatrix44f mvm = top ? top->_m : qxMatrix44f::identityMatrix;
    qxMatrix44f world;
    // Taking the view back out leaves a world matrix, so a moving camera does not move the
    // recorded goal. With no matrix on the stack the model-view matrix counts as the identity.
    world.multiply(mvm, t->getViewMatrixInverse());
    recorder->setMatrix(&world);
    recorder->setMvmMatrix(&mvm);
    const QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsHandle(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* handle = static_cast<qxInverseKinematicsHandle*>(node);
    qxMatrix44f* combined = combineTransformMatrix(handle, t);
    // Without a combined matrix the goal stays where the last traversal put it. The solver reads
    // this value, so a handle traversed after its solver takes effect one traversal later.
    if (combined)
        handle->_globalTransform = *combined;
    return finishTransformTraversal(combined, handle, t);
}

QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsJoint(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* joint = static_cast<qxInverseKinematicsJoint*>(node);
    // Comes before the joint is traversed so that _m already contains the latest solution when the
    // joint passes it on to its children.
    joint->update(t->getTimeAsLong());
    auto* top = static_cast<Attrs::qxModelViewMatrixAttr*>(
        t->_attrStack->getTop(Attrs::qxModelViewMatrixAttr::getClassTypeSafe()));
    // Taken before the joint's own matrix joins the stack: this is the parent's space, in which
    // solve works and from which getJointPosition starts.
    joint->_exclusiveTransform = top ? top->_m : qxMatrix44f::identityMatrix;
    return qxCommonTraverseJoint(traversal, node);
}

// Solves all chains first, then walks each from its top joint, so the new solutions reach the
// joints' matrices within this same traversal.
QX_TRAVERSAL_RETURN qxCommonTraverseInverseKinematicsSolver(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* solver = static_cast<qxInverseKinematicsSolver*>(node);
    solver->solve();
    for (int i = 0; i < solver->getIKChainCount(); ++i)
    {
        qxInverseKinematicsJoint* top = solver->getTopJoint(i);
        if (!top)
            continue;
        auto* attr = t->allocateAttrFromPool<Attrs::qxModelViewMatrixAttr>();
        if (attr)
        {
            // The top joint is entered from the solver and not from its parent, so the space
            // recorded for it is put on the stack in place of the parent's. The joint callback
            // then records that same matrix again.
            attr->setMatrix(top->_exclusiveTransform);
            t->_attrStack->fastPushAttr(attr);
        }
        qxCommonTraverseInverseKinematicsJoint(traversal, top);
        // Popped only if it was pushed, so the stack is the same for the next chain and for the
        // nodes after the solver.
        if (attr)
            t->_attrStack->fastPopAttr(attr);
    }
    return QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::Sg
