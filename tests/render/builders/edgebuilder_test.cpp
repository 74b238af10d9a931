/*
 * Checks how EdgeBuilder sorts edges into groups and how a group's line list comes to be. AddEdge
 * files an edge under its key, and BuildEdgeGraph turns each key into one EdgeGroup with an edge
 * list, a bound and a geometry that is still empty. The positions are written later by
 * WriteSegments, which does its work once per group. The calls therefore go AddEdge,
 * BuildEdgeGraph, WriteSegments, and the helpers here reach through group, shader and geometry
 * attribute to see the result.
 */
#include "render/builders/edgebuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::korvanta::EdgeGroup;

class EdgeBuilderTest : public PipelineTest
{
protected:
    CEdge* NewEdge(const P& a, const P& b, CComponent* component = nullptr)
    {
        // Each edge gets two vertices of its own, even where another edge starts at the same
        // point.
        auto* edge = new CEdge(new CVertex(a), new CVertex(b), false);
        (component ? component : m_pModel->GetRootComponent())->AddElement(edge);
        return edge;
    }
    static EdgeGroup* Group(Qon::korvanta::EdgeGraph* graph, int i)
    {
        return static_cast<EdgeGroup*>(graph->getChild(i));
    }
    static Qon::korvanta::GeometryShader* Shader(EdgeGroup* group)
    {
        return static_cast<Qon::korvanta::GeometryShader*>(group->getChild(0));
    }
    static Qon::Attrs::qxGeometryAttr* Geometry(EdgeGroup* group)
    {
        // The geometry is the shader's attribute 0, reached with unchecked casts, so the group
        // must come from BuildEdgeGraph.
        return static_cast<Qon::Attrs::qxGeometryAttr*>(Shader(group)->getAttr(0));
    }
    // The group's line list, written as a draw of the plain edges writes it.
    static std::vector<float> Xs(EdgeGroup* group)
    {
        // On a group already written this call changes nothing, so Xs works before and after a
        // test's own WriteSegments. The result has two values per edge, its start's x and its
        // end's x.
        EdgeBuilder::WriteSegments(group);
        std::vector<float> xs;
        Qon::Gfx::qxVertexArray* vertices = Geometry(group)->getVertexArray();
        for (unsigned int i = 0; i < vertices->getVertexCount(); ++i)
        {
            Qon::Math::qxVec3f p;
            vertices->getPosition(i, p);
            xs.push_back(p.x);
        }
        return xs;
    }

    BuildContext context_;
};
} // namespace

TEST_F(EdgeBuilderTest, EdgesOfOneKeyShareOneLineListInInsertionOrder)
{
    CComponent* root = m_pModel->GetRootComponent();
    EdgeBuilder builder(&context_, root);
    // The soft edge goes in first and must still end up in the second group, which shows that the
    // order of groups comes from the key and not from insertion.
    CEdge* soft = NewEdge(P(10, 0, 0), P(11, 0, 0));
    soft->SetSoft(true);
    builder.AddEdge(soft);
    builder.AddEdge(NewEdge(P(1, 0, 0), P(2, 0, 0)));
    builder.AddEdge(NewEdge(P(3, 0, 0), P(4, 5, 6)));
    EXPECT_EQ(builder.GetEdgeCount(), 3u);

    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    EXPECT_EQ(graph->_parentComponent, root);
    ASSERT_EQ(graph->getChildCount(), 2);
    EdgeGroup* hard = Group(graph, 0);
    EXPECT_FALSE(hard->_edgeProperty.soft) << "soft false sorts first";
    EXPECT_TRUE(Group(graph, 1)->_edgeProperty.soft);
    ASSERT_NE(hard->_edgeList, nullptr);
    ASSERT_EQ(hard->_edgeList->getCount(), 2);
    // Built, the group keeps its bound and no segments: the edge effects draw lines of their own, and
    // the list is written by the first draw that needs it, once.
    EXPECT_EQ(Geometry(hard)->getVertexArray()->getVertexCount(), 0u);
    EXPECT_EQ(Geometry(hard)->_numPrims, 0u);
    // The return value tells whether this call wrote the list: true the first time, false for a
    // list already there, false for null.
    EXPECT_TRUE(EdgeBuilder::WriteSegments(hard));
    EXPECT_FALSE(EdgeBuilder::WriteSegments(hard));
    EXPECT_FALSE(EdgeBuilder::WriteSegments(nullptr));
    EXPECT_EQ(Xs(hard), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Xs(Group(graph, 1)), (std::vector<float>{10, 11}));

    Qon::Attrs::qxGeometryAttr* geometry = Geometry(hard);
    EXPECT_EQ(geometry->_primType, Qon::Gfx::QX_GFX_DRAW_LINES);
    // Two line primitives use four vertices. The bound runs from x = 1 of the first edge to x = 4
    // of the second and takes z = 6 from the second edge's end.
    EXPECT_EQ(geometry->_numPrims, 2u);
    EXPECT_EQ(geometry->_offset, 0u);
    EXPECT_EQ((unsigned int)geometry->getVertexFormat(), Qon::Gfx::qxVertexFormat::kPositions);
    auto* bound = static_cast<Qon::Math::qxAABox*>(Shader(hard)->_bound);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->_min.x, 1.0f);
    EXPECT_EQ(bound->_max.x, 4.0f);
    EXPECT_EQ(bound->_max.z, 6.0f);
    // This graph belongs to the root component and the test leaves the display list setting alone,
    // so the flag must be off; the test of other components shows the opposite case.
    EXPECT_EQ(Shader(hard)->getFlags() & Qon::Sg::qxNode::USE_RENDER_LIST, 0);
}

