/*
 * Runs the texture movie, projective texture and billboard processors directly and compares the
 * matrices and factors they produce with fixed expected values. The fixture supplies a traversal
 * with a null visual context and a simple shader, which the tests hand to configure and then to
 * update. The movie and projector processors write into attributes bound to them by reference
 * beforehand, so results are read from those attributes. The movie test feeds time through the
 * traversal's time stack in nanoseconds, while the billboard test passes its matrices straight to
 * computeTransform.
 */
#include "engine/sg/qxShaderProcessors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxInterpretedShader.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

// Treats v as a row vector on the left of m, so out[k] sums over the rows and a translation is
// read from m[12] to m[14]. For an identity matrix moved by (1, 0, 0), the point (0, 0, 0, 1)
// yields x = 1 through in[3] * m[12].
qxVec4f apply(const qxMatrix44f& m, const qxVec4f& v)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 4; ++r)
            out[k] += in[r] * m.m[r * 4 + k];
    return {out[0], out[1], out[2], out[3]};
}

void expectNear(const qxVec3f& got, const qxVec3f& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

class qxShaderProcessorsTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxCommonTraversal>();
        traversal->setVisualContext(nullptr);
        shader = qxMake<qxSimpleShader>();
    }
    void TearDown() override
    {
        // The test's own references are dropped first, while the engine state set up by the base
        // fixture still exists.
        shader = nullptr;
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    qxSmartPointer<qxCommonTraversal> traversal;
    qxSmartPointer<qxSimpleShader> shader;
};

