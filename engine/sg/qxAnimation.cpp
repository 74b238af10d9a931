/*
 * Matches animation tracks to the bones of a hierarchy by name and stores the result as one track
 * index per bone in a binding. Alongside its track list, an animation keeps a bit mask, indexed by
 * track, that says whose translation is used. Adding or removing a track changes these indices, so
 * both operations end by rebuilding the bindings. Mirroring exchanges track indices between paired
 * bones and records the swaps as triples, which lets a rebuilt binding be mirrored again. Tracks
 * can also be extracted from a compile traversal, which drops translation channels that stay
 * constant and scale channels that stay at one.
 */
#include "engine/sg/qxAnimation.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxQuaternion.h"
#include "engine/sg/qxAnimationSequence.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;
using Math::qxVec4f;

// ---- shared helpers

bool qxMaskBit(const qxBitMask* mask, int i)
{
    // A null mask, a negative index or one past the end reads as false, so callers can pass
    // unchecked numbers. The bit count and the word count are tested separately: bit 40 lies in
    // word 40 >> 5 = 1, so the mask must hold at least two words as well as more than 40 bits.
    return mask && i >= 0 && (unsigned int)i < mask->_bitCount && (i >> 5) < mask->getCount() &&
           mask->isBitSet((unsigned int)i);
}

// Replaces the block in the given field with a zeroed, 16-byte aligned one of n elements. A count
// of 0 succeeds and leaves the field null. A count above 1048576, a zero element size or a failed
// allocation returns false, also with the field null, so the old contents are gone whatever the
// outcome.
bool qxAllocateAnimationBlock(qxObject* object, qxMetaField* field, unsigned int n, unsigned int size)
{
    // The cast is unchecked: the field passed in has to be a memory reference field.
    auto* block = reinterpret_cast<qxMemoryRefMetaField*>(field);
    if (qxMemory* old = block->get(object))
        object->free(old);
    // Cleared before the early returns below, so that a failure can't leave the object pointing at
    // the freed block.
    block->setPointer(object, nullptr);
    // Past this a block is no skeleton or track table but a damaged count.
    if (n == 0 || n > (1u << 20) || size == 0)
        return n == 0;
    // The product is computed in unsigned int. With n capped at 2^20 it can't wrap for element
    // sizes below 4096 bytes.
    qxMemory* fresh = object->mallocAligned(n * size, 16);
    if (!fresh)
        return false;
    std::memset(static_cast<void*>(fresh), 0, (size_t)n * size);
    block->setPointer(object, fresh);
    return true;
}

// Derives the element count from the byte size of the block, so no separate count has to be kept
// in step. A null block or zero size gives 0, and a partial element at the end is not counted: 50
// bytes of 12-byte elements give 4.
int qxAnimationBlockCount(const qxMemory* block, unsigned int size)
{
    return block && size ? (int)(block->getSize() / size) : 0;
}

// Marks a memory field as an array of elementType whose block is released on destruction, copy and
// reset. Like qxAllocateAnimationBlock, it casts without checking, so it may be given memory
// reference fields only.
void qxDeclareAnimationBlock(qxMetaField* field, qxMetaField* elementType)
{
    auto* block = reinterpret_cast<qxMemoryRefMetaField*>(field);
    block->_memType = elementType;
    block->_destruct = true;
    block->_releaseOnCopy = true;
    block->_releaseOnReset = true;
}

namespace
{
bool startsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Position of needle in text ignoring case, -1 when absent.
int findNoCase(const char* text, const char* needle)
{
    // Testing n <= t first keeps the loop from starting when the needle is longer than the text.
    // Searching "Bip_L_Arm" for "l_" gives 4.
    const size_t n = std::strlen(needle), t = std::strlen(text);
    for (size_t k = 0; n <= t && k + n <= t; ++k)
        if (strncasecmp(text + k, needle, n) == 0)
            return (int)k;
    return -1;
}

// Turns a null bone name into an empty string, so that the string functions used by the callers
// get a valid pointer.
const char* nameOf(qxAnimationHierarchy* hierarchy, int bone)
{
    const char* name = hierarchy->getBoneName(bone);
    return name ? name : "";
}

// Creates a T in the owner's memory pool and hands it to one of the owner's reference fields. The
// field takes its own reference and the one from creation is then released, so the returned
// pointer is borrowed and lasts as long as the field keeps it. Returns null, with the field
// unchanged, when the pool gives no object.
template <class T> T* makeOwned(qxObject* owner, qxMetaField* field)
{
    T* made = T::_instantiateFromPool(owner->getMemoryPool());
    if (!made)
        return nullptr;
    Utils::qxSetReference(owner, field, made);
    made->release();
    return made;
}
} // namespace

// ---- qxAnimationHierarchy

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxAnimationHierarchy, ::Qon::Core::qxNamedObject,
                               &qxAnimationHierarchy::dazRegisterInitialize, nullptr, nullptr)

void qxAnimationHierarchy::dazRegisterInitialize()
{
    // Registered first because its _MetaField is passed on below as the element type of the
    // translation array.
    Math::qxVec3fMetaField::dazRegister();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationHierarchy, _boneTranslationArray, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxDeclareAnimationBlock(declared.field(0), Math::qxVec3fMetaField::_MetaField);
    declared.complete();
}

