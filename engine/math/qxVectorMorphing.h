// Blending of morph targets into vertex data.
#pragma once

#include "engine/math/qxVec.h"

namespace Qon::Math
{

class qxVectorMorphing
{
public:
    // Writes, for each of `vertexCount` vectors, base[i] + the sum over the active targets k of
    // weights[k] * targets[k][i] (targets are displacements from the base) to `out`, one vector every
    // `stride` bytes. `targets` holds `targetCount` addresses of arrays of qxVec3f.
    using MorphingFunction = void (*)(const qxVec3f* base, const void* const* targets, const float* weights,
                                      int vertexCount, int targetCount, void* out, int stride);

    static void morphVectors(const qxVec3f* base, const void* const* targets, const float* weights,
                             int vertexCount, int targetCount, void* out, int stride);

    // The function the morph data call; a client may put a faster one in its place.
    static MorphingFunction _vectorMorphingFunction;
};

} // namespace Qon::Math
