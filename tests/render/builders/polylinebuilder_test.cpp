/*
 * Builds line graphs from polylines and checks them in two ways: by walking the resulting nodes
 * and by drawing a frame and sampling pixels. A shared template layers a render context over
 * either fixture, and the builder reaches it through the build context. Polylines are added first
 * and the graph is built once afterwards, with one child per group of equal colour and stipple.
 * Attributes are compared by pointer with those the render context hands out, so the render
 * context must outlive the graph checks.
 */
#include "render/builders/polylinebuilder.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "foundation/materialnotification.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/topology/polyline3d.h"
#include "render/rendercontext.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;

// A render context for the build context, over the fixture's rendering options.
template <class Base> class WithRenderContext : public Base
{
protected:
    void SetUp() override
    {
        // The base goes first because the rendering options used below come from it.
        Base::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so it
        // has to be tested here before the options are used.
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        render_context_ = std::make_unique<RenderContext>();
        // Both contexts point at the same options object, so a change made by a test is seen
        // through either one.
        render_context_->render_options_ = this->options_;
        context_.rendering_options_ = this->options_;
        context_.render_context_ = render_context_.get();
    }
    void TearDown() override
    {
        // Released ahead of the base teardown, the reverse of the setup order. If SetUp returned
        // early the pointer is null and the reset does nothing.
        render_context_.reset();
        Base::TearDown();
    }

    // Owns the render context; the build context below holds a plain pointer to it.
    std::unique_ptr<RenderContext> render_context_;
    BuildContext context_;
};

class PolylineBuilderTest : public WithRenderContext<PipelineTest>
{
protected:
    // The points become the strip in the order given. The polyline is added to the root component,
    // and the tests do not delete it.
    CPolyline3d* NewPolyline(std::initializer_list<P> points)
    {
        auto* polyline = new CPolyline3d;
        for (const P& p : points)
            polyline->AddPoint(p);
        m_pModel->GetRootComponent()->AddElement(polyline);
        return polyline;
    }
    // The cast is unchecked, so callers confirm the child count before asking for a child.
    static Qon::Sg::qxAttrSet* Set(Qon::Sg::qxGroup* graph, int i)
    {
        return static_cast<Qon::Sg::qxAttrSet*>(graph->getChild(i));
    }
    // Follows the nesting below one group: the set's first child is a geometry shader, whose first
    // attribute is the geometry. The pointer returned is borrowed, so the graph has to stay alive
    // while it is used.
    static Qon::Attrs::qxGeometryAttr* Geometry(Qon::Sg::qxAttrSet* set)
    {
        auto* shader = static_cast<Qon::korvanta::GeometryShader*>(set->getChild(0));
        return static_cast<Qon::Attrs::qxGeometryAttr*>(shader->getAttr(0));
    }
};
using PolylineFrameTest = WithRenderContext<PipelineFrameTest>;
} // namespace