qxVec3f qxAnimationHierarchy::getBoneTranslation(int bone) const
{
    // The bound comes from the block itself rather than from the bone count, so a missing or short
    // array yields a zero translation instead of a read past its end.
    if (bone < 0 || bone >= qxAnimationBlockCount(_boneTranslationArray, sizeof(qxVec3f)))
        return qxVec3f(0, 0, 0);
    return reinterpret_cast<const qxVec3f*>(_boneTranslationArray)[bone];
}

// ---- qxAnimationTrack

QX_IMPLEMENT_SG_CLASS(qxAnimationTrack, ::Qon::Core::qxNamedObject, &qxAnimationTrack::dazRegisterInitialize,
                      nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationTrackList, ::Qon::Core::qxObjectList, qxAnimationTrack)

void qxAnimationTrack::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationTrack, _source, qxObjectRefMetaField),
        QX_FIELD(qxAnimationTrack, _constantQuaternion, Math::qxVec4fMetaField),
        QX_FIELD(qxAnimationTrack, _constantTranslation, Math::qxVec3fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxTransformSource::getClassTypeLazy(), false);
    // The order is x, y, z, w, so this default is the identity rotation.
    declared.as<Math::qxVec4fMetaField>(1)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.complete();
}

// ---- qxAnimationBinding

static const qxVoidFunction bindingThen[] = {&qxIntList::dazRegister, &qxBitMask::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxAnimationBinding, ::Qon::Core::qxObject, &qxAnimationBinding::dazRegisterInitialize,
                      nullptr, bindingThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationBindingList, ::Qon::Core::qxObjectList, qxAnimationBinding)

qxMetaEnum* qxAnimationBinding::getReflectionTypeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"PlaneYZ", "PlaneXZ", "PlaneXY"};
    // These numbers are also what swap lists store as the third value of a triple, and the packed
    // reflection bits hold them plus one. Changing them would alter the meaning of saved bindings.
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "ReflectionType", names, values, 3);
}

void qxAnimationBinding::dazRegisterInitialize()
{
    // The field(n) calls below count the rows of this table from 0, so field(3) is _chainSwapList.
    // A row inserted in the middle shifts the numbers after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationBinding, _hierarchy, qxObjectRefMetaField),
        QX_FIELD(qxAnimationBinding, _boneTrackIdxArray, qxMemoryRefMetaField),
        QX_FIELD(qxAnimationBinding, _bindCount, qxIntMetaField),
        QX_FIELD(qxAnimationBinding, _chainSwapList, qxObjectRefMetaField),
        QX_FIELD(qxAnimationBinding, _reflectTrack, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimationHierarchy::getClassTypeLazy(), false);
    qxDeclareAnimationBlock(declared.field(1), qxIntMetaField::_MetaField);
    Utils::qxRestrictReference(declared.field(3), qxIntList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(4), qxBitMask::getClassTypeLazy(), false);
    declared.complete();
    getReflectionTypeMetaEnum();
}

void qxAnimationBinding::postFileRead()
{
    qxObject::postFileRead();
    // A swap list read from a file holds whole triples only.
    if (_chainSwapList && _chainSwapList->getCount() % 3)
        _chainSwapList->_count -= _chainSwapList->getCount() % 3;
}

// Attaches the binding to a hierarchy and sizes the index array to its bones. It works once per
// binding: a second call is refused because _hierarchy is already set, as is a null hierarchy or
// one without bones.
bool qxAnimationBinding::configure(qxAnimationHierarchy* hierarchy)
{
    if (!hierarchy || _hierarchy || hierarchy->getBoneCount() <= 0)
        return false;
    Utils::qxSetReference(this, k_hierarchy, hierarchy);
    const int n = hierarchy->getBoneCount();
    if (!qxAllocateAnimationBlock(this, k_boneTrackIdxArray, (unsigned int)n, sizeof(int)))
        return false;
    // The block arrives zeroed, but 0 is a valid track index. Filling it with -1 makes each bone
    // start out without a track.
    for (int i = 0; i < n; ++i)
        reinterpret_cast<int*>(_boneTrackIdxArray)[i] = -1;
    return true;
}

// Same as the overload above, then copies the caller's indices. The array must hold at least one
// int per bone. A null array leaves all bones at -1. The values are not range-checked here;
// qxAnimation::getAnimationTrack returns null for an index outside the track list.
bool qxAnimationBinding::configure(qxAnimationHierarchy* hierarchy, const int* indices)
{
    if (!configure(hierarchy))
        return false;
    if (indices)
        std::memcpy(static_cast<void*>(_boneTrackIdxArray), indices, sizeof(int) * (size_t)getBoneCount());
    return true;
}

int qxAnimationBinding::getBoneCount() const
{
    return _hierarchy ? _hierarchy->getBoneCount() : 0;
}

int qxAnimationBinding::getTrackIndex(int bone) const
{
    // An invalid bone gives the same -1 as a bone without a track, so callers need just one test.
    if (bone < 0 || bone >= qxAnimationBlockCount(_boneTrackIdxArray, sizeof(int)))
        return -1;
    return reinterpret_cast<const int*>(_boneTrackIdxArray)[bone];
}

void qxAnimationBinding::setTrackIndex(int bone, int track)
{
    if (bone >= 0 && bone < qxAnimationBlockCount(_boneTrackIdxArray, sizeof(int)))
        reinterpret_cast<int*>(_boneTrackIdxArray)[bone] = track;
}

