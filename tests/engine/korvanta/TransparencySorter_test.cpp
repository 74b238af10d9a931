/*
 * Tests the sorter at two levels. The engine tests call its helpers directly, with its depth
 * fields set by hand, and check profiles, plane distances, projected extents and random samples.
 * The GL tests install it as the traversal's sorter, draw whole frames and judge the result from
 * blended pixel colours or from the index list the sorter leaves behind. Blending at alpha one
 * half makes a pixel depend on draw order, so a wrong order shows as a wrong colour. The camera
 * has to be chosen before a scene root is built, because the root takes the projection current at
 * that moment.
 */
#include "engine/korvanta/TransparencySorter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/math/qxPlane.h"
#include "engine/math/qxVolume.h"
#include "engine/utils/qxRandomNumber.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
using TransparencySorterTest = KorvantaEngineTest;

// Each triple holds first_step_divisor, second_step_divisor and max_samples, in that order. `same`
// is compared with GetCurrentProfile(true) and `other` with GetCurrentProfile(false).
struct Profiles
{
    int same[3];
    int other[3];
};

// Render fixture whose traversal uses a TransparencySorter in custom transparency mode. The test
// keeps its own pointer to the sorter so that it can read the draw order after a frame.
class TransparencySorterGLTest : public KorvantaRenderTest
{
protected:
    void SetUp() override
    {
        KorvantaRenderTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the code below would go on with a traversal that was never created.
        if (IsSkipped() || HasFatalFailure())
            return;
        sorter = make<TransparencySorter>();
        traversal->setSorter(sorter);
        sorter->setMode(Sg::qxSorter::SORT_TRANSPARENT_CUSTOM);
    }
    void TearDown() override
    {
        // The fixture's reference goes first, while the traversal and the GL context still exist;
        // the base class then lets go of those.
        sorter = nullptr;
        KorvantaRenderTest::TearDown();
    }
    // A translucent node (alpha one half, blended over what is there) of triangles.
    qxSmartPointer<Sg::qxAttrSet> translucent(const std::vector<qxVec3f>& triangles, float red, float green,
                                              float blue)
    {
        auto blending = make<Attrs::qxBlendStateAttr>();
        blending->setState(true);
        auto function = make<Attrs::qxBlendFunctionAttr>();
        function->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_SRC_ALPHA);
        function->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION_ONE_MINUS_SRC_ALPHA);
        auto color = colorAttr(red, green, blue, 0.5f);
        auto set = make<Sg::qxAttrSet>();
        set->appendAttr(color);
        set->appendAttr(blending);
        set->appendAttr(function);
        // The attributes sit on the set, so they apply to the geometry below it. An empty triangle
        // list still gives a child with one geometry attribute, which the box test relies on when
        // it replaces that attribute.
        set->appendChild(makeTriangles(triangles));
        return set;
    }
    static std::vector<qxVec3f> quad(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        // Corners (x0, y0), (x1, y1); z runs from z0 on the left to z1 on the right.
        return {{x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y0, z0}, {x1, y1, z1}, {x0, y1, z0}};
    }
    // Draw order of the last frame: entry 0 is the index, within getTransparentRenderPackages(),
    // of the package drawn first. It means something only after frame() has run.
    std::vector<int> order() const
    {
        std::vector<int> indices;
        for (int i = 0; i < sorter->_transpPackageIndices->getCount(); ++i)
            indices.push_back(sorter->_transpPackageIndices->get(i));
        return indices;
    }
    qxSmartPointer<TransparencySorter> sorter;
};

void expectColor(const qxVec4f& seen, const qxVec4f& expected)
{
    // Two steps of an 8-bit channel are allowed for rounding, since each blended layer is rounded
    // when it is stored. Alpha is not compared.
    EXPECT_NEAR(seen.x, expected.x, 2.0f / 255);
    EXPECT_NEAR(seen.y, expected.y, 2.0f / 255);
    EXPECT_NEAR(seen.z, expected.z, 2.0f / 255);
}

// Colours blended one half over black in the given order.
qxVec4f blended(std::initializer_list<qxVec3f> backToFront)
{
    // Each layer halves what lies below it. Red, green, blue gives (0.5, 0, 0), then (0.25, 0.5,
    // 0), then (0.125, 0.25, 0.5), so another order of the same three layers gives another colour.
    qxVec3f c(0, 0, 0);
    for (const qxVec3f& layer : backToFront)
        c = c * 0.5f + layer * 0.5f;
    return qxVec4f(c, 1);
}
} // namespace

