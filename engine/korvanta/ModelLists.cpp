#include "engine/korvanta/ModelLists.h"

#include "engine/core/qxRefMetaField.h"

namespace Qon::korvanta
{

using namespace Qon::Core;

namespace
{
// The data of a list of model pointers: pointer-sized elements that are neither owned nor stored.
void redeclareModelPointers(qxMetaObject* meta, qxMetaField** handle)
{
    if (!qxRawRefMetaField::_MetaField)
        qxRawRefMetaField::dazRegister();
    if (qxMemoryRefMetaField* data = qxDataList::redeclareData(meta, handle, qxRawRefMetaField::_MetaField, false))
        data->_persistent = false;
}
} // namespace

qxMetaField* EdgeList::k_data = nullptr;
QX_IMPLEMENT_KORVANTA_CLASS(EdgeList, qxDataList, &EdgeList::dazRegisterInitialize, nullptr, nullptr)

void EdgeList::dazRegisterInitialize()
{
    redeclareModelPointers(_Meta, &k_data);
}

qxMetaField* FaceList::k_data = nullptr;
QX_IMPLEMENT_KORVANTA_CLASS(FaceList, qxDataList, &FaceList::dazRegisterInitialize, nullptr, nullptr)

void FaceList::dazRegisterInitialize()
{
    redeclareModelPointers(_Meta, &k_data);
}

} // namespace Qon::korvanta
