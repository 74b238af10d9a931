/*
 * Plays several animations on one hierarchy at the same time and mixes them into one matrix per
 * bone. Adding an animation creates one state, plus one entry for each bone that has a track, and
 * a bone's entries are kept sorted by priority. An update first advances clocks, transitions and
 * statuses, then samples the sources and mixes a bone's entries upward from its base index. That
 * index depends on list order and combine modes, so code that changes either must bring it up to
 * date. States and entries come from two pools shared by all combiners, and a validity flag with
 * the last time spares repeated work within a frame.
 */
#include "engine/sg/qxAnimationCombiner.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/sg/qxTraversal.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;
using Math::qxVec4f;

// Mirrors a rotation in a plane: the component along the plane's normal and w stay, the other two
// change sign. For PlaneYZ the normal is x, so a turn about y such as (0, 0.6, 0, 0.8) becomes (0,
// -0.6, 0, 0.8), the same turn the other way round, while a turn about x is unchanged. A type
// outside the three planes, such as the -1 that stands for no reflection, returns q as it is.
qxVec4f qxReflectQuaternion(const qxVec4f& q, int type)
{
    switch (type)
    {
    case qxAnimationBinding::PlaneYZ:
        return qxVec4f(q.x, -q.y, -q.z, q.w);
    case qxAnimationBinding::PlaneXZ:
        return qxVec4f(-q.x, q.y, -q.z, q.w);
    case qxAnimationBinding::PlaneXY:
        return qxVec4f(-q.x, -q.y, q.z, q.w);
    default:
        return q;
    }
}

namespace
{
// The last local-time question and its answer, shared by every state.
long long qxAnimationStateCurrentAbsoluteTime = 0;
float qxAnimationStateCurrentTimeScale = 1.0f;
long long qxAnimationStateCurrentTimeLong = 0;
bool qxAnimationStateCurrentValid = false;

// Multiplies a time by a scale in steps of 2^18, as the low 18 bits are dropped before the float
// product and its fraction after it. The result is therefore a multiple of 262144: a time of
// 1000000 is 3 steps, giving 786432 at scale 1 and, from 1.5 cut to 1, 262144 at scale 0.5.
long long scaledTime(long long time, float scale)
{
    // The answer depends on nothing but time and scale, so a stored one cannot go stale. States
    // that run at the same scale within one update share a single computation.
    if (qxAnimationStateCurrentValid && time == qxAnimationStateCurrentAbsoluteTime &&
        scale == qxAnimationStateCurrentTimeScale)
        return qxAnimationStateCurrentTimeLong;
    const float units = (float)(time >> 18) * scale;
    // Truncation of a float beyond the 64-bit range is undefined: such times saturate.
    const float limit = 9.2e18f / 262144.0f;
    // The limit is the 64-bit range divided by 2^18, about 3.5e13 steps, so that the shift back up
    // still fits into a long long.
    const long long whole = units >= limit    ? (long long)limit
                            : units <= -limit ? -(long long)limit
                                              : (long long)units;
    qxAnimationStateCurrentAbsoluteTime = time;
    qxAnimationStateCurrentTimeScale = scale;
    // The shift is done on an unsigned value because the number of steps can be negative, and
    // shifting a negative signed value left is not defined in older C++ standards.
    qxAnimationStateCurrentTimeLong = (long long)((unsigned long long)whole << 18);
    qxAnimationStateCurrentValid = true;
    return qxAnimationStateCurrentTimeLong;
}

qxVec4f toVec4(const qxQuaternionf& q)
{
    return qxVec4f(q.x, q.y, q.z, q.w);
}

qxQuaternionf toQuaternion(const qxVec4f& v)
{
    return qxQuaternionf(v.x, v.y, v.z, v.w);
}

// Pools reset what they take back: references are dropped first, so that the reset never reaches
// into the animations and sources the entries pointed at.
void recycleBoneInfo(qxAnimationCombinerBoneInfo* info)
{
    // Once the class destructor has cleared the pool pointer there is nowhere to return an entry
    // to, and it is left untouched. Callers use the entry's list slot for this call and take the
    // entry out of the list afterwards.
    if (!info || !qxAnimationCombiner::boneInfoPool)
        return;
    Utils::qxSetReference(info, qxAnimationCombinerBoneInfo::k_animationState, nullptr);
    Utils::qxSetReference(info, qxAnimationCombinerBoneInfo::k_transformSource, nullptr);
    qxAnimationCombiner::boneInfoPool->deallocate(info);
}

// Returns a state to the pool, with the same order of steps as for an entry. The state is reused
// by a later add, so whoever still points at it has to let go too; remove does that for the other
// states of its combiner.
void recycleState(qxAnimationState* state)
{
    if (!state || !qxAnimationCombiner::statePool)
        return;
    Utils::qxSetReference(state, qxAnimationState::k_animation, nullptr);
    Utils::qxSetReference(state, qxAnimationState::k_baseState, nullptr);
    Utils::qxSetReference(state, qxAnimationState::k_cycleMatchTargetState, nullptr);
    qxAnimationCombiner::statePool->deallocate(state);
}

qxMatrix44f matrixOf(const qxVec4f& rotation, const qxVec3f& translation)
{
    qxMatrix44f m;
    toQuaternion(rotation).getRotationMatrix(m);
    m.setTranslation(translation);
    return m;
}
} // namespace

// ---- qxAnimationSystem

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxAnimationSystem, ::Qon::Core::qxNamedObject,
                               &qxAnimationSystem::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationSystemList, ::Qon::Core::qxObjectList, qxAnimationSystem)

void qxAnimationSystem::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationSystem, _animHierarchy, qxObjectRefMetaField),
    };
    // The numbers given to declared.field and declared.as are row positions in the table above,
    // here and in the other registration functions.
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimationHierarchy::getClassTypeLazy(), false);
    declared.complete();
}

// ---- qxAnimationState

QX_IMPLEMENT_SG_CLASS(qxAnimationState, ::Qon::Core::qxObject, &qxAnimationState::dazRegisterInitialize,
                      nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationStateList, ::Qon::Core::qxObjectList, qxAnimationState)

qxMetaEnum* qxAnimationState::getCombineModeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    // Names and values pair up by position, and the count in the last argument has to match the
    // length of both arrays. A new mode needs a change in all three places.
    static const char* const names[] = {"kOverride", "kBlend", "kTween"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "CombineMode", names, values, 3);
}

qxMetaEnum* qxAnimationState::getTransitionModeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"kEaseIn", "kEaseInReplace", "kEaseOut",
                                        "kManual", "kNone",          "kEaseInReplaceAll"};
    static const int values[] = {0, 1, 2, 3, 4, 5};
    return qxMetaEnum::getOrCreate(&meta, "TransitionMode", names, values, 6);
}

qxMetaEnum* qxAnimationState::getStatusMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"kPlaying", "kPaused", "kAwaitingTransitionPoint", "kFinished"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "Status", names, values, 4);
}

