#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qon::Math;

TEST(qxVecTest, LengthNormalizeAndAngle)
{
    qxVec3f v(3, 4, 12);
    EXPECT_FLOAT_EQ(v.length(), 13);
    EXPECT_FLOAT_EQ(v.normalize(), 13);
    EXPECT_NEAR(v.length(), 1, 1e-6);
    EXPECT_NEAR(v.z, 12.0 / 13, 1e-6);

    // A zero vector keeps its components instead of turning into NaN.
    qxVec3f zero;
    EXPECT_EQ(zero.normalize(), 0.0f);
    EXPECT_EQ(zero, qxVec3f(0, 0, 0));

    qxVec2f a(1, 0), b(1, 1);
    EXPECT_NEAR(a.angle(b), M_PI / 4, 1e-6);
    EXPECT_NEAR(qxVec3f(1, 0, 0).angle(qxVec3f(-2, 0, 0)), M_PI, 1e-6);
    // Parallel vectors: the rounded cosine may leave [-1, 1]; the clamp keeps the angle a number.
    const qxVec3f parallel[] = {{0.1f, 0.2f, 0.3f}, {1e-3f, 7, -3}, {0.3f, 0.3f, 0.3f}};
    for (const auto& p : parallel)
    {
        EXPECT_NEAR(p.angle(p * 3), 0, 1e-3);
        EXPECT_NEAR(p.angle(-p), M_PI, 1e-3);
    }
    qxVec3f p = parallel[0];
    EXPECT_EQ(zero.angle(p), 0.0f);
}

TEST(qxVecTest, CrossLerpBezierAndNormal)
{
    qxVec3f c;
    c.cross(qxVec3f::XVector, qxVec3f::YVector);
    EXPECT_EQ(c, qxVec3f::ZVector);
    qxVec3f self(0, 1, 0);
    self.cross(qxVec3f::ZVector); // y x z = x
    EXPECT_EQ(self, qxVec3f(1, 0, 0));
    qxVec3f alias(1, 2, 3);
    alias.cross(alias, qxVec3f(4, 5, 6));
    EXPECT_EQ(alias, qxVec3f(-3, 6, -3));

    qxVec3f l;
    l.lerp(0.25f, qxVec3f(0, 0, 0), qxVec3f(4, 8, -4));
    EXPECT_EQ(l, qxVec3f(1, 2, -1));
    qxVec4f colour;
    colour.lerp(0, qxVec4f(1, 0, 0, 1), qxVec4f(0, 1, 0, 1));
    EXPECT_EQ(colour, qxVec4f(1, 0, 0, 1));

    // Cubic Bezier: end points at 0 and 1; at 1/2, (p0 + 3 p1 + 3 p2 + p3) / 8.
    const qxVec3f p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 0), p3(4, 0, 8);
    qxVec3f bz;
    bz.bezierInterpolate(0, p0, p1, p2, p3);
    EXPECT_EQ(bz, p0);
    bz.bezierInterpolate(1, p0, p1, p2, p3);
    EXPECT_EQ(bz, p3);
    bz.bezierInterpolate(0.5f, p0, p1, p2, p3);
    EXPECT_NEAR(bz.x, (0 + 3 + 9 + 4) / 8.0, 1e-6);
    EXPECT_NEAR(bz.y, (0 + 6 + 6 + 0) / 8.0, 1e-6);
    EXPECT_NEAR(bz.z, 1, 1e-6);

    qxVec3f n;
    n.makeNormal(qxVec3f(0, 0, 0), qxVec3f(2, 0, 0), qxVec3f(0, 3, 0));
    EXPECT_EQ(n, qxVec3f::ZVector);
}

TEST(qxVecTest, TransformThroughRowVectorMatrix)
{
    qxMatrix44f m;
    m.makeRotationRadians(1.5707964f, qxVec3f::ZVector);
    m.setTranslation(10, 0, 0);
    qxVec3f p, v;
    p.transformPoint(qxVec3f(1, 0, 0), m);
    v.transformVector(qxVec3f(1, 0, 0), m);
    EXPECT_NEAR(p.x, 10, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);

    // The 4-vector form keeps w: a direction (w = 0) takes no translation.
    qxVec4f h;
    h.transformPoint(qxVec4f(1, 0, 0, 0), m);
    EXPECT_NEAR(h.x, 0, 1e-6);
    EXPECT_EQ(h.w, 0.0f);
    h.transformPoint(qxVec4f(0, 0, 0, 2), m);
    EXPECT_EQ(h, qxVec4f(20, 0, 0, 2));
}

