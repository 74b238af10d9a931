#include "engine/korvanta/ModelLists.h"

#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::korvanta
{

using namespace Qon::Core;

namespace
{
// A list of model pointers: pointer-sized elements that are neither owned nor stored, and a count
// and capacity that stay out of files with them (a file's list may not claim elements it lacks).
void redeclareModelPointers(qxMetaObject* meta, qxMetaField** handle)
{
    if (!qxRawRefMetaField::_MetaField)
        qxRawRefMetaField::dazRegister();
    if (qxMemoryRefMetaField* data =
            qxDataList::redeclareData(meta, handle, qxRawRefMetaField::_MetaField, false))
        data->_persistent = false;
    for (int i = 0; i < meta->getMetaFieldCount(); ++i)
    {
        qxMetaField* inherited = meta->getIndexedMetaField(i);
        const char* name = inherited->getFieldName();
        if (!name || (std::strcmp(name, "_count") != 0 && std::strcmp(name, "_capacity") != 0))
            continue;
        qxIntMetaField* field = qxIntMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
        if (!field)
            return;
        field->_persistent = false;
        field->setBasicProperties(name, nullptr, inherited->_offset, meta);
        meta->validateAndSetMetaField(i, field);
    }
}
} // namespace

QX_IMPLEMENT_KORVANTA_CLASS(EdgeList, qxDataList, &EdgeList::dazRegisterInitialize, nullptr, nullptr)

void EdgeList::dazRegisterInitialize()
{
    redeclareModelPointers(_Meta, &k_data);
}

QX_IMPLEMENT_KORVANTA_CLASS(FaceList, qxDataList, &FaceList::dazRegisterInitialize, nullptr, nullptr)

void FaceList::dazRegisterInitialize()
{
    redeclareModelPointers(_Meta, &k_data);
}

} // namespace Qon::korvanta