void qxAnimationState::dazRegisterInitialize()
{
    using S = qxAnimationState;
    // The code below addresses these rows by position, for example 4 for _baseState and 18 for
    // _cycleMatchTargetState. A row put in or taken out in the middle shifts the later ones, and
    // the casts and defaults would then hit the wrong fields.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(S, _animation, qxObjectRefMetaField),
        QX_FIELD(S, _combineMode, qxEnumMetaField),
        QX_FIELD(S, _transitionMode, qxEnumMetaField),
        QX_FIELD(S, _status, qxEnumMetaField),
        QX_FIELD(S, _baseState, qxObjectRefMetaField),
        QX_FIELD(S, _new, qxBoolMetaField),
        QX_FIELD(S, _currentBlendRatio, qxFloatMetaField),
        QX_FIELD(S, _localTime, qxLongMetaField),
        QX_FIELD(S, _baseTransitionTime, qxLongMetaField),
        QX_FIELD(S, _timeScale, qxFloatMetaField),
        QX_FIELD(S, _timeBias, qxLongMetaField),
        QX_FIELD(S, _blendStartTime, qxLongMetaField),
        QX_FIELD(S, _blendStartRatio, qxFloatMetaField),
        QX_FIELD(S, _blendRatioRange, qxFloatMetaField),
        QX_FIELD(S, _blendDuration, qxLongMetaField),
        QX_FIELD(S, _animationStartTime, qxLongMetaField),
        QX_FIELD(S, _cachedCycleTime, qxLongMetaField),
        QX_FIELD(S, _cachedCycleNumber, qxUnsignedLongMetaField),
        QX_FIELD(S, _cycleMatchTargetState, qxObjectRefMetaField),
        QX_FIELD(S, _isCycleMatchTarget, qxBoolMetaField),
        QX_FIELD(S, _cycleMatchDisable, qxBoolMetaField),
        QX_FIELD(S, _manualCycleMatch, qxBoolMetaField),
        QX_FIELD(S, _cycleMatchBaseDuration, qxLongMetaField),
        QX_FIELD(S, _cycleMatchDurationRange, qxLongMetaField),
        QX_FIELD(S, _cycleMatchTargetDuration, qxLongMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimation::getClassTypeLazy(), false);
    declared.as<qxEnumMetaField>(1)->_getMetaEnumFunction = &getCombineModeMetaEnum;
    declared.as<qxEnumMetaField>(2)->_getMetaEnumFunction = &getTransitionModeMetaEnum;
    declared.as<qxEnumMetaField>(3)->_getMetaEnumFunction = &getStatusMetaEnum;
    // States point at each other: a base or a cycle target is held without a count, so that
    // two states never keep each other alive.
    Utils::qxRestrictReference(declared.field(4), qxAnimationState::getClassTypeLazy(), false);
    declared.as<qxObjectRefMetaField>(4)->_refCounted = false;
    // A fresh state counts as new until update has visited it. Together with a time scale of 1,
    // which keeps local time at the pace of the caller's time until cycle matching changes it,
    // this is what updateAnimStates expects of a state just added.
    declared.as<qxBoolMetaField>(5)->setDefault(true);
    declared.as<qxFloatMetaField>(9)->setDefault(1.0f);
    declared.field(16)->_persistent = false;
    declared.field(17)->_persistent = false;
    Utils::qxRestrictReference(declared.field(18), qxAnimationState::getClassTypeLazy(), false);
    declared.as<qxObjectRefMetaField>(18)->_refCounted = false;
    declared.complete();
}

// Local time is the scaled global time plus a bias. Whoever changes the scale or the start point
// has to adjust the bias with it, as restart and the cycle matching in updateAnimStates do, or the
// animation jumps.
void qxAnimationState::updateLocalTime(long long time)
{
    _localTime = scaledTime(time, _timeScale) + _timeBias;
}

// Picks the bias so that local time equals _animationStartTime at the given moment. With a start
// of 0, scale 1 and a time of 5 steps (1310720), the bias becomes -1310720 and local time 0. The
// bias must be set before updateLocalTime reads it. Setting _blendStartTime also makes the blend
// progress count from this moment and overwrites the marker left by setupDynamic.
void qxAnimationState::restart(long long time)
{
    _timeBias = _animationStartTime - scaledTime(time, _timeScale);
    updateLocalTime(time);
    _blendStartTime = time;
    _status = kPlaying;
}

// A state without an animation reports 0. Cycle matching passes over a target duration of 0 or
// less, so this value does not end up as a divisor there.
long long qxAnimationState::getAnimationDuration() const
{
    return _animation ? _animation->_duration : 0;
}

// ---- qxAnimationCombinerBoneInfo

QX_IMPLEMENT_SG_CLASS(qxAnimationCombinerBoneInfo, ::Qon::Core::qxObject,
                      &qxAnimationCombinerBoneInfo::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationCombinerBoneInfoList, ::Qon::Core::qxObjectList,
                            qxAnimationCombinerBoneInfo)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationCombinerBoneInfoListList, ::Qon::Core::qxObjectList,
                            qxAnimationCombinerBoneInfoList)
QX_IMPLEMENT_SG_CLASS(qxAnimationCombinerBoneInfoPool, qxObjectPool, nullptr, nullptr, nullptr)
QX_IMPLEMENT_SG_CLASS(qxAnimationStatePool, qxObjectPool, nullptr, nullptr, nullptr)

void qxAnimationCombinerBoneInfo::dazRegisterInitialize()
{
    using B = qxAnimationCombinerBoneInfo;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(B, _animationState, qxObjectRefMetaField),
        QX_FIELD(B, _transformSource, qxObjectRefMetaField),
        QX_FIELD(B, _constantQuaternion, Math::qxVec4fMetaField),
        QX_FIELD(B, _constantTranslation, Math::qxVec3fMetaField),
        QX_FIELD(B, _priority, qxIntMetaField),
        QX_FIELD(B, _useAnimationTranslation, qxBoolMetaField),
        QX_FIELD(B, _lastKeyframe, qxIntMetaField),
        QX_FIELD(B, _reflect, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimationState::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxTransformSource::getClassTypeLazy(), false);
    // The identity rotation, so that an entry that has not been sampled yet turns nothing; an
    // all-zero quaternion would not be a rotation at all.
    declared.as<Math::qxVec4fMetaField>(2)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.as<qxIntMetaField>(6)->setDefault(1);
    declared.field(6)->_persistent = false;
    // -1 means no reflection and is the value evaluate compares with. A default of 0 would be
    // PlaneYZ and would mirror the entry.
    declared.as<qxIntMetaField>(7)->setDefault(-1);
    declared.complete();
}

// Sets up an entry that is sampled from a source. The held rotation and translation and _reflect
// are left alone, so the caller fills in _reflect and, when the animation's translation is not
// used, the rest translation after this call.
void qxAnimationCombinerBoneInfo::configure(qxAnimationState* state, qxTransformSource* source, int priority,
                                            bool useTranslation)
{
    Utils::qxSetReference(this, k_animationState, state);
    Utils::qxSetReference(this, k_transformSource, source);
    _priority = priority;
    _useAnimationTranslation = useTranslation;
}

// Sets up an entry with a fixed pose. Clearing the source makes evaluate return at once, so
// nothing mirrors this rotation later: a reflection has to be in the quaternion already when it is
// passed in.
void qxAnimationCombinerBoneInfo::configure(qxAnimationState* state, const qxVec4f& quaternion,
                                            const qxVec3f& translation, int priority)
{
    Utils::qxSetReference(this, k_animationState, state);
    Utils::qxSetReference(this, k_transformSource, nullptr);
    _constantQuaternion = quaternion;
    _constantTranslation = translation;
    _priority = priority;
}

// ---- qxAnimationCombiner

qxAnimationCombinerBoneInfoPool* qxAnimationCombiner::boneInfoPool = nullptr;
qxAnimationStatePool* qxAnimationCombiner::statePool = nullptr;

