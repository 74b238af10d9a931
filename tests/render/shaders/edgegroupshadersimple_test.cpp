/*
 * Draws edge graphs into a small picture and reads pixels back to check the colour, width, dash
 * pattern and visibility of edges; other tests call the shading helpers directly with hand-made
 * keys and attribute stacks. Edges made through E collect in edges_, Graph() turns them into an
 * edge graph, and Frame() traverses and draws that graph. What belongs to an edge (its hidden,
 * soft and selected flags, its layer) is set before Graph() runs, while options, frame information
 * and stack attributes are changed between frames of the same graph. Tests that push an attribute
 * pop the same one before they go on.
 */
#include "render/shaders/edgegroupshadersimple.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/attributefactory.h"
#include "render/builders/edgebuilder.h"
#include "render/shaders/edgegraphshader.h"
#include "render/shaders/shaderhelper.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::Math::qxVec3f;
using tavrel::utils::CColor;

// The two colours differ in red, green and blue, and neither is the black of an empty pixel, so a
// colour check cannot take one for the other.
const CColor kForeground(255, 200, 0, 255);
const CColor kHighlight(0, 255, 255, 255);

// Sets the options the tests start from: colour mode 0, edge display on, hidden edges not drawn.
// Tests change single options from there.
class EdgeShaderTest : public PipelineFrameTest
{
protected:
    void SetUp() override
    {
        PipelineFrameTest::SetUp();
        // A skip or fatal failure in the base SetUp() leaves only that function, so it has to be
        // asked for here before the options are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetForegroundColor(kForeground);
        options_->SetHighlightColor(kHighlight);
        options_->SetEdgeColorMode(0);
        options_->SetEdgeDisplayMode(1);
        options_->SetDrawHidden(false);
    }

    // Takes the edges by value because the CFace constructor is given a pointer to a changeable
    // array. The edges must follow one another around the face, though single ones may run against
    // that direction.
    void Face(std::vector<CEdge*> edges, const tavrel::geometry::CPlane& plane)
    {
        m_pModel->GetRootComponent()->AddElement(new CFace((int)edges.size(), edges.data(), plane));
    }
    // The edge graph of a component: the given edges through the builder.
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> Graph(const std::vector<CEdge*>& edges,
                                                        CComponent* component = nullptr)
    {
        // Without a component the graph belongs to the root component, the one being edited in
        // these tests.
        EdgeBuilder builder(&build_context_, component ? component : m_pModel->GetRootComponent());
        for (CEdge* edge : edges)
            builder.AddEdge(edge);
        return builder.BuildEdgeGraph();
    }
    // Handed by address to the builder of every Graph() call, so it has to outlive them; as a
    // member it lasts for the whole test.
    BuildContext build_context_;
};

// A square of side 81 around the origin in z = 0 with its top edge hidden and its bottom edge soft,
// and a highlighted edge across its middle. Lines lie a quarter pixel off the pixel centres, so each
// covers whole pixels (rows 23 and 104, columns 23 and 104, row 64).
class SquareEdgesTest : public EdgeShaderTest
{
protected:
    // The order matters: flags are set on the edges before the graph is built, because a graph
    // already built does not take up later changes to them.
    void SetUp() override
    {
        EdgeShaderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The origin lies at pixel 64, a unit to a pixel, so -40.75 falls at 23.25 and 40.25 at
        // 104.25: inside pixels 23 and 104, whose centres are at 23.5 and 104.5.
        const double low = -40.75, high = 40.25;
        bottom = E(P(low, low, 0), P(high, low, 0));
        right = E(P(high, low, 0), P(high, high, 0));
        // Left to right like the bottom: the software rasterizer's stipple counter runs evenly that way.
        top = E(P(low, high, 0), P(high, high, 0));
        left = E(P(low, high, 0), P(low, low, 0));
        Face({bottom, right, top, left}, tavrel::geometry::CPlane(0, 0, 1, 0));
        top->SetHidden(true);
        bottom->SetSoft(true);
        // Runs over columns 34 to 94 at 64.25, so it touches neither side of the square and can be
        // probed by itself.
        highlighted = E(P(-30, 0.25, 0), P(30, 0.25, 0));
        highlighted->SetSelectedFlag(true);
        graph = Graph(edges_);
    }
    // Drops the graph before the base class takes its own state down. This also runs after a
    // skipped SetUp(), when the graph is still null.
    void TearDown() override
    {
        graph = static_cast<Qon::korvanta::EdgeGraph*>(nullptr);
        EdgeShaderTest::TearDown();
    }
    static constexpr int kTop = 104, kBottom = 23, kLeft = 23, kRight = 104, kMiddle = 64;

