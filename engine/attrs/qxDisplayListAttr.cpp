/*
 * Groups drawing in three ways: replaying a list of attributes, executing a context's render list
 * by handle, and drawing a set of geometry either live or through a list it records itself. The
 * geometry set records lazily, on the first apply that finds a list mode and no handle, and then
 * executes that handle on later applies. A handle has meaning only together with the context that
 * made it, so the two are kept side by side and given up together in reset.
 */
#include "engine/attrs/qxDisplayListAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::asOgl;
using Gfx::qxOglVisualContext;

// Null-terminated lists of the registration functions of classes that the field declarations below
// refer to.
static const qxVoidFunction qxDisplayListAttr_dependents[] = {&qxNonRefCountedAttrList::dazRegister, nullptr};
static const qxVoidFunction qxRenderListAttr_dependents[] = {&Gfx::qxVisualContext::dazRegister, nullptr};
static const qxVoidFunction qxGeometrySetAttr_dependents[] = {&Gfx::qxVisualContext::dazRegister,
                                                              &qxGeometryAttrList::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxDisplayListAttr, qxAttr, &qxDisplayListAttr::dazRegisterInitialize, nullptr,
                         qxDisplayListAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxRenderListAttr, qxVisualAttribute, &qxRenderListAttr::dazRegisterInitialize,
                         nullptr, qxRenderListAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxGeometrySetAttr, qxVisualAttribute, &qxGeometrySetAttr::dazRegisterInitialize,
                         nullptr, qxGeometrySetAttr_dependents)

namespace
{

// A context reference field that is neither stored nor compared and that copies share.
void declareContextReference(qxMetaField* field)
{
    qxSetSharedReference(field, Gfx::qxVisualContext::getClassTypeLazy(), false);
    qxSetTransient(field);
}

// A handle field: -1 by default, never stored, compared or copied.
void declareHandle(qxMetaField* field)
{
    reinterpret_cast<qxIntMetaField*>(field)->setDefault(-1);
    qxSetTransient(field);
    // A copy must not take over the handle: two sets holding the same one would both delete it in
    // reset. The copy stays at its own value and records its own list.
    field->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
    field->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    field->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;
}

// Geometry that must be drawn live and so is never recorded: particles and sprites, by class name
// so that the check holds whichever library brings those classes.
bool isLiveGeometry(qxObject* attr)
{
    static const char* const liveClasses[] = {"qxParticleAttr", "qxSpriteAttr"};
    for (const char* name : liveClasses)
    {
        // No type is found while the class is not registered; that name is then skipped.
        qxMetaObject* meta = qxMetaObject::findType(name);
        if (meta && attr->isOfType(meta))
            return true;
    }
    return false;
}

} // namespace

// ---- qxDisplayListAttr

void qxDisplayListAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxDisplayListAttr, _contents, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    auto* contents = declared.as<qxObjectRefMetaField>(0);
    contents->_metaObject = qxNonRefCountedAttrList::getClassTypeLazy();
    // Has the list made together with the attribute; the methods below still cope with a null
    // _contents.
    contents->_construct = true;
    declared.complete();
}

void qxDisplayListAttr::apply(Gfx::qxVisualContext* context)
{
    if (!_contents)
        return;
    // An attribute may record further entries while it is applied: the count is read each step.
    for (int i = 0; i < _contents->getCount(); ++i)
        if (qxAttr* attr = _contents->get(i))
            attr->apply(context);
}

void qxDisplayListAttr::reset()
{
    // Only the count is cleared. The array and its capacity stay, ready for the next round of
    // recording.
    if (_contents)
        _contents->_count = 0;
}

int qxDisplayListAttr::append(qxAttr* attr)
{
    if (!_contents)
        return -1;
    // Read before appending, so it is the new entry's index: with 3 entries present the answer is
    // 3. Without a list the answer is -1.
    const int index = _contents->getCount();
    qxObject* object = attr;
    _contents->qxTDataList<qxObject*>::append(object);
    return index;
}

