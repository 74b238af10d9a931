/*
 * Starts and stops the engine core around each test, adds an OpenGL context for the tests that
 * draw, and runs scene files through a write, read and check cycle. The GL fixture builds on the
 * plain one: the core comes up before the context and goes down after it. Capability values live
 * in one map shared by all instances of the test manager, which SetUp empties.
 */
#include "tests/engine/sg/qxSgTest_helpers.h"

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/sg/qxSgLibrary.h"
#include "platform/gl/glcontext.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace Qon::Sg
{

void qxSgEngineTest::SetUp()
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    Qon::libQXSg_dazRegister();
    qxTestCapabilities::dazRegister();
    qxTestCapabilities::clear();
}

namespace
{
std::map<int, int>& testCapabilities()
{
    // Static storage lets the static set and clear work without an instance.
    static std::map<int, int> values;
    return values;
}
} // namespace

QX_IMPLEMENT_CLASS(qxTestCapabilities, Gfx::qxCapabilityManager, nullptr, nullptr, nullptr)

int qxTestCapabilities::getIntegerCapability(int code) const
{
    auto found = testCapabilities().find(code);
    return found == testCapabilities().end() ? 0 : found->second;
}

void qxTestCapabilities::set(int code, int value)
{
    testCapabilities()[code] = value;
}

void qxTestCapabilities::clear()
{
    testCapabilities().clear();
}

void qxSgEngineTest::TearDown()
{
    Qon::qxReleaseVorthex();
}

void qxSgGLTest::SetUp()
{
    std::string why;
    // The software renderer draws on the calling thread: the surfaces here are tiny.
    setenv("LP_NUM_THREADS", "0", 0);
    // The display is checked before the core starts, so a skipped test has started nothing.
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    qxSgEngineTest::SetUp();
    context.adopt(Gfx::qxVisualContext::_instantiateFromPool(nullptr));
    ASSERT_FALSE(context.isNull());
    Gfx::qxRenderDestinationFormat format;
    format._width = 16;
    format._height = 16;
    ASSERT_GT(context->createRenderDestination(&format), 0);
    ASSERT_EQ(context->realize(), Qon::kSuccess);
}

void qxSgGLTest::TearDown()
{
    context = nullptr;
    // Google Test calls TearDown after a skip too, and then there is no core to release.
    if (Core::DazCore)
        qxSgEngineTest::TearDown();
}

void qxCheckSceneFile(const char* name, void (*write)(const std::string&), void (*check)(Core::qxQXBFile*),
                      const char* fixture)
{
    Core::qxQXBFile::dazRegister();
    qxDazRegisterForQXBFiles();
    // The process id keeps test programs running side by side from sharing a file.
    const std::string path = ::testing::TempDir() + "kv_" + name + "_" + std::to_string(getpid()) + ".qxb";
    write(path);
    if (const char* keep = std::getenv("KV_WRITE_FIXTURE"))
        write(keep);
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(static_cast<Core::qxQXBFile*>(Core::qxQXBFile::_instantiateFromPool(nullptr)));
    const int read = in->readFile(path.c_str());
    // Removed before the check, so a failed read leaves no file behind.
    std::remove(path.c_str());
    ASSERT_GT(read, 0);
    check(in.get());

    qxSmartPointer<Core::qxQXBFile> stored;
    stored.adopt(static_cast<Core::qxQXBFile*>(Core::qxQXBFile::_instantiateFromPool(nullptr)));
    // A failed ASSERT leaves this helper only; the calling test body goes on.
    ASSERT_GT(stored->readFile((std::string(KV_TEST_DATA) + "/" + fixture).c_str()), 0) << fixture;
    check(stored.get());
}

} // namespace Qon::Sg