    CEdge* bottom = nullptr;
    CEdge* right = nullptr;
    CEdge* top = nullptr;
    CEdge* left = nullptr;
    CEdge* highlighted = nullptr;
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph;
};
} // namespace

// Only the edge graph is drawn, without faces, so nothing covers the far edges and all twelve
// midpoints must show.
TEST_F(EdgeShaderTest, CubeEdgesDrawInTheForegroundColourAtEveryProjectedMidpoint)
{
    const double s = 1.0;
    P c[8] = {P(-s, -s, -s), P(s, -s, -s), P(s, s, -s), P(-s, s, -s),
              P(-s, -s, s),  P(s, -s, s),  P(s, s, s),  P(-s, s, s)};
    std::vector<CEdge*> bottom = {E(c[0], c[1]), E(c[1], c[2]), E(c[2], c[3]), E(c[3], c[0])};
    std::vector<CEdge*> top = {E(c[4], c[5]), E(c[5], c[6]), E(c[6], c[7]), E(c[7], c[4])};
    std::vector<CEdge*> sides = {E(c[0], c[4]), E(c[1], c[5]), E(c[2], c[6]), E(c[3], c[7])};
    // A plane holds the points where normal times point plus the last number is zero: here -z - 1
    // = 0, so z = -1, the height of the bottom corners.
    Face(bottom, tavrel::geometry::CPlane(0, 0, -1, -s));
    Face(top, tavrel::geometry::CPlane(0, 0, 1, -s));
    // The side faces reuse the edges of the bottom and top, so the cube has 12 edges and not 24.
    // The loop runs c0, c1, c5, c4; top[0] and sides[0] are passed against their own direction.
    Face({bottom[0], sides[1], top[0], sides[0]}, tavrel::geometry::CPlane(0, -1, 0, -s));
    Face({bottom[1], sides[2], top[1], sides[1]}, tavrel::geometry::CPlane(1, 0, 0, -s));
    Face({bottom[2], sides[3], top[2], sides[2]}, tavrel::geometry::CPlane(0, 1, 0, -s));
    Face({bottom[3], sides[0], top[3], sides[3]}, tavrel::geometry::CPlane(-1, 0, 0, -s));
    ASSERT_EQ(edges_.size(), 12u);

    // The three numbers differ on purpose for the check of the centre: seen along (3, 3, 3), the
    // corner (1, 1, 1) would lie right over it and light it.
    Perspective(qxVec3f(3.0f, 2.2f, 5.0f));
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = Graph(edges_);
    ASSERT_EQ(graph->getChildCount(), 1) << "one key, one group";
    std::vector<unsigned char> image = Frame(graph.get());
    ASSERT_FALSE(image.empty());
    for (CEdge* edge : edges_)
    {
        P m = edge->GetMidPoint();
        qxVec3f at = Project(qxVec3f((float)m.X(), (float)m.Y(), (float)m.Z()));
        EXPECT_TRUE(ColourNear(image, at.x, at.y, kForeground)) << "midpoint " << at.x << ", " << at.y;
    }
    // The cube's centre and the corners of the picture stay clear.
    qxVec3f centre = Project(qxVec3f(0, 0, 0));
    EXPECT_FALSE(Lit(image, (int)centre.x, (int)centre.y));
    EXPECT_FALSE(Lit(image, 2, 2));
}