// Searches the array from the start, so when several bones share a track the lowest bone index is
// returned. Passing -1 finds the first bone that has no track.
int qxAnimationBinding::getBoneIndexOfTrack(int track) const
{
    const int n = qxAnimationBlockCount(_boneTrackIdxArray, sizeof(int));
    for (int i = 0; i < n; ++i)
        if (reinterpret_cast<const int*>(_boneTrackIdxArray)[i] == track)
            return i;
    return -1;
}

// Stores the mirror plane of a bone in two bits of the mask, creating the mask on first use. The
// mere existence of the mask is what marks a binding as reflected for qxAnimation::getBinding and
// getReflectedBinding.
void qxAnimationBinding::setBoneReflectionType(int bone, ReflectionType type)
{
    const int n = getBoneCount();
    if (bone < 0 || bone >= n)
        return;
    if (!_reflectTrack)
    {
        qxBitMask* mask = makeOwned<qxBitMask>(this, k_reflectTrack);
        if (!mask)
            return;
        // Two bits per bone, cleared so that bones not yet set read as not reflected.
        mask->setBitCount(2u * (unsigned int)n);
        mask->clearAll();
    }
    // An existing mask may be shorter than the hierarchy needs. The higher of the bone's two bits
    // is tested, which covers the lower one too.
    if ((unsigned int)(2 * bone + 1) >= _reflectTrack->_bitCount ||
        (2 * bone + 1) >> 5 >= _reflectTrack->getCount())
        return;
    // The type is stored plus one, leaving 0 to mean no reflection. For bone 5 and type 1 the
    // value is 2: bit 10 is cleared and bit 11 set, and getBoneReflectionType reads 0 + 2 - 1 = 1
    // back.
    const unsigned int value = (unsigned int)type + 1;
    _reflectTrack->setBit(2u * (unsigned int)bone, (value & 1u) != 0);
    _reflectTrack->setBit(2u * (unsigned int)bone + 1, (value & 2u) != 0);
}

int qxAnimationBinding::getBoneReflectionType(int bone) const
{
    if (!_reflectTrack)
        return -1;
    // Bits that are missing from a short mask read as 0, so such a bone comes out as -1, not
    // reflected.
    const int value =
        (qxMaskBit(_reflectTrack, 2 * bone) ? 1 : 0) + (qxMaskBit(_reflectTrack, 2 * bone + 1) ? 2 : 0);
    return value - 1;
}

// Clears the bits but keeps the mask object, so the binding still counts as reflected and
// reflect(type) still returns at once.
void qxAnimationBinding::removeReflections()
{
    if (_reflectTrack)
        _reflectTrack->clearAll();
}

void qxAnimationBinding::exchangeTracks(int a, int b)
{
    // Both indices are read before either is written. With a equal to b nothing changes. Both
    // bones should be valid: an invalid one reads as -1 and ignores the write, so the other bone
    // would lose its track.
    const int ta = getTrackIndex(a), tb = getTrackIndex(b);
    setTrackIndex(a, tb);
    setTrackIndex(b, ta);
}

void qxAnimationBinding::swapAndReflectBones(int a, int b, ReflectionType type)
{
    // Negated indices record that just these two bones are swapped, not the chains below them.
    // Bones 3 and 7 with type 1 become the triple (-3, -7, 1). Passing the same bone twice mirrors
    // it in place, since the track exchange then has no effect.
    addSwap(-a, -b, type);
    setBoneReflectionType(a, type);
    setBoneReflectionType(b, type);
    exchangeTracks(a, b);
}

// Looks both names up before changing anything, so an unknown name returns false and leaves the
// binding as it was.
bool qxAnimationBinding::swapAndReflectBones(const char* a, const char* b, ReflectionType type)
{
    if (!_hierarchy || !a || !b)
        return false;
    const int i = _hierarchy->findBoneIndex(a), j = _hierarchy->findBoneIndex(b);
    if (i < 0 || j < 0)
        return false;
    swapAndReflectBones(i, j, type);
    return true;
}

void qxAnimationBinding::addSwap(int a, int b, int type)
{
    if (!_chainSwapList && !makeOwned<qxIntList>(this, k_chainSwapList))
        return;
    // The three values belong together: readers of the list step through it in threes, so a
    // partial triple would shift all that follow.
    _chainSwapList->append(a);
    _chainSwapList->append(b);
    _chainSwapList->append(type);
}