TEST_F(TransparencySorterTest, PerformanceProfilesFollowThePackageCount)
{
    auto sorter = make<TransparencySorter>();
    struct Case
    {
        int count;
        Profiles expected;
    };
    // Counts 0, 1 and 100 share one profile. Beyond that the divisors and the sample limit fall as
    // the count grows, until at 16000 packages both profiles allow a single sample.
    const Case cases[] = {
        {0, {{65, 60, 16}, {60, 60, 4}}},   {1, {{65, 60, 16}, {60, 60, 4}}},
        {100, {{65, 60, 16}, {60, 60, 4}}}, {4000, {{34, 45, 8}, {9, 3, 1}}},
        {16000, {{31, 41, 1}, {2, 1, 1}}},
    };
    for (const Case& c : cases)
    {
        // One sorter runs through all the counts, so a profile must depend on the count just given
        // and not on earlier calls.
        sorter->AdjustPerformanceProfiles(c.count);
        const TransparencySorter::PerformanceProfile& same = sorter->GetCurrentProfile(true);
        const TransparencySorter::PerformanceProfile& other = sorter->GetCurrentProfile(false);
        EXPECT_EQ(same.first_step_divisor, c.expected.same[0]) << c.count;
        EXPECT_EQ(same.second_step_divisor, c.expected.same[1]) << c.count;
        EXPECT_EQ(same.max_samples, c.expected.same[2]) << c.count;
        EXPECT_EQ(other.first_step_divisor, c.expected.other[0]) << c.count;
        EXPECT_EQ(other.second_step_divisor, c.expected.other[1]) << c.count;
        EXPECT_EQ(other.max_samples, c.expected.other[2]) << c.count;
    }
}

