/*
 * Animates and draws a character node. Each traversal of a qxActor records the current matrices,
 * gets bone results from the animation system, has the hierarchy turn them into bone and blend
 * palettes, and draws the appearance while those palettes are pushed. The palettes belong either
 * to the animation system, where actors can share them, or to the actor itself; _actorCacheUsed
 * selects which and must be settled before a palette is fetched. A qxAppearance draws its skins
 * and graphs under named segment overrides, held in two parallel lists whose lower-case names are
 * sorted for binary search.
 */
#include "engine/sg/qxActor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxAnimationCombiner.h"
#include "engine/sg/qxAnimationModifier.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;

namespace
{
// A null name becomes the empty string. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string lowerCased(const char* name)
{
    std::string lower = name ? name : "";
    for (char& c : lower)
        c = (char)std::tolower((unsigned char)c);
    return lower;
}

// The number of indices valid in both override lists: 3 names with 2 graphs give 2, and a missing
// list gives 0.
int overridePairs(const qxAppearance* a)
{
    const int names = a->_segmentOverrideNameList ? a->_segmentOverrideNameList->getCount() : 0;
    const int graphs = a->_segmentOverrideGraphList ? a->_segmentOverrideGraphList->getCount() : 0;
    return std::min(names, graphs);
}

// Where a name stands in the sorted list: its index when found, else where it would go.
int sortedPlace(qxStringObjList* list, const char* name, bool& found)
{
    found = false;
    int lo = 0, hi = list ? list->getCount() : 0;
    // Searches the half-open range from lo to hi. Looking for "hip" in arm, head, leg tries head,
    // then leg, and ends with lo = 2, the place before leg. A null entry compares as the empty
    // string.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        qxStringObj* entry = list->get(mid);
        const int c = std::strcmp(entry ? entry->c_str() : "", name);
        if (c == 0)
        {
            found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

// ---- qxAppearance

static const qxVoidFunction appearanceThen[] = {
    &qxSkinList::dazRegister, &qxModelViewMatrixBoneSelectList::dazRegister, &qxStringObjList::dazRegister,
    &qxNodeList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxAppearance, ::Qon::Core::qxNamedObject, &qxAppearance::dazRegisterInitialize, nullptr,
                      appearanceThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAppearanceList, ::Qon::Core::qxObjectList, qxAppearance)

void qxAppearance::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAppearance, _skin, qxObjectRefMetaField),
        QX_FIELD(qxAppearance, _attachedSkins, qxObjectRefMetaField),
        QX_FIELD(qxAppearance, _attachedGraphs, qxObjectRefMetaField),
        QX_FIELD(qxAppearance, _segmentOverrideNameList, qxObjectRefMetaField),
        QX_FIELD(qxAppearance, _segmentOverrideGraphList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers are positions in the table above, so a field inserted there shifts those after
    // it and these calls must follow.
    Utils::qxRestrictReference(declared.field(0), qxSkin::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxSkinList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxModelViewMatrixBoneSelectList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(3), qxStringObjList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(4), qxNodeList::getClassTypeLazy(), true);
    declared.complete();
}

void qxAppearance::postFileRead()
{
    qxNamedObject::postFileRead();
    // Taken before either list is cut, so both loops aim at the same length. Removing from the end
    // keeps the remaining names and graphs paired; if one list is missing, the other is emptied.
    const int n = overridePairs(this);
    if (_segmentOverrideNameList)
        while (_segmentOverrideNameList->getCount() > n)
            _segmentOverrideNameList->remove(_segmentOverrideNameList->getCount() - 1);
    if (_segmentOverrideGraphList)
        while (_segmentOverrideGraphList->getCount() > n)
            _segmentOverrideGraphList->remove(_segmentOverrideGraphList->getCount() - 1);
}

// Does nothing when the list is absent. Duplicates are not filtered, so a skin attached twice is
// traversed twice.
void qxAppearance::attachSkin(qxSkin* skin)
{
    if (skin && _attachedSkins)
        _attachedSkins->append(skin);
}

void qxAppearance::attachGraph(qxModelViewMatrixBoneSelect* select)
{
    if (select && _attachedGraphs)
        _attachedGraphs->append(select);
}

bool qxAppearance::removeAttachedSkin(qxSkin* skin)
{
    bool removed = false;
    // Attaching allows duplicates, so removal repeats until the list no longer finds the skin; the
    // result is true if at least one entry went.
    while (_attachedSkins && skin && _attachedSkins->removeByValue(skin) == kSuccess)
        removed = true;
    return removed;
}

bool qxAppearance::removeAttachedGraph(qxModelViewMatrixBoneSelect* select)
{
    bool removed = false;
    while (_attachedGraphs && select && _attachedGraphs->removeByValue(select) == kSuccess)
        removed = true;
    return removed;
}

void qxAppearance::addSegmentOverride(const char* name, qxNode* graph)
{
    if (!_segmentOverrideNameList || !_segmentOverrideGraphList)
        return;
    const std::string lower = lowerCased(name);
    bool found = false;
    // The clamp keeps the index valid for both lists: with 5 names, 3 graphs and a sorted place of
    // 4, the pair goes in at 3.
    const int at = std::min(sortedPlace(_segmentOverrideNameList, lower.c_str(), found), overridePairs(this));
    qxSmartPointer<qxStringObj> text;
    text.adopt(qxStringObj::_instantiateFromPool(getMemoryPool()));
    // Leaving before the first insert keeps both lists unchanged, so a failed allocation cannot
    // put names and graphs out of step.
    if (!text)
        return;
    text->set(lower.c_str());
    _segmentOverrideNameList->insert(at, text.get());
    _segmentOverrideGraphList->insert(at, graph);
}

bool qxAppearance::removeSegmentOverride(const char* name)
{
    const std::string lower = lowerCased(name);
    bool found = false;
    const int at = sortedPlace(_segmentOverrideNameList, lower.c_str(), found);
    // A name beyond the paired length has no graph at its index and is treated as not found.
    if (!found || at >= overridePairs(this))
        return false;
    _segmentOverrideNameList->remove(at);
    _segmentOverrideGraphList->remove(at);
    return true;
}

int qxAppearance::getSegmentOverrideCount() const
{
    return _segmentOverrideNameList ? _segmentOverrideNameList->getCount() : 0;
}

QX_TRAVERSAL_RETURN qxAppearance::traverse(qxCommonTraversal* traversal)
{
    // The count is taken once and serves both the push and the pop loop, and both skip null names,
    // so each push has its matching pop.
    const int n = overridePairs(this);
    for (int i = 0; i < n; ++i)
        if (qxStringObj* name = _segmentOverrideNameList->get(i))
            traversal->pushSegmentOverride(name->c_str(), _segmentOverrideGraphList->get(i));
    // The overrides are already in force here and stay so for the attached skins and graphs. Only
    // the main skin's result is returned; those of the attachments are dropped.
    const QX_TRAVERSAL_RETURN result = _skin ? _skin->traverse(traversal) : QX_TRAVERSAL_CONTINUE;
    for (int i = 0; _attachedSkins && i < _attachedSkins->getCount(); ++i)
        if (qxSkin* skin = _attachedSkins->get(i))
            skin->traverse(traversal);
    for (int i = 0; _attachedGraphs && i < _attachedGraphs->getCount(); ++i)
        if (qxModelViewMatrixBoneSelect* graph = _attachedGraphs->get(i))
            traversal->dispatch(graph);
    // Popping waits until the attachments have been drawn, since they are subject to the overrides
    // as well.
    for (int i = 0; i < n; ++i)
        if (qxStringObj* name = _segmentOverrideNameList->get(i))
            traversal->popSegmentOverride(name->c_str());
    return result;
}

// ---- qxActor

static const qxVoidFunction actorThen[] = {&qxAppearance::dazRegister, &qxAnimationModifierList::dazRegister,
                                           nullptr};
QX_IMPLEMENT_SG_CLASS(qxActor, qxGroup, &qxActor::dazRegisterInitialize, nullptr, actorThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxActorList, ::Qon::Core::qxObjectList, qxActor)

void qxActor::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxActor, _animationSystem, qxObjectRefMetaField),
        QX_FIELD(qxActor, _boneMatrixCacheArray, qxMemoryRefMetaField),
        QX_FIELD(qxActor, _blendMatrixCacheArray, qxMemoryRefMetaField),
        QX_FIELD(qxActor, _appearance, qxObjectRefMetaField),
        QX_FIELD(qxActor, _animationDatabase, qxObjectRefMetaField),
        QX_FIELD(qxActor, _modifierList, qxObjectRefMetaField),
        QX_FIELD(qxActor, _transform, Math::qxMatrix44fMetaField),
        QX_FIELD(qxActor, _forceActorCacheUse, qxBoolMetaField),
        QX_FIELD(qxActor, _actorCacheUsed, qxBoolMetaField),
        QX_FIELD(qxActor, _mvmWhenTraversed, Math::qxMatrix44fMetaField),
        QX_FIELD(qxActor, _inverseViewWhenTraversed, Math::qxMatrix44fMetaField),
        QX_FIELD(qxActor, _update, qxBoolMetaField),
        QX_FIELD(qxActor, _render, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimationSystem::getClassTypeLazy(), false);
    qxDeclareAnimationBlock(declared.field(1), Math::qxMatrix44fMetaField::_MetaField);
    qxDeclareAnimationBlock(declared.field(2), Math::qxMatrix44fMetaField::_MetaField);
    Utils::qxRestrictReference(declared.field(3), qxAppearance::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(5), qxAnimationModifierList::getClassTypeLazy(), true);
    // Positions 6, 9 and 10 are _transform and the two matrices recorded during traversal.
    for (int i : {6, 9, 10})
        declared.as<Math::qxMatrix44fMetaField>(i)->setDefault(qxMatrix44f::identityMatrix);
    // Fields 11 and 12, _update and _render, default to true, so an actor both animates and draws
    // unless told otherwise.
    declared.as<qxBoolMetaField>(11)->setDefault(true);
    declared.as<qxBoolMetaField>(12)->setDefault(true);
    // Covers the fields from _forceActorCacheUse to _render; _transform, at 6, is left out and
    // keeps its persistence setting.
    for (int i : {7, 8, 9, 10, 11, 12})
        declared.field(i)->_persistent = false;
    declared.complete();
}