// Classes to be registered together with the combiner: the lists its fields refer to and the pools
// that dazRegisterUser instantiates. The null ends the table.
static const qxVoidFunction combinerThen[] = {
    &qxAnimationCombinerBoneInfoListList::dazRegister, &qxAnimationStateList::dazRegister,
    &qxAnimationCombinerBoneInfoPool::dazRegister, &qxAnimationStatePool::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxAnimationCombiner, qxAnimationSystem, &qxAnimationCombiner::dazRegisterInitialize,
                      &qxAnimationCombiner::dazRegisterUser, combinerThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationCombinerList, ::Qon::Core::qxObjectList, qxAnimationCombiner)

void qxAnimationCombiner::dazRegisterInitialize()
{
    using C = qxAnimationCombiner;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(C, _boneInfoListList, qxObjectRefMetaField),
        QX_FIELD(C, _boneInfoListBase, qxObjectRefMetaField),
        QX_FIELD(C, _animationStateList, qxObjectRefMetaField),
        QX_FIELD(C, _resultQuaternionArray, qxMemoryRefMetaField),
        QX_FIELD(C, _animationCacheMatrixArray, qxMemoryRefMetaField),
        QX_FIELD(C, _cacheTime, qxLongMetaField),
        QX_FIELD(C, _cacheValid, qxBoolMetaField),
        QX_FIELD(C, _hierarchyUpdated, qxBoolMetaField),
        QX_FIELD(C, _boneMatrixArray, qxMemoryRefMetaField),
        QX_FIELD(C, _blendMatrixArray, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimationCombinerBoneInfoListList::getClassTypeLazy(),
                               true);
    Utils::qxRestrictReference(declared.field(1), qxIntList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxAnimationStateList::getClassTypeLazy(), true);
    qxDeclareAnimationBlock(declared.field(3), Math::qxVec4fMetaField::_MetaField);
    qxDeclareAnimationBlock(declared.field(4), Math::qxMatrix44fMetaField::_MetaField);
    // Marked as not persistent, since it describes work done on the matrices in this run rather
    // than anything about the animations.
    declared.field(7)->_persistent = false;
    qxDeclareAnimationBlock(declared.field(8), Math::qxMatrix44fMetaField::_MetaField);
    qxDeclareAnimationBlock(declared.field(9), Math::qxMatrix44fMetaField::_MetaField);
    declared.complete();
    qxMetaObject::registerClassDestructor(&qxAnimationCombiner::_classDestructor);
}

// Creates the shared pools. The null tests keep a repeated registration from replacing a pool that
// combiners already draw from.
void qxAnimationCombiner::dazRegisterUser()
{
    if (!boneInfoPool)
        boneInfoPool = qxAnimationCombinerBoneInfoPool::_instantiateFromPool(nullptr);
    if (!statePool)
        statePool = qxAnimationStatePool::_instantiateFromPool(nullptr);
}

void qxAnimationCombiner::_classDestructor()
{
    if (boneInfoPool)
        boneInfoPool->release();
    if (statePool)
        statePool->release();
    // The pointers are cleared because add and the two recycle helpers test them. Without this
    // they would go on using a pool that has been released.
    boneInfoPool = nullptr;
    statePool = nullptr;
}

// States and entries go back to the shared pools before the base class releases the combiner's
// fields. The other order would take away the lists through which removeAll finds them.
void qxAnimationCombiner::userRelease()
{
    if (configured())
        removeAll();
    qxAnimationSystem::userRelease();
}

// The number of bones for which every per-bone store used by add and update has a slot. After a
// load the sizes may differ: 40 lists with a cache block of 32 matrices give 32. The result is 0
// if one of the stores is missing, which makes the loops that use it empty.
int qxAnimationCombiner::usableBones() const
{
    int n = _boneInfoListList ? _boneInfoListList->getCount() : 0;
    n = std::min(n, _boneInfoListBase ? _boneInfoListBase->getCount() : 0);
    n = std::min(n, qxAnimationBlockCount(_animationCacheMatrixArray, sizeof(qxMatrix44f)));
    n = std::min(n, qxAnimationBlockCount(_resultQuaternionArray, sizeof(qxVec4f)));
    return n;
}

// Brings a loaded combiner in line with its hierarchy. Without a hierarchy there is nothing to
// measure against, and everything stays as it was read.
void qxAnimationCombiner::postFileRead()
{
    qxAnimationSystem::postFileRead();
    if (!_animHierarchy)
        return;
    const int bones = _animHierarchy->getBoneCount();
    const int joints = _animHierarchy->getJointCount();
    // Entries with a source that do not use the animation's translation take it from the
    // hierarchy, so it is fetched again in case the rest pose differs from the one at saving.
    // Entries without a source keep their stored translation, which may come from the track
    // itself.
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
        if (qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b))
            for (int i = 0; i < list->getCount(); ++i)
                if (qxAnimationCombinerBoneInfo* info = list->get(i);
                    info && info->_transformSource && !info->_useAnimationTranslation)
                    info->_constantTranslation = _animHierarchy->getBoneTranslation(b);
    if (_boneInfoListBase)
        for (int b = 0; b < _boneInfoListBase->getCount(); ++b)
        {
            qxAnimationCombinerBoneInfoList* list = getBoneInfoList(b);
            const int count = list ? list->getCount() : 0;
            // A base has to name an entry that exists; with 3 entries a stored 3 or -1 becomes 0.
            // The maximum with 1 lets an empty list keep base 0, the value it has after configure.
            if (_boneInfoListBase->get(b) < 0 || _boneInfoListBase->get(b) >= std::max(count, 1))
                _boneInfoListBase->get(b) = 0;
        }
    // Bone and blend matrices are given a new block when the loaded one is missing or too small.
    // The cache and result blocks are not replaced here; if they are short, usableBones lowers the
    // number of bones that are animated.
    if (qxAnimationBlockCount(_boneMatrixArray, sizeof(qxMatrix44f)) < bones)
        qxAllocateAnimationBlock(this, k_boneMatrixArray, (unsigned int)bones, sizeof(qxMatrix44f));
    if (joints > 0 && qxAnimationBlockCount(_blendMatrixArray, sizeof(qxMatrix44f)) < joints)
        qxAllocateAnimationBlock(this, k_blendMatrixArray, (unsigned int)joints, sizeof(qxMatrix44f));
    // The valid flag is itself a registered field, so a loaded value could claim matrices that
    // were never computed in this run.
    _cacheValid = false;
}

// Builds the per-bone stores for a hierarchy. It needs both list fields to exist and appends to
// _boneInfoListList, so it expects that list to be empty. A return of false part way leaves what
// has been built so far in place.
bool qxAnimationCombiner::configure(qxAnimationHierarchy* hierarchy)
{
    if (!hierarchy || !_boneInfoListList || !_boneInfoListBase)
        return false;
    Utils::qxSetReference(this, k_animHierarchy, hierarchy);
    const int n = hierarchy->getBoneCount();
    for (int i = 0; i < n; ++i)
    {
        qxAnimationCombinerBoneInfoList* list =
            qxAnimationCombinerBoneInfoList::_instantiateFromPool(getMemoryPool());
        if (!list)
            return false;
        _boneInfoListList->append(list);
        // The outer list holds its own reference after the append, so the one from instantiation
        // is given up here.
        list->release();
    }
    _boneInfoListBase->resizeAndSetCount(n, (int)sizeof(int));
    for (int i = 0; i < _boneInfoListBase->getCount(); ++i)
        _boneInfoListBase->get(i) = 0;
    if (!qxAllocateAnimationBlock(this, k_animationCacheMatrixArray, (unsigned int)n, sizeof(qxMatrix44f)) ||
        !qxAllocateAnimationBlock(this, k_resultQuaternionArray, (unsigned int)n, sizeof(qxVec4f)) ||
        !qxAllocateAnimationBlock(this, k_boneMatrixArray, (unsigned int)n, sizeof(qxMatrix44f)))
        return false;
    for (int i = 0; i < n; ++i)
    {
        // Blocks arrive zeroed, and a zero matrix would collapse whatever it is applied to. Update
        // skips bones that have no entries, so for a bone that never gets a track this identity is
        // what callers read from the cache.
        reinterpret_cast<qxVec4f*>(_resultQuaternionArray)[i] = qxVec4f(0, 0, 0, 1);
        reinterpret_cast<qxMatrix44f*>(_animationCacheMatrixArray)[i].makeIdentity();
        reinterpret_cast<qxMatrix44f*>(_boneMatrixArray)[i].makeIdentity();
    }
    const int joints = hierarchy->getJointCount();
    // Unlike the blocks above, a failed allocation here does not make configure fail; the combiner
    // then has no blend matrices but still computes bone poses. A hierarchy without joints gets no
    // block either.
    if (joints > 0 &&
        qxAllocateAnimationBlock(this, k_blendMatrixArray, (unsigned int)joints, sizeof(qxMatrix44f)))
        for (int i = 0; i < joints; ++i)
            reinterpret_cast<qxMatrix44f*>(_blendMatrixArray)[i].makeIdentity();
    _cacheValid = false;
    return true;
}

