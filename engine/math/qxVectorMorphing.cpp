/*
 * Adds weighted displacements to a base array and writes the sums to a strided output, using a
 * plain CPU loop that is also the initial value of the replaceable function pointer.
 */
#include "engine/math/qxVectorMorphing.h"

#include <cstring>

namespace Qon::Math
{

qxVectorMorphing::MorphingFunction qxVectorMorphing::_vectorMorphingFunction =
    &qxVectorMorphing::morphVectors;

void qxVectorMorphing::morphVectors(const qxVec3f* base, const void* const* targets, const float* weights,
                                    int vertexCount, int targetCount, void* out, int stride)
{
    auto* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < vertexCount; ++i)
    {
        qxVec3f v = base[i];
        for (int k = 0; k < targetCount; ++k)
        {
            qxVec3f d;
            // Target blocks come from engine lists as untyped addresses; copy rather than cast.
            std::memcpy(&d, static_cast<const unsigned char*>(targets[k]) + sizeof(qxVec3f) * size_t(i),
                        sizeof d);
            v += d * weights[k];
        }
        // Copying bytes puts no alignment demand on `out` or `stride`; with a stride of 32, vector
        // 2 lands at byte 64.
        std::memcpy(dst + size_t(i) * size_t(stride), &v, sizeof v);
    }
}

} // namespace Qon::Math
