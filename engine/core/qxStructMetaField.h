#pragma once

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"

namespace Qon::Core
{

// An opaque block of bytes inside an instance whose size (_size) and alignment the declaring
// class states; copied, compared, stored and byte-swapped as one run of bytes.
class qxStructMetaField : public qxMetaField
{
    QX_DECLARE_META_FIELD(qxStructMetaField)
public:
    qxStructMetaField() {}

    int computeSize() override { return _size; }
    int computeRequiredAlignment() override { return _alignment; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_alignment = nullptr;
    static inline qxMetaField* k_size = nullptr;

    int _alignment;
};

} // namespace Qon::Core
