/*
 * Blends morph targets into geometry in two ways. In the first, a base holds the rest vertices and
 * the target lists, an instance keeps its own vertex array, and each update compares the current
 * weights with those of the last rebuild and rewrites the vertices of the targets concerned. In
 * the second, the instance filters its weights and passes the active ones to morph data, without
 * touching vertices here. The traversal functions at the end drive both: they update a visible
 * node for the current time and then traverse it as ordinary geometry. Index and displacement
 * lists are parallel, so whatever reorders one must reorder the other.
 */
#include "engine/sg/qxMorphInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxMorphAttr.h"
#include "engine/attrs/qxShadeModelAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCommonTraverse.h"
#include "engine/sg/qxMorphSequence.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Gfx::qxVertexArray;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec3fList;
using Math::qxVec3fListList;

namespace
{

// The flag of a vertex array whose vertices change from frame to frame.
constexpr unsigned int kMorphedVertices = 4;
// Weights at or below this magnitude take no part in a morphed geometry.
constexpr float kActiveWeight = 5e-7f;

// A null list counts as empty, which lets the loops below run over lists a base or instance does
// not have.
int morphCount(const qxDataList* list)
{
    return list ? list->getCount() : 0;
}

// Gives null for a null list or an index outside it as well as for an empty slot, so callers need
// a single test.
template <class List> auto* morphEntry(List* lists, int i)
{
    return lists && i >= 0 && i < lists->getCount() ? lists->get(i) : nullptr;
}

// A new list of n zero entries of a list class.
template <class List> qxSmartPointer<List> zeroList(int n)
{
    qxSmartPointer<List> list;
    list.adopt(List::_instantiateFromPool(nullptr));
    // The entry size is taken from the list's own element type, so one template serves both the
    // float and the byte lists.
    Attrs::qxSetMorphListCount(list.get(), n, (int)sizeof(*list->getArray()));
    return list;
}

// These are the types whose primitives differ in vertex count, so each primitive needs a stored
// length; for points, lines and triangles the count follows from the number of primitives.
bool isStripType(int type)
{
    return type == Gfx::QX_GFX_DRAW_LINE_STRIP || type == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP ||
           type == Gfx::QX_GFX_DRAW_TRIANGLE_FAN;
}

// Entry k of the vectors belongs to entry k of the indices. Swapping both together keeps every
// displacement with its vertex during a sort.
void exchangeMorphEntries(int* indices, qxVec3f* vectors, int a, int b)
{
    std::swap(indices[a], indices[b]);
    std::swap(vectors[a], vectors[b]);
}

void orderMorphPair(int* indices, qxVec3f* vectors, int a, int b)
{
    if (indices[b] < indices[a])
        exchangeMorphEntries(indices, vectors, a, b);
}

// One component of a vertex array opened for direct access; closed again when it goes.
class qxMorphComponent
{
public:
    // A null array is accepted and leaves the component closed with a count of 0. The rebuild uses
    // this to skip components it does not need. Keep objects of this class as plain locals: a copy
    // would unlock the same array a second time.
    qxMorphComponent(qxVertexArray* vertices, int component, int readOnly)
        : _vertices(vertices), _readOnly(readOnly)
    {
        _info._component = component;
        _open = vertices && vertices->lock(&_info) == Qon::kSuccess;
    }
    ~qxMorphComponent()
    {
        // Unlocks with the same edit info that the lock filled in, and not at all if the lock
        // failed.
        if (_open)
            _vertices->unlock(&_info, _readOnly);
    }
    bool isOpen() const { return _open; }
    unsigned int count() const { return _open ? _info._count : 0; }
    // Copies the bytes out because the component may sit inside an interleaved vertex. The index
    // is not checked, so the caller must stay below count() and have found the component open.
    qxVec3f get(unsigned int i) const
    {
        qxVec3f v;
        std::memcpy(&v, at(i), sizeof v);
        return v;
    }
    void set(unsigned int i, const qxVec3f& v) { std::memcpy(at(i), &v, sizeof v); }
    unsigned int stride() const { return _info._stride; }
    void* data() const { return _info._data; }

private:
    unsigned char* at(unsigned int i) const
    {
        // The index is widened before the multiplication, so the byte offset of a large array does
        // not wrap at 32 bits.
        return static_cast<unsigned char*>(_info._data) + (size_t)i * _info._stride;
    }
    qxVertexArray* _vertices;
    Gfx::qxComponentEditInfo _info;
    int _readOnly;
    bool _open = false;
};

// Works in place and passes over null and empty lists. Displacements are differences between
// points, so they go through the matrix as vectors, not as points.
void transformMorphVectors(qxVec3fListList* lists, const qxMatrix44f& m)
{
    for (int i = 0; i < morphCount(lists); ++i)
        if (qxVec3fList* list = lists->get(i); list && list->getCount() > 0)
            m.transformVectors(list->getArray(), list->getArray(), list->getCount());
}

} // namespace

