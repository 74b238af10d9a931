// The animation system of a character: the combiner plays several animations at once on one
// hierarchy, layered per bone by priority, blending, tweening and easing between them over time,
// and hands out one local matrix per bone for each traversal time.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxQuaternion.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxAnimation.h"
#include "engine/sg/qxObjectPool.h"

namespace Qon::Core
{
// A forward declaration is enough here because the header just returns pointers to this type; code
// that calls methods on those pointers needs the full definition.
class qxMetaEnum;
}

namespace Qon::Sg
{

// Abstract base for whatever produces a character's bone matrices. It stores the hierarchy itself
// and leaves the matrix storage and the evaluation to the derived class.
class qxAnimationSystem : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxAnimationSystem)
public:
    qxAnimationSystem() {}

    // Tests just the hierarchy pointer. The combiner overrides this with a stricter test, so ask
    // through this method rather than checking _animHierarchy directly.
    virtual bool configured() const { return _animHierarchy != nullptr; }
    // The per-bone local matrices for the traversal's time.
    virtual const Math::qxMatrix44f* update(qxTraversal* traversal, qxActor* actor) = 0;
    virtual bool getHierarchyUpdated() const = 0;
    virtual void setHierarchyUpdated(bool updated) = 0;
    virtual Math::qxMatrix44f* getBoneMatrixArray() const = 0;
    virtual Math::qxMatrix44f* getBoneMatrix(unsigned int i) const = 0;
    virtual Math::qxMatrix44f* getBlendMatrixArray() const = 0;
    virtual Math::qxMatrix44f* getBlendMatrix(unsigned int i) const = 0;
    // Gives 0 while no hierarchy is set, so a loop bounded by this count runs zero times instead
    // of touching a null pointer.
    int getBoneCount() const { return _animHierarchy ? _animHierarchy->getBoneCount() : 0; }

    static void dazRegisterInitialize();
    // An inline static gets one shared definition across translation units, so no separate
    // definition in a source file is needed.
    static inline Core::qxMetaField* k_animHierarchy = nullptr;

    qxAnimationHierarchy* _animHierarchy;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationSystemList, Core::qxTObjectList, qxAnimationSystem)

