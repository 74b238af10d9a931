/*
 * Builds small models of squares, definitions and instances, and checks the scene graph that
 * ComponentGraph makes from them. A typical test fills the model, calls Update() once to get rid
 * of the full build a new graph starts with, sends one notification and calls Update() again. It
 * then tells by node addresses and parent counts what was rebuilt and what was kept. Nodes are
 * found through the graph by their model component, and groups are reached by walking down from
 * the root component's node. The last test does the same with a large component, once on all cores
 * and once on one, and compares the two results.
 */
#include "render/componentgraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTransform.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/rendercontext.h"
#include "tests/render/pipeline_helpers.h"
#include "tests/support/onecore_helpers.h"

namespace korvanta::graphics
{
namespace
{

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

// Gives each test a graph of its own, initialised on an empty-handed start: no Update() has run
// when the test body begins, so the full build is still pending. The model and the options come
// from the base fixture.
class ComponentGraphTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use its options and its model.
        PipelineTest::SetUp();
        render_context_ = std::make_unique<RenderContext>();
        render_context_->render_options_ = options_;
        graph_ = std::make_unique<ComponentGraph>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use graph_ without
        // checking it. TearDown still runs.
        ASSERT_TRUE(graph_->Initialize(m_pModel, render_context_.get()));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the graph was given plain pointers to the context and the model,
        // so it goes before the context, and the model's fixture is torn down last.
        graph_.reset();
        render_context_.reset();
        PipelineTest::TearDown();
    }

    // A unit square face in the plane z = 0 at (x, y) with its four edges.
    CFace* Square(CComponent* component, double x, double y)
    {
        // Counter-clockwise seen from +z, which agrees with the +z normal of the face below. The
        // vertices belong to this square alone, so two squares never share an edge, even when they
        // touch.
        CVertex* v[4] = {new CVertex(CPoint3d(x, y, 0)), new CVertex(CPoint3d(x + 1, y, 0)),
                         new CVertex(CPoint3d(x + 1, y + 1, 0)), new CVertex(CPoint3d(x, y + 1, 0))};
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
        {
            // The modulo closes the ring: i = 3 gives the edge from v[3] back to v[0].
            ring[i] = new CEdge(v[i], v[(i + 1) % 4], false);
            component->AddElement(ring[i]);
        }
        // The plane has normal (0, 0, 1) and offset 0, so it fits at any x and y as long as the
        // vertices stay at z = 0.
        auto* face = new CFace(4, ring, CPlane(0, 0, 1, 0));
        component->AddElement(face);
        return face;
    }
    // Puts the instance directly under the root component, so its group is found under the root's
    // node. The returned pointer lets a test take the instance out again later.
    CComponentInstance* Place(CComponentDefinition* definition, const CTransformation& t)
    {
        CComponentInstance* instance = definition->CreateInstance();
        instance->SetTransform(t);
        m_pModel->GetRootComponent()->AddElement(instance);
        return instance;
    }
    // Looks the node up on each call, since an update may replace it. A pointer taken before
    // Update() may name the old node.
    Qon::Sg::qxNode* RootNode() { return graph_->FindNode(m_pModel->GetRootComponent()); }
    // The instance groups under the root node, in order.
    std::vector<Qon::korvanta::ComponentInstanceGroup*> InstanceGroups()
    {
        // Stays empty when the root has no node yet, because the loop condition tests root before
        // using it.
        std::vector<Qon::korvanta::ComponentInstanceGroup*> groups;
        auto* root = static_cast<Qon::Sg::qxGroup*>(RootNode());
        for (int i = 0; root && i < root->getChildCount(); ++i)
        {
            auto* child = root->getChild(i);
            // The exact type matters: face and edge graphs are also cast to qxGroup in this file,
            // and an inheritance test would let them through. Their children would then be miscast
            // to instance groups.
            if (!child->isOfExactType(Qon::Sg::qxGroup::getClassMeta()))
                continue;
            auto* holder = static_cast<Qon::Sg::qxGroup*>(child);
            for (int j = 0; j < holder->getChildCount(); ++j)
                groups.push_back(static_cast<Qon::korvanta::ComponentInstanceGroup*>(holder->getChild(j)));
        }
        return groups;
    }
    // Each child of an instance group is an attribute set with the transform as its first child.
    // The casts are unchecked, so i must be below the group's child count.
    static Qon::Sg::qxTransform* TransformOf(Qon::korvanta::ComponentInstanceGroup* group, int i)
    {
        auto* set = static_cast<Qon::Sg::qxAttrSet*>(group->getChild(i));
        return static_cast<Qon::Sg::qxTransform*>(set->getChild(0));
    }

