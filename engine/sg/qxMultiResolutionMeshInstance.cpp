/*
 * Draws a shared progressive mesh at a resolution that can change on each traversal. Binding a
 * core copies its full index list into the instance's own 16-bit array and hooks that array to one
 * geometry attribute; later calls edit the array in place. The last polygon and vertex levels
 * describe what the array holds now, so they must move together with its contents. Eye distance
 * gives a resolution from 0 to 1, that gives a triangle count, and the count gives the vertex
 * level.
 */
#include "engine/sg/qxMultiResolutionMeshInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCommonTraverse.h"
#include "engine/sg/qxMultiResolutionMeshCore.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Gfx::qxIndexArray;

static const qxVoidFunction instanceThen[] = {&qxMultiResolutionMeshCore::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxMultiResolutionMeshInstance, qxGeometry,
                      &qxMultiResolutionMeshInstance::dazRegisterInitialize, nullptr, instanceThen)

qxMetaEnum* qxMultiResolutionMeshInstance::getDETAIL_EVALUATION_POLICYMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"EVALUATION_LINEAR", "EVALUATION_SQUARED", "EVALUATION_SQUARE_ROOT",
                                        "EVALUATION_NONE"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "DETAIL_EVALUATION_POLICY", names, values, 4);
}

void qxMultiResolutionMeshInstance::dazRegisterInitialize()
{
    // Order matters: the code below picks fields by position (0 to 3 the references, 8 the policy,
    // 10 and 11 the distances), so a field inserted in between shifts those numbers.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMultiResolutionMeshInstance, _mrmCore, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _instanceArray, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _terminalArray, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _terminalArrayBits, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _lastPolygonCount, qxUnsignedIntMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _currentPolygonCount, qxUnsignedIntMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _lastVertexCount, qxUnsignedShortMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _currentVertexCount, qxUnsignedShortMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _evaluationPolicy, qxEnumMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _evaluationCenter, Math::qxVec3fMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _nearEvaluationDistance, qxFloatMetaField),
        QX_FIELD(qxMultiResolutionMeshInstance, _farEvaluationDistance, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxMultiResolutionMeshCore::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxIndexArray::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(2), qxUnsignedShortList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(3), qxBitMask::getClassTypeSafe(), true);
    declared.as<qxEnumMetaField>(8)->_getMetaEnumFunction = &getDETAIL_EVALUATION_POLICYMetaEnum;
    declared.as<qxFloatMetaField>(10)->setDefault(0.1f);
    declared.as<qxFloatMetaField>(11)->setDefault(1000.0f);
    declared.complete();
}

qxResult qxMultiResolutionMeshInstance::setMultiResolutionMeshCore(qxMultiResolutionMeshCore* core)
{
    // Holds the core through the next line: postFileRead passes _mrmCore itself, and dropping that
    // reference could otherwise destroy the object about to be bound.
    qxSmartPointer<qxMultiResolutionMeshCore> held = core;
    Utils::qxSetReference(this, k_mrmCore, nullptr);
    if (!core || !core->isConsistent() || !_instanceArray || !_terminalArray || !_terminalArrayBits)
        return kFailure;
    const unsigned int indexCount = 3 * core->_maximumPolygonCount;
    if (!_instanceArray->configure(indexCount, 2, qxIndexArray::k16Bit, nullptr))
        return kFailure;
    for (unsigned int i = 0; i < indexCount; ++i)
        _instanceArray->setIndex(i, core->_indexArray->getIndex(i));
    _terminalArray->resizeAndSetCount((int)indexCount, (int)sizeof(unsigned short));
    // setTargetResolution addresses the bits by vertex number, so there must be at least one per
    // vertex, and all clear between updates.
    _terminalArrayBits->setBitCount(std::max(indexCount, core->_vertexArray->getVertexCount()));
    _terminalArrayBits->clearAll();

    qxSmartPointer<Attrs::qxGeometryAttr> attr;
    attr.adopt(Attrs::qxGeometryAttr1_5::_instantiateFromPool(getMemoryPool()));
    if (!attr || !_attributes)
        return kFailure;
    attr->setVertexArray(core->_vertexArray);
    attr->configureIndexArray(_instanceArray);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, core->_maximumPolygonCount, 0, 0);
    // The node's one geometry attribute is the one that draws the mesh.
    _attributes->removeAll();
    addGeometryAttr(attr);

    Utils::qxSetReference(this, k_mrmCore, core);
    _currentPolygonCount = core->_minimumPolygonCount;
    // Zero for the last counts makes the next update treat each triangle it wants as newly joined
    // and take its corners from the core.
    _lastPolygonCount = 0;
    _lastVertexCount = 0;
    _currentVertexCount = 0;
    return kSuccess;
}