TEST_F(EdgeBuilderTest, AGroupOfThousandsOfEdgesKeepsThemAllInInsertionOrder)
{
    // More edges than one step of a list's growth, in one key and split over two: the larger group
    // is written in parts at once, the smaller one edge after the other.
    constexpr int kEdges = 45000;
    EdgeBuilder builder(&context_, m_pModel->GetRootComponent());
    for (int i = 0; i < kEdges; ++i)
    {
        CEdge* edge = NewEdge(P(i, 0, 0), P(i, 1, i % 7 - 3));
        // Every third edge is soft: 15000 against 30000 hard ones. Edge 10 is hard, runs from (10,
        // 0, 0) to (10, 1, 0) as 10 % 7 - 3 = 0, and is seventh in its group, so it owns vertices
        // 12 and 13.
        edge->SetSoft(i % 3 == 0);
        builder.AddEdge(edge);
    }
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    ASSERT_EQ(graph->getChildCount(), 2);
    for (int soft : {0, 1})
    {
        // false sorts before true, so the value of soft is also the group's index.
        EdgeGroup* group = Group(graph, soft);
        std::vector<float> expected;
        for (int i = 0; i < kEdges; ++i)
            if ((i % 3 == 0) == (soft == 1))
                expected.insert(expected.end(), {(float)i, (float)i});
        ASSERT_EQ(group->_edgeList->getCount(), (int)expected.size() / 2);
        EXPECT_EQ(Xs(group), expected);
        Qon::Gfx::qxVertexArray* vertices = Geometry(group)->getVertexArray();
        for (unsigned int v = 0; v < vertices->getVertexCount(); ++v)
        {
            Qon::Math::qxVec3f p;
            ASSERT_TRUE(vertices->getPosition(v, p));
            // x carries the edge's number through to the vertex without loss, since whole numbers
            // up to 45000 fit a float. Even vertices are starts and odd ones ends, and v / 2 is
            // the place in the edge list.
            const int i = (int)p.x;
            ASSERT_EQ(p, v % 2 ? Qon::Math::qxVec3f(i, 1, i % 7 - 3) : Qon::Math::qxVec3f(i, 0, 0)) << v;
            ASSERT_EQ(group->_edgeList->get((int)v / 2)->GetStart()->GetPosition().X(), i) << v;
        }
        // The bound holds every end: x from the first edge of the group to its last, z from -3 to 3.
        auto* bound = static_cast<Qon::Math::qxAABox*>(Shader(group)->_bound);
        ASSERT_NE(bound, nullptr);
        // The hard group runs from x = 1 to 44999 and the soft one from 0 to 44997.
        EXPECT_EQ(bound->_min, Qon::Math::qxVec3f(expected.front(), 0, -3)) << soft;
        EXPECT_EQ(bound->_max, Qon::Math::qxVec3f(expected.back(), 1, 3)) << soft;
    }
}

