/*
 * Checks the stack of section planes that decides which points, segments and loops stay visible
 * and which GL clip planes are enabled. The stack is given raw pointers while the tests own the
 * planes, so a plane has to outlive its level. Transform and PopTransform nest inside the levels
 * and re-express the planes in local coordinates. Cases that pass false to Push and Pop need no GL
 * context; the two that pass true create one and also check GL's own state.
 */
#include "model/draw/activesectionplanestack.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "model/components/sectionplane.h"
#include "model/undo/undomanager.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"

using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// Keeps z above -offset.
std::unique_ptr<CSectionPlane> PlaneAbove(double offset)
{
    // The kept side is where ax + by + cz + d is positive, so an offset of 5 puts the cut at z =
    // -5.
    return std::make_unique<CSectionPlane>(CPlane(0, 0, 1, offset));
}

// Sets the software clipping switch for one block and restores the former value on exit, even when
// a failed assertion returns early. Without this, one case would change the clipping mode for
// those that run after it.
class SoftwareClippingScope
{
public:
    // The initializer reads the old value before the body overwrites it.
    explicit SoftwareClippingScope(bool bOn) : m_saved(IsSoftwareSectionClipping())
    {
        SetSoftwareSectionClipping(bOn);
    }
    ~SoftwareClippingScope() { SetSoftwareSectionClipping(m_saved); }

private:
    bool m_saved;
};

} // namespace

TEST(ActiveSectionPlaneStackTest, EmptyStackKeepsEverythingButDegenerateSegments)
{
    CUndoSuspend suspend(true); // section planes made here belong to no operation
    CActiveSectionPlaneStack stack;
    EXPECT_TRUE(stack.IsPointVisible(CPoint3d(0, 0, -1e9)));
    CPoint3d p1(0, 0, -5), p2(1, 2, 3);
    EXPECT_TRUE(stack.ClipSegment(p1, p2));
    EXPECT_EQ(p1, CPoint3d(0, 0, -5));
    EXPECT_EQ(p2, CPoint3d(1, 2, 3));
    CLine3d line(p1, p2);
    EXPECT_TRUE(stack.ClipLine(line));
    EXPECT_EQ(stack.ContainsPlane(CPlane(0, 0, 1, 0)), 0);
    EXPECT_EQ(stack.GetPlanesContainingPoint(CPoint3d()), 0);
    // Coinciding end points are clipped away whenever planes are not ignored.
    CPoint3d q1(1, 1, 1), q2(1, 1, 1.0005);
    // The points are 0.0005 apart, which is close enough to count as coinciding. The segment is
    // refused although the stack holds no plane.
    EXPECT_FALSE(stack.ClipSegment(q1, q2));
    stack.SetIgnoreSectionPlanes(true);
    EXPECT_TRUE(stack.ClipSegment(q1, q2));
}

TEST(ActiveSectionPlaneStackTest, PointsWithinTheToleranceBeyondAPlaneStayVisible)
{
    CUndoSuspend suspend(true); // section planes made here belong to no operation
    auto plane = PlaneAbove(0);
    CActiveSectionPlaneStack stack;
    stack.Push(plane.get(), false);
    struct Case
    {
        double z;
        bool bVisible;
    };
    // The samples put the limit between 0.0009 and 0.0011 below the plane.
    for (Case c : {Case{1, true}, Case{0, true}, Case{-0.0009, true}, Case{-0.0011, false}, Case{-5, false}})
        EXPECT_EQ(stack.IsPointVisible(CPoint3d(3, 4, c.z)), c.bVisible) << c.z;

    CPoint3d p1(0, 0, -2), p2(0, 0, 2);
    ASSERT_TRUE(stack.ClipSegment(p1, p2));
    // The cut end lands on the plane itself, so the visibility tolerance does not shift the
    // clipped point.
    EXPECT_NEAR(p1.m_z, 0, 1e-12);
    EXPECT_NEAR(p2.m_z, 2, 1e-12);
    CPoint3d below1(0, 0, -2), below2(1, 0, -1);
    EXPECT_FALSE(stack.ClipSegment(below1, below2));

    // Ignoring leaves the level on the stack but switches it off for queries: even the plane that
    // matches exactly gives mask 0.
    stack.SetIgnoreSectionPlanes(true);
    EXPECT_TRUE(stack.IsPointVisible(CPoint3d(0, 0, -5)));
    EXPECT_EQ(stack.ContainsPlane(CPlane(0, 0, 1, 0)), 0);
    stack.SetIgnoreSectionPlanes(false);
    stack.Pop(false);
}

