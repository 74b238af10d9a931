// Skeletons: a flat list of named bones (parents first) with rest translations and inverse joint
// matrices, which turns per-bone local transforms into bone and blend palettes every frame.
#pragma once

#include "engine/sg/qxAnimation.h"

namespace Qon::Sg
{

class qxSkeletonBoneInfo : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxSkeletonBoneInfo)
public:
    qxSkeletonBoneInfo() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_parentIdx = nullptr;
    static inline Core::qxMetaField* k_bmIdx = nullptr;
    static inline Core::qxMetaField* k_flags = nullptr;

    int _parentIdx;
    int _bmIdx; // blend-palette slot, -1 for none
    int _flags;
};
QX_DECLARE_SG_OBJECT_LIST(qxSkeletonBoneInfoList, Core::qxTObjectList, qxSkeletonBoneInfo)

class qxSkeleton : public qxAnimationHierarchy
{
    QX_DECLARE_SG_CLASS(qxSkeleton)
public:
    qxSkeleton() {}

    // Bones read from a file are checked before use: a parent must come before its bone, a
    // blend slot must lie in the palette, and the counts must match the blocks read.
    void postFileRead() override;

    void update(qxTraversal* traversal, qxActor* actor, const Math::qxMatrix44f* boneResults,
                Math::qxMatrix44f* boneMatrices, Math::qxMatrix44f* blendMatrices,
                qxAnimationModifierList* modifiers) override;
    int getBoneCount() override;
    int getJointCount() override { return _jointCount; }
    const char* getBoneName(int bone) override;
    int findBoneIndex(const char* name) override;
    int getParent(int bone) override;
    int getChild(int bone, int& iterator) override;
    int getChildCount(int bone) override;
    int getSpecifiedChild(int bone, int n) override;

    qxSkeletonBoneInfo* getBoneInfo(int bone) const;
    bool allocateInverseJointArray(int n);
    bool allocateBoneTranslationArray(int n);
    Math::qxMatrix44f* getInverseJointArray() const
    {
        return reinterpret_cast<Math::qxMatrix44f*>(_invJointArray);
    }
    bool insertBone(const char* name, int parent, const Math::qxVec3f& translation);
    bool removeBone(int bone);
    bool removeBone(const char* name);
    bool extractFromCompileTraversal(qxCompileTraversal* traversal, const char* name);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_boneInfoList = nullptr;
    static inline Core::qxMetaField* k_invJointArray = nullptr;
    static inline Core::qxMetaField* k_jointCount = nullptr;

    qxSkeletonBoneInfoList* _boneInfoList;
    Core::qxMemory* _invJointArray; // qxMatrix44f per bone with a blend slot
    int _jointCount;

private:
    bool setTranslations(const Math::qxVec3f* values, int n);
};
QX_DECLARE_SG_OBJECT_LIST(qxSkeletonList, Core::qxTObjectList, qxSkeleton)

} // namespace Qon::Sg