class qxAnimationState : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationState)
public:
    // The three enums below are stored and passed as plain int, so the compiler does not catch
    // swapped arguments. The value 1, for example, is kBlend here, kEaseInReplace as a transition
    // mode and kPaused as a status.
    enum CombineMode
    {
        kOverride = 0,
        kBlend = 1,
        kTween = 2
    };
    // The numbering does not group related modes: kEaseInReplace is 1 and kEaseInReplaceAll is 5,
    // with non-replacing modes between them. Compare against the names, not against a range.
    enum TransitionMode
    {
        kEaseIn = 0,
        kEaseInReplace = 1,
        kEaseOut = 2,
        kManual = 3,
        kNone = 4,
        kEaseInReplaceAll = 5
    };
    enum Status
    {
        kPlaying = 0,
        kPaused = 1,
        kAwaitingTransitionPoint = 2,
        kFinished = 3
    };
    qxAnimationState() {}

    void updateLocalTime(long long time);
    // Local time = the animation start now; blending starts now.
    void restart(long long time);
    long long getAnimationDuration() const;

    static Core::qxMetaEnum* getCombineModeMetaEnum();
    static Core::qxMetaEnum* getTransitionModeMetaEnum();
    static Core::qxMetaEnum* getStatusMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_animation = nullptr;
    static inline Core::qxMetaField* k_combineMode = nullptr;
    static inline Core::qxMetaField* k_transitionMode = nullptr;
    static inline Core::qxMetaField* k_status = nullptr;
    static inline Core::qxMetaField* k_baseState = nullptr;
    static inline Core::qxMetaField* k_new = nullptr;
    static inline Core::qxMetaField* k_currentBlendRatio = nullptr;
    static inline Core::qxMetaField* k_localTime = nullptr;
    static inline Core::qxMetaField* k_baseTransitionTime = nullptr;
    static inline Core::qxMetaField* k_timeScale = nullptr;
    static inline Core::qxMetaField* k_timeBias = nullptr;
    static inline Core::qxMetaField* k_blendStartTime = nullptr;
    static inline Core::qxMetaField* k_blendStartRatio = nullptr;
    static inline Core::qxMetaField* k_blendRatioRange = nullptr;
    static inline Core::qxMetaField* k_blendDuration = nullptr;
    static inline Core::qxMetaField* k_animationStartTime = nullptr;
    static inline Core::qxMetaField* k_cachedCycleTime = nullptr;
    static inline Core::qxMetaField* k_cachedCycleNumber = nullptr;
    static inline Core::qxMetaField* k_cycleMatchTargetState = nullptr;
    static inline Core::qxMetaField* k_isCycleMatchTarget = nullptr;
    static inline Core::qxMetaField* k_cycleMatchDisable = nullptr;
    static inline Core::qxMetaField* k_manualCycleMatch = nullptr;
    static inline Core::qxMetaField* k_cycleMatchBaseDuration = nullptr;
    static inline Core::qxMetaField* k_cycleMatchDurationRange = nullptr;
    static inline Core::qxMetaField* k_cycleMatchTargetDuration = nullptr;

    qxAnimation* _animation;
    int _combineMode;
    int _transitionMode;
    int _status;
    // Points to another state of the same type, so states can form a chain through this field. A
    // state that goes away must not stay referenced from here.
    qxAnimationState* _baseState;
    bool _new;
    float _currentBlendRatio;
    // Times are 64-bit integers while scales and ratios are floats, so take care where the two
    // meet in one expression.
    long long _localTime;
    long long _baseTransitionTime;
    // Multiplying a long long time directly by this converts the time to float, which cannot hold
    // every integer above 16777216. Scaling a small difference keeps more precision than scaling a
    // large absolute time.
    float _timeScale;
    long long _timeBias;
    long long _blendStartTime;
    float _blendStartRatio;
    // A span, not an end value, unlike the endRatio that addDynamic takes. Going from 0.25 to 1.0
    // is a span of 0.75, and fading from 1.0 to 0.0 is a span of -1.0.
    float _blendRatioRange;
    long long _blendDuration;
    long long _animationStartTime;
    long long _cachedCycleTime;
    // Unsigned, so subtracting a later cycle number from an earlier one wraps: 2 - 3 gives the
    // largest 64-bit value, not -1. Compare before subtracting.
    unsigned long long _cachedCycleNumber;
    // Another link between states, with the same lifetime concern as _baseState: if the target
    // were recycled through the pool, a leftover pointer could name a state that now plays a
    // different animation.
    qxAnimationState* _cycleMatchTargetState;
    bool _isCycleMatchTarget;
    bool _cycleMatchDisable;
    bool _manualCycleMatch;
    long long _cycleMatchBaseDuration;
    long long _cycleMatchDurationRange;
    long long _cycleMatchTargetDuration;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationStateList, Core::qxTObjectList, qxAnimationState)

class qxAnimationCombinerBoneInfo : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationCombinerBoneInfo)
public:
    qxAnimationCombinerBoneInfo() {}

    // This overload ties the entry to a transform source; the one below takes a fixed rotation and
    // translation instead. The second argument's type selects between them.
    void configure(qxAnimationState* state, qxTransformSource* source, int priority, bool useTranslation);
    void configure(qxAnimationState* state, const Math::qxVec4f& quaternion, const Math::qxVec3f& translation,
                   int priority);
    // Replaces the translation alone; the quaternion, the source, the priority and
    // _useAnimationTranslation keep their values.
    void setConstantTranslation(float x, float y, float z) { _constantTranslation = Math::qxVec3f(x, y, z); }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_animationState = nullptr;
    static inline Core::qxMetaField* k_transformSource = nullptr;
    static inline Core::qxMetaField* k_constantQuaternion = nullptr;
    static inline Core::qxMetaField* k_constantTranslation = nullptr;
    static inline Core::qxMetaField* k_priority = nullptr;
    static inline Core::qxMetaField* k_useAnimationTranslation = nullptr;
    static inline Core::qxMetaField* k_lastKeyframe = nullptr;
    static inline Core::qxMetaField* k_reflect = nullptr;

    // Timing and blend ratio live in the state rather than in the entry, so entries on different
    // bones that share a state advance together.
    qxAnimationState* _animationState;
    qxTransformSource* _transformSource;
    Math::qxVec4f _constantQuaternion;
    Math::qxVec3f _constantTranslation;
    // Held per entry, not per state, so one animation can rank high on some bones and low on
    // others.
    int _priority;
    bool _useAnimationTranslation;
    int _lastKeyframe;
    int _reflect;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationCombinerBoneInfoList, Core::qxTObjectList, qxAnimationCombinerBoneInfo)