void qxDisplayListAttr::append(qxAttr* const* attrs, int n)
{
    if (!_contents || !attrs || n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        append(attrs[i]);
}

void qxDisplayListAttr::concatenate(const qxNonRefCountedAttrList* other)
{
    if (_contents && other)
        _contents->qxTDataList<qxObject*>::concatenate(other);
}

qxAttr* qxDisplayListAttr::get(int i) const
{
    // Any index outside the list answers null, including the -1 that a failed append returns.
    return _contents && i >= 0 && i < _contents->getCount() ? _contents->get(i) : nullptr;
}

void qxDisplayListAttr::set(int i, qxAttr* attr)
{
    if (_contents && i >= 0 && i < _contents->getCount())
        _contents->getArray()[i] = attr;
}

int qxDisplayListAttr::getCount() const
{
    return _contents ? _contents->getCount() : 0;
}

void qxDisplayListAttr::setCount(int n)
{
    if (!_contents || n < 0)
        return;
    const int old = _contents->getCount();
    if (n <= _contents->getCapacity())
        _contents->_count = n;
    else
        _contents->resizeAndSetCount(n, (int)sizeof(qxObject*));
    // Slots gained by growing may hold old pointers, since reset leaves the array as it was. Going
    // from 2 to 5 entries clears slots 2, 3 and 4; when shrinking, the loop does not run.
    for (int i = old; i < _contents->getCount(); ++i)
        _contents->getArray()[i] = nullptr;
}

// ---- qxRenderListAttr

void qxRenderListAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxRenderListAttr, _handle, qxIntMetaField),
                                                QX_FIELD(qxRenderListAttr, _vc, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    reinterpret_cast<qxIntMetaField*>(declared.field(0))->setDefault(-1);
    qxSetTransient(declared.field(0));
    declareContextReference(declared.field(1));
    declared.complete();
}

void qxRenderListAttr::userDestruct()
{
    // Comes before the base class's destruction, while _vc is still there to delete the list.
    reset();
    qxVisualAttribute::userDestruct();
}

void qxRenderListAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (_handle < 0)
        return;
    if (qxOglVisualContext* gl = asOgl(ctx))
        gl->qxOglVisualContext::executeRenderList(_handle);
}

void qxRenderListAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxRenderListAttr::reset()
{
    // Deletion needs the context, so it precedes dropping the reference below. A second reset
    // finds -1 and deletes nothing.
    if (_handle != -1 && _vc)
        _vc->deleteRenderList(_handle);
    _handle = -1;
    setVisualContext(nullptr);
}

void qxRenderListAttr::setVisualContext(Gfx::qxVisualContext* context)
{
    qxSetReference(this, k_vc, context);
}

// ---- qxGeometrySetAttr

qxMetaEnum* qxGeometrySetAttr::getATTR_FLAGSMetaEnum()
{
    static qxMetaEnum* metaEnum = nullptr;
    static const char* const names[] = {"IMMEDIATE", "USE_RENDER_LIST", "USE_RENDER_LIST_DELETE_ORIGINAL"};
    static const int values[] = {IMMEDIATE, USE_RENDER_LIST, USE_RENDER_LIST_DELETE_ORIGINAL};
    return qxMetaEnum::getOrCreate(&metaEnum, "ATTR_FLAGS", names, values, 3);
}

void qxGeometrySetAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGeometrySetAttr, _vc, qxObjectRefMetaField),
        QX_FIELD(qxGeometrySetAttr, _renderListHandle, qxIntMetaField),
        QX_FIELD(qxGeometrySetAttr, _geometryAttrList, qxObjectRefMetaField),
        QX_FIELD(qxGeometrySetAttr, _renderListState, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareContextReference(declared.field(0));
    declareHandle(declared.field(1));
    declared.as<qxObjectRefMetaField>(2)->_metaObject = qxGeometryAttrList::getClassTypeLazy();
    qxSetEnumField(declared.field(3), &qxGeometrySetAttr::getATTR_FLAGSMetaEnum, IMMEDIATE);
    // The drawing mode is not stored with the scene, so a set that was read from a file starts
    // from the default, IMMEDIATE.
    qxSetTransient(declared.field(3));
    declared.complete();
}