    // Declared before graph_, so that even without TearDown the graph would be destroyed first,
    // members being destroyed in reverse order.
    std::unique_ptr<RenderContext> render_context_;
    std::unique_ptr<ComponentGraph> graph_;
};

TEST_F(ComponentGraphTest, FirstUpdateBuildsEverythingAndSharesADefinitionsNode)
{
    // Gives the root faces and edges of its own, so its node holds other children beside the
    // instance groups.
    Square(m_pModel->GetRootComponent(), 5, 5);
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    Square(definition, 0, 0);
    for (int i = 0; i < 3; ++i)
        Place(definition, CTransformation::Translation(CVector3d(2.0 * i, 0, 0)));

    // Initialize alone builds nothing; the nodes come with the first Update().
    EXPECT_EQ(graph_->root_->getChildCount(), 0);
    EXPECT_TRUE(graph_->Update());
    ASSERT_EQ(graph_->root_->getChildCount(), 1);
    EXPECT_EQ(graph_->root_->getChild(0), RootNode());
    auto* root = static_cast<Qon::korvanta::RootComponent*>(RootNode());
    ASSERT_TRUE(root->isOfExactType(Qon::korvanta::RootComponent::getClassMeta()));
    EXPECT_EQ(root->_component, m_pModel->GetRootComponent());

    auto* node = static_cast<Qon::korvanta::ComponentDefinition*>(graph_->FindNode(definition));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->_definition, definition);
    EXPECT_NE(node->_componentAxes, nullptr);
    std::vector<Qon::korvanta::ComponentInstanceGroup*> groups = InstanceGroups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0]->getChildCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* set = static_cast<Qon::Sg::qxAttrSet*>(groups[0]->getChild(i));
        // The attribute leads from the scene back to the model instance. Comparing it with
        // GetInstance(i) also checks that the group keeps the definition's order of instances.
        auto* attr = static_cast<Qon::korvanta::ComponentInstanceAttr*>(set->getAttr(0));
        EXPECT_EQ(attr->_instance, static_cast<CComponentInstance*>(definition->GetInstance(i)));
        Qon::Sg::qxTransform* transform = TransformOf(groups[0], i);
        // Element 12 of the matrix is the x translation, so the three instances give 0, 2 and 4.
        EXPECT_FLOAT_EQ(transform->getMatrix()[12], 2.0f * i);
        ASSERT_EQ(transform->getChildCount(), 1);
        // The same node under all three transforms: the definition's geometry is built once and
        // shared.
        EXPECT_EQ(transform->getChild(0), node);
    }
    // Nothing pending afterwards.
    EXPECT_FALSE(graph_->Update());
}