TEST_F(qxShaderProcessorsTest, MovieCellsFollowTheClock)
{
    struct Case
    {
        const char* what;
        float fps;
        double seconds; // between the two updates
        int cell, next;
        float blend;
    };
    // Seconds times rate give a frame position: its whole part picks the cell, its fraction is the
    // blend. 0.7 * 8 = 5.6 gives cell 5 and 0.6; 2.2 * 8 = 17.6 wraps at 16 cells to 1.6; 1.9 * 8
    // = 15.2 blends cell 15 into cell 0. At -8 the position is -5.6, cut to -5 and wrapped to 11,
    // and the blend keeps its sign. 200 microseconds are 200000 ns, less than one time unit, so
    // nothing moves.
    const Case cases[] = {
        {"0.7 s at 8 fps", 8, 0.7, 5, 6, 0.6f},
        {"under one time unit", 8, 200e-6, 0, 1, 0.0f},
        {"wraps after the cycle", 8, 2.2, 1, 2, 0.6f},
        {"last cell wraps to the first", 8, 1.9, 15, 0, 0.2f},
        {"negative rate wraps the cell", -8, 0.7, 11, 12, -0.6f},
        {"no rate keeps the last cell", 0, 0.7, 0, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        auto movie = qxMake<qxTextureTransformMovieProcessor>();
        auto current = qxMake<Attrs::qxTextureMatrixAttr>();
        auto next = qxMake<Attrs::qxTextureMatrixAttr>();
        auto blend = qxMake<Attrs::qxVectorConstantAttr>();
        Utils::qxSetReference(movie, qxTextureTransformMovieProcessor::k_currentTextureMatrix, current);
        Utils::qxSetReference(movie, qxTextureTransformMovieProcessor::k_nextTextureMatrix, next);
        Utils::qxSetReference(movie, qxTextureTransformMovieProcessor::k_blendFactor, blend);
        movie->_cellCountX = movie->_cellCountY = 4;
        movie->_totalCellCount = 16;
        movie->_framesPerSecond = c.fps;
        movie->_interpolateFrames = true;
        ASSERT_TRUE(movie->configure(shader, nullptr));
        const long long start = 1000000000;
        traversal->pushTime(start); // the first update only records the time
        movie->update(shader, traversal);
        traversal->popTime();
        traversal->pushTime(start + (long long)(c.seconds * 1e9));
        movie->update(shader, traversal);
        traversal->popTime();
        EXPECT_EQ(movie->_previousCell, c.cell) << c.what;
        int cell, nextCell;
        float factor;
        // With the stored time equal to the time asked for, no time has elapsed, so the direct
        // call must report the cell that the second update reached.
        movie->_previousFrameTime = start + (long long)(c.seconds * 1e9); // same moment again
        movie->getAnimationCells(movie->_previousFrameTime, &cell, &nextCell, &factor);
        EXPECT_EQ(cell, c.cell) << c.what;
        EXPECT_EQ(nextCell, c.next) << c.what;
        EXPECT_NEAR(factor, c.blend, 5e-3f) << c.what; // time counts in units of 262144 ns
        EXPECT_NEAR(blend->_value.x, c.blend, 5e-3f) << c.what;
        // Only the first case has cell 5, which is column 1, row 1 of the 4 by 4 grid. A cell
        // spans 0.25, so s starts at 0.25, while t counts from the opposite edge: 1 - 2 * 0.25 =
        // 0.5. Cell 6 lies one column further, at s = 0.5.
        if (c.cell == 5)
        {
            expectNear(current->_m.getTranslation(), {0.25f, 0.5f, 0}, c.what);
            expectNear(next->_m.getTranslation(), {0.5f, 0.5f, 0}, c.what);
            EXPECT_EQ(current->_m.m[0], 0.25f);
            EXPECT_EQ(current->_m.m[5], 0.25f);
            EXPECT_EQ(current->_m.m[10], 1.0f);
        }
    }
    // The rate's invariance function keeps the derived times.
    auto movie = qxMake<qxTextureTransformMovieProcessor>();
    movie->_totalCellCount = 10;
    movie->_framesPerSecond = 4;
    // The fields were assigned directly, so the invariance function has to be called by hand. It
    // derives 1 / 4 = 0.25 s per frame and 10 * 0.25 = 2.5 s per cycle.
    ensureInvariance(qxTextureTransformMovieProcessor::k_framesPerSecond, movie);
    EXPECT_FLOAT_EQ(movie->_secondsPerFrame, 0.25f);
    EXPECT_FLOAT_EQ(movie->_secondsPerCycle, 2.5f);
}

TEST_F(qxShaderProcessorsTest, ProjectorSpansTwiceTheCutOff)
{
    auto projector = qxMake<qxProjectiveTextureProcessor>();
    EXPECT_FALSE(projector->configure(shader, nullptr)); // no matrix, no texture
    auto matrix = qxMake<Attrs::qxTextureMatrixAttr>();
    Utils::qxSetReference(projector, qxProjectiveTextureProcessor::k_textureMatrix, matrix);
    auto texture = qxMake<Attrs::qxTextureAttr>();
    Utils::qxSetReference(projector, qxProjectiveTextureProcessor::k_lightMapTexture, texture);
    EXPECT_FALSE(projector->configure(shader, nullptr)); // no image
    // The update fills the matrix although configure has just returned false for the texture
    // without an image; the cases below read that result.
    projector->update(shader, traversal);
    // From the origin along +y with x up: the axis lands in the middle, 45 degrees aside on the edge.
    struct Case
    {
        qxVec4f point;
        float s, t;
    };
    // After the division by w these points follow s = 0.5 - z / (2 * y) and t = 0.5 - x / (2 * y).
    // For (-2, 4, 0) that is t = 0.5 + 2 / 8 = 0.75.
    const Case cases[] = {{{0, 5, 0, 1}, 0.5f, 0.5f},
                          {{0, 5, 5, 1}, 0.0f, 0.5f},
                          {{0, 5, -5, 1}, 1.0f, 0.5f},
                          {{5, 5, 0, 1}, 0.5f, 0.0f},
                          {{-2, 4, 0, 1}, 0.5f, 0.75f}};
    for (const Case& c : cases)
    {
        qxVec4f p = apply(matrix->_m, c.point);
        EXPECT_NEAR(p.x / p.w, c.s, 1e-4f);
        EXPECT_NEAR(p.y / p.w, c.t, 1e-4f);
        EXPECT_NEAR(p.z, p.w, 1e-4f);
    }
}

TEST_F(qxShaderProcessorsTest, BillboardsFaceTheEyeFromTheirPivot)
{
    auto billboard = qxMake<qxBillboardProcessor>();
    EXPECT_EQ(billboard->_mode, qxBillboardProcessor::ABOUT_POINT_EYE_UP);
    EXPECT_TRUE(billboard->configure(shader, nullptr));
    qxMatrix44f camera, model, out;
    camera.makeIdentity().setTranslation(0, 0, 10);
    model.makeScale(2, 2, 2).setTranslation(1, 0, 0);
    billboard->_mode = qxBillboardProcessor::ABOUT_UP;
    billboard->_origin = qxVec3f(0, 1, 0);
    // The pivot (0, 1, 0) is scaled by 2 to (0, 2, 0) and added to the model position (1, 0, 0),
    // which gives (1, 2, 0). The scale moves the pivot but must not appear in the axes, which are
    // compared with unit vectors below.
    billboard->computeTransform(&out, &model, &camera);
    // Unscaled, at the position plus the scaled pivot offset, z toward the eye.
    expectNear(out.getTranslation(), {1, 2, 0}, "pivot");
    qxVec3f x(out.m[0], out.m[1], out.m[2]), y(out.m[4], out.m[5], out.m[6]),
        z(out.m[8], out.m[9], out.m[10]);
    expectNear(y, {0, 1, 0}, "up");
    qxVec3f toEye = qxVec3f(-1, 0, 10); // the eye's direction as far as the upright y allows
    toEye.normalize();
    expectNear(z, toEye, "toward the eye");
    EXPECT_NEAR(x.dot(y), 0, 1e-5f);

    // Eye straight above: up and the view direction are parallel, so x is (1, 0, 0).
    camera.makeIdentity().setTranslation(0, 10, 0);
    model.makeIdentity();
    billboard->_origin = qxVec3f(0, 0, 0);
    billboard->computeTransform(&out, &model, &camera);
    expectNear({out.m[0], out.m[1], out.m[2]}, {1, 0, 0}, "x when parallel");
    expectNear({out.m[4], out.m[5], out.m[6]}, {0, 1, 0}, "y when parallel");
    // Mode 1 along x with the eye along x as well: z is rebuilt from (0, 0, 1).
    billboard->_mode = qxBillboardProcessor::ABOUT_AXIS;
    billboard->_axis = qxVec3f(1, 0, 0);
    camera.makeIdentity().setTranslation(10, 0, 0);
    billboard->computeTransform(&out, &model, &camera);
    expectNear({out.m[4], out.m[5], out.m[6]}, {1, 0, 0}, "y along the axis");
    expectNear({out.m[8], out.m[9], out.m[10]}, {0, 0, 1}, "z rebuilt");
}

} // namespace
} // namespace Qon::Sg
