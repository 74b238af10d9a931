/*
 * Compiles the children of a group into one flat attribute list, then patches that list in place
 * for later draws. compile runs a qxCompileTraversal over the children, flattens its display list
 * into _compiledList and records which slots hold default state, model-view templates and blend
 * palettes. traverse compiles on demand and writes the current draw's attributes into those slots,
 * and qxCommonTraverseCompiledGraph hands the list to the sorter. The recorded slots are plain
 * indices, so after recording, entries may be replaced but not inserted or removed. A failure
 * stays in _lastCompileResult and keeps traverse from retrying until reset.
 */
#include "engine/sg/qxCompiledGraph.h"

#include <algorithm>
#include <initializer_list>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBlendListRecord.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxModelViewMatrixAttr;

namespace
{
// Empties a list of plain values or uncounted pointers.
void emptyList(qxDataList* list)
{
    if (list)
        list->remove(0, list->getCount(), list->getElementSize());
}
} // namespace

// One setting shared by all graphs; it stays true until a userConstruct call reads another value
// from the registry.
bool qxCompiledGraph::_generateBound = true;

QX_IMPLEMENT_SG_CLASS(qxCompiledGraph, qxGroup, &qxCompiledGraph::dazRegisterInitialize, nullptr, nullptr)

qxMetaEnum* qxCompiledGraph::getqxCompileErrorMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    // Names and values pair up by position and must follow the qxCompileError enum. The 6 passed
    // below is the number of entries, so a new error code changes both arrays and that count.
    static const char* const names[] = {"kNone",
                                        "kNothingToCompile",
                                        "kVertexBlendMatrixListUnknownMatrixObject",
                                        "kShaderEncountered",
                                        "kNoOutputGenerated",
                                        "kSkinGraphEncountered"};
    static const int values[] = {0, 1, 2, 3, 4, 5};
    return qxMetaEnum::getOrCreate(&meta, "qxCompileError", names, values, 6);
}

qxMetaEnum* qxCompiledGraph::getPriorStateUsageMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"kNotUsed", "kUsed", "kUsedAndRestored"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "PriorStateUsage", names, values, 3);
}

void qxCompiledGraph::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCompiledGraph, _compiledList, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _srcMvmAttrIdx, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _destMvmAttrPtr, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _instMvmAttrPtr, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _bRecList, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _priorStateUsage, qxEnumMetaField),
        QX_FIELD(qxCompiledGraph, _destRestoreAttrPtr, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _restoreAttrs, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _dupDefaultAttrs, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _mvmList, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _xformInfoList, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _moCount, qxIntMetaField),
        QX_FIELD(qxCompiledGraph, _lastCompileResult, qxEnumMetaField),
        QX_FIELD(qxCompiledGraph, _matOptStateAttr, qxObjectRefMetaField),
        QX_FIELD(qxCompiledGraph, _environmentShader2List, qxObjectRefMetaField),
    };
    // Entry i is the list class for field i above, so both arrays must keep the same order. The
    // null entries are the two enums, the integer _moCount and _matOptStateAttr, which is
    // restricted on its own below.
    qxMetaObject* created[] = {Attrs::qxNonRefCountedAttrList::getClassTypeSafe(),
                               qxIntList::getClassTypeSafe(),
                               qxIntList::getClassTypeSafe(),
                               Attrs::qxNonRefCountedAttrList::getClassTypeSafe(),
                               qxBlendListRecordList::getClassTypeSafe(),
                               nullptr,
                               qxIntList::getClassTypeSafe(),
                               Attrs::qxNonRefCountedAttrList::getClassTypeSafe(),
                               Attrs::qxAttrList::getClassTypeSafe(),
                               Attrs::qxModelViewMatrixAttrList::getClassTypeSafe(),
                               qxCompiledTransformList::getClassTypeSafe(),
                               nullptr,
                               nullptr,
                               nullptr,
                               qxEnvironmentMapShader2List::getClassTypeSafe()};
    Attrs::qxMatrixOptStateAttr::getClassTypeSafe();
    qxFieldDeclarations declared(_Meta, fields);
    for (int i = 0; i < 15; ++i)
    {
        if (created[i])
            Utils::qxRestrictReference(declared.field(i), created[i], true);
        // Everything but the use of prior state is rebuilt by compiling.
        declared.field(i)->_persistent = i == 5;
    }
    // The numbers are positions in the fields table: 5 is _priorStateUsage, 12 is
    // _lastCompileResult and 13 is _matOptStateAttr. A field inserted earlier shifts them, as well
    // as the test for 5 and the count of 15 in the loop.
    declared.as<qxEnumMetaField>(5)->_getMetaEnumFunction = &getPriorStateUsageMetaEnum;
    declared.as<qxEnumMetaField>(5)->setDefault(kUsedAndRestored);
    declared.as<qxEnumMetaField>(12)->_getMetaEnumFunction = &getqxCompileErrorMetaEnum;
    Utils::qxRestrictReference(declared.field(13), Attrs::qxMatrixOptStateAttr::getClassTypeSafe(), false);
    declared.complete();
}