// Replays the recorded swaps on a binding whose track indices are still in their unmirrored state,
// as freshBinding leaves them. A swap is an exchange, so replaying the list on a binding that
// already went through it would exchange the tracks again.
void qxAnimationBinding::applySwapListToBinding()
{
    if (!_chainSwapList)
        return;
    // Starts from clear bits, so that the planes afterwards come from the list alone.
    removeReflections();
    const int n = _chainSwapList->getCount() / 3;
    const int bones = getBoneCount();
    for (int k = 0; k < n; ++k)
    {
        int a = _chainSwapList->get(3 * k), b = _chainSwapList->get(3 * k + 1);
        const int value = _chainSwapList->get(3 * k + 2);
        // The value may come from a file, so it is checked before it is cast to the enum.
        if (value < PlaneYZ || value > PlaneXY)
            continue;
        const auto type = (ReflectionType)value;
        // A single-bone swap of bone 0 is recorded as (0, 0): it stays a single bone rather than
        // the whole chain below the root.
        if (a < 0 || (a == 0 && b == 0))
        {
            // Both entries must be zero or negative here and lie within the hierarchy once
            // negated. With 20 bones, (-3, -7, 1) exchanges the tracks of bones 3 and 7 and gives
            // both type 1, while (-3, -25, 1) is skipped.
            if (-a >= bones || -b >= bones || b > 0)
                continue;
            exchangeTracks(-a, -b);
            setBoneReflectionType(-a, type);
            setBoneReflectionType(-b, type);
            continue;
        }
        if (!_hierarchy || b < 0)
            continue;
        // Entries that aren't negated name the tops of two chains. Both are walked in parallel
        // through getChild and the walk stops when either ends: (2, 6, 0) with chains 2, 3, 4 and
        // 6, 7 swaps 2 with 6 and 3 with 7, leaving 4 alone.
        int ia = 0, ib = 0;
        // Each step moves to a higher index, so a chain ends within the bone count.
        for (int steps = 0; a >= 0 && b >= 0 && a < bones && b < bones && steps <= bones; ++steps)
        {
            exchangeTracks(a, b);
            setBoneReflectionType(a, type);
            setBoneReflectionType(b, type);
            a = _hierarchy->getChild(a, ia);
            b = _hierarchy->getChild(b, ib);
        }
    }
}

// Picks the naming style by itself. Each pair of markers is first tried without changing anything,
// and the one that matches the most bones is then applied. Returns the number of pairs swapped, or
// 0 when the binding already has a reflection mask or no style wins.
int qxAnimationBinding::reflect(ReflectionType type)
{
    if (_reflectTrack)
        return 0;
    static const char* const pairs[3][2] = {{"l_", "r_"}, {"left", "right"}, {"_l", "_r"}};
    int counts[3];
    for (int p = 0; p < 3; ++p)
        counts[p] = reflect(pairs[p][0], pairs[p][1], false, type, false);
    for (int p = 0; p < 3; ++p)
    {
        // The winner must beat both others outright. Counts of 20, 0 and 5 select the first pair;
        // counts of 0, 12 and 12 are a tie, so nothing is mirrored and the result is 0.
        bool largest = counts[p] > 0;
        for (int q = 0; q < 3; ++q)
            if (q != p && counts[q] >= counts[p])
                largest = false;
        if (largest)
            return reflect(pairs[p][0], pairs[p][1], false, type, true);
    }
    return 0;
}

// Finds for each bone that carries the first marker a partner carrying the second, and returns how
// many were found. With apply false it just counts, which reflect(type) uses for its trial runs.
// Names are compared without regard to case.
int qxAnimationBinding::reflect(const char* first, const char* second, bool byPrefix, ReflectionType type,
                                bool apply)
{
    if (!_hierarchy || !first || !second)
        return 0;
    const int n = _hierarchy->getBoneCount();
    const size_t lf = std::strlen(first), ls = std::strlen(second);
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const char* name = nameOf(_hierarchy, i);
        if (byPrefix)
        {
            if (startsWithNoCase(name, first))
            {
                // In prefix mode what follows the marker must be equal in both names: "left" and
                // "right" pair "LeftHand" with "RightHand".
                const char* rest = name + lf;
                for (int j = 0; j < n; ++j)
                {
                    const char* other = nameOf(_hierarchy, j);
                    if (startsWithNoCase(other, second) && strcasecmp(other + ls, rest) == 0)
                    {
                        ++count;
                        if (apply)
                            swapAndReflectBones(i, j, type);
                        // The first partner found is taken, so a bone is swapped and counted at
                        // most once from its own side.
                        break;
                    }
                }
            }
            else if (strncasecmp(name, second, lf) != 0 && apply)
                swapAndReflectBones(i, i, type);
            continue;
        }
        const int k = findNoCase(name, first);
        if (k < 0)
        {
            if (apply && !startsWithNoCase(name, second))
                swapAndReflectBones(i, i, type);
            continue;
        }
        // Outside prefix mode the marker may stand anywhere. For "Bip_L_Hand" with "l_" and "r_",
        // k is 4 and after is "Hand".
        const char* after = name + k + lf;
        for (int j = 0; j < n; ++j)
        {
            const char* other = nameOf(_hierarchy, j);
            // The partner must have the same first k characters, the second marker at k, and then
            // text beginning with after, so "Bip_R_Hand" fits. The length test comes first because
            // other + k would otherwise point past the end of a shorter name.
            if (std::strlen(other) < (size_t)k + ls || strncasecmp(other + k, second, ls) != 0 ||
                strncasecmp(other, name, (size_t)k) != 0 || !startsWithNoCase(other + k + ls, after))
                continue;
            ++count;
            if (apply)
                swapAndReflectBones(i, j, type);
            break;
        }
    }
    return count;
}

// ---- transition data

