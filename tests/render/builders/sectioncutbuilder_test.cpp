/*
 * Builds small box models with section planes, runs the section cut builder on them and checks the
 * line segments it returns. Boxes go into the root component or into definitions placed through
 * instances, a plane is activated, and Build gives back a node or nothing. Segments then reads the
 * node's vertices as point pairs in the coordinates of the plane's component. The fixture wires
 * one options object into both contexts, so a test can change an option and build again with the
 * same builder. The last test walks the edges of bare primitives without a model.
 */
#include "render/builders/sectioncutbuilder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/primitive.h"
#include "render/rendercontext.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

class SectionCutTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        render_context_ = std::make_unique<RenderContext>();
        render_context_->render_options_ = options_;
        // Both contexts refer to the same options, so a later change through options_ reaches a
        // builder that already exists.
        context_.rendering_options_ = options_;
        context_.render_context_ = render_context_.get();
        // Cuts are made in mode 2, whereas mode 0 makes Build return nothing.
        options_->SetRenderMode(2);
    }
    void TearDown() override
    {
        // The context's attributes go before the engine does.
        render_context_.reset();
        PipelineTest::TearDown();
    }

    // An axis-aligned box of six faces in the component.
    std::vector<CFace*> Box(CComponent* component, const P& lo, const P& hi)
    {
        const double x[2] = {lo.X(), hi.X()}, y[2] = {lo.Y(), hi.Y()}, z[2] = {lo.Z(), hi.Z()};
        CVertex* v[8];
        // Bit 0 of a corner's number picks x, bit 1 y and bit 2 z, a set bit taking the high end.
        // Corner 5 is binary 101, so it lies at high x, low y and high z.
        for (int i = 0; i < 8; ++i)
            v[i] = new CVertex(P(x[i & 1], y[(i >> 1) & 1], z[(i >> 2) & 1]));
        // Neighbouring faces must share one CEdge, so an edge is looked up in either direction
        // before a new one is made. The six rings name 24 sides, which become 12 edges. Edges of
        // earlier boxes cannot match, since each call makes its own vertices.
        auto edge = [&](int a, int b) -> CEdge*
        {
            for (CEdge* e : edges_)
                if ((e->GetStart() == v[a] && e->GetEnd() == v[b]) ||
                    (e->GetStart() == v[b] && e->GetEnd() == v[a]))
                    return e;
            edges_.push_back(new CEdge(v[a], v[b], false));
            component->AddElement(edges_.back());
            return edges_.back();
        };
        struct Spec
        {
            int c[4];
            double n[3];
            double d;
        };
        // Each row holds a ring of corner numbers, the outward normal and the offset d, where
        // normal dot point plus d is 0 on the face. A top face at z = 10 has normal (0, 0, 1) and
        // d = -10. Neighbours in a ring differ in one bit, so each step follows a side of the box
        // and not a diagonal.
        const Spec specs[] = {
            {{0, 1, 3, 2}, {0, 0, -1}, z[0]}, {{4, 5, 7, 6}, {0, 0, 1}, -z[1]},
            {{0, 1, 5, 4}, {0, -1, 0}, y[0]}, {{2, 3, 7, 6}, {0, 1, 0}, -y[1]},
            {{0, 2, 6, 4}, {-1, 0, 0}, x[0]}, {{1, 3, 7, 5}, {1, 0, 0}, -x[1]},
        };
        std::vector<CFace*> faces;
        for (const Spec& s : specs)
        {
            CEdge* ring[4];
            for (int i = 0; i < 4; ++i)
                ring[i] = edge(s.c[i], s.c[(i + 1) % 4]);
            faces.push_back(new CFace(4, ring, CPlane(s.n[0], s.n[1], s.n[2], s.d)));
            component->AddElement(faces.back());
        }
        return faces;
    }
    CSectionPlane* ActivePlane(CComponent* component, const CPlane& plane)
    {
        // The side the normal points to is kept: (0, 0, 1, -4) keeps z >= 4.
        auto* section = new CSectionPlane(plane);
        component->AddElement(section);
        section->Activate();
        return section;
    }
    CComponentInstance* Place(CComponentDefinition* definition, CComponent* into, const CVector3d& offset)
    {
        // The instance refers to the definition and does not copy it, so geometry added to the
        // definition later shows through it too. Offsets are in the coordinates of the receiving
        // component and add up along a nesting chain.
        CComponentInstance* instance = definition->CreateInstance();
        instance->SetTransform(CTransformation::Translation(offset));
        into->AddElement(instance);
        return instance;
    }
    // The segments of a built node, as pairs of points.
    static std::vector<std::pair<P, P>> Segments(Qon::Sg::qxAttrSet* node)
    {
        // The casts are unchecked and rely on the layout: the first child is the shader, and its
        // first geometry is a line list with two vertices per segment.
        std::vector<std::pair<P, P>> out;
        auto* shader = static_cast<Qon::korvanta::GeometryShader*>(node->getChild(0));
        auto* geometry = static_cast<Qon::Attrs::qxGeometryAttr*>(shader->getGeometryAttr(0));
        Qon::Gfx::qxVertexArray* vertices = geometry->getVertexArray();
        // Testing i + 1 against the count copes with an empty array, where count - 1 would wrap
        // round as unsigned.
        for (unsigned int i = 0; i + 1 < geometry->getVertexCount(); i += 2)
        {
            Qon::Math::qxVec3f a, b;
            vertices->getPosition(i, a);
            vertices->getPosition(i + 1, b);
            out.push_back({P(a.x, a.y, a.z), P(b.x, b.y, b.z)});
        }
        return out;
    }

    // Owns the render context; context_ gets its raw address and may be used only while this
    // lives.
    std::unique_ptr<RenderContext> render_context_;
    BuildContext context_;
    std::vector<CEdge*> edges_;
};
} // namespace