// The order must be strict, so 3, 3 counts as unsorted. A null list, or one with fewer than two
// entries to compare, counts as sorted.
bool isSortedList(qxIntList* list, int n)
{
    n = std::min(n, morphCount(list));
    for (int k = 0; k + 1 < n; ++k)
        if (!(list->get(k) < list->get(k + 1)))
            return false;
    return true;
}

// Quicksort around the median of the first, middle and last index. Example: 5, 2, 9 becomes 2, 5,
// 9 while the median is chosen, and splits into 2, 5 and 9; the single 9 needs nothing and the
// pair is checked at the end. Equal indices may change their relative order, but their
// displacements move with them.
void sortQuick(qxIntList* indices, qxVec3fList* vectors, int first, int last)
{
    if (!indices || !vectors)
        return;
    // The range is cut down to entries both lists have, so neither array is accessed outside its
    // bounds.
    first = std::max(first, 0);
    last = std::min(last, std::min(indices->getCount(), vectors->getCount()) - 1);
    int* a = indices->getArray();
    qxVec3f* v = vectors->getArray();
    while (last - first + 1 >= 3)
    {
        const int mid = (first + last) / 2;
        // After these three steps the first entry is no greater than the pivot and the last no
        // smaller. They stop the scans below, which therefore need no bounds checks.
        orderMorphPair(a, v, first, mid);
        orderMorphPair(a, v, first, last);
        orderMorphPair(a, v, mid, last);
        const int pivot = a[mid];
        int i = first - 1;
        int j = last + 1;
        for (;;)
        {
            do
                ++i;
            while (a[i] < pivot);
            do
                --j;
            while (a[j] > pivot);
            // When the scans meet, entries up to j are no greater than the pivot and those after j
            // no smaller. As mid lies below last, j ends below last too, so both parts hold at
            // least one entry and the loop makes progress.
            if (i >= j)
                break;
            exchangeMorphEntries(a, v, i, j);
        }
        // The parts are disjoint, so the order they are sorted in does not change the result:
        // the smaller one by recursion keeps the depth logarithmic.
        int leftFirst = first, leftLast = j, rightFirst = j + 1, rightLast = last;
        if (leftLast - leftFirst > rightLast - rightFirst)
        {
            std::swap(leftFirst, rightFirst);
            std::swap(leftLast, rightLast);
        }
        if (leftLast - leftFirst + 1 >= 3)
            sortQuick(indices, vectors, leftFirst, leftLast);
        else if (leftLast - leftFirst + 1 == 2)
            orderMorphPair(a, v, leftFirst, leftLast);
        // The larger part is handled by the next round of the loop instead of a second recursive
        // call.
        first = rightFirst;
        last = rightLast;
    }
    if (last - first + 1 == 2)
        orderMorphPair(a, v, first, last);
}

// ---- qxMorphBase

static const qxVoidFunction morphBaseThen[] = {&qxVec3fListList::dazRegister, &qxIntListList::dazRegister,
                                               &qxUnsignedIntList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxMorphBase, ::Qon::Core::qxObject, &qxMorphBase::dazRegisterInitialize, nullptr,
                      morphBaseThen)

