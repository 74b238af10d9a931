/*
 * Wraps a qxInternalStringPool in an engine object with its own sizes. setStringPoolParameters
 * only stores them; activate reads them when it builds the pool, so they must be set before it,
 * and userDestruct deletes the pool.
 */
#include "engine/core/qxStringPool.h"

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

QX_IMPLEMENT_CLASS(qxStringPool, qxObject, &qxStringPool::dazRegisterInitialize, nullptr, nullptr)

void qxStringPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxStringPool, _pool, qxRawRefMetaField),
        QX_FIELD(qxStringPool, _containerSize, qxUnsignedIntMetaField),
        QX_FIELD(qxStringPool, _initialCapacity, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.field(0)->_persistent = false;
    declared.as<qxUnsignedIntMetaField>(1)->setDefault(
        (unsigned int)qxInternalStringPool::kDefaultContainerSize);
    declared.as<qxUnsignedIntMetaField>(2)->setDefault(
        (unsigned int)qxInternalStringPool::kDefaultInitialCapacity);
    declared.complete();
}

void qxStringPool::setStringPoolParameters(unsigned int containerSize, unsigned int initialCapacity)
{
    _containerSize = containerSize;
    _initialCapacity = initialCapacity;
}

qxResult qxStringPool::activate()
{
    // Once the pool exists, further calls succeed without rebuilding it, so later parameter
    // changes have no effect on it.
    if (_pool)
        return Qon::kSuccess;
    if (_containerSize < 4 || _initialCapacity < 1)
        return Qon::kFailure;
    _pool = new qxInternalStringPool(_containerSize, _initialCapacity);
    return _pool ? Qon::kSuccess : Qon::kFailure;
}

void qxStringPool::userDestruct()
{
    // References to texts of this pool must be gone by now: texts and counts lie in its
    // containers, which are freed here.
    delete getInternalPool();
    _pool = nullptr;
}

} // namespace Qon::Core