// In 0x3333 two pixels are on and two off, in 0x0F0F four and four. Columns 40 to 87 are 48
// pixels, twelve rounds of the first pattern with two lit in each, hence exactly 24.
TEST_F(SquareEdgesTest, HiddenAndSoftEdgesDrawDashedOnlyWithDrawHidden)
{
    options_->SetDrawHidden(true);
    std::vector<unsigned char> image = Frame(graph.get());
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(FollowsPattern(image, kTop, 40, 88, 0x3333));
    EXPECT_TRUE(FollowsPattern(image, kBottom, 40, 88, 0x0F0F));
    EXPECT_EQ(LitInRange(image, kTop, 40, 88), 24);

    // Pixel column 23, row 53: a plain side edge, probed ten rows away from the highlighted one,
    // stays solid.
    EXPECT_TRUE(ColourNear(image, kLeft + 0.5f, kMiddle - 10.5f, kForeground, 0));
    EXPECT_TRUE(ColourNear(image, 60.5f, kTop + 0.5f, kForeground, 2));

    // The same graph is drawn again without a rebuild: whether hidden and soft edges show is
    // decided while drawing.
    options_->SetDrawHidden(false);
    image = Frame(graph.get());
    // The range stops short of columns 23 and 104, where the solid side edges reach into these
    // rows and would count as lit.
    EXPECT_EQ(LitInRange(image, kTop, 30, 98), 0);
    EXPECT_EQ(LitInRange(image, kBottom, 30, 98), 0);
    EXPECT_TRUE(ColourNear(image, kRight + 0.5f, kMiddle - 10.5f, kForeground, 0));
}

// Takes a frame apart into Traverse() and Draw() to change an option between the two.
TEST_F(SquareEdgesTest, OptionsChangedBetweenTraversalAndDrawingKeepTheGatheredAttributesAlive)
{
    Traverse(graph.get());
    // The foreground colour is retired, not freed: the gathered draws still point at it.
    const CColor next(90, 255, 90, 255);
    options_->SetForegroundColor(next);
    RenderingOptionsChange change{13, options_};
    factory_->OnRenderingOptionsChange(&change);
    EXPECT_GT(factory_->GetRetiredCount(), 0u);
    std::vector<unsigned char> image = Draw();
    EXPECT_TRUE(ColourNear(image, kLeft + 0.5f, kMiddle - 10.5f, kForeground, 0));

    // The next frame lets the retired colour go and draws with the new one.
    factory_->ReleaseRetiredAttributes();
    EXPECT_EQ(factory_->GetRetiredCount(), 0u);
    image = Frame(graph.get());
    EXPECT_TRUE(ColourNear(image, kLeft + 0.5f, kMiddle - 10.5f, next, 0));
}

// With both flags set the hidden pattern, two on and two off, wins over the soft one. The graph is
// built again since the soft flag was set after SetUp() made the first.
TEST_F(SquareEdgesTest, HiddenAndSoftEdgeTakesTheHiddenPattern)
{
    top->SetSoft(true);
    graph = Graph(edges_);
    options_->SetDrawHidden(true);
    std::vector<unsigned char> image = Frame(graph.get());
    EXPECT_TRUE(FollowsPattern(image, kTop, 40, 88, 0x3333));
}

TEST_F(SquareEdgesTest, HighlightedEdgeDrawsInTheHighlightColourTwoPixelsWideInEveryDisplayMode)
{
    std::vector<unsigned char> image = Frame(graph.get());
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(ColourNear(image, 50.5f, kMiddle + 0.5f, kHighlight, 0));
    int rows = 0, columns = 0;
    // Counts lit pixels across each line: rows 60 to 68 at column 50 for the highlighted edge,
    // columns 19 to 27 at row 54 for the left one.
    for (int y = kMiddle - 4; y <= kMiddle + 4; ++y)
        rows += Lit(image, 50, y);
    for (int x = kLeft - 4; x <= kLeft + 4; ++x)
        columns += Lit(image, x, kMiddle - 10);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 1) << "plain edges stay one pixel wide";

    // Edges off: only the highlighted one is left, even on a hidden layer.
    CLayer* hiddenLayer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"Off");
    hiddenLayer->SetHidden(true);
    // The layer is part of what the builder reads from the edge, so the graph must be built anew;
    // the display mode below is an option and needs no rebuild.
    highlighted->SetLayer(hiddenLayer);
    graph = Graph(edges_);
    options_->SetEdgeDisplayMode(0);
    image = Frame(graph.get());
    EXPECT_TRUE(ColourNear(image, 50.5f, kMiddle + 0.5f, kHighlight, 0));
    EXPECT_FALSE(Lit(image, kLeft, kMiddle - 10));
    EXPECT_FALSE(Lit(image, kRight, kMiddle - 10));
}