int qxActor::getBoneCount() const
{
    return _animationSystem ? _animationSystem->getBoneCount() : 0;
}

int qxActor::getJointCount() const
{
    return _animationSystem && _animationSystem->_animHierarchy
               ? _animationSystem->_animHierarchy->getJointCount()
               : 0;
}

bool qxActor::sizeOwnPalettes()
{
    // Room for at least one bone matrix is requested even when the system has no bones or is
    // missing.
    const int bones = std::max(getBoneCount(), 1);
    const int joints = getJointCount();
    // Blocks grow but are not shrunk here: one holding 40 matrices is reused for 25 bones and
    // reallocated for 60. A failure is reported so that traverse can return to the system's
    // palette.
    if (qxAnimationBlockCount(_boneMatrixCacheArray, sizeof(qxMatrix44f)) < bones &&
        !qxAllocateAnimationBlock(this, k_boneMatrixCacheArray, (unsigned int)bones, sizeof(qxMatrix44f)))
        return false;
    if (joints > 0 && qxAnimationBlockCount(_blendMatrixCacheArray, sizeof(qxMatrix44f)) < joints &&
        !qxAllocateAnimationBlock(this, k_blendMatrixCacheArray, (unsigned int)joints, sizeof(qxMatrix44f)))
        return false;
    return true;
}

