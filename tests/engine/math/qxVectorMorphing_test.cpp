/*
 * Morphs two vertices and checks that each result is the base plus the weighted sum of the target
 * displacements, written at the given byte stride with the bytes between left alone.
 */
#include "engine/math/qxVectorMorphing.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qon::Math;

TEST(qxVectorMorphingTest, BaseplusWeightedDisplacementsAlongTheStride)
{
    const qxVec3f base[2] = {{1, 1, 1}, {0, 0, 0}};
    const qxVec3f up[2] = {{0, 1, 0}, {0, 2, 0}};
    const qxVec3f out_[2] = {{1, 0, 0}, {-4, 0, 0}};
    const void* targets[2] = {up, out_};
    const float weights[2] = {0.5f, 0.25f};

    // Vertices of 16 bytes: the morphed vector, then a float that must stay untouched.
    unsigned char vertices[32];
    std::memset(vertices, 0xAB, sizeof vertices);
    EXPECT_EQ(qxVectorMorphing::_vectorMorphingFunction, &qxVectorMorphing::morphVectors);
    // The first count is the vertices, the second the active targets.
    qxVectorMorphing::_vectorMorphingFunction(base, targets, weights, 2, 2, vertices, 16);

    qxVec3f v0, v1;
    std::memcpy(&v0, vertices, sizeof v0);
    std::memcpy(&v1, vertices + 16, sizeof v1);
    // For the first vertex, (1, 1, 1) + 0.5 * (0, 1, 0) + 0.25 * (1, 0, 0).
    EXPECT_EQ(v0, qxVec3f(1.25f, 1.5f, 1));
    EXPECT_EQ(v1, qxVec3f(-1, 1, 0));
    EXPECT_EQ(vertices[12], 0xAB);
    EXPECT_EQ(vertices[31], 0xAB);

    // No active target leaves the base.
    qxVectorMorphing::morphVectors(base, targets, weights, 2, 0, vertices, 16);
    std::memcpy(&v0, vertices, sizeof v0);
    EXPECT_EQ(v0, base[0]);
}