TEST_F(SectionCutTest, BoxCutByAPlaneGivesOneSegmentAcrossEachCrossedFace)
{
    CComponent* root = m_pModel->GetRootComponent();
    Box(root, P(0, 0, 0), P(10, 10, 10));
    CSectionPlane* plane = ActivePlane(root, CPlane(0, 0, 1, -4));
    SectionCutBuilder builder(&context_);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> node = builder.Build(plane);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->getAttrCount(), 2);
    // Attributes are compared by address: the node must carry the context's own objects, colour
    // first and width second.
    EXPECT_EQ(node->getAttr(0), (Qon::Attrs::qxAttr*)render_context_->GetSectionDefaultCutColorAttr());
    EXPECT_EQ(node->getAttr(1), (Qon::Attrs::qxAttr*)render_context_->GetSectionCutWidthAttr());
    auto segments = Segments(node.get());
    ASSERT_EQ(segments.size(), 4u) << "one per side face, the faces being convex polygons";
    // The builder shifts the plane by the length tolerance towards the kept side before cutting,
    // so the lines lie just above 4.
    const double cut = 4 + tavrel::geometry::g_lengthTolerance;
    double length = 0;
    for (auto& [a, b] : segments)
    {
        EXPECT_NEAR(a.Z(), cut, 1e-5);
        EXPECT_NEAR(b.Z(), cut, 1e-5);
        // The count alone would accept four short pieces; the sum of 4 x 10 shows that they span
        // their faces.
        length += a.Distance(b);
    }
    EXPECT_NEAR(length, 40, 1e-4) << "the four sides all round";

    // The bound is the box of exactly the vertices.
    auto* shader = static_cast<Qon::korvanta::GeometryShader*>(node->getChild(0));
    auto* bound = static_cast<Qon::Math::qxAABox*>(shader->_bound);
    ASSERT_NE(bound, nullptr);
    EXPECT_NEAR(bound->_min.x, 0, 1e-5);
    EXPECT_NEAR(bound->_max.y, 10, 1e-5);
    // The vertices share one height, so the box is flat in z.
    EXPECT_NEAR(bound->_min.z, cut, 1e-5);
    EXPECT_NEAR(bound->_max.z, cut, 1e-5);

    // A second build of the same builder gives the same, independently.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> again = builder.Build(plane);
    ASSERT_TRUE(again);
    EXPECT_EQ(Segments(again.get()).size(), 4u);
}

TEST_F(SectionCutTest, FacesTwoInstancesDeepComeOutInThePlaneComponentsCoordinates)
{
    CComponentDefinition* inner = m_pModel->CreateDefinition(u"Inner");
    CComponentDefinition* outer = m_pModel->CreateDefinition(u"Outer");
    Box(inner, P(0, 0, 0), P(10, 10, 10));
    Place(inner, outer, CVector3d(20, 0, 0));
    CComponent* root = m_pModel->GetRootComponent();
    // The offsets add up to (20, 30, -2), which puts the box at x 20 to 30, y 30 to 40 and z -2 to
    // 8 in the root. The plane z = 5 crosses it there.
    Place(outer, root, CVector3d(0, 30, -2));
    CSectionPlane* plane = ActivePlane(root, CPlane(0, 0, 1, -5));
    SectionCutBuilder builder(&context_);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> node = builder.Build(plane);
    ASSERT_TRUE(node);
    auto segments = Segments(node.get());
    ASSERT_EQ(segments.size(), 4u);
    for (auto& [a, b] : segments)
        for (const P& p : {a, b})
        {
            EXPECT_GE(p.X(), 20 - 1e-4);
            EXPECT_LE(p.X(), 30 + 1e-4);
            EXPECT_GE(p.Y(), 30 - 1e-4);
            EXPECT_LE(p.Y(), 40 + 1e-4);
            EXPECT_NEAR(p.Z(), 5 + tavrel::geometry::g_lengthTolerance, 1e-4);
        }
}