// The edges lie at 10.25 and -10.75, which are rows 74 and 53. Flags 1 let both draw; 0x2 lacks
// that bit, and the edge of the other definition drops out while the root's stays.
TEST_F(EdgeShaderTest, WithoutTheLevelOfDetailBitOnlyTheEditedComponentDraws)
{
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"Other");
    CEdge* own = E(P(-30, 10.25, 0), P(30, 10.25, 0));
    CEdge* other = E(P(-30, -10.75, 0), P(30, -10.75, 0), definition);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> both;
    both.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    // Graph() returns a temporary, so the group's own hold on its child is what keeps each graph
    // alive until the frames are drawn.
    both->appendChild(Graph({own}).get());
    both->appendChild(Graph({other}, definition).get());

    frame_info_.lod_flags_ = 1;
    std::vector<unsigned char> image = Frame(both.get());
    // A solid line would light all 48 columns of the range; asking for more than 40 also rules out
    // a dashed one, which lights about half.
    EXPECT_GT(LitInRange(image, 74, 40, 88), 40);
    EXPECT_GT(LitInRange(image, 53, 40, 88), 40);
    frame_info_.lod_flags_ = 0x2;
    image = Frame(both.get());
    EXPECT_GT(LitInRange(image, 74, 40, 88), 40);
    EXPECT_EQ(LitInRange(image, 53, 40, 88), 0);
}

// Checks the order of precedence in colour mode 0: highlight first, then the layer's material if
// colouring by layer, then the edge's own material, then the one inherited from the stack, and
// last the foreground colour.
TEST_F(EdgeShaderTest, ColourFollowsTheColourModeMaterialLayerAndEnclosingInstance)
{
    CMaterial* red = NewMaterial(CColor(220, 0, 0, 255));
    CMaterial* blue = NewMaterial(CColor(0, 0, 220, 255));
    CLayer* green = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"Green");
    green->SetColor(CColor(0, 220, 0, 255));
    EdgeGroupShaderSimple shader(factory_.get());
    Qon::qxSmartPointer<Qon::Attrs::qxNonRefCountedAttrList> list;
    list.adopt(Qon::Attrs::qxNonRefCountedAttrList::_instantiateFromPool(nullptr));
    Qon::Sg::qxAttrStackManager* stack = traversal_->getAttrStackManager();
    auto colourOf = [&](const Qon::korvanta::EdgeProperty& key) -> Qon::Attrs::qxAttr*
    {
        // Emptied before each call, so a count of 1 means that this call added exactly one
        // attribute. Any other count gives null, which matches none of the expected attributes.
        list->resizeAndSetCount(0, (int)sizeof(Qon::Attrs::qxAttr*));
        shader.AddColorAttr(key, traversal_.get(), list.get());
        return list->getCount() == 1 ? list->get(0) : nullptr;
    };
    Qon::korvanta::EdgeProperty plain;
    Qon::korvanta::EdgeProperty withMaterial;
    withMaterial.material = red;
    withMaterial.layer = green;
    Qon::korvanta::EdgeProperty chosen = withMaterial;
    chosen.highlighted = true;

    // Compares pointers, not colour values: the shader must hand on the very attribute the factory
    // keeps.
    EXPECT_EQ(colourOf(chosen), factory_->GetColor(kColorHighlight));
    EXPECT_EQ(colourOf(withMaterial), factory_->GetMaterial(red)->_color);
    EXPECT_EQ(colourOf(plain), factory_->GetColor(kColorForeground)) << "nothing inherited";
    // An edge without material inside an instance of the blue material.
    Qon::korvanta::MaterialAttr* instance = factory_->GetMaterial(blue);
    stack->fastPushAttr(instance);
    EXPECT_EQ(colourOf(plain), instance->_color);
    stack->fastPopAttr(instance);
    options_->SetDisplayColorByLayer(true);
    // The edge has a red material of its own as well, so this shows that the layer's green one
    // goes before it.
    EXPECT_EQ(colourOf(withMaterial), factory_->GetMaterial(green->GetMaterial())->_color);
    options_->SetDisplayColorByLayer(false);
    for (int mode : {1, 2})
    {
        options_->SetEdgeColorMode(mode);
        // Modes 1 and 2 pass over the material and layer of this edge and give the foreground
        // colour.
        EXPECT_EQ(colourOf(withMaterial), factory_->GetColor(kColorForeground));
        EXPECT_EQ(EdgeGroupShaderSimple::GetColorIndex(withMaterial, options_), kColorForeground);
    }
    // Mode 2 is still set from the loop, so the highlight goes before the colour mode too.
    EXPECT_EQ(EdgeGroupShaderSimple::GetColorIndex(chosen, options_), kColorHighlight);
    options_->SetEdgeColorMode(0);
    // -1 says that no fixed colour applies and that the material has to be looked up, as colourOf
    // did above.
    EXPECT_EQ(EdgeGroupShaderSimple::GetColorIndex(withMaterial, options_), -1);
}

