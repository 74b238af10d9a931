/*
 * Keeps a bone hierarchy as a flat list in which a parent's index is lower than its children's,
 * and turns animated local bone matrices into posed and blend matrices. Names, parents and blend
 * slots live in the bone info list, while rest translations and inverse joint matrices are held in
 * separate arrays that must stay in step with it. postFileRead repairs loaded indices, insertBone
 * and removeBone renumber them, and extractFromCompileTraversal builds the list from compiled
 * transforms. update relies on that order to finish the whole skeleton in one pass.
 */
#include "engine/sg/qxSkeleton.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxAnimationModifier.h"
#include "engine/sg/qxAnimationSequence.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTraversal.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxVec3f;

// ---- qxSkeletonBoneInfo

QX_IMPLEMENT_SG_CLASS(qxSkeletonBoneInfo, ::Qon::Core::qxNamedObject,
                      &qxSkeletonBoneInfo::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxSkeletonBoneInfoList, ::Qon::Core::qxObjectList, qxSkeletonBoneInfo)

void qxSkeletonBoneInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSkeletonBoneInfo, _parentIdx, qxIntMetaField),
        QX_FIELD(qxSkeletonBoneInfo, _bmIdx, qxIntMetaField),
        QX_FIELD(qxSkeletonBoneInfo, _flags, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // A _bmIdx of -1 marks a bone that writes no blend matrix.
    declared.as<qxIntMetaField>(1)->setDefault(-1);
    declared.complete();
}

// ---- qxSkeleton

static const qxVoidFunction skeletonThen[] = {&qxSkeletonBoneInfoList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxSkeleton, qxAnimationHierarchy, &qxSkeleton::dazRegisterInitialize, nullptr,
                      skeletonThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxSkeletonList, ::Qon::Core::qxObjectList, qxSkeleton)

void qxSkeleton::dazRegisterInitialize()
{
    // The matrix meta field is registered before its _MetaField is handed to
    // qxDeclareAnimationBlock below as the element type.
    Math::qxMatrix44fMetaField::dazRegister();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSkeleton, _boneInfoList, qxObjectRefMetaField),
        QX_FIELD(qxSkeleton, _invJointArray, qxMemoryRefMetaField),
        QX_FIELD(qxSkeleton, _jointCount, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxSkeletonBoneInfoList::getClassTypeLazy(), true);
    qxDeclareAnimationBlock(declared.field(1), Math::qxMatrix44fMetaField::_MetaField);
    declared.complete();
}

// Brings loaded values into the ranges that update indexes with. Bone 0 becomes the root with
// parent -1, and a later bone whose parent is negative or not before it is attached to bone 0:
// bone 3 with parent 5 gets parent 0.
void qxSkeleton::postFileRead()
{
    qxAnimationHierarchy::postFileRead();
    const int joints = qxAnimationBlockCount(_invJointArray, sizeof(qxMatrix44f));
    // A negative count, or one larger than the block can hold, falls back to the number of
    // matrices actually present.
    if (_jointCount < 0 || _jointCount > joints)
        _jointCount = joints;
    const int n = getBoneCount();
    int slots = 0;
    for (int i = 0; i < n; ++i)
        if (qxSkeletonBoneInfo* bone = getBoneInfo(i))
        {
            // The palettes are filled in one pass in bone order: a parent must come first.
            if (i == 0 || bone->_parentIdx < 0 || bone->_parentIdx >= i)
                bone->_parentIdx = i == 0 ? -1 : 0;
            // update pairs bones that have a _bmIdx with inverse joint matrices in order, so no
            // more bones than matrices may keep one. With a _jointCount of 2 and bones asking for
            // 0, 1 and 0, the third is set to -1.
            if (bone->_bmIdx != -1 &&
                (bone->_bmIdx < 0 || bone->_bmIdx >= _jointCount || slots >= _jointCount))
                bone->_bmIdx = -1;
            if (bone->_bmIdx != -1)
                ++slots;
        }
}

int qxSkeleton::getBoneCount()
{
    return _boneInfoList ? _boneInfoList->getCount() : 0;
}

// Gives null for a missing list or an index out of range, which lets the lookups below pass on
// unchecked indices.
qxSkeletonBoneInfo* qxSkeleton::getBoneInfo(int bone) const
{
    return _boneInfoList && bone >= 0 && bone < _boneInfoList->getCount() ? _boneInfoList->get(bone)
                                                                          : nullptr;
}

