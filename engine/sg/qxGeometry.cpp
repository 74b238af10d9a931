/*
 * Draws a node's attributes one at a time or through a recorded render list. The mode follows from
 * the node flags and from skinning: updateRenderListState works it out and writes it to the
 * geometry set, an attribute reached through a field that dazRegisterUser adds at run time. The
 * handle of a recorded list lives in that set too, with -1 for none, so the render-list methods
 * start from getGeometrySet and give up when it returns null. Flag changes must be followed by
 * updateRenderListState, as in both setFlags overloads.
 */
#include "engine/sg/qxGeometry.h"

#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxGeometryAttr;
using Attrs::qxGeometrySetAttr;

namespace
{
// Primitive types of geometry attributes that hold triangles.
const int kTriangles = 3;
const int kTriangleStrips = 4;
// Vertex-format bits of blend weights.
const unsigned int kBlendWeightBits = 0xF0u;
} // namespace

QX_IMPLEMENT_SG_CLASS(qxGeometry, qxAttrSet, &qxGeometry::dazRegisterInitialize, &qxGeometry::dazRegisterUser,
                      nullptr)

void qxGeometry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxGeometry, _renderList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Attrs::qxRenderListAttr::getClassTypeSafe(), false);
    declared.field(0)->_persistent = false;
    declared.complete();

    // A geometry node is drawn only while its trigger is on: the inherited field gets the default true.
    for (int i = 0; i < _Meta->getMetaFieldCount(); ++i)
    {
        // The inherited description is swapped for a new one at the same index and with the same
        // offset, so the field keeps its place and its storage while the default changes.
        qxMetaField* inherited = _Meta->getIndexedMetaField(i);
        if (!inherited->getFieldName() || std::strcmp(inherited->getFieldName(), "_trigger") != 0)
            continue;
        qxBoolMetaField* field = qxBoolMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
        if (!field)
            break;
        field->_persistent = inherited->_persistent;
        field->setBasicProperties("_trigger", &k_trigger, inherited->_offset, _Meta);
        _Meta->validateAndSetMetaField(i, field);
        field->setDefault(true);
        break;
    }
}

void qxGeometry::dazRegisterUser()
{
    qxObjectRefMetaField* field = qxObjectRefMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
    if (!field)
        return;
    // No member of the class backs this field, hence offset 0 and no owner here; getGeometrySet
    // reads it through the description instead.
    field->setBasicProperties("_geoSet", &k_geoSet, 0, nullptr);
    field->_metaObject = qxGeometrySetAttr::getClassTypeSafe();
    field->_construct = true;
    field->_persistent = false;
    _Meta->appendRunTimeFieldAndValidate(field);
    field->release(); // the class keeps its own reference
    k_geoSet = field;
}

qxGeometrySetAttr* qxGeometry::getGeometrySet() const
{
    // Null when the run-time field could not be made; the callers then act as for a node without a
    // set.
    if (!k_geoSet)
        return nullptr;
    return static_cast<qxGeometrySetAttr*>(static_cast<qxObjectRefMetaField*>(k_geoSet)->get(this));
}

// Of the first class derived types count as well, while the second must match exactly. A vertex
// format of 0x31 gives 0x31 & 0xF0 = 0x30 and is skinned; 0x0F gives 0 and is not.
bool qxIsSkinnedGeometryAttr(const qxAttr* attr)
{
    const qxGeometryAttr* g = attr && qxGeometryAttr::_Meta && attr->isOfType(qxGeometryAttr::_Meta)
                                  ? static_cast<const qxGeometryAttr*>(attr)
                                  : nullptr;
    if (g)
        return (((unsigned int)g->getVertexFormat()) & kBlendWeightBits) != 0;
    // The second geometry class is skinned when its vertices carry blend weights.
    const auto* second =
        attr && Attrs::qxGeometryAttr2::_Meta && attr->getMeta() == Attrs::qxGeometryAttr2::_Meta
            ? static_cast<const Attrs::qxGeometryAttr2*>(attr)
            : nullptr;
    return second && second->_vertexArray && second->_vertexArray->findVertexData(5, 0) != nullptr;
}

bool qxGeometry::hasSkinnedAttr() const
{
    for (int i = 0; i < getAttrCount(); ++i)
        if (qxIsSkinnedGeometryAttr(getAttr(i)))
            return true;
    return false;
}

// The tests run in order of priority: one skinned attribute forces immediate drawing whatever the
// flags say, and with both flags set the delete-original mode wins.
void qxGeometry::updateRenderListState()
{
    qxGeometrySetAttr* set = getGeometrySet();
    if (!set)
        return;
    qxGeometrySetAttr::ATTR_FLAGS state = qxGeometrySetAttr::IMMEDIATE;
    if (hasSkinnedAttr())
        state = qxGeometrySetAttr::IMMEDIATE;
    else if (_flags & USE_RENDER_LIST_DELETE_ORIGINAL)
        state = qxGeometrySetAttr::USE_RENDER_LIST_DELETE_ORIGINAL;
    else if (_flags & USE_RENDER_LIST)
        state = qxGeometrySetAttr::USE_RENDER_LIST;
    set->setRenderListState(state);
}

void qxGeometry::setFlags(int flags, bool on)
{
    // The base call comes first because updateRenderListState reads _flags.
    qxAttrSet::setFlags(flags, on);
    updateRenderListState();
}

void qxGeometry::setFlags(int flags)
{
    qxAttrSet::setFlags(flags);
    updateRenderListState();
}

void qxGeometry::postFileRead()
{
    // The parents of a geometry node are reconciled by its groups; only the drawing mode follows.
    qxNode::postFileRead();
    updateRenderListState();
}

