// The part of a view's engine scene that mirrors the model's component structure: a node for the
// model root and one shared node for every definition reached through an instance, each holding
// what the node builders made of its elements, the instances it holds grouped by their drawing key
// under transforms, and a clip-plane node for its active section plane. Changes are recorded as
// they are announced and applied lazily by the next update, rebuilding only the components that
// changed, or everything when a change reaches every component.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxNode.h"
#include "render/builders/nodebuilder.h"

class CComponent;
class CComponentDefinition;
class CComponentInstance;
class CEntity;
class CKorvantaModel;
struct ComponentNotificationData;

namespace tavrel::geometry
{
class CBoundingBox3d;
}
namespace Qon::Sg
{
class qxGeometry;
}

namespace korvanta::graphics
{

// An entity as a key of ordered sets and maps: its id without the sign taken when it entered, the
// address only between equal ids. The order is the same in every run, and an entry whose entity is
// gone is never read through its pointer.
struct EntityKey
{
    explicit EntityKey(const CEntity* entity);

    unsigned int id;
    const CEntity* entity;

    bool operator<(const EntityKey& other) const;
};

// Instance keys in field order, materials and layers by entity id (null first), flags false first.
struct ComponentInstanceKeyLess
{
    bool operator()(const Qon::korvanta::ComponentInstanceProperty& a,
                    const Qon::korvanta::ComponentInstanceProperty& b) const;
};

class ComponentGraph
{
public:
    enum UpdateType
    {
        UPDATE_NONE = 0,
        UPDATE_PARTIAL = 1,
        UPDATE_FULL = 2
    };

    ComponentGraph();
    ~ComponentGraph();
    ComponentGraph(const ComponentGraph&) = delete;
    ComponentGraph& operator=(const ComponentGraph&) = delete;

    bool Initialize(CKorvantaModel* model, RenderContext* render_context);

    void OnRenderingOptionsChange(const RenderingOptionsChange* notification);
    void OnEntityChanged(CEntity* entity);
    void OnComponentNotification(const ComponentNotificationData* notification);
    void OnTransactionEnd();
    // Carries out the pending update; true when one was pending.
    bool Update();

    // The node built for a component (the root or a definition); null when it has none.
    Qon::Sg::qxNode* FindNode(CComponent* component) const;

    Qon::qxSmartPointer<Qon::Sg::qxGroup> root_;

private:
    using InstanceMap = std::map<Qon::korvanta::ComponentInstanceProperty, std::vector<CComponentInstance*>,
                                 ComponentInstanceKeyLess>;

    struct UpdateParams
    {
        UpdateType type = UPDATE_FULL;
        std::set<EntityKey> changed_components;
        std::set<EntityKey> erased_definitions;
    };

    void RecordPartial(CComponent* component);
    void FullUpdate();
    void RebuildRoot();
    void PartialUpdate();
    Qon::qxSmartPointer<Qon::Sg::qxNode> BuildComponent(CComponent* component);
    Qon::qxSmartPointer<Qon::korvanta::ComponentInstanceGroup>
    BuildInstanceGroup(const std::vector<CComponentInstance*>& instances,
                       const Qon::korvanta::ComponentInstanceProperty& key);
    bool RebuildComponent(CComponent* component);
    bool RemoveComponent(const EntityKey& component);
    static void ReplaceNode(Qon::Sg::qxNode* old_node, Qon::Sg::qxNode* new_node);
    static void InvalidateBounds(Qon::Sg::qxNode* node);
    Qon::Sg::qxNode* GetAxesNode();
    static Qon::qxSmartPointer<Qon::Sg::qxGeometry>
    MakeBoundsGeometry(const tavrel::geometry::CBoundingBox3d& box);

    CKorvantaModel* model_;
    CRenderingOptions* rendering_options_;
    RenderContext* render_context_;
    BuildContext build_context_;
    Qon::qxSmartPointer<Qon::Sg::qxNode> axes_;
    std::map<EntityKey, Qon::qxSmartPointer<Qon::Sg::qxNode>> node_map_;
    UpdateParams update_params_;
};

} // namespace korvanta::graphics