const char* qxSkeleton::getBoneName(int bone)
{
    qxSkeletonBoneInfo* info = getBoneInfo(bone);
    return info ? info->getName() : nullptr;
}

// Ignores case and returns the first match when names repeat. A null name ends the loop at once
// and yields -1.
int qxSkeleton::findBoneIndex(const char* name)
{
    for (int i = 0; name && i < getBoneCount(); ++i)
        if (qxSkeletonBoneInfo* info = getBoneInfo(i); info && strcasecmp(qxNameOrEmpty(info), name) == 0)
            return i;
    return -1;
}

// -1 stands both for a root and for a bone that does not exist.
int qxSkeleton::getParent(int bone)
{
    qxSkeletonBoneInfo* info = getBoneInfo(bone);
    return info ? info->_parentIdx : -1;
}

// Start with iterator 0 and pass it back unchanged; it holds the index where the next search
// begins. With parents {-1, 0, 0, 1}, bone 0 yields 1, then 2, then -1. At the end the iterator
// stays at the bone count, so further calls keep returning -1. Passing -1 as the bone walks the
// roots.
int qxSkeleton::getChild(int bone, int& iterator)
{
    const int n = getBoneCount();
    for (int i = iterator < 0 ? 0 : iterator; i < n; ++i)
        if (getBoneInfo(i) && getBoneInfo(i)->_parentIdx == bone)
        {
            iterator = i + 1;
            return i;
        }
    iterator = n;
    return -1;
}

int qxSkeleton::getChildCount(int bone)
{
    int count = 0, iterator = 0;
    while (getChild(bone, iterator) >= 0)
        ++count;
    return count;
}

// n counts from 0, and a negative n or one past the last child gives -1. Each step resumes from
// the iterator, so the list is scanned at most once.
int qxSkeleton::getSpecifiedChild(int bone, int n)
{
    int iterator = 0, child = -1;
    for (int k = 0; k <= n; ++k)
        if ((child = getChild(bone, iterator)) < 0)
            return -1;
    return child;
}

// The count drops to 0 first and is set only after the allocation succeeds, so a failure never
// leaves a count without matrices behind it. Identity matrices make joints that are not filled in
// later neutral.
bool qxSkeleton::allocateInverseJointArray(int n)
{
    _jointCount = 0;
    if (n < 0 || !qxAllocateAnimationBlock(this, k_invJointArray, (unsigned int)n, sizeof(qxMatrix44f)))
        return false;
    _jointCount = n;
    for (int i = 0; i < n; ++i)
        getInverseJointArray()[i].makeIdentity();
    return true;
}

bool qxSkeleton::allocateBoneTranslationArray(int n)
{
    return n >= 0 && qxAllocateAnimationBlock(this, k_boneTranslationArray, (unsigned int)n, sizeof(qxVec3f));
}

// The allocation comes before the values are read, so they should not point into
// _boneTranslationArray; insertBone and removeBone pass a separate copy. With n = 0 nothing is
// copied and values may be null.
bool qxSkeleton::setTranslations(const qxVec3f* values, int n)
{
    if (!allocateBoneTranslationArray(n))
        return false;
    if (n > 0)
        std::memcpy(static_cast<void*>(_boneTranslationArray), values, sizeof(qxVec3f) * (size_t)n);
    return true;
}

// Places the new bone directly after its parent and between that parent and all its former
// children, whose rest translations are carried over unchanged. A parent of -1 makes the new bone
// the root at index 0.
bool qxSkeleton::insertBone(const char* name, int parent, const qxVec3f& translation)
{
    const int n = getBoneCount();
    if (!_boneInfoList || parent < -1 || parent >= n)
        return false;
    std::vector<qxVec3f> rest((size_t)n);
    for (int i = 0; i < n; ++i)
        rest[(size_t)i] = getBoneTranslation(i);
    qxSmartPointer<qxSkeletonBoneInfo> bone;
    bone.adopt(qxSkeletonBoneInfo::_instantiateFromPool(getMemoryPool()));
    if (!bone)
        return false;
    bone->setName(name ? name : "");
    // Renumbers while the list still has its old order. Inserting under bone 0 into parents {-1,
    // 0, 1, 0} gives {-1, 0, 1, 2, 1}: former children of 0 now point to the new bone 1, and
    // higher indices move up by one.
    for (int i = 0; i < n; ++i)
        if (qxSkeletonBoneInfo* info = getBoneInfo(i))
        {
            if (info->_parentIdx == parent)
                info->_parentIdx = parent + 1;
            else if (info->_parentIdx > parent)
                ++info->_parentIdx;
        }
    bone->_parentIdx = parent;
    const int at = parent + 1;
    _boneInfoList->insert(at, bone.get());
    rest.insert(rest.begin() + at, translation);
    return setTranslations(rest.data(), n + 1);
}

