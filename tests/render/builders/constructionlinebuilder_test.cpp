/*
 * Draws construction guides into a frame and checks both the node tree and the pixels that
 * ConstructionLineBuilder makes of them. A test creates guides through the fixture, which also
 * puts them into the model's root component, hands them to Build, then inspects the returned group
 * and the image rendered from it. The group has one attribute set per drawing key with a geometry
 * shader under it, so child counts tell how guides were batched. Rows follow from one model unit
 * per pixel with the origin at pixel 64: y = 20.25 lands on row 84.
 */
#include "render/builders/constructionlinebuilder.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/Ray.h"
#include "engine/sg/qxAttrSet.h"
#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/topology/constructionline.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::utils::CColor;

const CColor kGuide(0, 200, 255, 255);
const CColor kHighlight(255, 0, 255, 255);

class GuideLineTest : public BuilderFrameTest
{
protected:
    void SetUp() override
    {
        BuilderFrameTest::SetUp();
        // A skip or a fatal assertion leaves only the function it stands in, so the base SetUp
        // comes back here either way. The options must not be touched unless it finished.
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetConstructionColor(kGuide);
        options_->SetHighlightColor(kHighlight);
        // A hidden guide has to appear in the frame, because the pattern test reads its stipple
        // from the pixels.
        options_->SetDrawHidden(true);
    }
    CConstructionLine* Line(const CLine3d& line)
    {
        auto* guide = new CConstructionLine(line);
        m_pModel->GetRootComponent()->AddElement(guide);
        return guide;
    }
    // Along x at height y, from x0 to x1 (each end unbounded when its flag says so).
    CConstructionLine* Across(double y, double x0, double x1, bool open_start = false, bool open_end = false)
    {
        // The two points fix where the guide runs and where a bounded end lies; a flag then
        // replaces one end of the parameter range. Across(0.25, 0, 10, true, false) keeps its end
        // at x = 10, column 74, and has no start.
        CLine3d line(P(x0, y, 0), P(x1, y, 0));
        if (open_start)
            line.m_tmin = -CLine3d::kUnbounded;
        if (open_end)
            line.m_tmax = CLine3d::kUnbounded;
        return Line(line);
    }
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Build(const std::vector<CConstructionLine*>& lines)
    {
        ConstructionLineBuilder builder(&build_context_);
        for (CConstructionLine* line : lines)
            builder.Add(line);
        // A non-fatal check, since the ASSERT macros need a function that returns void.
        EXPECT_EQ(builder.count, (int)lines.size());
        return builder.Build();
    }
    static Qon::korvanta::GeometryShader* GeometryOf(Qon::Sg::qxGroup* group, int key)
    {
        // Neither cast is checked: key must be below the group's child count, and the tree below
        // it must be an attribute set, then a geometry shader.
        auto* set = static_cast<Qon::Sg::qxAttrSet*>(group->getChild(key));
        return static_cast<Qon::korvanta::GeometryShader*>(set->getChild(0));
    }
};
} // namespace

TEST_F(GuideLineTest, PatternsReadBackAsStippledOrSolid)
{
    // Rows 84, 64 and 43: a plain guide, a hidden one, and one with its own solid pattern.
    CConstructionLine* plain = Across(20.25, -40, 40);
    CConstructionLine* hidden = Across(0.25, -40, 40);
    hidden->SetHidden(true);
    CConstructionLine* solid = Across(-20.25, -40, 40);
    solid->SetStipple(0xFFFF);
    CConstructionLine* own = Across(-40.25, -40, 40);
    own->SetStipple(0x3333);
    own->SetHidden(false);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group = Build({plain, hidden, solid, own});
    std::vector<unsigned char> image = Frame(group.get());
    ASSERT_FALSE(image.empty());
    // Columns 32 to 96 are x = -32 to 32, well inside guides that run from -40 to 40, so no line
    // end disturbs the pattern.
    EXPECT_TRUE(FollowsPattern(image, 84, 32, 96, 0x0F0F));
    EXPECT_TRUE(FollowsPattern(image, 64, 32, 96, 0x3333));
    EXPECT_EQ(LitInRange(image, 43, 32, 96), 64);
    EXPECT_TRUE(FollowsPattern(image, 23, 32, 96, 0x3333));
    EXPECT_TRUE(ColourNear(image, 64.5f, 43.5f, kGuide, 0));

    // Three keys by pattern; the solid one carries no stipple attributes.
    ASSERT_EQ(group->getChildCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* set = static_cast<Qon::Sg::qxAttrSet*>(group->getChild(i));
        EXPECT_EQ(set->getAttrCount(), i == 2 ? 1 : 3) << i;
        EXPECT_TRUE(GeometryOf(group.get(), i)->getFlags() & Qon::Sg::qxNode::IS_DYNAMIC);
    }
}