void qxMorphBase::dazRegisterInitialize()
{
    // The numbers passed to declared.field() and declared.as() below are positions in this table.
    // Inserting or moving a row means renumbering those calls.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMorphBase, _vertexArray, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _indexArray, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _vertCount, qxIntMetaField),
        QX_FIELD(qxMorphBase, _coefCount, qxIntMetaField),
        QX_FIELD(qxMorphBase, _posDispList, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _posIndexList, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _normDispList, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _normIndexList, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _primType, qxEnumMetaField),
        QX_FIELD(qxMorphBase, _numPrims, qxUnsignedIntMetaField),
        QX_FIELD(qxMorphBase, _offset, qxUnsignedIntMetaField),
        QX_FIELD(qxMorphBase, _primLengths, qxObjectRefMetaField),
        QX_FIELD(qxMorphBase, _stripLengths, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxVertexArray::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(1), Gfx::qxIndexArray::getClassTypeSafe(), false);
    declared.as<qxIntMetaField>(2)->setDefault(0);
    declared.as<qxIntMetaField>(3)->setDefault(0);
    Utils::qxRestrictReference(declared.field(4), qxVec3fListList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(5), qxIntListList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(6), qxVec3fListList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(7), qxIntListList::getClassTypeLazy(), false);
    declared.as<qxEnumMetaField>(8)->_getMetaEnumFunction = &Gfx::getQX_GFX_DRAWMetaEnum;
    declared.as<qxEnumMetaField>(8)->setDefault(0);
    declared.as<qxUnsignedIntMetaField>(9)->setDefault(0);
    declared.as<qxUnsignedIntMetaField>(10)->setDefault(0);
    Utils::qxRestrictReference(declared.field(11), qxUnsignedIntList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(12), Gfx::qxPrimLengthArray::getClassTypeSafe(), false);
    declared.complete();
}

// Stores the draw settings that setBase later copies to the geometry attribute. Strip and fan
// types also get a length list with room for count primitives; an existing list is reused, and the
// other types leave it untouched. The result is true in every case.
bool qxMorphBase::configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int count, unsigned int offset)
{
    _primType = type;
    _numPrims = count;
    _offset = offset;
    if (isStripType(type))
    {
        if (!_stripLengths)
        {
            qxSmartPointer<Gfx::qxPrimLengthArray> lengths;
            lengths.adopt(Gfx::qxPrimLengthArray::_instantiateFromPool(getMemoryPool()));
            Utils::qxSetReference(this, k_stripLengths, lengths.get());
        }
        if (_stripLengths)
            _stripLengths->configure(count, 32, 0);
    }
    return true;
}

// Has an effect only once a length list exists, so for strips and fans configurePrimitive comes
// first.
void qxMorphBase::setPrimitiveLength(unsigned int index, unsigned int length)
{
    if (_stripLengths)
        _stripLengths->setPrimitiveLength(index, length);
}

// Without a length list, or for an index past its end, the length is 0.
unsigned int qxMorphBase::getPrimitiveLength(unsigned int index)
{
    return _stripLengths && index < _stripLengths->getCount() ? _stripLengths->getPrimitiveLength(index) : 0;
}

void qxMorphBase::setMaxCoefficients(int n)
{
    // A target count other than zero is final, and negative counts are ignored. Calling with 0
    // leaves the base open for a later call.
    if (_coefCount != 0 || n < 0)
        return;
    _coefCount = n;
    // Lists the base lacks are made; the base holds them through its fields.
    auto ensure = [&](qxMetaField* field, qxObject* list, qxMetaObject* type)
    {
        if (list)
            return;
        Utils::qxSetReference(this, field, type->createInstanceRef().get());
    };
    ensure(k_posDispList, _posDispList, qxVec3fListList::getClassTypeSafe());
    ensure(k_posIndexList, _posIndexList, qxIntListList::getClassTypeSafe());
    ensure(k_normDispList, _normDispList, qxVec3fListList::getClassTypeSafe());
    ensure(k_normIndexList, _normIndexList, qxIntListList::getClassTypeSafe());
    // This set of pointers is built after the ensure calls, so it includes the lists they have
    // just stored. All four lists get the same length, which lets one target number address them
    // all.
    for (qxObjectList* list :
         {static_cast<qxObjectList*>(_posDispList), static_cast<qxObjectList*>(_posIndexList),
          static_cast<qxObjectList*>(_normDispList), static_cast<qxObjectList*>(_normIndexList)})
        if (list)
            list->setCount(n);
}

// Runs after either list of a target is set, so the two may arrive in any order. Until the index
// list is exactly one entry longer than the displacements, the extra entry being the end marker,
// nothing is sorted. Example: indices 7, 3, marker with displacements a, b become 3, 7, marker
// with b, a.
void qxMorphBase::sortTarget(qxIntListList* indexLists, qxVec3fListList* displacementLists, int target)
{
    qxIntList* indices = morphEntry(indexLists, target);
    qxVec3fList* displacements = morphEntry(displacementLists, target);
    if (!indices || !displacements || indices->getCount() != displacements->getCount() + 1)
        return;
    // The check may include the end marker, since it is larger than any ordinary vertex index. The
    // sort stops at count - 2, which leaves the marker in the last place and keeps the range
    // within the displacements.
    if (!isSortedList(indices, indices->getCount()))
        sortQuick(indices, displacements, 0, indices->getCount() - 2);
}

