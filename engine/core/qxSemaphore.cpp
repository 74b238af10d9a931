#include "engine/core/qxSemaphore.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

QX_IMPLEMENT_ABSTRACT_CLASS(qxSemaphore, qxNamedObject, &qxSemaphore::dazRegisterInitialize, nullptr, nullptr)

void qxSemaphore::dazRegisterInitialize()
{
    _Meta->_abstractProxy = &qxMacosPthreadSemaphore::getClassMetaSafe;
}

QX_IMPLEMENT_CLASS(qxMacosPthreadSemaphore, qxSemaphore, &qxMacosPthreadSemaphore::dazRegisterInitialize,
                   nullptr, nullptr)

void qxMacosPthreadSemaphore::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMacosPthreadSemaphore, _initCount, qxUnsignedIntMetaField),
        QX_FIELD(qxMacosPthreadSemaphore, _maxCount, qxUnsignedIntMetaField),
        QX_FIELD(qxMacosPthreadSemaphore, _active, qxBoolMetaField),
        QX_FIELD(qxMacosPthreadSemaphore, _sem, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntMetaField>(0)->setDefault(1u);
    declared.as<qxUnsignedIntMetaField>(1)->setDefault(1u);
    declared.complete();
    _Meta->_writeProxy = &qxSemaphore::getClassMetaSafe;
}

void qxMacosPthreadSemaphore::userDestruct()
{
    if (_active)
        deactivate();
}

static sem_t* handle(void* sem)
{
    return static_cast<sem_t*>(sem);
}

// The name is unique to this process and removed at once. Linux allows a single slash in a
// semaphore name, at its start, and the name is created exclusively and for its owner only.
qxResult qxMacosPthreadSemaphore::activate()
{
    static std::atomic<unsigned int> serial{0};
    sem_t* sem = SEM_FAILED;
    char name[64];
    for (int attempt = 0; attempt < 16 && sem == SEM_FAILED; ++attempt)
    {
        std::snprintf(name, sizeof name, "/vorthex.%ld.%u", (long)getpid(), serial++);
        sem = sem_open(name, O_CREAT | O_EXCL, 0600, _initCount);
        if (sem == SEM_FAILED && errno != EEXIST)
            break;
    }
    _active = true;
    _sem = sem == SEM_FAILED ? nullptr : sem;
    if (sem == SEM_FAILED)
        return Qon::kFailure;
    sem_unlink(name);
    return Qon::kSuccess;
}

qxResult qxMacosPthreadSemaphore::deactivate()
{
    int rc = _sem ? sem_close(handle(_sem)) : 0;
    _sem = nullptr;
    _active = false;
    return rc == 0 ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxMacosPthreadSemaphore::setInitialResourceCount(unsigned int count)
{
    if (_active)
        return Qon::kFailure;
    _initCount = count;
    return Qon::kSuccess;
}

qxResult qxMacosPthreadSemaphore::setMaxResourceCount(unsigned int count)
{
    if (_active)
        return Qon::kFailure;
    _maxCount = count;
    return Qon::kSuccess;
}

int qxMacosPthreadSemaphore::getCurrentResourceCount() const
{
    if (!_active || !_sem)
        return (int)_initCount;
    int value = 0;
    sem_getvalue(handle(_sem), &value);
    return value;
}

qxResult qxMacosPthreadSemaphore::releaseResource()
{
    return _sem && sem_post(handle(_sem)) == 0 ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxMacosPthreadSemaphore::obtainResource(bool block)
{
    if (!_sem)
        return Qon::kFailure;
    int rc;
    if (block)
    {
        do
            rc = sem_wait(handle(_sem));
        while (rc != 0 && errno == EINTR);
    }
    else
        rc = sem_trywait(handle(_sem));
    return rc == 0 ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxMacosPthreadSemaphore::obtainResourcePseudoBlocking()
{
    if (!_sem)
        return Qon::kFailure;
    while (sem_trywait(handle(_sem)) != 0)
        usleep(10000);
    return Qon::kSuccess;
}

} // namespace Qon::Core