void qxGeometrySetAttr::userDestruct()
{
    reset();
    qxVisualAttribute::userDestruct();
}

void qxGeometrySetAttr::setVisualContext(Gfx::qxVisualContext* context)
{
    qxSetReference(this, k_vc, context);
}

void qxGeometrySetAttr::setGeometryAttrList(qxGeometryAttrList* list)
{
    qxSetReference(this, k_geometryAttrList, list);
}

void qxGeometrySetAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

// Draws the geometry into a new render list and keeps the handle if that succeeds. The result
// tells apply whether to carry on, not whether a list exists: true also covers the case where
// recording was abandoned and the geometry must be drawn live.
bool qxGeometrySetAttr::record(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    const int handle = gl ? gl->qxOglVisualContext::createRenderList() : -1;
    if (handle < 0)
    {
        // The mode changes for good, so this apply draws nothing but the next one draws live.
        _renderListState = IMMEDIATE;
        return false;
    }
    gl->qxOglVisualContext::beginRenderListDraw(handle);
    bool complete = true;
    const int count = _geometryAttrList ? _geometryAttrList->getCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        qxGeometryAttr* geometry = _geometryAttrList->get(i);
        if (geometry && isLiveGeometry(geometry))
        {
            // One live entry rules out the whole list. For a mesh followed by a sprite, the mesh
            // is recorded, the sprite stops the loop, the list is deleted below, and apply then
            // draws both live.
            complete = false;
            break;
        }
        if (geometry)
            geometry->apply(ctx);
    }
    // Reached after an early break too, because the recording that was begun has to be ended
    // before the list can be deleted.
    const bool ok = gl->qxOglVisualContext::endRenderListDraw();
    if (ok && complete)
    {
        // Remembers which context owns the handle, for reset to delete it there.
        setVisualContext(ctx);
        _renderListHandle = handle;
        // From here on the render list holds the drawing. The geometry list is emptied in place,
        // so anyone else who shares it sees it empty as well.
        if (_renderListState == USE_RENDER_LIST_DELETE_ORIGINAL && _geometryAttrList)
            _geometryAttrList->setCount(0);
        return true;
    }
    gl->qxOglVisualContext::deleteRenderList(handle);
    _renderListState = IMMEDIATE;
    // With the handle still -1 and the mode now IMMEDIATE, apply goes on to its live loop.
    return true;
}

void qxGeometrySetAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (_renderListState != IMMEDIATE)
    {
        bool done = false;
        // Recording happens once: when it succeeds, later calls find a handle and skip it.
        if (_renderListHandle == -1 && !record(ctx))
            return; // no list could be made: nothing is drawn this time
        if (_renderListHandle >= 0)
            if (qxOglVisualContext* gl = asOgl(ctx))
                done = gl->qxOglVisualContext::executeRenderList(_renderListHandle);
        // If the list was not executed, because recording was abandoned, the context is not an
        // OpenGL one or the call failed, control falls through to drawing the entries one by one.
        if (done)
            return;
    }
    const int count = _geometryAttrList ? _geometryAttrList->getCount() : 0;
    for (int i = 0; i < count; ++i)
        if (qxGeometryAttr* geometry = _geometryAttrList->get(i))
            geometry->apply(ctx);
}

void qxGeometrySetAttr::reset()
{
    // The geometry attributes are reset but remain in the list, so a set in USE_RENDER_LIST mode
    // records them again at the next apply.
    if (_geometryAttrList)
        for (int i = 0; i < _geometryAttrList->getCount(); ++i)
            if (qxGeometryAttr* geometry = _geometryAttrList->get(i))
                geometry->reset();
    if (_renderListHandle != -1 && _vc)
        _vc->deleteRenderList(_renderListHandle);
    _renderListHandle = -1;
    setVisualContext(nullptr);
}

} // namespace Qon::Attrs
