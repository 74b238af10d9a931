/*
 * Keeps one shared object for attributes that are alike, so that equal state can be held by many
 * users as a single instance. getSharedAttr is the way in: it turns away classes on the
 * non-sharable list, finds the class's slot by binary search, then scans that slot's list for an
 * alike attribute and adds a copy if there is none. _metaList and _attributeList are parallel, so
 * an insertion or removal must touch both at the same index. The pool object itself is created on
 * first use and let go by _classDestructor.
 */
#include "engine/attrs/qxAttrPool.h"

#include <cstdint>

#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;

qxAttrPool* qxAttrPool::staticAttrPool = nullptr;

static const qxVoidFunction qxAttrPool_dependents[] = {&qxMetaObjectList::dazRegister,
                                                       &qxAttrListList::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxAttrPool, ::Qon::Core::qxObject, &qxAttrPool::dazRegisterInitialize,
                         &qxAttrPool::dazRegisterUser, qxAttrPool_dependents)

namespace
{

// The classes whose attributes are never shared, in the order the pool lists them. Each getter
// registers its class when needed.
const qxMetaFunction nonSharableClasses[] = {
    &qxTextureBindAttr::getClassTypeSafe,
    &qxTextureAttr::getClassTypeSafe,
    &qxLightAttr::getClassTypeSafe,
    &qxLightStateAttr::getClassTypeSafe,
};

} // namespace

void qxAttrPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAttrPool, _metaList, qxObjectRefMetaField),
        QX_FIELD(qxAttrPool, _nonSharableMetaList, qxObjectRefMetaField),
        QX_FIELD(qxAttrPool, _attributeList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMetaObject* targets[] = {qxMetaObjectList::getClassTypeLazy(), qxMetaObjectList::getClassTypeLazy(),
                               qxAttrListList::getClassTypeLazy()};
    // The index k ties three things together: the order of fields[], the order of targets[] and
    // the casts to qxObjectRefMetaField. A field added between these must move its target as well.
    for (int k = 0; k < 3; ++k)
    {
        auto* list = declared.as<qxObjectRefMetaField>(k);
        list->_metaObject = targets[k];
        list->_construct = true;
    }
    declared.complete();
    qxMetaObject::registerClassDestructor(&qxAttrPool::_classDestructor);
}

void qxAttrPool::dazRegisterUser() {}

// addNonSharableType does nothing while _nonSharableMetaList is null, so the base reset has to
// come first. It also skips classes already listed, so a repeated reset adds no duplicates.
void qxAttrPool::userResetFields(bool atCreation)
{
    qxObject::userResetFields(atCreation);
    for (qxMetaFunction getter : nonSharableClasses)
        addNonSharableType(getter());
}

qxAttrPool* qxAttrPool::getStaticAttrPool()
{
    if (!staticAttrPool)
        staticAttrPool = _instantiateFromPool(nullptr);
    return staticAttrPool;
}

void qxAttrPool::userUnregister()
{
    _classDestructor();
}

// Reached both from userUnregister and as the registered class destructor. The static is cleared
// before the release, so a second call finds null and does not release the pool twice.
void qxAttrPool::_classDestructor()
{
    qxAttrPool* pool = staticAttrPool;
    staticAttrPool = nullptr;
    if (pool)
        pool->release();
}

// With classes at 0x10, 0x20 and 0x30 and meta at 0x28, mid 1 moves lo to 2, then mid 2 moves hi
// to 2: the answer is 2 with found false, and inserting there keeps the order. An empty or null
// list gives 0.
int qxAttrPool::findClass(qxMetaObject* meta, bool& found) const
{
    found = false;
    int lo = 0;
    int hi = _metaList ? _metaList->getCount() : 0;
    // Compared as integers because C++ leaves the built-in ordering of unrelated pointers
    // unspecified.
    const auto key = reinterpret_cast<std::uintptr_t>(meta);
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        auto at = reinterpret_cast<std::uintptr_t>(_metaList->get(mid));
        if (at == key)
        {
            found = true;
            return mid;
        }
        if (at < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool qxAttrPool::isNonSharableType(qxMetaObject* meta) const
{
    return _nonSharableMetaList && meta && _nonSharableMetaList->find(meta) >= 0;
}

// A class added after some of its attributes were shared keeps its entry in _metaList, but
// getSharedAttr no longer reaches it.
void qxAttrPool::addNonSharableType(qxMetaObject* meta)
{
    if (meta && _nonSharableMetaList && !isNonSharableType(meta))
        _nonSharableMetaList->append(meta);
}

// Callers must use the returned pointer, which may be another object than the one passed in. When
// the pool's lists are missing or an allocation fails, the caller's own attribute comes back
// unshared.
qxSmartPointer<qxAttr> qxAttrPool::getSharedAttr(qxSmartPointer<qxAttr> attr)
{
    if (!attr || !_metaList || !_attributeList)
        return attr;
    qxMetaObject* meta = attr->getMeta();
    if (isNonSharableType(meta))
        return attr;

    bool found = false;
    int at = findClass(meta, found);
    qxAttrList* shared = nullptr;
    if (found)
        shared = _attributeList->get(at);
    else
    {
        shared = qxAttrList::_instantiateFromPool(nullptr);
        if (!shared)
            return attr;
        // Both insertions use the same index; otherwise the classes after it would be paired with
        // the wrong lists.
        _metaList->insert(at, meta);
        _attributeList->insert(at, shared);
        shared->release(); // the pool's list holds it now
    }

    for (int i = 0; i < shared->getCount(); ++i)
    {
        qxAttr* candidate = shared->get(i);
        if (candidate && candidate->isAlikeShallow(attr))
            return qxSmartPointer<qxAttr>(candidate);
    }

    // The pool stores a copy, so later changes to the caller's attribute do not reach the shared
    // one. adopt takes over the reference that came with the creation.
    qxSmartPointer<qxAttr> copy;
    copy.adopt(static_cast<qxAttr*>(attr->createCopyFromMemoryPool(nullptr, qxObject::kCopyShallow)));
    if (!copy)
        return attr;
    shared->append(copy);
    return copy;
}

void qxAttrPool::reset()
{
    if (_attributeList)
    {
        _attributeList->removeAll();
        _attributeList->clean();
    }
    if (_metaList)
    {
        _metaList->removeAll();
        _metaList->clean();
    }
}

} // namespace Qon::Attrs