void qxCompiledGraph::userConstruct()
{
    qxGroup::userConstruct();
    if (DazCore && DazCore->_registry)
    {
        bool generate = _generateBound;
        // The current shared value is passed as the default, so without a registry entry the
        // setting keeps what it had. It is read again for each graph constructed, and the result
        // applies to graphs that already exist too.
        DazCore->_registry->getValue(4, "generateCompileGraphBounds", generate, _generateBound, true);
        _generateBound = generate;
    }
}

void qxCompiledGraph::userRelease()
{
    // This reads the graph's list fields, so it runs before the base class releases its part.
    freeResources();
    qxGroup::userRelease();
}

// Lets go of the templates, transform records, blend records, copied defaults and the compile
// walk. _compiledList is not emptied here and may still point at these objects, so a graph that
// stays in use needs reset, which calls this and then clears the remaining lists.
void qxCompiledGraph::freeResources()
{
    if (_mvmList)
        _mvmList->removeAll();
    if (_xformInfoList)
        _xformInfoList->removeAll();
    if (_bRecList)
        _bRecList->removeAll();
    if (_destRestoreAttrPtr)
        emptyList(_destRestoreAttrPtr);
    if (_dupDefaultAttrs)
        _dupDefaultAttrs->removeAll();
    if (_compiler)
    {
        // Clearing the pointer after the release keeps a second call, such as reset followed by
        // userRelease, from releasing the walk twice.
        _compiler->release();
        _compiler = nullptr;
    }
}

void qxCompiledGraph::reset()
{
    qxGroup::reset();
    freeResources();
    // These lists hold uncounted pointers, some of them to objects freeResources has just let go,
    // so they are emptied without touching what they point to.
    for (qxNonRefCountedObjectList* list : {static_cast<qxNonRefCountedObjectList*>(_restoreAttrs),
                                            static_cast<qxNonRefCountedObjectList*>(_instMvmAttrPtr),
                                            static_cast<qxNonRefCountedObjectList*>(_compiledList)})
        if (list)
            emptyList(list);
    if (_srcMvmAttrIdx)
        emptyList(_srcMvmAttrIdx);
    if (_destMvmAttrPtr)
        emptyList(_destMvmAttrPtr);
    if (_environmentShader2List)
        _environmentShader2List->removeAll();
    _moCount = 0;
    _lastCompileResult = kNone;
}

bool qxCompiledGraph::compiled() const
{
    // A non-empty list is the only mark of a finished compile. A graph that failed and one that
    // was never compiled both give false here; _lastCompileResult tells them apart.
    return _compiledList && _compiledList->getCount() > 0;
}