// A key without a layer takes the one on the attribute stack; a key with a layer ignores the
// stack.
TEST_F(EdgeShaderTest, DefaultLayerEdgeFollowsTheEnclosingInstanceLayer)
{
    CLayer* off = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"Off");
    off->SetHidden(true);
    Qon::Sg::qxAttrStackManager* stack = traversal_->getAttrStackManager();
    Qon::korvanta::EdgeProperty key;
    EXPECT_TRUE(IsEdgeVisible(traversal_.get(), key));
    Qon::korvanta::LayerAttr* layer = factory_->GetLayerAttr(off);
    ASSERT_NE(layer, nullptr);
    stack->fastPushAttr(layer);
    EXPECT_FALSE(IsEdgeVisible(traversal_.get(), key));
    key.layer = m_pModel->GetRootComponent()->GetLayerManager()->GetDefaultLayer();
    EXPECT_TRUE(IsEdgeVisible(traversal_.get(), key)) << "an own layer decides";
    stack->fastPopAttr(layer);
    // The key still holds the visible default layer, so the hidden flag alone decides the next two
    // checks.
    key.hidden = true;
    EXPECT_FALSE(IsEdgeVisible(traversal_.get(), key));
    options_->SetDrawHidden(true);
    EXPECT_TRUE(IsEdgeVisible(traversal_.get(), key));
}

// With nothing pushed the state is normal and the winding 1; a pushed attribute replaces that
// default until it is popped.
TEST_F(EdgeShaderTest, ComponentStateAndWindingComeFromTheStacks)
{
    EXPECT_EQ(GetComponentState(traversal_.get()), Qon::korvanta::GEOMETRY_STATE_NORMAL);
    EXPECT_EQ(GetFrontFaceWinding(traversal_.get()), 1);
    Qon::korvanta::GeometryStateAttr* hidden = factory_->GetComponentState(kComponentStateInactive);
    ASSERT_NE(hidden, nullptr);
    Qon::Sg::qxAttrStackManager* stack = traversal_->getAttrStackManager();
    stack->fastPushAttr(hidden);
    EXPECT_EQ(GetComponentState(traversal_.get()), hidden->_state);
    stack->fastPopAttr(hidden);
    Qon::Attrs::qxFrontFaceWindingOrderAttr* winding = factory_->GetFrontFaceWinding(0);
    ASSERT_NE(winding, nullptr);
    stack->fastPushAttr(winding);
    EXPECT_EQ(GetFrontFaceWinding(traversal_.get()), 0);
    stack->fastPopAttr(winding);

    // A hidden component state keeps the component's edges out.
    auto* state = factory_->GetComponentState(kComponentStateNormal);
    // This attribute belongs to the factory and is changed in place, so its state is kept and put
    // back, or later uses of the normal state would hide their component.
    int saved = state->_state;
    state->_state = Qon::korvanta::GEOMETRY_STATE_HIDDEN;
    stack->fastPushAttr(state);
    EXPECT_FALSE(ShouldDrawComponent(m_pModel->GetRootComponent(), 1, traversal_.get()));
    stack->fastPopAttr(state);
    state->_state = saved;
    EXPECT_TRUE(ShouldDrawComponent(m_pModel->GetRootComponent(), 1, traversal_.get()));
}