TEST_F(SectionCutTest, NothingIsCutForAFaceInThePlaneWireframeOrHiddenFaces)
{
    CComponent* root = m_pModel->GetRootComponent();
    std::vector<CFace*> faces = Box(root, P(0, 0, 0), P(10, 10, 10));
    // One builder serves all the builds below, so options and face flags have to be read on each
    // Build and not at construction.
    SectionCutBuilder builder(&context_);
    // The top face lies in the plane: all of it is on the removed side of the moved plane.
    CSectionPlane* top = ActivePlane(root, CPlane(0, 0, 1, -10));
    EXPECT_FALSE(builder.Build(top));

    CSectionPlane* middle = ActivePlane(root, CPlane(0, 0, 1, -5));
    options_->SetRenderMode(0);
    EXPECT_FALSE(builder.Build(middle)) << "wireframe";
    // Back to mode 2, so that the hidden faces are the sole reason for the next empty result.
    options_->SetRenderMode(2);
    for (CFace* face : faces)
        face->SetHidden(true);
    EXPECT_FALSE(builder.Build(middle)) << "hidden faces";
    options_->SetDrawHidden(true);
    EXPECT_TRUE(builder.Build(middle));
}

TEST_F(SectionCutTest, InstancesFacingTheCameraAndHiddenInstancesAreNotVisited)
{
    CComponentDefinition* inner = m_pModel->CreateDefinition(u"Inner");
    Box(inner, P(0, 0, 0), P(10, 10, 10));
    CComponent* root = m_pModel->GetRootComponent();
    CComponentInstance* instance = Place(inner, root, CVector3d(0, 0, 0));
    CSectionPlane* plane = ActivePlane(root, CPlane(0, 0, 1, -5));
    SectionCutBuilder builder(&context_);
    // This build has to succeed, or the empty results below would prove nothing.
    EXPECT_TRUE(builder.Build(plane));
    instance->SetHidden(true);
    EXPECT_FALSE(builder.Build(plane));
    // Shown again before the next flag is set, so each refusal has one cause. The camera flag
    // belongs to the definition and reaches the instance through it.
    instance->SetHidden(false);
    inner->GetBehavior()->SetAlwaysFaceCamera(true);
    EXPECT_FALSE(builder.Build(plane));
}

TEST_F(SectionCutTest, NestedPlanesClipButOnlyTheBuildersPlaneMakesLines)
{
    CComponentDefinition* inner = m_pModel->CreateDefinition(u"Inner");
    Box(inner, P(0, 0, 0), P(10, 10, 10));
    ActivePlane(inner, CPlane(1, 0, 0, -5)); // keeps x >= 5 inside the definition
    CComponent* root = m_pModel->GetRootComponent();
    Place(inner, root, CVector3d(0, 0, 0));
    CSectionPlane* plane = ActivePlane(root, CPlane(0, 0, 1, -5));
    SectionCutBuilder builder(&context_);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> node = builder.Build(plane);
    ASSERT_TRUE(node);
    double length = 0;
    for (auto& [a, b] : Segments(node.get()))
    {
        EXPECT_GE(std::min(a.X(), b.X()), 5 - 1e-4);
        EXPECT_NEAR(a.Z(), 5.001, 1e-4);
        length += a.Distance(b);
    }
    // Both planes shift by 0.001. Two sides run from x = 5.001 to 10, 4.999 each, and the side at
    // x = 10 adds its full 10, which makes 19.998.
    EXPECT_NEAR(length, 2 * 4.999 + 10, 1e-3)
        << "three sides of the kept half; the inner plane's own cut draws no line";
}

