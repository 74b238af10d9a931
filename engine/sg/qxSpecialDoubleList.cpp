/*
 * Finds where a value belongs in a sorted list, and describes the list's double data to the meta
 * system.
 */
#include "engine/sg/qxSpecialDoubleList.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxSpecialDoubleList, ::Qon::Core::qxDataList,
                      &qxSpecialDoubleList::dazRegisterInitialize, nullptr, nullptr)

void qxSpecialDoubleList::dazRegisterInitialize()
{
    // The redeclaration below passes _MetaField, which is null until this registration has run.
    if (!qxDoubleMetaField::_MetaField)
        qxDoubleMetaField::dazRegister();
    qxDataList::redeclareData(_Meta, &k_data, qxDoubleMetaField::_MetaField, true);
}

int qxSpecialDoubleList::findIndex(double value) const
{
    int n = _count;
    if (n <= 0)
        return 0;
    const double* a = getArray();
    int low = 0;
    int high = n - 1;
    while (low < high)
    {
        // Rounding up is needed: with low 0 and high 1, rounding down could set low to 0 forever.
        // Searching {1, 2, 2, 5} for 2 ends at index 2.
        int mid = (low + high + 1) / 2;
        if (a[mid] > value)
            high = mid - 1;
        else
            low = mid;
    }
    return value > a[low] ? low + 1 : low;
}

} // namespace Qon::Sg
