#pragma once

#include <gtest/gtest.h>

#include "engine/core/qxSmartPointer.h"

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

// A new instance of C held by a smart pointer.
template <class C> qxSmartPointer<C> qxMake()
{
    qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

} // namespace Qon::Sg