qxMatrix44f* qxAnimationCombiner::getBoneMatrixArray() const
{
    return reinterpret_cast<qxMatrix44f*>(_boneMatrixArray);
}

qxMatrix44f* qxAnimationCombiner::getBoneMatrix(unsigned int i) const
{
    return (int)i < qxAnimationBlockCount(_boneMatrixArray, sizeof(qxMatrix44f)) ? getBoneMatrixArray() + i
                                                                                 : nullptr;
}

qxMatrix44f* qxAnimationCombiner::getBlendMatrixArray() const
{
    return reinterpret_cast<qxMatrix44f*>(_blendMatrixArray);
}

qxMatrix44f* qxAnimationCombiner::getBlendMatrix(unsigned int i) const
{
    return (int)i < qxAnimationBlockCount(_blendMatrixArray, sizeof(qxMatrix44f)) ? getBlendMatrixArray() + i
                                                                                  : nullptr;
}

// Any index outside the list gives null. setupDynamic relies on this when it passes -1 for an
// empty combiner.
qxAnimationState* qxAnimationCombiner::getAnimationState(int i) const
{
    return i >= 0 && i < getCurrentAnimationCount() ? _animationStateList->get(i) : nullptr;
}

qxAnimationCombinerBoneInfoList* qxAnimationCombiner::getBoneInfoList(int bone) const
{
    return _boneInfoListList && bone >= 0 && bone < _boneInfoListList->getCount()
               ? _boneInfoListList->get(bone)
               : nullptr;
}

int qxAnimationCombiner::getBoneListBase(int bone) const
{
    return _boneInfoListBase && bone >= 0 && bone < _boneInfoListBase->getCount()
               ? _boneInfoListBase->get(bone)
               : 0;
}

// Stores the index unchecked; update clamps it to the list, so 9 on a list of 3 entries mixes from
// entry 2. The value lasts until the next recomputeBase for the bone. The cached matrices were
// mixed from the old base, hence the cleared flag.
void qxAnimationCombiner::setBoneListBase(int bone, int index)
{
    if (_boneInfoListBase && bone >= 0 && bone < _boneInfoListBase->getCount())
        _boneInfoListBase->get(bone) = index;
    _cacheValid = false;
}

// Writes the result array alone: neither the cached matrix nor the valid flag changes. With
// several animations, update overwrites the value for the bones it mixes; with one animation it
// does not touch this array.
void qxAnimationCombiner::setResultQuaternion(int bone, const qxVec4f& q)
{
    if (bone >= 0 && bone < qxAnimationBlockCount(_resultQuaternionArray, sizeof(qxVec4f)))
        reinterpret_cast<qxVec4f*>(_resultQuaternionArray)[bone] = q;
}

// Inserts an entry by priority and keeps the base index right. The place is before the first entry
// of strictly greater priority, so among equals the newest ends up on top: a new 3 going into
// priorities 1, 3, 3, 5 gets position 3.
void qxAnimationCombiner::addBoneInfo(qxAnimationCombinerBoneInfo* info, int bone)
{
    qxAnimationCombinerBoneInfoList* list = getBoneInfoList(bone);
    if (!list || !info)
        return;
    const int before = list->getCount();
    int position = before;
    for (int i = 0; i < before; ++i)
        if (list->get(i) && list->get(i)->_priority > info->_priority)
        {
            position = i;
            break;
        }
    list->insert(position, info);
    int base = getBoneListBase(bone);
    // The base keeps pointing at the same entry when one goes in below it.
    if (before > 0 && position <= base)
        ++base;
    // An override hides all that lies beneath it, so mixing can start at it. One that lands above
    // the base becomes the base, for example position 2 with base 1; one that lands below is
    // hidden itself and changes nothing.
    if (info->_animationState && info->_animationState->_combineMode == qxAnimationState::kOverride &&
        position > base)
        base = position;
    if (_boneInfoListBase && bone < _boneInfoListBase->getCount())
        _boneInfoListBase->get(bone) = base;
}

// Finds the base from scratch after entries were removed or modes changed. It searches down from
// the top for the highest override and stops at index 1, because entry 0 is the base whatever its
// mode when no override lies above it. An empty list gets 0.
void qxAnimationCombiner::recomputeBase(int bone)
{
    qxAnimationCombinerBoneInfoList* list = getBoneInfoList(bone);
    if (!list || !_boneInfoListBase || bone >= _boneInfoListBase->getCount())
        return;
    int base = 0;
    for (int i = list->getCount() - 1; i >= 1; --i)
        if (qxAnimationCombinerBoneInfo* info = list->get(i);
            info && info->_animationState &&
            info->_animationState->_combineMode == qxAnimationState::kOverride)
        {
            base = i;
            break;
        }
    _boneInfoListBase->get(bone) = base;
}

void qxAnimationCombiner::recomputeBoneListBases()
{
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
        recomputeBase(b);
    _cacheValid = false;
}