QX_DECLARE_SG_OBJECT_LIST(qxAnimationCombinerBoneInfoListList, Core::qxTObjectList,
                          qxAnimationCombinerBoneInfoList)

class qxAnimationCombinerBoneInfoPool : public qxTObjectPool<qxAnimationCombinerBoneInfo>
{
    QX_DECLARE_SG_CLASS(qxAnimationCombinerBoneInfoPool)
public:
    qxAnimationCombinerBoneInfoPool() {}
};

// States have their own pool, separate from the per-bone entries, because one state can be shared
// by entries on many bones.
class qxAnimationStatePool : public qxTObjectPool<qxAnimationState>
{
    QX_DECLARE_SG_CLASS(qxAnimationStatePool)
public:
    qxAnimationStatePool() {}
};

// Keeps a list of playing states and, for each bone, a list of entries that refer to them, plus a
// base index into that list. Results go into the per-bone quaternion and matrix buffers, from
// which the matrices are handed out.
class qxAnimationCombiner : public qxAnimationSystem
{
    QX_DECLARE_SG_CLASS(qxAnimationCombiner)
public:
    qxAnimationCombiner() {}

    void userRelease() override;
    // Lists, bases and blocks read from a file are checked against the hierarchy before use.
    void postFileRead() override;

    const Math::qxMatrix44f* update(qxTraversal* traversal, qxActor* actor) override;
    bool getHierarchyUpdated() const override { return _hierarchyUpdated; }
    // Stores the flag and nothing else; neither the cached time nor _cacheValid changes here.
    void setHierarchyUpdated(bool updated) override { _hierarchyUpdated = updated; }
    Math::qxMatrix44f* getBoneMatrixArray() const override;
    Math::qxMatrix44f* getBoneMatrix(unsigned int i) const override;
    Math::qxMatrix44f* getBlendMatrixArray() const override;
    Math::qxMatrix44f* getBlendMatrix(unsigned int i) const override;
    // Tests the result buffer, so having a hierarchy assigned is not sufficient for the combiner
    // to count as configured.
    bool configured() const override { return _resultQuaternionArray != nullptr; }

    bool configure(qxAnimationHierarchy* hierarchy);
    // The priorities pointer carries no length, so perBonePriorities must truthfully say whether
    // it addresses one value per bone. With 30 bones and the flag set, 30 ints have to be
    // readable.
    bool add(qxAnimation* animation, int combineMode, int transitionMode, int status, const int* priorities,
             bool perBonePriorities, qxAnimationBinding* binding);
    bool add(qxAnimation* animation, int combineMode, int transitionMode, int status, const int* priorities,
             bool perBonePriorities);
    bool add(qxAnimation* animation, int combineMode, int transitionMode, int status);
    bool addReflected(qxAnimation* animation, int combineMode, int transitionMode, int status,
                      const int* priorities, bool perBonePriorities);
    bool addReflected(qxAnimation* animation, int combineMode, int transitionMode, int status);
    // The two ratios share a type, and so do blendDuration and animationStartTime, so swapping
    // either pair compiles silently. The order is start ratio, end ratio, duration, start time.
    bool addDynamic(qxAnimation* animation, int combineMode, int transitionMode, int status, float startRatio,
                    float endRatio, long long blendDuration, long long animationStartTime);
    bool addDynamic(qxAnimation* animation, int combineMode, int transitionMode, int status,
                    qxAnimationTransitionParams* params);
    bool addDynamicReflected(qxAnimation* animation, int combineMode, int transitionMode, int status,
                             float startRatio, float endRatio, long long blendDuration,
                             long long animationStartTime);
    bool addDynamicReflected(qxAnimation* animation, int combineMode, int transitionMode, int status,
                             qxAnimationTransitionParams* params);
    bool remove(qxAnimationState* state);
    // Because both overloads take a pointer, a literal nullptr argument is ambiguous and does not
    // compile; pass a typed pointer.
    bool remove(qxAnimation* animation);
    bool removeAll();

