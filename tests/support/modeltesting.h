// A fixture for model tests: entities are deleted when erased (no undo recording) and validity checks
// run; both switches are restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"

namespace kvtest
{

class CheckedModelTest : public ::testing::Test
{
protected:
    CheckedModelTest()
        : m_savedSuspend(CKorvantaModel::s_bSuspendValidityChecks),
          m_savedVersion(CVersionInfo::GetFileVersion())
    {
        CKorvantaModel::s_bSuspendValidityChecks = false;
    }
    ~CheckedModelTest() override
    {
        CKorvantaModel::s_bSuspendValidityChecks = m_savedSuspend;
        CVersionInfo::SetFileVersion(m_savedVersion);
    }

    CUndoSuspend m_noUndo;
    bool m_savedSuspend;
    int m_savedVersion;
};

// Winds the process-wide id counter so that the next entity made takes this id (above 0), whatever was
// made before; lets a test make the same entities in another order, and so at other addresses.
inline void WindIdCounterTo(int id)
{
    CEntity::ResetIdCounter();
    while (CEntity::GetNextId() < id)
    {
        CEntity spacer;
    }
}

// A new entity that takes the given id.
template <typename T, typename... Args> T* MakeWithId(int id, Args&&... args)
{
    WindIdCounterTo(id);
    return new T(std::forward<Args>(args)...);
}

} // namespace kvtest

#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/entity/layer.h"
#include "model/root/modelnotifications.h"
#include "model/undo/versionmap.h"
#include "tests/support/notificationlog_helpers.h"

namespace kvtest
{

// Reads files as if their version map gave these schemas (classes not named read schema 0).
class SchemaScope
{
public:
    SchemaScope(std::initializer_list<std::pair<CRuntimeClass*, UINT>> schemas)
    {
        auto* pMap = new CVersionMap;
        for (const auto& [pClass, nSchema] : schemas)
            pMap->SetClassVersion(pClass, nSchema);
        CVersionMap::SetCurrentMap(pMap);
    }
    ~SchemaScope() { CVersionMap::SetCurrentMap(nullptr); }
    SchemaScope(const SchemaScope&) = delete;
    SchemaScope& operator=(const SchemaScope&) = delete;
};

// The codes and layers of "Layer Changed" while it lives (the payload itself lives only during the call).
struct LayerChangeLog : NotificationValues<CLayerChangeData, std::pair<DWORD, CLayer*>>
{
    using Changes = std::vector<std::pair<DWORD, CLayer*>>;
    LayerChangeLog()
        : NotificationValues(notification::kLayerChanged, [](CLayerChangeData* pData)
                             { return std::make_pair(pData->m_code, pData->m_pLayer); })
    {
    }
};

} // namespace kvtest