namespace
{
qxAttr* slot(Attrs::qxNonRefCountedAttrList* list, int i)
{
    return list->get(i);
}

// Overwrites one entry without any reference counting or range check: the index must already be in
// the list, and something else must keep the attribute alive. The count does not change, so
// recorded slots stay valid.
void setSlot(Attrs::qxNonRefCountedAttrList* list, int i, qxAttr* attr)
{
    list->getArray()[i] = attr;
}

// Compares the class itself, so an object of a derived class does not match, and neither does a
// null object or class.
bool isExactly(const qxObject* object, qxMetaObject* meta)
{
    return object && meta && object->getMeta() == meta;
}
} // namespace

qxCompiledGraph::qxCompileError qxCompiledGraph::compile(Gfx::qxVisualContext* context)
{
    // A repeated compile starts from empty lists. Otherwise the concatenate calls below would put
    // the new templates behind the old ones, and the indices recorded by processMvms would point
    // at the wrong records.
    if (compiled())
        reset();
    auto fail = [this](qxCompileError e)
    {
        _lastCompileResult = e;
        return e;
    };
    qxCompileTraversal* ct = qxCompileTraversal::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool());
    if (!ct)
        return fail(kNoOutputGenerated);
    // The compiled list may name attributes from the walk's pools: the walk is kept until reset.
    if (_compiler)
        _compiler->release();
    _compiler = ct;
    ct->setVisualContext(context);
    if (ct->_matrixOptimization)
    {
        // The graph keeps its own copy of the walk's matrix optimization state; convertVbmlas
        // later puts it in the slots that hold an attribute of that class.
        qxSmartPointer<qxObject> copy = ct->_matrixOptimization->createCopyRef(qxObject::kCopyShallow);
        Utils::qxSetReference(this, k_matOptStateAttr, copy.get());
    }
    if (getChildCount() == 0)
        return fail(kNothingToCompile);

    // The children are walked under a plain temporary group rather than under this graph, so the
    // function registered for compiled graphs is not run for the graph being compiled.
    qxSmartPointer<qxGroup> temporary;
    temporary.adopt(qxGroup::_instantiateFromPool(nullptr));
    if (!temporary)
        return fail(kNoOutputGenerated);
    for (int i = 0; i < getChildCount(); ++i)
        temporary->appendChild(getChild(i));
    // With the view at identity, the recorded matrices are relative to the graph and not to the
    // camera of the draw that happened to compile it. traverse brings in the real placement
    // through record 0.
    Math::qxMatrix44f identity;
    ct->setViewMatrix(&identity);
    ct->apply(temporary.get());
    Attrs::qxDisplayListAttr* output = ct->getOutput();
    // The children are taken back out before the temporary group goes away. Removing from the end
    // leaves the remaining indices unchanged.
    while (temporary->getChildCount() > 0)
        temporary->removeChild(temporary->getChildCount() - 1);
    temporary = nullptr;

    // Checked before anything is appended, so _compiledList stays empty. The stored result makes
    // later draws walk the children as an ordinary group.
    if (ct->_containsShader)
        return fail(kShaderEncountered);
    appendDisplayListAttr(output);
    if (!compiled())
        return fail(kNoOutputGenerated);

    // Templates and transform records are copied over together and in the same order, so index k
    // names the same transform in both lists and in the walk's own lists.
    _mvmList->concatenate(ct->_mvmList);
    _xformInfoList->concatenate(ct->_xformInfoList);
    _moCount = ct->_moList ? ct->_moList->getCount() : 0;
    if (_environmentShader2List && ct->_environmentShader2List)
        _environmentShader2List->concatenate(ct->_environmentShader2List);
    // A bound the graph already has is kept; the compiled one only fills a gap.
    if (_generateBound && ct->_bound && !_bound)
    {
        qxSmartPointer<qxObject> box = ct->_bound->createCopyRef(qxObject::kCopyShallow);
        Utils::qxSetReference(this, k_bound, box.get());
    }
    // The order matters: processDefaultAttrs may remove entries and shift all later slots, so it
    // runs before the other two record theirs. convertVbmlas only replaces entries, which leaves
    // the slots found by processMvms correct.
    processDefaultAttrs(ct);
    processMvms(ct);
    const qxCompileError r = convertVbmlas(ct);
    _lastCompileResult = r;
    if (r != kNone)
    {
        // reset sets _lastCompileResult back to kNone, so the error is stored again afterwards.
        // Without that, the next traverse would take the graph for a fresh one and compile it
        // again.
        reset();
        _lastCompileResult = r;
    }
    return r;
}