TEST_F(TransparencySorterTest, DepthDefaultsAndSmallOperations)
{
    auto sorter = make<TransparencySorter>();
    EXPECT_EQ(sorter->_z_near, -100.0f);
    EXPECT_EQ(sorter->_one_over_z_near, -1.0f);
    EXPECT_EQ(sorter->_one_over_znear_area, 1.0f);
    EXPECT_FALSE(sorter->_is_perspective);
    EXPECT_NE(sorter->_random, nullptr);
    EXPECT_NE(sorter->_transparentRenderPackagePool, nullptr);

    Math::qxMatrix44f p;
    p.makePerspectiveProjection(0.0f, 60.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_TRUE(IsPerspectiveProjection(p));
    p.makeOrthographicProjection(-1, 1, -1, 1, 1, 10);
    EXPECT_FALSE(IsPerspectiveProjection(p));

    // Without perspective the view rays run parallel to z, so the camera for a target is the
    // target itself moved to z = 0. With perspective, below, it is the eye at the origin whatever
    // the target.
    EXPECT_EQ(sorter->GetCameraLocationForTargetPoint(qxVec3f(1, 2, -3)), qxVec3f(1, 2, 0));
    EXPECT_TRUE(sorter->IsCameraInPlaneHalfspace(qxVec3f(0, 0, 1), 1)); // 0 - 1 < 0
    sorter->_is_perspective = true;
    EXPECT_EQ(sorter->GetCameraLocationForTargetPoint(qxVec3f(1, 2, -3)), qxVec3f(0, 0, 0));
    // The same test with the eye at the origin: 0 - (-1) = 1 is not below zero, so the camera is
    // outside the half-space.
    EXPECT_FALSE(sorter->IsCameraInPlaneHalfspace(qxVec3f(0, 0, 1), -1));

    QuickAABox a, b;
    a.Set(qxVec3f(0, 0, 0), qxVec3f(1, 1, 1));
    // The boxes share only the plane x = 1. Touching must not count as overlap, or neighbouring
    // quads would be compared for no gain.
    b.Set(qxVec3f(1, 0, 0), qxVec3f(2, 1, 1)); // touching in x only
    EXPECT_FALSE(TransparencySorter::TestXYRangeOverlap(a, b));
    // The z ranges 0..1 and 5..6 are far apart, yet the result is true: only x and y matter here.
    b.Set(qxVec3f(0.5f, 0.5f, 5), qxVec3f(2, 2, 6));
    EXPECT_TRUE(TransparencySorter::TestXYRangeOverlap(a, b));

    Math::qxPlane plane;
    plane.create(qxVec3f(0, 0, 1), 0);
    float low = 0, high = 0, mean = 0;
    // The plane is z = 0 and the box spans z from 0 to 1, so the distances run from 0 to 1 with a
    // mean of 0.5.
    TransparencySorter::BBoxDistanceToPlane(&a, &plane, &low, &high, &mean);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 1.0f);
    EXPECT_FLOAT_EQ(mean, 0.5f);
    // Without a box the result is an inverted range, the largest float as low and its negative as
    // high, so any real distance would replace both.
    TransparencySorter::BBoxDistanceToPlane(nullptr, &plane, &low, &high, &mean);
    EXPECT_EQ(low, 3.4028235e38f);
    EXPECT_EQ(high, -3.4028235e38f);
    EXPECT_EQ(mean, 0.0f);
    // A missing plane and missing outputs must be tolerated; the check is simply that the call
    // returns.
    TransparencySorter::BBoxDistanceToPlane(&a, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(TransparencySorterTest, ProjectedExtentsAndRaySamples)
{
    auto sorter = make<TransparencySorter>();
    // The view looks along -z with the near plane at z = -1. The reciprocal is a separate field,
    // so the two have to be set together.
    sorter->_z_near = -1;
    sorter->_one_over_z_near = -1;
    sorter->_one_over_znear_area = 1;
    QuickAABox box;
    box.Set(qxVec3f(-2, 1, -4), qxVec3f(2, 3, -2));
    // In front of the near plane: no extent.
    QuickAABox reaching;
    // This box runs to z = -0.5, past the near plane at -1, where dividing by depth would give no
    // usable projection.
    reaching.Set(qxVec3f(0, 0, -3), qxVec3f(1, 1, -0.5f));
    EXPECT_TRUE(sorter->GetProjectedExtents(reaching).IsEmpty());
    // In an orthographic view x and y pass through unchanged, whatever the depth.
    QuickExtent2D flat = sorter->GetProjectedExtents(box);
    EXPECT_EQ(flat.min_, Math::qxVec2f(-2, 1));
    EXPECT_EQ(flat.max_, Math::qxVec2f(2, 3));
    sorter->_is_perspective = true;
    // Each side where it projects widest: negative x at the near face, positive at the near face,
    // positive y low at the far face.
    QuickExtent2D wide = sorter->GetProjectedExtents(box);
    EXPECT_FLOAT_EQ(wide.min_.x, -1.0f); // -2 * (-1 / -2)
    EXPECT_FLOAT_EQ(wide.max_.x, 1.0f);  // 2 * (-1 / -2)
    EXPECT_FLOAT_EQ(wide.min_.y, 0.25f); // 1 * (-1 / -4)
    EXPECT_FLOAT_EQ(wide.max_.y, 1.5f);  // 3 * (-1 / -2)
    // One of the two extents is empty, so their overlap is empty as well.
    EXPECT_TRUE(sorter->GetZnearProjectionsOverlap(box, reaching).IsEmpty());

    // Back to the orthographic view, so that the depth of the boxes below does not scale their
    // extents.
    sorter->_is_perspective = false;
    struct Case
    {
        float diagonalSquared;
        int samples;
    };
    // A = D^2 x 0.785375 in a unit view.
    for (Case c : {Case{0.5e-5f, 1}, Case{0.5e-4f, 4}, Case{0.5e-2f, 10}, Case{1.0f, 13}})
    {
        QuickAABox b;
        // A box with length only along x has a diagonal squared equal to the case value. For
        // 0.5e-2 the area is about 0.0039 and calls for 10 samples; for 1.0 it is 0.785375 and
        // calls for 13.
        b.Set(qxVec3f(0, 0, -5), qxVec3f(std::sqrt(c.diagonalSquared), 0, -5));
        EXPECT_EQ(sorter->GetNumRaySamples(b), c.samples) << c.diagonalSquared;
    }
}

TEST_F(TransparencySorterTest, RandomSamplesKeepAwayFromTheEdgesAndRepeatAfterReseeding)
{
    auto sorter = make<TransparencySorter>();
    const qxVec3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    std::vector<qxVec3f> first;
    for (int round = 0; round < 2; ++round)
    {
        // Seeding again restarts the sequence, so the second round has to reproduce the first
        // exactly, without a tolerance.
        sorter->_random->seed(3187);
        for (int i = 0; i < 50; ++i)
        {
            // With these corners p.x is the weight of b, p.y the weight of c, and 1 - p.x - p.y
            // the weight of a. The upper bound of 0.98 on the sum is therefore the same 0.02
            // margin for a.
            qxVec3f p = sorter->MakeRandomPointInTriangle(a, b, c);
            // Weights at least 0.02: inside, off every edge.
            EXPECT_GE(p.x, 0.02f - 1e-6f);
            EXPECT_GE(p.y, 0.02f - 1e-6f);
            EXPECT_LE(p.x + p.y, 0.98f + 1e-6f);
            if (round == 0)
                first.push_back(p);
            else
                EXPECT_EQ(p, first[(size_t)i]);
        }
    }
}

TEST_F(TransparencySorterGLTest, OverlappingQuadsDrawBackToFrontInEveryOrder)
{
    const qxVec3f red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    // next_permutation visits all six orders only when it starts from the sorted one.
    std::vector<int> submitted = {0, 1, 2};
    do
    {
        // The eye is at z = 5, so red at -1 is furthest away and blue at 1 is nearest.
        const float z[] = {-1, 0, 1};
        const qxVec3f colour[] = {red, green, blue};
        auto root = scene();
        for (int k : submitted)
            root->appendChild(translucent(quad(-1.5f + 0.2f * k, -1.5f, z[k], 1.5f, 1.5f - 0.2f * k, z[k]),
                                          colour[k].x, colour[k].y, colour[k].z));
        std::vector<unsigned char> image = frame(root);
        SCOPED_TRACE(testing::Message() << submitted[0] << submitted[1] << submitted[2]);
        ASSERT_EQ(sorter->getTransparentRenderPackages()->getCount(), 3);
        // All three quads cover the centre, so each submission order must give (0.125, 0.25, 0.5)
        // there.
        expectColor(pixel(image, kSize / 2, kSize / 2), blended({red, green, blue}));
    } while (std::next_permutation(submitted.begin(), submitted.end()));
}

TEST_F(TransparencySorterGLTest, RepairPassPutsAQuadHiddenBehindASlantedOneFirst)
{
    // The slanted quad reaches further back than the flat one, so the pre-sort draws it first;
    // where they overlap it lies in front, which only the ray tests see.
    auto slanted = translucent(quad(-2, -1, -3, 2, 1, 1), 1, 0, 0);
    auto flat = translucent(quad(0.2f, -1, -1.5f, 2, 1, -1.5f), 0, 1, 0);
    for (bool flatFirst : {false, true})
    {
        auto root = scene();
        root->appendChild(flatFirst ? flat : slanted);
        root->appendChild(flatFirst ? slanted : flat);
        std::vector<unsigned char> image = frame(root);
        // On the slanted quad z = x - 1. The ray from the eye at (0, 0, 5) through (1, 0, -1.5)
        // meets it at x = 0.8, z = -0.2, before it reaches the flat quad. Green must therefore be
        // drawn first and red over it, giving (0.5, 0.25, 0).
        qxVec3f at = project(qxVec3f(1, 0, -1.5f));
        expectColor(pixel(image, (int)at.x, (int)at.y), blended({qxVec3f(0, 1, 0), qxVec3f(1, 0, 0)}));
        auto* firstDrawn =
            static_cast<TransparentRenderPackage*>(sorter->getTransparentRenderPackages()->get(order()[0]));
        EXPECT_TRUE(firstDrawn->_swapped) << "moved by the repair pass";
    }
}

TEST_F(TransparencySorterGLTest, OfTwoIdenticalBoxesTheBackFacingOneDrawsFirst)
{
    // The faces of a box as face geometry, front or back sides.
    auto box = [&](bool back)
    {
        // Six faces of two triangles each make 36 positions, or 12 triangles.
        std::vector<qxVec3f> p;
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f})
            {
                // The two axes that span the face. For axis 1 they are 2 and 0.
                int u = (axis + 1) % 3, v = (axis + 2) % 3;
                auto corner = [&](float a, float b)
                {
                    float c[3];
                    c[axis] = sign, c[u] = a, c[v] = b;
                    return qxVec3f(c[0], c[1], c[2]);
                };
                for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}})
                    p.push_back(corner((float)a, (float)b));
            }
        auto face = make<FaceGeometryAttr>();
        face->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), (unsigned)p.size(),
                                   0, nullptr);
        face->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (unsigned)p.size() / 3, 0, 0);
        for (size_t i = 0; i < p.size(); ++i)
            face->getVertexArray()->setPosition((unsigned)i, p[i]);
        // Apart from colour this flag is the only difference between the two boxes, so neither
        // depth nor extent can decide their order.
        face->_is_back_face = back;
        auto set = translucent({}, back ? 1.0f : 0.0f, back ? 0.0f : 1.0f, 0);
        auto node = static_cast<Sg::qxGeometry*>(set->getChild(0));
        // Swaps the empty attribute that makeTriangles added for the face geometry.
        node->removeGeometryAttr(0);
        node->addGeometryAttr(face);
        return set;
    };
    perspective(qxVec3f(3, 4, 6));
    for (bool backFirst : {false, true})
    {
        auto root = scene();
        root->appendChild(box(backFirst));
        root->appendChild(box(!backFirst));
        frame(root);
        ASSERT_EQ(order().size(), 2u);
        auto* first =
            static_cast<TransparentRenderPackage*>(sorter->getTransparentRenderPackages()->get(order()[0]));
        // Both submission orders are tried, so keeping the order of submission would fail one of
        // them.
        EXPECT_TRUE(first->IsBackfacingGeometry()) << backFirst;
    }
}