TEST(qxVecTest, PackedColours)
{
    struct Case
    {
        qxVec4f colour;
        unsigned int rgba; // format 1: red in the lowest byte
        unsigned int argb; // format 0
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, 0xFF0000FFu, 0xFFFF0000u},   {{0, 0, 0, 1}, 0xFF000000u, 0xFF000000u},
        {{1, 1, 1, 1}, 0xFFFFFFFFu, 0xFFFFFFFFu},   {{0.5f, 0.25f, 0, 0}, 0x00004080u, 0x00804000u},
        {{2, -1, 0, 1}, 0xFF0000FFu, 0xFFFF0000u},  // out of range channels are clamped
        {{NAN, 0, 0, 1}, 0xFF000000u, 0xFF000000u}, // a channel that is no number counts as 0
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.colour.packColor(1), c.rgba);
        EXPECT_EQ(c.colour.packColor(0), c.argb);
        qxVec4f back;
        back.unpackColor(c.rgba, 1);
        qxVec4f back0;
        back0.unpackColor(c.argb, 0);
        for (int i = 0; i < 4; ++i)
        {
            float expected = std::isnan(c.colour[i]) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, c.colour[i]));
            EXPECT_NEAR(back[i], expected, 1.0 / 255);
            EXPECT_NEAR(back0[i], expected, 1.0 / 255);
        }
    }
    EXPECT_EQ(qxVec4f::TVector, qxVec4f(1, 1, 1, 1));
}

TEST(qxVecTest, PixelToModelScale)
{
    // A 90-degree view (right = top = near = 1) 100 pixels wide: at 10 units in front of the eye the
    // view is 20 units across, so one pixel is 0.2 units.
    qxMatrix44f view, projection;
    projection.makePerspectiveProjection(-1, 1, -1, 1, 1, 100);
    qxVec4f scale;
    scale.makePixelToModelScale(view, projection, 100, 100);
    const qxVec3f at10(3, -2, -10);
    EXPECT_NEAR(scale.computeModelSpaceDiameter(at10, 1), 0.2, 1e-6);
    EXPECT_NEAR(scale.computeModelSpaceDiameter(at10, 5), 1.0, 1e-5);
    EXPECT_NEAR(scale.computePixelSpaceDiameter(at10, 1.0f), 5, 1e-4);
    EXPECT_NEAR(scale.computeModelSpaceDiameter(qxVec3f(0, 0, -50), 1), 1.0, 1e-5);

    // A model-view that doubles model units halves the model size of a pixel; the point that lands
    // 10 units in front of the eye is now at z = -5 in model space.
    view.makeScale(2, 2, 2);
    scale.makePixelToModelScale(view, projection, 100, 100);
    EXPECT_NEAR(scale.computeModelSpaceDiameter(qxVec3f(0, 0, -5), 1), 0.1, 1e-6);

    // Parallel projection: the same size everywhere, the view width over the pixel count.
    qxMatrix44f ortho, identity;
    ortho.makeOrthographicProjection(-10, 10, -5, 5, 1, 100);
    scale.makePixelToModelScale(identity, ortho, 200, 100);
    EXPECT_NEAR(scale.computeModelSpaceDiameter(qxVec3f(0, 0, -3), 1), 0.1, 1e-6);
    EXPECT_NEAR(scale.computeModelSpaceDiameter(qxVec3f(7, 1, -90), 1), 0.1, 1e-6);

    // On the eye plane a pixel has no model size; a diameter there covers no finite pixel count.
    scale.makePixelToModelScale(identity, projection, 100, 100);
    EXPECT_TRUE(std::isinf(scale.computePixelSpaceDiameter(qxVec3f(1, 1, 0), 1.0f)));
}