QX_IMPLEMENT_SG_CLASS(qxAnimationTransitionParams, ::Qon::Core::qxObject,
                      &qxAnimationTransitionParams::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_CLASS(qxAnimationTransitionPoint, ::Qon::Core::qxObject,
                      &qxAnimationTransitionPoint::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationTransitionPointList, ::Qon::Core::qxObjectList,
                            qxAnimationTransitionPoint)
QX_IMPLEMENT_SG_CLASS(qxAnimationTransitionDefinition, ::Qon::Core::qxObject,
                      &qxAnimationTransitionDefinition::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationTransitionDefinitionList, ::Qon::Core::qxObjectList,
                            qxAnimationTransitionDefinition)

void qxAnimationTransitionParams::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationTransitionParams, _startRatio, qxFloatMetaField),
        QX_FIELD(qxAnimationTransitionParams, _endRatio, qxFloatMetaField),
        QX_FIELD(qxAnimationTransitionParams, _duration, qxLongMetaField),
        QX_FIELD(qxAnimationTransitionParams, _targetStartTime, qxLongMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxAnimationTransitionPoint::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationTransitionPoint, _transitionTime, qxLongMetaField),
        QX_FIELD(qxAnimationTransitionPoint, _transitionParams, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(1), qxAnimationTransitionParams::getClassTypeLazy(), false);
    declared.complete();
}

void qxAnimationTransitionDefinition::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationTransitionDefinition, _baseAnimation, qxObjectRefMetaField),
        QX_FIELD(qxAnimationTransitionDefinition, _transitionPointList, qxObjectRefMetaField),
        QX_FIELD(qxAnimationTransitionDefinition, _params, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimation::getClassTypeLazy(), false);
    // Animations refer to their transition definitions through _transitionList. The pointer back
    // to an animation isn't counted, so the two can't keep each other alive in a cycle.
    declared.as<qxObjectRefMetaField>(0)->_refCounted = false;
    Utils::qxRestrictReference(declared.field(1), qxAnimationTransitionPointList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxAnimationTransitionParams::getClassTypeLazy(), false);
    declared.complete();
}

// ---- qxAnimation

static const qxVoidFunction animationThen[] = {&qxAnimationBindingList::dazRegister,
                                               &qxAnimationTrackList::dazRegister,
                                               &qxAnimationTransitionDefinitionList::dazRegister,
                                               &qxAnimationTransitionParams::dazRegister,
                                               &qxBitMask::dazRegister,
                                               nullptr};
QX_IMPLEMENT_SG_CLASS(qxAnimation, ::Qon::Core::qxNamedObject, &qxAnimation::dazRegisterInitialize, nullptr,
                      animationThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationList, ::Qon::Core::qxObjectList, qxAnimation)

void qxAnimation::dazRegisterInitialize()
{
    // As in the other tables, field(7) below is the row position, here
    // _useAnimationTransBoolArray.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimation, _priority, qxIntMetaField),
        QX_FIELD(qxAnimation, _bindingList, qxObjectRefMetaField),
        QX_FIELD(qxAnimation, _trackList, qxObjectRefMetaField),
        QX_FIELD(qxAnimation, _transitionList, qxObjectRefMetaField),
        QX_FIELD(qxAnimation, _keyFrameTimeOffset, qxLongMetaField),
        QX_FIELD(qxAnimation, _startTime, qxLongMetaField),
        QX_FIELD(qxAnimation, _duration, qxLongMetaField),
        QX_FIELD(qxAnimation, _useAnimationTransBoolArray, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(1), qxAnimationBindingList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxAnimationTrackList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(3), qxAnimationTransitionDefinitionList::getClassTypeLazy(),
                               true);
    Utils::qxRestrictReference(declared.field(7), qxBitMask::getClassTypeLazy(), false);
    declared.complete();
}

int qxAnimation::getTrackCount() const
{
    return _trackList ? _trackList->getCount() : 0;
}

qxAnimationTrack* qxAnimation::getAnimationTrack(int i) const
{
    // Any index outside the list gives null, including the -1 that stands for no track, so results
    // of getTrackIndex can be passed in directly.
    return i >= 0 && i < getTrackCount() ? _trackList->get(i) : nullptr;
}

int qxAnimation::getBindCount() const
{
    return _bindingList ? _bindingList->getCount() : 0;
}

qxAnimationBinding* qxAnimation::getBinding(int i) const
{
    return i >= 0 && i < getBindCount() ? _bindingList->get(i) : nullptr;
}

// Compares case-sensitively and returns the first match, or -1 for a null or unknown name.
// Bindings are built with this lookup, so a bone "Hand" doesn't get a track "hand", although the
// name overload of getAnimationTrack would find it.
int qxAnimation::getTrackIndex(const char* name) const
{
    for (int i = 0; name && i < getTrackCount(); ++i)
        if (qxAnimationTrack* track = _trackList->get(i);
            track && std::strcmp(qxNameOrEmpty(track), name) == 0)
            return i;
    return -1;
}

qxAnimationTrack* qxAnimation::getAnimationTrack(const char* name) const
{
    for (int i = 0; name && i < getTrackCount(); ++i)
        if (qxAnimationTrack* track = _trackList->get(i);
            track && strcasecmp(qxNameOrEmpty(track), name) == 0)
            return track;
    return nullptr;
}

qxAnimationTrack* qxAnimation::getAnimationTrack(qxAnimationBinding* binding, int bone) const
{
    // A bone that is out of range or has no track gives -1, which in turn gives a null track.
    return binding ? getAnimationTrack(binding->getTrackIndex(bone)) : nullptr;
}

bool qxAnimation::getUseAnimationTranslationBool(int track) const
{
    return qxMaskBit(_useAnimationTransBoolArray, track);
}

