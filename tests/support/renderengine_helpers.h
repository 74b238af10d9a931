// Off-screen views draw on render surfaces of the engine, which the application starts once: tests
// that render off-screen start it through this, once per process, whichever of them runs first.
#pragma once

#include "render/renderengine.h"

namespace kvtest
{

inline void EnsureRenderEngine()
{
    static const bool s_bStarted = (korvanta::graphics::RenderEngine::Initialize(), true);
    (void)s_bStarted;
}

} // namespace kvtest
