// Animations: named sets of tracks (one transform source per bone), the bindings that map the bones
// of a hierarchy to tracks (optionally mirrored left to right), and the transition data the combiner
// reads when one animation starts over another.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Sg
{

class qxActor;
class qxAnimationModifierList;
class qxBitMask;
class qxCompileTraversal;
class qxTransformSource;
class qxTraversal;

// A set of bones with index, name, parent and children.
class qxAnimationHierarchy : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxAnimationHierarchy)
public:
    qxAnimationHierarchy() {}

    virtual void update(qxTraversal* traversal, qxActor* actor, const Math::qxMatrix44f* boneResults,
                        Math::qxMatrix44f* boneMatrices, Math::qxMatrix44f* blendMatrices,
                        qxAnimationModifierList* modifiers) = 0;
    virtual int getBoneCount() = 0;
    virtual int getJointCount() = 0;
    virtual const char* getBoneName(int bone) = 0;
    virtual int findBoneIndex(const char* name) = 0;
    virtual int getParent(int bone) = 0;
    // The next child of bone at or after iterator; the iterator is left just past it; -1 at the end.
    virtual int getChild(int bone, int& iterator) = 0;
    virtual int getChildCount(int bone) = 0;
    virtual int getSpecifiedChild(int bone, int n) = 0;

    // Rest translation of a bone; (0, 0, 0) past the array.
    Math::qxVec3f getBoneTranslation(int bone) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_boneTranslationArray = nullptr;

    Core::qxMemory* _boneTranslationArray; // qxVec3f per bone
};

// The track of one bone (named after it): a transform source, or a constant rotation and translation.
class qxAnimationTrack : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxAnimationTrack)
public:
    qxAnimationTrack() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_source = nullptr;
    static inline Core::qxMetaField* k_constantQuaternion = nullptr;
    static inline Core::qxMetaField* k_constantTranslation = nullptr;

    qxTransformSource* _source;
    Math::qxVec4f _constantQuaternion;
    Math::qxVec3f _constantTranslation;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationTrackList, Core::qxTObjectList, qxAnimationTrack)

class qxAnimationBinding : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationBinding)
public:
    enum ReflectionType
    {
        PlaneYZ = 0,
        PlaneXZ = 1,
        PlaneXY = 2
    };
    qxAnimationBinding() {}

    void postFileRead() override;

    bool configure(qxAnimationHierarchy* hierarchy);
    bool configure(qxAnimationHierarchy* hierarchy, const int* indices);
    int getBoneCount() const;
    // Track index of a bone; -1 for none or a bone outside the binding.
    int getTrackIndex(int bone) const;
    void setTrackIndex(int bone, int track);
    int getBoneIndexOfTrack(int track) const;
    void setBoneReflectionType(int bone, ReflectionType type);
    int getBoneReflectionType(int bone) const;
    void removeReflections();
    void swapAndReflectBones(int a, int b, ReflectionType type);
    bool swapAndReflectBones(const char* a, const char* b, ReflectionType type);
    void reflectBone(int bone, ReflectionType type) { swapAndReflectBones(bone, bone, type); }
    bool reflectBone(const char* bone, ReflectionType type) { return swapAndReflectBones(bone, bone, type); }
    void addSwap(int a, int b, int type);
    void applySwapListToBinding();
    int reflect(ReflectionType type);
    int reflect(const char* first, const char* second, bool byPrefix, ReflectionType type, bool apply);

    static Core::qxMetaEnum* getReflectionTypeMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_hierarchy = nullptr;
    static inline Core::qxMetaField* k_boneTrackIdxArray = nullptr;
    static inline Core::qxMetaField* k_bindCount = nullptr;
    static inline Core::qxMetaField* k_chainSwapList = nullptr;
    static inline Core::qxMetaField* k_reflectTrack = nullptr;

    qxAnimationHierarchy* _hierarchy;
    Core::qxMemory* _boneTrackIdxArray; // int per bone
    int _bindCount;
    Core::qxIntList* _chainSwapList; // (first, second, reflection type) triples
    qxBitMask* _reflectTrack;        // two bits per bone: reflection type + 1

private:
    void exchangeTracks(int a, int b);
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationBindingList, Core::qxTObjectList, qxAnimationBinding)

class qxAnimationTransitionParams : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationTransitionParams)
public:
    qxAnimationTransitionParams() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_startRatio = nullptr;
    static inline Core::qxMetaField* k_endRatio = nullptr;
    static inline Core::qxMetaField* k_duration = nullptr;
    static inline Core::qxMetaField* k_targetStartTime = nullptr;

    float _startRatio;
    float _endRatio;
    long long _duration;
    long long _targetStartTime;
};

