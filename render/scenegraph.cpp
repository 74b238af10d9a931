/*
 * Keeps the node tree that stands for a model and hands it to a traversal. The tree is a single
 * group over the component graph's root, built at the first Draw rather than in Initialize. Change
 * notices go to the component graph, the render context or both, and each Draw brings the tree up
 * to date before the traversal sees it. The component graph and the render context work as a pair:
 * the first is given the second's address, so both must stay in place.
 */
#include "render/scenegraph.h"

#include "engine/core/qxFile.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/sg/qxBoundingBoxesMaker.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxSceneInfo.h"
#include "engine/sg/qxSgPrint.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "model/root/korvantamodel.h"

namespace korvanta::graphics
{

SceneGraph::SceneGraph() : model_(nullptr), rendering_options_(nullptr) {}

SceneGraph::~SceneGraph()
{
    bounding_boxes_maker_ = static_cast<Qon::Sg::qxBoundingBoxesMaker*>(nullptr);
    visual_context_ = static_cast<Qon::Gfx::qxVisualContext*>(nullptr);
}

// Must succeed before the first Draw, since BuildRoot uses the model stored here. A null model
// changes nothing and gives false. True means that the bounding box maker exists; no node has been
// made yet.
bool SceneGraph::Initialize(CKorvantaModel* model)
{
    if (!model)
        return false;
    model_ = model;
    rendering_options_ = model->GetRenderingOptions();
    render_context_.render_options_ = rendering_options_;
    bounding_boxes_maker_ = static_cast<Qon::Sg::qxBoundingBoxesMaker*>(nullptr);
    bounding_boxes_maker_.adopt(Qon::Sg::qxBoundingBoxesMaker::_instantiateFromPool(nullptr));
    return bounding_boxes_maker_.get() != nullptr;
}

void SceneGraph::Draw(Qon::Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
        return;
    // The first traversal's visual context is kept for good, and later traversals are expected to
    // bring the same one; a mismatch is only asserted.
    if (!visual_context_)
    {
        visual_context_ = traversal->getVisualContext();
        if (!visual_context_)
            KV_ASSERT(visual_context_ != NULL);
    }
    if (visual_context() != traversal->getVisualContext())
        KV_ASSERT(visual_context() == traversal->getVisualContext());
    Update();
    if (root_)
        traversal->apply(root_.get());
}

// The group is stored last, once its child is in place. A component graph without a root still
// leaves an empty group, so Update does not come back here.
void SceneGraph::BuildRoot()
{
    Qon::qxSmartPointer<Qon::Sg::qxGroup> root;
    root.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    if (!root)
        return;
    if (component_graph_.Initialize(model_, &render_context_) && component_graph_.root_)
        root->appendChild(component_graph_.root_.get());
    root_ = root;
}

void SceneGraph::Update()
{
    if (!root_)
        BuildRoot();
    // Pending changes go in first, so that the component graph updates against current settings.
    render_context_.ApplyPendingChanges();
    // On false the tree's bounds are left as they are and FinishUpdate is not reached.
    if (!component_graph_.Update())
        return;
    if (root_)
    {
        // The root's old bound is dropped first, then the maker runs over the tree to give it one
        // that fits the updated nodes.
        Qon::Utils::qxSetReference(root_.get(), Qon::Sg::qxNode::k_bound, nullptr);
        if (bounding_boxes_maker_)
            bounding_boxes_maker_->apply(Qon::qxSmartPointer<Qon::Sg::qxNode>(root_.get()));
    }
    render_context_.FinishUpdate();
}

void SceneGraph::OnEntityChanged(CEntity* entity)
{
    if (!entity)
    {
        KV_ASSERT(entity != NULL);
        return;
    }
    component_graph_.OnEntityChanged(entity);
}

void SceneGraph::OnComponentNotification(const ComponentNotificationData* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    component_graph_.OnComponentNotification(notification);
}

void SceneGraph::OnRenderingOptionsChange(const RenderingOptionsChange* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    // The component graph hears of the change before the render context does.
    component_graph_.OnRenderingOptionsChange(notification);
    render_context_.OnRenderingOptionsChange(notification);
}

void SceneGraph::OnMaterialNotification(const MaterialNotificationData* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    render_context_.OnMaterialNotification(notification);
}

void SceneGraph::OnLayerNotification(const CLayerChangeData* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    render_context_.OnLayerNotification(notification);
}

void SceneGraph::OnMipmapSettingChanged()
{
    render_context_.OnMipmapSettingChanged();
}

void SceneGraph::OnMaxTextureSizeChanged()
{
    render_context_.OnMaxTextureSizeChanged();
}

void SceneGraph::OnTransactionEnd()
{
    component_graph_.OnTransactionEnd();
}

// Writes the tree under a fixed name in the working directory, as text or in the engine's binary
// form, replacing the text file of an earlier dump.
void SceneGraph::Dump(bool as_text)
{
    if (as_text)
    {
        Qon::qxSmartPointer<Qon::Core::qxStandardFile> file;
        file.adopt(Qon::Core::qxStandardFile::_instantiateFromPool(nullptr));
        if (!file || !file->fopen("korvanta_model.qxa", "w"))
            return;
        // Printing goes through the engine's global standard output, so its flag and file are
        // noted here and put back afterwards. The smart pointer holds on to the previous file
        // while another takes its place.
        const bool was_file_for_std_out = Qon::Core::qxOutput::_FileForStdOut;
        Qon::qxSmartPointer<Qon::Core::qxFile> previous(Qon::Core::qxOutput::_StdOut);
        Qon::Core::qxOutput::_FileForStdOut = true;
        Qon::Core::qxOutput::setStandardOutFile(file.get());
        Qon::Sg::qxSgPrint(root_.get(), 0);
        // Flushed while the output still points at this file, so that buffered text does not end
        // up in the restored one.
        Qon::Core::qxOutput::flushStandardOut();
        Qon::Core::qxOutput::_FileForStdOut = was_file_for_std_out;
        Qon::Core::qxOutput::setStandardOutFile(previous.get());
        file->fclose();
        return;
    }
    Qon::qxSmartPointer<Qon::Core::qxQXBFile> file;
    file.adopt(Qon::Core::qxQXBFile::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Sg::qxSceneInfo> info;
    info.adopt(Qon::Sg::qxSceneInfo::_instantiateFromPool(nullptr));
    if (!file || !info)
        return;
    info->setName("korvanta_model");
    info->setSceneGraph(root_.get());
    file->appendInfo(info.get());
    file->writeFile("korvanta_model.qxb");
}

} // namespace korvanta::graphics
