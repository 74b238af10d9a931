#include "tests/engine/sg/qxSgTest_helpers.h"

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Sg
{

void qxSgEngineTest::SetUp()
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    Qon::libQXSg_dazRegister();
}

void qxSgEngineTest::TearDown()
{
    Qon::qxReleaseVorthex();
}

} // namespace Qon::Sg
