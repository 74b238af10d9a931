#pragma once

#include <gtest/gtest.h>

namespace Qon::Utils
{

// Starts a fresh engine core around each test, with the malloc pool as the default pool.
class qxUtilsEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace Qon::Utils