// Changes the caller's list by closing it, so it should arrive without an end marker. A list
// passed twice gains a second marker and then no longer matches its displacements in length. Null
// empties the target's slot.
void qxMorphBase::setIndexArray(qxIntListList* indexLists, qxVec3fListList* displacementLists, int target,
                                qxIntList* indices)
{
    if (target < 0 || target >= morphCount(indexLists))
        return;
    indexLists->set(target, indices);
    if (indices)
        indices->append(kMorphIndexEnd);
    // Must follow the append, because the length test in sortTarget counts the end marker.
    sortTarget(indexLists, displacementLists, target);
}

// Unlike the index lists, displacements get no end marker, which is why the two lengths differ by
// one.
void qxMorphBase::setDisplacements(qxIntListList* indexLists, qxVec3fListList* displacementLists, int target,
                                   qxVec3fList* displacements)
{
    if (target < 0 || target >= morphCount(displacementLists))
        return;
    displacementLists->set(target, displacements);
    sortTarget(indexLists, displacementLists, target);
}

void qxMorphBase::setPositionIndexArray(int target, qxIntList* indices)
{
    setIndexArray(_posIndexList, _posDispList, target, indices);
}

void qxMorphBase::setPositionDisplacementVec(int target, qxVec3fList* displacements)
{
    setDisplacements(_posIndexList, _posDispList, target, displacements);
}

void qxMorphBase::setNormalIndexArray(int target, qxIntList* indices)
{
    setIndexArray(_normIndexList, _normDispList, target, indices);
}

void qxMorphBase::setNormalDisplacementVec(int target, qxVec3fList* displacements)
{
    setDisplacements(_normIndexList, _normDispList, target, displacements);
}

// ---- qxMorphInstance

static const qxVoidFunction morphInstanceThen[] = {&qxMorphBase::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxMorphInstance, qxGeometry, &qxMorphInstance::dazRegisterInitialize, nullptr,
                      morphInstanceThen)

void qxMorphInstance::dazRegisterInitialize()
{
    // The field numbers used below are positions in this table, so its order and those numbers
    // must change together.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMorphInstance, _base, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _coef, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _oldCoef, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _coefSource, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _dirty, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _morphVa, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _morphSeq, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _privateBase, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance, _dirtyNormal, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxMorphBase::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxFloatList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(2), qxFloatList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(3), qxUnsignedCharList::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(4), qxBitMask::getClassTypeLazy(), true);
    // The mask is working state that each rebuild sizes and clears again, so it need not persist.
    declared.field(4)->_persistent = false;
    Utils::qxRestrictReference(declared.field(5), qxVertexArray::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(6), qxMorphSequence::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(7), qxMorphBase::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(8), qxBitMask::getClassTypeLazy(), true);
    declared.field(8)->_persistent = false;
    declared.complete();
}

void qxMorphInstance::postFileRead()
{
    qxGeometry::postFileRead();
    // Arrays made by setBase carry this flag from the start; for an instance that has been read,
    // it is set here, after the parent class has finished its own work.
    updateUsageFlags(kMorphedVertices, true);
}

