// The run-time record a compiled graph keeps for every blend-matrix palette attribute it creates,
// with the place in its compiled attribute list that the palette occupies.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxObjectList.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Sg
{

class qxBlendListRecord : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxBlendListRecord)
public:
    qxBlendListRecord() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_attr = nullptr;
    static inline Core::qxMetaField* k_fwdPtr = nullptr;

    Attrs::qxAttr* _attr;   // the palette attribute (counted); never stored
    Attrs::qxAttr* _fwdPtr; // left null: an object-reference field holding a list address would be
                            // taken for an object by copies
    int _slot = -1;         // the index of its entry in the compiled attribute list, -1 for none
};

QX_DECLARE_SG_OBJECT_LIST(qxBlendListRecordList, Core::qxTObjectList, qxBlendListRecord)

} // namespace Qon::Sg