TEST_F(TransparencySorterGLTest, EqualPackagesKeepTheirSubmissionOrder)
{
    // Set before scene(), which reads the projection. Quads 0.5 wide at steps of 0.6 leave gaps of
    // 0.1 and run from -3.8 to 3.3, inside the view of -4 to 4.
    orthographic(4);
    // Side by side, never overlapping on screen, at two depths: the further ones first, each depth
    // in the order submitted.
    auto root = scene();
    for (int k = 0; k < 12; ++k)
    {
        float x = -3.8f + 0.6f * (float)k;
        float z = (k % 3 == 1) ? -1.0f : -2.0f;
        root->appendChild(translucent(quad(x, -1, z, x + 0.5f, 1, z), 1, 1, 1));
    }
    frame(root);
    // Quads 1, 4, 7 and 10 are the nearer ones, so the list is 0, 2, 3, 5, 6, 8, 9, 11 and then 1,
    // 4, 7, 10.
    std::vector<int> expected;
    for (int k = 0; k < 12; ++k)
        if (k % 3 != 1)
            expected.push_back(k);
    for (int k = 0; k < 12; ++k)
        if (k % 3 == 1)
            expected.push_back(k);
    EXPECT_EQ(order(), expected);
}

TEST_F(TransparencySorterGLTest, TenFramesGiveIdenticalOrders)
{
    auto root = scene();
    root->appendChild(translucent(quad(-2, -1, -3, 2, 1, 1), 1, 0, 0));
    root->appendChild(translucent(quad(1, -0.3f, -2, 1.6f, 0.3f, -2), 0, 1, 0));
    root->appendChild(translucent(quad(-1.5f, -1.5f, 0.5f, 0.5f, 0.2f, -2.5f), 0, 0, 1));
    root->appendChild(translucent(quad(-0.5f, -0.5f, -1, 0.5f, 0.5f, -1), 1, 1, 0));
    root->appendChild(translucent(quad(-1, 0, -0.8f, 1.8f, 1.2f, -1.4f), 0, 1, 1));
    frame(root);
    // The same root and sorter serve all the frames, so nothing left from one frame, such as the
    // state of the random numbers or the swap marks, may change the order in the next.
    std::vector<int> first = order();
    ASSERT_EQ(first.size(), 5u);
    for (int i = 1; i < 10; ++i)
    {
        frame(root);
        EXPECT_EQ(order(), first) << "frame " << i;
    }
}

} // namespace Qon::korvanta