    // Counts states, not bones or entries, and gives 0 before the list exists.
    int getCurrentAnimationCount() const { return _animationStateList ? _animationStateList->getCount() : 0; }
    qxAnimationState* getAnimationState(int i) const;
    qxAnimationCombinerBoneInfoList* getBoneInfoList(int bone) const;
    int getBoneListBase(int bone) const;
    void setBoneListBase(int bone, int index);
    void setResultQuaternion(int bone, const Math::qxVec4f& q);
    void addBoneInfo(qxAnimationCombinerBoneInfo* info, int bone);
    // A base is a position in a bone's list, so changing the list can leave it pointing at a
    // neighbour. With base 2, removing entry 0 moves the old base entry to index 1.
    void recomputeBoneListBases();
    // Yields two results: the base state as the return value and the transition definition through
    // the reference. The caller therefore has to pass a pointer variable, which may be
    // overwritten.
    qxAnimationState* determineBase(qxAnimationState* state, qxAnimationTransitionDefinition*& definition);
    void makeCycleMatchTarget(qxAnimationState* state);
    void endCycleMatchTarget(qxAnimationState* state);
    void finishAllBaseStates(qxAnimationState* state);
    // Returns the number of states; 0 means nothing to do.
    int updateAnimStates(long long time);

    // Both pools are static, so combiners share them and an object handed back by one may be
    // reused by another.
    static qxAnimationCombinerBoneInfoPool* boneInfoPool;
    static qxAnimationStatePool* statePool;
    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void _classDestructor();

    static inline Core::qxMetaField* k_boneInfoListList = nullptr;
    static inline Core::qxMetaField* k_boneInfoListBase = nullptr;
    static inline Core::qxMetaField* k_animationStateList = nullptr;
    static inline Core::qxMetaField* k_resultQuaternionArray = nullptr;
    static inline Core::qxMetaField* k_animationCacheMatrixArray = nullptr;
    static inline Core::qxMetaField* k_cacheTime = nullptr;
    static inline Core::qxMetaField* k_cacheValid = nullptr;
    static inline Core::qxMetaField* k_hierarchyUpdated = nullptr;
    static inline Core::qxMetaField* k_boneMatrixArray = nullptr;
    static inline Core::qxMetaField* k_blendMatrixArray = nullptr;

    qxAnimationCombinerBoneInfoListList* _boneInfoListList;
    Core::qxIntList* _boneInfoListBase;
    qxAnimationStateList* _animationStateList;
    // These buffers are untyped qxMemory, so the element type in the comment is a contract that
    // each cast has to honour.
    Core::qxMemory* _resultQuaternionArray;     // qxVec4f per bone
    Core::qxMemory* _animationCacheMatrixArray; // qxMatrix44f per bone
    long long _cacheTime;
    // Kept apart from _cacheTime because any time value, 0 included, can be a real one and so
    // cannot serve as a marker for an empty cache.
    bool _cacheValid;
    bool _hierarchyUpdated;
    Core::qxMemory* _boneMatrixArray;  // qxMatrix44f per bone
    // Sized by joint, unlike the bone matrices, so getBoneCount() is not the bound for indexing
    // it.
    Core::qxMemory* _blendMatrixArray; // qxMatrix44f per joint

private:
    // Bones every per-bone table covers.
    int usableBones() const;
    // The result applies to the list passed in; the same state can sit at a different position in
    // another bone's list.
    int entryIndexOf(qxAnimationCombinerBoneInfoList* list, qxAnimationState* state) const;
    void recomputeBase(int bone);
    void evaluate(qxAnimationCombinerBoneInfo* info, bool hinted);
    void blendState(qxAnimationState* state, long long time);
    void startFromParameters(qxAnimationState* state, qxAnimationTransitionParams* params);
    // Takes no state argument, so the state that receives these values has to be reachable from
    // the combiner when this is called.
    bool setupDynamic(float startRatio, float endRatio, long long blendDuration,
                      long long animationStartTime);
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationCombinerList, Core::qxTObjectList, qxAnimationCombiner)

// A rotation mirrored across a reflection plane (qxAnimationBinding::ReflectionType).
Math::qxVec4f qxReflectQuaternion(const Math::qxVec4f& q, int type);

} // namespace Qon::Sg
