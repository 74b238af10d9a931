#pragma once

#include <gtest/gtest.h>

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxVisualContext.h"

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

// A new instance of C held by a smart pointer.
template <class C> qxSmartPointer<C> qxMake()
{
    qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

} // namespace Qon::Sg