// Null arguments must lead to a printed assertion and a harmless result: traversal continues,
// nothing counts as visible, state and winding take their defaults.
TEST_F(EdgeShaderTest, MissingPiecesAreReportedAndNothingIsDrawn)
{
    std::string printed = CapturedOutput(
        [&]
        {
            // Both shaders are constructed inside the capture, so that what their constructors
            // print is caught along with the rest.
            EdgeGraphShader graphShader;
            EXPECT_EQ(graphShader.Shade(nullptr, traversal_.get()), Qon::Sg::QX_TRAVERSAL_CONTINUE);
            EdgeGroupShaderSimple groupShader(nullptr);
            EXPECT_EQ(groupShader.Shade(nullptr, nullptr), Qon::Sg::QX_TRAVERSAL_CONTINUE);
            EXPECT_FALSE(ShouldDrawComponent(nullptr, 1, traversal_.get()));
            EXPECT_EQ(GetComponentState(nullptr), Qon::korvanta::GEOMETRY_STATE_NORMAL);
            EXPECT_EQ(GetFrontFaceWinding(nullptr), 1);
            Qon::korvanta::EdgeProperty key;
            EXPECT_FALSE(IsEdgeVisible(nullptr, key));
        });
    // The search text includes the opening quote, so the plain "traversal != NULL" is not
    // satisfied by the longer expressions that end in the same words.
    for (const char* expression : {"(edge_graph != NULL) && (traversal != NULL)", "attr_factory != NULL",
                                   "(edge_group != NULL) && (traversal != NULL)",
                                   "(parent_component != NULL) && (traversal != NULL)", "traversal != NULL"})
        EXPECT_NE(printed.find(std::string("failed assertion `") + expression + "'"), std::string::npos)
            << expression;

    // Without frame information nothing is drawn, and the lack is reported.
    Qon::korvanta::FrameInfo::SetFrameInfo(nullptr, traversal_.get());
    E(P(-30, 0.25, 0), P(30, 0.25, 0));
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = Graph(edges_);
    std::vector<unsigned char> image;
    printed = CapturedOutput([&] { image = Frame(graph.get()); });
    EXPECT_NE(printed.find("failed assertion `frame_info != NULL'"), std::string::npos);
    EXPECT_EQ(LitInRange(image, 64, 0, kSize), 0);

    // An unknown colour mode adds no colour.
    Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info_, traversal_.get());
    options_->SetEdgeColorMode(7);
    EdgeGroupShaderSimple shader(factory_.get());
    Qon::qxSmartPointer<Qon::Attrs::qxNonRefCountedAttrList> list;
    list.adopt(Qon::Attrs::qxNonRefCountedAttrList::_instantiateFromPool(nullptr));
    printed = CapturedOutput(
        [&] { shader.AddColorAttr(Qon::korvanta::EdgeProperty(), traversal_.get(), list.get()); });
    EXPECT_NE(printed.find("failed assertion `false'"), std::string::npos);
    // The assertion only reports; the call returns normally and must leave the list empty rather
    // than add some default colour.
    EXPECT_EQ(list->getCount(), 0);
    options_->SetEdgeColorMode(0);
}

} // namespace korvanta::graphics
