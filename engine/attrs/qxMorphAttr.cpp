/*
 * Blends weighted morph targets into a vertex array and then draws the geometry that owns it.
 * Callers first size the slots with setActiveCount, then give each slot a target and a weight; the
 * setters mark the data dirty when something really changes. When the morphed geometry is applied,
 * each morph data object in its list gets the vertex array, and the dirty ones lock it, write base
 * plus targets through the shared morphing function and unlock it. Slot calls outside the current
 * count are ignored, so the count has to be set first.
 */
#include "engine/attrs/qxMorphAttr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "engine/math/qxVectorMorphing.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxVisualContext;
using Math::qxVec3f;

// One switch for all morph data. Changing it marks nothing dirty, so vectors already written stay
// as they are until the next change of a slot.
bool qxVector3MorphData::_normalizeMorphTarget = false;

// The classes whose types the object fields of qxVector3MorphData refer to; the null entry ends
// the table.
static const qxVoidFunction qxVector3MorphData_dependents[] = {
    &qxVec3fAlignedList::dazRegister, &Math::qxVec3fListList::dazRegister, &qxPointerList::dazRegister,
    &qxFloatList::dazRegister, nullptr};
static const qxVoidFunction qxMorphedGeometryAttr_dependents[] = {&qxGeometryAttr::dazRegister,
                                                                  &qxMorphDataList::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(qxMorphData, qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ATTR_LIST(qxMorphDataList, ::Qon::Core::qxObjectList, qxMorphData)
QX_IMPLEMENT_ATTRS_CLASS(qxVector3MorphData, qxMorphData, &qxVector3MorphData::dazRegisterInitialize, nullptr,
                         qxVector3MorphData_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxMorphedGeometryAttr, qxVisualAttribute,
                         &qxMorphedGeometryAttr::dazRegisterInitialize, nullptr,
                         qxMorphedGeometryAttr_dependents)

namespace
{

// The flag of a vertex array whose vertices change from frame to frame.
constexpr unsigned int kDynamicVertices = 4;
// Weight changes at or below this leave the morph as it is.
constexpr float kWeightTolerance = 5e-7f;

void declareList(qxMetaField* field, qxMetaObject* type, bool constructed)
{
    // The cast checks nothing, so the field must have been declared as a qxObjectRefMetaField.
    // Pass true for lists that are made along with their owner, false for objects supplied from
    // outside, such as the base vectors or the geometry.
    auto* ref = reinterpret_cast<qxObjectRefMetaField*>(field);
    ref->_metaObject = type;
    ref->_construct = constructed;
}

bool isDirectionComponent(int component)
{
    return component == Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL ||
           component == Gfx::QX_GFX_VERTEX_COMPONENT_BINORMAL ||
           component == Gfx::QX_GFX_VERTEX_COMPONENT_TANGENT;
}

} // namespace

void qxSetMorphListCount(qxDataList* list, int n, int elementSize)
{
    if (!list || n < 0)
        return;
    const int old = list->getCount();
    // Storage is resized only when it is too small; shrinking just lowers the count and keeps the
    // capacity.
    if (list->getCapacity() < n)
        list->resizeAndSetCount(n, elementSize);
    else
        list->_count = n;
    // Growing from 2 to 5 floats clears 12 bytes starting at element 2. This also wipes old values
    // left behind by an earlier shrink. If the list could not grow, the count is not above the old
    // one and nothing is cleared.
    if (list->getCount() > old)
        std::memset(list->elementAt(old, elementSize), 0,
                    (size_t)(list->getCount() - old) * (size_t)elementSize);
}

// ---- qxVector3MorphData

void qxVector3MorphData::dazRegisterInitialize()
{
    // The positions used below follow the order of this table, so a new row in the middle shifts
    // the ones after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVector3MorphData, _base, qxObjectRefMetaField),
        QX_FIELD(qxVector3MorphData, _targets, qxObjectRefMetaField),
        QX_FIELD(qxVector3MorphData, _targetCount, qxIntMetaField),
        QX_FIELD(qxVector3MorphData, _vertexCount, qxIntMetaField),
        QX_FIELD(qxVector3MorphData, _activeTargets, qxObjectRefMetaField),
        QX_FIELD(qxVector3MorphData, _activeCoeff, qxObjectRefMetaField),
        QX_FIELD(qxVector3MorphData, _activeCount, qxIntMetaField),
        QX_FIELD(qxVector3MorphData, _component, qxEnumMetaField),
        QX_FIELD(qxVector3MorphData, _dirty, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareList(declared.field(0), qxVec3fAlignedList::getClassTypeLazy(), false);
    declareList(declared.field(1), Math::qxVec3fListList::getClassTypeLazy(), true);
    declared.as<qxIntMetaField>(2)->setDefault(0);
    declared.as<qxIntMetaField>(3)->setDefault(0);
    declareList(declared.field(4), qxPointerList::getClassTypeLazy(), true);
    declareList(declared.field(5), qxFloatList::getClassTypeLazy(), true);
    declared.as<qxIntMetaField>(6)->setDefault(0);
    qxSetTransient(declared.field(6));
    qxSetEnumField(declared.field(7), &Gfx::getQX_GFX_VERTEX_COMPONENTMetaEnum,
                   Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    // Starts dirty so that the first morph is not skipped.
    declared.as<qxBoolMetaField>(8)->setDefault(true);
    declared.complete();
}

void qxVector3MorphData::userAllocateFields(bool atCreation)
{
    qxMorphData::userAllocateFields(atCreation);
}

void qxVector3MorphData::userDeallocateFields()
{
    qxMorphData::userDeallocateFields();
}

void qxVector3MorphData::setActiveCount(int n)
{
    // An unchanged count returns before the dirty mark, so setting the same count every frame
    // causes no recomputation.
    if (n < 0 || n == _activeCount || !_activeTargets || !_activeCoeff)
        return;
    _dirty = true;
    // The element sizes must match what the lists hold: a pointer per slot here, a float per slot
    // in the next call.
    qxSetMorphListCount(_activeTargets, n, (int)sizeof(void*));
    qxSetMorphListCount(_activeCoeff, n, (int)sizeof(float));
    // A list that could not grow limits the slots.
    _activeCount = std::min({n, _activeTargets->getCount(), _activeCoeff->getCount()});
}

void qxVector3MorphData::setActiveTargetIndex(int slot, int target)
{
    // An invalid slot or target leaves the slot's previous target in place.
    if (slot < 0 || slot >= _activeCount || !_targets || target < 0 || target >= _targets->getCount())
        return;
    Math::qxVec3fList* list = _targets->get(target);
    // The slot keeps the address of the vectors, not the target number, and morph looks that
    // address up again. If a target list moves its data, the slot has to be set again to match. A
    // missing list gives null, which empties the slot.
    void* address = list ? list->getData() : nullptr;
    void*& held = (*_activeTargets)[slot];
    if (held != address)
    {
        held = address;
        _dirty = true;
    }
}

void qxVector3MorphData::setActiveTargetCoefficient(int slot, float weight)
{
    if (slot < 0 || slot >= _activeCount)
        return;
    float& held = (*_activeCoeff)[slot];
    // The comparison is with the stored weight, not the last one passed, so small steps cannot
    // drift unnoticed. With 0.5 stored, 0.5000004 is ignored, but a following 0.5000008 differs by
    // 8e-7 and is stored.
    if (std::fabs(held - weight) > kWeightTolerance)
    {
        held = weight;
        _dirty = true;
    }
}

float qxVector3MorphData::getActiveTargetCoefficient(int slot) const
{
    return slot >= 0 && slot < _activeCount ? (*_activeCoeff)[slot] : 0.0f;
}

void* const* qxVector3MorphData::getActiveTargets() const
{
    return _activeTargets ? _activeTargets->getArray() : nullptr;
}

const float* qxVector3MorphData::getActiveCoeff() const
{
    return _activeCoeff ? _activeCoeff->getArray() : nullptr;
}

void qxVector3MorphData::morph(Gfx::qxVertexArray* vertices)
{
    // A clean object leaves the vertex array untouched, which relies on the earlier result still
    // being in it.
    if (!_dirty)
        return;
    _dirty = false;
    if (_activeCount == 0 || !vertices || !_base || !_base->getData())
        return;
    Gfx::qxComponentEditInfo info;
    info._set = 0;
    info._component = _component;
    info._first = 0;
    info._count = 0;
    // lock fills in the data address, stride and count that are read below, so none of them may be
    // used when it fails.
    if (vertices->lock(&info) != Qon::kSuccess)
        return;
    // Only vectors that the base, the vertex array and every active target hold are written; slots
    // without a target take no part.
    int count = std::min({_vertexCount, _base->getCount(), (int)info._count});
    // Both vectors grow together, so the same index in each describes one slot, with empty slots
    // squeezed out.
    std::vector<const void*> targets;
    std::vector<float> weights;
    for (int slot = 0; slot < _activeCount; ++slot)
    {
        const void* address = (*_activeTargets)[slot];
        if (!address)
            continue;
        // The address alone carries no length, so the list that owns it is searched for. With 100
        // base vectors, 80 in the array and 60 in a target, count ends at 60. An address that no
        // list owns any more is left out and not read. Two slots on the same target both
        // contribute.
        for (int t = 0; t < _targets->getCount(); ++t)
        {
            Math::qxVec3fList* list = _targets->get(t);
            if (list && list->getData() == address)
            {
                count = std::min(count, list->getCount());
                targets.push_back(address);
                weights.push_back((*_activeCoeff)[slot]);
                break;
            }
        }
    }
    if (count > 0)
    {
        // The blend starts from _base and not from the vertex array's present contents, so
        // repeated morphs do not pile up.
        Math::qxVectorMorphing::_vectorMorphingFunction(_base->getArray(), targets.data(), weights.data(),
                                                        count, (int)targets.size(), info._data,
                                                        (int)info._stride);
        if (_normalizeMorphTarget && isDirectionComponent(_component))
        {
            // The stride is in bytes, hence the byte pointer: with a stride of 32, vector 3 starts
            // at byte 96.
            auto* out = static_cast<unsigned char*>(info._data);
            for (int i = 0; i < count; ++i)
            {
                qxVec3f v;
                // Copying in and out avoids assuming that the vertex data is aligned for a
                // qxVec3f.
                std::memcpy(&v, out + (size_t)i * info._stride, sizeof v);
                const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // A zero vector has no direction and is left alone, which avoids dividing by zero.
                // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
                if (length > 0.0f)
                {
                    v = qxVec3f(v.x / length, v.y / length, v.z / length);
                    std::memcpy(out + (size_t)i * info._stride, &v, sizeof v);
                }
            }
        }
    }
    // The early returns all come before or at the lock, so every successful lock reaches this
    // call. Keep it so when adding an exit.
    vertices->unlock(&info, 0);
}

// ---- qxMorphedGeometryAttr

void qxMorphedGeometryAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMorphedGeometryAttr, _geometry, qxObjectRefMetaField),
        QX_FIELD(qxMorphedGeometryAttr, _morphList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareList(declared.field(0), qxGeometryAttr::getClassTypeLazy(), false);
    declareList(declared.field(1), qxMorphDataList::getClassTypeLazy(), true);
    declared.complete();
}

void qxMorphedGeometryAttr::apply(qxVisualContext* ctx)
{
    if (!_geometry)
        return;
    if (Gfx::qxVertexArray* vertices = _geometry->getVertexArray())
    {
        // Set before the morphs lock the array, and not cleared again here.
        vertices->_flags |= kDynamicVertices;
        // A missing morph list or an empty entry is skipped, and the geometry is still drawn.
        for (int i = 0; _morphList && i < _morphList->getCount(); ++i)
            if (qxMorphData* data = _morphList->get(i))
                data->morph(vertices);
    }
    // Must follow the loop, or the draw would use the vectors of the previous morph.
    _geometry->apply(ctx);
}

void qxMorphedGeometryAttr::synchronizeDefault(qxVisualContext*) {}

} // namespace Qon::Attrs