qxMatrix44f* qxActor::getBoneMatrixCacheArray() const
{
    // Both palette getters follow the same flag, so bone and blend matrices come from the same
    // owner. A pointer fetched before the flag changes may belong to the other one.
    if (_actorCacheUsed)
        return reinterpret_cast<qxMatrix44f*>(_boneMatrixCacheArray);
    return _animationSystem ? _animationSystem->getBoneMatrixArray() : nullptr;
}

qxMatrix44f* qxActor::getBlendMatrixCacheArray() const
{
    if (_actorCacheUsed)
        return reinterpret_cast<qxMatrix44f*>(_blendMatrixCacheArray);
    return _animationSystem ? _animationSystem->getBlendMatrixArray() : nullptr;
}

void qxActor::pushMatrixPalettes(qxCommonTraversal* traversal)
{
    traversal->pushBoneMatrixPalette(getBoneMatrixCacheArray(), getBoneCount());
    // The count is forced to 0 when there is no blend array, so a null palette is not announced
    // with a joint count.
    traversal->pushBlendMatrixPalette(getBlendMatrixCacheArray(),
                                      getBlendMatrixCacheArray() ? getJointCount() : 0);
}

void qxActor::popMatrixPalettes(qxCommonTraversal* traversal)
{
    // Reverse order of pushMatrixPalettes.
    traversal->popBlendMatrixPalette();
    traversal->popBoneMatrixPalette();
}

