#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Gfx
{

// Starts the engine for each test and makes a realised context drawing into a 64 x 48 pbuffer
// (destination `surface`), recording every call into `calls`. Skips when no EGL display exists.
class qxGfxTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    qxOglVisualContext* ogl() const { return static_cast<qxOglVisualContext*>(context); }
    // Reads the surface back as RGBA bytes, rows from the bottom up.
    std::vector<unsigned char> readPixels();
    // The pixel (x, y) of a read-back, packed red, green, blue, alpha from the lowest byte up.
    static unsigned int pixel(const std::vector<unsigned char>& pixels, int x, int y);
    // Calls recorded since the last clear, whose text starts with `prefix` (all when empty).
    std::vector<std::string> recorded(const std::string& prefix = "") const;

    qxVisualContext* context = nullptr;
    int surface = 0;
    std::vector<std::string> calls;
};

} // namespace Qon::Gfx
