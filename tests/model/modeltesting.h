// A fixture for model tests: entities are deleted when erased (no undo recording) and validity checks
// run; both switches are restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include "model/korvantamodel.h"
#include "model/undomanager.h"
#include "model/versioninfo.h"

namespace kvtest {

class ModelTest : public ::testing::Test
{
protected:
    ModelTest() : m_savedSuspend(CKorvantaModel::s_bSuspendValidityChecks), m_savedVersion(CVersionInfo::GetFileVersion())
    {
        CKorvantaModel::s_bSuspendValidityChecks = false;
    }
    ~ModelTest() override
    {
        CKorvantaModel::s_bSuspendValidityChecks = m_savedSuspend;
        CVersionInfo::SetFileVersion(m_savedVersion);
    }

    CUndoSuspend m_noUndo;
    bool m_savedSuspend;
    int m_savedVersion;
};

} // namespace kvtest