// Hands the removed bone's children to its parent and closes the gap in the numbering. Removing
// bone 1 from parents {-1, 0, 1, 2, 1} gives {-1, 0, 1, 0}.
bool qxSkeleton::removeBone(int bone)
{
    const int n = getBoneCount();
    qxSkeletonBoneInfo* removed = getBoneInfo(bone);
    if (!removed)
        return false;
    // Read before the bone leaves the list, since the entry may not outlive its removal.
    const int parent = removed->_parentIdx;
    std::vector<qxVec3f> rest;
    for (int i = 0; i < n; ++i)
        if (i != bone)
            rest.push_back(getBoneTranslation(i));
    for (int i = 0; i < n; ++i)
        if (qxSkeletonBoneInfo* info = getBoneInfo(i); info && i != bone)
        {
            if (info->_parentIdx == bone)
                info->_parentIdx = parent;
            else if (info->_parentIdx > bone)
                --info->_parentIdx;
        }
    _boneInfoList->remove(bone);
    return setTranslations(rest.data(), n - 1);
}

bool qxSkeleton::removeBone(const char* name)
{
    const int i = findBoneIndex(name);
    return i >= 0 && removeBone(i);
}

// Works from bone 1 upward, leaving entry 0 of boneMatrices unwritten. For each bone it applies
// the matching modifiers to the local matrix, multiplies by the parent's finished matrix and, if
// the bone has a blend slot, combines the result with its inverse joint matrix.
void qxSkeleton::update(qxTraversal* traversal, qxActor*, const qxMatrix44f* boneResults,
                        qxMatrix44f* boneMatrices, qxMatrix44f* blendMatrices,
                        qxAnimationModifierList* modifiers)
{
    if (!boneResults || !boneMatrices)
        return;
    const int n = getBoneCount();
    const qxMatrix44f* inverse = getInverseJointArray();
    // Takes the smaller of the stored count and what the block really holds, so that neither can
    // push an index past the matrices.
    const int joints = std::min(_jointCount, qxAnimationBlockCount(_invJointArray, sizeof(qxMatrix44f)));
    const long long time = traversal ? traversal->getTimeAsLong() : 0;
    int k = 0;
    for (int i = 1; i < n; ++i)
    {
        qxSkeletonBoneInfo* bone = getBoneInfo(i);
        if (!bone)
            continue;
        // Modifiers act on this copy in list order, each on the result of those before it; a later
        // kOverride therefore discards earlier changes.
        qxMatrix44f local = boneResults[i];
        for (int m = 0; modifiers && m < modifiers->getCount(); ++m)
        {
            qxAnimationModifier* modifier = modifiers->get(m);
            if (!modifier || modifier->_boneIndex != i || !modifier->_transform)
                continue;
            modifier->_transform->update(time);
            const qxMatrix44f& matrix = modifier->_transform->getMatrix();
            switch (modifier->_type)
            {
            case qxAnimationModifier::kOverride:
                local = matrix;
                break;
            case qxAnimationModifier::kOverrideOrientation:
            {
                // Copying the whole matrix would also replace the position, so the bone's
                // translation is saved first and put back.
                const qxVec3f kept = local.getTranslation();
                local = matrix;
                local.setTranslation(kept);
                break;
            }
            case qxAnimationModifier::kPre:
                // kPre applies the modifier before the bone's own transform and kPost applies it
                // after. The temporary copy is needed because local is both operand and target.
                local.multiply(matrix, qxMatrix44f(local));
                break;
            case qxAnimationModifier::kPost:
                local.multiply(qxMatrix44f(local), matrix);
                break;
            default:
                break;
            }
        }
        // Bones attached to bone 0 take their local matrix as final, since entry 0 is not computed
        // here. The parent < i test ensures that only matrices finished in this pass are read.
        const int parent = bone->_parentIdx;
        if (parent > 0 && parent < i)
            boneMatrices[i].multiply(local, boneMatrices[parent]);
        else
            boneMatrices[i] = local;
        if (bone->_bmIdx != -1 && blendMatrices && k < joints && bone->_bmIdx >= 0 && bone->_bmIdx < joints)
            blendMatrices[bone->_bmIdx].multiply(inverse[k], boneMatrices[i]);
        // k counts bones with a slot, not slots, and advances even when nothing was written, which
        // keeps later bones paired with their own matrix. If bones 2 and 5 have _bmIdx 3 and 0,
        // they use inverse[0] and inverse[1] but write blend matrices 3 and 0.
        if (bone->_bmIdx != -1)
            ++k;
    }
}

