#include "render/scenegraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxNode.h"
#include "engine/utils/qxUtilsFields.h"
#include "geometry/point3d.h"
#include "model/topology/edge.h"
#include "render/renderengine.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{
namespace
{

using tavrel::geometry::CPoint3d;

class SceneGraphTest : public PipelineFrameTest
{
protected:
    void TearDown() override
    {
        graph_.reset();
        PipelineFrameTest::TearDown();
    }

    std::unique_ptr<SceneGraph> graph_ = std::make_unique<SceneGraph>();
};

TEST_F(SceneGraphTest, NullModelFailsAndTheFirstDrawBuildsTheRootOfAnEmptyModel)
{
    EXPECT_FALSE(graph_->Initialize(nullptr));
    EXPECT_EQ(graph_->model(), nullptr);
    ASSERT_TRUE(graph_->Initialize(m_pModel));
    EXPECT_EQ(graph_->root(), nullptr);
    graph_->Draw(traversal_.get());
    ASSERT_NE(graph_->root(), nullptr);
    ASSERT_EQ(graph_->root()->getChildCount(), 1);
    auto* component_root = static_cast<Qon::Sg::qxGroup*>(graph_->root()->getChild(0));
    ASSERT_EQ(component_root->getChildCount(), 1);
    EXPECT_TRUE(component_root->getChild(0)->isOfExactType(Qon::korvanta::RootComponent::getClassMeta()));
}

TEST_F(SceneGraphTest, BoundsAreRecomputedOnlyAfterTheComponentGraphChangedSomething)
{
    ASSERT_TRUE(graph_->Initialize(m_pModel));
    CEdge* edge = E(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    graph_->Draw(traversal_.get());
    ASSERT_NE(graph_->root()->_bound, nullptr);
    Qon::Utils::qxSetReference(graph_->root(), Qon::Sg::qxNode::k_bound, nullptr);
    traversal_->reset();
    graph_->Draw(traversal_.get());
    EXPECT_EQ(graph_->root()->_bound, nullptr);
    graph_->OnEntityChanged(edge);
    traversal_->reset();
    graph_->Draw(traversal_.get());
    EXPECT_NE(graph_->root()->_bound, nullptr);
}

TEST_F(SceneGraphTest, AnotherVisualContextIsReportedAndStillDrawn)
{
    ASSERT_TRUE(graph_->Initialize(m_pModel));
    E(CPoint3d(-20, 0, 0), CPoint3d(20, 0, 0));
    graph_->Draw(traversal_.get());
    RenderSurface other;
    RenderSurface::Description description;
    description.width = kSize;
    description.height = kSize;
    ASSERT_TRUE(other.Create(description));
    Qon::qxSmartPointer<Qon::Sg::qxFrustCullTraversal> traversal;
    traversal.adopt(Qon::Sg::qxFrustCullTraversal::_instantiateFromPool(nullptr));
    traversal->setVisualContext(other.GetVisualContext());
    const std::string printed = CapturedOutput([&] { graph_->Draw(traversal.get()); });
    EXPECT_NE(printed.find("visual_context() == traversal->getVisualContext()"), std::string::npos)
        << printed;
    surface_->MakeCurrent();
    // Still drawn: the edges reached the frame's sorter.
    EXPECT_GT(traversal->getOutput()->getCount(), 0);
}

TEST_F(SceneGraphTest, MissingNotificationDataIsReported)
{
    ASSERT_TRUE(graph_->Initialize(m_pModel));
    const std::string printed = CapturedOutput(
        [&]
        {
            graph_->OnEntityChanged(nullptr);
            graph_->OnComponentNotification(nullptr);
            graph_->OnRenderingOptionsChange(nullptr);
            graph_->OnMaterialNotification(nullptr);
            graph_->OnLayerNotification(nullptr);
        });
    EXPECT_NE(printed.find("entity != NULL"), std::string::npos) << printed;
    EXPECT_NE(printed.find("notification != NULL"), std::string::npos) << printed;
}

} // namespace
} // namespace korvanta::graphics
