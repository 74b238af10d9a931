/*
 * Names the default memory pool class, starts the engine core before each fixture test and
 * releases it afterwards.
 */
#include "tests/engine/math/qxMathTest_helpers.h"

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"

namespace Qon::Math
{

void qxMathEngineTest::SetUp()
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
}

void qxMathEngineTest::TearDown()
{
    Qon::qxReleaseVorthex();
}

} // namespace Qon::Math