// Sets up everything that depends on the base: a vertex array filled with the rest shape, weight
// lists of matching length and a single geometry attribute that draws them. Earlier weights are
// lost, because the lists start again at zero. With a null base the instance ends up without
// vertex array and attributes, and its weight lists are empty.
void qxMorphInstance::setBase(qxMorphBase* base)
{
    qxSmartPointer<qxMorphBase> held(base); // the base may be held by this instance alone
    Utils::qxSetReference(this, k_base, base);
    qxSmartPointer<qxVertexArray> copy;
    if (qxVertexArray* rest = base ? base->_vertexArray : nullptr)
    {
        copy.adopt(qxVertexArray::_instantiateFromPool(nullptr));
        if (copy && copy->configure(rest->getVertexFormat(), rest->getVertexCount(),
                                    rest->getFlags() | kMorphedVertices, nullptr))
        {
            // Both arrays have the same format: the vertices copy as one block.
            const size_t bytes = (size_t)rest->getStride() * rest->getVertexCount();
            if (bytes > 0 && rest->getData() && copy->getData())
                std::memcpy(copy->getData(), rest->getData(), bytes);
            copy->commit();
        }
        else
            copy = nullptr;
    }
    Utils::qxSetReference(this, k_morphVa, copy.get());

    // Zero weights, current and last, match the unmorphed copy just made, so no rebuild takes
    // place until a weight changes.
    makeWeightLists();

    // Removing from the end avoids shifting the attributes that are still to be removed.
    while (getGeometryAttrCount() > 0)
        removeGeometryAttr(getGeometryAttrCount() - 1);
    if (!base)
        return;
    qxSmartPointer<Attrs::qxGeometryAttr> attr;
    attr.adopt(static_cast<Attrs::qxGeometryAttr*>(Attrs::qxGeometryAttr::_instantiateFromPool(nullptr)));
    if (!attr)
        return;
    // The attribute draws the instance's own vertices, while the index array comes straight from
    // the base, since morphing moves vertices without changing how they are connected.
    attr->setVertexArray(_morphVa);
    attr->configureIndexArray(base->_indexArray);
    attr->configurePrimitive((Gfx::QX_GFX_DRAW)base->_primType, base->_numPrims, base->_offset, 0);
    if (isStripType(base->_primType) && base->_stripLengths)
    {
        // Takes the smaller count, so no length is read past the base's list or set past the
        // attribute's primitives.
        const unsigned int n = std::min(base->_numPrims, base->_stripLengths->getCount());
        for (unsigned int i = 0; i < n; ++i)
            attr->setPrimitiveLength(i, base->getPrimitiveLength(i));
    }
    addGeometryAttr(attr.get());
}

// Replaces all three lists at once so their lengths agree. Without a base, or with a negative
// target count, they are empty.
void qxMorphInstance::makeWeightLists()
{
    const int targets = _base ? std::max(_base->_coefCount, 0) : 0;
    Utils::qxSetReference(this, k_coef, zeroList<qxFloatList>(targets).get());
    Utils::qxSetReference(this, k_oldCoef, zeroList<qxFloatList>(targets).get());
    Utils::qxSetReference(this, k_coefSource, zeroList<qxUnsignedCharList>(targets).get());
}

void qxMorphInstance::setMorphSequence(qxMorphSequence* sequence)
{
    Utils::qxSetReference(this, k_morphSeq, sequence);
}

void qxMorphInstance::update(long long time)
{
    // The sequence runs first, so weights it sets for this time reach the vertices in the same
    // call.
    if (_morphSeq)
        _morphSeq->update(this, time);
    update();
}

void qxMorphInstance::update()
{
    if (_morphVa)
        rebuildVA();
}

// Compares as many weights as both lists have. A NaN equals nothing, not even itself, so a NaN
// weight reports a change on every call.
bool qxMorphInstance::updateCoef(int count)
{
    if (!_coef)
        makeWeightLists();
    count = std::min({count, morphCount(_coef), morphCount(_oldCoef)});
    for (int i = 0; i < count; ++i)
        if (!(_oldCoef->get(i) == _coef->get(i)))
            return true;
    return false;
}