// Flattens nested display lists depth first and keeps the drawing order: A, a list of B and C,
// then D becomes A, B, C, D. Null entries are dropped. A null list or one without contents adds
// nothing, which compile then reports as kNoOutputGenerated.
void qxCompiledGraph::appendDisplayListAttr(Attrs::qxDisplayListAttr* list)
{
    if (!list || !list->getContents())
        return;
    Attrs::qxNonRefCountedAttrList* contents = list->getContents();
    for (int i = 0; i < contents->getCount(); ++i)
    {
        qxAttr* a = contents->get(i);
        if (Attrs::qxDisplayListAttr* nested = Attrs::qxDisplayListAttr::dynamicCast(a))
            appendDisplayListAttr(nested);
        else if (a)
            _compiledList->append(a);
    }
}

// Decides what happens to entries that are the very default objects of the walk's attribute stack.
// Take A, d1, B, d2, d3, where the d entries are defaults: kNotUsed leaves A, B; kUsed leaves A,
// d1, B; kUsedAndRestored keeps all five, so the trailing defaults put back the state in force
// before the graph.
void qxCompiledGraph::processDefaultAttrs(qxCompileTraversal* ct)
{
    Attrs::qxAttrList* defaults = ct && ct->_attrStack ? ct->_attrStack->_attrDefaults : nullptr;
    if (!defaults)
        return;
    auto isDefault = [defaults](qxAttr* a) { return a && defaults->find(static_cast<qxObject*>(a)) >= 0; };
    if (_priorStateUsage == kNotUsed)
    {
        // Going backwards means a removal does not shift the entries still to be tested.
        for (int i = _compiledList->getCount() - 1; i >= 0; --i)
            if (isDefault(slot(_compiledList, i)))
                _compiledList->remove(i);
        return;
    }
    if (_priorStateUsage == kUsed)
        while (_compiledList->getCount() > 0 && isDefault(slot(_compiledList, _compiledList->getCount() - 1)))
            _compiledList->remove(_compiledList->getCount() - 1);
    for (int i = 0; i < _compiledList->getCount(); ++i)
    {
        qxAttr* d = slot(_compiledList, i);
        if (!isDefault(d))
            continue;
        _destRestoreAttrPtr->append(i);
        qxAttr* standIn = nullptr;
        // Defaults of the same class with alike contents share one copy. Light state is left out
        // of the sharing, so each of its slots gets a copy of its own.
        if (!isExactly(d, Attrs::qxLightStateAttr::_Meta))
            for (int k = 0; k < _dupDefaultAttrs->getCount() && !standIn; ++k)
            {
                auto* candidate = static_cast<qxAttr*>(_dupDefaultAttrs->get(k));
                if (candidate->getMeta() == d->getMeta() && candidate->isAlikeShallow(d))
                    standIn = candidate;
            }
        if (!standIn)
        {
            qxSmartPointer<qxObject> copy = d->createCopyRef(qxObject::kCopyShallow);
            if (!copy)
                continue;
            standIn = static_cast<qxAttr*>(copy.get());
            // _dupDefaultAttrs keeps the copy alive after the local smart pointer ends;
            // _compiledList and _restoreAttrs hold only uncounted pointers to it.
            _dupDefaultAttrs->append(standIn);
        }
        setSlot(_compiledList, i, standIn);
        _restoreAttrs->append(standIn);
    }
}

// Finds the templates in the compiled list by pointer and stores one pair of record index and slot
// per occurrence. If template 2 sits in slots 5 and 9, the pairs are (2, 5) and (2, 9), and
// traverse fills both slots from record 2.
void qxCompiledGraph::processMvms(qxCompileTraversal* ct)
{
    for (int k = 0; k < ct->_mvmList->getCount(); ++k)
    {
        qxObject* placeholder = ct->_mvmList->get(k);
        for (int i = 0; i < _compiledList->getCount(); ++i)
            if (slot(_compiledList, i) == placeholder)
            {
                _srcMvmAttrIdx->append(k);
                _destMvmAttrPtr->append(i);
            }
    }
}