bool qxMultiResolutionMeshInstance::fitsCore() const
{
    qxMultiResolutionMeshCore* core = _mrmCore;
    if (!core || !_instanceArray || !_terminalArrayBits || !core->isConsistent())
        return false;
    const unsigned int vertices = core->_vertexArray->getVertexCount();
    // 3ull widens the product to 64 bits, so a huge polygon count cannot wrap round to a matching
    // length.
    if (_instanceArray->getWidth() != qxIndexArray::k16Bit ||
        _instanceArray->getCount() != 3ull * core->_maximumPolygonCount ||
        _lastPolygonCount > core->_maximumPolygonCount || _lastVertexCount >= vertices ||
        _terminalArrayBits->getBitCount() < vertices || getAttrCount() < 1)
        return false;
    auto* attr = Attrs::qxGeometryAttr::dynamicCast(getAttr(0));
    if (!attr || attr->_indexArray != _instanceArray || attr->_vertexArray != core->_vertexArray)
        return false;
    for (unsigned int i = 0; i < _instanceArray->getCount(); ++i)
        if (_instanceArray->getIndex(i) >= vertices)
            return false;
    return true;
}

void qxMultiResolutionMeshInstance::postFileRead()
{
    qxGeometry::postFileRead();
    // State that fits is kept with its resolution; a mismatch leads to a new binding, which starts
    // over and may end without a core.
    if (!_mrmCore || fitsCore())
        return;
    setMultiResolutionMeshCore(_mrmCore);
}