// Creates the state and then one entry per tracked bone. Without priorities the entries take the
// animation's own. With perBonePriorities the array is indexed by tracked bones, not by bone
// number: tracks on bones 0, 2 and 5 read priorities 0, 1 and 2. Otherwise the first element
// serves them all.
bool qxAnimationCombiner::add(qxAnimation* animation, int combineMode, int transitionMode, int status,
                              const int* priorities, bool perBonePriorities, qxAnimationBinding* binding)
{
    if (!animation || !binding || !statePool || !boneInfoPool || !_animationStateList)
        return false;
    _cacheValid = false;
    qxAnimationState* state = statePool->allocate();
    if (!state)
        return false;
    Utils::qxSetReference(state, qxAnimationState::k_animation, animation);
    // The first animation has nothing beneath it to blend with, so the requested mode is replaced
    // by override.
    state->_combineMode = getCurrentAnimationCount() == 0 ? (int)qxAnimationState::kOverride : combineMode;
    state->_transitionMode = transitionMode;
    state->_status = status;
    state->_new = true;
    // 0 means that no blend parameters were given, and updateAnimStates will look for a transition
    // definition. setupDynamic replaces it when the caller supplies them.
    state->_blendStartTime = 0;
    _animationStateList->append(state);
    const int bones = std::min(usableBones(), binding->getBoneCount());
    int k = 0;
    for (int bone = 0; bone < bones; ++bone)
    {
        const int trackIndex = binding->getTrackIndex(bone);
        qxAnimationTrack* track = animation->getAnimationTrack(trackIndex);
        // A bone without a track gets no entry, so this animation leaves it to the others.
        if (!track)
            continue;
        qxAnimationCombinerBoneInfo* info = boneInfoPool->allocate();
        // When the pool gives nothing more, the remaining bones are left out. The state stays
        // added with the entries made so far, and the call still returns true.
        if (!info)
            break;
        const int priority = priorities ? priorities[k] : animation->_priority;
        if (perBonePriorities)
            ++k;
        const bool useTranslation = animation->getUseAnimationTranslationBool(trackIndex);
        const int reflection = binding->getBoneReflectionType(bone);
        const qxVec3f rest = _animHierarchy ? _animHierarchy->getBoneTranslation(bone) : qxVec3f(0, 0, 0);
        if (track->_source)
        {
            info->configure(state, track->_source, priority, useTranslation);
            // Sampling produces an unmirrored rotation each time, so the reflection type is kept
            // for evaluate to apply after each sample.
            info->_reflect = reflection;
            if (!useTranslation)
                info->_constantTranslation = rest;
        }
        else
        {
            const qxVec3f translation = useTranslation ? track->_constantTranslation : rest;
            // A constant track is not sampled again, so its rotation is mirrored once here. The
            // translation is taken over unmirrored.
            const qxVec4f rotation = reflection >= 0
                                         ? qxReflectQuaternion(track->_constantQuaternion, reflection)
                                         : track->_constantQuaternion;
            info->configure(state, rotation, translation, priority);
        }
        addBoneInfo(info, bone);
    }
    return true;
}

bool qxAnimationCombiner::add(qxAnimation* animation, int combineMode, int transitionMode, int status,
                              const int* priorities, bool perBonePriorities)
{
    qxAnimationBinding* binding = nullptr;
    if (!animation || !_animHierarchy)
        return false;
    animation->bind(_animHierarchy, binding);
    // Success is judged by whether bind handed back a binding; the number it returns is not looked
    // at.
    return binding &&
           add(animation, combineMode, transitionMode, status, priorities, perBonePriorities, binding);
}

bool qxAnimationCombiner::add(qxAnimation* animation, int combineMode, int transitionMode, int status)
{
    return add(animation, combineMode, transitionMode, status, nullptr, false);
}

// Unlike add, this looks up an existing reflected binding and does not create one. It has to be
// prepared on the animation beforehand, or the call returns false with nothing added.
bool qxAnimationCombiner::addReflected(qxAnimation* animation, int combineMode, int transitionMode,
                                       int status, const int* priorities, bool perBonePriorities)
{
    qxAnimationBinding* binding = nullptr;
    if (!animation || !_animHierarchy || animation->getReflectedBinding(_animHierarchy, binding) < 0)
        return false;
    return add(animation, combineMode, transitionMode, status, priorities, perBonePriorities, binding);
}

bool qxAnimationCombiner::addReflected(qxAnimation* animation, int combineMode, int transitionMode,
                                       int status)
{
    return addReflected(animation, combineMode, transitionMode, status, nullptr, false);
}

// Stores blend parameters in the last state of the list, so it must follow directly on the add
// that created that state. The end ratio is kept as a range: from 0.2 to 1.0 is stored as start
// 0.2 and range 0.8. updateAnimStates sees the nonzero start time on a new state and calls
// restart, which puts the real time in its place.
bool qxAnimationCombiner::setupDynamic(float startRatio, float endRatio, long long blendDuration,
                                       long long animationStartTime)
{
    qxAnimationState* state = getAnimationState(getCurrentAnimationCount() - 1);
    if (!state)
        return false;
    state->_blendStartRatio = startRatio;
    state->_blendRatioRange = endRatio - startRatio;
    state->_blendDuration = blendDuration;
    state->_animationStartTime = animationStartTime;
    // 1 marks blend parameters given by the caller.
    state->_blendStartTime = 1;
    return true;
}

bool qxAnimationCombiner::addDynamic(qxAnimation* animation, int combineMode, int transitionMode, int status,
                                     float startRatio, float endRatio, long long blendDuration,
                                     long long animationStartTime)
{
    // The parameters are set only if the add succeeded. Otherwise the last state would be an older
    // animation, and its running blend would be overwritten.
    return add(animation, combineMode, transitionMode, status) &&
           setupDynamic(startRatio, endRatio, blendDuration, animationStartTime);
}

bool qxAnimationCombiner::addDynamic(qxAnimation* animation, int combineMode, int transitionMode, int status,
                                     qxAnimationTransitionParams* params)
{
    // Null parameters are refused before anything is added, so a failed call leaves the combiner
    // unchanged.
    return params && addDynamic(animation, combineMode, transitionMode, status, params->_startRatio,
                                params->_endRatio, params->_duration, params->_targetStartTime);
}

bool qxAnimationCombiner::addDynamicReflected(qxAnimation* animation, int combineMode, int transitionMode,
                                              int status, float startRatio, float endRatio,
                                              long long blendDuration, long long animationStartTime)
{
    return addReflected(animation, combineMode, transitionMode, status) &&
           setupDynamic(startRatio, endRatio, blendDuration, animationStartTime);
}

bool qxAnimationCombiner::addDynamicReflected(qxAnimation* animation, int combineMode, int transitionMode,
                                              int status, qxAnimationTransitionParams* params)
{
    return params && addDynamicReflected(animation, combineMode, transitionMode, status, params->_startRatio,
                                         params->_endRatio, params->_duration, params->_targetStartTime);
}

// Finds the place of a state in a bone's list, -1 for a missing list or a state without a track on
// the bone. Callers that walk the entries beneath a state use it as an upper bound, and -1 simply
// makes their loop empty.
int qxAnimationCombiner::entryIndexOf(qxAnimationCombinerBoneInfoList* list, qxAnimationState* state) const
{
    for (int i = 0; list && i < list->getCount(); ++i)
        if (list->get(i) && list->get(i)->_animationState == state)
            return i;
    return -1;
}

// Takes a state out of the bone lists, out of the links of other states and finally out of the
// state list. It changes the length and order of that list, so a caller looping over it has to
// allow for this.
bool qxAnimationCombiner::remove(qxAnimationState* state)
{
    const int at = _animationStateList && state ? _animationStateList->find(state) : -1;
    if (at < 0)
        return false;
    // Keeps the state alive through the steps below, which drop references to it one after another
    // while still comparing with its address.
    qxSmartPointer<qxAnimationState> keep(state);
    // Must come before the entries are taken out, because endCycleMatchTarget finds the followers
    // by the state's position in the bone lists.
    if (state->_isCycleMatchTarget)
        endCycleMatchTarget(state);
    _cacheValid = false;
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
    {
        qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int i = entryIndexOf(list, state);
        if (i < 0)
            continue;
        recycleBoneInfo(list->get(i));
        list->remove(i);
        // The entry taken out may have been the base or lain beneath it, so the index can point
        // one too high or at an entry that is gone.
        recomputeBase(b);
    }
    // States that followed or stood on this one let go of it.
    for (int i = 0; i < getCurrentAnimationCount(); ++i)
        if (qxAnimationState* other = _animationStateList->get(i))
        {
            if (other->_baseState == state)
                Utils::qxSetReference(other, qxAnimationState::k_baseState, nullptr);
            if (other->_cycleMatchTargetState == state)
                Utils::qxSetReference(other, qxAnimationState::k_cycleMatchTargetState, nullptr);
        }
    recycleState(state);
    _animationStateList->remove(at);
    // The last animation left has nothing to blend with and becomes the override that later ones
    // are mixed onto. No base needs changing: each list now holds at most this state's entry, at
    // index 0.
    if (getCurrentAnimationCount() == 1)
        _animationStateList->get(0)->_combineMode = qxAnimationState::kOverride;
    return true;
}