// Converts the compiled records that are nodes into bones. The bone list should be empty on entry,
// because the new parent indices and rest translations count from 0 while bones are appended.
// Without records or a bone list, only the name is taken over.
bool qxSkeleton::extractFromCompileTraversal(qxCompileTraversal* traversal, const char* name)
{
    if (name)
        setName(name);
    if (!traversal || !traversal->_xformInfoList || !_boneInfoList)
        return true;
    qxCompiledTransformList* records = traversal->_xformInfoList;
    std::vector<int> kept, dropped;
    for (int i = 0; i < records->getCount(); ++i)
        (records->get(i) && records->get(i)->_isNode ? kept : dropped).push_back(i);
    // Parent indices above a dropped record move down with the records after it.
    std::vector<int> parents;
    // With record 2 dropped, a parent index of 3 becomes 2, while 0 and 1 stay as they are.
    for (int i : kept)
    {
        int parent = records->get(i)->_parentIdx;
        int below = 0;
        for (int d : dropped)
            if (parent > d)
                ++below;
        parents.push_back(parent - below);
    }
    const int joints = traversal->_moList ? traversal->_moList->getCount() : 0;
    allocateInverseJointArray(joints);
    std::vector<qxVec3f> rest(kept.size());
    int next = 0;
    for (size_t b = 0; b < kept.size(); ++b)
    {
        qxCompiledTransform* record = records->get(kept[b]);
        qxSmartPointer<qxSkeletonBoneInfo> bone;
        bone.adopt(qxSkeletonBoneInfo::_instantiateFromPool(getMemoryPool()));
        if (!bone)
            return true;
        bone->setName(record->_name ? record->_name->c_str() : "");
        bone->_parentIdx = parents[b];
        // The rest translation comes from the first key of an animation, or zero if it has no
        // translation channel; from any other source's matrix at time 0; or, with no source, from
        // the model-view list, which is indexed by the original record number.
        qxTransformSource* source = record->_source;
        auto* sequence = qxTransformSequence1_5::dynamicCast(source);
        auto* compressed = qxAnimationSequence::dynamicCast(source);
        if (sequence || compressed)
        {
            const unsigned char channels =
                sequence ? sequence->getComponentChannels() : compressed->getComponentChannels();
            const qxVec3f* first =
                (channels & qxTransformSequence::TRANSLATION)
                    ? (sequence ? sequence->getTranslation(0) : compressed->getTranslation(0))
                    : nullptr;
            rest[b] = first ? *first : qxVec3f(0, 0, 0);
        }
        else if (source)
        {
            qxMatrix44f m;
            m.makeIdentity();
            source->getMatrix(m, 0);
            rest[b] = m.getTranslation();
        }
        else if (traversal->_mvmList && kept[b] < traversal->_mvmList->getCount() &&
                 traversal->_mvmList->get(kept[b]))
            rest[b] = traversal->_mvmList->get(kept[b])->_m.getTranslation();
        // Inverse matrices are packed in bone order, the order in which update reads them, while
        // _bmIdx separately records which blend matrix the bone writes.
        if (record->_invJoint && next < joints)
        {
            bone->_bmIdx = record->_moIdx;
            getInverseJointArray()[next++] = *record->_invJoint;
        }
        // The transform list has no entry for bone 0, so bone 1 reads entry 0 and so on; bone 0
        // gets a fixed flag value instead.
        qxTransform* transform =
            b > 0 && traversal->_transformList && (int)b - 1 < traversal->_transformList->getCount()
                ? traversal->_transformList->get((int)b - 1)
                : nullptr;
        bone->_flags = b == 0 ? 64 : transform ? transform->getFlags() : 0;
        _boneInfoList->append(bone.get());
    }
    setTranslations(rest.data(), (int)rest.size());
    return true;
}

} // namespace Qon::Sg