TEST_F(ComponentGraphTest, BoundsGeometryHoldsTheCornersAndTwelveLinesInOrder)
{
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    // Spans x from 1 to 2 and y from 2 to 3, so the two axes cannot be mixed up unnoticed. Corner
    // 5, binary 101, must be (2, 2, 0): maximum x, minimum y, maximum z.
    Square(definition, 1, 2);
    Place(definition, CTransformation());
    graph_->Update();
    auto* node = static_cast<Qon::korvanta::ComponentDefinition*>(graph_->FindNode(definition));
    ASSERT_NE(node, nullptr);
    auto* bounds = static_cast<Qon::Sg::qxGeometry*>(node->_componentBounds);
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(bounds->getAttrCount(), 1);
    auto* lines = static_cast<Qon::Attrs::qxGeometryAttr*>(bounds->getAttr(0));
    ASSERT_EQ(lines->getVertexCount(), 8u);
    // Corner i: bit 0 the maximum x, bit 1 the maximum y, bit 2 the maximum z (the square is flat).
    for (unsigned int i = 0; i < 8; ++i)
    {
        Qon::Math::qxVec3f p;
        lines->getVertexArray()->getPosition(i, p);
        EXPECT_FLOAT_EQ(p.x, (i & 1) ? 2.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(p.y, (i & 2) ? 3.0f : 2.0f) << i;
        EXPECT_FLOAT_EQ(p.z, 0.0f) << i;
    }
    // Pairs of corner numbers, one pair a line: four around the minimum z, four around the maximum
    // z, then four joining corner i to i + 4. The two numbers of a pair differ in one bit, as in
    // 1-3 or 3-7, so each line runs along one axis.
    const unsigned int expected[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                       7, 6, 6, 4, 0, 4, 1, 5, 3, 7, 2, 6};
    Qon::Gfx::qxIndexArray* indices = lines->getIndexArray();
    ASSERT_NE(indices, nullptr);
    ASSERT_EQ(indices->getCount(), 24u);
    for (unsigned int i = 0; i < 24; ++i)
        EXPECT_EQ(indices->getIndex(i), expected[i]) << i;
}

TEST_F(ComponentGraphTest, FaceChangedInADefinitionRebuildsItsNodeOnceUnderEveryTransform)
{
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    CFace* face = Square(definition, 0, 0);
    Square(definition, 3, 0);
    for (int i = 0; i < 3; ++i)
        Place(definition, CTransformation::Translation(CVector3d(2.0 * i, 0, 0)));
    graph_->Update();
    // Holding the old node keeps its address from being reused, which makes the inequality below
    // meaningful, and keeps it readable for the parent count after the graph has let go of it.
    Qon::qxSmartPointer<Qon::Sg::qxNode> old_node(graph_->FindNode(definition));
    Qon::Sg::qxNode* root = RootNode();

    graph_->OnEntityChanged(face);
    EXPECT_TRUE(graph_->Update());
    Qon::Sg::qxNode* new_node = graph_->FindNode(definition);
    EXPECT_NE(new_node, old_node.get());
    EXPECT_EQ(old_node->getParentCount(), 0);
    // One parent for each of the three transforms, with the old node left with none: the new node
    // was swapped in everywhere, while the root's node stayed in place.
    EXPECT_EQ(new_node->getParentCount(), 3);
    EXPECT_EQ(RootNode(), root);
    for (Qon::korvanta::ComponentInstanceGroup* group : InstanceGroups())
        for (int i = 0; i < group->getChildCount(); ++i)
        {
            Qon::Sg::qxTransform* transform = TransformOf(group, i);
            EXPECT_EQ(transform->getChild(transform->getChildCount() - 1), new_node);
        }
}

TEST_F(ComponentGraphTest, MirroredCopiesFallIntoAGroupApartFromThePlainOne)
{
    // Scaling by -1 on one axis reverses handedness, whichever axis it is. The x and the y mirror
    // therefore share one group, and the plain copy stands alone.
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    Square(definition, 0, 0);
    Place(definition, CTransformation());
    Place(definition, CTransformation::Scaling(-1, 1, 1));
    Place(definition, CTransformation::Scaling(1, -1, 1));
    graph_->Update();
    std::vector<Qon::korvanta::ComponentInstanceGroup*> groups = InstanceGroups();
    ASSERT_EQ(groups.size(), 2u);
    // Keys order their flags false first.
    EXPECT_FALSE(groups[0]->_compInstProperty.mirrored);
    EXPECT_EQ(groups[0]->getChildCount(), 1);
    EXPECT_TRUE(groups[1]->_compInstProperty.mirrored);
    EXPECT_EQ(groups[1]->getChildCount(), 2);
}

// Whether a rendering-options change makes the next update rebuild the root's node.
TEST_F(ComponentGraphTest, OptionChangesRebuildFullyOnlyWhenTheyReachEveryComponent)
{
    // full is the expected answer to two questions: whether Update() reports work, and whether the
    // root's node is a different one afterwards.
    struct Case
    {
        int code;
        bool full;
    };
    const Case cases[] = {
        {16, true}, // DisplayColorByLayer
        {26, true}, // DrawHidden
        {25, true}, // section display flags
        {44, true}, // HideConstructionGeometry
        {0, false}, {1, false},
    };
    Square(m_pModel->GetRootComponent(), 0, 0);
    // Uses up the initial full build. Without this the first case would rebuild whatever its code
    // was.
    graph_->Update();
    for (const Case& c : cases)
    {
        // Held, so that a rebuilt node cannot be made where the old one was.
        Qon::Sg::qxNode* before = RootNode();
        ASSERT_NE(before, nullptr);
        before->ref();
        RenderingOptionsChange change{c.code, options_};
        graph_->OnRenderingOptionsChange(&change);
        EXPECT_EQ(graph_->Update(), c.full) << c.code;
        EXPECT_EQ(RootNode() != before, c.full) << c.code;
        before->release();
    }
}

TEST_F(ComponentGraphTest, LayerChangeRebuildsFullyAndAnEmptyTransactionRebuildsTheActiveComponent)
{
    Square(m_pModel->GetRootComponent(), 0, 0);
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    Square(definition, 0, 0);
    Place(definition, CTransformation());
    graph_->Update();

    Qon::Sg::qxNode* root = RootNode();
    Qon::Sg::qxNode* defined = graph_->FindNode(definition);
    // No entity was reported before the transaction ended. The active component, here the root, is
    // rebuilt anyway, while the definition's node stays the same.
    graph_->OnTransactionEnd();
    EXPECT_TRUE(graph_->Update());
    EXPECT_NE(RootNode(), root);
    EXPECT_EQ(graph_->FindNode(definition), defined);

    CLayer* layer = m_pModel->GetRootComponent()->GetLayerManager()->GetDefaultLayer();
    ASSERT_NE(layer, nullptr);
    defined = graph_->FindNode(definition);
    graph_->OnEntityChanged(layer);
    EXPECT_TRUE(graph_->Update());
    EXPECT_NE(graph_->FindNode(definition), defined);
}

// Three definitions take three paths: K is built and later loses its only instance, E is built and
// then reported removed, U has no instance and is never built.
TEST_F(ComponentGraphTest, DefinitionsWithoutInstancesOrErasedLoseTheirNodesAndUnbuiltOnesCostNothing)
{
    CComponentDefinition* kept = m_pModel->CreateDefinition(u"K");
    Square(kept, 0, 0);
    CComponentInstance* instance = Place(kept, CTransformation());
    CComponentDefinition* erased = m_pModel->CreateDefinition(u"E");
    Square(erased, 0, 0);
    Place(erased, CTransformation());
    CComponentDefinition* unbuilt = m_pModel->CreateDefinition(u"U");
    graph_->Update();
    // Makes sure E had a node, so that finding none later shows a removal and not a node that
    // never existed.
    ASSERT_NE(graph_->FindNode(erased), nullptr);

    // Erased and changed: removed only.
    ComponentNotificationData gone{kComponentRemoved, erased, nullptr};
    graph_->OnComponentNotification(&gone);
    // The change arrives after the removal of the same definition; the removal must win, and no
    // node may be made again for E.
    graph_->OnEntityChanged(erased);
    graph_->OnEntityChanged(unbuilt);
    Qon::Sg::qxNode* root = RootNode();
    EXPECT_TRUE(graph_->Update());
    EXPECT_EQ(graph_->FindNode(erased), nullptr);
    EXPECT_EQ(graph_->FindNode(unbuilt), nullptr);
    EXPECT_EQ(RootNode(), root);

    // No instances left: the node goes from every parent.
    Qon::qxSmartPointer<Qon::Sg::qxNode> old_node(graph_->FindNode(kept));
    m_pModel->GetRootComponent()->RemoveElement(instance);
    // Covers both cases: the definition may or may not still list the instance once the root has
    // dropped it. The assertion below requires a count of 0 either way.
    if (kept->GetInstanceCount() > 0)
        kept->RemoveInstance(instance);
    ASSERT_EQ(kept->GetInstanceCount(), 0);
    graph_->OnEntityChanged(kept);
    graph_->Update();
    EXPECT_EQ(graph_->FindNode(kept), nullptr);
    EXPECT_EQ(old_node->getParentCount(), 0);
    // The instance is out of both the root and the definition by now, so the test frees it itself.
    delete instance;
}

TEST_F(ComponentGraphTest, NotificationsWhileAFullUpdateIsPendingAreDropped)
{
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    Square(definition, 0, 0);
    Place(definition, CTransformation());
    // A new graph starts with a full update pending; what arrives meanwhile is covered by it.
    ComponentNotificationData gone{kComponentRemoved, definition, nullptr};
    graph_->OnComponentNotification(&gone);
    EXPECT_TRUE(graph_->Update());
    EXPECT_NE(graph_->FindNode(definition), nullptr);
}

TEST_F(ComponentGraphTest, ImageDefinitionsBuildNoEdgesAndMissingArgumentsAreReported)
{
    CComponentDefinition* image = m_pModel->CreateDefinition(u"I");
    // The square below still gives this definition four edges, so the lack of an edge graph comes
    // from the type and not from an empty component.
    image->SetType(2);
    Square(image, 0, 0);
    Place(image, CTransformation());
    graph_->Update();
    auto* node = static_cast<Qon::Sg::qxGroup*>(graph_->FindNode(image));
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < node->getChildCount(); ++i)
        EXPECT_FALSE(node->getChild(i)->isOfExactType(Qon::korvanta::EdgeGraph::getClassMeta()));

    const std::string printed = CapturedOutput(
        [&]
        {
            // A null argument must be reported in the output and the call must return, since the
            // calls after it run in the same process.
            graph_->OnEntityChanged(nullptr);
            graph_->OnComponentNotification(nullptr);
            graph_->OnRenderingOptionsChange(nullptr);
        });
    EXPECT_NE(printed.find("entity != NULL"), std::string::npos) << printed;
    EXPECT_NE(printed.find("notification != NULL"), std::string::npos) << printed;
    // A separate graph, so the fixture's own stays initialised. Each call has just one null
    // argument, which shows that both are checked.
    ComponentGraph empty;
    EXPECT_FALSE(empty.Initialize(nullptr, render_context_.get()));
    EXPECT_FALSE(empty.Initialize(m_pModel, nullptr));
}

