// A directory info record that carries a list of pumps, stored with it in scene files; shaders hand
// its pumps to their managers.
#pragma once

#include "engine/core/qxDirectory.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

class qxDataPumpInfo : public Core::qxInfo
{
    QX_DECLARE_UTILS_CLASS(qxDataPumpInfo)
public:
    qxDataPumpInfo() {}

    qxDataPumpList* getList() const { return _dataPumpList; }
    bool append(qxDataPump* pump);
    bool append(qxDataPumpList* pumps);
    bool remove(qxDataPump* pump);
    bool remove(qxDataPumpList* pumps);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_dataPumpList = nullptr;

    qxDataPumpList* _dataPumpList;
};

} // namespace Qon::Utils
