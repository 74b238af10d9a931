#pragma once

#include <gtest/gtest.h>

namespace Qon::Math
{

// Starts the engine core around a test, for the math classes that are engine objects.
class qxMathEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace Qon::Math