TEST_F(SectionCutTest, VisitsDeeperThanThirtyTwoPlanesKeepCuttingWithTheFirstThirtyTwo)
{
    // 34 nested definitions each with an active plane that keeps everything near the box; the box
    // lies in the innermost.
    CComponent* root = m_pModel->GetRootComponent();
    // With this plane and one in each of the 34 definitions, 35 active planes lie on the way to
    // the box, three more than a Polytope holds.
    CSectionPlane* plane = ActivePlane(root, CPlane(0, 0, 1, -5));
    CComponent* into = root;
    for (int depth = 0; depth < 34; ++depth)
    {
        CComponentDefinition* definition =
            m_pModel->CreateDefinition(CString(u"D") + CString(std::to_string(depth).c_str()));
        // This keeps x >= -(1000 + depth), far from the box at x 0 to 10, so the segments are the
        // same whether such a plane is applied or left out.
        ActivePlane(definition, CPlane(1, 0, 0, 1000 + depth));
        Place(definition, into, CVector3d(0, 0, 0));
        into = definition;
        if (depth == 33)
            Box(definition, P(0, 0, 0), P(10, 10, 10));
    }
    SectionCutBuilder builder(&context_);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> node;
    // A full Polytope prints a failed assertion when another plane is added, so empty output means
    // the builder stops before that. The node is assigned inside the lambda because the helper
    // returns the printed text.
    std::string printed = CapturedOutput([&] { node = builder.Build(plane); });
    EXPECT_EQ(printed, "") << "no plane is refused, no stack is left unbalanced";
    ASSERT_TRUE(node);
    EXPECT_EQ(Segments(node.get()).size(), 4u);
}

TEST_F(SectionCutTest, VisibilityAndRelevanceAndNullArguments)
{
    CComponent* root = m_pModel->GetRootComponent();
    CSectionPlane* active = ActivePlane(root, CPlane(0, 0, 1, -5));
    auto* inactive = new CSectionPlane(CPlane(0, 1, 0, 0));
    root->AddElement(inactive);
    // The active plane's cut shows with flags 3 and not with 1, so the bit of value 2 governs
    // cuts. An inactive plane shows none even with that bit set.
    options_->SetSectionDisplayFlags(3);
    EXPECT_TRUE(SectionCutBuilder::IsSectionCutVisible(active, options_));
    EXPECT_FALSE(SectionCutBuilder::IsSectionCutVisible(inactive, options_));
    options_->SetSectionDisplayFlags(1);
    EXPECT_FALSE(SectionCutBuilder::IsSectionCutVisible(active, options_));
    for (int code : {24, 25, 26, 44})
    {
        RenderingOptionsChange change{code, options_};
        EXPECT_EQ(SectionCutBuilder::IsRelevantChange(&change), code == 25) << code;
    }
    // A null argument is reported as a failed assertion and the call then returns, so the later
    // calls still run and their messages land in one string.
    std::string printed = CapturedOutput(
        [&]
        {
            EXPECT_FALSE(SectionCutBuilder::IsRelevantChange(nullptr));
            OffsetByTolerance(nullptr);
            SectionCutBuilder builder(&context_);
            EXPECT_FALSE(builder.IsFaceCut(nullptr));
        });
    for (const char* expression :
         {"notification != NULL", "plane != NULL", "(face != NULL) && (render_options != NULL)"})
        EXPECT_NE(printed.find(std::string("failed assertion `") + expression + "'"), std::string::npos)
            << expression;
    CPlane moved(0, 0, 1, -5);
    OffsetByTolerance(&moved);
    // The plane moves along its normal, so a point one tolerance above z = 5 now lies on it.
    EXPECT_NEAR(moved.SignedDistanceTo(P(0, 0, 5 + tavrel::geometry::g_lengthTolerance)), 0, 1e-12);
}

TEST(PrimitiveEdgeIteratorTest, WalksEveryTriangleAndThePolygonClosed)
{
    struct Case
    {
        int type;
        int count;
        std::vector<std::pair<int, int>> edges;
    };
    // In a triangle list each triple closes on itself, so vertex 2 leads back to 0 and not on to
    // 3, while a polygon closes once, from last to first. An empty polygon must be done before the
    // first step.
    const Case cases[] = {
        {PRIMITIVE_TYPE_TRIANGLES, 6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}}},
        {PRIMITIVE_TYPE_POLYGON, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {PRIMITIVE_TYPE_POLYGON, 0, {}},
    };
    for (const Case& c : cases)
    {
        Primitive primitive;
        primitive.set_type(c.type);
        // The iterator yields indices, so the number of vertices matters here and their positions
        // are left unset.
        primitive.vertices().resize((size_t)c.count);
        std::vector<std::pair<int, int>> walked;
        for (PrimitiveEdgeIterator it(&primitive); !it.Done(); it.Next())
            walked.push_back({it.First(), it.Second()});
        EXPECT_EQ(walked, c.edges) << c.type << " " << c.count;
    }
}

} // namespace korvanta::graphics