// Recomputes, from the rest shape, the vertices of each target whose weight is or was nonzero.
// Example: with a rest x of 1, a target of weight 0.5 and displacement 4 gives 3, and a second of
// weight 0.25 and displacement 8 then gives 5. Starting from rest each time keeps rounding errors
// from building up over frames.
void qxMorphInstance::rebuildVA()
{
    qxMorphBase* base = _base;
    if (!base || !base->_vertexArray || !_morphVa)
        return;
    qxVertexArray* rest = base->_vertexArray;
    qxVertexArray* morphed = _morphVa;
    // This call also makes missing weight lists, so it must come before _coef and _oldCoef are
    // read below.
    if (!updateCoef(base->_coefCount))
        return;
    // Weights the instance lacks, and targets the base lacks, take no part.
    const int targets = std::min({base->_coefCount, morphCount(_coef), morphCount(_oldCoef)});

    // What the rebuild needs for one vertex component, so that positions and normals go through
    // the same code.
    struct Part
    {
        qxIntListList* indices;
        qxVec3fListList* displacements;
        unsigned int formatBit;
        int component;
        qxBitMask* dirty;
        bool active = false;
    };
    // The masks must exist before the parts are filled in, because the parts copy the pointers.
    for (qxMetaField* field : {k_dirty, k_dirtyNormal})
        if (!static_cast<qxObjectRefMetaField*>(field)->get(this))
        {
            qxSmartPointer<qxBitMask> mask;
            mask.adopt(qxBitMask::_instantiateFromPool(nullptr));
            Utils::qxSetReference(this, field, mask.get());
        }
    Part parts[2] = {
        {base->_posIndexList, base->_posDispList, Gfx::qxVertexFormat::kPositions,
         Gfx::QX_GFX_VERTEX_COMPONENT_POSITION, _dirty},
        {base->_normIndexList, base->_normDispList, Gfx::qxVertexFormat::kNormals,
         Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL, _dirtyNormal},
    };
    for (Part& part : parts)
    {
        // A component takes part only if both arrays have it and at least one target has an index
        // list with displacements. Otherwise the arrays are not opened for it.
        if (!(rest->getVertexFormat() & part.formatBit) || !(morphed->getVertexFormat() & part.formatBit))
            continue;
        for (int i = 0; i < targets && !part.active; ++i)
            part.active = morphEntry(part.indices, i) && morphCount(morphEntry(part.displacements, i)) > 0;
    }
    // The rest arrays are opened read-only and the morphed ones for writing. They stay open until
    // the function returns, since the normals are still adjusted at the end.
    qxMorphComponent restPositions(parts[0].active ? rest : nullptr, parts[0].component, 1);
    qxMorphComponent morphedPositions(parts[0].active ? morphed : nullptr, parts[0].component, 0);
    qxMorphComponent restNormals(parts[1].active ? rest : nullptr, parts[1].component, 1);
    qxMorphComponent morphedNormals(parts[1].active ? morphed : nullptr, parts[1].component, 0);
    const qxMorphComponent* sources[2] = {&restPositions, &restNormals};
    qxMorphComponent* results[2] = {&morphedPositions, &morphedNormals};
    unsigned int vertices[2];
    for (int p = 0; p < 2; ++p)
    {
        // Vertices outside either array are never read or written.
        vertices[p] = std::min(sources[p]->count(), results[p]->count());
        if (parts[p].dirty)
        {
            parts[p].dirty->setBitCount(morphed->getVertexCount());
            // A clear bit means the vertex has not been written in this rebuild, so its first
            // target starts from the rest value.
            parts[p].dirty->clearAll();
        }
        // Checking the bit count afterwards keeps the component out if the mask did not reach the
        // size needed.
        parts[p].active = parts[p].active && sources[p]->isOpen() && results[p]->isOpen() && parts[p].dirty &&
                          parts[p].dirty->getBitCount() == morphed->getVertexCount();
    }

    for (int i = 0; i < targets; ++i)
    {
        const float weight = _coef->get(i);
        const float old = _oldCoef->get(i);
        // A target whose weight has just dropped to zero still has to be visited: its vertices
        // hold the old displacement and must return to rest. Targets at zero both then and now
        // have left nothing behind.
        if (weight != 0.0f || old != 0.0f || std::isnan(old))
        {
            for (int p = 0; p < 2; ++p)
            {
                if (!parts[p].active)
                    continue;
                qxIntList* indices = morphEntry(parts[p].indices, i);
                if (!indices)
                    continue;
                if (indices->getCount() == 0)
                {
                    // Closes an empty list, so from here on it has the same form as the others. It
                    // names no vertices, so the target has no more to do.
                    indices->append(kMorphIndexEnd);
                    continue;
                }
                qxVec3fList* displacements = morphEntry(parts[p].displacements, i);
                // Indices past the displacements read nothing.
                const int n = std::min(indices->getCount() - 1, morphCount(displacements));
                qxBitMask* dirty = parts[p].dirty;
                for (int j = 0; j < n; ++j)
                {
                    const int v = indices->get(j);
                    // The sign is tested first, as a negative index would turn into a large
                    // unsigned one.
                    if (v < 0 || (unsigned int)v >= vertices[p])
                        continue;
                    // The first target to reach a vertex reads its rest value and later ones read
                    // the sum so far. This also adds up an index that occurs twice in one target.
                    qxVec3f value = dirty->isBitSet((unsigned int)v) ? results[p]->get((unsigned int)v)
                                                                     : sources[p]->get((unsigned int)v);
                    if (weight != 0.0f)
                    {
                        const qxVec3f& d = displacements->get(j);
                        value =
                            qxVec3f(value.x + weight * d.x, value.y + weight * d.y, value.z + weight * d.z);
                    }
                    dirty->setBit((unsigned int)v);
                    // Written even when the weight is zero, which is what puts the rest value back
                    // after a target is switched off.
                    results[p]->set((unsigned int)v, value);
                }
            }
        }
        // Recorded for every target compared, even if no component was active, so that the same
        // weights do not cause another rebuild.
        _oldCoef->get(i) = weight;
    }
    // Has to wait until all targets are added, since scaling earlier would distort the sum.
    // Example: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero vector is left alone to
    // avoid dividing by zero, and untouched normals stay as they were.
    if (parts[1].active)
        for (unsigned int v = 0; v < vertices[1]; ++v)
            if (_dirtyNormal->isBitSet(v))
            {
                qxVec3f n = morphedNormals.get(v);
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                if (length > 0.0f)
                    morphedNormals.set(v, qxVec3f(n.x / length, n.y / length, n.z / length));
            }
}