class qxAnimationTransitionPoint : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationTransitionPoint)
public:
    qxAnimationTransitionPoint() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_transitionTime = nullptr;
    static inline Core::qxMetaField* k_transitionParams = nullptr;

    long long _transitionTime;
    qxAnimationTransitionParams* _transitionParams;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationTransitionPointList, Core::qxTObjectList, qxAnimationTransitionPoint)

class qxAnimation;

// When the owning animation starts while _baseAnimation plays: these parameters, or a point's.
class qxAnimationTransitionDefinition : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationTransitionDefinition)
public:
    qxAnimationTransitionDefinition() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_baseAnimation = nullptr;
    static inline Core::qxMetaField* k_transitionPointList = nullptr;
    static inline Core::qxMetaField* k_params = nullptr;

    qxAnimation* _baseAnimation; // not counted
    qxAnimationTransitionPointList* _transitionPointList;
    qxAnimationTransitionParams* _params;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationTransitionDefinitionList, Core::qxTObjectList,
                          qxAnimationTransitionDefinition)

class qxAnimation : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxAnimation)
public:
    qxAnimation() {}

    int getTrackCount() const;
    qxAnimationTrack* getAnimationTrack(int i) const;
    int getBindCount() const;
    qxAnimationBinding* getBinding(int i) const;
    int getTrackIndex(const char* name) const;
    qxAnimationTrack* getAnimationTrack(const char* name) const;
    qxAnimationTrack* getAnimationTrack(qxAnimationBinding* binding, int bone) const;
    bool getUseAnimationTranslationBool(int track) const;
    int addTrack(qxAnimationTrack* track, bool useTranslation);
    void removeTrack(int i);
    int getBinding(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding) const;
    int getReflectedBinding(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding) const;
    int bind(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding);
    int bindReflected(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding,
                      qxAnimationBinding::ReflectionType type);
    int createAndAppendNewBinding(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding);
    void rebind();
    void reflectAllBindings(qxAnimationBinding::ReflectionType type);
    void reflectAllBindings(const char* first, const char* second, bool byPrefix,
                            qxAnimationBinding::ReflectionType type);
    void generateReflectedBindings(qxAnimationBinding::ReflectionType type);
    void compress(bool releaseUncompressed);
    void uncompress(bool releaseCompressed);
    bool extractFromCompileTraversal(qxCompileTraversal* traversal, const char* name);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_priority = nullptr;
    static inline Core::qxMetaField* k_bindingList = nullptr;
    static inline Core::qxMetaField* k_trackList = nullptr;
    static inline Core::qxMetaField* k_transitionList = nullptr;
    static inline Core::qxMetaField* k_keyFrameTimeOffset = nullptr;
    static inline Core::qxMetaField* k_startTime = nullptr;
    static inline Core::qxMetaField* k_duration = nullptr;
    static inline Core::qxMetaField* k_useAnimationTransBoolArray = nullptr;

    int _priority;
    qxAnimationBindingList* _bindingList;
    qxAnimationTrackList* _trackList;
    qxAnimationTransitionDefinitionList* _transitionList;
    long long _keyFrameTimeOffset;
    long long _startTime;
    long long _duration;
    qxBitMask* _useAnimationTransBoolArray;

private:
    // A new binding for the hierarchy with fresh track indices, and the number of bones that found one.
    qxSmartPointer<qxAnimationBinding> freshBinding(qxAnimationHierarchy* hierarchy, int& found) const;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationList, Core::qxTObjectList, qxAnimation)

// The name of a named object, "" for none (objects from files or tools may have no name).
inline const char* qxNameOrEmpty(const Core::qxNamedObject* object)
{
    return object && object->getName() ? object->getName() : "";
}

// Bit i of a mask, false past its bits or its words (a mask from a file may claim more bits).
bool qxMaskBit(const qxBitMask* mask, int i);

// Gives the block field of an object a fresh zeroed block of n elements of `size` bytes, 16-byte
// aligned, freeing the old one; false (and no block) when no memory was had. n 0 leaves no block.
bool qxAllocateAnimationBlock(Core::qxObject* object, Core::qxMetaField* field, unsigned int n,
                              unsigned int size);
// The number of whole elements of `size` bytes a block holds; 0 without a block.
int qxAnimationBlockCount(const Core::qxMemory* block, unsigned int size);
// Declares a block field as owned by its object, of elements of the given field type.
void qxDeclareAnimationBlock(Core::qxMetaField* field, Core::qxMetaField* elementType);

} // namespace Qon::Sg
