// Off-screen views draw on render surfaces of the engine, which the application starts once: tests
// that render off-screen start it through this, whichever of them runs first.
#pragma once

#include "render/renderengine.h"

namespace kvtest
{

// Starts it again after a test that shut it down.
inline void EnsureRenderEngine()
{
    if (!korvanta::graphics::RenderEngine::IsInitialized())
        korvanta::graphics::RenderEngine::Initialize();
}

} // namespace kvtest
