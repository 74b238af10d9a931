#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Core
{
class qxQXBFile;
}

namespace Qon::Sg
{

// Starts a fresh engine core around each test, with the malloc pool as the default pool, and
// registers the scene-graph library.
class qxSgEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The same with a realised OpenGL context drawing into a 16 x 16 surface; skips without an EGL
// display.
class qxSgGLTest : public qxSgEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    qxSmartPointer<Gfx::qxVisualContext> context;
};

// Capabilities a test sets: the value of each code given, 0 for the others. Registered by
// qxSgEngineTest; the values are reset for each test.
class qxTestCapabilities : public Gfx::qxCapabilityManager
{
    QX_DECLARE_CLASS(qxTestCapabilities)
public:
    qxTestCapabilities() {}
    int getIntegerCapability(int code) const override;
    static void set(int code, int value);
    static void clear();
};

// Writes a scene with `write` to a temporary file (and to $KV_WRITE_FIXTURE when set), reads it back
// and checks it; then reads the stored fixture (a path under the test data folder) and checks it too.
// Registers the scene-file classes first.
void qxCheckSceneFile(const char* name, void (*write)(const std::string&), void (*check)(Core::qxQXBFile*),
                      const char* fixture);

// A new instance of C held by a smart pointer.
template <class C> qxSmartPointer<C> qxMake()
{
    qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

} // namespace Qon::Sg
