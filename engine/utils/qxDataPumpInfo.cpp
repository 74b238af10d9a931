/*
 * Forwards changes to an info record to the pump list it holds, and lets a manager add or remove
 * all of a record's pumps in one call. The info methods use _dataPumpList without a check, so that
 * reference must be set before they run. The manager's forms accept a null record and still answer
 * true.
 */
#include "engine/utils/qxDataPumpInfo.h"

#include "engine/core/qxRefMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Utils
{

using namespace Qon::Core;

static const qxVoidFunction infoFirst[] = {&qxDataPumpList::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxDataPumpInfo, ::Qon::Core::qxInfo, &qxDataPumpInfo::dazRegisterInitialize,
                         infoFirst)

void qxDataPumpInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDataPumpInfo, _dataPumpList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxRestrictReference(declared.field(0), qxDataPumpList::getClassTypeLazy(), true);
    declared.complete();
}

bool qxDataPumpInfo::append(qxDataPump* pump)
{
    _dataPumpList->append(pump);
    return true;
}

bool qxDataPumpInfo::append(qxDataPumpList* pumps)
{
    _dataPumpList->appendPumps(pumps);
    return true;
}

// Passes on the list's own answer, where the other forms here answer true whatever the list did.
bool qxDataPumpInfo::remove(qxDataPump* pump)
{
    return _dataPumpList->removePump(pump);
}

bool qxDataPumpInfo::remove(qxDataPumpList* pumps)
{
    _dataPumpList->removePumps(pumps);
    return true;
}

// The manager's forms for an info record live here, beside the record.
bool qxDataPumpManager::append(qxDataPumpInfo* info)
{
    if (info)
        _dataPumpList->appendPumps(info->getList());
    return true;
}

bool qxDataPumpManager::remove(qxDataPumpInfo* info)
{
    if (info)
        _dataPumpList->removePumps(info->getList());
    return true;
}

} // namespace Qon::Utils
