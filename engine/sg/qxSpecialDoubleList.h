// A list of doubles that its users keep in ascending order, with the bisection that says where a
// value belongs (the time switch keeps its switching times in one).
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Sg
{

class qxSpecialDoubleList : public Core::qxTDataList<double>
{
    QX_DECLARE_SG_CLASS(qxSpecialDoubleList)
public:
    qxSpecialDoubleList() {}

    // The index of the last element equal to value when there is one, else of the first greater
    // element; the count when value exceeds every element.
    int findIndex(double value) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

} // namespace Qon::Sg
