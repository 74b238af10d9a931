#include "engine/core/qxHashSlots.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Core
{

qxIntList* qxHashSlots::readyIndex(qxObject* owner, qxMetaField* indexField, qxIntList* index, int size)
{
    auto* field = static_cast<qxObjectRefMetaField*>(indexField);
    if (size <= 0)
    {
        field->set(owner, nullptr);
        return nullptr;
    }
    if (!index)
    {
        index = qxIntList::_instantiateFromPool(owner->getMemoryPool());
        if (!index)
            return nullptr;
        field->set(owner, index);
        index->release();
    }
    index->resizeAndSetCount(size, 4);
    if (index->getCount() != size)
    {
        index->_count = 0;
        return nullptr;
    }
    index->setAll(-1);
    return index;
}

} // namespace Qon::Core