// Removes the first state in list order that plays the animation. An animation added twice needs
// two calls.
bool qxAnimationCombiner::remove(qxAnimation* animation)
{
    for (int i = 0; i < getCurrentAnimationCount(); ++i)
        if (qxAnimationState* state = _animationStateList->get(i); state && state->_animation == animation)
            return remove(state);
    return false;
}

// Empties the combiner but keeps the per-bone lists, so animations can be added again without
// another configure. The return value is false if there was nothing to remove.
bool qxAnimationCombiner::removeAll()
{
    if (getCurrentAnimationCount() == 0)
        return false;
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
        if (qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b))
        {
            // Entries go back to their pool before the states do, so that their references to the
            // states are dropped while those states are still in use.
            for (int i = 0; i < list->getCount(); ++i)
                recycleBoneInfo(list->get(i));
            list->removeAll();
            if (_boneInfoListBase && b < _boneInfoListBase->getCount())
                _boneInfoListBase->get(b) = 0;
        }
    for (int i = 0; i < getCurrentAnimationCount(); ++i)
        recycleState(_animationStateList->get(i));
    _animationStateList->removeAll();
    _cacheValid = false;
    return true;
}

// Looks for the state that the given one should make its transition from. For each bone they share
// it walks down from the state's own entry and takes the first entry whose animation has a
// transition definition; over all bones the one of highest priority wins. It returns null, with a
// null definition, if there is none.
qxAnimationState* qxAnimationCombiner::determineBase(qxAnimationState* state,
                                                     qxAnimationTransitionDefinition*& definition)
{
    definition = nullptr;
    qxAnimationState* best = nullptr;
    int bestPriority = 0;
    qxAnimationTransitionDefinitionList* definitions =
        state && state->_animation ? state->_animation->_transitionList : nullptr;
    if (!definitions)
        return nullptr;
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
    {
        qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int own = entryIndexOf(list, state);
        if (own < 0)
            continue;
        // If the state lies beneath the base it is hidden on this bone. The minimum then makes the
        // loop empty: with base 3 and own place 1 it would run from 0 down to 1.
        const int base = std::min(getBoneListBase(b), own);
        for (int i = own - 1; i >= base; --i)
        {
            qxAnimationCombinerBoneInfo* entry = list->get(i);
            if (!entry || !entry->_animationState)
                continue;
            // Priorities fall on the way down, so once an entry does not beat the best so far,
            // none beneath it can.
            if (best && bestPriority >= entry->_priority)
                break;
            qxAnimationTransitionDefinition* found = nullptr;
            for (int d = 0; d < definitions->getCount() && !found; ++d)
                if (qxAnimationTransitionDefinition* candidate = definitions->get(d);
                    candidate && candidate->_baseAnimation == entry->_animationState->_animation)
                    found = candidate;
            if (found)
            {
                best = entry->_animationState;
                bestPriority = entry->_priority;
                definition = found;
                break;
            }
        }
    }
    return best;
}

// Makes the states beneath this one stretch their cycles to a shared length. That length runs from
// the duration of the follower that differs most to the target's own as the target blends in: with
// a target of 900 and followers of 600 and 800, the base is 600 and the range 300, so a ratio of
// 0.5 gives 750.
void qxAnimationCombiner::makeCycleMatchTarget(qxAnimationState* state)
{
    if (!state)
        return;
    state->_isCycleMatchTarget = true;
    state->_cycleMatchDisable = false;
    qxAnimationState* farthest = nullptr;
    long long farthestDifference = -1;
    const long long duration = state->getAnimationDuration();
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
    {
        qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int own = entryIndexOf(list, state);
        for (int i = 0; i < own; ++i)
        {
            qxAnimationState* other = list->get(i) ? list->get(i)->_animationState : nullptr;
            // A follower met on an earlier bone already has its target set and is skipped here
            // too, so it is measured once however many bones it shares.
            if (!other || other == state || other->_isCycleMatchTarget || other->_cycleMatchTargetState ||
                other->_cycleMatchDisable)
                continue;
            Utils::qxSetReference(other, qxAnimationState::k_cycleMatchTargetState, state);
            const long long d = std::llabs(other->getAnimationDuration() - duration);
            // Starting from -1 lets a follower of exactly the same duration count as the farthest;
            // on a tie the first one found stays.
            if (d > farthestDifference)
            {
                farthestDifference = d;
                farthest = other;
            }
        }
    }
    state->_cycleMatchBaseDuration = farthest ? farthest->getAnimationDuration() : duration;
    state->_cycleMatchDurationRange = farthest ? duration - farthest->getAnimationDuration() : 0;
    state->_cycleMatchTargetDuration = state->_cycleMatchBaseDuration;
}