void qxMorphInstance::transform(const qxMatrix44f& m)
{
    // The base may be shared with other instances, so the first call makes a deep copy and moves
    // that. Later calls move the same copy further, so transforms accumulate.
    if (!_privateBase)
    {
        if (!_base)
            return;
        qxSmartPointer<qxMorphBase> copy;
        copy.adopt(qxMorphBase::_instantiateFromPool(nullptr));
        if (!copy)
            return;
        copy->copyDeep(_base);
        Utils::qxSetReference(this, k_privateBase, copy.get());
        Utils::qxSetReference(this, k_base, nullptr);
    }
    qxMorphBase* p = _privateBase;
    qxVertexArray* vertices = p->_vertexArray;
    unsigned int n = 0;
    if (vertices && vertices->getVertexFormat().hasPositions())
    {
        qxMorphComponent positions(vertices, Gfx::QX_GFX_VERTEX_COMPONENT_POSITION, 0);
        if (positions.isOpen())
        {
            // Counted in 64 bits because three vertices per triangle can exceed 32 bits when the
            // primitive count is large.
            unsigned long long drawn = 0;
            // Indices may refer to any vertex, so an indexed shape has all its positions moved.
            // Without them the count follows from the primitives: 12 triangles use 36 vertices,
            // and in an array of 40 the last four stay put.
            if (p->_indexArray)
                drawn = positions.count();
            else
                switch (p->_primType)
                {
                case Gfx::QX_GFX_DRAW_POINTS:
                    drawn = p->_numPrims;
                    break;
                case Gfx::QX_GFX_DRAW_LINES:
                    drawn = 2ull * p->_numPrims;
                    break;
                case Gfx::QX_GFX_DRAW_TRIANGLES:
                    drawn = 3ull * p->_numPrims;
                    break;
                case Gfx::QX_GFX_DRAW_LINE_STRIP:
                case Gfx::QX_GFX_DRAW_TRIANGLE_STRIP:
                case Gfx::QX_GFX_DRAW_TRIANGLE_FAN:
                    drawn =
                        p->_stripLengths ? p->_stripLengths->sumLengths(0, p->_stripLengths->getCount()) : 0;
                    break;
                default:
                    break;
                }
            // Never more than the array holds. Types without a case above count 0 vertices.
            n = (unsigned int)std::min<unsigned long long>(drawn, positions.count());
            // Tightly packed positions go through in one call. Interleaved ones are copied out,
            // moved and written back one by one, because the other components lie between them.
            if (positions.stride() == sizeof(qxVec3f))
                m.transformPoints(static_cast<qxVec3f*>(positions.data()),
                                  static_cast<qxVec3f*>(positions.data()), (int)n);
            else
                for (unsigned int i = 0; i < n; ++i)
                {
                    qxVec3f v = positions.get(i);
                    m.transformPoints(&v, &v, 1);
                    positions.set(i, v);
                }
        }
    }
    // The displacements must follow the rest shape; otherwise targets would still push vertices in
    // the old directions after a rotation.
    transformMorphVectors(p->_posDispList, m);
    if (vertices && vertices->getVertexFormat().hasNormals())
    {
        // Normals go by the inverse transpose; a singular matrix leaves them as they are.
        qxMatrix44f normalMatrix;
        if (normalMatrix.invert(m) == Qon::kSuccess)
        {
            normalMatrix.transpose();
            qxMorphComponent normals(vertices, Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL, 0);
            // Covers the same leading vertices whose positions were moved.
            const unsigned int count = std::min(n, normals.count());
            for (unsigned int i = 0; i < count; ++i)
            {
                qxVec3f v = normals.get(i);
                normalMatrix.transformVectors(&v, &v, 1);
                normals.set(i, v);
            }
            // Uses the same matrix as the rest normals, so their weighted sums stay consistent
            // with the moved shape.
            transformMorphVectors(p->_normDispList, normalMatrix);
        }
    }
    // The components above are closed by now, so the moved rest shape can be copied into a new
    // morphed array. This also sets the weights back to zero.
    setBase(p);
}