TEST_F(PolylineFrameTest, PolylinesDrawInTheirMaterialColourOrHighlighted)
{
    const tavrel::utils::CColor red(230, 20, 20, 255);
    const tavrel::utils::CColor highlight(0, 240, 240, 255);
    options_->SetHighlightColor(highlight);
    CMaterial* material = NewMaterial(red);
    // A quarter pixel off the pixel centres, so each line covers whole pixels (rows 84 and 44).
    auto line = [&](double y, bool selected)
    {
        // Three points give two segments meeting at x = 0, and the sampled columns touch both of
        // them.
        auto* polyline = new CPolyline3d;
        polyline->AddPoint(P(-30, y, 0));
        polyline->AddPoint(P(0, y, 0));
        polyline->AddPoint(P(30, y, 0));
        polyline->SetMaterial(material);
        polyline->SetSelectedFlag(selected);
        m_pModel->GetRootComponent()->AddElement(polyline);
        return polyline;
    };
    // The highlight colour and both selection flags are in place before the graph is built.
    PolylineBuilder builder(&context_);
    builder.AddPolyline(line(20.25, false));
    builder.AddPolyline(line(-19.75, true));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.BuildPolylineGraph();
    std::vector<unsigned char> image = Frame(graph.get());
    // An empty image has no pixels to sample, so the test stops here.
    ASSERT_FALSE(image.empty());
    // The origin falls at 64, so y = 20.25 lands at 84.25 in row 84 and y = -19.75 at 44.25 in row
    // 44. By the same offset x from -30 to 30 covers about 34 to 94, which contains all three
    // columns.
    for (float x : {40.5f, 64.5f, 90.5f})
    {
        EXPECT_TRUE(ColourNear(image, x, 84.5f, red, 0)) << x;
        EXPECT_TRUE(ColourNear(image, x, 44.5f, highlight, 0)) << x;
    }
    // Halfway between the two lines nothing is drawn.
    EXPECT_FALSE(Lit(image, 64, 64));
    EXPECT_FALSE(Lit(image, 20, 84)) << "the strip ends at its last point";

    // A changed material draws in its new colour without a rebuild.
    const tavrel::utils::CColor blue(20, 20, 230, 255);
    material->SetColor(blue);
    MaterialNotificationData changed{2, material, CString()};
    // The notification is handed over first and then applied; the frame is drawn after both steps.
    render_context_->OnMaterialNotification(&changed);
    render_context_->ApplyPendingChanges();
    // Draws the same graph object as before, so the new colour must have reached it through the
    // attributes it already holds.
    image = Frame(graph.get());
    EXPECT_TRUE(ColourNear(image, 64.5f, 84.5f, blue, 0));
    graph = static_cast<Qon::Sg::qxGroup*>(nullptr);
}

// Three polylines share one material and differ in the hidden flag. The hidden one is added second
// yet its group comes first, while the two visible ones merge into a single solid group, giving
// two children for three polylines.
TEST_F(PolylineBuilderTest, HiddenPolylinesFormTheirOwnStippledGroupFirst)
{
    CMaterial* material = NewMaterial(tavrel::utils::CColor(200, 0, 0, 255));
    PolylineBuilder builder(&context_);
    CPolyline3d* visible = NewPolyline({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    visible->SetMaterial(material);
    CPolyline3d* hidden = NewPolyline({P(5, 0, 0), P(6, 0, 0)});
    hidden->SetMaterial(material);
    hidden->SetHidden(true);
    CPolyline3d* second = NewPolyline({P(2, 0, 0), P(3, 0, 0)});
    second->SetMaterial(material);
    builder.AddPolyline(visible);
    builder.AddPolyline(hidden);
    builder.AddPolyline(second);
    EXPECT_EQ(builder.GetPolylineCount(), 3u);

    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.BuildPolylineGraph();
    ASSERT_EQ(graph->getChildCount(), 2);
    Qon::Sg::qxAttrSet* stippled = Set(graph, 0);
    // The order is fixed: colour, then the stipple state, then the pattern. The checks below index
    // into it.
    ASSERT_EQ(stippled->getAttrCount(), 3);
    EXPECT_EQ(stippled->getAttr(0), render_context_->GetMaterialAttr(material)->_color);
    EXPECT_EQ(stippled->getAttr(1), render_context_->GetStateAttr(kStateLineStipple, false).get());
    auto* pattern = static_cast<Qon::Attrs::qxLineStippleAttr*>(stippled->getAttr(2));
    // Pointer equality shows that the pattern is the context's own attribute for this value and
    // not a separate copy.
    EXPECT_EQ(pattern, render_context_->GetLineStippleAttr(0x3333).get());
    Qon::Sg::qxAttrSet* solid = Set(graph, 1);
    ASSERT_EQ(solid->getAttrCount(), 1) << "a solid group carries no stipple";
    EXPECT_EQ(solid->getAttr(0), render_context_->GetMaterialAttr(material)->_color);

    // One strip per polyline, in the order they came, points in order.
    Qon::Attrs::qxGeometryAttr* strips = Geometry(solid);
    EXPECT_EQ(strips->_primType, Qon::Gfx::QX_GFX_DRAW_LINE_STRIP);
    // Only the visible polylines are here: three points and two points make two strips over five
    // vertices.
    EXPECT_EQ(strips->_numPrims, 2u);
    EXPECT_EQ(strips->getPrimitiveLength(0), 3u);
    EXPECT_EQ(strips->getPrimitiveLength(1), 2u);
    Qon::Gfx::qxVertexArray* vertices = strips->getVertexArray();
    // Asserted because the loop below reads exactly five positions.
    ASSERT_EQ(vertices->getVertexCount(), 5u);
    std::vector<float> xs;
    for (unsigned int i = 0; i < 5; ++i)
    {
        Qon::Math::qxVec3f p;
        vertices->getPosition(i, p);
        xs.push_back(p.x);
    }
    // The first strip gives 0, 1, 1 and the second 2, 3. The hidden polyline's 5 and 6 are absent.
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 1, 2, 3}));
    auto* shader = static_cast<Qon::korvanta::GeometryShader*>(solid->getChild(0));
    auto* bound = static_cast<Qon::Math::qxAABox*>(shader->_bound);
    ASSERT_NE(bound, nullptr);
    // The bound spans the whole group: x reaches 3 through the second strip and y reaches 1
    // through the first. Including the hidden polyline would have raised x to 6.
    EXPECT_EQ(bound->_max.x, 3.0f);
    EXPECT_EQ(bound->_max.y, 1.0f);
}