// Appends a track, records its translation flag at the same index and rebuilds the bindings so
// that bones with its name pick it up. Returns the new index, or -1 without a track or a track
// list. No mask is created for a false flag, since a missing mask already reads as false.
int qxAnimation::addTrack(qxAnimationTrack* track, bool useTranslation)
{
    if (!track || !_trackList)
        return -1;
    const int index = _trackList->getCount();
    _trackList->append(track);
    if (_useAnimationTransBoolArray)
    {
        // A mask from a file may be shorter than the tracks: the new bit goes at the track's place.
        if ((int)_useAnimationTransBoolArray->_bitCount < index)
            _useAnimationTransBoolArray->setBitCount((unsigned int)index);
        _useAnimationTransBoolArray->addBit(useTranslation);
    }
    else if (useTranslation)
    {
        if (qxBitMask* mask = makeOwned<qxBitMask>(this, k_useAnimationTransBoolArray))
        {
            // The mask covers the earlier tracks too and is cleared so that they stay false. With
            // 4 tracks present, index is 4, the mask gets 5 bits and the last one is set.
            mask->setBitCount((unsigned int)index + 1);
            mask->clearAll();
            // Sets the bit only when the mask really reached the requested size.
            if ((int)mask->_bitCount == index + 1)
                mask->setBit((unsigned int)index);
        }
    }
    rebind();
    return index;
}

void qxAnimation::removeTrack(int i)
{
    if (i < 0 || i >= getTrackCount())
        return;
    _trackList->remove(i);
    // The flag is taken out together with its track, so that the bits above it move down in step
    // with the tracks.
    if (_useAnimationTransBoolArray && (unsigned int)i < _useAnimationTransBoolArray->_bitCount)
        _useAnimationTransBoolArray->removeBit((unsigned int)i);
    // The tracks above moved down: bindings holding their old indices would play the wrong tracks.
    rebind();
}

// Finds the plain binding for a hierarchy, recognised by having no reflection mask. The pointer is
// borrowed from the binding list, and is set to null when -1 is returned.
int qxAnimation::getBinding(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding) const
{
    for (int i = 0; i < getBindCount(); ++i)
        if (qxAnimationBinding* b = _bindingList->get(i);
            b && b->_hierarchy == hierarchy && !b->_reflectTrack)
        {
            binding = b;
            return i;
        }
    binding = nullptr;
    return -1;
}

int qxAnimation::getReflectedBinding(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding) const
{
    for (int i = 0; i < getBindCount(); ++i)
        if (qxAnimationBinding* b = _bindingList->get(i); b && b->_hierarchy == hierarchy && b->_reflectTrack)
        {
            binding = b;
            return i;
        }
    binding = nullptr;
    return -1;
}

// Returns the number of bones that have a track, reusing an existing plain binding if there is
// one. When no bone matches a track, nothing is stored, binding is null and the result is 0.
int qxAnimation::bind(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding)
{
    if (getBinding(hierarchy, binding) >= 0)
        return binding->_bindCount;
    return createAndAppendNewBinding(hierarchy, binding);
}

int qxAnimation::bindReflected(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding,
                               qxAnimationBinding::ReflectionType type)
{
    if (getReflectedBinding(hierarchy, binding) >= 0)
        return binding->_bindCount;
    // The count is taken before mirroring, so it tells how many bones matched tracks by name, not
    // how many pairs were swapped.
    const int count = createAndAppendNewBinding(hierarchy, binding);
    if (binding)
        binding->reflect(type);
    return count;
}

// Builds an unmirrored binding that isn't in the list yet and reports in found how many bones
// matched a track. Returns an empty pointer when the object can't be created or configure refuses
// the hierarchy.
qxSmartPointer<qxAnimationBinding> qxAnimation::freshBinding(qxAnimationHierarchy* hierarchy,
                                                             int& found) const
{
    found = 0;
    qxSmartPointer<qxAnimationBinding> binding;
    // Adopting takes over the reference from creation, so the binding is freed by itself if
    // configure fails.
    binding.adopt(qxAnimationBinding::_instantiateFromPool(getMemoryPool()));
    if (!binding || !binding->configure(hierarchy))
        return qxSmartPointer<qxAnimationBinding>();
    const int n = hierarchy->getBoneCount();
    for (int i = 0; i < n; ++i)
    {
        const int track = getTrackIndex(nameOf(hierarchy, i));
        binding->setTrackIndex(i, track);
        if (track >= 0)
            ++found;
    }
    return binding;
}

int qxAnimation::createAndAppendNewBinding(qxAnimationHierarchy* hierarchy, qxAnimationBinding*& binding)
{
    binding = nullptr;
    int found = 0;
    qxSmartPointer<qxAnimationBinding> made = freshBinding(hierarchy, found);
    if (!made || found == 0 || !_bindingList)
        return 0;
    made->_bindCount = found;
    // The list's own reference keeps the binding alive after the smart pointer goes out of scope,
    // which is why the raw pointer can be handed out.
    _bindingList->append(made.get());
    binding = made.get();
    return found;
}

