/*
 * Registers the field kind for opaque byte blocks and gives it two defaults, alignment 1 and size
 * 1. _alignment is its own field, while _size is inherited, so its description is replaced by a
 * fresh one.
 */
#include "engine/core/qxStructMetaField.h"

#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxStructMetaField, qxMetaField,
                        &qxStructMetaField::dazRegisterInitialize)

void qxStructMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxStructMetaField, _alignment, qxIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(1);
    declared.complete();
    // Its own description of the inherited _size, whose default is one byte.
    for (int i = 0; i < _Meta->getMetaFieldCount(); ++i)
    {
        qxMetaField* inherited = _Meta->getIndexedMetaField(i);
        if (!inherited->getFieldName() || std::strcmp(inherited->getFieldName(), "_size") != 0)
            continue;
        qxUnsignedShortMetaField* size =
            qxUnsignedShortMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
        // Without memory the inherited description simply stays in place.
        if (!size)
            return;
        // Same offset and persistence, so the new description names the same bytes; storing it at
        // i keeps the field order.
        size->_persistent = inherited->_persistent;
        size->setBasicProperties("_size", &k_size, inherited->_offset, _Meta);
        size->setDefault((unsigned short)1);
        _Meta->validateAndSetMetaField(i, size);
        return;
    }
}

} // namespace Qon::Core