// What the root's node holds of its faces, edges and instances: each group's key and its elements in
// order, the groups in theirs.
struct Filed
{
    std::vector<std::tuple<const void*, const void*, const void*, bool, bool>> face_keys;
    std::vector<std::vector<CFace*>> faces;
    std::vector<std::tuple<const void*, const void*, bool, bool>> edge_keys;
    std::vector<std::vector<CEdge*>> edges;
    std::vector<CComponentInstance*> instances;
    bool operator==(const Filed&) const = default;
};

// A component of tens of thousands of edges and faces files them in parts at once: on one core or
// many, each group holds exactly the elements of its key in the component's order, and the instances
// among them keep theirs.
TEST_F(ComponentGraphTest, ALargeComponentFilesEachElementUnderItsKeyInItsOrderOnAnyCores)
{
    CComponent* root = m_pModel->GetRootComponent();
    CMaterial* red = NewMaterial(tavrel::utils::CColor(255, 0, 0, 255));
    CLayer* layer = root->GetLayerManager()->AddLayer(u"L");
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    Square(definition, 0, 0);
    std::vector<CComponentInstance*> placed;
    // Makes 24,000 edges and 6,000 faces in the root.
    constexpr int kSquares = 6000;
    for (int n = 0; n < kSquares; ++n)
    {
        // A hundred squares to a row at a spacing of 2, so they never touch: n = 250 lies at x =
        // 100, y = 4.
        CFace* face = Square(root, 2.0 * (n % 100), 2.0 * (n / 100));
        // 7 and 11 share no factor, so all four combinations of material and hidden flag occur: n
        // = 0 has both, 7 only the material, 11 only the flag, 1 neither.
        if (n % 7 == 0)
            face->SetMaterial(red);
        if (n % 11 == 0)
            face->SetHidden(true);
        // Picks n = 5, 1002, 1999 and so on up to 5987: seven instances scattered through the
        // element list, so their order is tested across distant stretches of it.
        if (n % 997 == 5)
            placed.push_back(Place(definition, CTransformation::Translation(CVector3d(n, 0, 0))));
    }
    // Counts edges only, in element order. Steps of 3 and 5 give all four combinations again: edge
    // 0 is soft and on the layer, 3 only soft, 5 only on the layer, 1 neither.
    int edge_number = 0;
    for (CDrawingElement* element : root->GetElements())
        if (auto* edge = dynamic_cast<CEdge*>(element))
        {
            edge->SetSoft(edge_number % 3 == 0);
            if (edge_number % 5 == 0)
                edge->SetLayer(layer);
            ++edge_number;
        }

    // Copies the current node's contents into plain vectors, so the first pass's result survives
    // the rebuild of the second.
    auto filed = [&]
    {
        Filed out;
        auto* node = static_cast<Qon::Sg::qxGroup*>(RootNode());
        for (int i = 0; node && i < node->getChildCount(); ++i)
        {
            Qon::Sg::qxNode* child = node->getChild(i);
            auto* holder = static_cast<Qon::Sg::qxGroup*>(child);
            if (child->isOfExactType(Qon::korvanta::FaceGraph::getClassMeta()))
                for (int j = 0; j < holder->getChildCount(); ++j)
                {
                    auto* group = static_cast<Qon::korvanta::FaceGroup*>(holder->getChild(j));
                    const Qon::korvanta::FaceProperty& key = group->_faceProperty;
                    out.face_keys.emplace_back(key.front_material, key.back_material, key.layer, key.hidden,
                                               key.selected);
                    out.faces.emplace_back();
                    for (int k = 0; k < group->_faceList->getCount(); ++k)
                        out.faces.back().push_back(group->_faceList->get(k));
                }
            else if (child->isOfExactType(Qon::korvanta::EdgeGraph::getClassMeta()))
                for (int j = 0; j < holder->getChildCount(); ++j)
                {
                    auto* group = static_cast<Qon::korvanta::EdgeGroup*>(holder->getChild(j));
                    const Qon::korvanta::EdgeProperty& key = group->_edgeProperty;
                    out.edge_keys.emplace_back(key.material, key.layer, key.hidden, key.soft);
                    out.edges.emplace_back();
                    for (int k = 0; k < group->_edgeList->getCount(); ++k)
                        out.edges.back().push_back(group->_edgeList->get(k));
                }
        }
        for (Qon::korvanta::ComponentInstanceGroup* group : InstanceGroups())
            for (int i = 0; i < group->getChildCount(); ++i)
            {
                auto* set = static_cast<Qon::Sg::qxAttrSet*>(group->getChild(i));
                out.instances.push_back(
                    static_cast<Qon::korvanta::ComponentInstanceAttr*>(set->getAttr(0))->_instance);
            }
        return out;
    };
    // Indexed by one_core: [0] is the pass on every core, [1] the pass on one.
    Filed built[2];
    for (const bool one_core : {false, true})
    {
        SCOPED_TRACE(one_core ? "one core" : "every core");
        std::optional<OnOneCore> core;
        if (one_core)
        {
            // The optional lives until the end of this pass, so the restriction covers the update
            // and the checks after it.
            core.emplace();
            // The first pass has used up the initial build. Without this call nothing would be
            // pending and the second Update() would return false, leaving the nodes of the first
            // pass to be compared with themselves.
            graph_->OnTransactionEnd();
        }
        EXPECT_TRUE(graph_->Update());
        built[one_core] = filed();
        const Filed& got = built[one_core];
        // Two materials by two hidden flags of faces, two layers by two soft flags of edges.
        ASSERT_EQ(got.faces.size(), 4u);
        ASSERT_EQ(got.edges.size(), 4u);
        for (size_t g = 0; g < got.faces.size(); ++g)
        {
            // The expected list comes from a plain walk over the elements, filtered by the group's
            // own key. An element that is missing, doubled, misfiled or out of order makes the
            // lists differ.
            std::vector<CFace*> expected;
            for (CDrawingElement* element : root->GetElements())
                if (auto* face = dynamic_cast<CFace*>(element);
                    face && face->GetMaterial() == std::get<0>(got.face_keys[g]) &&
                    face->IsHiddenFlag() == std::get<3>(got.face_keys[g]))
                    expected.push_back(face);
            EXPECT_FALSE(expected.empty()) << g;
            // Compared inside EXPECT_TRUE, so a failure prints the group's number and not
            // thousands of pointers.
            EXPECT_TRUE(got.faces[g] == expected) << g;
        }
        for (size_t g = 0; g < got.edges.size(); ++g)
        {
            // An edge on the default layer is filed under a null layer, so the walk maps it to
            // null before comparing.
            std::vector<CEdge*> expected;
            for (CDrawingElement* element : root->GetElements())
                if (auto* edge = dynamic_cast<CEdge*>(element);
                    edge &&
                    (edge->IsOnDefaultLayer() ? nullptr : edge->GetLayer()) ==
                        std::get<1>(got.edge_keys[g]) &&
                    edge->IsSoft() == std::get<3>(got.edge_keys[g]))
                    expected.push_back(edge);
            EXPECT_FALSE(expected.empty()) << g;
            EXPECT_TRUE(got.edges[g] == expected) << g;
        }
        EXPECT_EQ(got.instances, placed);
    }
    // Beyond the checks in the loop, this requires the groups themselves to come in the same order
    // on one core as on many.
    EXPECT_TRUE(built[0] == built[1]);
}

} // namespace
} // namespace korvanta::graphics