// Replaces each binding by a new one made from the current track names, keeping its place in the
// list. Track indices are positions, so they are looked up again rather than adjusted. Pointers
// handed out earlier by bind refer to the replaced objects afterwards.
void qxAnimation::rebind()
{
    for (int i = 0; i < getBindCount(); ++i)
    {
        qxAnimationBinding* old = _bindingList->get(i);
        if (!old || !old->_hierarchy)
            continue;
        // A binding that no longer matches any track is still replaced, so that it doesn't keep
        // indices of removed tracks.
        int found = 0;
        qxSmartPointer<qxAnimationBinding> made = freshBinding(old->_hierarchy, found);
        if (!made)
            continue;
        if (found > 0)
            made->_bindCount = found;
        // The rebuilt binding keeps the recorded swaps, so that a mirrored binding stays mirrored.
        if (old->_chainSwapList)
        {
            // The old and the new binding share the same list object, and the new reference is
            // taken before set() replaces the old binding. Replaying the list also creates the
            // reflection mask when it mirrors a bone.
            Utils::qxSetReference(made.get(), qxAnimationBinding::k_chainSwapList, old->_chainSwapList);
            made->applySwapListToBinding();
        }
        _bindingList->set(i, made.get());
    }
}

void qxAnimation::reflectAllBindings(qxAnimationBinding::ReflectionType type)
{
    // Bindings that already have a reflection mask are skipped, since mirroring them again would
    // swap their tracks back. A plain binding is changed in place, and once it has a mask
    // getBinding doesn't find it.
    for (int i = 0; i < getBindCount(); ++i)
        if (qxAnimationBinding* b = _bindingList->get(i); b && !b->_reflectTrack)
            b->reflect(type);
}

void qxAnimation::reflectAllBindings(const char* first, const char* second, bool byPrefix,
                                     qxAnimationBinding::ReflectionType type)
{
    for (int i = 0; i < getBindCount(); ++i)
        if (qxAnimationBinding* b = _bindingList->get(i); b && !b->_reflectTrack)
            b->reflect(first, second, byPrefix, type, true);
}

void qxAnimation::generateReflectedBindings(qxAnimationBinding::ReflectionType)
{
    for (int i = 0; i < getBindCount(); ++i)
        if (qxAnimationBinding* b = _bindingList->get(i))
        {
            qxAnimationBinding* reflected = nullptr;
            getReflectedBinding(b->_hierarchy, reflected);
        }
}

// Works on tracks whose source is a qxTransformSequence1_5 and leaves other kinds of source alone.
void qxAnimation::compress(bool releaseUncompressed)
{
    for (int i = 0; i < getTrackCount(); ++i)
        if (qxAnimationTrack* track = _trackList->get(i))
            if (auto* sequence = qxTransformSequence1_5::dynamicCast(track->_source))
                sequence->compress(releaseUncompressed);
}

void qxAnimation::uncompress(bool releaseCompressed)
{
    for (int i = 0; i < getTrackCount(); ++i)
        if (qxAnimationTrack* track = _trackList->get(i))
            if (auto* sequence = qxTransformSequence1_5::dynamicCast(track->_source))
                sequence->uncompress(releaseCompressed);
}

namespace
{
// What extraction reads of a key-frame source, whichever form it has.
struct SequenceFacts
{
    bool sequence = false;
    unsigned char channels = 0;
    int translations = 0, scales = 0;
    long long offset = 0, firstTime = 0, duration = 0;
};

// Reads both key-frame classes into one form. Any other source keeps the defaults, with sequence
// false, which tells extraction to leave its channels and timing alone.
SequenceFacts factsOf(qxTransformSource* source)
{
    SequenceFacts f;
    if (auto* s = qxTransformSequence1_5::dynamicCast(source))
    {
        f.sequence = true;
        f.channels = s->getComponentChannels();
        f.translations = s->getTranslationCount();
        f.scales = s->getScaleCount();
        f.offset = s->getKeyFrameTimeOffset();
        // A sequence without keys has no first time to read, so 0 is used.
        f.firstTime = s->getKeyFrameCount() > 0 ? s->getTimeAsLong(0) : 0;
        f.duration = (long long)s->getDuration();
    }
    else if (auto* a = qxAnimationSequence::dynamicCast(source))
    {
        f.sequence = true;
        f.channels = a->getComponentChannels();
        f.translations = a->getTranslationCount();
        f.scales = a->getScaleCount();
        f.offset = a->getKeyframeTimeOffset();
        f.firstTime = a->getTranslationCount() > 0 || a->getScaleCount() > 0 ? a->getTimeAsLong(0) : 0;
        f.duration = (long long)a->getDuration();
    }
    return f;
}

qxVec3f* translationOf(qxTransformSource* source, int i)
{
    if (auto* s = qxTransformSequence1_5::dynamicCast(source))
        return s->getTranslation(i);
    if (auto* a = qxAnimationSequence::dynamicCast(source))
        return a->getTranslation(i);
    return nullptr;
}

qxVec3f* scaleOf(qxTransformSource* source, int i)
{
    if (auto* s = qxTransformSequence1_5::dynamicCast(source))
        return s->getScale(i);
    if (auto* a = qxAnimationSequence::dynamicCast(source))
        return a->getScale(i);
    return nullptr;
}

// True when every translation key lies within 1% of the first's length of the first (0.01 when it
// has no length), in every component.
bool translationConstant(qxTransformSource* source, int n)
{
    const qxVec3f* first = translationOf(source, 0);
    if (!first)
        return true;
    // Copied by value as the reference for all later keys. Comparing with the first key rather
    // than the previous one also catches a slow drift made of small steps.
    const qxVec3f base = *first;
    const float length = std::sqrt(base.x * base.x + base.y * base.y + base.z * base.z);
    // The tolerance scales with the distance from the origin. A first key of (3, 4, 0) has length
    // 5 and tolerance 0.05, so x = 3.04 still counts as constant and x = 3.06 does not.
    const float tolerance = length > 0 ? 0.01f * length : 0.01f;
    for (int i = 1; i < n; ++i)
        if (const qxVec3f* v = translationOf(source, i))
            if (std::fabs(v->x - base.x) > tolerance || std::fabs(v->y - base.y) > tolerance ||
                std::fabs(v->z - base.z) > tolerance)
                return false;
    return true;
}

// True when each component of each scale key is within 0.01 of 1: 1.005 passes and 0.98 fails.
// With no keys it is true as well.
bool scaleUnit(qxTransformSource* source, int n)
{
    for (int i = 0; i < n; ++i)
        if (const qxVec3f* v = scaleOf(source, i))
            if (std::fabs(v->x - 1) > 0.01f || std::fabs(v->y - 1) > 0.01f || std::fabs(v->z - 1) > 0.01f)
                return false;
    return true;
}

void removeTranslation(qxTransformSource* source)
{
    if (auto* s = qxTransformSequence1_5::dynamicCast(source))
        s->removeTranslationChannel();
    else if (auto* a = qxAnimationSequence::dynamicCast(source))
        a->removeTranslationChannel();
}

void removeScale(qxTransformSource* source)
{
    if (auto* s = qxTransformSequence1_5::dynamicCast(source))
        s->removeScaleChannel();
    else if (auto* a = qxAnimationSequence::dynamicCast(source))
        a->removeScaleChannel();
}
} // namespace