TEST_F(EdgeBuilderTest, KeysOrderByEntityIdWithTheDefaultMaterialFirst)
{
    CMaterial* early = NewMaterial(tavrel::utils::CColor(1, 1, 1, 255));
    CMaterial* late = NewMaterial(tavrel::utils::CColor(2, 2, 2, 255));
    CLayer* layer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"L");
    // The expected order rests on ids, so the test first makes sure that the material created
    // first has the smaller one.
    ASSERT_LT(early->GetId(), late->GetId());
    EdgeBuilder builder(&context_, m_pModel->GetRootComponent());
    // The entries are in a different order from the expected groups: the last one, with nothing
    // set, has to come out first.
    struct Add
    {
        CMaterial* material;
        CLayer* layer;
        bool hidden;
        bool selected;
    } adds[] = {{late, nullptr, false, false},  {early, layer, false, false},
                {early, nullptr, true, false},  {nullptr, nullptr, false, true},
                {early, nullptr, false, false}, {nullptr, nullptr, false, false}};
    for (const Add& a : adds)
    {
        CEdge* edge = NewEdge(P(0, 0, 0), P(1, 1, 1));
        edge->SetMaterial(a.material);
        // Edges without a layer are left untouched, and their key is expected to hold null.
        if (a.layer)
            edge->SetLayer(a.layer);
        edge->SetHidden(a.hidden);
        edge->SetSelectedFlag(a.selected);
        builder.AddEdge(edge);
    }
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    ASSERT_EQ(graph->getChildCount(), 6);
    // Keys compare material first, then layer, then the two flags, with null before an entity. The
    // hidden edge without a layer comes before the shown one with a layer, so layer weighs more
    // than hidden.
    struct Expected
    {
        const void* material;
        const void* layer;
        bool hidden;
        bool highlighted;
    } expected[] = {{nullptr, nullptr, false, false}, {nullptr, nullptr, false, true},
                    {early, nullptr, false, false},   {early, nullptr, true, false},
                    {early, layer, false, false},     {late, nullptr, false, false}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const Qon::korvanta::EdgeProperty& key = Group(graph, i)->_edgeProperty;
        EXPECT_EQ(key.material, expected[i].material);
        EXPECT_EQ(key.layer, expected[i].layer);
        EXPECT_EQ(key.hidden, expected[i].hidden);
        EXPECT_EQ(key.highlighted, expected[i].highlighted);
    }
}

TEST_F(EdgeBuilderTest, DegenerateAndMissingInput)
{
    EdgeBuilder empty(&context_, m_pModel->GetRootComponent());
    EXPECT_EQ(empty.BuildEdgeGraph()->getChildCount(), 0);

    EdgeBuilder builder(&context_, m_pModel->GetRootComponent());
    // A null edge prints the failed assertion and the call returns, so the test goes on. An edge
    // without an end vertex is passed over too: the count stays 0.
    std::string printed = CapturedOutput([&] { builder.AddEdge(nullptr); });
    EXPECT_NE(printed.find("failed assertion `edge != NULL'"), std::string::npos);
    CVertex start(P(0, 0, 0));
    CEdge open(&start, nullptr, false);
    builder.AddEdge(&open);
    EXPECT_EQ(builder.GetEdgeCount(), 0u);

    // A zero-length edge still gives its two (equal) vertices.
    builder.AddEdge(NewEdge(P(2, 3, 4), P(2, 3, 4)));
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    ASSERT_EQ(graph->getChildCount(), 1);
    EXPECT_TRUE(EdgeBuilder::WriteSegments(Group(graph, 0)));
    Qon::Gfx::qxVertexArray* vertices = Geometry(Group(graph, 0))->getVertexArray();
    ASSERT_EQ(vertices->getVertexCount(), 2u);
    Qon::Math::qxVec3f a, b;
    vertices->getPosition(0, a);
    vertices->getPosition(1, b);
    EXPECT_EQ(a.x, 2.0f);
    EXPECT_EQ(a.z, 4.0f);
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
}

TEST_F(EdgeBuilderTest, ListsOutliveTheBuilderAndDisplayListsMarkOtherComponents)
{
    Qon::Core::qxRegistry* registry = Qon::Core::DazCore->_registry;
    int gfx = registry->findSection("GFX", true);
    registry->setValue(gfx, "useDisplayList", true);
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph;
    {
        // The builder lives only in this scope, so what is examined afterwards is held by the
        // graph alone.
        EdgeBuilder builder(&context_, definition);
        builder.AddEdge(NewEdge(P(0, 0, 0), P(1, 0, 0), definition));
        graph = builder.BuildEdgeGraph();
    }
    // The registry is reached through the global DazCore, so the setting goes back to false before
    // other tests build. The flag checked below was set on the shader while the setting was on,
    // and it stays there.
    registry->setValue(gfx, "useDisplayList", false);
    EdgeGroup* group = Group(graph, 0);
    ASSERT_NE(group->_edgeList, nullptr);
    // A count of one means that the group is the list's sole holder once the builder is gone.
    EXPECT_EQ(group->_edgeList->getRefCount(), 1u);
    EXPECT_EQ(group->_edgeList->getCount(), 1);
    EXPECT_NE(Shader(group)->getFlags() & Qon::Sg::qxNode::USE_RENDER_LIST, 0);
}

} // namespace korvanta::graphics