bool qxGeometry::isChildrenOrdered() const
{
    return true;
}

int qxGeometry::getTotalTriangles() const
{
    int total = 0;
    for (int i = 0; i < getAttrCount(); ++i)
    {
        qxAttr* attr = getAttr(i);
        if (!attr || !qxGeometryAttr::_Meta || !attr->isOfType(qxGeometryAttr::_Meta))
            continue;
        auto* g = static_cast<qxGeometryAttr*>(attr);
        // A strip of n vertices makes n - 2 triangles. With _numPrims as the number of strips, two
        // strips of 10 vertices together give 10 - 2 * 2 = 6.
        if (g->_primType == kTriangles)
            total += (int)g->_numPrims;
        else if (g->_primType == kTriangleStrips)
            total += (int)g->getVertexCount() - 2 * (int)g->_numPrims;
    }
    return total;
}

void qxGeometry::transform(const Math::qxMatrix44f& m)
{
    for (int i = 0; i < getAttrCount(); ++i)
    {
        qxAttr* attr = getAttr(i);
        if (attr && qxGeometryAttr::_Meta && attr->isOfType(qxGeometryAttr::_Meta) &&
            !qxIsSkinnedGeometryAttr(attr))
            static_cast<qxGeometryAttr*>(attr)->transform(m);
    }
}

void qxGeometry::reset()
{
    qxAttrSet::reset();
    if (qxGeometrySetAttr* set = getGeometrySet())
        set->reset();
}

void qxGeometry::updateUsageFlags(unsigned int mask, bool on)
{
    for (int i = 0; i < getAttrCount(); ++i)
    {
        qxAttr* attr = getAttr(i);
        Gfx::qxVertexArray* vertices = nullptr;
        if (auto* geometry = qxGeometryAttr::dynamicCast(attr))
            vertices = geometry->getVertexArray();
        else if (auto* second = Attrs::qxGeometryAttr2::dynamicCast(attr))
            vertices = second->_vertexArray;
        // With flags 0x5, turning mask 0x2 on gives 0x7 and turning mask 0x4 off gives 0x1; other
        // bits stay as they were.
        if (vertices)
            vertices->_flags = on ? (vertices->_flags | mask) : (vertices->_flags & ~mask);
    }
}

void qxGeometry::removeGeometryAttr(int i)
{
    if (_attributes)
        _attributes->remove(i);
}

int qxGeometry::getRenderListHandle() const
{
    qxGeometrySetAttr* set = getGeometrySet();
    // -1 stands for a missing set as well as for a set without a recorded list.
    return set ? set->getRenderListHandle() : -1;
}

bool qxGeometry::createRenderList(Gfx::qxVisualContext* context)
{
    qxGeometrySetAttr* set = getGeometrySet();
    if (!set || !context)
        return false;
    // An existing list counts as success and is not recorded again, so changed attributes get into
    // it after deleteRenderList and a new call.
    if (set->_renderListHandle != -1)
        return true;
    if (hasSkinnedAttr())
        return false;
    int handle = context->createRenderList();
    if (handle < 0)
        return false;
    context->beginRenderListDraw(handle);
    for (int i = 0; i < getAttrCount(); ++i)
        if (qxAttr* attr = getAttr(i))
            attr->apply(context);
    // The handle reaches the set only after recording has ended well, so a failed recording leaves
    // the set at -1.
    bool ok = context->endRenderListDraw();
    if (!ok)
    {
        // Nothing usable was recorded: the list is given back rather than left in the context.
        context->deleteRenderList(handle);
        return false;
    }
    set->setVisualContext(context);
    set->_renderListHandle = handle;
    return true;
}

bool qxGeometry::deleteRenderList(Gfx::qxVisualContext* context)
{
    qxGeometrySetAttr* set = getGeometrySet();
    if (!set || set->_renderListHandle == -1 || !context)
        return false;
    context->deleteRenderList(set->_renderListHandle);
    // A deleted list must not be replayed or taken for a recorded one.
    set->_renderListHandle = -1;
    return true;
}

void appendGeometry(Attrs::qxNonRefCountedAttrList* list, qxGeometry* geometry)
{
    if (!list || !geometry)
        return;
    // The flags decide here, not the set's state: a skinned node with a render-list flag still
    // hands out its set, for which updateRenderListState chose immediate drawing.
    if (geometry->getFlags() & (qxNode::USE_RENDER_LIST | qxNode::USE_RENDER_LIST_DELETE_ORIGINAL))
    {
        qxGeometrySetAttr* set = geometry->getGeometrySet();
        if (!set)
            return;
        // The list is built on the first call and kept in the set, so later calls do not go
        // through the node's attributes again.
        if (!set->getGeometryAttrList())
        {
            // The set lists geometry attributes only; other attributes of the node are not drawn by it.
            qxSmartPointer<Attrs::qxGeometryAttrList> attrs;
            // adopt takes over the reference made by the creation; if that fails, the loop ends at
            // once and the set receives a null list.
            attrs.adopt(Attrs::qxGeometryAttrList::_instantiateFromPool(geometry->getMemoryPool()));
            for (int i = 0; attrs && i < geometry->getAttrCount(); ++i)
                if (auto* g = qxGeometryAttr::dynamicCast(geometry->getAttr(i)))
                    attrs->append(g);
            set->setGeometryAttrList(attrs);
        }
        list->qxTDataList<qxObject*>::append(set);
        return;
    }
    for (int i = 0; i < geometry->getAttrCount(); ++i)
        list->qxTDataList<qxObject*>::append(geometry->getAttr(i));
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxGeometryList, ::Qon::Core::qxObjectList, qxGeometry)

} // namespace Qon::Sg
