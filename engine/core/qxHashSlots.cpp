#include "engine/core/qxHashSlots.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Core
{

void qxHashSlots::declareReferences(const qxFieldDeclarations& declared, int first,
                                    std::initializer_list<Reference> references)
{
    int k = first;
    for (const Reference& reference : references)
    {
        qxObjectRefMetaField* field = declared.as<qxObjectRefMetaField>(k++);
        field->_metaObject = reference.kind;
        if (reference.made)
            field->_construct = true;
        field->_destruct = true;
    }
}

} // namespace Qon::Core