void qxMultiResolutionMeshInstance::setTargetResolution(float r)
{
    qxMultiResolutionMeshCore* core = _mrmCore;
    if (!core || !_instanceArray || !_terminalArrayBits || getAttrCount() < 1)
        return;
    const unsigned int min = core->_minimumPolygonCount, max = core->_maximumPolygonCount;
    const qxUnsignedShortList* folder = core->_folderArray;
    const qxUnsignedShortList* proxy = core->_proxyArray;
    // What binding checked must still hold: a core changed since then is left alone.
    if (!folder || !proxy || (unsigned int)folder->getCount() != max ||
        _instanceArray->getCount() != 3ull * max || core->_indexArray->getCount() != 3ull * max ||
        (unsigned int)proxy->getCount() > _terminalArrayBits->getBitCount())
        return;
    // Written as a negation so that NaN, which fails the comparison, becomes 0 as well.
    if (!(r >= 0.0f))
        r = 0.0f;
    r = std::min(r, 1.0f);
    float wanted = (float)min + (float)(max - min) * r;
    unsigned int n = std::min((unsigned int)std::max(wanted, 0.0f), max);
    _currentPolygonCount = n;
    // _currentVertexCount holds the highest vertex number present, hence the minus one. Zero
    // triangles come here too, as the other branch reads entry n - 1.
    if (n == min || n == 0)
        _currentVertexCount = (unsigned short)(core->_minimumVertexCount - 1);
    else
    {
        // Entry n - 1 is the vertex level that triangle n - 1 needs. If triangle n has the same
        // level, both arrive with one vertex, so it is drawn as well: with entries 6 and 7 both 9,
        // n = 7 gives level 9 and 8 triangles.
        const unsigned short s = folder->get((int)(n - 1));
        _currentVertexCount = s;
        if (n < max && folder->get((int)n) == s)
            _currentPolygonCount = n + 1;
    }
    if (_currentPolygonCount == _lastPolygonCount)
        return;

    Gfx::qxComponentEditInfo edit;
    if (_instanceArray->lock(&edit) != kSuccess || edit._count < 3 * max)
        return;
    auto* index = static_cast<unsigned short*>(edit._data);
    const unsigned short* ancestor = proxy->getArray();
    const unsigned int vertices = (unsigned int)proxy->getCount();
    const unsigned int s = _currentVertexCount, s0 = _lastVertexCount;
    // Follows the ancestor chain until the vertex exists at level s. With s = 5, ancestor[9] = 7
    // and ancestor[7] = 3, corner 9 becomes 3. Each step must reach a lower number, so an entry
    // that points to itself or upwards ends the walk instead of looping.
    auto present = [&](unsigned int v)
    {
        while (v > s && v < vertices && ancestor[v] < v)
            v = ancestor[v];
        return (unsigned short)v;
    };
    if (s < s0)
    {
        // Going coarser, the already collapsed corner is a sufficient start, since its ancestors
        // are the original corner's too. Triangles past the new count are left alone because they
        // are no longer drawn.
        for (unsigned int i = 0; i < 3 * _currentPolygonCount; ++i)
            index[i] = present(index[i]);
        _lastVertexCount = (unsigned short)s;
    }
    else if (s > s0)
    {
        // Going finer, a corner can change only if it sits on an ancestor of a vertex that
        // appears. With s0 = 4, s = 6, ancestor[5] = 2 and ancestor[6] = 3, corners on 2 and 3 are
        // marked.
        for (unsigned int v = s0; v <= s && v < vertices; ++v)
            _terminalArrayBits->setBit(ancestor[v]);
        // A marked corner is worked out again from the full mesh, because the collapsed value no
        // longer tells whether it began as vertex 2 or 5.
        for (unsigned int i = 0; i < 3 * _lastPolygonCount; ++i)
            if (index[i] < vertices && _terminalArrayBits->isBitSet(index[i]))
                index[i] = present(core->_indexArray->getIndex(i));
        // Clears just the bits set above, which leaves the mask empty for the next update without
        // wiping all of it.
        for (unsigned int v = s0; v <= s && v < vertices; ++v)
            _terminalArrayBits->clearBit(ancestor[v]);
        _lastVertexCount = (unsigned short)s;
    }
    // Triangles joining the drawn list come from the full mesh at the current level, also when the
    // level stays (a collapse that removed more than two triangles).
    for (unsigned int i = 3 * _lastPolygonCount; i < 3 * _currentPolygonCount; ++i)
        index[i] = present(core->_indexArray->getIndex(i));
    _instanceArray->unlock(&edit, 0);
    _lastPolygonCount = _currentPolygonCount;
    if (auto* attr = Attrs::qxGeometryAttr::dynamicCast(getAttr(0)))
        attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, _currentPolygonCount, 0, 0);
}

float qxMultiResolutionMeshInstance::evaluateResolution(float d) const
{
    const float nearD = _nearEvaluationDistance, farD = _farEvaluationDistance;
    // A negative result lies outside the valid range, and the traversal then leaves the resolution
    // as it was.
    if (_evaluationPolicy < EVALUATION_LINEAR || _evaluationPolicy > EVALUATION_NONE)
        return -1.0f;
    if (d <= nearD || _evaluationPolicy == EVALUATION_NONE)
        return 1.0f;
    if (d >= farD)
        return 0.0f;
    // For ordinary numbers the returns above leave d strictly between near and far, so the divisor
    // is above zero. With near 10, far 110 and d 85, e is 0.25: linear gives 0.25, squared 0.0625,
    // square root 0.5.
    const float e = (farD - d) / (farD - nearD);
    switch (_evaluationPolicy)
    {
    case EVALUATION_SQUARED:
        return e * e;
    case EVALUATION_SQUARE_ROOT:
        return std::sqrt(e);
    default:
        return e;
    }
}

QX_TRAVERSAL_RETURN qxCommonTraverseMultiResolutionMeshInstance(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* m = static_cast<qxMultiResolutionMeshInstance*>(node);
    if (m->getFlags() & qxNode::IS_INVISIBLE)
        return QX_TRAVERSAL_CONTINUE;
    // Works on a copy, so the node's centre stays in its own space while the copy moves into eye
    // space.
    Math::qxVec3f p = m->_evaluationCenter;
    t->getTopMatrix().transformPoints(&p, &p, 1);
    const float r = m->evaluateResolution(p.length());
    if (r >= 0.0f)
        m->setTargetResolution(r);
    return qxCommonTraverseGeometry(traversal, node);
}

} // namespace Qon::Sg
