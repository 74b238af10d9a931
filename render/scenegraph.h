// The engine scene graph of one render scene: the root group that the traversal draws, the render
// context that turns the rendering options into engine attributes, and the component graph that
// builds and rebuilds the model's nodes. Once per frame it applies what changed since the last
// frame, recomputes bounds only after the component graph changed something, and traverses.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "render/componentgraph.h"
#include "render/rendercontext.h"

class CEntity;
class CKorvantaModel;
class CRenderingOptions;
struct CLayerChangeData;
struct ComponentNotificationData;
struct MaterialNotificationData;
struct RenderingOptionsChange;

namespace Qon::Gfx
{
class qxVisualContext;
}
namespace Qon::Sg
{
class qxBoundingBoxesMaker;
class qxCommonTraversal;
class qxGroup;
} // namespace Qon::Sg

namespace korvanta::graphics
{

class SceneGraph
{
public:
    SceneGraph();
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    bool Initialize(CKorvantaModel* model);
    // Brings the graph up to date and traverses it.
    void Draw(Qon::Sg::qxCommonTraversal* traversal);

    void OnEntityChanged(CEntity* entity);
    void OnComponentNotification(const ComponentNotificationData* notification);
    void OnRenderingOptionsChange(const RenderingOptionsChange* notification);
    void OnMaterialNotification(const MaterialNotificationData* notification);
    void OnLayerNotification(const CLayerChangeData* notification);
    void OnMipmapSettingChanged();
    void OnMaxTextureSizeChanged();
    void OnTransactionEnd();

    // Writes the current graph, for diagnosis, into the working folder: "korvanta_model.qxa" as
    // text, else "korvanta_model.qxb".
    void Dump(bool as_text);

    CKorvantaModel* model() const { return model_; }
    Qon::Sg::qxGroup* root() const { return root_.get(); }
    ComponentGraph& component_graph() { return component_graph_; }

private:
    Qon::Gfx::qxVisualContext* visual_context() const { return visual_context_.get(); }
    void Update();
    void BuildRoot();

    CKorvantaModel* model_;
    CRenderingOptions* rendering_options_;
    RenderContext render_context_;
    Qon::qxSmartPointer<Qon::Sg::qxGroup> root_;
    ComponentGraph component_graph_;
    Qon::qxSmartPointer<Qon::Gfx::qxVisualContext> visual_context_;
    Qon::qxSmartPointer<Qon::Sg::qxBoundingBoxesMaker> bounding_boxes_maker_;
};

} // namespace korvanta::graphics
