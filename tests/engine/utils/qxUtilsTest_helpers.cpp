/*
 * Brings the engine core up and down around a test, naming the default pool before the start.
 */
#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"

namespace Qon::Utils
{

void qxUtilsEngineTest::SetUp()
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
}

void qxUtilsEngineTest::TearDown()
{
    Qon::qxReleaseVorthex();
}

} // namespace Qon::Utils
