#pragma once

#include "engine/sg/qxVertexArrayHelper.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Sg
{

// A fresh engine and a vertex-array helper for each test; the helper goes before the engine.
class qxVertexArrayHelperFixture : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        helper = qxMake<qxVertexArrayHelper>();
    }
    void TearDown() override
    {
        helper = nullptr;
        qxSgEngineTest::TearDown();
    }
    qxSmartPointer<qxVertexArrayHelper> helper;
};

} // namespace Qon::Sg