// Lets go of the followers that share a bone with the target and lie beneath it. The target's own
// flag is not cleared here, and followers keep the time scale they had last.
void qxAnimationCombiner::endCycleMatchTarget(qxAnimationState* state)
{
    for (int b = 0; state && _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
    {
        qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int own = entryIndexOf(list, state);
        for (int i = 0; i < own; ++i)
            if (qxAnimationState* other = list->get(i) ? list->get(i)->_animationState : nullptr;
                other && other->_cycleMatchTargetState == state)
                Utils::qxSetReference(other, qxAnimationState::k_cycleMatchTargetState, nullptr);
    }
}

// Makes a fully blended state the sole owner of its bones: what lies beneath it on any shared bone
// is marked finished, while states above it go on. Marking instead of removing matters, since
// updateAnimStates is still looping over the state list and removes finished states in its last
// pass.
void qxAnimationCombiner::finishAllBaseStates(qxAnimationState* state)
{
    for (int b = 0; _boneInfoListList && b < _boneInfoListList->getCount(); ++b)
    {
        qxAnimationCombinerBoneInfoList* list = _boneInfoListList->get(b);
        const int own = entryIndexOf(list, state);
        for (int i = 0; i < own; ++i)
            if (qxAnimationState* other = list->get(i) ? list->get(i)->_animationState : nullptr;
                other && other != state)
                other->_status = qxAnimationState::kFinished;
    }
    state->_combineMode = qxAnimationState::kOverride;
    Utils::qxSetReference(state, qxAnimationState::k_baseState, nullptr);
    // Must follow the change to override, because the bases are found by reading the combine
    // modes.
    recomputeBoneListBases();
}

// Copies a definition's parameters into the state. Null leaves the values as they are, so a
// transition without parameters runs with what the state already holds.
void qxAnimationCombiner::startFromParameters(qxAnimationState* state, qxAnimationTransitionParams* params)
{
    if (!params)
        return;
    state->_animationStartTime = params->_targetStartTime;
    state->_blendStartRatio = params->_startRatio;
    state->_blendRatioRange = params->_endRatio - params->_startRatio;
    state->_blendDuration = params->_duration;
}

// Computes this moment's ratio and ends the transition when it is complete. With start 0.2 and
// range 0.8, half the duration gives 0.6. An ease-out uses the complement, here 0.4, and finishes
// the state when it reaches 0.
void qxAnimationCombiner::blendState(qxAnimationState* state, long long time)
{
    // A blend of no duration is at its end at once.
    const float progress =
        state->_blendDuration > 0
            ? std::min(1.0f, (float)(time - state->_blendStartTime) / (float)state->_blendDuration)
            : 1.0f;
    float ratio = state->_blendStartRatio + state->_blendRatioRange * progress;
    if (state->_transitionMode == qxAnimationState::kEaseOut)
    {
        ratio = 1 - ratio;
        if (ratio <= 0)
        {
            state->_status = qxAnimationState::kFinished;
            Utils::qxSetReference(state, qxAnimationState::k_baseState, nullptr);
        }
    }
    else if (ratio >= 1)
    {
        switch (state->_transitionMode)
        {
        case qxAnimationState::kEaseIn:
            // The state now covers what lies beneath it, and moving the bases up keeps update from
            // sampling those entries. They are not finished, though, and show again if this state
            // is removed.
            state->_combineMode = qxAnimationState::kOverride;
            recomputeBoneListBases();
            Utils::qxSetReference(state, qxAnimationState::k_baseState, nullptr);
            break;
        case qxAnimationState::kEaseInReplace:
            // With a known base that one state is finished; without one, all the states beneath
            // are, as in kEaseInReplaceAll.
            if (qxAnimationState* base = state->_baseState)
            {
                state->_combineMode = qxAnimationState::kOverride;
                recomputeBoneListBases();
                base->_status = qxAnimationState::kFinished;
                Utils::qxSetReference(state, qxAnimationState::k_baseState, nullptr);
            }
            else
                finishAllBaseStates(state);
            break;
        case qxAnimationState::kEaseInReplaceAll:
            finishAllBaseStates(state);
            break;
        default:
            break;
        }
    }
    state->_currentBlendRatio = ratio;
}

// Advances all states to the given time in four passes: clocks, transitions, cycle lengths, then
// removal and rescaling. It returns the number of states left. States are removed in the last pass
// alone, which is why the count taken at the start holds for the earlier loops.
int qxAnimationCombiner::updateAnimStates(long long time)
{
    const int n = getCurrentAnimationCount();
    if (n == 0)
        return 0;
    // All clocks move before any transition is looked at, because a waiting state compares its
    // base's local time, and that base may stand anywhere in the list. A new state gets a local
    // time even if it was added paused.
    for (int i = 0; i < n; ++i)
        if (qxAnimationState* s = _animationStateList->get(i);
            s && (s->_status == qxAnimationState::kPlaying || s->_new))
            s->updateLocalTime(time);

    for (int i = 0; i < n; ++i)
    {
        qxAnimationState* s = _animationStateList->get(i);
        if (!s)
            continue;
        const bool blending =
            (s->_combineMode == qxAnimationState::kBlend || s->_combineMode == qxAnimationState::kTween) &&
            s->_status != qxAnimationState::kFinished && s->_transitionMode != qxAnimationState::kManual &&
            s->_transitionMode != qxAnimationState::kNone;
        if (!blending)
        {
            // Without a blend there is no transition point to wait for, so such a state simply
            // plays.
            if (s->_status == qxAnimationState::kAwaitingTransitionPoint)
                s->_status = qxAnimationState::kPlaying;
            continue;
        }
        // A nonzero start time on a new state is the mark of setupDynamic: the parameters are
        // there, so no definition is needed and the clock starts now.
        if (s->_new && s->_blendStartTime != 0)
        {
            s->restart(time);
            if (s->_combineMode == qxAnimationState::kTween)
            {
                qxAnimationTransitionDefinition* definition = nullptr;
                if (qxAnimationState* base = determineBase(s, definition))
                {
                    Utils::qxSetReference(s, qxAnimationState::k_baseState, base);
                    // A tween blends out of a held pose. Pausing the base stops its sampling, and
                    // update goes on mixing with the values last stored in its entries. Without a
                    // base to hold, the tween turns into a plain blend.
                    base->_status = qxAnimationState::kPaused;
                }
                else
                    s->_combineMode = qxAnimationState::kBlend;
            }
        }
        else if (s->_new)
        {
            qxAnimationTransitionDefinition* definition = nullptr;
            qxAnimationState* base = determineBase(s, definition);
            if (!base)
            {
                // No transition is defined from anything beneath, so the state fades in from 0 to
                // 1 over a third of its animation, 300 for a duration of 900. The first blend step
                // comes with the next update.
                s->_animationStartTime = 0;
                s->_blendStartRatio = 0;
                s->_blendRatioRange = 1;
                s->_blendDuration = s->getAnimationDuration() / 3;
                s->restart(time);
                continue;
            }
            Utils::qxSetReference(s, qxAnimationState::k_baseState, base);
            qxAnimationTransitionPointList* points = definition ? definition->_transitionPointList : nullptr;
            if (!points || points->getCount() == 0)
            {
                startFromParameters(s, definition ? definition->_params : nullptr);
                s->restart(time);
                if (s->_combineMode == qxAnimationState::kTween)
                    base->_status = qxAnimationState::kPaused;
            }
            else
            {
                // The definition has transition points, so the state waits until its base reaches
                // the chosen one. Its parameters are stored already, but its clock starts later.
                s->_status = qxAnimationState::kAwaitingTransitionPoint;
                qxAnimation* baseAnimation = base->_animation;
                const long long offset = baseAnimation ? baseAnimation->_keyFrameTimeOffset : 0;
                const long long start = baseAnimation ? baseAnimation->_startTime : 0;
                const long long duration = baseAnimation ? baseAnimation->_duration : 0;
                unsigned long long remainder = 0;
                const unsigned long long cycle =
                    getCycleTime((unsigned long long)(base->_localTime - offset - start),
                                 (unsigned long long)duration, &remainder);
                // The base's place within its current cycle, on the same scale as the transition
                // times. With a duration of 900, no offset and start 0, a local time of 2000 is
                // cycle 2 with a remainder of 200.
                const long long phase = (long long)remainder + start;
                int chosen = 0;
                qxAnimationTransitionPoint* first = points->get(0);
                long long distance = first ? first->_transitionTime - phase : 0;
                long long earliest = first ? first->_transitionTime : 0;
                for (int p = 1; p < points->getCount(); ++p)
                {
                    qxAnimationTransitionPoint* point = points->get(p);
                    if (!point)
                        continue;
                    const long long t = point->_transitionTime;
                    if (t >= phase && t - phase < distance)
                    {
                        chosen = p;
                        distance = t - phase;
                    }
                    else if (t < earliest)
                    {
                        chosen = p;
                        earliest = t;
                    }
                }
                qxAnimationTransitionPoint* point = points->get(chosen);
                const long long pointTime = point ? point->_transitionTime : 0;
                // A point the base has already passed in this cycle is awaited in the next one.
                // Continuing the example with phase 200, a point at 500 gives 2 * 900 + 500 =
                // 2300, and one at 100 gives 3 * 900 + 100 = 2800.
                const unsigned long long cycles = cycle + (pointTime < phase ? 1 : 0);
                s->_baseTransitionTime =
                    (long long)(cycles * (unsigned long long)duration) + pointTime + offset;
                startFromParameters(s, point ? point->_transitionParams : nullptr);
            }
        }
        if (s->_status == qxAnimationState::kAwaitingTransitionPoint)
        {
            if (!s->_baseState || s->_baseState->_localTime < s->_baseTransitionTime)
                continue;
            // The blend counts from the update that notices the point has been reached, not from
            // the exact time of the point. Until then the base plays on, so a tween pauses it here
            // and not earlier.
            s->restart(time);
            if (s->_combineMode == qxAnimationState::kTween)
                s->_baseState->_status = qxAnimationState::kPaused;
        }
        if (s->_status == qxAnimationState::kPlaying)
            blendState(s, time);
    }

    // Runs after the transitions so that it uses the ratios just computed. A target marked for
    // manual matching keeps the duration it was given.
    for (int i = 0; i < n; ++i)
        if (qxAnimationState* s = _animationStateList->get(i);
            s && s->_isCycleMatchTarget && !s->_manualCycleMatch)
            s->_cycleMatchTargetDuration =
                s->_cycleMatchBaseDuration +
                (long long)((float)s->_cycleMatchDurationRange * s->_currentBlendRatio);

    for (int i = 0; i < getCurrentAnimationCount();)
    {
        qxAnimationState* s = _animationStateList->get(i);
        if (s && s->_status == qxAnimationState::kFinished)
        {
            // The following state moves into this index, so the index is not advanced. Links to
            // the removed state are cleared in the process, so the target read below cannot be one
            // that is gone.
            remove(s);
            continue;
        }
        ++i;
        qxAnimationState* target = s && s->_isCycleMatchTarget ? s : s ? s->_cycleMatchTargetState : nullptr;
        if (!target || target->_cycleMatchTargetDuration <= 0)
            continue;
        // The scale makes one own cycle last as long as the target duration: 600 played over 750
        // needs a scale of 0.8. The target itself is scaled by the same rule.
        const float scale = (float)s->getAnimationDuration() / (float)target->_cycleMatchTargetDuration;
        const long long before = scaledTime(time, s->_timeScale);
        const long long after = scaledTime(time, scale);
        // The bias takes up the difference so that local time does not jump when the scale
        // changes. At 1000 steps, going from scale 1 to 0.8 lowers the scaled time from 1000 to
        // 800, and the bias rises by 200.
        s->_timeBias += before - after;
        s->_timeScale = scale;
    }
    return getCurrentAnimationCount();
}

// Samples an entry's source at its state's local time and stores the result in the entry's
// constant fields. That is why a paused state keeps its pose and why update reads sampled and
// constant entries alike. The hinted form also hands over the last key frame.
void qxAnimationCombiner::evaluate(qxAnimationCombinerBoneInfo* info, bool hinted)
{
    if (!info->_transformSource || !info->_animationState)
        return;
    const long long t = info->_animationState->_localTime;
    qxQuaternionf q = toQuaternion(info->_constantQuaternion);
    qxVec3f v = info->_constantTranslation;
    if (info->_useAnimationTranslation)
    {
        if (hinted)
            info->_transformSource->getQuaternionAndTranslation(q, v, t, info->_lastKeyframe, nullptr);
        else
            info->_transformSource->getQuaternionAndTranslation(q, v, t);
        // Stored only if the animation supplies the translation; otherwise the field holds the
        // bone's rest translation, which must stay.
        info->_constantTranslation = v;
    }
    else if (hinted)
        info->_transformSource->getQuaternion(q, t, info->_lastKeyframe, nullptr);
    else
        info->_transformSource->getQuaternion(q, t);
    info->_constantQuaternion = toVec4(q);
    if (info->_reflect != -1)
        info->_constantQuaternion = qxReflectQuaternion(info->_constantQuaternion, info->_reflect);
}

// Returns the combiner's own cache block, one matrix per bone, so the caller must not free it. A
// missing traversal counts as time 0. A second call for the same time returns at once, so changes
// to states or lists have to clear _cacheValid to be seen. When no states are left, the block
// keeps the last pose.
const qxMatrix44f* qxAnimationCombiner::update(qxTraversal* traversal, qxActor*)
{
    auto* cache = reinterpret_cast<qxMatrix44f*>(_animationCacheMatrixArray);
    const long long t = traversal ? traversal->getTimeAsLong() : 0;
    if ((_cacheValid && _cacheTime == t) || updateAnimStates(t) == 0)
        return cache;
    const int bones = usableBones();
    // A single animation needs no mixing: ratios and bases are ignored, and the result array is
    // not written.
    if (getCurrentAnimationCount() == 1)
    {
        qxAnimationState* state = nullptr;
        for (int b = 0; b < bones && !state; ++b)
            if (qxAnimationCombinerBoneInfoList* list = getBoneInfoList(b);
                list && list->getCount() > 0 && list->get(0))
                state = list->get(0)->_animationState;
        // A paused state is sampled once while it is new, so that it has a pose to show. After
        // that its matrices stay as they are in the cache.
        if (state && (state->_new || state->_status == qxAnimationState::kPlaying))
        {
            for (int b = 0; b < bones; ++b)
            {
                qxAnimationCombinerBoneInfoList* list = getBoneInfoList(b);
                qxAnimationCombinerBoneInfo* info = list && list->getCount() > 0 ? list->get(0) : nullptr;
                if (!info)
                    continue;
                evaluate(info, true);
                cache[b] = matrixOf(info->_constantQuaternion, info->_constantTranslation);
            }
            state->_new = false;
        }
    }
    else
    {
        auto* results = reinterpret_cast<qxVec4f*>(_resultQuaternionArray);
        for (int b = 0; b < bones; ++b)
        {
            qxAnimationCombinerBoneInfoList* list = getBoneInfoList(b);
            if (!list || list->getCount() == 0)
                continue;
            // setBoneListBase accepts any index, so it is brought into the list here. Entries
            // beneath the base are neither sampled nor mixed.
            const int base = std::clamp(getBoneListBase(b), 0, list->getCount() - 1);
            qxAnimationCombinerBoneInfo* bottom = list->get(base);
            if (!bottom || !bottom->_animationState)
                continue;
            if (bottom->_animationState->_status == qxAnimationState::kPlaying)
                evaluate(bottom, false);
            bottom->_animationState->_new = false;
            qxQuaternionf result = toQuaternion(bottom->_constantQuaternion);
            qxVec3f translation = bottom->_constantTranslation;
            for (int i = base + 1; i < list->getCount(); ++i)
            {
                qxAnimationCombinerBoneInfo* entry = list->get(i);
                qxAnimationState* s = entry ? entry->_animationState : nullptr;
                if (!s)
                    continue;
                if (s->_status == qxAnimationState::kPlaying ||
                    (s->_new && s->_status == qxAnimationState::kPaused))
                    evaluate(entry, false);
                // Clearing this flag also ends the setup in updateAnimStates. A state waiting for
                // a transition point then goes straight to the waiting test instead of choosing a
                // point again.
                s->_new = false;
                // Its transition has not begun, so it must not show in the pose yet.
                if (s->_status == qxAnimationState::kAwaitingTransitionPoint)
                    continue;
                const float x = s->_currentBlendRatio;
                qxQuaternionf mixed;
                // Each entry is mixed onto the result of those beneath it. Two entries at 0.5 over
                // a base leave the base a share of 0.25, the first 0.25 and the second 0.5, and an
                // entry at 1 hides everything below it. Translations are mixed linearly with the
                // same ratio: 2 and 4 at 0.25 give 2.5.
                mixed.slerp(x, result, toQuaternion(entry->_constantQuaternion));
                result = mixed;
                translation = qxVec3f(translation.x * (1 - x) + entry->_constantTranslation.x * x,
                                      translation.y * (1 - x) + entry->_constantTranslation.y * x,
                                      translation.z * (1 - x) + entry->_constantTranslation.z * x);
            }
            results[b] = toVec4(result);
            cache[b] = matrixOf(results[b], translation);
        }
    }
    _cacheTime = t;
    _cacheValid = true;
    // The bone poses are new, so whatever was derived from the previous ones through the hierarchy
    // counts as out of date. The early return above leaves the flag alone, as nothing was
    // recomputed there.
    setHierarchyUpdated(false);
    return cache;
}

} // namespace Qon::Sg