TEST_F(GuideLineTest, InfiniteLinesSpanTheViewAsRaysAndFiniteOnesAreSegments)
{
    CConstructionLine* both = Across(40.25, -10, 10, true, true);
    // The solid pattern does two jobs: all four guides share one key, and a run of lit pixels has
    // no gaps to allow for.
    both->SetStipple(0xFFFF);
    CConstructionLine* forward = Across(20.25, 0, 10, false, true);
    forward->SetStipple(0xFFFF);
    CConstructionLine* backward = Across(0.25, 0, 10, true, false);
    backward->SetStipple(0xFFFF);
    CConstructionLine* finite = Across(-20.25, -10, 10);
    finite->SetStipple(0xFFFF);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group = Build({both, forward, backward, finite});
    ASSERT_EQ(group->getChildCount(), 1);
    Qon::korvanta::GeometryShader* node = GeometryOf(group.get(), 0);
    ASSERT_EQ(node->getGeometryAttrCount(), 5) << "two rays, one ray, one ray, one segment";
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Qon::korvanta::Ray::dynamicCast(node->getGeometryAttr(i)), nullptr) << i;
    // The cast is static, so the next check confirms that this geometry is no ray before its
    // vertices are counted.
    auto* segment = static_cast<Qon::Attrs::qxGeometryAttr*>(node->getGeometryAttr(4));
    EXPECT_EQ(Qon::korvanta::Ray::dynamicCast(segment), nullptr);
    EXPECT_EQ(segment->getVertexCount(), 2u);

    std::vector<unsigned char> image = Frame(group.get());
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(LitInRange(image, 104, 0, kSize), kSize) << "the infinite line spans the view";
    // The start x = 0 is column 64. The checks begin at 66 and stop at 62, which leaves two pixels
    // either way for how the line's end is rasterised; the backward guide's end at column 74 gets
    // the same margin with 72 and 76.
    EXPECT_EQ(LitInRange(image, 84, 66, kSize), kSize - 66) << "from its start on";
    EXPECT_EQ(LitInRange(image, 84, 0, 62), 0);
    EXPECT_EQ(LitInRange(image, 64, 0, 72), 72) << "towards its end only";
    EXPECT_EQ(LitInRange(image, 64, 76, kSize), 0);
    // x = -10 to 10 covers columns 54 to 74, 20 pixels.
    EXPECT_EQ(LitInRange(image, 43, 54, 74), 20);
    EXPECT_EQ(LitInRange(image, 43, 0, 52), 0);
}

TEST_F(GuideLineTest, ColoursBySelectionMaterialAndLayer)
{
    CLayer* green = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"Green");
    green->SetColor(CColor(0, 220, 0, 255));
    CConstructionLine* plain = Across(20.25, -40, 40);
    CConstructionLine* chosen = Across(0.25, -40, 40);
    chosen->SetSelectedFlag(true);
    CConstructionLine* coloured = Across(-20.25, -40, 40);
    coloured->SetLayer(green);
    // Builds a fresh group and returns the first attribute of each key, where the colour sits. The
    // group is released on return, so the pointers serve for comparing addresses with the render
    // context's attributes and are not dereferenced.
    auto colours = [&](const std::vector<CConstructionLine*>& lines)
    {
        Qon::qxSmartPointer<Qon::Sg::qxGroup> group = Build(lines);
        std::vector<Qon::Attrs::qxAttr*> out;
        for (int i = 0; i < group->getChildCount(); ++i)
            out.push_back(static_cast<Qon::Sg::qxAttrSet*>(group->getChild(i))->getAttr(0));
        return out;
    };
    Qon::Attrs::qxAttr* guide = render_context_->GetConstructionColorAttr();
    Qon::Attrs::qxAttr* highlight = render_context_->GetHighlightColorAttr();
    EXPECT_EQ(colours({plain}), std::vector<Qon::Attrs::qxAttr*>{guide});
    EXPECT_EQ(colours({chosen}), std::vector<Qon::Attrs::qxAttr*>{highlight});
    EXPECT_EQ(colours({coloured}), std::vector<Qon::Attrs::qxAttr*>{guide}) << "no material of its own";
    EXPECT_EQ(colours({plain, chosen}).size(), 2u) << "selection makes its own key";

    // Up to here the layer's colour was ignored; from here on a guide on the green layer takes the
    // colour of that layer's material.
    options_->SetDisplayColorByLayer(true);
    auto* layer =
        static_cast<Qon::Attrs::qxAttr*>(render_context_->GetMaterialAttr(green->GetMaterial())->_color);
    EXPECT_EQ(colours({coloured}), std::vector<Qon::Attrs::qxAttr*>{layer});
    EXPECT_EQ(colours({plain}), std::vector<Qon::Attrs::qxAttr*>{guide}) << "the default layer";
    // Selection outranks the layer: the same guide is now both selected and on the green layer.
    chosen->SetLayer(green);
    EXPECT_EQ(colours({chosen}), std::vector<Qon::Attrs::qxAttr*>{highlight});
}

TEST_F(GuideLineTest, EmptyBuilderGivesAnEmptyGroup)
{
    ConstructionLineBuilder builder(&build_context_);
    // Building with nothing added still returns a group, not null.
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group = builder.Build();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_EQ(builder.count, 0);
}

} // namespace korvanta::graphics
