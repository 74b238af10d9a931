#pragma once

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{

// An interned string pool of its own, in an engine object, for callers that want their texts
// apart from the default pool (qxStringRef::set with this pool).
class qxStringPool : public qxObject
{
    QX_DECLARE_CLASS(qxStringPool)
public:
    qxStringPool() {}
    void userDestruct() override;

    void setStringPoolParameters(unsigned int containerSize, unsigned int initialCapacity);
    // Builds the internal pool; kFailure for a container below 4 bytes or an index below 1 slot.
    qxResult activate();
    qxInternalStringPool* getInternalPool() const { return static_cast<qxInternalStringPool*>(_pool); }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_pool = nullptr;
    static inline qxMetaField* k_containerSize = nullptr;
    static inline qxMetaField* k_initialCapacity = nullptr;

    void* _pool;
    unsigned int _containerSize;
    unsigned int _initialCapacity;
};

} // namespace Qon::Core