TEST(ActiveSectionPlaneStackTest, MasksNameTheLevelsHoldingTheGeometry)
{
    CUndoSuspend suspend(true);  // section planes made here belong to no operation
    auto level0 = PlaneAbove(0); // z = 0
    auto level1 = std::make_unique<CSectionPlane>(CPlane(1, 0, 0, -2)); // x = 2
    CActiveSectionPlaneStack stack;
    stack.Push(level0.get(), false);
    stack.Push(level1.get(), false);
    // Bit i of a mask stands for level i, so z = 0 answers 1 and x = 2 answers 2. Geometry lying
    // in both answers 1 | 2 = 3.
    EXPECT_EQ(stack.ContainsPlane(CPlane(0, 0, -1, 0)), 1); // either orientation
    EXPECT_EQ(stack.ContainsPlane(CPlane(1, 0, 0, -2)), 2);
    EXPECT_EQ(stack.ContainsPlane(CPlane(1, 0, 0, -3)), 0);
    EXPECT_EQ(stack.GetPlanesContainingPoint(CPoint3d(2, 5, 0)), 3);
    EXPECT_EQ(stack.GetPlanesContainingSegment(CPoint3d(2, 0, 0), CPoint3d(2, 7, 0)), 3);
    // The second end leaves z = 0 but stays on x = 2, so only bit 1 remains. Both ends must lie in
    // a plane for its bit to be set.
    EXPECT_EQ(stack.GetPlanesContainingSegment(CPoint3d(2, 0, 0), CPoint3d(2, 7, 1)), 2);
    EXPECT_EQ(stack.GetPlanesContainingRay(CRay3d(CPoint3d(2, 0, 0), CUnitVector3d(0, 1, 0))), 3);
    // Running along x, the ray leaves x = 2 at once but stays in z = 0, hence 1.
    EXPECT_EQ(stack.GetPlanesContainingRay(CRay3d(CPoint3d(2, 0, 0), CUnitVector3d(1, 0, 0))), 1);
    stack.Pop(false);
    stack.Pop(false);
}

TEST(ActiveSectionPlaneStackTest, TransformedFramesSeeThePlaneInLocalCoordinates)
{
    CUndoSuspend suspend(true); // section planes made here belong to no operation
    auto plane = PlaneAbove(0);
    CActiveSectionPlaneStack stack;
    stack.Push(plane.get(), false);
    // Local coordinates placed 5 above the outer ones: the cut lies at local z = -5.
    stack.Transform(CTransformation::Translation(CVector3d(0, 0, 5)));
    // Local z = -4 is outer z = 1, on the kept side. Local z = -6 is outer z = -1, which is cut
    // away.
    EXPECT_TRUE(stack.IsPointVisible(CPoint3d(0, 0, -4)));
    EXPECT_FALSE(stack.IsPointVisible(CPoint3d(0, 0, -6)));
    // In local coordinates the plane reads z + 5 = 0, so D is 5.
    EXPECT_NEAR(stack.GetLevel(0).GetPlane().D(), 5, 1e-12);
    // A plane pushed inside the frame is in that frame's coordinates already.
    auto inner = std::make_unique<CSectionPlane>(CPlane(0, 0, -1, 1)); // keeps z below 1
    stack.Push(inner.get(), false);
    EXPECT_FALSE(stack.IsPointVisible(CPoint3d(0, 0, 2)));
    std::string output = CapturedOutput(
        [&]
        {
            // This transform is applied while the inner level is on top, so that level still holds
            // a copy when it is popped.
            stack.Transform(CTransformation::Translation(CVector3d(0, 0, 1)));
            // Popping a level that still holds a transformed copy reports it and goes on.
            stack.Pop(false);
        });
    EXPECT_NE(output.find("failed assertion `m_stack[last].IsEmpty()'"), std::string::npos);
    // Two transforms are still to be undone, and afterwards the cut is back at z = 0. Had the
    // shift by 5 remained, z = -1 would still be visible.
    stack.PopTransform();
    stack.PopTransform();
    EXPECT_FALSE(stack.IsPointVisible(CPoint3d(0, 0, -1)));
    // One pop too many: the level's copies are gone already.
    output = CapturedOutput([&] { stack.PopTransform(); });
    EXPECT_NE(output.find("failed assertion `0'"), std::string::npos);
    stack.Pop(false);
    output = CapturedOutput([&] { stack.Pop(false); });
    EXPECT_NE(output.find("failed assertion `0'"), std::string::npos);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(ActiveSectionPlaneStackTest, SevenPlanesTakeSixGLClipPlanesAndAllCutInSoftware)
{
    CUndoSuspend suspend(true); // section planes made here belong to no operation
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    // Hardware clipping has to be selected explicitly, because the GL state checked below is left
    // alone while the software switch is on.
    SoftwareClippingScope hardware(false);
    std::vector<std::unique_ptr<CSectionPlane>> planes;
    CActiveSectionPlaneStack stack;
    // Seven planes are one more than the six clip planes that every GL implementation must offer.
    for (int i = 0; i < 7; ++i)
    {
        // Level i keeps x above i.
        planes.push_back(std::make_unique<CSectionPlane>(CPlane(1, 0, 0, -i)));
        stack.Push(planes.back().get(), true);
    }
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(planes[i]->GetGLClip(), GL_CLIP_PLANE0 + i);
        EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0 + i));
    }
    // An id of 0 means that the plane holds no GL clip plane.
    EXPECT_EQ(planes[6]->GetGLClip(), 0);
    // x = 5.5 passes levels 0 to 5 and fails only at level 6, so the seventh plane does cut in
    // software.
    EXPECT_FALSE(stack.IsPointVisible(CPoint3d(5.5, 0, 0)));
    EXPECT_TRUE(stack.IsPointVisible(CPoint3d(6.5, 0, 0)));
    CPoint3d p1(0, 0, 0), p2(10, 0, 0);
    ASSERT_TRUE(stack.ClipSegment(p1, p2));
    // The last plane is the tightest, so the segment from 0 to 10 starts at x = 6 after clipping.
    EXPECT_NEAR(p1.m_x, 6, 1e-12);
    // The seventh level gets no bit even though its plane matches exactly, while the sixth answers
    // bit 5, which is 32.
    EXPECT_EQ(stack.ContainsPlane(CPlane(1, 0, 0, -6)), 0);
    EXPECT_EQ(stack.ContainsPlane(CPlane(1, 0, 0, -5)), 1 << 5);

    // -1 has all bits set and so names every level at once.
    stack.DisableClipPlanes(-1);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + i));
    // Only the level named in the mask is turned on; the others stay disabled.
    stack.EnableClipPlanes(1 << 2);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE2));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE3));
    // All six are enabled again so that the checks after the first Pop start from a known state.
    stack.EnableClipPlanes(-1);

    stack.Pop(true); // the seventh holds no GL plane
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0 + i));
    // Popping the sixth level both disables its GL plane and clears the id kept in the section
    // plane.
    stack.Pop(true);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE5));
    EXPECT_EQ(planes[5]->GetGLClip(), 0);
    while (!stack.IsEmpty())
        stack.Pop(true);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