const qxMatrix44f* qxActor::updateAnimationSystem(qxCommonTraversal* traversal)
{
    return _animationSystem ? _animationSystem->update(traversal, this) : nullptr;
}

void qxActor::updateAnimationHierarchy(qxCommonTraversal* traversal, const qxMatrix44f* boneResults)
{
    // Null bone results, which updateAnimationSystem also gives for an actor without a system, end
    // the update here and leave the palettes as they were.
    if (!_animationSystem || !_animationSystem->_animHierarchy || !boneResults)
        return;
    // Only the shared palette can be skipped as already done; an actor with its own palettes has
    // to run the hierarchy for itself, because another actor's run did not fill them.
    if (!_actorCacheUsed)
    {
        // An actor sharing the combiner already ran the skeleton for this result.
        if (_animationSystem->getHierarchyUpdated())
            return;
        _animationSystem->setHierarchyUpdated(true);
    }
    qxMatrix44f* bones = getBoneMatrixCacheArray();
    if (!bones)
        return;
    _animationSystem->_animHierarchy->update(traversal, this, boneResults, bones, getBlendMatrixCacheArray(),
                                             _modifierList);
}

void qxActor::updateAnimation(qxCommonTraversal* traversal)
{
    updateAnimationHierarchy(traversal, updateAnimationSystem(traversal));
}

QX_TRAVERSAL_RETURN qxActor::render(qxCommonTraversal* traversal)
{
    pushMatrixPalettes(traversal);
    // The palettes are pushed and popped even without an appearance, so the traversal's stacks
    // stay balanced on both paths.
    const QX_TRAVERSAL_RETURN result = _appearance ? _appearance->traverse(traversal) : QX_TRAVERSAL_CONTINUE;
    popMatrixPalettes(traversal);
    return result;
}

QX_TRAVERSAL_RETURN qxActor::traverse(qxCommonTraversal* traversal)
{
    if (!traversal)
        return QX_TRAVERSAL_CONTINUE;
    // With _update off, the recorded matrices, the choice of palette and the last pose all stay as
    // they were, and render draws that pose again.
    if (_update)
    {
        auto* top = static_cast<Attrs::qxModelViewMatrixAttr*>(
            traversal->_attrStack->getTop(Attrs::qxModelViewMatrixAttr::getClassTypeSafe()));
        // With no model-view attribute on the stack, the actor is placed as if the matrix were
        // identity.
        _mvmWhenTraversed = top ? top->_m : qxMatrix44f::identityMatrix;
        _inverseViewWhenTraversed = traversal->getViewMatrixInverse();
        // The hierarchy update is given this actor's modifiers; writing their result into the
        // system's palette would show it on other actors sharing that system, so having any
        // modifier calls for own palettes.
        _actorCacheUsed = (_modifierList && _modifierList->getCount() > 0) || _forceActorCacheUse;
        // Must come before the palette is fetched below: if sizing fails, clearing the flag makes
        // the getters return the system's arrays instead of blocks that are too small.
        if (_actorCacheUsed && !sizeOwnPalettes())
            _actorCacheUsed = false;
        // The system's palette must hold bone 0 even before a hierarchy is configured.
        if (qxMatrix44f* bones = getBoneMatrixCacheArray(); bones && getBoneCount() > 0)
            bones[0].multiply(_transform, _mvmWhenTraversed);
        // By now bone 0 holds _transform combined with the model-view matrix, so the hierarchy
        // update receives a palette that already contains the actor's placement.
        updateAnimation(traversal);
    }
    // Animation has run by this point, so an actor with _render off keeps its pose up to date
    // without being drawn.
    return _render ? render(traversal) : QX_TRAVERSAL_CONTINUE;
}

// Neither cast is checked, so this may be called only with a qxActor and a traversal that really
// is a qxCommonTraversal.
QX_TRAVERSAL_RETURN qxCommonTraverseActor(qxTraversal* traversal, qxObject* node)
{
    return static_cast<qxActor*>(node)->traverse(static_cast<qxCommonTraversal*>(traversal));
}

// Actors contribute nothing here; returning continue lets the traversal go on past them.
QX_TRAVERSAL_RETURN qxCompileTraverseActor(qxTraversal*, qxObject*)
{
    return QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::Sg