// ---- qxMorphInstance2

QX_IMPLEMENT_SG_CLASS(qxMorphInstance2, qxGeometry, &qxMorphInstance2::dazRegisterInitialize, nullptr,
                      nullptr)

void qxMorphInstance2::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMorphInstance2, _coefficient, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance2, _nonNullCoefficientIndex, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance2, _morphSequence, qxObjectRefMetaField),
        QX_FIELD(qxMorphInstance2, _morphGeometry, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxFloatList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(1), qxIntList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxMorphSequence::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(3), Attrs::qxMorphedGeometryAttr::getClassTypeSafe(), false);
    declared.complete();
}

bool qxMorphInstance2::isTransformable() const
{
    return false;
}

void qxMorphInstance2::update(long long time)
{
    // The sequence works on the weight list directly, so the active list is gathered after it.
    if (_morphSequence)
        _morphSequence->update(_coefficient, time);
    updateCoefficientList();
}

// Packs the active weights to the front. Example: weights 0, 0.5, 1e-7, -0.2 give indices 1 and 3,
// so slot 0 receives 0.5 for target 1 and slot 1 receives -0.2 for target 3. A NaN fails the
// comparison and is left out.
void qxMorphInstance2::updateCoefficientList()
{
    if (!_nonNullCoefficientIndex || !_coefficient)
        return;
    _nonNullCoefficientIndex->_count = 0;
    for (int i = 0; i < _coefficient->getCount(); ++i)
        if (std::fabs(_coefficient->get(i)) > kActiveWeight)
            _nonNullCoefficientIndex->append(i);
    const int active = _nonNullCoefficientIndex->getCount();
    Attrs::qxMorphDataList* list = _morphGeometry ? _morphGeometry->_morphList : nullptr;
    for (int k = 0; k < morphCount(list); ++k)
    {
        Attrs::qxMorphData* data = list->get(k);
        if (!data)
            continue;
        // Set before the slots are filled, and also when nothing is active, so targets from the
        // previous update do not linger.
        data->setActiveCount(active);
        for (int j = 0; j < active; ++j)
        {
            const int index = _nonNullCoefficientIndex->get(j);
            data->setActiveTargetCoefficient(j, _coefficient->get(index));
            data->setActiveTargetIndex(j, index);
        }
    }
}

// ---- traversal

QX_TRAVERSAL_RETURN qxCommonTraverseMorphInstance(qxTraversal* traversal, qxObject* node)
{
    auto* instance = static_cast<qxMorphInstance*>(node);
    // A hidden node skips the morph work as well as the drawing. Since weights are compared with
    // those of the last rebuild, it catches up on the first visit after it is shown again.
    if (instance->getFlags() & qxNode::IS_INVISIBLE)
        return QX_TRAVERSAL_CONTINUE;
    // Has to precede the geometry traversal, so that the vertices drawn belong to the current
    // time.
    instance->update(traversal->getTimeAsLong());
    return qxCommonTraverseGeometry(traversal, node);
}

QX_TRAVERSAL_RETURN qxCommonTraverseMorphInstance2(qxTraversal* traversal, qxObject* node)
{
    auto* instance = static_cast<qxMorphInstance2*>(node);
    if (instance->getFlags() & qxNode::IS_INVISIBLE)
        return QX_TRAVERSAL_CONTINUE;
    instance->update(traversal->getTimeAsLong());
    // The morphed normals are renormalised when drawn.
    auto* common = static_cast<qxCommonTraversal*>(traversal);
    // Kept in a local variable so that the pop below gets the same attribute as the push, whatever
    // happens during the traversal. If it is null, neither is done.
    Attrs::qxAttr* normalize = common->_normalizeNormalsEnable;
    if (normalize)
        common->_attrStack->fastPushAttr(normalize);
    // The result is held back so that the attribute stack is restored before returning; otherwise
    // the setting would carry over to the nodes that follow.
    const QX_TRAVERSAL_RETURN result = qxCommonTraverseGeometry(traversal, node);
    if (normalize)
        common->_attrStack->fastPopAttr(normalize);
    return result;
}

} // namespace Qon::Sg