// Selection decides first, then the display material, and the foreground colour is the fallback
// when there is no such material. Each polyline has its own material, so the by-layer rows also
// show that it is ignored.
TEST_F(PolylineBuilderTest, ColourByHighlightMaterialOrForeground)
{
    CMaterial* material = NewMaterial(tavrel::utils::CColor(0, 0, 200, 255));
    CLayer* layer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"L");
    // Coloured before the table is built, because the last row asks for the layer's material while
    // it is being initialised.
    layer->SetColor(tavrel::utils::CColor(0, 90, 0, 255));
    struct Case
    {
        const char* what;
        bool selected;
        bool onLayer;
        bool byLayer;
        // Compared by address, so an equal colour held in a different attribute would not pass.
        Qon::Attrs::qxAttr* expected;
    } cases[] = {
        {"highlighted whatever its material", true, false, false, render_context_->GetHighlightColorAttr()},
        {"own material", false, false, false, render_context_->GetMaterialAttr(material)->_color},
        {"by layer, on the default layer", false, false, true, render_context_->GetForegroundColorAttr()},
        {"by layer, on a coloured layer", false, true, true,
         render_context_->GetMaterialAttr(layer->GetMaterial())->_color},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        options_->SetDisplayColorByLayer(c.byLayer);
        CPolyline3d* polyline = NewPolyline({P(0, 0, 0), P(1, 0, 0)});
        polyline->SetMaterial(material);
        polyline->SetSelectedFlag(c.selected);
        if (c.onLayer)
            polyline->SetLayer(layer);
        // A new builder per row keeps earlier polylines out, which is why exactly one group is
        // expected.
        PolylineBuilder builder(&context_);
        builder.AddPolyline(polyline);
        Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.BuildPolylineGraph();
        ASSERT_EQ(graph->getChildCount(), 1);
        // One attribute means colour alone, with no stipple, since none of these polylines is
        // hidden.
        ASSERT_EQ(Set(graph, 0)->getAttrCount(), 1);
        EXPECT_EQ(Set(graph, 0)->getAttr(0), c.expected);
    }
}

TEST_F(PolylineBuilderTest, SinglePointAndNoPolylines)
{
    PolylineBuilder none(&context_);
    // With nothing added the builder still returns a group, just one without children.
    EXPECT_EQ(none.BuildPolylineGraph()->getChildCount(), 0);

    PolylineBuilder builder(&context_);
    // One point makes no segment, but it is kept: the result is one strip of length 1 over one
    // vertex, not an empty graph.
    builder.AddPolyline(NewPolyline({P(4, 4, 4)}));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.BuildPolylineGraph();
    ASSERT_EQ(graph->getChildCount(), 1);
    Qon::Attrs::qxGeometryAttr* strips = Geometry(Set(graph, 0));
    EXPECT_EQ(strips->_numPrims, 1u);
    EXPECT_EQ(strips->getPrimitiveLength(0), 1u);
    EXPECT_EQ(strips->getVertexArray()->getVertexCount(), 1u);
}

} // namespace korvanta::graphics
