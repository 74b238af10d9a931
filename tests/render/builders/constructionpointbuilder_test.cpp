/*
 * Checks that construction points are drawn as crosses of constant pixel size, with a stippled
 * line to the anchor where a point has one. Build adds the points to the root component and to the
 * builder, and the resulting group is inspected as a tree and rendered to a frame. Below a key's
 * attribute set there is one group per point, holding the optional anchor line and then the cross.
 * Run measures a cross on the image by counting lit pixels around its centre.
 */
#include "render/builders/constructionpointbuilder.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/sg/qxAttrSet.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/topology/constructionpoint.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::Math::qxVec3f;
using tavrel::utils::CColor;

const CColor kGuide(0, 200, 255, 255);

class GuidePointTest : public BuilderFrameTest
{
protected:
    void SetUp() override
    {
        BuilderFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetConstructionColor(kGuide);
    }
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Build(const std::vector<CConstructionPoint*>& points)
    {
        ConstructionPointBuilder builder(&build_context_);
        for (CConstructionPoint* point : points)
        {
            m_pModel->GetRootComponent()->AddElement(point);
            builder.Add(point);
        }
        return builder.Build();
    }
    // The lit run through a window point along a row (dx = 1) or a column (dy = 1).
    static int Run(const std::vector<unsigned char>& image, const qxVec3f& at, int dx, int dy)
    {
        int lit = 0;
        // Counts the lit pixels among the 25 from -12 to 12, touching or not, so nothing else may
        // be drawn within 12 pixels along the measured direction.
        for (int k = -12; k <= 12; ++k)
            lit += Lit(image, (int)at.x + k * dx, (int)at.y + k * dy);
        return lit;
    }
};
} // namespace

TEST_F(GuidePointTest, CrossKeepsItsPixelSizeAtAnyZoomAndFacesTheViewer)
{
    auto* point = new CConstructionPoint(P(10.5, 10.5, 0));
    // One group serves all four views, so the cross's size has to be settled when it is drawn and
    // not when it is built.
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group = Build({point});
    struct View
    {
        float half; // half the view in model units: 64 is one unit per pixel
        bool oblique;
    };
    for (View view : {View{64, false}, View{16, false}, View{256, false}, View{0, true}})
    {
        if (view.oblique)
            Perspective(qxVec3f(60, -50, 40), 60);
        else
        {
            Orthographic();
            // The projection is replaced after the Orthographic call, not before it. The window is
            // 128 pixels across, so half = 16 gives four pixels per unit and half = 256 a quarter
            // of a pixel.
            projection_.makeOrthographicProjection(-view.half, view.half, -view.half, view.half, 1, 200);
        }
        std::vector<unsigned char> image = Frame(group.get());
        ASSERT_FALSE(image.empty());
        qxVec3f at = Project(qxVec3f(10.5f, 10.5f, 0));
        // Three pixels each way: seven across, whatever the zoom or the angle of view.
        EXPECT_NEAR(Run(image, at, 1, 0), 7, 1) << view.half << " " << view.oblique;
        EXPECT_NEAR(Run(image, at, 0, 1), 7, 1) << view.half << " " << view.oblique;
        // Two pixels right of the centre lies on the horizontal arm, clear of the vertical one.
        EXPECT_TRUE(ColourNear(image, at.x + 2, at.y, kGuide, 1));
    }
}

TEST_F(GuidePointTest, AnchorLineAndHiddenPoints)
{
    auto* anchored = new CConstructionPoint(P(20.5, 0.5, 0), P(-20.5, 0.5, 0));
    auto* plain = new CConstructionPoint(P(0.5, -30.5, 0));
    auto* hidden = new CConstructionPoint(P(20.5, 30.5, 0), P(-20.5, 30.5, 0));
    hidden->SetHidden(true);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group = Build({anchored, plain, hidden});
    ASSERT_EQ(group->getChildCount(), 1) << "one key";
    auto* set = static_cast<Qon::Sg::qxAttrSet*>(group->getChild(0));
    // Neither being hidden nor lacking an anchor splits the key, so the pattern and width in which
    // hidden points differ must be set below this attribute set.
    ASSERT_EQ(set->getChildCount(), 3);
    EXPECT_EQ(static_cast<Qon::Sg::qxGroup*>(set->getChild(0))->getChildCount(), 2)
        << "anchor line and cross";
    EXPECT_EQ(static_cast<Qon::Sg::qxGroup*>(set->getChild(1))->getChildCount(), 1) << "the cross only";
    auto* cross =
        static_cast<Qon::Sg::qxAttrSet*>(static_cast<Qon::Sg::qxGroup*>(set->getChild(1))->getChild(0));
    auto* transform = Qon::korvanta::AutoTransform::dynamicCast(cross->getChild(0));
    ASSERT_NE(transform, nullptr);
    // Aligning turns the cross to the viewer and scaling holds its pixel size; the zoom test sees
    // the effect of both in the image.
    EXPECT_TRUE(transform->_autoAlign);
    EXPECT_TRUE(transform->_autoScale);

    std::vector<unsigned char> image = Frame(group.get());
    ASSERT_FALSE(image.empty());
    // The anchor line spans columns 43.5 to 84.5, and 50 to 78 keeps off its ends and off the
    // cross.
    EXPECT_TRUE(FollowsPattern(image, 64, 50, 78, 0x0F0F)) << "anchor line";
    EXPECT_TRUE(FollowsPattern(image, 94, 50, 78, 0x3333)) << "hidden anchor line";
    // A hidden point's cross is one pixel wide, a shown one's two.
    EXPECT_EQ(Run(image, qxVec3f(85.5f + 2, 94.5f, 0), 0, 1), 1);
    EXPECT_EQ(Run(image, qxVec3f(64.5f + 2, 33.5f, 0), 0, 1), 2);
}

} // namespace korvanta::graphics