TEST(ActiveSectionPlaneStackTest, SoftwareClippingRecordsTheIdButLeavesGLAlone)
{
    CUndoSuspend suspend(true); // section planes made here belong to no operation
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    auto plane = PlaneAbove(0);
    CActiveSectionPlaneStack stack;
    {
        // The switch is on only inside this block, so the checks after it run with the former mode
        // restored.
        SoftwareClippingScope software(true);
        stack.Push(plane.get(), true);
        EXPECT_EQ(plane->GetGLClip(), GL_CLIP_PLANE0);
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
        // Even an explicit request for all levels leaves GL untouched while the software switch is
        // on.
        stack.EnableClipPlanes(-1);
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    }
    // Turning the switch off later enables nothing retroactively.
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    // The plane still holds the id recorded by Push. Setting another one is reported, but the new
    // id replaces the old.
    std::string output = CapturedOutput([&] { plane->EnableGLClip(GL_CLIP_PLANE1); });
    EXPECT_NE(output.find("failed assertion `!m_glClip'"), std::string::npos);
    EXPECT_EQ(plane->GetGLClip(), GL_CLIP_PLANE1);
    stack.Pop(true);
    // Pop clears whatever id the plane holds, here the one set directly and not the one given by
    // Push.
    EXPECT_EQ(plane->GetGLClip(), 0);
}

TEST(ActiveSectionPlaneStackTest, PointLoopsAreClippedOrLeftWhole)
{
    CUndoSuspend suspend(true); // section planes made here belong to no operation
    auto plane = PlaneAbove(0);
    CActiveSectionPlaneStack stack;
    stack.Push(plane.get(), false);
    const std::vector<CPoint3d> below = {CPoint3d(0, 0, -1), CPoint3d(1, 0, -1), CPoint3d(1, 0, -2)};
    // Working on a copy lets the test show that a loop wholly cut away is left unchanged and not
    // emptied. Callers must go by the returned value.
    std::vector<CPoint3d> loop = below;
    EXPECT_FALSE(stack.ClipPointLoop(loop));
    EXPECT_EQ(loop, below);
    // A square across the plane keeps its upper half.
    loop = {CPoint3d(0, 0, -1), CPoint3d(2, 0, -1), CPoint3d(2, 0, 1), CPoint3d(0, 0, 1)};
    ASSERT_TRUE(stack.ClipPointLoop(loop));
    for (const CPoint3d& p : loop)
        EXPECT_GE(p.m_z, -1e-12);
    // The two lower corners are replaced by the crossings (2, 0, 0) and (0, 0, 0). With the two
    // upper corners that again makes four points.
    EXPECT_EQ(loop.size(), 4u);
    stack.Pop(false);
}