qxCompiledGraph::qxCompileError qxCompiledGraph::convertVbmlas(qxCompileTraversal* ct)
{
    for (int i = 0; i < _compiledList->getCount(); ++i)
    {
        qxAttr* a = slot(_compiledList, i);
        if (auto* list = Attrs::qxVertexBlendMatrixListAttr::dynamicCast(a))
        {
            // The list's matrix objects become indices into the matrix objects the walk met,
            // which each draw fills anew.
            qxSmartPointer<Attrs::qxBlendMatrixPaletteAttr> palette;
            palette.adopt(Attrs::qxBlendMatrixPaletteAttr::_instantiateFromPool(nullptr));
            if (!palette)
                return kNoOutputGenerated;
            const int n = std::max(list->getMatrixCount(), 0);
            palette->configureWithoutCache((unsigned int)n);
            for (int j = 0; j < n && j < (int)palette->_currentMatrixCount; ++j)
            {
                // The position in the walk's matrix object list becomes the palette index, which
                // works because traverse allocates _moCount objects in that same numbering. An
                // object that is not found gets index 0.
                const int at = ct && ct->_moList ? ct->_moList->find(list->getMatrixPointer(j)) : -1;
                palette->getMatrixIndices()[j] = at >= 0 ? (unsigned int)at : 0u;
            }
            // The record takes a counted reference to the palette. It is needed because the local
            // smart pointer ends with this iteration and the slot written next holds an uncounted
            // pointer.
            if (!addBlendRecord(palette.get(), i))
                return kNoOutputGenerated;
            setSlot(_compiledList, i, palette.get());
        }
        else if (auto* palette = Attrs::qxBlendMatrixPaletteAttr::dynamicCast(a))
        {
            if (!addBlendRecord(palette, i))
                return kNoOutputGenerated;
        }
        else if (isExactly(a, Attrs::qxMatrixOptStateAttr::_Meta) && _matOptStateAttr)
            setSlot(_compiledList, i, _matOptStateAttr);
    }
    return kNone;
}

// The record remembers both the palette and its slot, since each draw overwrites the slot with
// finished matrices and the palette would otherwise be lost after the first one.
bool qxCompiledGraph::addBlendRecord(Attrs::qxBlendMatrixPaletteAttr* palette, int at)
{
    qxSmartPointer<qxBlendListRecord> record;
    record.adopt(qxBlendListRecord::_instantiateFromPool(nullptr));
    if (!record || !_bRecList)
        return false;
    Utils::qxSetReference(record.get(), qxBlendListRecord::k_attr, palette);
    record->_slot = at;
    _bRecList->append(record.get());
    return true;
}

// Turns each recorded palette into matrices for the current draw. The palette supplies the
// indices, and the matrices come either from the traversal's blend palette or from the matrix
// objects that traverse has just filled. A record without a palette or with a slot outside the
// list is skipped.
void qxCompiledGraph::fillBlendMatrices(qxCommonTraversal* t, bool fromPalette)
{
    for (int r = 0; _bRecList && r < _bRecList->getCount(); ++r)
    {
        qxBlendListRecord* record = _bRecList->get(r);
        auto* palette = record ? Attrs::qxBlendMatrixPaletteAttr::dynamicCast(record->_attr) : nullptr;
        if (!palette || record->_slot < 0 || record->_slot >= _compiledList->getCount())
            continue;
        auto* matrices = t->allocateAttrFromPool<Attrs::qxBlendMatricesAttr>();
        if (!matrices)
            continue;
        matrices->configure(palette->_currentMatrixCount);
        // A pooled attribute keeps the matrices of its last use: indices the palette or list
        // lacks blend by the identity.
        for (unsigned int i = 0; i < matrices->_currentMatrixCount && matrices->getMatrices(); ++i)
            matrices->getMatrices()[i] = Math::qxMatrix44f::identityMatrix;
        // A negative palette length is raised to 0 before the cast; -1 would otherwise become
        // 4294967295 entries.
        if (fromPalette)
            palette->setMatricesUsingPalette(
                t->getCurrentBlendMatrixPalette(),
                (unsigned int)std::max(t->getCurrentBlendMatrixPaletteLength(), 0), matrices);
        else
            palette->setMatricesUsingList(t->_matrixObjectList, matrices);
        setSlot(_compiledList, record->_slot, matrices);
    }
}

