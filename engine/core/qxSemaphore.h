#pragma once

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{

// A counting semaphore. Creating the abstract class yields the POSIX implementation.
class qxSemaphore : public qxNamedObject
{
    QX_DECLARE_CLASS(qxSemaphore)
public:
    qxSemaphore() {}

    virtual qxResult activate() = 0;
    virtual qxResult deactivate() = 0;
    virtual bool isActive() const = 0;
    virtual qxResult setInitialResourceCount(unsigned int count) = 0;
    virtual unsigned int getInitialResourceCount() const = 0;
    virtual qxResult setMaxResourceCount(unsigned int count) = 0;
    virtual unsigned int getMaxResourceCount() const = 0;
    virtual int getCurrentResourceCount() const = 0;
    virtual qxResult releaseResource() = 0;
    virtual qxResult releaseResourceFromInterruptHandler() = 0;
    virtual qxResult obtainResource(bool block) = 0;
    virtual qxResult obtainResourceFromInterruptHandler() = 0;
    virtual qxResult obtainResourcePseudoBlocking() = 0;

    static void dazRegisterInitialize();
};

// A POSIX named semaphore whose name is removed as soon as it is open, so that it lives only
// through its handle.
class qxMacosPthreadSemaphore : public qxSemaphore
{
    QX_DECLARE_CLASS(qxMacosPthreadSemaphore)
public:
    qxMacosPthreadSemaphore() {}

    void userDestruct() override;

    qxResult activate() override;
    qxResult deactivate() override;
    bool isActive() const override { return _active; }
    qxResult setInitialResourceCount(unsigned int count) override;
    unsigned int getInitialResourceCount() const override { return _initCount; }
    qxResult setMaxResourceCount(unsigned int count) override;
    unsigned int getMaxResourceCount() const override { return _maxCount; }
    int getCurrentResourceCount() const override;
    qxResult releaseResource() override;
    qxResult releaseResourceFromInterruptHandler() override { return releaseResource(); }
    qxResult obtainResource(bool block) override;
    qxResult obtainResourceFromInterruptHandler() override { return obtainResource(false); }
    qxResult obtainResourcePseudoBlocking() override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_initCount = nullptr;
    static inline qxMetaField* k_maxCount = nullptr;
    static inline qxMetaField* k_active = nullptr;
    static inline qxMetaField* k_sem = nullptr;

    unsigned int _initCount;
    unsigned int _maxCount;
    bool _active;
    void* _sem;
};

} // namespace Qon::Core