// Adds one track for each node record of the traversal, then trims channels that carry no motion.
// The name is set even when there is nothing to extract. It returns true on all paths, so the
// result doesn't tell whether tracks were added.
bool qxAnimation::extractFromCompileTraversal(qxCompileTraversal* traversal, const char* name)
{
    if (name)
        setName(name);
    if (!traversal || !traversal->_xformInfoList || !_trackList)
        return true;
    qxCompiledTransformList* records = traversal->_xformInfoList;
    // Counted beforehand to size the translation mask, which needs one bit for each track this
    // call adds.
    int nodes = 0;
    for (int i = 0; i < records->getCount(); ++i)
        if (records->get(i) && records->get(i)->_isNode)
            ++nodes;
    bool timed = false;
    for (int i = 0; i < records->getCount(); ++i)
    {
        qxCompiledTransform* record = records->get(i);
        if (!record || !record->_isNode)
            continue;
        qxSmartPointer<qxAnimationTrack> track;
        track.adopt(qxAnimationTrack::_instantiateFromPool(getMemoryPool()));
        if (!track)
            return true;
        track->setName(record->_name ? record->_name->c_str() : "");
        // Taken before the append, so it is the position of the new track and of its mask bit. It
        // differs from i as soon as a record that isn't a node has been skipped.
        const int index = _trackList->getCount();
        _trackList->append(track.get());
        if (!record->_source)
        {
            // The matrix list runs parallel to the records, not to the tracks, so it is read at i.
            Attrs::qxModelViewMatrixAttr* mvm = traversal->_mvmList && i < traversal->_mvmList->getCount()
                                                    ? traversal->_mvmList->get(i)
                                                    : nullptr;
            qxQuaternionf q;
            if (mvm)
                q.setMatrix(mvm->_m);
            // A node without a source has no keys, so the rotation of its matrix becomes the
            // track's constant.
            track->_constantQuaternion = qxVec4f(q.x, q.y, q.z, q.w);
            continue;
        }
        // Copied deeply because the channel removal below edits the source, and the traversal's
        // own data must stay as it is.
        qxSmartPointer<qxObject> copy = record->_source->createCopyRef(qxObject::kCopyDeep);
        auto* source = qxTransformSource::dynamicCast(copy.get());
        if (!source)
            continue;
        Utils::qxSetReference(track.get(), qxAnimationTrack::k_source, source);
        // Gathered before any channel is removed, so that the scale test and the timing below rest
        // on the source as it was copied.
        const SequenceFacts facts = factsOf(source);
        if (!facts.sequence)
            continue;
        if (facts.channels & qxTransformSequence::TRANSLATION)
        {
            if (translationConstant(source, facts.translations))
                removeTranslation(source);
            else
            {
                // Created at the first track that really moves. If none does, there is no mask and
                // all tracks read as not using their translation.
                if (!_useAnimationTransBoolArray)
                    if (qxBitMask* mask = makeOwned<qxBitMask>(this, k_useAnimationTransBoolArray))
                    {
                        mask->setBitCount((unsigned int)nodes);
                        mask->clearAll();
                    }
                // The mask may have existed before this call and be too short for the new track;
                // the flag is then not set.
                if (_useAnimationTransBoolArray && index < (int)_useAnimationTransBoolArray->_bitCount)
                    _useAnimationTransBoolArray->setBit((unsigned int)index);
            }
        }
        if ((facts.channels & qxTransformSequence::SCALE) && scaleUnit(source, facts.scales))
            removeScale(source);
        // The first key-frame source in record order sets the time offset, start and duration for
        // the whole animation. Later sources don't change them, even if they run longer.
        if (!timed)
        {
            timed = true;
            _keyFrameTimeOffset = facts.offset;
            _startTime = facts.firstTime;
            _duration = facts.duration;
        }
    }
    return true;
}

} // namespace Qon::Sg