qxCompiledGraph::qxCompileError qxCompiledGraph::traverse(qxCommonTraversal* t)
{
    // A stored failure is returned at once, so a graph that cannot be compiled does not pay for a
    // new attempt on every draw.
    if (_lastCompileResult != kNone)
        return (qxCompileError)_lastCompileResult;
    if (!compiled())
    {
        const qxCompileError r = compile(t->getVisualContext());
        if (r != kNone)
            return r;
    }
    const Math::qxMatrix44f m0 = t->getTopMatrix();
    const long long time = t->getTimeAsLong();
    // Instances from the previous draw are dropped first. The loops below append one instance per
    // record, so that entry k belongs to record k and a parent index can be used directly.
    emptyList(_instMvmAttrPtr);

    // The state in force where the graph is drawn stands in for the defaults of the list.
    for (int i = 0; i < _restoreAttrs->getCount() && i < _destRestoreAttrPtr->getCount(); ++i)
    {
        qxAttr* a = _restoreAttrs->get(i);
        if (isExactly(a, Attrs::qxLightStateAttr::_Meta))
            continue;
        // The stored copy serves to look up the stack of its attribute class; the top of that
        // stack, or its default, goes into the slot. Light state is skipped above, so its slot
        // keeps the copy made by compile.
        const int handle = t->getAttrStackManager()->getAttrHandleSafe(a);
        qxAttrStack* stack = handle >= 0 ? t->getAttrStackManager()->getStack(handle) : nullptr;
        if (qxAttr* current = stack ? stack->getTopOrDefault() : nullptr)
            setSlot(_compiledList, _destRestoreAttrPtr->get(i), current);
    }

    // Environment maps compiled into the list follow the camera of this draw.
    for (int i = 0; _environmentShader2List && i < _environmentShader2List->getCount(); ++i)
        if (qxEnvironmentMapShader2* shader = _environmentShader2List->get(i))
            shader->update(t);

    // Skinned drawing: the records take their placement from the bone palette, the blend
    // records their matrices from the blend palette.
    if (Math::qxMatrix44f* bones = t->getCurrentBoneMatrixPalette())
    {
        const int length = t->getCurrentBoneMatrixPaletteLength();
        // Index 0 is excluded because bones[0] is already the base of every placement. A negative
        // length means the upper limit is not checked.
        auto inPalette = [length](int b) { return b > 0 && (length < 0 || b < length); };
        for (int k = 0; k < _xformInfoList->getCount(); ++k)
        {
            qxCompiledTransform* record = _xformInfoList->get(k);
            auto* instance = t->allocateAttrFromPool<qxModelViewMatrixAttr>();
            if (!instance)
                return kNoOutputGenerated;
            // A bone select's record names its bone by its parent index, as the select does
            // when drawn uncompiled.
            int bone = record ? record->_boneIndex : -1;
            // An explicit bone index wins over the parent index. With _boneIndex -1, _parentIdx 3
            // and a length of 20, the placement is bones[3] combined with bones[0]; with no usable
            // bone it is bones[0] alone.
            if (record && bone < 0 && record->_parentIdx > 0)
                bone = record->_parentIdx;
            Math::qxMatrix44f m = bones[0];
            if (inPalette(bone))
                m.multiply(bones[bone], bones[0]);
            instance->setMatrix(m);
            _instMvmAttrPtr->append(instance);
            for (int s = 0; s < _srcMvmAttrIdx->getCount(); ++s)
                if (_srcMvmAttrIdx->get(s) == k)
                    setSlot(_compiledList, _destMvmAttrPtr->get(s), instance);
        }
        // The skinned path ends here: neither the templates nor the traversal's matrix objects are
        // used for it.
        fillBlendMatrices(t, true);
        return kNone;
    }

    if (t->_matrixObjectList)
    {
        // The objects are allocated anew for this draw, one per matrix object met while compiling,
        // so that _moIdx and the converted palette indices can address them by position.
        emptyList(t->_matrixObjectList);
        for (int i = 0; i < _moCount; ++i)
            t->_matrixObjectList->append(t->allocateMatrixObject());
    }
    // Parents are resolved from instances already appended, so a record must come after its
    // parent. For record 3 with parent 1, the result is template 3 times instance 1, and instance
    // 1 already contains the placement of its own ancestors.
    for (int k = 0; k < _xformInfoList->getCount() && k < _mvmList->getCount(); ++k)
    {
        qxCompiledTransform* record = _xformInfoList->get(k);
        qxModelViewMatrixAttr* tmpl = _mvmList->get(k);
        auto* instance = t->allocateAttrFromPool<qxModelViewMatrixAttr>();
        if (!instance)
            return kNoOutputGenerated;
        // Record 0 is the root and takes the matrix in force where the graph is drawn. Everything
        // below it inherits that placement, which is why one compiled list can be drawn in several
        // places.
        if (k == 0)
            instance->setMatrix(m0);
        else
        {
            // An animated source writes its matrix for the current time straight into the
            // template. A transform without a source keeps the matrix it was compiled with.
            if (record->_source)
                record->_source->getMatrix(tmpl->_m, time);
            // Without a usable parent index the local matrix stands as the final one.
            Math::qxMatrix44f m = tmpl->_m;
            if (record->_parentIdx >= 0 && record->_parentIdx < _instMvmAttrPtr->getCount())
                cmultiply(&m, tmpl->_m,
                          static_cast<qxModelViewMatrixAttr*>(_instMvmAttrPtr->get(record->_parentIdx))->_m);
            instance->setMatrix(m);
            if (record->_invJoint && record->_moIdx >= 0 && record->_moIdx < t->_matrixObjectList->getCount())
                cmultiply(&t->_matrixObjectList->get(record->_moIdx)->_m, *record->_invJoint, m);
        }
        _instMvmAttrPtr->append(instance);
        for (int s = 0; s < _srcMvmAttrIdx->getCount(); ++s)
            if (_srcMvmAttrIdx->get(s) == k)
                setSlot(_compiledList, _destMvmAttrPtr->get(s), instance);
    }
    // Runs after the loop because the matrix objects it reads are filled there.
    fillBlendMatrices(t, false);
    return kNone;
}

QX_TRAVERSAL_RETURN qxCommonTraverseCompiledGraph(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* g = static_cast<qxCompiledGraph*>(node);
    // The sorter's open display list is closed before the compiled attributes are added, and also
    // when the switch below ends up drawing the children the ordinary way.
    t->getSorter()->closeDisplayList(t->getAttrStackManager());
    switch (g->traverse(t))
    {
    case qxCompiledGraph::kNone:
        t->getSorter()->appendAttrs(reinterpret_cast<const qxAttr* const*>(g->_compiledList->getArray()),
                                    g->_compiledList->getCount());
        return QX_TRAVERSAL_CONTINUE;
    // With nothing to compile or no output, nothing is drawn for this graph, but the traversal
    // goes on.
    case qxCompiledGraph::kNothingToCompile:
    case qxCompiledGraph::kNoOutputGenerated:
        return QX_TRAVERSAL_CONTINUE;
    // Other failures, such as a shader in the subtree, fall back to walking the children as a
    // normal group. Results other than a stop are turned into continue.
    default:
    {
        QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
        return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
    }
    }
}

} // namespace Qon::Sg
